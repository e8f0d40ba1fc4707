// The browser's file list: one folder's entries with their thumbnails and details.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QCache>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QTimer>

#include "quillanorentry/editor/imageheader.h"

class QAbstractFileIconProvider;

namespace editor {

class ThumbnailLoader;

// The entries of one folder, folders first, then files, each in natural name order (T2 before T10),
// hidden ones left out. Columns: name (with the thumbnail or icon), size, date, width × height and
// resolution; the last two are read from the files' headers in the loader's threads when first shown.
// The folder is read, its names collated and sorted beside the GUI thread; the rows come at once when
// that is done. With thumbnails on, the folder's images are then all asked for in the background,
// those on screen first. The folder is watched: a change lists it again, and rows that came or went
// are inserted or removed in place, so selection, editing and scrolling stay.
// Each row is bound to its file's own bytes: a name that another system wrote need not be UTF-8, and
// its text (U+FFFD for each byte that is none) may be that of other rows too and name none of them.
// Such a row is renamed and trashed by its bytes; it gets no thumbnail or details, which are read by
// its text, and the browser's commands that pass a path on as text refuse it (hasTextPath).
class FolderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, DateColumn, DimensionsColumn, ResolutionColumn, ColumnCount };

    FolderModel(ThumbnailLoader& loader, QObject* parent = nullptr);
    ~FolderModel() override;

    // Shows the folder (empty: nothing): the old folder's rows go at once, the new ones come when the
    // folder has been read; then the thumbnails of its images are asked for. A listing under way is
    // dropped.
    void setFolder(const QString& folder);
    QString folder() const { return folder_; }
    // Lists the folder again; thumbnails of files that changed are made anew.
    void refresh();
    // A listing is under way: its rows are not shown yet.
    bool isListing() const { return listing_; }
    // Asks the loader for the thumbnails of the folder's images that are not held (again after its
    // work was called off).
    void askForThumbnails();

    // Thumbnails as the name column's decoration, fitting side × side; off: the file type's icon.
    void setThumbnails(bool on, int side);
    bool thumbnailsOn() const { return thumbnailsOn_; }
    int thumbnailSide() const { return side_; }

    // The row's path as text, as it is shown.
    QString filePath(const QModelIndex& index) const;
    // The row's own file: its path as the system's bytes.
    QByteArray nativePath(const QModelIndex& index) const;
    // Whether filePath names the row's file, so that the path may be passed on as text.
    bool hasTextPath(const QModelIndex& index) const;
    bool isDir(const QModelIndex& index) const;
    // The row of the file that the text names (never one whose name only shows the same text).
    QModelIndex indexOf(const QString& path) const;
    QModelIndex indexOfNative(const QByteArray& path) const;
    // The details of an image file once read (invalid until then, or for other files).
    ImageInfo info(const QString& path) const;

    // Makes a folder of that name in the listed one (with " (2)", " (3)" ... when it exists);
    // its index, invalid when it could not be made.
    QModelIndex makeFolder(const QString& name);

    // Icons for folders and files where the desktop's icon theme has none.
    void setFallbackIcons(const QIcon& folder, const QIcon& file);
    // The texts of the column titles and the way dates are written (the program's format).
    void setHeaderTexts(const QStringList& titles);
    void setDateFormatter(std::function<QString(const QDateTime&)> format);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renaming in place (the name column): the row's own file, never over an existing entry.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A thumbnail of the listed folder arrived (tests and the preview wait on it).
    void thumbnailArrived(const QString& path);
    // The rows of a listing are in place.
    void listed();

private:
    struct Entry {
        QString name;
        QString path;      // as text, for showing and for passing on where textPath holds
        QByteArray native; // the file's own path: the row's identity
        bool textPath = true;
        bool dir = false;
        bool image = false;
        qint64 size = 0;
        qint64 modified = 0; // ms since the epoch (UTC): made a local time only where it is shown
    };
    struct Channel;
    // The folder's entries in the model's order; opened says whether the folder could be read.
    static std::vector<Entry> read(const QString& folder, const QLocale& locale, bool& opened);
    void startListing();
    void listingDone(quint64 generation, std::vector<Entry> entries, bool opened);
    // Turns the rows into the new listing: in place when the old ones keep their order, else a reset.
    void merge(std::vector<Entry> fresh);
    void replaceAll(std::vector<Entry> fresh);
    void updateRow(size_t row, const Entry& fresh);
    void indexRows();
    // Where the entry goes among the rows other than skip, in the model's order.
    size_t placeOf(const Entry& e, size_t skip) const;
    QByteArray cacheKey(const QByteArray& native, int side, qint64 modified) const;
    void thumbnailReady(const QString& path, int side, const QImage& thumb);
    void infoReady(const QString& path, const ImageInfo& info);

    ThumbnailLoader& loader_;
    QString folder_;
    std::vector<Entry> entries_;
    QHash<QByteArray, int> rowOf_; // by the files' own paths
    bool thumbnailsOn_ = true;
    int side_ = 150;
    mutable QCache<QByteArray, QPixmap> thumbs_;
    QHash<QByteArray, qint64> noThumbnail_; // files that gave none, by their modification time
    mutable QHash<QByteArray, ImageInfo> infos_;
    mutable QHash<QByteArray, bool> infoAsked_;
    QStringList titles_;
    std::function<QString(const QDateTime&)> formatDate_;
    QAbstractFileIconProvider* icons_ = nullptr;
    mutable QHash<QString, QIcon> iconOfSuffix_; // one look-up of the type's icon per extension
    QIcon folderIcon_, fileIcon_;
    QFileSystemWatcher watcher_;
    QTimer relist_;
    // Listings are numbered; only the last one started is shown.
    std::shared_ptr<Channel> channel_;
    quint64 generation_ = 0;
    bool listing_ = false;
};

} // namespace editor
