// Wexmoor's logic: two lists of paths, their editing, sorting by file date, and the renaming.
#pragma once

#include <cstdint>

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/dialogs/messages.h"
#include "tools/renaming/wexmoor/textgrid.h"

// The state behind Wexmoor's window: the first list holds the dropped files, the second their
// new paths. The window binds its grids to list1() and list2() and forwards its handlers here;
// messages go to the message layer the window (or a test) gives. Owned by the window.
class ListRenamer : public QObject {
    Q_OBJECT
public:
    // One row that Rename could not move, with the reason.
    struct Failure {
        int row = 0;
        QString from, to, reason;
    };

    explicit ListRenamer(dialogs::Messages& messages, QObject* parent = nullptr);

    TextGrid& list1() { return list1_; }
    TextGrid& list2() { return list2_; }
    const TextGrid& list1() const { return list1_; }
    const TextGrid& list2() const { return list2_; }

    std::uint32_t fileCount() const { return FileCount; }
    std::uint32_t renamedCount() const { return RenamedCount; }
    const QList<Failure>& failures() const { return failures_; }

    bool replaceEnabled() const { return replaceEnabled_; }
    bool renameEnabled() const { return renameEnabled_; }
    bool clearEnabled() const { return clearEnabled_; }

    // A drop of files: both lists show their paths, numbered from 1. An empty drop does nothing.
    void dropFiles(const QStringList& paths);
    // Empties the rows of the last drop in both lists; the file count stays.
    void clear();
    // The search-and-replace dialog ended.
    void replaceFinished();
    // Replaces in the paths of the second list (rows 1 to the file count); returns the number of
    // replacements.
    int replaceInSecondList(const QString& find, const QString& replace, Qt::CaseSensitivity cs);
    // The clipboard's text put into the second list at (row, col).
    void pasteIntoSecondList(const QString& text, int row, int col);
    // Both columns of rows 1 to the file count of the second list, as clipboard text.
    QString allRowsText() const;
    // Removes rows of the second list (the keyboard's row deletion).
    void deleteSecondListRows(int first, int count);

    // Sorts both lists by the files' modification times; the second list takes the sorted paths.
    // False, with a message and the lists unchanged, when a listed path is no longer a file.
    bool sortByDate();

    // Moves every file of the first list to the path in the same row of the second list. Refuses,
    // with a message and nothing moved, a second list that does not match the first. Otherwise
    // ends with the count message, which lists the moves that failed.
    void rename();

    // The folder part of a path: its text up to and including the last separator.
    static QString folderOf(const QString& path);
    // The deepest folder that holds every one of the paths (a separator at the end); empty when
    // they share none.
    static QString commonFolder(const QStringList& paths);
    // Removes folder when it is empty, then each parent that becomes empty, never climbing above
    // top (which may itself go) and never removing a file system's root.
    static void RemoveEmptyFolders(const QString& folder, const QString& top);

signals:
    void stateChanged();

private:
    // The first fault of the second list that makes the rows not match; empty when they match.
    QString checkLists() const;
    void setButtons(bool replace, bool rename, bool clear);
    void warn(const QString& text) const;

    dialogs::Messages& messages_;
    TextGrid list1_, list2_;
    std::uint32_t FileCount = 0;
    std::uint32_t RenamedCount = 0;
    QList<Failure> failures_;
    bool replaceEnabled_ = false, renameEnabled_ = false, clearEnabled_ = false;
};
