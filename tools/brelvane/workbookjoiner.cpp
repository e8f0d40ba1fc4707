// Brelvane's Join: rows of the dropped workbooks' first sheets appended below the template's header.
#include "tools/brelvane/workbookjoiner.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFileInfo>

#include "platform/files/files.h"

namespace {

const QString kTemplateName = QStringLiteral("QuillanorEntry.Header.XLS");

// Uses the singular only for exactly 1; 0 gives "0 rows".
QString rowsText(int n) {
    return n == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(n);
}

} // namespace

WorkbookJoiner::WorkbookJoiner(const QString& outputPath, dialogs::Messages& messages)
    : outputPath_(outputPath), messages_(messages) {}

bool WorkbookJoiner::CreateFile(const QString& templatePath) {
    xls::Workbook book;
    const xls::Result loaded = book.load(templatePath);
    // On a load failure the joiner stays unprepared and keeps the message, which Join shows again
    // in place of joining.
    if (!loaded) {
        prepared_ = false;
        prepareError_ = loaded.error.message;
        showError(prepareError_);
        return false;
    }
    output_ = std::move(book);
    // Continuation sheets are added after this many template sheets; outputSheet and ReadFile both
    // count from it.
    templateSheets_ = output_.sheetCount();
    prepared_ = true;
    prepareError_.clear();

    // The joined workbook starts as the template's own copy; the protection reaches the file with
    // the first Join.
    const files::Result folder = files::makePath(QFileInfo(outputPath_).path());
    // A folder or save failure is shown, but CreateFile still returns true. The output stays
    // prepared in memory, and the next Join writes it.
    if (!folder) {
        showError(QStringLiteral("The folder of \"%1\" cannot be made: %2").arg(outputPath_, folder.message));
    } else if (const xls::Result saved = output_.save(outputPath_); !saved) {
        showError(saved.error.message);
    }
    for (int i = 0; i < output_.sheetCount(); ++i)
        output_.sheet(i).setProtectionFlags(xls::ProtectAll);
    return true;
}

void WorkbookJoiner::DropFiles(const QStringList& items) {
    dropped_ = items;
}

QString WorkbookJoiner::identity(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is
    // used instead. Two spellings of one existing file then compare equal.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool WorkbookJoiner::Join() {
    if (!prepared_) {
        showError(QStringLiteral("Nothing was joined: the header template could not be read.\n") +
                  prepareError_);
        return false;
    }
    // Each workbook once, in the order of its first place in the drop; one joined before only when
    // the user wants it twice.
    const QString output = identity(outputPath_);
    QStringList taken, takenIds, report;
    for (const QString& item : dropped_) {
        const QString id = identity(item);
        // Repeats within one drop are skipped without a question and keep the item's first place.
        if (takenIds.contains(id)) continue;
        takenIds.append(id);
        if (joined_.contains(id) || id == output) {
            const QString name = QFileInfo(item).fileName();
            const dialogs::Button answer = messages_.show(
                dialogs::MsgType::Confirmation,
                QStringLiteral("The rows of \"%1\" are in the joined workbook already.\nJoin them once more?")
                    .arg(item),
                dialogs::Button::Yes | dialogs::Button::No);
            // Any answer other than Yes skips the workbook and adds a line about it to the report.
            if (answer != dialogs::Button::Yes) {
                report.append(
                    QStringLiteral("%1: in the joined workbook already, not joined again").arg(name));
                continue;
            }
        }
        taken.append(item);
    }

    // The Join works on a copy, so that a failure leaves no rows behind for the next one.
    xls::Workbook work = output_;
    // done counts on from RowsDone. RowsDone itself changes only after the save succeeds.
    std::int32_t done = RowsDone;
    // There is one places list per taken item, in the same order, so places[i] describes taken[i]
    // in the report below.
    std::vector<std::vector<Placed>> places;
    for (const QString& item : taken) {
        QString error;
        places.emplace_back();
        if (!ReadFile(item, work, done, places.back(), error)) {
            showError(QStringLiteral("Nothing was joined.\n") + error);
            return false;
        }
    }
    work.sheet(0).fitColumnWidths();
    const xls::Result saved = work.save(outputPath_);
    if (!saved) {
        showError(QStringLiteral("Nothing was joined.\n") + saved.error.message);
        return false;
    }
    // The copy replaces the output, and the items count as joined, only once the file has been
    // written.
    output_ = std::move(work);
    for (const QString& item : taken)
        if (!joined_.contains(identity(item))) joined_.append(identity(item));

    // Rows as a spreadsheet program numbers them, from 1.
    QStringList lines;
    for (std::size_t i = 0; i < places.size(); ++i) {
        int rows = 0;
        QStringList runs;
        for (const Placed& p : places[i]) {
            // A run over 0-based rows 5 to 9 adds 5 rows and is shown as "rows 6 to 10".
            rows += p.lastRow - p.firstRow + 1;
            const QString rowsOf =
                p.firstRow == p.lastRow
                    ? QStringLiteral("row %1").arg(p.firstRow + 1)
                    : QStringLiteral("rows %1 to %2").arg(p.firstRow + 1).arg(p.lastRow + 1);
            runs.append(rowsOf + QStringLiteral(" of sheet \"%1\"").arg(output_.sheet(p.sheet).name()));
        }
        const QString name = QFileInfo(taken[int(i)]).fileName();
        lines.append(
            rows == 0
                ? QStringLiteral("%1: no data rows").arg(name)
                : QStringLiteral("%1: %2, %3").arg(name, rowsText(rows), runs.join(QStringLiteral(", "))));
    }
    lines += report;
    // Computed before RowsDone moves on, so this is the row count of this Join alone.
    const int joinedRows = done - RowsDone;
    const QString head =
        QStringLiteral("%1 %2 joined into \"%3\".")
            .arg(rowsText(joinedRows), joinedRows == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                 outputPath_);
    RowsDone = done;
    messages_.show(dialogs::MsgType::Information, lines.isEmpty() ? head : head + u'\n' + lines.join(u'\n'),
                   dialogs::Button::OK);
    return true;
}

bool WorkbookJoiner::ReadFile(const QString& fileName, xls::Workbook& out, std::int32_t& done,
                              std::vector<Placed>& where, QString& error) const {
    xls::Workbook input;
    const xls::Result loaded = input.load(fileName);
    if (!loaded) {
        error = loaded.error.message;
        return false;
    }
    if (input.sheetCount() == 0) {
        error = QStringLiteral("The workbook \"%1\" has no sheet.").arg(fileName);
        return false;
    }
    const xls::Sheet& sheet = input.sheet(0);
    // An empty sheet has no data rows (and must not count backwards).
    const int R = std::max(0, sheet.lastRow());
    const int C = std::max(0, sheet.lastCol());
    // The sum is taken in 64 bits, so the check itself cannot overflow before done grows.
    if (std::int64_t(done) + R > std::numeric_limits<std::int32_t>::max()) {
        error = QStringLiteral("The workbook \"%1\" has more rows than the joined workbook can count.")
                    .arg(fileName);
        return false;
    }
    const QString name = QFileInfo(fileName).fileName();
    for (int r = 1; r <= R; ++r) {
        std::uint32_t sheetNumber = 0, row = 0;
        // The running index picks the sheet and row. For example, done = 63998 and r = 3 give v =
        // 64001, which is sheet 1, row 1. With done = 0 the first row lands at row 1 of sheet 0,
        // below the header.
        SplitRowIndex(std::uint32_t(done) + std::uint32_t(r), sheetNumber, row);
        xls::Sheet* target = outputSheet(out, sheetNumber, error);
        if (!target) return false;
        for (int c = 0; c <= C; ++c)
            Copy2ExcelAsString(*target, CopyFromExcelAsString(sheet, r, c + 1), int(row), c + 1);
        // The source file's name goes in the 0-based column kSourceNameCol; the + 1 matches
        // Copy2ExcelAsString's 1-based col.
        Copy2ExcelAsString(*target, name, int(row), kSourceNameCol + 1);
        // The same index formula as outputSheet, so Placed.sheet names the sheet the row was
        // written to.
        const int sheetIndex = sheetNumber == 0 ? 0 : templateSheets_ + int(sheetNumber) - 1;
        // A row directly below the last run on the same sheet extends that run. A new sheet or a
        // gap starts a new run.
        if (!where.empty() && where.back().sheet == sheetIndex && where.back().lastRow + 1 == int(row))
            where.back().lastRow = int(row);
        else
            where.push_back({sheetIndex, int(row), int(row)});
    }
    done += R;
    return true;
}

xls::Sheet* WorkbookJoiner::outputSheet(xls::Workbook& out, std::uint32_t sheetNumber, QString& error) const {
    if (sheetNumber == 0) return &out.sheet(0);
    const int index = templateSheets_ + int(sheetNumber) - 1;
    // Adds sheets until index exists, so any sheet number that is asked for gets a sheet even if
    // the ones before it are still missing.
    while (out.sheetCount() <= index) {
        // "Data 2", "Data 3", ...: named after the first sheet and the number of the part.
        const QString base = out.sheet(0).name();
        QString name;
        // Numbering starts at the count of continuation sheets plus 2. With one template sheet and
        // none added, the first name tried is "<base> 2". A name already taken moves on to the
        // next number.
        for (int part = out.sheetCount() - templateSheets_ + 2;; ++part) {
            const QString suffix = QStringLiteral(" %1").arg(part);
            // The base is cut, never the suffix, so the name stays within 31 characters.
            name = base.left(31 - suffix.size()) + suffix;
            if (out.sheetIndex(name) < 0) break;
        }
        const xls::Result added = out.addSheet(name);
        if (!added) {
            error = added.error.message;
            return nullptr;
        }
        // Each added sheet gets the same protection CreateFile gives the template's sheets.
        out.sheet(out.sheetCount() - 1).setProtectionFlags(xls::ProtectAll);
    }
    return &out.sheet(index);
}

QString WorkbookJoiner::CopyFromExcelAsString(const xls::Sheet& sheet, int row, int col) {
    // col counts from 1 and the sheet's columns from 0, hence col - 1.
    return sheet.text(row, col - 1);
}

void WorkbookJoiner::Copy2ExcelAsString(xls::Sheet& sheet, const QString& text, int row, int col) {
    sheet.setText(row, col - 1, text);
}

void WorkbookJoiner::SplitRowIndex(std::uint32_t v, std::uint32_t& sheet, std::uint32_t& row) {
    // For example, v = 130000 gives sheet 2, row 2000.
    sheet = v / kRowsPerSheet;
    row = v % kRowsPerSheet;
}

QString WorkbookJoiner::rootDirOf(const QString& programFile) {
    const QString path = QDir::cleanPath(QFileInfo(programFile).absoluteFilePath());
    const qsizetype cut = path.indexOf(QStringLiteral("/Programm/"));
    // For example, /opt/Q/Programm/bin/x gives /opt/Q; without "/Programm/", /a/b/x gives /a, the
    // parent of the program's folder.
    if (cut >= 0) return path.left(cut);
    return QFileInfo(QFileInfo(path).path()).path();
}

QString WorkbookJoiner::templatePathFor(const QString& programFile) {
    const QString wanted = rootDirOf(programFile) + QStringLiteral("/Params/") + kTemplateName;
    const QString found = files::resolveCaseInsensitive(wanted);
    // When no file matches in any case, the expected path is returned so that load errors name it.
    return found.isEmpty() ? wanted : found;
}

QString WorkbookJoiner::defaultOutputPath() {
    return QDir::homePath() + QStringLiteral("/Quillanor/Images/CoWorker/Brelvane.Joined.xls");
}

void WorkbookJoiner::showError(const QString& text) const {
    messages_.show(dialogs::MsgType::Error, text, dialogs::Button::OK);
}
