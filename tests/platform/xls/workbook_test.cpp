// Tests of the workbook model: cells, edits, row operations, widths, protection, round trips.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"

namespace {

// Joins the fixture folder under QE_TEST_DATA_DIR with the file name by literal concatenation, so
// the macro must expand to a string literal. A missing file is not checked here; it shows up as a
// failed load in the caller.
QString workbookFixture(const char* name) {
    return QStringLiteral(QE_TEST_DATA_DIR "/fixtures/") + QLatin1String(name);
}

// Saves the workbook to memory and loads the bytes into a fresh workbook. Failures are EXPECTs
// rather than ASSERTs because an ASSERT cannot be used in a function that returns a value, so a
// failed write still hands back a workbook for the later checks to report on.
xls::Workbook roundTrip(const xls::Workbook& wb) {
    QByteArray bytes;
    const xls::Result w = wb.toBytes(bytes);
    EXPECT_TRUE(w.ok) << w.error.message.toStdString();
    xls::Workbook back;
    const xls::Result r = back.loadFromBytes(bytes);
    EXPECT_TRUE(r.ok) << r.error.message.toStdString();
    // The streamed message is evaluated only when the check fails, so first() is reached only when
    // the warning list is non-empty.
    EXPECT_TRUE(back.warnings().isEmpty()) << back.warnings().first().message.toStdString();
    return back;
}

// Every cell of every sheet: same type, value and displayed text.
void expectSameCells(const xls::Workbook& a, const xls::Workbook& b) {
    // An ASSERT here leaves only this helper, not the calling test. Sheets are then matched by
    // position, so the names must agree in order.
    ASSERT_EQ(a.sheetNames(), b.sheetNames());
    for (int i = 0; i < a.sheetCount(); ++i) {
        const xls::Sheet& x = a.sheet(i);
        const xls::Sheet& y = b.sheet(i);
        // Equal bounds are required first because the loop reads both sheets over the first
        // sheet's bounds.
        ASSERT_EQ(x.lastRow(), y.lastRow()) << "sheet " << i;
        ASSERT_EQ(x.lastCol(), y.lastCol()) << "sheet " << i;
        // Both bounds are inclusive indices, so empty cells inside the used box are compared too.
        for (int r = 0; r <= x.lastRow(); ++r)
            for (int c = 0; c <= x.lastCol(); ++c) {
                const xls::CellValue u = x.value(r, c), v = y.value(r, c);
                EXPECT_EQ(u.type, v.type) << i << ":" << r << "," << c;
                EXPECT_EQ(u.text, v.text) << i << ":" << r << "," << c;
                EXPECT_EQ(u.number, v.number) << i << ":" << r << "," << c;
                EXPECT_EQ(u.errorCode, v.errorCode) << i << ":" << r << "," << c;
                // Displayed text is compared on its own because it also depends on the cell format
                // and number separators, not only on the stored value.
                EXPECT_EQ(x.text(r, c), y.text(r, c)) << i << ":" << r << "," << c;
            }
    }
}

TEST(Workbook, CellsSurviveARoundTrip) {
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Data"));
    xls::Sheet& s = wb.sheet(0);
    s.setText(0, 0, QStringLiteral("Kultur"));
    s.setText(0, 1, QStringLiteral("Grab\u00e4ber \u0416"));
    s.setInteger(1, 0, 7);
    s.setNumber(1, 1, 2.5);
    // Row 200, column 255 widen the used box, which the lastRow and lastCol checks below read
    // back.
    s.setText(200, 255, QStringLiteral("corner"));
    const xls::Workbook back = roundTrip(wb);
    expectSameCells(wb, back);
    // The integer 7 is displayed without a decimal part.
    EXPECT_EQ(back.sheet(0).text(1, 0), QStringLiteral("7"));
    EXPECT_EQ(back.sheet(0).lastRow(), 200);
    EXPECT_EQ(back.sheet(0).lastCol(), 255);
}

TEST(Workbook, NumbersRoundTripExactly) {
    // Values on both sides of 536870912 and its negative, short decimal fractions, magnitudes near
    // both ends of the double range and large whole numbers. EXPECT_EQ on doubles needs bit-exact
    // equality, so any rounding on write or read fails.
    const double values[] = {
        0,         1,         -1,  536870911, 536870912, -536870912, -536870913,      0.01,
        12.34,     -123.45,   1.5, 1.0 / 3,   1e300,     -2.5e-300,  1099511627776.0, 4503599627370497.0,
        0.1 + 0.2, 5368709.11};
    xls::Workbook wb = xls::Workbook::createEmpty();
    // c is the column index; row 0 gets the 18 values in columns 0 to 17.
    int c = 0;
    for (double v : values)
        wb.sheet(0).setNumber(0, c++, v);
    // A second row of whole numbers side by side exercises the multiple-cell record.
    for (int k = 0; k < 20; ++k)
        wb.sheet(0).setInteger(1, k, k * 1000 - 7);
    const xls::Workbook back = roundTrip(wb);
    // Reset so the values are read back from the same columns in the same order.
    c = 0;
    for (double v : values)
        EXPECT_EQ(back.sheet(0).value(0, c++).number, v) << v;
    // Row 1 holds -7, 993, 1993 and so on up to 18993.
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(back.sheet(0).value(1, k).number, k * 1000 - 7);
}

TEST(Workbook, ManyAndLongStringsRoundTrip) {
    xls::Workbook wb = xls::Workbook::createEmpty();
    xls::Sheet& s = wb.sheet(0);
    // Rows where r % 3 is 0, starting with row 0, get the non-Latin text and the others "Eintrag
    // r", giving 3000 distinct strings.
    for (int r = 0; r < 3000; ++r)
        s.setText(r, 0,
                  r % 3 ? QStringLiteral("Eintrag %1").arg(r) : QStringLiteral("\u0416\u00fc %1").arg(r));
    // Nine thousand two-character repeats make 18000 characters.
    s.setText(0, 1, QStringLiteral("\u0410b").repeated(9000)); // longer than one record
    // 32767 characters are accepted here, while the 40000-character text in the save test is
    // refused as TooLarge.
    s.setText(1, 1, QStringLiteral("x").repeated(32767));
    // Row 1, column 0 already holds "Eintrag 1", since 1 % 3 is not zero.
    s.setText(2, 1, QStringLiteral("Eintrag 1")); // a repeated text is stored once
    expectSameCells(wb, roundTrip(wb));
}

TEST(Workbook, LoadedWorkbookKeepsCellsAndSheetSettings) {
    xls::Workbook wb;
    // The fixture supplies merged cells, column widths, protection and formatted numbers, and the
    // round trip must keep each of them.
    ASSERT_TRUE(wb.load(workbookFixture("xlwt_mixed.xls")).ok);
    const xls::Workbook back = roundTrip(wb);
    expectSameCells(wb, back);
    const xls::Sheet& s = back.sheet(0);
    EXPECT_EQ(s.mergedCells(), wb.sheet(0).mergedCells());
    // Widths are compared as raw values: the fixture's columns must come back as 5120 and 5000.
    EXPECT_EQ(s.columnWidth(0), 20 * 256);
    EXPECT_EQ(s.columnWidth(3), 5000);
    EXPECT_EQ(s.protectionFlags(), wb.sheet(0).protectionFlags());
    // The cell's "000" format, as the setter test below relies on, pads the number to three
    // digits.
    EXPECT_EQ(s.text(1, 2), QStringLiteral("007"));
    EXPECT_EQ(s.text(2, 0), QStringLiteral("01.02.2013"));

    xls::Workbook old;
    // The second fixture uses the 1904 date base, and the flag must still be set after writing.
    ASSERT_TRUE(old.load(workbookFixture("writeexcel_1904.xls")).ok);
    const xls::Workbook back1904 = roundTrip(old);
    expectSameCells(old, back1904);
    EXPECT_TRUE(back1904.dateMode1904());
}

TEST(Workbook, WorkbookStreamIsAtLeast4096Bytes) {
    const xls::Workbook wb = xls::Workbook::createEmpty();
    QByteArray file, stream;
    ASSERT_TRUE(wb.toBytes(file).ok);
    // readWorkbookStream pulls the inner workbook stream out of the saved container bytes. Even an
    // empty workbook's stream must reach 4096 bytes.
    ASSERT_TRUE(xls::container::readWorkbookStream(file, stream).ok);
    EXPECT_GE(stream.size(), 4096);
}

TEST(Workbook, SettersKeepTheCellFormat) {
    xls::Workbook wb;
    ASSERT_TRUE(wb.load(workbookFixture("xlwt_mixed.xls")).ok);
    xls::Sheet& s = wb.sheet(0);
    // The setter replaces the value but keeps the cell's format, so 5 displays as "005".
    s.setInteger(1, 2, 5); // "000"
    EXPECT_EQ(s.text(1, 2), QStringLiteral("005"));
    // Clearing empties the value, yet, as the next lines show, the format stays with the cell.
    s.clear(1, 2);
    EXPECT_EQ(s.cellType(1, 2), xls::CellType::Empty);
    // Parsing text into a number uses the same kept format, and the round trip must keep it as
    // well.
    EXPECT_TRUE(s.setNumberFromText(1, 2, QStringLiteral("12")));
    EXPECT_EQ(s.text(1, 2), QStringLiteral("012"));
    EXPECT_EQ(roundTrip(wb).sheet(0).text(1, 2), QStringLiteral("012"));
}

TEST(Workbook, NumberFromWholeNumberText) {
    struct Case {
        const char* text;
        xls::CellType type;
        double number;
    };
    // Only an optional sign followed by digits becomes a number, with leading zeros dropped. 15
    // digits are accepted and 16 stay text; anything else stays text; the empty string empties the
    // cell.
    const Case cases[] = {
        {"42", xls::CellType::Number, 42},
        {"-7", xls::CellType::Number, -7},
        {"+3", xls::CellType::Number, 3},
        {"007", xls::CellType::Number, 7},
        {"999999999999999", xls::CellType::Number, 999999999999999.0},
        {"1234567890123456", xls::CellType::Text, 0}, // more digits than a number keeps exactly
        {"7a", xls::CellType::Text, 0},
        {"1.5", xls::CellType::Text, 0},
        {" ", xls::CellType::Text, 0},
        {"", xls::CellType::Empty, 0},
        {"-", xls::CellType::Text, 0},
    };
    xls::Workbook wb = xls::Workbook::createEmpty();
    xls::Sheet& s = wb.sheet(0);
    for (const Case& c : cases) {
        // Each case starts from a text cell, so an Empty result shows that the empty string
        // cleared it rather than leaving it unchanged.
        s.setText(0, 0, QStringLiteral("before"));
        const bool number = s.setNumberFromText(0, 0, QString::fromLatin1(c.text));
        // The return value must say whether a number was stored.
        EXPECT_EQ(number, c.type == xls::CellType::Number) << c.text;
        EXPECT_EQ(s.cellType(0, 0), c.type) << c.text;
        if (c.type == xls::CellType::Number) {
            EXPECT_EQ(s.value(0, 0).number, c.number) << c.text;
        } else if (c.type == xls::CellType::Text) {
            // Refused input is stored verbatim as text, including the lone space and the lone
            // sign.
            EXPECT_EQ(s.text(0, 0), QString::fromLatin1(c.text)) << c.text;
        }
    }
}

// Column 0 gets letters A, B, C and on, and column 1 the row index as an integer. Past 26 rows,
// column 0 would no longer hold letters.
xls::Workbook lettersWorkbook(int rows) {
    xls::Workbook wb = xls::Workbook::createEmpty();
    for (int r = 0; r < rows; ++r) {
        wb.sheet(0).setText(r, 0, QString(QChar(u'A' + r)));
        wb.sheet(0).setInteger(r, 1, r);
    }
    return wb;
}

// Concatenates column 0 from row 0 through lastRow and writes '_' for an empty cell, so "A_BCD"
// means a blank row at index 1.
QString column0(const xls::Sheet& s) {
    QString out;
    for (int r = 0; r <= s.lastRow(); ++r)
        out += s.text(r, 0).isEmpty() ? QStringLiteral("_") : s.text(r, 0);
    return out;
}

TEST(Workbook, DeleteAndInsertRows) {
    struct Case {
        const char* op;
        int row;
        const char* after;
    };
    // With rows 0 to 3 filled, deleting row 9 changes nothing. Inserting at 4 or 9 adds only an
    // empty row after the data, which lastRow does not count, so the column still reads "ABCD".
    const Case cases[] = {
        {"delete", 1, "ACD"},   {"delete", 0, "BCD"},   {"delete", 3, "ABC"},  {"delete", 9, "ABCD"},
        {"insert", 1, "A_BCD"}, {"insert", 0, "_ABCD"}, {"insert", 4, "ABCD"}, {"insert", 9, "ABCD"},
    };
    for (const Case& c : cases) {
        xls::Workbook wb = lettersWorkbook(4);
        xls::Sheet& s = wb.sheet(0);
        if (QLatin1String(c.op) == QLatin1String("delete"))
            s.deleteRow(c.row);
        else
            s.insertRow(c.row);
        EXPECT_EQ(column0(s), QLatin1String(c.after)) << c.op << " " << c.row;
        // Repeated after a round trip so the shifted rows must also be written and read correctly.
        EXPECT_EQ(column0(roundTrip(wb).sheet(0)), QLatin1String(c.after)) << c.op << " " << c.row;
    }
}

TEST(Workbook, RowEditsMoveMergedRanges) {
    xls::Workbook wb;
    ASSERT_TRUE(wb.load(workbookFixture("xlwt_mixed.xls")).ok);
    // CellRange lists first row, last row, first column, last column. Deleting row 0 moves rows
    // 5-6 up to {4, 5, 0, 2}.
    xls::Sheet& s = wb.sheet(0); // merged rows 5-6, columns 0-2
    s.deleteRow(0);
    EXPECT_TRUE(s.mergedCells().contains(xls::CellRange{4, 5, 0, 2}));
    // The merged cell's text moves with the range.
    EXPECT_EQ(s.text(4, 0), QStringLiteral("merged"));
    s.insertRow(5); // inside the range: it grows
    EXPECT_TRUE(s.mergedCells().contains(xls::CellRange{4, 6, 0, 2}));
    s.deleteRow(4);
    s.deleteRow(4); // two of three rows gone: still merged across columns
    EXPECT_TRUE(s.mergedCells().contains(xls::CellRange{4, 4, 0, 2}));
    // The moved merges must be written and read back exactly.
    EXPECT_EQ(roundTrip(wb).sheet(0).mergedCells(), s.mergedCells());
}

TEST(Workbook, InsertAtTheLastRowDropsThePushedOutRow) {
    xls::Workbook wb = xls::Workbook::createEmpty();
    xls::Sheet& s = wb.sheet(0);
    s.setText(xls::kMaxRows - 1, 0, QStringLiteral("last"));
    s.setText(xls::kMaxRows - 2, 0, QStringLiteral("before"));
    // Inserting at kMaxRows - 2 moves "before" into the last row and pushes "last" off the grid.
    // lastRow stays at kMaxRows - 1 rather than growing.
    s.insertRow(xls::kMaxRows - 2);
    EXPECT_EQ(s.text(xls::kMaxRows - 1, 0), QStringLiteral("before"));
    EXPECT_EQ(s.lastRow(), xls::kMaxRows - 1);
}

TEST(Workbook, OutOfGridAccess) {
    xls::Workbook wb = xls::Workbook::createEmpty();
    xls::Sheet& s = wb.sheet(0);
    // Writes need 0 <= row < kMaxRows and 0 <= col < kMaxCols, or they throw std::out_of_range.
    // The same goes for a row edit with a negative row and for a sheet index past the end.
    EXPECT_THROW(s.setText(-1, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(s.setText(0, xls::kMaxCols, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(s.setInteger(xls::kMaxRows, 0, 1), std::out_of_range);
    EXPECT_THROW(s.deleteRow(-1), std::out_of_range);
    EXPECT_THROW(wb.sheet(1), std::out_of_range);
    // NaN is refused with std::invalid_argument rather than stored.
    EXPECT_THROW(s.setNumber(0, 0, std::nan("")), std::invalid_argument);
    EXPECT_EQ(s.text(70000, 3), QString()); // reading outside gives the empty text
    // Negative coordinates also read as Empty without throwing.
    EXPECT_EQ(s.cellType(-5, -5), xls::CellType::Empty);
}

TEST(Workbook, SheetNames) {
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Daten"));
    xls::Sheet& first = wb.sheet(0);
    EXPECT_TRUE(wb.addSheet(QStringLiteral("Indices")).ok);
    EXPECT_TRUE(wb.addSheet(QStringLiteral("OrphanImages")).ok);
    // Refused names: empty, a case-insensitive duplicate of "Indices", names with '/', '[', ']' or
    // '?', and a 32-character name.
    for (const char* bad : {"", "indices", "a/b", "x[1]", "what?", "1234567890123456789012345678901x"})
        EXPECT_FALSE(wb.addSheet(QString::fromLatin1(bad)).ok) << bad;
    EXPECT_EQ(&first, &wb.sheet(0)); // adding sheets keeps references to the others
    wb.sheet(2).setText(0, 0, QStringLiteral("Waise"));
    const xls::Workbook back = roundTrip(wb);
    EXPECT_EQ(back.sheetNames(), (QStringList{"Daten", "Indices", "OrphanImages"}));
    // Name lookup ignores case and gives the zero-based sheet position.
    EXPECT_EQ(back.sheetIndex(QStringLiteral("orphanimages")), 2);
    EXPECT_EQ(back.sheet(2).text(0, 0), QStringLiteral("Waise"));
}

TEST(Workbook, ProtectionFlagsRoundTrip) {
    // All flags, none, and two combined; the exact 16-bit value must come back.
    for (std::uint16_t flags : {std::uint16_t(xls::ProtectAll), std::uint16_t(0),
                                std::uint16_t(xls::ProtectDeleteRows | xls::ProtectFormatCells)}) {
        xls::Workbook wb = xls::Workbook::createEmpty();
        wb.sheet(0).setProtectionFlags(flags);
        EXPECT_EQ(roundTrip(wb).sheet(0).protectionFlags(), flags);
    }
}

TEST(Workbook, FitColumnWidthsToContent) {
    xls::Workbook wb = xls::Workbook::createEmpty();
    xls::Sheet& s = wb.sheet(0);
    // Column 0 gets a short and a long text, column 1 a short text, column 2 nothing and column 3
    // a 400-character text.
    s.setText(0, 0, QStringLiteral("ab"));
    s.setText(1, 0, QStringLiteral("a much longer text in the same column"));
    s.setText(0, 1, QStringLiteral("ab"));
    s.setText(0, 3, QStringLiteral("W").repeated(400));
    const int emptyBefore = s.columnWidth(2);
    s.fitColumnWidths();
    // Width follows the longest text in the column, and a two-character text still gets at least 2
    // * 256.
    EXPECT_GT(s.columnWidth(0), s.columnWidth(1));
    EXPECT_GE(s.columnWidth(1), 2 * 256);
    // A column with no cells keeps its width.
    EXPECT_EQ(s.columnWidth(2), emptyBefore);
    // The 400-character column is capped at 255 * 256.
    EXPECT_EQ(s.columnWidth(3), 255 * 256);
    EXPECT_EQ(roundTrip(wb).sheet(0).columnWidth(0), s.columnWidth(0));
}

TEST(Workbook, RegionalSeparatorsStayAcrossLoads) {
    xls::Workbook wb;
    // The separators are set before loading and must apply to the loaded cells. As "1.234.567,89"
    // shows, the first argument is the decimal sign and the second separates thousands.
    wb.setNumberSeparators(u',', u'.');
    ASSERT_TRUE(wb.load(workbookFixture("xlwt_mixed.xls")).ok);
    EXPECT_EQ(wb.sheet(0).text(1, 1), QStringLiteral("2,5"));
    EXPECT_EQ(wb.sheet(0).text(1, 3), QStringLiteral("1.234.567,89"));
    // Text cells are not affected by the separators.
    EXPECT_EQ(wb.sheet(0).text(0, 0), QStringLiteral("Kultur"));
}

TEST(Workbook, CopiesAreIndependent) {
    xls::Workbook a = lettersWorkbook(2);
    // Copy construction must give a deep copy: changing a cell or adding a sheet in b leaves a
    // untouched.
    xls::Workbook b = a;
    b.sheet(0).setText(0, 0, QStringLiteral("changed"));
    ASSERT_TRUE(b.addSheet(QStringLiteral("More")).ok);
    EXPECT_EQ(a.sheet(0).text(0, 0), QStringLiteral("A"));
    EXPECT_EQ(a.sheetCount(), 1);
    // Assignment copies the cells and the sheet list, including the added sheet.
    a = b;
    EXPECT_EQ(a.sheet(0).text(0, 0), QStringLiteral("changed"));
    EXPECT_EQ(a.sheet(1).name(), QStringLiteral("More"));
}

// A loaded sheet's rows share one block of cells: edits that add or remove cells of a row, and
// copies of the workbook, must leave every other row and every other copy as it was.
TEST(Workbook, EditsAndCopiesOfALoadedWorkbook) {
    // Forty rows with cells in columns 0, 2 and 4 leave gaps in each row for the edits below.
    xls::Workbook made = xls::Workbook::createEmpty();
    for (int r = 0; r < 40; ++r) {
        made.sheet(0).setText(r, 0, QStringLiteral("r%1").arg(r));
        made.sheet(0).setInteger(r, 2, r);
        made.sheet(0).setText(r, 4, QStringLiteral("e%1").arg(r));
    }
    QByteArray bytes;
    ASSERT_TRUE(made.toBytes(bytes).ok);
    // a and c load the same bytes. b is copy-constructed from a and c is overwritten by
    // assignment, both before any edit, so both must keep the loaded cells.
    xls::Workbook a, c;
    ASSERT_TRUE(a.loadFromBytes(bytes).ok);
    ASSERT_TRUE(c.loadFromBytes(bytes).ok);
    const xls::Workbook b = a;
    c = a;
    xls::Sheet& s = a.sheet(0);
    s.setText(5, 1, QStringLiteral("between")); // a cell more, between two of the row
    s.setText(5, 3, QStringLiteral("and more"));
    s.clear(6, 2);                            // a cell less
    s.setInteger(7, 4, 99);                   // a cell changed where it lies
    s.setText(8, 200, QStringLiteral("far")); // a cell after the last
    s.setText(9, 1, QStringLiteral("r2"));    // a text that an earlier cell holds
    // Inserting at 3 moves each row from 3 on down by one, so the edits to rows 5 to 9 appear at
    // rows 6 to 10 below.
    s.insertRow(3);
    s.deleteRow(11); // row 10 as loaded
    // From row 11 on, the insert and the delete cancel out, so row 11 holds "r11" again, row 40 is
    // empty and lastRow is back at 39. Row 10, column 1 keeps "r2" even though loaded row 2 holds
    // the same text.
    const struct {
        int row, col;
        const char* text;
    } expected[] = {{2, 0, "r2"},       {3, 0, ""},      {4, 0, "r3"},   {6, 1, "between"}, {6, 2, "5"},
                    {6, 3, "and more"}, {6, 4, "e5"},    {7, 2, ""},     {7, 4, "e6"},      {8, 4, "99"},
                    {8, 2, "7"},        {9, 200, "far"}, {9, 4, "e8"},   {10, 1, "r2"},     {10, 0, "r9"},
                    {11, 0, "r11"},     {38, 4, "e38"},  {39, 0, "r39"}, {40, 0, ""}};
    const xls::Workbook saved = roundTrip(a);
    // const_cast only adds const, so both pointers share one type for the braced list. The edits
    // are checked in memory and after saving.
    for (const xls::Workbook* w : {const_cast<const xls::Workbook*>(&a), &saved}) {
        for (const auto& e : expected)
            EXPECT_EQ(w->sheet(0).text(e.row, e.col), QLatin1String(e.text)) << e.row << "," << e.col;
        EXPECT_EQ(w->sheet(0).lastRow(), 39);
    }
    // Neither copy may see a's edits, whether read in memory or after being written.
    for (const xls::Workbook* w : {&b, const_cast<const xls::Workbook*>(&c)}) {
        expectSameCells(*w, made);
        expectSameCells(roundTrip(*w), made);
    }
}

TEST(Workbook, SaveReplacesTheFileAndAFailedSaveKeepsIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file lives in a temporary directory that is removed when dir goes out of scope.
    const QString path = dir.filePath(QStringLiteral("job.xls"));
    xls::Workbook wb = lettersWorkbook(3);
    ASSERT_TRUE(wb.save(path).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    wb.sheet(0).setText(0, 5, QStringLiteral("y").repeated(40000)); // more than a cell may hold
    const xls::Result r = wb.save(path);
    // A cell text over the limit makes the save fail with TooLarge.
    EXPECT_EQ(r.error.kind, xls::ErrorKind::TooLarge);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed save must leave the earlier file byte for byte.
    EXPECT_EQ(f.readAll(), before);
    f.close();
    // Only job.xls remains, so the failed save leaves no extra file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.xls")});

    // A folder that does not exist gives ErrorKind::FileNotReadable.
    const xls::Result missing = lettersWorkbook(1).save(dir.filePath(QStringLiteral("no/such/folder.xls")));
    EXPECT_EQ(missing.error.kind, xls::ErrorKind::FileNotReadable);

    xls::Workbook back;
    // Reloading confirms the file still holds the first save, with "C" in row 2.
    ASSERT_TRUE(back.load(path).ok);
    EXPECT_EQ(back.sheet(0).text(2, 0), QStringLiteral("C"));
}

} // namespace

namespace {

// Whatever the cells hold, each row's shared text is the text the cell displays.
TEST(Workbook, ColumnTextsAreTheDisplayedTextsFormattedOnce) {
    xls::Workbook loaded;
    ASSERT_TRUE(loaded.load(workbookFixture("handmade_cells.xls")).ok);
    xls::Workbook built = xls::Workbook::createEmpty("Built");
    xls::Sheet& s = built.sheet(0);
    // Rows cycle through five kinds by r % 5: one of three texts, 7.0 on odd rows or 7.25 on even
    // ones, "0815" parsed to 815, an empty cell, and negative zero.
    for (int r = 0; r < 40; ++r) {
        switch (r % 5) {
        case 0:
            s.setText(r, 0, QStringLiteral("text %1").arg(r % 3));
            break;
        case 1:
            s.setNumber(r, 0, r % 2 ? 7.0 : 7.25);
            break;
        case 2:
            s.setNumberFromText(r, 0, QStringLiteral("0815"));
            break;
        case 3:
            break; // empty
        case 4:
            s.setNumber(r, 0, -0.0);
            break;
        }
    }
    for (const xls::Workbook* wb : {&loaded, &built})
        for (int i = 0; i < wb->sheetCount(); ++i) {
            const xls::Sheet& sheet = wb->sheet(i);
            for (int c = 0; c <= sheet.lastCol(); ++c) {
                const int last = sheet.lastRow() + 2; // rows past the end read as empty
                // columnTexts gives ofRow, one index per row, pointing into texts, which holds
                // each distinct displayed text.
                const xls::Sheet::ColumnTexts column = sheet.columnTexts(c, 0, last);
                // One entry per row from 0 to last, both inclusive.
                ASSERT_EQ(column.ofRow.size(), std::size_t(last + 1));
                // Distinct texts can never outnumber rows.
                EXPECT_LE(column.texts.size(), column.ofRow.size());
                for (int r = 0; r <= last; ++r)
                    EXPECT_EQ(column.texts[std::size_t(column.ofRow[std::size_t(r)])], sheet.text(r, c))
                        << sheet.name().toStdString() << " " << r << "," << c;
            }
        }
    // Once loaded (equal texts share their string), repeated values are read and formatted once:
    // three texts, two numbers, 815, -0 and the empty cells.
    const xls::Workbook back = roundTrip(built);
    EXPECT_EQ(back.sheet(0).columnTexts(0, 0, 39).texts.size(), 8u);
    // A range whose first row lies past its last row gives no texts.
    EXPECT_TRUE(s.columnTexts(0, 5, 4).texts.empty());
}

// Texts written over are dropped from memory once they are many, and what the cells hold stays as
// it was: rich texts with their runs and phonetic data, formula text results, wide characters, and
// the saved file is the one that the same cells give without the writes in between.
TEST(Workbook, TextsWrittenOverAreDroppedAndTheCellsKeepTheirs) {
    for (const char* name : {"handmade_cells.xls", "calc_extras.xls", "xlwt_mixed.xls"}) {
        SCOPED_TRACE(name);
        // once writes and clears its cells a single time, reaching the end state that often
        // reaches after many writes.
        xls::Workbook once, often;
        ASSERT_TRUE(once.load(workbookFixture(name)).ok);
        ASSERT_TRUE(often.load(workbookFixture(name)).ok);
        const int row = 500, col = 30; // outside what the files hold
        once.sheet(0).setText(row, col, QStringLiteral("scratch"));
        once.sheet(0).setText(row + 1, col, QStringLiteral("kept"));
        once.sheet(0).clear(row, col);
        // A cell written over and over, and a list of rows written again and again as a tool does.
        xls::Sheet& s = often.sheet(0);
        // 150000 distinct texts go to one cell, then 30 rounds over 2000 rows, before all of them
        // except "kept" are cleared.
        for (int i = 0; i < 150000; ++i)
            s.setText(row, col, QStringLiteral("scratch %1 \u0416").arg(i));
        s.setText(row + 1, col, QStringLiteral("kept"));
        for (int round = 0; round < 30; ++round)
            for (int r = 0; r < 2000; ++r)
                s.setText(row + 2 + r, col, QStringLiteral("entry %1 of round %2").arg(r).arg(round));
        for (int r = 0; r < 2000; ++r)
            s.clear(row + 2 + r, col);
        s.clear(row, col);
        // Over 200000 distinct texts were written, yet fewer than 100000 may still be held, so
        // texts that no cell uses get dropped.
        EXPECT_LT(often.heldTexts(), 100000u);
        expectSameCells(often, once);
        QByteArray a, b;
        ASSERT_TRUE(once.toBytes(a).ok);
        ASSERT_TRUE(often.toBytes(b).ok);
        // Byte equality means the dropped texts leave nothing in the saved file.
        EXPECT_TRUE(a == b);
        expectSameCells(roundTrip(often), once);
    }
}

} // namespace
