// Thumbnails in the shared cache: names and sizes by the freedesktop.org rules, what a thumbnail file
// holds, when a cached one is current, thumbnails of other programs taken up, failures recorded, work
// called off in the decoder, and the workers delivering a folder's thumbnails once made and then from
// the cache, never waited for when their loader goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/backgroundwork.h"
#include "quillanorentry/editor/thumbnails.h"

using namespace editor;
namespace tc = editor::thumbcache;

namespace {

QImage page(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    for (int y = h / 4; y < h / 2; ++y)
        for (int x = w / 4; x < w / 2; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    return img;
}

// Grey noise: it does not compress, so a decoder reads the file in many pieces.
QImage noise(int w, int h) {
    QImage img(w, h, QImage::Format_Grayscale8);
    std::mt19937 rng(static_cast<unsigned>(w * 31 + h));
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = static_cast<uchar>(rng());
    }
    return img;
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The PNG's chunks by type, with the bytes of each.
QMap<QByteArray, QList<QByteArray>> chunksOf(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    QMap<QByteArray, QList<QByteArray>> chunks;
    for (qsizetype at = 8; at + 8 <= b.size();) {
        const quint32 len =
            (quint8(b[at]) << 24) | (quint8(b[at + 1]) << 16) | (quint8(b[at + 2]) << 8) | quint8(b[at + 3]);
        chunks[b.mid(at + 4, 4)] << b.mid(at + 8, len);
        at += 12 + len;
    }
    return chunks;
}

} // namespace

TEST(ThumbnailCache, NamesAndSizesFollowTheRules) {
    // The standard's own example.
    EXPECT_EQ(tc::pathFor("/c", "file:///home/jens/photos/me.png", 128),
              "/c/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
    EXPECT_TRUE(tc::pathFor("/c", "file:///x.png", 256).startsWith("/c/large/"));
    EXPECT_EQ(tc::uriFor("/data/Funde Tafel/Ä 1.png"), "file:///data/Funde%20Tafel/%C3%84%201.png");
    EXPECT_EQ(tc::uriFor("/data/a/../b/./c.tif"), "file:///data/b/c.tif");
    const struct {
        int shown, cache;
    } sizes[] = {{1, 128}, {128, 128}, {129, 256}, {150, 256}, {350, 512}, {700, 1024}, {5000, 1024}};
    for (const auto& s : sizes)
        EXPECT_EQ(tc::cacheSideFor(s.shown), s.cache) << s.shown;
    EXPECT_EQ(tc::folderFor(512), "x-large");
    EXPECT_EQ(tc::folderFor(1024), "xx-large");
    EXPECT_TRUE(tc::isInside("/home/u/.cache/thumbnails/large/x.png", "/home/u/.cache/thumbnails"));
    EXPECT_FALSE(tc::isInside("/home/u/.cache/thumbnails-old/x.png", "/home/u/.cache/thumbnails"));
    qputenv("XDG_CACHE_HOME", "/var/tmp/xdg");
    EXPECT_EQ(tc::defaultRoot(), "/var/tmp/xdg/thumbnails");
    qputenv("XDG_CACHE_HOME", "relative/ignored");
    EXPECT_EQ(tc::defaultRoot(), QDir::homePath() + "/.cache/thumbnails");
    qunsetenv("XDG_CACHE_HOME");
}

TEST(ThumbnailCache, StoredThumbnailIsReadableByTheRules) {
    editortest::app();
    QTemporaryDir dir;
    const QString image = dir.filePath("T007.03.png");
    ASSERT_TRUE(imaging::writeImageFile(image, page(300, 200, qRgb(255, 255, 255)), imaging::IOParams{}));
    const QString root = dir.filePath("cache/thumbnails");
    const QByteArray uri = tc::uriFor(image);
    const tc::Stamp stamp = tc::stampOf(image);
    ASSERT_TRUE(stamp.valid());
    ImageInfo info;
    const QImage thumb = makeThumbnail(image, 128, &info);
    EXPECT_EQ(thumb.size(), QSize(128, 85));
    EXPECT_EQ(info.width, 300);
    const QString file = tc::pathFor(root, uri, 128);
    ASSERT_TRUE(tc::write(file, thumb, uri, stamp, tc::mimeTypeFor(image), info));

    // 8-bit RGBA without interlacing; the attributes in tEXt chunks.
    const auto chunks = chunksOf(file);
    const QByteArray ihdr = chunks.value("IHDR").value(0);
    ASSERT_EQ(ihdr.size(), 13);
    EXPECT_EQ(int(ihdr[8]), 8);  // bit depth
    EXPECT_EQ(int(ihdr[9]), 6);  // RGBA
    EXPECT_EQ(int(ihdr[12]), 0); // no interlacing
    const QList<QByteArray> texts = chunks.value("tEXt");
    EXPECT_TRUE(texts.contains("Thumb::URI" + QByteArray(1, '\0') + uri));
    EXPECT_TRUE(texts.contains("Thumb::MTime" + QByteArray(1, '\0') + QByteArray::number(stamp.mtime)));
    EXPECT_TRUE(texts.contains("Thumb::Image::Width" + QByteArray(1, '\0') + "300"));
    EXPECT_TRUE(texts.contains("Thumb::Mimetype" + QByteArray(1, '\0') + "image/png"));
    // Only its owner may see it.
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(root), 0700);
    EXPECT_EQ(modeOf(root + "/normal"), 0700);

    ImageInfo back;
    EXPECT_EQ(tc::read(file, uri, stamp, &back).size(), QSize(128, 85));
    EXPECT_EQ(back.width, 300);
    EXPECT_EQ(back.height, 200);
    // Another file's name, another time or another size: not current.
    EXPECT_TRUE(tc::read(file, tc::uriFor(dir.filePath("other.png")), stamp).isNull());
    EXPECT_TRUE(tc::read(file, uri, tc::Stamp{stamp.mtime - 1, stamp.size}).isNull());
    EXPECT_TRUE(tc::read(file, uri, tc::Stamp{stamp.mtime, stamp.size + 1}).isNull());
}

TEST(ThumbnailCache, ThumbnailsOfOtherProgramsAreTakenUp) {
    editortest::app();
    QTemporaryDir dir;
    const QString image = dir.filePath("scan 001.jpg");
    ASSERT_TRUE(imaging::writeImageFile(image, page(400, 300, qRgb(200, 180, 160)), imaging::IOParams{}));
    const QByteArray uri = tc::uriFor(image);
    const tc::Stamp stamp = tc::stampOf(image);
    // As a desktop file manager writes one: compressed texts, no size, a fractional time.
    QImage theirs(256, 192, QImage::Format_ARGB32);
    theirs.fill(Qt::red);
    theirs.setText("Thumb::URI", QString::fromLatin1(uri));
    theirs.setText("Thumb::MTime", QString::number(stamp.mtime) + ".25");
    const QString file = tc::pathFor(dir.filePath("cache"), uri, 256);
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(QImageWriter(file, "png").write(theirs));
    EXPECT_EQ(tc::read(file, uri, stamp).pixel(0, 0), qRgb(255, 0, 0));
    // One without a time is never current.
    QImage noTime(64, 64, QImage::Format_ARGB32);
    noTime.setText("Thumb::URI", QString::fromLatin1(uri));
    ASSERT_TRUE(QImageWriter(file, "png").write(noTime));
    EXPECT_TRUE(tc::read(file, uri, stamp).isNull());
}

TEST(ThumbnailCache, SmallImagesAreNotEnlargedAndBrokenFilesGiveNone) {
    editortest::app();
    QTemporaryDir dir;
    const QString small = dir.filePath("small.gif");
    ASSERT_TRUE(imaging::writeImageFile(small, page(40, 20, qRgb(255, 255, 255)), imaging::IOParams{}));
    EXPECT_EQ(makeThumbnail(small, 128).size(), QSize(40, 20));
    QImage mono(2480, 3508, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    imaging::IOParams g4;
    g4.tiffCompression = imaging::TiffCompression::CcittG4;
    const QString tif = dir.filePath("Tafel 012.TIF");
    ASSERT_TRUE(imaging::writeImageFile(tif, mono, g4));
    const QSize side = makeThumbnail(tif, 256).size();
    EXPECT_EQ(side.height(), 256);
    EXPECT_NEAR(side.width(), 181, 1);
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n not really");
    broken.close();
    EXPECT_TRUE(makeThumbnail(broken.fileName(), 128).isNull());
}

// PCX and JPEG 2000, which Qt's image readers do not read, get thumbnails through the program's own
// decoders, made and stored like any other; so does a large JPEG 2000 page read at a reduced level.
TEST(ThumbnailCache, FormatsOnlyTheProgramReadsGetThumbnails) {
    editortest::app();
    QTemporaryDir dir;
    const QImage small = page(300, 200, qRgb(255, 255, 255));
    const struct {
        const char* name;
        QImage image;
        QSize thumb;
    } cases[] = {
        {"Tafel 003.pcx", small, QSize(128, 85)},
        {"Tafel 004.jp2", small, QSize(128, 85)},
        {"Tafel 005.j2k", small, QSize(128, 85)},
        {"Tafel 006.jp2", page(2000, 3000, qRgb(255, 255, 255)), QSize(85, 128)},
    };
    ThumbnailLoader loader(nullptr, 2);
    const QString root = dir.filePath("cache");
    loader.setCacheRoot(root);
    QHash<QString, QImage> arrived;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                     [&](const QString& path, int, const QImage& t, bool) { arrived.insert(path, t); });
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(imaging::writeImageFile(path, c.image, imaging::IOParams{})) << c.name;
        ImageInfo info;
        const QImage thumb = makeThumbnail(path, 128, &info);
        ASSERT_FALSE(thumb.isNull()) << c.name;
        EXPECT_EQ(thumb.size(), c.thumb) << c.name;
        EXPECT_EQ(QSize(info.width, info.height), c.image.size()) << c.name;
        // The black square of the page's second quarter, and white beside it.
        EXPECT_LT(qGray(thumb.pixel(thumb.width() * 3 / 8, thumb.height() * 3 / 8)), 60) << c.name;
        EXPECT_GT(qGray(thumb.pixel(thumb.width() * 3 / 4, thumb.height() * 3 / 4)), 200) << c.name;
        loader.request(path, 128, true);
    }
    QDeadlineTimer deadline(20000);
    while (arrived.size() < 4 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const auto& c : cases)
        EXPECT_EQ(arrived.value(dir.filePath(c.name)).size(), c.thumb) << c.name;
    EXPECT_EQ(QDir(root + "/normal").entryList(QDir::Files).size(), 4);
}

// A pipe and a device named like images among a folder's images: they get no thumbnail and no size at
// once, and the workers go on with the rest. Opening a pipe without a writer for reading would wait
// for one; /dev/zero never ends.
TEST(ThumbnailLoader, APipeOrDeviceNamedLikeAnImageHoldsNoWorker) {
    editortest::app();
    QTemporaryDir dir;
    const QString pipe = dir.filePath("Tafel 001.tif");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = dir.filePath("Tafel 002.jpg");
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    QStringList images;
    for (int i = 0; i < 4; ++i) {
        images << dir.filePath(QStringLiteral("P%1.png").arg(i));
        ASSERT_TRUE(
            imaging::writeImageFile(images.last(), page(60, 40, qRgb(255, 255, 255)), imaging::IOParams{}));
    }
    for (const QString& odd : {pipe, device}) {
        EXPECT_TRUE(makeThumbnail(odd, 128).isNull());
        EXPECT_FALSE(probeImageFile(odd).valid());
    }
    ThumbnailLoader loader(nullptr, 2);
    loader.setCacheRoot(dir.filePath("cache"));
    int thumbs = 0, made = 0, infos = 0;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                     [&](const QString&, int, const QImage& t, bool) {
                         ++thumbs;
                         made += t.isNull() ? 0 : 1;
                     });
    QObject::connect(&loader, &ThumbnailLoader::infoReady, [&](const QString& path, const ImageInfo& info) {
        ++infos;
        EXPECT_EQ(info.valid(), images.contains(path)) << path.toStdString();
    });
    const QStringList all = QStringList{pipe, device} + images;
    for (const QString& path : all)
        loader.requestInfo(path);
    loader.requestAll(all, 100);
    QDeadlineTimer deadline(10000);
    while ((thumbs < 6 || infos < 6) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(thumbs, 6);
    EXPECT_EQ(made, 4);
    EXPECT_EQ(infos, 6);
    if (loader.pending() > 0) {
        // A worker held by the pipe is let go by a writer that comes and goes.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
}

TEST(ThumbnailLoader, AFolderIsMadeOnceAndThenComesFromTheCache) {
    editortest::app();
    QTemporaryDir dir;
    QStringList images;
    for (int i = 0; i < 12; ++i) {
        images << dir.filePath(QStringLiteral("T%1.png").arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(imaging::writeImageFile(images.last(), page(600 + i, 400, qRgb(255, 255, 255)),
                                            imaging::IOParams{}));
    }
    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no image");
    f.close();
    const QString root = dir.filePath("cache");
    const auto runOnce = [&](int& fromCache, int& none) {
        ThumbnailLoader loader(nullptr, 4);
        loader.setCacheRoot(root);
        int arrived = 0;
        fromCache = none = 0;
        QObject::connect(&loader, &ThumbnailLoader::thumbnailReady,
                         [&](const QString&, int side, const QImage& t, bool cached) {
                             ++arrived;
                             EXPECT_EQ(side, 150);
                             if (t.isNull()) {
                                 ++none;
                                 return;
                             }
                             EXPECT_LE(std::max(t.width(), t.height()), 150);
                             fromCache += cached ? 1 : 0;
                         });
        // Asked twice while waiting: made once. (Asked again after it was delivered, it would be
        // made again, so both requests go in together.)
        loader.requestAll(images + QStringList{broken, images.first()}, 150);
        QDeadlineTimer deadline(20000);
        while (arrived < 13 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(arrived, 13);
        EXPECT_EQ(loader.pending(), 0);
    };
    int cached = 0, none = 0;
    runOnce(cached, none);
    EXPECT_EQ(cached, 0);
    EXPECT_EQ(none, 1);
    EXPECT_EQ(QDir(root + "/large").entryList(QDir::Files).size(), 12);
    EXPECT_EQ(QDir(root + "/fail/quillanorentry").entryList(QDir::Files).size(), 1);
    runOnce(cached, none);
    EXPECT_EQ(cached, 12);
    EXPECT_EQ(none, 1);
}

TEST(ThumbnailLoader, ANewFolderDropsTheRestOfTheOldOneButNotWhatIsOnScreen) {
    editortest::app();
    QTemporaryDir dir;
    QStringList images;
    for (int i = 0; i < 30; ++i) {
        images << dir.filePath(QStringLiteral("F%1.png").arg(i));
        ASSERT_TRUE(
            imaging::writeImageFile(images.last(), page(300, 200, qRgb(255, 255, 255)), imaging::IOParams{}));
    }
    ThumbnailLoader loader(nullptr, 1);
    loader.setCacheRoot(dir.filePath("cache"));
    QStringList arrived;
    QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, &loader,
                     [&](const QString& path, int, const QImage&, bool) { arrived << path; });
    loader.requestAll(images, 100);
    loader.request(images.last(), 100, true); // on screen: brought forward
    loader.dropBackground();
    EXPECT_LE(loader.pending(), 2); // the one on screen and at most one already being made
    QDeadlineTimer deadline(10000);
    while ((loader.pending() > 0 || !arrived.contains(images.last())) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(arrived.contains(images.last()));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_LE(arrived.size(), 2);
}

// Work called off ends in the decoder, before or while the file is read, and gives no thumbnail, also
// where the decoder would give the part it read; a file cut off at any read is safe for every decoder.
TEST(ThumbnailCache, WorkCalledOffGivesNoThumbnail) {
    QTemporaryDir dir;
    const QImage large = noise(900, 1200);
    for (const char* name : {"noise.png", "noise.jpg", "noise.tif", "small.tif", "small.png", "small.gif"}) {
        const QString path = dir.filePath(name);
        const bool small = QByteArray(name).startsWith("small");
        ASSERT_TRUE(
            imaging::writeImageFile(path, small ? page(30, 20, qRgb(0, 0, 255)) : large, imaging::IOParams{}))
            << name;
        EXPECT_EQ(makeThumbnail(path, 128).height(), small ? 20 : 128) << name;
        EXPECT_TRUE(makeThumbnail(path, 128, nullptr, [] { return true; }).isNull()) << name;
        for (int reads = 1; reads <= (small ? 2 : 4); ++reads) { // a small file takes a few reads
            int asked = 0;
            const auto cutOff = [&asked, reads] { return ++asked > reads + 1; }; // once before the file opens
            EXPECT_TRUE(makeThumbnail(path, 128, nullptr, cutOff).isNull()) << name << " after " << reads;
            EXPECT_GT(asked, reads + 1) << name;
        }
    }
}

// The loader goes while a worker is in the middle of a thumbnail: it does not wait for it, nothing of
// that thumbnail is told or stored, and the worker ends on its own.
TEST(ThumbnailLoader, GoesWithoutWaitingForTheThumbnailInHand) {
    editortest::app();
    QTemporaryDir dir;
    const QString image = dir.filePath("a.png");
    ASSERT_TRUE(imaging::writeImageFile(image, page(40, 30, qRgb(255, 255, 255)), imaging::IOParams{}));
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false, gaveUp = false;
    // Ignores being called off: only the test lets it go, after the loader is gone.
    const auto blocking = [&](const QString&, int, ImageInfo*, const std::function<bool()>&) {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        gaveUp = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        return page(40, 30, qRgb(255, 255, 255));
    };
    auto loader = std::make_unique<ThumbnailLoader>(nullptr, 1, blocking);
    const QString root = dir.filePath("cache");
    loader->setCacheRoot(root);
    int told = 0;
    QObject::connect(loader.get(), &ThumbnailLoader::thumbnailReady, [&told] { ++told; });
    loader->request(image, 100, true);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return started; }));
    }
    loader.reset();
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(gaveUp); // the loader went while the thumbnail was still being made
        released = true;
    }
    changed.notify_all();
    EXPECT_TRUE(background::waitForAdopted(20000));
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(QDir(root + "/large").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(root + "/fail/quillanorentry").entryList(QDir::Files).isEmpty());
}

// cancelAll: what waits is forgotten, what is being made is called off and never told, and a file
// asked for again afterwards is made anew.
TEST(ThumbnailLoader, CancelAllCallsOffWhatIsBeingMade) {
    editortest::app();
    QTemporaryDir dir;
    QStringList images;
    for (int i = 0; i < 6; ++i) {
        images << dir.filePath(QStringLiteral("C%1.png").arg(i));
        ASSERT_TRUE(
            imaging::writeImageFile(images.last(), page(40, 30, qRgb(255, 255, 255)), imaging::IOParams{}));
    }
    std::atomic<int> made{0};
    std::atomic<bool> sawCalledOff{false};
    // The first thumbnail waits until it is called off; the others are made at once.
    const auto firstWaits = [&](const QString&, int, ImageInfo*, const std::function<bool()>& cancelled) {
        if (made++ == 0) {
            QDeadlineTimer deadline(20000);
            while (!cancelled() && !deadline.hasExpired())
                QThread::msleep(1);
            sawCalledOff = cancelled();
            return QImage();
        }
        return page(40, 30, qRgb(255, 255, 255));
    };
    auto loader = std::make_unique<ThumbnailLoader>(nullptr, 1, firstWaits);
    loader->setCacheRoot(dir.filePath("cache"));
    QStringList told;
    QObject::connect(loader.get(), &ThumbnailLoader::thumbnailReady, loader.get(),
                     [&told](const QString& path, int, const QImage&, bool) { told << path; });
    loader->requestAll(images, 100);
    QDeadlineTimer deadline(20000);
    while (made == 0 && !deadline.hasExpired())
        QThread::msleep(1);
    loader->cancelAll();
    EXPECT_EQ(loader->pending(), 0);
    loader->request(images.first(), 100, true);
    while ((loader->pending() > 0 || told.isEmpty()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_TRUE(sawCalledOff);
    EXPECT_EQ(told, QStringList({images.first()}));
    EXPECT_EQ(made.load(), 2);
    loader.reset();
    EXPECT_TRUE(background::waitForAdopted(20000));
}
