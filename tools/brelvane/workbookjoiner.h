// Brelvane's logic: the joined workbook built on the header template and the Join of dropped workbooks.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/dialogs/messages.h"
#include "platform/xls/workbook.h"

// The state behind Brelvane's window: the joined workbook in memory, the items of the last drop
// and the number of rows joined since the start. The window forwards its drop and its Join
// button here; messages go to the given message layer. Owned by the window.
class WorkbookJoiner {
public:
    // Data rows per sheet of the output: the first sheet takes rows 1 to 63999 below its header,
    // each continuation sheet 64000 rows from row 0.
    static constexpr std::uint32_t kRowsPerSheet = 64000;
    // The column (0-based) that takes the source file's name.
    static constexpr int kSourceNameCol = 70;

    WorkbookJoiner(const QString& outputPath, dialogs::Messages& messages);

    // Prepares the output from the header template and writes it to the output path at once as the
    // template's copy; then protects every sheet of the output, which the next write takes to the
    // file. False, with a message, when the template cannot be read.
    bool CreateFile(const QString& templatePath);
    bool prepared() const { return prepared_; }

    // The items of a drop, in the order the drop delivers them; they replace the last drop's.
    void DropFiles(const QStringList& items);
    const QStringList& droppedItems() const { return dropped_; }

    // Appends the first sheets of the last drop's workbooks below the rows joined before and writes
    // the output, then says how many rows of each workbook went where. Each workbook is taken once
    // per Join, however often the drop lists it; one that this run has joined already (or the
    // joined workbook itself) is joined again only when the user says so. A failure (a file that
    // is no workbook, a write that fails) leaves the output file, the joined rows and RowsDone as
    // they were, and says why.
    bool Join();

    std::int32_t rowsDone() const { return RowsDone; }
    const xls::Workbook& output() const { return output_; }
    QString outputPath() const { return outputPath_; }

    // sheet := v div 64000, row := v mod 64000.
    static void SplitRowIndex(std::uint32_t v, std::uint32_t& sheet, std::uint32_t& row);

    // The program root: the program file's path cut before its folder "Programm" (the program's
    // folder's parent when there is none).
    static QString rootDirOf(const QString& programFile);
    // The header template in the root's Params folder, whatever the case of its name.
    static QString templatePathFor(const QString& programFile);
    // The joined workbook's fixed place, in a co-worker's folder below the image folder.
    static QString defaultOutputPath();

private:
    // Where a run of joined rows went: 0-based rows of one output sheet.
    struct Placed {
        int sheet;
        int firstRow, lastRow;
    };
    // Appends the data rows of fileName's first sheet to out, counting on from done; where lists
    // the output rows they took.
    bool ReadFile(const QString& fileName, xls::Workbook& out, std::int32_t& done, std::vector<Placed>& where,
                  QString& error) const;
    // The name by which a workbook is known as joined: its canonical path where it exists.
    static QString identity(const QString& fileName);
    // The output sheet of a running sheet number: 0 is the first sheet; continuation sheets are
    // added behind the template's sheets, which they never take.
    xls::Sheet* outputSheet(xls::Workbook& out, std::uint32_t sheetNumber, QString& error) const;
    // The displayed text of the cell at column col - 1 (col counts from 1) and row row.
    static QString CopyFromExcelAsString(const xls::Sheet& sheet, int row, int col);
    // Sets the cell at column col - 1 and row row to text, as a text cell.
    static void Copy2ExcelAsString(xls::Sheet& sheet, const QString& text, int row, int col);
    void showError(const QString& text) const;

    QString outputPath_;
    dialogs::Messages& messages_;
    xls::Workbook output_;
    bool prepared_ = false;
    QString prepareError_;
    int templateSheets_ = 0;
    QStringList dropped_;
    std::int32_t RowsDone = 0;
    QStringList joined_; // identities of the workbooks joined in this run
};
