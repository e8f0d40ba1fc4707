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
    int asked = 0; // questions for its names while unlisted
    QString path;  // with a trailing separator; empty for the current folder
    // The listing: the names of the subfolders (in order, each with its folder once entered) and of
    // the files (in order); then the names the owner changed since.
    std::vector<QString> folderNames;
    std::vector<std::unique_ptr<Folder>> entered;
    std::vector<QString> fileNames;
    std::vector<QString> changed;

    void reset() {
        state = State::Unlisted;
        asked = 0;
        folderNames.clear();
        entered.clear();
        fileNames.clear();
        changed.clear();
    }
    static std::size_t find(const std::vector<QString>& names, QStringView name) {
        const auto it = std::lower_bound(names.begin(), names.end(), name,
                                         [](const QString& a, QStringView b) { return QStringView(a) < b; });
        return it != names.end() && *it == name ? std::size_t(it - names.begin()) : names.size();
    }
    // The subfolder of that name, entered; null when the listing has none.
    Folder* sub(QStringView name) {
        const std::size_t i = find(folderNames, name);
        if (i == folderNames.size()) return nullptr;
        if (!entered[i]) {
            entered[i] = std::make_unique<Folder>();
            entered[i]->path = path + folderNames[i] + QChar(files::kSep);
        }
        return entered[i].get();
    }
    // The subfolder of that name, which the owner may have made since the listing.
    Folder* made(QStringView name) {
        if (find(folderNames, name) == folderNames.size()) {
            const auto at =
                std::lower_bound(folderNames.begin(), folderNames.end(), name,
                                 [](const QString& a, QStringView b) { return QStringView(a) < b; });
            entered.insert(entered.begin() + (at - folderNames.begin()), nullptr);
            folderNames.insert(at, name.toString());
        }
        return sub(name);
    }
};

namespace {

// The questions for the names of a folder that the system answers before the folder is listed:
// most folders of the deep layouts hold one or two images, and each question costs a look of the
// system, a listing five.
constexpr int kAskedBeforeListing = 3;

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
    folder.reset();
    folder.asked = kAskedBeforeListing;
    if (!read.ok) {
        // A missing folder, or a file where a folder should be, holds no image; a folder that
        // cannot be read or entered is left to the system's answer for each name.
        folder.state =
            read.code == ENOENT || read.code == ENOTDIR ? Folder::State::Missing : Folder::State::Unknown;
        return;
    }
    folder.state = Folder::State::Listed;
    const auto spelled = [&folder](const std::vector<QByteArray>& from, std::vector<QString>& to) {
        to.reserve(from.size());
        QString name;
        for (const QByteArray& bytes : from) {
            if (!spell(bytes, name)) folder.state = Folder::State::Unknown;
            to.push_back(name);
        }
        std::sort(to.begin(), to.end());
    };
    spelled(fileNames, folder.fileNames);
    spelled(folderNames, folder.folderNames);
    folder.entered.resize(folder.folderNames.size());
    if (folder.state == Folder::State::Unknown) {
        folder.reset();
        folder.state = Folder::State::Unknown;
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
        at = at->sub(*level);
        if (!at) return Answer::NotHeld;
    }
    if (at->state == Folder::State::Unlisted) {
        // Listed at its fourth question.
        if (at->asked < kAskedBeforeListing) {
            ++at->asked;
            return Answer::Unknown;
        }
        list(*at);
    }
    if (at->state == Folder::State::Missing) return Answer::NotHeld;
    if (at->state == Folder::State::Unknown) return Answer::Unknown;
    // A folder without files holds none of the names asked for.
    if (at->fileNames.empty() && at->changed.empty()) return Answer::NotHeld;
    found = at;
    return Answer::Held;
}

ImageFolderListings::Answer ImageFolderListings::holds(const Folder& folder, const QString& file) {
    // A name with a separator (of either kind) names a file in another folder.
    if (file.isEmpty() || file.contains(u'/') || file.contains(u'\\') || !QStringView(file).isValidUtf16() ||
        std::find(folder.changed.begin(), folder.changed.end(), file) != folder.changed.end())
        return Answer::Unknown;
    return Folder::find(folder.fileNames, file) != folder.fileNames.size() ? Answer::Held : Answer::NotHeld;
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
            at = at->made(level);
        }
        if (at->state == Folder::State::Missing) at->state = Folder::State::Unlisted;
        if (at->state == Folder::State::Listed)
            for (const QString& name : names)
                if (std::find(at->changed.begin(), at->changed.end(), name) == at->changed.end())
                    at->changed.push_back(name);
    }
}
