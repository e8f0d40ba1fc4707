// The names in image folders, each folder read once.
#include "quillanorentry/mask/imagefolders.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <QFile>

#include "platform/files/files.h"

struct ImageFolderListings::Folder {
    enum class State { Unlisted, Listed, Missing, Unknown };
    State state = State::Unlisted;
    bool asked = false; // asked about once, unlisted
    QString path;       // with a trailing separator; empty for the current folder
    std::unordered_map<QString, std::unique_ptr<Folder>, Hash> folders; // made when first entered
    std::unordered_set<QString, Hash> files;
    std::unordered_set<QString, Hash> changed; // names the listing no longer tells

    void reset() {
        state = State::Unlisted;
        asked = false;
        folders.clear();
        files.clear();
        changed.clear();
    }

    Folder* sub(const QString& name) {
        auto& slot = folders[name];
        if (!slot) {
            slot = std::make_unique<Folder>();
            slot->path = path + name + QChar(files::kSep);
        }
        return slot.get();
    }
};

namespace {

// A folder as the path rules spell it, as one key: native separators, a trailing one, and no
// empty levels.
QString keyOf(const QString& folder) {
    const QChar sep(files::kSep), other(files::kSep == u'/' ? u'\\' : u'/');
    if (folder.endsWith(sep) && !folder.contains(other) && !folder.contains(QString(2, sep))) return folder;
    QString key = files::withTrailingSep(files::toNative(folder));
#ifndef _WIN32
    while (key.contains(QStringLiteral("//")))
        key.replace(QStringLiteral("//"), QStringLiteral("/"));
#endif
    return key;
}

// A name of the system's as a text, when the text names it again byte for byte.
bool spell(const QByteArray& bytes, QString& name) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; })) {
        name = QString::fromLatin1(bytes);
        return true;
    }
    name = QFile::decodeName(bytes);
    return QFile::encodeName(name) == bytes;
}

} // namespace

ImageFolderListings::ImageFolderListings() = default;
ImageFolderListings::~ImageFolderListings() = default;

ImageFolderListings::Folder& ImageFolderListings::root(const QString& base) {
    const QString key = base.isEmpty() ? QString() : keyOf(base);
    auto& slot = roots_[key];
    if (!slot) {
        slot = std::make_unique<Folder>();
        slot->path = key;
    }
    return *slot;
}

void ImageFolderListings::list(Folder& folder) {
    std::vector<QByteArray> fileNames, folderNames;
    const files::Result read = files::listFolder(folder.path, fileNames, folderNames);
    folder.folders.clear();
    folder.files.clear();
    folder.changed.clear();
    if (!read.ok) {
        // A missing folder, or a file where a folder should be, holds no image; a folder that
        // cannot be read or entered is left to the system's answer for each name.
        folder.state =
            read.code == ENOENT || read.code == ENOTDIR ? Folder::State::Missing : Folder::State::Unknown;
        return;
    }
    folder.state = Folder::State::Listed;
    QString name;
    for (const QByteArray& bytes : fileNames) {
        if (!spell(bytes, name)) folder.state = Folder::State::Unknown;
        folder.files.insert(name);
    }
    for (const QByteArray& bytes : folderNames) {
        if (!spell(bytes, name)) folder.state = Folder::State::Unknown;
        folder.folders.emplace(name, nullptr);
    }
    if (folder.state == Folder::State::Unknown) {
        folder.files.clear();
        folder.folders.clear();
    }
}

ImageFolderListings::Answer ImageFolderListings::folder(const QString& base,
                                                        std::span<const QString* const> levels,
                                                        const Folder*& found) {
    Folder* at = &root(base);
    for (const QString* level : levels) {
        if (at->state == Folder::State::Unlisted) list(*at);
        if (at->state == Folder::State::Missing) return Answer::NotHeld;
        if (at->state == Folder::State::Unknown) return Answer::Unknown;
        if (level->isEmpty()) continue;
        // A text that no name of the system spells (half a pair of surrogates) is asked for.
        if (!QStringView(*level).isValidUtf16()) return Answer::Unknown;
        const auto sub = at->folders.find(*level);
        if (sub == at->folders.end()) return Answer::NotHeld;
        at = at->sub(*level);
    }
    if (at->state == Folder::State::Unlisted) {
        // The second question lists it.
        if (!at->asked) {
            at->asked = true;
            return Answer::Unknown;
        }
        list(*at);
    }
    if (at->state == Folder::State::Missing) return Answer::NotHeld;
    if (at->state == Folder::State::Unknown) return Answer::Unknown;
    found = at;
    return Answer::Held;
}

ImageFolderListings::Answer ImageFolderListings::holds(const Folder& folder, const QString& file) {
    // A name with a separator (of either kind) names a file in another folder.
    if (file.isEmpty() || file.contains(u'/') || file.contains(u'\\') || !QStringView(file).isValidUtf16() ||
        folder.changed.count(file) != 0)
        return Answer::Unknown;
    return folder.files.count(file) != 0 ? Answer::Held : Answer::NotHeld;
}

void ImageFolderListings::changed(const QString& changedFolder, std::initializer_list<QString> names) {
    const QString key = keyOf(changedFolder);
    for (auto& [base, root] : roots_) {
        if (!key.startsWith(base)) {
            // A change above a base folder (its making or removal) leaves nothing of it known.
            if (base.startsWith(key)) root->reset();
            continue;
        }
        // Down the levels to the changed folder: a level the listing lacks may have been made
        // (it is listed when entered), and a missing folder may now be there.
        Folder* at = root.get();
        const QStringView rest = QStringView(key).mid(base.size());
        for (const QStringView level : rest.split(QChar(files::kSep), Qt::SkipEmptyParts)) {
            if (at->state != Folder::State::Listed) break;
            at = at->sub(level.toString());
        }
        if (at->state == Folder::State::Missing) at->state = Folder::State::Unlisted;
        if (at->state == Folder::State::Listed)
            for (const QString& name : names)
                at->changed.insert(name);
    }
}
