// The format comes from a file's content when reading and from its extension when writing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "codec_test_images.h"
#include "platform/imaging/imageio.h"

using namespace imaging;

namespace {

// Each case writes one image in one format under a name whose extension points to another format
// or to none. The read must still report the written type in p.fileType and the original size. The
// reader therefore chooses by the bytes alone, and it must also tell the two JPEG 2000 forms
// apart, since Jp2 is stored as "x.png" and J2k as "y.tiff".
TEST(Detect, ReaderFollowsTheContentWhateverTheName) {
    QTemporaryDir dir;
    const QImage img = codectest::makeImage(codectest::Kind::Palette16, 12, 7);
    const struct {
        FileType written;
        const char* misleadingName;
    } cases[] = {{FileType::Png, "scan.tif"},   {FileType::Tiff, "figure.gif"}, {FileType::Gif, "figure.png"},
                 {FileType::Jpeg, "photo.bmp"}, {FileType::Bmp, "noext"},       {FileType::Pcx, "image.jpg"},
                 {FileType::Jp2, "x.png"},      {FileType::J2k, "y.tiff"}};
    for (const auto& c : cases) {
        QByteArray bytes;
        ASSERT_TRUE(encodeImage(img, c.written, IOParams{}, bytes).ok);
        const QString path = dir.filePath(QString::fromLatin1(c.misleadingName));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QImage back;
        IOParams p;
        // p starts default-constructed, so the fileType compared below can only have come from
        // this read.
        const IoResult r = readImageFile(path, back, p);
        ASSERT_TRUE(r.ok) << c.misleadingName << ": " << r.message.toStdString();
        EXPECT_EQ(p.fileType, c.written) << c.misleadingName;
        EXPECT_EQ(back.size(), img.size());
    }
}

// Suffixes match without regard to case ("a.TIFF", "a.J2K") and some types have several aliases
// (jpe, dib, j2c). Only the final suffix of the file name counts: "a.png.bak" and "dir.png/a" both
// give Unknown, as do "a.txt" and a name with no dot.
TEST(Detect, ExtensionsChooseTheWriter) {
    const struct {
        const char* path;
        FileType type;
    } cases[] = {{"a.tif", FileType::Tiff},  {"a.TIFF", FileType::Tiff},       {"a.jpg", FileType::Jpeg},
                 {"a.JPEG", FileType::Jpeg}, {"a.jpe", FileType::Jpeg},        {"a.png", FileType::Png},
                 {"a.GIF", FileType::Gif},   {"a.bmp", FileType::Bmp},         {"a.dib", FileType::Bmp},
                 {"a.pcx", FileType::Pcx},   {"a.jp2", FileType::Jp2},         {"a.J2K", FileType::J2k},
                 {"a.j2c", FileType::J2k},   {"dir.png/a", FileType::Unknown}, {"a.txt", FileType::Unknown},
                 {"a", FileType::Unknown},   {"a.png.bak", FileType::Unknown}};
    for (const auto& c : cases)
        EXPECT_EQ(fileTypeForPath(QString::fromLatin1(c.path)), c.type) << c.path;
}

// Both refusals must happen before any file is created, so the path must not exist afterwards. For
// an unknown extension the message must name the extension it rejected.
TEST(Detect, UnknownExtensionOrNullImageIsNotWritten) {
    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("image.txt"));
    IoResult r = writeImageFile(txt, codectest::makeImage(codectest::Kind::Rgb, 4, 4), IOParams{});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("txt")));
    EXPECT_FALSE(QFile::exists(txt));

    const QString png = dir.filePath(QStringLiteral("null.png"));
    // A null QImage is refused even though ".png" is a known extension.
    r = writeImageFile(png, QImage(), IOParams{});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(png));
}

// The first write, an 8 x 8 palette image, must succeed and gives the bytes to compare against.
TEST(Detect, FailedWriteLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.gif"));
    ASSERT_TRUE(writeImageFile(path, codectest::makeImage(codectest::Kind::Palette16, 8, 8), IOParams{}).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    // GIF sizes are 16-bit: this image cannot be written, and the old file must survive.
    const IoResult r = writeImageFile(path, QImage(70000, 1, QImage::Format_Indexed8), IOParams{});
    // The failed write must leave the earlier file byte for byte as it was, not truncated or
    // partly overwritten.
    EXPECT_FALSE(r.ok);
    // f was closed above, so it is reopened to read what is on disk now.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
