// Building the parameter workbooks from their text sources with our workbook writer.
#include "params/builder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/files/files.h"

namespace params {

namespace {

// Empty cells write nothing, so a blank field leaves its sheet cell unset instead of holding an
// empty string; each other kind goes to its matching setter.
void writeCell(xls::Sheet& sheet, int row, int col, const SourceCell& cell) {
    switch (cell.kind) {
    case SourceCell::Kind::Empty:
        break;
    case SourceCell::Kind::Text:
        sheet.setText(row, col, cell.text);
        break;
    case SourceCell::Kind::Integer:
        sheet.setInteger(row, col, cell.integer);
        break;
    case SourceCell::Kind::Decimal:
        sheet.setNumber(row, col, cell.decimal);
        break;
    }
}

} // namespace

// Sheet s of the manifest becomes sheet s of the workbook: the first names the workbook when it is
// created and each later one is added in order, so book.sheet(s) below lines up with
// spec.sheets[s]. out is assigned only on success; on any failure it keeps its old value and error
// is set.
bool buildWorkbook(const WorkbookSpec& spec, const QString& sourcesDir, xls::Workbook& out,
                   SourceError& error) {
    if (spec.sheets.isEmpty()) {
        error = SourceError{spec.workbook, 0, QStringLiteral("the workbook has no sheet")};
        return false;
    }
    xls::Workbook book = xls::Workbook::createEmpty(spec.sheets.first().sheet);
    for (int s = 0; s < spec.sheets.size(); ++s) {
        const SheetSpec& sheetSpec = spec.sheets[s];
        if (s > 0) {
            const xls::Result added = book.addSheet(sheetSpec.sheet);
            if (!added) {
                error = SourceError{spec.workbook, 0, added.error.message};
                return false;
            }
        }
        const QString sourcePath = QDir(sourcesDir).filePath(sheetSpec.source);
        Table table;
        // readTable fills error itself, with the source path and the line at fault.
        if (!readTable(sourcePath, table, error)) return false;
        if (sheetSpec.transpose) table = transpose(table);
        // The limits are checked after transposing, because transposing turns source lines into
        // columns and fields into rows, swapping the bounds that readTable enforced.
        if (table.size() > xls::kMaxRows) {
            error = SourceError{sourcePath, 0,
                                QStringLiteral("transposed into more than %1 rows").arg(xls::kMaxRows)};
            return false;
        }
        xls::Sheet& sheet = book.sheet(s);
        for (int r = 0; r < table.size(); ++r) {
            const QStringList& fields = table[r];
            if (fields.size() > xls::kMaxCols) {
                error = SourceError{
                    sourcePath, 0, QStringLiteral("transposed into more than %1 columns").arg(xls::kMaxCols)};
                return false;
            }
            for (int c = 0; c < fields.size(); ++c)
                writeCell(sheet, r, c, parseCell(fields[c]));
        }
        sheet.fitColumnWidths();
    }
    out = std::move(book);
    return true;
}

bool buildAll(const QString& manifestPath, const QString& sourcesDir, const QString& paramsDir,
              QStringList& written, SourceError& error) {
    written.clear();
    QList<WorkbookSpec> workbooks;
    if (!readManifest(manifestPath, workbooks, error)) return false;
    for (const WorkbookSpec& spec : workbooks) {
        xls::Workbook book;
        // The first failure ends the run; workbooks saved before it stay on disk and in written.
        if (!buildWorkbook(spec, sourcesDir, book, error)) return false;
        const QString target = QDir(paramsDir).filePath(spec.workbook);
        // A workbook path such as "sub/book.xls" needs its parent folder under paramsDir created
        // before it can be saved.
        const files::Result made = files::makePath(QFileInfo(target).absolutePath());
        if (!made) {
            error = SourceError{target, 0, QStringLiteral("cannot create its folder: %1").arg(made.message)};
            return false;
        }
        const xls::Result saved = book.save(target);
        if (!saved) {
            error = SourceError{target, 0, saved.error.message};
            return false;
        }
        written.append(target);
    }
    return true;
}

} // namespace params
