// The browser's thumbnails: made off the GUI thread on all cores and kept in the desktop's shared
// thumbnail cache by the freedesktop.org rules, so a folder seen once (here or in a desktop file
// manager) shows its thumbnails at once.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include "quillanorentry/editor/imageheader.h"

namespace editor {

namespace thumbcache {

// The cache's sizes: normal 128, large 256, x-large 512 and xx-large 1024 pixels a side.
inline constexpr int kSides[] = {128, 256, 512, 1024};
// The smallest size that covers a thumbnail shown at displaySide (xx-large for anything larger).
int cacheSideFor(int displaySide);
// The size's folder name ("normal", "large", "x-large", "xx-large").
QString folderFor(int cacheSide);
// $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails when it is not set.
QString defaultRoot();
// The file's absolute canonical URI (file:///… with RFC 2396 escaping) that names its thumbnail.
QByteArray uriFor(const QString& path);
// root/<size folder>/<md5 of uri>.png.
QString pathFor(const QString& root, const QByteArray& uri, int cacheSide);
// The failure record of this program: root/fail/<program>/<md5 of uri>.png.
QString failurePathFor(const QString& root, const QByteArray& uri);
// Files inside the cache are never thumbnailed.
bool isInside(const QString& path, const QString& root);

// What decides whether a thumbnail is current: the file's modification time (whole seconds) and size.
struct Stamp {
    qint64 mtime = -1;
    qint64 size = -1;
    bool valid() const { return mtime >= 0; }
};
Stamp stampOf(const QString& path);

// The thumbnail in cacheFile when it is the file's and current: Thumb::URI equal, Thumb::MTime equal,
// and Thumb::Size equal when it is given. Null otherwise. info receives Thumb::Image::Width and Height
// when given.
QImage read(const QString& cacheFile, const QByteArray& uri, const Stamp& stamp, ImageInfo* info = nullptr);
// Stores a thumbnail: an 8-bit RGBA, non-interlaced PNG with Thumb::URI, Thumb::MTime, Thumb::Size,
// Thumb::Mimetype, Thumb::Image::Width and Height and Software in tEXt chunks, written to a temporary
// file and renamed, the file readable by its owner only and the folders made with mode 700.
bool write(const QString& cacheFile, const QImage& thumb, const QByteArray& uri, const Stamp& stamp,
           const QString& mimeType, const ImageInfo& info);
// The failure record: an empty image that carries the URI and modification time.
bool hasFailure(const QString& root, const QByteArray& uri, const Stamp& stamp);
void writeFailure(const QString& root, const QByteArray& uri, const Stamp& stamp);
// The MIME type stored with a file's thumbnail, by its extension.
QString mimeTypeFor(const QString& path);

} // namespace thumbcache

// A thumbnail that fits cacheSide × cacheSide (never enlarged), from the file decoded at a reduced
// size where the format allows: by the program's own decoders for every format they read (it shows
// what the editor opens), by Qt's image readers for other pictures. Only a regular file is read; a
// pipe or device under an image's name gives no thumbnail. info receives the file's size. cancelled
// is asked while the file is read: once it says yes the decoder stops at its next read and the result
// is null.
QImage makeThumbnail(const QString& path, int cacheSide, ImageInfo* info = nullptr,
                     const std::function<bool()>& cancelled = {});

// Thumbnails for the browser, from the cache or made and stored there, by worker threads (one per
// core). Requests for what is on screen go before the rest of a folder; a new folder drops the
// rest of the old one. Results arrive through signals in the loader's thread. Owned by the browser;
// it never waits for its workers: work called off ends at the decoder's next read, and a loader that
// goes leaves its workers to finish that on their own, their late results dropped.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // How a thumbnail is made from a file (makeThumbnail unless given).
    using Maker = std::function<QImage(const QString& path, int cacheSide, ImageInfo* info,
                                       const std::function<bool()>& cancelled)>;

    explicit ThumbnailLoader(QObject* parent = nullptr, int threads = 0, Maker make = {}); // 0: one per core
    ~ThumbnailLoader() override;

    // The cache's folder (defaultRoot() at first).
    void setCacheRoot(const QString& root);
    QString cacheRoot() const;

    // Asks for the file's thumbnail to be shown at displaySide; urgent ones are taken first. A request
    // already waiting or being made is not made twice.
    void request(const QString& path, int displaySide, bool urgent);
    // Asks for a folder's thumbnails behind the urgent ones, in this order, at once.
    void requestAll(const QStringList& paths, int displaySide);
    // Asks for the file's size and resolution (the details view).
    void requestInfo(const QString& path);
    // Drops the requests that were not urgent and are still waiting.
    void dropBackground();
    // Drops every request and calls off those being made (nothing of them is told or stored). Does
    // not wait for the workers.
    void cancelAll();
    // Requests waiting or being made.
    int pending() const;
    int threadCount() const { return static_cast<int>(workers_.size()); }

signals:
    // thumb fits displaySide; null when the file gives no thumbnail.
    void thumbnailReady(const QString& path, int displaySide, const QImage& thumb, bool fromCache);
    void infoReady(const QString& path, const editor::ImageInfo& info);

private:
    struct Shared;
    struct Job;
    static void work(const std::shared_ptr<Shared>& shared);
    void enqueue(const Job& job, bool urgent);

    // What the workers use: it outlives the loader while one of them still runs.
    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> workers_;
    std::vector<std::shared_ptr<std::atomic<bool>>> done_;
};

} // namespace editor

Q_DECLARE_METATYPE(editor::ImageInfo)
