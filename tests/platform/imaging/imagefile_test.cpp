// Opening users' image files: what is no regular file (a pipe, a device, a folder) is refused at once
// instead of being waited on or read without end, a file is judged by its header before the rest is
// read, and a file is decoded as its bytes in memory would be.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "codec_test_images.h"
#include "platform/imaging/imageio.h"

using namespace imaging;

namespace {

// Bytes this process has read through the system so far.
qint64 bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = io.readLine();
    return line.startsWith("rchar:") ? line.mid(6).trimmed().toLongLong() : -1;
}

// A file of the given length whose first bytes are head and whose rest is a hole.
void makeSparse(const QString& path, const QByteArray& head, qint64 length) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(head), head.size());
    ASSERT_TRUE(f.resize(length));
}

QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// A PNG signature and a header chunk of the given size.
QByteArray pngHead(quint32 w, quint32 h) {
    const QByteArray chunk = QByteArray("IHDR") + be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const auto crc = ::crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(chunk.size()));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(quint32(crc));
}

} // namespace

// A pipe, a device and a folder named like images: each read ends at once in an error that says what
// the name holds. A pipe without a writer would block an open for reading, and a device such as
// /dev/zero never ends.
TEST(ImageFiles, WhatIsNoRegularFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("Tafel 001.tif"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath(QStringLiteral("zero.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString folder = dir.filePath(QStringLiteral("folder.jpg"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        QString path;
        const char* said;
    } cases[] = {{pipe, "pipe"}, {device, "device"}, {folder, "folder"}};
    for (const auto& c : cases) {
        auto read = std::async(std::launch::async, [path = c.path] {
            QImage img;
            IOParams p;
            return readImageFile(path, img, p);
        });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.path.toStdString() << " is waited on";
            // A writer that comes and goes ends the reader's wait on the pipe.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        const IoResult r = read.get();
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_TRUE(r.message.contains(c.path)) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QLatin1String(c.said))) << r.message.toStdString();
    }
}

// Sparse files of 2.5 GB: one that is no image, one whose header claims a page too large, and ones of
// every format whose signature is followed by nothing are refused from their first bytes, never read
// whole. JPEG looks for its next marker through whatever lies between markers: it gives up after 64 MB.
TEST(ImageFiles, AFileIsJudgedByItsHeaderBeforeTheRestIsRead) {
    QTemporaryDir dir;
    const qint64 length = qint64(5) << 29;
    const qint64 little = 1 << 20;
    const struct {
        const char* name;
        QByteArray head;
        const char* said;
        qint64 most;
    } cases[] = {
        {"empty.tif", QByteArray(), "unknown image format", little},
        {"text.png", QByteArray("not an image at all"), "unknown image format", little},
        {"huge.png", pngHead(100000, 100000), "too large", little},
        {"holes.png", QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG", little},
        {"holes.tif", QByteArray("II*\0\x08\0\0\0", 8), "TIFF", little},
        {"holes.gif", QByteArray("GIF89a"), "GIF", little},
        {"holes.jp2", QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12), "JPEG 2000", little},
        {"holes.bmp", QByteArray("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), "BMP", little},
        {"holes.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4), "no image header", 65 * little},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        makeSparse(path, c.head, length);
        const qint64 before = bytesRead();
        QImage img;
        IOParams p;
        const IoResult r = readImageFile(path, img, p);
        const qint64 read = bytesRead() - before;
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(img.isNull()) << c.name;
        EXPECT_TRUE(r.message.contains(QLatin1String(c.said))) << c.name << ": " << r.message.toStdString();
        EXPECT_LT(read, c.most) << c.name;
        QFile::remove(path);
    }
}

// Every format read from its file gives what its bytes give in memory, also cut short; a file that ends
// while it is read (shortened since it was opened, or its read called off) gives no image.
TEST(ImageFiles, AFileReadsAsItsBytesDo) {
    using codectest::Kind;
    const struct {
        FileType type;
        Kind kind;
        TiffCompression compression = TiffCompression::Default;
    } cases[] = {
        {FileType::Tiff, Kind::Rgb, TiffCompression::None},
        {FileType::Tiff, Kind::WhiteBlack},
        {FileType::Jpeg, Kind::Photo},
        {FileType::Png, Kind::Palette16},
        {FileType::Gif, Kind::Palette256},
        {FileType::Bmp, Kind::Rgb},
        {FileType::Pcx, Kind::Palette256},
        {FileType::Jp2, Kind::Grey},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        IOParams wp;
        wp.tiffCompression = c.compression;
        QByteArray bytes;
        ASSERT_TRUE(encodeImage(codectest::makeImage(c.kind, 400, 300), c.type, wp, bytes).ok);
        for (const qsizetype length : {bytes.size(), bytes.size() / 2}) {
            const QString path = dir.filePath(QStringLiteral("image"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes.left(length));
            f.close();
            QImage fromFile, fromMemory;
            IOParams pf, pm;
            const IoResult rf = readImageFile(path, fromFile, pf);
            const IoResult rm = decodeImage(bytes.left(length), fromMemory, pm);
            const std::string what = std::to_string(int(c.type)) + " of " + std::to_string(length) + " bytes";
            EXPECT_EQ(rf.ok, rm.ok) << what;
            EXPECT_EQ(rf.ok, length == bytes.size()) << what;
            EXPECT_TRUE(fromFile == fromMemory) << what;
            EXPECT_EQ(pf.width, pm.width) << what;
            EXPECT_EQ(pf.dpiX, pm.dpiX) << what;
            EXPECT_EQ(pf.bitsPerSample, pm.bitsPerSample) << what;
            if (length < bytes.size()) continue;
            int reads = 0;
            ReadOptions cutOff;
            cutOff.cancelled = [&reads] { return ++reads > 1; }; // after the first bytes
            EXPECT_FALSE(readImageFile(path, fromFile, pf, cutOff).ok) << what;
            EXPECT_TRUE(fromFile.isNull()) << what;
        }
    }
}

// A thumbnail's read: JPEG and JPEG 2000 come reduced while they are decoded, never below the size
// asked for; the params keep the file's own size. Other formats come whole.
TEST(ImageFiles, AReadForASmallPictureMayComeReduced) {
    using codectest::Kind;
    const struct {
        FileType type;
        const char* name;
        bool reduces;
    } cases[] = {{FileType::Jpeg, "page.jpg", true},
                 {FileType::Jp2, "page.jp2", true},
                 {FileType::Png, "page.png", false}};
    QTemporaryDir dir;
    const QImage page = codectest::makeImage(Kind::Photo, 1200, 900);
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeImageFile(path, page, IOParams{}).ok) << c.name;
        ReadOptions small;
        small.reduceTo = QSize(128, 128);
        QImage img;
        IOParams p;
        ASSERT_TRUE(readImageFile(path, img, p, small).ok) << c.name;
        EXPECT_EQ(QSize(p.width, p.height), QSize(1200, 900)) << c.name;
        EXPECT_GE(img.width(), 128) << c.name;
        EXPECT_GE(img.height(), 96) << c.name;
        if (c.reduces)
            EXPECT_LE(img.width(), 256) << c.name;
        else
            EXPECT_EQ(img.size(), QSize(1200, 900)) << c.name;
    }
}
