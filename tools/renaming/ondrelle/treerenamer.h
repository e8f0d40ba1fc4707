// Ondrelle's logic: the walk of a folder tree that replaces a text in folder and image names or
// renumbers the images, and its three texts in the settings store.
#pragma once

#include <cstdint>

#include <QSet>
#include <QString>
#include <QStringList>

#include "platform/dialogs/messages.h"

namespace settings {
class Store;
}

// The state behind Ondrelle's window: the start folder, the search text and the replacement
// text, read from and written to the settings store, and the run over the tree. The window
// copies its fields in and out and forwards its buttons; messages go to the given message layer.
class TreeRenamer {
public:
    // The key of the three values "Path", "Find" and "Replace".
    static const QString kParamsKey;
    // A folder of this name is never entered.
    static const QString kSkippedFolder;

    TreeRenamer(settings::Store& store, dialogs::Messages& messages, const QString& defaultPath);

    QString path() const { return path_; }
    QString findText() const { return find_; }
    QString replaceText() const { return replace_; }
    void setTexts(const QString& path, const QString& find, const QString& replace);

    // False, with the texts unchanged, when the stored values cannot be read; a missing value
    // reads as the empty text.
    bool GetParamsFromRegistry();
    bool PutParamsToRegistry();

    // Replace: stores the texts, then renames below the start folder and reports the count.
    void run();

    std::uint32_t replaceCount() const { return ReplaceCount; }
    // The renames of the last run that failed, one line each.
    const QStringList& failures() const { return failures_; }

private:
    // Plans (dry) or performs the renames; a dry walk collects target conflicts instead of moving.
    struct Walk {
        bool dry = false;
        QSet<QString> planned;
        QStringList conflicts;
    };
    // The walk of one folder at level (0 for the start folder), known to the walk as name. It
    // recurses with full paths instead of a stack of names and a current folder: no table of
    // 10000 names per level to overflow, and the process's current folder stays as it was.
    void BrowseForAllFiles(const QString& folder, const QString& name, int level, Walk& walk);
    // The new name of an image file; empty when it keeps its name.
    QString newFileName(const QString& name, const QString& extension) const;
    bool renameEntry(const QString& folder, const QString& oldName, const QString& newName, Walk& walk);
    void warn(const QString& text) const;

    settings::Store& store_;
    dialogs::Messages& messages_;
    QString path_, find_, replace_;

    std::uint32_t ReplaceCount = 0;
    bool NumberingMode = false;
    QChar PrefixFind, PrefixReplace;
    std::int32_t NumberThreshold = 0, NumberTarget = 0, NumberOffset = 0;
    QStringList failures_;
};
