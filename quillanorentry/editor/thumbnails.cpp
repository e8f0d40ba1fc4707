// Thumbnails in the shared cache, and the workers that make them.
#include "quillanorentry/editor/thumbnails.h"

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cmath>
#include <deque>
#include <mutex>

#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include "platform/imaging/imageio.h"
#include "platform/imaging/imagesource.h"
#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/resample.h"
#include "quillanorentry/editor/backgroundwork.h"

namespace editor {

namespace {
constexpr int kWorkerNice = 10;
}

namespace thumbcache {

namespace {

const char* const kProgram = "quillanorentry";

QString mimeTypeOfPath(const QString& path) {
    switch (imaging::fileTypeForPath(path)) {
    case imaging::FileType::Tiff:
        return QStringLiteral("image/tiff");
    case imaging::FileType::Jpeg:
        return QStringLiteral("image/jpeg");
    case imaging::FileType::Png:
        return QStringLiteral("image/png");
    case imaging::FileType::Gif:
        return QStringLiteral("image/gif");
    case imaging::FileType::Bmp:
        return QStringLiteral("image/bmp");
    case imaging::FileType::Pcx:
        return QStringLiteral("image/vnd.zbrush.pcx");
    case imaging::FileType::Jp2:
        return QStringLiteral("image/jp2");
    case imaging::FileType::J2k:
        return QStringLiteral("image/x-jp2-codestream");
    default:
        return QString();
    }
}

// Makes the folder and every missing one above it below the cache root with mode 700.
bool makePrivateFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return true;
    if (!makePrivateFolder(QFileInfo(folder).absolutePath())) return false;
    if (!QDir().mkdir(folder)) return QFileInfo(folder).isDir(); // another thread may have made it
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct PngText {
    QByteArray key, value;
};

void pngError(png_structp png, png_const_charp) {
    std::longjmp(png_jmpbuf(png), 1);
}
void pngWarning(png_structp, png_const_charp) {}
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}
void pngFlush(png_structp) {}

// Writes the rows with libpng; alone in its function, so that nothing it keeps is changed between
// setjmp and a longjmp of libpng's error handler.
bool writePng(const uchar* const* rows, int width, int height, png_text* texts, int textCount,
              QByteArray* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rows[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encodes 8-bit RGBA without interlacing, the texts as tEXt chunks before the image data.
bool encodeRgba(const QImage& image, const std::vector<PngText>& texts, QByteArray& out) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<const uchar*> rows(static_cast<size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        rows[static_cast<size_t>(y)] = rgba.constScanLine(y);
    std::vector<png_text> chunks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(texts[i].key.constData());
        chunks[i].text = const_cast<char*>(texts[i].value.constData());
        chunks[i].text_length = static_cast<size_t>(texts[i].value.size());
    }
    return writePng(rows.data(), rgba.width(), rgba.height(), chunks.data(), static_cast<int>(chunks.size()),
                    &out);
}

bool store(const QString& file, const QImage& image, const std::vector<PngText>& texts) {
    QByteArray bytes;
    if (!encodeRgba(image, texts, bytes)) return false;
    if (!makePrivateFolder(QFileInfo(file).absolutePath())) return false;
    // A temporary file renamed into place: a reader never sees half a thumbnail.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

std::vector<PngText> stampTexts(const QByteArray& uri, const Stamp& stamp) {
    return {{"Thumb::URI", uri}, {"Thumb::MTime", QByteArray::number(stamp.mtime)}};
}

// A file of the cache opened for reading, if it is a regular file: whatever else another program left
// under its name (a pipe) would hold the worker.
class CacheFile : public QFile {
public:
    explicit CacheFile(const QString& name) {
        if (source_.open(name)) open(source_.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    }

private:
    imaging::ImageSource source_;
};

// Thumb::MTime as whole seconds; writers that give fractions are read by their whole part.
bool sameTime(const QString& text, qint64 mtime) {
    bool ok = false;
    const double t = text.toDouble(&ok);
    return ok && static_cast<qint64>(std::floor(t)) == mtime;
}

} // namespace

int cacheSideFor(int displaySide) {
    for (int side : kSides)
        if (displaySide <= side) return side;
    return kSides[3];
}

QString folderFor(int cacheSide) {
    switch (cacheSide) {
    case 128:
        return QStringLiteral("normal");
    case 256:
        return QStringLiteral("large");
    case 512:
        return QStringLiteral("x-large");
    default:
        return QStringLiteral("xx-large");
    }
}

QString defaultRoot() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/thumbnails"));
}

QByteArray uriFor(const QString& path) {
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
        .toEncoded(QUrl::FullyEncoded);
}

QString pathFor(const QString& root, const QByteArray& uri, int cacheSide) {
    return root + u'/' + folderFor(cacheSide) + u'/' +
           QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString failurePathFor(const QString& root, const QByteArray& uri) {
    return root + QStringLiteral("/fail/") + QString::fromLatin1(kProgram) + u'/' +
           QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

bool isInside(const QString& path, const QString& root) {
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString base = QDir::cleanPath(root);
    return file.startsWith(base + u'/');
}

Stamp stampOf(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) return {};
    return Stamp{fi.lastModified().toSecsSinceEpoch(), fi.size()};
}

QImage read(const QString& cacheFile, const QByteArray& uri, const Stamp& stamp, ImageInfo* info) {
    if (!stamp.valid() || !QFileInfo::exists(cacheFile)) return QImage();
    CacheFile file(cacheFile);
    if (!file.isOpen()) return QImage();
    QImageReader reader(&file, "png");
    const auto current = [&](const auto& text) {
        if (text(QStringLiteral("Thumb::URI")).toLatin1() != uri) return false;
        if (!sameTime(text(QStringLiteral("Thumb::MTime")), stamp.mtime)) return false;
        const QString size = text(QStringLiteral("Thumb::Size"));
        return size.isEmpty() || size.toLongLong() == stamp.size;
    };
    // The texts usually stand before the image data, so a stale thumbnail is not even decoded.
    const bool early = !reader.text(QStringLiteral("Thumb::URI")).isEmpty();
    if (early && !current([&reader](const QString& k) { return reader.text(k); })) return QImage();
    const QImage img = reader.read();
    if (img.isNull()) return QImage();
    if (!early && !current([&img](const QString& k) { return img.text(k); })) return QImage();
    if (info) {
        info->width = img.text(QStringLiteral("Thumb::Image::Width")).toInt();
        info->height = img.text(QStringLiteral("Thumb::Image::Height")).toInt();
    }
    return img;
}

bool write(const QString& cacheFile, const QImage& thumb, const QByteArray& uri, const Stamp& stamp,
           const QString& mimeType, const ImageInfo& info) {
    if (thumb.isNull() || !stamp.valid()) return false;
    std::vector<PngText> texts = stampTexts(uri, stamp);
    texts.push_back({"Thumb::Size", QByteArray::number(stamp.size)});
    if (!mimeType.isEmpty()) texts.push_back({"Thumb::Mimetype", mimeType.toLatin1()});
    if (info.valid()) {
        texts.push_back({"Thumb::Image::Width", QByteArray::number(info.width)});
        texts.push_back({"Thumb::Image::Height", QByteArray::number(info.height)});
    }
    texts.push_back({"Software", "QuillanorEntry"});
    return store(cacheFile, thumb, texts);
}

bool hasFailure(const QString& root, const QByteArray& uri, const Stamp& stamp) {
    const QString name = failurePathFor(root, uri);
    if (!QFileInfo::exists(name)) return false;
    CacheFile file(name);
    if (!file.isOpen()) return false;
    QImageReader reader(&file, "png");
    const QImage img = reader.read();
    return img.text(QStringLiteral("Thumb::URI")).toLatin1() == uri &&
           sameTime(img.text(QStringLiteral("Thumb::MTime")), stamp.mtime);
}

void writeFailure(const QString& root, const QByteArray& uri, const Stamp& stamp) {
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    store(failurePathFor(root, uri), empty, stampTexts(uri, stamp));
}

QString mimeTypeFor(const QString& path) {
    return mimeTypeOfPath(path);
}

} // namespace thumbcache

QImage makeThumbnail(const QString& path, int cacheSide, ImageInfo* info,
                     const std::function<bool()>& cancelled) {
    const auto calledOff = [&cancelled] { return cancelled && cancelled(); };
    if (calledOff()) return QImage();
    // The program's own decoders for every format it reads, so a thumbnail shows what the editor
    // opens; pictures of other formats through Qt's readers. JPEG and JPEG 2000 are decoded at about
    // the thumbnail's size.
    imaging::ReadOptions options;
    options.reduceTo = QSize(cacheSide, cacheSide);
    options.cancelled = cancelled;
    options.otherFormats = true;
    QImage img;
    imaging::IOParams params;
    // A decoder cut off may still give the part it read.
    if (!imaging::readImageFile(path, img, params, options) || img.isNull() || calledOff()) return QImage();
    if (info) *info = ImageInfo{params.width, params.height, 0, 0};
    if (img.width() > cacheSide || img.height() > cacheSide) {
        // Area averages from the image's own pixels, a line at a time.
        const QSize shown =
            img.size().scaled(cacheSide, cacheSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        img = imaging::resample(img, shown.width(), shown.height(), imaging::ResampleFilter::Nearest);
    }
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

struct ThumbnailLoader::Job {
    QString path;
    int side = 0;      // 0 for an info request
    quint64 round = 0; // the loader's round when it was taken; a later round calls it off
    QString key() const { return path + QChar(0x1F) + QString::number(side); }
};

struct ThumbnailLoader::Shared {
    struct State {
        bool urgent = false;
        bool taken = false; // a worker makes it now
    };

    // Under the lock, the next job to make, marked as taken.
    bool nextJob(Job& job) {
        while (!urgent.empty() || !background.empty()) {
            std::deque<Job>& from = urgent.empty() ? background : urgent;
            job = from.front();
            from.pop_front();
            const auto it = known.find(job.key());
            if (it == known.end() || it->taken) continue; // done already, or brought forward and taken
            it->taken = true;
            job.round = round;
            return true;
        }
        return false;
    }
    bool calledOff(const Job& job) const { return stopping.load() || job.round != round.load(); }
    QImage thumbnailFor(const Job& job, const QString& root, bool& fromCache) const;

    mutable std::mutex mutex;
    std::condition_variable wake;
    // Urgent requests are taken newest first, the rest of a folder in order. A request brought forward
    // keeps its place in the background queue, where it is skipped once taken.
    std::deque<Job> urgent;
    std::deque<Job> background;
    QHash<QString, State> known; // waiting or being made in this round, by key
    std::atomic<bool> stopping{false};
    std::atomic<quint64> round{0}; // counts the calls of cancelAll
    QString root;
    Maker make;

    // Results are told through the loader while it exists; it goes only after taking this lock.
    std::mutex telling;
    ThumbnailLoader* loader = nullptr;
};

ThumbnailLoader::ThumbnailLoader(QObject* parent, int threads, Maker make)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    qRegisterMetaType<editor::ImageInfo>("editor::ImageInfo");
    shared_->root = thumbcache::defaultRoot();
    shared_->make = make ? std::move(make) : Maker(&makeThumbnail);
    shared_->loader = this;
    // One per core the process may run on (a process bound to one core gets one).
    const int n = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    for (int i = 0; i < n; ++i) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        done_.push_back(done);
        workers_.emplace_back([shared = shared_, done] {
            work(shared);
            done->store(true);
        });
    }
}

ThumbnailLoader::~ThumbnailLoader() {
    {
        std::lock_guard lock(shared_->telling);
        shared_->loader = nullptr;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->urgent.clear();
        shared_->background.clear();
        shared_->known.clear();
    }
    shared_->wake.notify_all();
    // The thumbnail in hand ends at its decoder's next read; the window does not wait for that.
    std::vector<background::Orphan> orphans;
    for (size_t i = 0; i < workers_.size(); ++i)
        orphans.push_back({std::move(workers_[i]), done_[i]});
    background::adopt(std::move(orphans));
}

void ThumbnailLoader::setCacheRoot(const QString& root) {
    std::lock_guard lock(shared_->mutex);
    shared_->root = root;
}

QString ThumbnailLoader::cacheRoot() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->root;
}

void ThumbnailLoader::request(const QString& path, int displaySide, bool urgent) {
    enqueue(Job{path, std::max(1, displaySide)}, urgent);
}

void ThumbnailLoader::requestAll(const QStringList& paths, int displaySide) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        for (const QString& path : paths) {
            const Job job{path, std::max(1, displaySide)};
            const QString key = job.key();
            if (s.known.contains(key)) continue;
            s.known.insert(key, Shared::State{});
            s.background.push_back(job);
        }
    }
    s.wake.notify_all();
}

void ThumbnailLoader::requestInfo(const QString& path) {
    enqueue(Job{path, 0}, true);
}

void ThumbnailLoader::enqueue(const Job& job, bool urgent) {
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.mutex);
        const QString key = job.key();
        const auto it = s.known.find(key);
        if (it != s.known.end()) {
            // Asked again while on screen: brought forward, once.
            if (!urgent || it->urgent || it->taken) return;
            it->urgent = true;
            s.urgent.push_front(job);
        } else {
            s.known.insert(key, Shared::State{urgent, false});
            if (urgent)
                s.urgent.push_front(job); // the latest on screen first
            else
                s.background.push_back(job);
        }
    }
    s.wake.notify_one();
}

void ThumbnailLoader::dropBackground() {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    for (const Job& job : s.background) {
        const auto it = s.known.find(job.key());
        if (it != s.known.end() && !it->urgent && !it->taken) s.known.erase(it);
    }
    s.background.clear();
}

void ThumbnailLoader::cancelAll() {
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    s.urgent.clear();
    s.background.clear();
    // What is being made is forgotten too: asked for again, it is made again in the new round.
    s.known.clear();
    ++s.round;
}

int ThumbnailLoader::pending() const {
    std::lock_guard lock(shared_->mutex);
    return static_cast<int>(shared_->known.size());
}

void ThumbnailLoader::work(const std::shared_ptr<Shared>& shared) {
    Shared& s = *shared;
    // Below the GUI thread: on a busy machine the window keeps answering while thumbnails are made.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    // The workers are the parallelism: an operation in one of them starts no threads of its own.
    const imaging::RowThreadsOff oneThread;
    for (;;) {
        Job job;
        QString root;
        {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return s.stopping || s.nextJob(job); });
            if (s.stopping) return;
            root = s.root;
        }
        ImageInfo info;
        QImage thumb;
        bool fromCache = false;
        if (job.side == 0)
            info = probeImageFile(job.path);
        else
            thumb = s.thumbnailFor(job, root, fromCache);
        // The request is done before its result is told, so pending() never counts a delivered one.
        {
            std::lock_guard lock(s.mutex);
            if (s.calledOff(job)) continue; // its key, if any, belongs to a new request
            s.known.remove(job.key());
        }
        std::lock_guard lock(s.telling);
        if (!s.loader) return;
        if (job.side == 0)
            emit s.loader->infoReady(job.path, info);
        else
            emit s.loader->thumbnailReady(job.path, job.side, thumb, fromCache);
    }
}

QImage ThumbnailLoader::Shared::thumbnailFor(const Job& job, const QString& root, bool& fromCache) const {
    const thumbcache::Stamp stamp = thumbcache::stampOf(job.path);
    const std::function<bool()> cancelled = [this, &job] { return calledOff(job); };
    QImage thumb;
    ImageInfo info;
    fromCache = false;
    if (stamp.valid()) {
        const int cacheSide = thumbcache::cacheSideFor(job.side);
        if (thumbcache::isInside(job.path, root)) {
            thumb = make(job.path, cacheSide, &info, cancelled);
        } else {
            const QByteArray uri = thumbcache::uriFor(job.path);
            const QString file = thumbcache::pathFor(root, uri, cacheSide);
            thumb = thumbcache::read(file, uri, stamp, &info);
            fromCache = !thumb.isNull();
            if (!fromCache && !thumbcache::hasFailure(root, uri, stamp)) {
                thumb = make(job.path, cacheSide, &info, cancelled);
                // Work called off is no failure of the file, and its image may be a part.
                if (cancelled()) return QImage();
                if (thumb.isNull())
                    thumbcache::writeFailure(root, uri, stamp);
                else
                    thumbcache::write(file, thumb, uri, stamp, thumbcache::mimeTypeFor(job.path), info);
            }
        }
    }
    if (!thumb.isNull() && (thumb.width() > job.side || thumb.height() > job.side)) {
        // Sized from the file's own proportions where known, not the cached thumbnail's rounded ones.
        const QSize whole = info.valid() ? QSize(info.width, info.height) : thumb.size();
        const QSize shown = whole.scaled(job.side, job.side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        thumb = thumb.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return thumb;
}

} // namespace editor

#include "moc_thumbnails.cpp" // moc's code for thumbnails.h, compiled with this file
