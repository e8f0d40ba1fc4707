// The browser's file list model.
#include "quillanorentry/editor/foldermodel.h"

#include <algorithm>
#include <mutex>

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
#include "quillanorentry/editor/backgroundwork.h"
#include "quillanorentry/editor/thumbnails.h"

namespace editor {

namespace {

// Thumbnails kept on screen, in bytes: a folder of 2,000 images at the starting size.
constexpr int kThumbnailMemory = 256 * 1024 * 1024;

} // namespace

struct FolderModel::Channel {
    std::mutex mutex;
    FolderModel* model = nullptr; // none once the model is gone
};

FolderModel::FolderModel(ThumbnailLoader& loader, QObject* parent)
    : QAbstractTableModel(parent), loader_(loader), thumbs_(kThumbnailMemory),
      titles_({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date"),
               QString::fromUtf8("Width × Height"), QStringLiteral("DPI")}),
      icons_(new QAbstractFileIconProvider), channel_(std::make_shared<Channel>()) {
    channel_->model = this;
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
    {
        // A listing that ends later finds no model to tell.
        std::lock_guard lock(channel_->mutex);
        channel_->model = nullptr;
    }
    delete icons_;
}

void FolderModel::setFolder(const QString& folder) {
    const QString clean =
        folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    relist_.stop();
    loader_.dropBackground();
    noThumbnail_.clear();
    if (clean != folder_) {
        folder_ = clean;
        // The old folder's rows go now; the new ones come with the listing.
        beginResetModel();
        entries_.clear();
        rowOf_.clear();
        infos_.clear();
        infoAsked_.clear();
        endResetModel();
    }
    startListing();
}

void FolderModel::refresh() {
    startListing();
}

namespace {

// Folders first, then natural order of the names whatever their case (T2 before T10).
QCollator nameOrder(const QLocale& locale) {
    QCollator order(TextCollation::collationLocaleFor(locale));
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    return order;
}

} // namespace

std::vector<FolderModel::Entry> FolderModel::read(const QString& folder, const QLocale& locale,
                                                  bool& opened) {
    std::vector<Entry> entries;
    // Read with the system's own calls: a QFileInfo per file converts each modification time to local
    // time (the time zone checked every time), a cost that grows with the folder.
    const QByteArray where = QFile::encodeName(folder);
    const QByteArray prefix = where.endsWith('/') ? where : where + '/';
    DIR* dir = ::opendir(where.constData());
    opened = dir != nullptr;
    if (!dir) return entries;
    entries.reserve(256);
    const int fd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        const char* raw = d->d_name;
        if (raw[0] == '.') continue; // ".", ".." and hidden files
        struct stat st {};
        // Links are followed; a dangling one is listed as itself.
        if (::fstatat(fd, raw, &st, 0) != 0 && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        Entry e;
        e.name = QFile::decodeName(raw);
        e.path = folder.endsWith(u'/') ? folder + e.name : folder + u'/' + e.name;
        e.native = prefix + raw;
        e.textPath = files::isTextPath(e.native);
        e.dir = S_ISDIR(st.st_mode);
        e.image = !e.dir && imaging::fileTypeForPath(e.name) != imaging::FileType::Unknown;
        e.size = e.dir ? 0 : qint64(st.st_size);
        e.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        entries.push_back(std::move(e));
    }
    ::closedir(dir);
    // Sort keys made once per name instead of a collation per comparison.
    const QCollator order = nameOrder(locale);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const Entry& e : entries)
        keys.push_back(order.sortKey(e.name));
    std::vector<size_t> byName(entries.size());
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&](size_t a, size_t b) {
        const Entry &x = entries[a], &y = entries[b];
        if (x.dir != y.dir) return x.dir;
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : x.name < y.name;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (size_t i : byName)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

void FolderModel::startListing() {
    const quint64 generation = ++generation_;
    if (folder_.isEmpty()) {
        listingDone(generation, {}, false);
        return;
    }
    listing_ = true;
    // The locale is the GUI thread's; the listing runs on a thread of its own, since a large folder or
    // a slow share takes longer than the window may stand still.
    background::run([channel = channel_, folder = folder_, locale = QLocale(), generation] {
        bool opened = false;
        auto entries = std::make_shared<std::vector<Entry>>(read(folder, locale, opened));
        std::lock_guard lock(channel->mutex);
        if (FolderModel* model = channel->model)
            QMetaObject::invokeMethod(
                model,
                [model, generation, entries, opened] {
                    model->listingDone(generation, std::move(*entries), opened);
                },
                Qt::QueuedConnection);
    });
}

void FolderModel::listingDone(quint64 generation, std::vector<Entry> entries, bool opened) {
    if (generation != generation_) return; // the folder was left or listed again since
    listing_ = false;
    if (opened && watcher_.directories().isEmpty()) watcher_.addPath(folder_);
    merge(std::move(entries));
    askForThumbnails();
    emit listed();
}

void FolderModel::merge(std::vector<Entry> fresh) {
    // More separate changes than this: one reset costs the views less than many small ones.
    constexpr int kMostRuns = 256;
    QHash<QByteArray, size_t> at;
    at.reserve(static_cast<qsizetype>(fresh.size()));
    for (size_t j = 0; j < fresh.size(); ++j)
        at.insert(fresh[j].native, j);
    // A row stays when its entry is still there as the same kind; the rows that stay must keep their
    // order (a new locale could change it).
    std::vector<char> stays(entries_.size(), 0), matched(fresh.size(), 0);
    bool ordered = true;
    int runs = 0;
    qsizetype last = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const auto f = at.constFind(entries_[i].native);
        stays[i] = f != at.constEnd() && fresh[*f].dir == entries_[i].dir;
        if (stays[i]) {
            if (qsizetype(*f) <= last) ordered = false;
            last = qsizetype(*f);
            matched[*f] = 1;
        } else if (i == 0 || stays[i - 1]) {
            ++runs;
        }
    }
    for (size_t j = 0; j < fresh.size(); ++j)
        if (!matched[j] && (j == 0 || matched[j - 1])) ++runs;
    if (entries_.empty() || !ordered || runs > kMostRuns) {
        replaceAll(std::move(fresh));
        return;
    }
    rowOf_.clear(); // rows move below; made anew at the end
    // What went, from the end, a run of rows at a time.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (stays[i]) continue;
        size_t first = i;
        while (first > 0 && !stays[first - 1])
            --first;
        beginRemoveRows({}, int(first), int(i));
        entries_.erase(entries_.begin() + qsizetype(first), entries_.begin() + qsizetype(i) + 1);
        endRemoveRows();
        i = first;
    }
    // What stays is now the new list less what came: put that in between, a run at a time.
    size_t row = 0;
    for (size_t j = 0; j < fresh.size();) {
        if (matched[j]) {
            updateRow(row, fresh[j]);
            ++row;
            ++j;
            continue;
        }
        const size_t end = row < entries_.size() ? at.value(entries_[row].native) : fresh.size();
        beginInsertRows({}, int(row), int(row + (end - j)) - 1);
        entries_.insert(entries_.begin() + qsizetype(row),
                        std::make_move_iterator(fresh.begin() + qsizetype(j)),
                        std::make_move_iterator(fresh.begin() + qsizetype(end)));
        endInsertRows();
        row += end - j;
        j = end;
    }
    indexRows();
}

void FolderModel::replaceAll(std::vector<Entry> fresh) {
    beginResetModel();
    entries_ = std::move(fresh);
    infos_.clear();
    infoAsked_.clear();
    indexRows();
    endResetModel();
}

void FolderModel::updateRow(size_t row, const Entry& fresh) {
    Entry& e = entries_[row];
    if (e.size == fresh.size && e.modified == fresh.modified) return;
    e.size = fresh.size;
    e.modified = fresh.modified; // a new thumbnail is asked for when the row is shown
    // The file was rewritten (turned, given a scale): its size in pixels is read again.
    infos_.remove(e.native);
    infoAsked_.remove(e.native);
    emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
}

void FolderModel::indexRows() {
    rowOf_.clear();
    rowOf_.reserve(static_cast<qsizetype>(entries_.size()));
    for (size_t i = 0; i < entries_.size(); ++i)
        rowOf_.insert(entries_[i].native, static_cast<int>(i));
}

size_t FolderModel::placeOf(const Entry& e, size_t skip) const {
    const QCollator order = nameOrder(QLocale());
    size_t place = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i == skip) continue;
        const Entry& x = entries_[i];
        bool before = x.dir != e.dir ? x.dir : false;
        if (x.dir == e.dir) {
            const int c = order.compare(x.name, e.name);
            before = c != 0 ? c < 0 : x.name < e.name;
        }
        if (!before) break;
        ++place;
    }
    return place;
}

void FolderModel::askForThumbnails() {
    if (!thumbnailsOn_) return;
    // Thumbnails are made from a path as text: a name of another system gets none.
    QStringList wanted;
    for (const Entry& e : entries_)
        if (e.image && e.textPath && !thumbs_.contains(cacheKey(e.native, side_, e.modified)))
            wanted << e.path;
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

QByteArray FolderModel::cacheKey(const QByteArray& native, int side, qint64 modified) const {
    return native + '|' + QByteArray::number(side) + '|' + QByteArray::number(modified);
}

// Thumbnails and details are asked for by text only for rows whose text gives their own bytes back,
// so the bytes of the text find the row they were asked for.
void FolderModel::thumbnailReady(const QString& path, int side, const QImage& thumb) {
    const QByteArray native = QFile::encodeName(path);
    const auto row = rowOf_.constFind(native);
    if (row == rowOf_.constEnd() || side != side_) return;
    const qint64 modified = entries_[static_cast<size_t>(*row)].modified;
    if (thumb.isNull()) {
        noThumbnail_.insert(native, modified);
    } else {
        auto* pixmap = new QPixmap(QPixmap::fromImage(thumb));
        thumbs_.insert(cacheKey(native, side, modified), pixmap, static_cast<int>(thumb.sizeInBytes()));
    }
    const QModelIndex at = index(*row, NameColumn);
    emit dataChanged(at, at, {Qt::DecorationRole});
    emit thumbnailArrived(path);
}

void FolderModel::infoReady(const QString& path, const ImageInfo& info) {
    const QByteArray native = QFile::encodeName(path);
    infos_.insert(native, info);
    const auto row = rowOf_.constFind(native);
    if (row == rowOf_.constEnd()) return;
    emit dataChanged(index(*row, DimensionsColumn), index(*row, ResolutionColumn), {Qt::DisplayRole});
}

QString FolderModel::filePath(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return QString();
    return entries_[static_cast<size_t>(index.row())].path;
}

QByteArray FolderModel::nativePath(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return QByteArray();
    return entries_[static_cast<size_t>(index.row())].native;
}

bool FolderModel::hasTextPath(const QModelIndex& index) const {
    return index.isValid() && index.row() < rowCount() && entries_[static_cast<size_t>(index.row())].textPath;
}

bool FolderModel::isDir(const QModelIndex& index) const {
    return index.isValid() && index.row() < rowCount() && entries_[static_cast<size_t>(index.row())].dir;
}

QModelIndex FolderModel::indexOf(const QString& path) const {
    return indexOfNative(QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())));
}

QModelIndex FolderModel::indexOfNative(const QByteArray& path) const {
    const auto row = rowOf_.constFind(path);
    return row == rowOf_.constEnd() ? QModelIndex() : index(*row, NameColumn);
}

ImageInfo FolderModel::info(const QString& path) const {
    return infos_.value(QFile::encodeName(path));
}

QModelIndex FolderModel::makeFolder(const QString& name) {
    if (folder_.isEmpty() || name.isEmpty()) return {};
    QString path = folder_ + u'/' + name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder_ + u'/' + name + QStringLiteral(" (") + QString::number(n) + u')';
    if (!files::makeDir(path)) return {};
    // Shown at once where it belongs (it is named next); the listing that follows adds what else came.
    Entry e;
    e.name = QFileInfo(path).fileName();
    e.path = path;
    e.native = QFile::encodeName(path);
    e.textPath = files::isTextPath(e.native);
    e.dir = true;
    e.modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    const size_t place = placeOf(e, entries_.size());
    beginInsertRows({}, int(place), int(place));
    entries_.insert(entries_.begin() + qsizetype(place), std::move(e));
    indexRows();
    endInsertRows();
    startListing();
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
        if (thumbnailsOn_ && e.image && e.textPath) {
            if (QPixmap* thumb = thumbs_.object(cacheKey(e.native, side_, e.modified))) return *thumb;
            if (noThumbnail_.value(e.native, -1) != e.modified)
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
        if (!e.image || !e.textPath) return QString();
        const auto found = infos_.constFind(e.native);
        if (found == infos_.constEnd()) {
            if (!infoAsked_.value(e.native)) {
                infoAsked_.insert(e.native, true);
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
    // The row's own file, by its bytes, takes the new name.
    const QString target = QDir::cleanPath(folder_ + u'/' + name);
    const QByteArray targetNative = QFile::encodeName(target);
    if (!files::moveNoReplace(e.native, targetNative)) return false;
    // The row moves to its new place at once (a selection follows it); the listing that follows adds
    // what else changed.
    const size_t row = static_cast<size_t>(index.row());
    Entry renamed = e;
    renamed.name = QFileInfo(target).fileName();
    renamed.path = target;
    renamed.native = targetNative;
    renamed.textPath = files::isTextPath(targetNative);
    const size_t place = placeOf(renamed, row); // among the other rows
    const size_t before = place <= row ? place : place + 1;
    if (before == row || before == row + 1) {
        entries_[row] = std::move(renamed);
        indexRows();
        emit dataChanged(this->index(int(row), 0), this->index(int(row), ColumnCount - 1));
    } else {
        beginMoveRows({}, int(row), int(row), {}, int(before));
        entries_.erase(entries_.begin() + qsizetype(row));
        entries_.insert(entries_.begin() + qsizetype(place), std::move(renamed));
        indexRows();
        endMoveRows();
    }
    startListing();
    return true;
}

} // namespace editor

#include "moc_foldermodel.cpp" // moc's code for foldermodel.h, compiled with this file
