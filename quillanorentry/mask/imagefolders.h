// The names in image folders, each folder read once, for walks that look up many images.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <unordered_map>

#include <QHashFunctions>
#include <QString>

// What the image folders held when each was first asked about: a walk over every record's image
// asks for many names in few folders, and one listing of a folder answers them all. A folder is
// found level by level below its base as the system resolves a path (a folder of a level or a
// link to one; an empty level is no level, as "a//b" is "a/b"), and a name is held when
// ExistsFile(folder + name) said true at the listing (the exact name, a link followed to a file,
// a folder of that name no file). Below a level that is missing, or no folder, nothing is held.
// Not known (the caller asks the system): a folder that cannot be listed or entered, a name the
// system spells in no way a text can, the first three questions for the names of a folder (a
// folder of one or two images costs more to list than to ask for them), and the names the owner
// changed.
class ImageFolderListings {
public:
    enum class Answer { Held, NotHeld, Unknown };
    struct Folder;

    ImageFolderListings();
    ~ImageFolderListings();

    // The folder base + levels (the path rules' base folder, then one name per level): Held, with
    // found set, when it is listed with files in it; NotHeld when it is missing or holds no file.
    Answer folder(const QString& base, std::span<const QString* const> levels, const Folder*& found);
    // Whether the folder (found above) holds a file named file.
    static Answer holds(const Folder& folder, const QString& file);
    // The owner copied, moved or deleted files of these names in folder (and may have made the
    // folder or, once empty, removed it and the empty levels above it): they are asked for again.
    void changed(const QString& folder, std::initializer_list<QString> names);

private:
    struct Hash {
        std::size_t operator()(const QString& s) const noexcept { return qHash(s); }
    };
    Folder& root(const QString& base);
    static void list(Folder& folder);

    std::unordered_map<QString, std::unique_ptr<Folder>, Hash> roots_;
};
