// The browser's file list model.
#include "quillanorentry/editor/foldermodel.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractFileIconProvider>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "common/strings.h"
#include "platform/files/files.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/thumbnails.h"

namespace editor {

namespace {

// Thumbnails kept on screen, in bytes: a folder of 2,000 images at the starting size.
constexpr int kThumbnailMemory = 256 * 1024 * 1024;

} // namespace

FolderModel::FolderModel(ThumbnailLoader& loader, QObject* parent)
    : QAbstractTableModel(parent), loader_(loader), thumbs_(kThumbnailMemory),
      titles_({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date"),
               QString::fromUtf8("Width × Height"), QStringLiteral("DPI")}),
      icons_(new QAbstractFileIconProvider) {
    formatDate_ = [](const QDateTime& t) { return QLocale().toString(t, QLocale::ShortFormat); };
    connect(&loader_, &ThumbnailLoader::thumbnailReady, this,
            [this](const QString& path, int side, const QImage& thumb, bool) {
                thumbnailReady(path, side, thumb);
            });
    connect(&loader_, &ThumbnailLoader::infoReady, this, &FolderModel::infoReady);
    // Several changes in a row (a whole selection turned) give one new listing.
    relist_.setSingleShot(true);
    relist_.setInterval(150);
    connect(&relist_, &QTimer::timeout, this, &FolderModel::refresh);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { relist_.start(); });
    // The type database and the icon theme load now, with the window, not when the first folder shows.
    icons_->icon(QFileInfo(QStringLiteral("x.png")));
    folderIcon_ = icons_->icon(QAbstractFileIconProvider::Folder);
    fileIcon_ = icons_->icon(QAbstractFileIconProvider::File);
}

void FolderModel::setFallbackIcons(const QIcon& folder, const QIcon& file) {
    if (folderIcon_.isNull()) folderIcon_ = folder;
    if (fileIcon_.isNull()) fileIcon_ = file;
    iconOfSuffix_.clear();
}

FolderModel::~FolderModel() {
    delete icons_;
}

void FolderModel::setFolder(const QString& folder) {
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    folder_ = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    loader_.dropBackground();
    noThumbnail_.clear();
    list();
    if (!folder_.isEmpty() && QFileInfo(folder_).isDir()) watcher_.addPath(folder_);
    askForThumbnails();
}

void FolderModel::refresh() {
    list();
    askForThumbnails();
}

void FolderModel::list() {
    beginResetModel();
    entries_.clear();
    rowOf_.clear();
    if (!folder_.isEmpty()) {
        // Read with the system's own calls: a QFileInfo per file converts each modification time to
        // local time (the time zone checked every time), a cost that grows with the folder in the GUI thread.
        const QByteArray where = QFile::encodeName(folder_);
        entries_.reserve(256);
        if (DIR* dir = ::opendir(where.constData())) {
            const int fd = ::dirfd(dir);
            while (const dirent* d = ::readdir(dir)) {
                const char* raw = d->d_name;
                if (raw[0] == '.') continue; // ".", ".." and hidden files
                struct stat st {};
                // Links are followed; a dangling one is listed as itself.
                if (::fstatat(fd, raw, &st, 0) != 0 && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                Entry e;
                e.name = QFile::decodeName(raw);
                e.path = folder_.endsWith(u'/') ? folder_ + e.name : folder_ + u'/' + e.name;
                e.dir = S_ISDIR(st.st_mode);
                e.image = !e.dir && imaging::fileTypeForPath(e.name) != imaging::FileType::Unknown;
                e.size = e.dir ? 0 : qint64(st.st_size);
                e.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
                entries_.push_back(std::move(e));
            }
            ::closedir(dir);
        }
        // Sort keys made once per name instead of a collation per comparison.
        QCollator order(TextCollation::collationLocaleFor(QLocale()));
        order.setNumericMode(true);
        order.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(entries_.size());
        for (const Entry& e : entries_)
            keys.push_back(order.sortKey(e.name));
        std::vector<size_t> byName(entries_.size());
        for (size_t i = 0; i < byName.size(); ++i)
            byName[i] = i;
        std::sort(byName.begin(), byName.end(), [&](size_t a, size_t b) {
            const Entry &x = entries_[a], &y = entries_[b];
            if (x.dir != y.dir) return x.dir;
            const int c = keys[a].compare(keys[b]);
            return c != 0 ? c < 0 : x.name < y.name;
        });
        std::vector<Entry> sorted;
        sorted.reserve(entries_.size());
        for (size_t i : byName)
            sorted.push_back(std::move(entries_[i]));
        entries_ = std::move(sorted);
        for (size_t i = 0; i < entries_.size(); ++i)
            rowOf_.insert(entries_[i].path, static_cast<int>(i));
    }
    endResetModel();
}

void FolderModel::askForThumbnails() {
    if (!thumbnailsOn_) return;
    QStringList wanted;
    for (const Entry& e : entries_)
        if (e.image && !thumbs_.contains(cacheKey(e.path, side_))) wanted << e.path;
    loader_.requestAll(wanted, side_);
}

void FolderModel::setThumbnails(bool on, int side) {
    if (on == thumbnailsOn_ && side == side_) return;
    thumbnailsOn_ = on;
    side_ = std::max(1, side);
    loader_.dropBackground();
    askForThumbnails();
    if (!entries_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QString FolderModel::cacheKey(const QString& path, int side) const {
    const auto row = rowOf_.constFind(path);
    const qint64 stamp = row == rowOf_.constEnd() ? 0 : entries_[static_cast<size_t>(*row)].modified;
    return path + u'|' + QString::number(side) + u'|' + QString::number(stamp);
}

void FolderModel::thumbnailReady(const QString& path, int side, const QImage& thumb) {
    const auto row = rowOf_.constFind(path);
    if (row == rowOf_.constEnd() || side != side_) return;
    if (thumb.isNull()) {
        noThumbnail_.insert(path, entries_[static_cast<size_t>(*row)].modified);
    } else {
        auto* pixmap = new QPixmap(QPixmap::fromImage(thumb));
        thumbs_.insert(cacheKey(path, side), pixmap, static_cast<int>(thumb.sizeInBytes()));
    }
    const QModelIndex at = index(*row, NameColumn);
    emit dataChanged(at, at, {Qt::DecorationRole});
    emit thumbnailArrived(path);
}

void FolderModel::infoReady(const QString& path, const ImageInfo& info) {
    infos_.insert(path, info);
    const auto row = rowOf_.constFind(path);
    if (row == rowOf_.constEnd()) return;
    emit dataChanged(index(*row, DimensionsColumn), index(*row, ResolutionColumn), {Qt::DisplayRole});
}

QString FolderModel::filePath(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return QString();
    return entries_[static_cast<size_t>(index.row())].path;
}

bool FolderModel::isDir(const QModelIndex& index) const {
    return index.isValid() && index.row() < rowCount() && entries_[static_cast<size_t>(index.row())].dir;
}

QModelIndex FolderModel::indexOf(const QString& path) const {
    const auto row = rowOf_.constFind(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return row == rowOf_.constEnd() ? QModelIndex() : index(*row, NameColumn);
}

ImageInfo FolderModel::info(const QString& path) const {
    return infos_.value(path);
}

QModelIndex FolderModel::makeFolder(const QString& name) {
    if (folder_.isEmpty() || name.isEmpty()) return {};
    QString path = folder_ + u'/' + name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder_ + u'/' + name + QStringLiteral(" (") + QString::number(n) + u')';
    if (!files::makeDir(path)) return {};
    list();
    return indexOf(path);
}

void FolderModel::setHeaderTexts(const QStringList& titles) {
    titles_ = titles;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void FolderModel::setDateFormatter(std::function<QString(const QDateTime&)> format) {
    formatDate_ = std::move(format);
    if (!entries_.empty())
        emit dataChanged(index(0, DateColumn), index(rowCount() - 1, DateColumn), {Qt::DisplayRole});
}

int FolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Entry& e = entries_[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::ToolTipRole && column == NameColumn) return QDir::toNativeSeparators(e.path);
    if (role == Qt::TextAlignmentRole && column != NameColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && column == NameColumn) {
        if (thumbnailsOn_ && e.image) {
            if (QPixmap* thumb = thumbs_.object(cacheKey(e.path, side_))) return *thumb;
            if (noThumbnail_.value(e.path, -1) != e.modified)
                const_cast<ThumbnailLoader&>(loader_).request(e.path, side_, true); // on screen: first
        }
        if (e.dir) return folderIcon_;
        const QString suffix = QFileInfo(e.name).suffix().toLower();
        auto icon = iconOfSuffix_.find(suffix);
        if (icon == iconOfSuffix_.end()) {
            QIcon found = icons_->icon(QFileInfo(e.path));
            icon = iconOfSuffix_.insert(suffix, found.isNull() ? fileIcon_ : found);
        }
        return *icon;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (column) {
    case NameColumn:
        return e.name;
    case SizeColumn:
        return e.dir ? QString() : QLocale().formattedDataSize(e.size, 1, QLocale::DataSizeTraditionalFormat);
    case DateColumn:
        return formatDate_(QDateTime::fromMSecsSinceEpoch(e.modified));
    case DimensionsColumn:
    case ResolutionColumn: {
        if (!e.image) return QString();
        const auto found = infos_.constFind(e.path);
        if (found == infos_.constEnd()) {
            if (!infoAsked_.value(e.path)) {
                infoAsked_.insert(e.path, true);
                const_cast<ThumbnailLoader&>(loader_).requestInfo(e.path);
            }
            return QString();
        }
        if (!found->valid()) return QString();
        if (column == DimensionsColumn)
            return QString::number(found->width) + QString::fromUtf8(" × ") + QString::number(found->height);
        if (found->dpiX <= 0) return QString();
        return found->dpiX == found->dpiY
                   ? QString::number(found->dpiX)
                   : QString::number(found->dpiX) + QString::fromUtf8(" × ") + QString::number(found->dpiY);
    }
    default:
        return {};
    }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return titles_[section];
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn) f |= Qt::ItemIsEditable;
    return f;
}

bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != NameColumn || index.row() >= rowCount())
        return false;
    const QString name = value.toString().trimmed();
    const Entry& e = entries_[static_cast<size_t>(index.row())];
    if (name.isEmpty() || name == e.name || name.contains(u'/') || name == u"." || name == u"..")
        return false;
    const QString target = folder_ + u'/' + name;
    if (!files::moveNoReplace(e.path, target)) return false;
    list();
    return true;
}

} // namespace editor
