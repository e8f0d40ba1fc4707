// Wexmoor's logic: drop, clear, clipboard text, sorting by file date and the renaming.
#include "tools/renaming/wexmoor/listrenamer.h"

#include <algorithm>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "tools/renaming/wexmoor/quicksort.h"

namespace {

// Column 0 of each list holds the row number, column 1 the path; row 0 holds the titles, so data
// rows run from 1 to FileCount.
constexpr int kPathCol = 1;

QString rowNumber(int i) {
    QString s;
    bool ok = false;
    Int2Str(i, s, 10, ok);
    return s;
}

// The reason of a failed file operation, without the paths that the listing shows anyway.
QString reasonOf(const files::Result& r) {
    // A nonzero code is turned into the system's error text; otherwise the result's own message is
    // used.
    return r.code != 0 ? files::errorText(r.code) : r.message;
}

// A slash is added to top before the prefix test, so "/a/bc" is not taken as lying under "/a/b",
// while "/a/b/c" is.
bool isUnder(const QString& dir, const QString& top) {
    if (dir == top) return true;
    return dir.startsWith(top.endsWith(u'/') ? top : top + u'/');
}

} // namespace

ListRenamer::ListRenamer(dialogs::Messages& messages, QObject* parent)
    : QObject(parent), messages_(messages) {
    list1_.setTitles(QStringLiteral("#"), QStringLiteral("Files to Rename"));
    list2_.setTitles(QStringLiteral("#"), QStringLiteral("Rename to Files"));
}

void ListRenamer::dropFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Rows of an earlier, longer drop would look like files that Rename takes: they go.
    const int stale = std::max(list1_.lastFilledRow(), list2_.lastFilledRow());
    FileCount = static_cast<std::uint32_t>(paths.size());
    const int n = static_cast<int>(FileCount);
    list1_.clearRows(n + 1, stale);
    list2_.clearRows(n + 1, stale);
    for (int i = 1; i <= n; ++i) {
        const QString number = rowNumber(i);
        // Both lists get the same paths, so until the second is edited rename skips every row as
        // unchanged.
        for (TextGrid* list : {&list1_, &list2_}) {
            list->setCell(i, 0, number);
            list->setCell(i, kPathCol, paths[i - 1]);
        }
    }
    // Replace and Clear are enabled; Rename keeps the state it had.
    setButtons(true, renameEnabled_, true);
}

void ListRenamer::clear() {
    // Both lists are emptied whole, so that no pasted row outlives the clear.
    list1_.clearRows(1, list1_.lastFilledRow());
    list2_.clearRows(1, list2_.lastFilledRow());
    setButtons(false, false, false);
}

void ListRenamer::replaceFinished() {
    // Once the dialog ends Rename is enabled; Replace and Clear keep their state.
    setButtons(replaceEnabled_, true, clearEnabled_);
}

int ListRenamer::replaceInSecondList(const QString& find, const QString& replace, Qt::CaseSensitivity cs) {
    // Only column 1 of rows 1 to FileCount is searched, so row numbers and rows past the drop stay
    // as they are.
    return list2_.replaceAll(find, replace, cs, 1, static_cast<int>(FileCount), kPathCol);
}

void ListRenamer::pasteIntoSecondList(const QString& text, int row, int col) {
    list2_.pasteText(row, col, text);
    setButtons(replaceEnabled_, true, clearEnabled_);
}

QString ListRenamer::allRowsText() const {
    if (FileCount == 0) return {};
    return list2_.copyText(1, 0, static_cast<int>(FileCount), kPathCol);
}

void ListRenamer::deleteSecondListRows(int first, int count) {
    list2_.deleteRows(first, count);
}

bool ListRenamer::sortByDate() {
    const int n = static_cast<int>(FileCount);
    // Index 0 of both arrays stays unused, so indices match the 1-based rows and QuickSort's
    // 1-based positions.
    QStringList FileNames(n + 1);
    std::vector<qint64> FileDates(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        FileNames[i] = list1_.cell(i, kPathCol);
        const QFileInfo info(FileNames[i]);
        // Every row is checked before anything is sorted, so a missing file returns with both
        // lists untouched.
        if (FileNames[i].isEmpty() || !info.isFile()) {
            warn(QStringLiteral("Row %1 of the first list names no file: \"%2\".\nThe lists were not sorted.")
                     .arg(i)
                     .arg(FileNames[i]));
            return false;
        }
        // The real moment, not a date text: a text in the user's date form would sort by day first.
        FileDates[static_cast<std::size_t>(i)] = info.lastModified().toMSecsSinceEpoch();
    }
    // The third argument is ignored; only the times decide the order.
    const TSortLess DateLess = [&](int i, int j, bool) {
        return FileDates[static_cast<std::size_t>(i)] < FileDates[static_cast<std::size_t>(j)];
    };
    // Names and times are swapped together, so each name keeps its own time.
    const TSortSwap DateSwap = [&](int i, int j) {
        FileNames.swapItemsAt(i, j);
        std::swap(FileDates[static_cast<std::size_t>(i)], FileDates[static_cast<std::size_t>(j)]);
    };
    QuickSort(n, DateLess, DateSwap);
    for (int i = 1; i <= n; ++i) {
        list1_.setCell(i, kPathCol, FileNames[i]);
        // The second list is overwritten with the sorted first-list paths, so earlier edits in it
        // are lost.
        list2_.setCell(i, kPathCol, FileNames[i]);
    }
    return true;
}

QString ListRenamer::checkLists() const {
    const int n = static_cast<int>(FileCount);
    const int rows2 = list2_.lastFilledRow();
    // Extra rows, such as 7 pasted paths for 5 files, are refused, because they would have no file
    // to move.
    if (rows2 > n)
        return QStringLiteral("The second list has %1 rows, the first list %2 files.\n"
                              "Rename needs one new path for each file; nothing was renamed.")
            .arg(rows2)
            .arg(n);
    QHash<QString, int> targets;
    for (int row = 1; row <= n; ++row) {
        if (list1_.cell(row, kPathCol).isEmpty())
            return QStringLiteral("Row %1 of the first list holds no file; nothing was renamed.").arg(row);
        const QString target = list2_.cell(row, kPathCol);
        if (target.isEmpty())
            return QStringLiteral("Row %1 of the second list holds no path; nothing was renamed.").arg(row);
        const QString name = QFileInfo(target).fileName();
        // Targets must be absolute and end in a real name; "/a/b/.." has the name ".." and is
        // refused.
        if (!QDir::isAbsolutePath(target) || name.isEmpty() || name == u"." || name == u"..")
            return QStringLiteral("Row %1 of the second list is no full path of a file: \"%2\".\n"
                                  "Nothing was renamed.")
                .arg(row)
                .arg(target);
        // Keys are cleaned paths, so "/a/./b.png" and "/a/b.png" count as the same target; the map
        // keeps the first row that named each, for the message.
        const QString key = QDir::cleanPath(target);
        const auto seen = targets.constFind(key);
        if (seen != targets.constEnd())
            return QStringLiteral("Rows %1 and %2 of the second list both name \"%3\"; nothing was renamed.")
                .arg(*seen)
                .arg(row)
                .arg(target);
        targets.insert(key, row);
    }
    return {};
}

void ListRenamer::rename() {
    // Counts are reset before the check, so a refused run leaves zero renames and no failures.
    RenamedCount = 0;
    failures_.clear();
    const QString fault = checkLists();
    if (!fault.isEmpty()) {
        warn(fault);
        return;
    }
    const int n = static_cast<int>(FileCount);
    QStringList sources;
    for (int row = 1; row <= n; ++row)
        sources.append(list1_.cell(row, kPathCol));
    // Emptied folders are removed up to the folder of the dropped files, never above it.
    const QString top = commonFolder(sources);

    for (int row = 1; row <= n; ++row) {
        const QString from = list1_.cell(row, kPathCol);
        const QString to = list2_.cell(row, kPathCol);
        if (from == to) continue;
        const QString fromDir = folderOf(from);
        const QString toDir = folderOf(to);
        // A missing target folder is created only for moves across folders; if that fails the row
        // is recorded and the loop goes on with the next row.
        if (fromDir != toDir && !files::existsDir(toDir)) {
            const files::Result made = files::makePath(toDir);
            if (!made) {
                failures_.append({row, from, to, reasonOf(made)});
                continue;
            }
        }
        const files::Result moved = files::moveNoReplace(from, to);
        if (!moved) {
            failures_.append({row, from, to, reasonOf(moved)});
            continue;
        }
        ++RenamedCount;
        // Only a move out of a folder can leave it empty, so only then is fromDir pruned, bounded
        // by top.
        if (fromDir != toDir) RemoveEmptyFolders(fromDir, top);
    }

    QString text = QString::number(RenamedCount) + QStringLiteral(" Files have been successfully renamed!");
    if (!failures_.isEmpty()) {
        text += QStringLiteral("\n\n%1 files were not renamed:").arg(failures_.size());
        for (const Failure& f : failures_)
            text += QStringLiteral("\n%1: %2 -> %3 (%4)").arg(f.row).arg(f.from, f.to, f.reason);
    }
    if (failures_.isEmpty())
        messages_.showMessage(text);
    else
        warn(text);
}

QString ListRenamer::folderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(files::kSep);
    // No separator gives the empty text; otherwise the separator itself is kept at the end.
    return cut < 0 ? QString() : path.left(cut + 1);
}

// Each folder is split into its parts and common is cut to the longest shared prefix: "/a/b/x.png"
// and "/a/c/y.png" give ["", "a", "b"] and ["", "a", "c"], leaving ["", "a"], which joins to "/a"
// and gets a separator added.
QString ListRenamer::commonFolder(const QStringList& paths) {
    QStringList common;
    bool first = true;
    for (const QString& path : paths) {
        const QStringList parts = QDir::cleanPath(folderOf(path)).split(u'/');
        if (first) {
            common = parts;
            first = false;
            continue;
        }
        qsizetype k = 0;
        while (k < common.size() && k < parts.size() && common[k] == parts[k])
            ++k;
        common = common.mid(0, k);
    }
    // Common stays empty with no paths or when even the first parts differ, such as folders on
    // different drives.
    if (common.isEmpty()) return {};
    const QString joined = common.join(u'/');
    // The parts [""] join to the empty text, which stands for the root "/".
    return files::withTrailingSep(joined.isEmpty() ? QStringLiteral("/") : joined);
}

void ListRenamer::RemoveEmptyFolders(const QString& folder, const QString& top) {
    // Without a bound nothing is removed.
    if (top.isEmpty()) return;
    const QString limit = QDir::cleanPath(top);
    QString dir = QDir::cleanPath(folder);
    while (isUnder(dir, limit)) {
        // A root or drive root is never removed, even when it is the limit.
        if (QDir(dir).isRoot() || files::withTrailingSep(dir) == files::driveOf(dir)) return;
        const QDir d(dir);
        // Hidden and system entries count as content, so a folder holding only such entries stays.
        if (!d.exists() || !d.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return;
        if (!files::removeEmptyDir(dir)) return;
        // After removing the limit the climb ends, since its parent lies outside it.
        if (dir == limit) return;
        dir = QFileInfo(dir).path();
    }
}

void ListRenamer::setButtons(bool replace, bool rename, bool clear) {
    replaceEnabled_ = replace;
    renameEnabled_ = rename;
    clearEnabled_ = clear;
    emit stateChanged();
}

void ListRenamer::warn(const QString& text) const {
    messages_.show(dialogs::MsgType::Warning, text, dialogs::Button::OK);
}

#include "moc_listrenamer.cpp" // moc's code for listrenamer.h, compiled with this file
