// Tests that other programs read what the layer writes: python3-xlrd for types, values, sheet
// names and kept globals, Spreadsheet::ParseExcel for the displayed texts.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/xls/workbook.h"

namespace {

QString interopFixture(const char* name) {
    return QStringLiteral(QE_TEST_DATA_DIR "/fixtures/") + QLatin1String(name);
}

// Waits up to 120000 ms (two minutes). The checks are EXPECT, not ASSERT, so a timeout or a
// nonzero exit is recorded but stdout is still returned; callers then parse whatever came out,
// even partial or empty output.
QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Output that is not valid JSON gives a null document, whose object() is empty. The later
// sheet-count check then fails instead of the test crashing.
QJsonObject xlrdDump(const QString& path) {
    const QByteArray out = run(QStringLiteral("/usr/bin/python3"), {interopFixture("dump_xlrd.py"), path});
    return QJsonDocument::fromJson(out).object();
}

// sheet -> "row,col" -> displayed text
QHash<int, QHash<QString, QString>> parseExcelDump(const QString& path) {
    // Each output line holds sheet, row, column and text separated by tabs. A line such as
    // "0\t1\t2\t009" becomes texts[0]["1,2"] = "009". Lines that do not split into exactly four
    // fields are skipped.
    const QByteArray out = run(QStringLiteral("/usr/bin/perl"), {interopFixture("dump_parseexcel.pl"), path});
    QHash<int, QHash<QString, QString>> texts;
    for (const QString& line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'\t');
        if (f.size() == 4) texts[f[0].toInt()][f[1] + u',' + f[2]] = f[3];
    }
    return texts;
}

// What xlrd reads equals the workbook cell by cell: type, value and sheet names.
void expectXlrdReads(const xls::Workbook& wb, const QJsonObject& dump) {
    const QJsonArray sheets = dump[QLatin1String("sheets")].toArray();
    ASSERT_EQ(sheets.size(), wb.sheetCount());
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const xls::Sheet& s = wb.sheet(i);
        const QJsonObject sh = sheets[i].toObject();
        EXPECT_EQ(sh[QLatin1String("name")].toString(), s.name());
        int count = 0;
        for (const QJsonValue& v : sh[QLatin1String("cells")].toArray()) {
            const QJsonArray c = v.toArray();
            // Each xlrd cell entry is [row, col, type, value], where type follows xlrd's
            // numbering: 1 text, 2 number, 3 date, 4 boolean, 5 error. Any other type, including
            // empty or blank, falls to the default failure.
            const int r = c[0].toInt(), col = c[1].toInt(), type = c[2].toInt();
            const xls::CellValue mine = s.value(r, col);
            ++count;
            switch (type) {
            case 1:
                EXPECT_EQ(mine.type, xls::CellType::Text) << i << ":" << r << "," << col;
                EXPECT_EQ(c[3].toString(), mine.text) << i << ":" << r << "," << col;
                break;
            // xlrd reports a number with a date format as type 3, while the layer holds it as a
            // plain Number. Both types are therefore compared as doubles.
            case 2:
            case 3:
                EXPECT_EQ(mine.type, xls::CellType::Number) << i << ":" << r << "," << col;
                EXPECT_EQ(c[3].toDouble(), mine.number) << i << ":" << r << "," << col;
                break;
            case 4:
                EXPECT_EQ(mine.type, xls::CellType::Boolean) << i << ":" << r << "," << col;
                // A boolean's value sits in mine.number, so xlrd's 0 or 1 is compared as a double.
                EXPECT_EQ(c[3].toDouble(), mine.number) << i << ":" << r << "," << col;
                break;
            case 5:
                EXPECT_EQ(mine.type, xls::CellType::Error) << i << ":" << r << "," << col;
                EXPECT_EQ(c[3].toInt(), mine.errorCode) << i << ":" << r << "," << col;
                break;
            default:
                ADD_FAILURE() << "type " << type << " at " << i << ":" << r << "," << col;
            }
        }
        // Scans the whole used rectangle, 0..lastRow by 0..lastCol, for non-empty cells. Matching
        // this count against xlrd's count catches cells the layer holds that xlrd never lists,
        // which the loop above cannot see.
        int mineCount = 0;
        for (int r = 0; r <= s.lastRow(); ++r)
            for (int col = 0; col <= s.lastCol(); ++col)
                if (s.cellType(r, col) != xls::CellType::Empty) ++mineCount;
        EXPECT_EQ(count, mineCount) << "sheet " << i;
    }
}

// Builds 2000 rows mixing non-Latin-1 texts, integers that start negative (row 0 gives -500, row
// 14 gives 18), eighths (row 3 gives 0.375) and numbers near 1e10 with a thousandth per row.
// Column 3 alternates between Cyrillic text on odd rows and "x" on even rows, and cell (0,5) holds
// 6000 repeated characters.
xls::Workbook newWorkbook() {
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Daten \u00e4"));
    xls::Sheet& s = wb.sheet(0);
    for (int r = 0; r < 2000; ++r) {
        s.setText(r, 0, QStringLiteral("Fund %1 \u00fc").arg(r));
        s.setInteger(r, 1, r * 37 - 500);
        s.setNumber(r, 2, r / 8.0);
        s.setText(r, 3,
                  r % 2 ? QStringLiteral("\u0416\u0438\u0437\u043d\u044c %1").arg(r) : QStringLiteral("x"));
        s.setNumber(r, 4, 1e10 + r * 0.001);
    }
    s.setText(0, 5, QStringLiteral("\u6f22").repeated(6000));
    s.fitColumnWidths();
    s.setProtectionFlags(xls::ProtectAll);
    EXPECT_TRUE(wb.addSheet(QStringLiteral("Indices")).ok);
    wb.sheet(1).setInteger(5, 2, 3);
    // The third sheet is left without cells.
    EXPECT_TRUE(wb.addSheet(QStringLiteral("OrphanImages")).ok);
    return wb;
}

TEST(Interop, XlrdReadsANewWorkbook) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.xls"));
    const xls::Workbook wb = newWorkbook();
    ASSERT_TRUE(wb.save(path).ok);
    const QJsonObject dump = xlrdDump(path);
    expectXlrdReads(wb, dump);
    // In xlrd, datemode 0 is the 1900 date system.
    EXPECT_EQ(dump[QLatin1String("datemode")].toInt(), 0);
}

TEST(Interop, XlrdSeesTheLoadedGlobalsAndSettingsKept) {
    QTemporaryDir dir;
    for (const char* name : {"xlwt_mixed.xls", "writeexcel_1904.xls", "handmade_cells.xls"}) {
        xls::Workbook wb;
        ASSERT_TRUE(wb.load(interopFixture(name)).ok) << name;
        // Edits of every kind before the save.
        xls::Sheet& s = wb.sheet(0);
        // insertRow(1) shifts rows 1 and below down by one, so the texts set next fill the new
        // row. The original row 2 is now row 3, which deleteRow(3) then removes.
        s.insertRow(1);
        s.setText(1, 0, QStringLiteral("inserted"));
        s.setNumberFromText(1, 1, QStringLiteral("0815"));
        s.deleteRow(3);
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(wb.save(path).ok) << name;
        // The before dump comes from the untouched fixture and the after dump from the saved copy.
        // The row edits must leave the format, font and XF counts and the date mode exactly as
        // they were.
        const QJsonObject before = xlrdDump(interopFixture(name));
        const QJsonObject after = xlrdDump(path);
        expectXlrdReads(wb, after);
        for (const char* key : {"datemode", "xf_count", "font_count", "formats"})
            EXPECT_EQ(before[QLatin1String(key)], after[QLatin1String(key)]) << name << " " << key;
        const QJsonArray b = before[QLatin1String("sheets")].toArray(),
                         a = after[QLatin1String("sheets")].toArray();
        // Column widths, frozen panes and the split row are compared per sheet, pairing sheets by
        // index.
        for (qsizetype i = 0; i < a.size(); ++i)
            for (const char* key : {"widths", "frozen", "split_row"})
                EXPECT_EQ(b[i].toObject()[QLatin1String(key)], a[i].toObject()[QLatin1String(key)])
                    << name << " sheet " << i << " " << key;
    }
}

// Document properties and every other stream beside the Workbook stream survive each save, byte
// for byte as xlrd's own compound-file reader sees them; an old Excel 95 copy ("Book") does not,
// as it would show the workbook as it was.
TEST(Interop, EverySaveKeepsTheStreamsBesideTheWorkbook) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("properties.xls"));
    xls::Workbook wb;
    ASSERT_TRUE(wb.load(interopFixture("with_properties.xls")).ok);
    wb.sheet(0).setText(2, 0, QStringLiteral("changed"));
    ASSERT_TRUE(wb.save(path).ok);
    xls::Workbook again;
    ASSERT_TRUE(again.load(path).ok);
    // The second save writes to the path it was loaded from, so streams must survive a load of the
    // layer's own output.
    ASSERT_TRUE(again.save(path).ok); // a second save keeps them too

    const auto streams = [](const QString& file) {
        return QJsonDocument::fromJson(
                   run(QStringLiteral("/usr/bin/python3"), {interopFixture("dump_streams.py"), file}))
            .object();
    };
    // Names of the property-set streams in a compound file begin with the character 0x05, hence
    // the QChar(5) prefix.
    QJsonObject expected = streams(interopFixture("with_properties.xls"));
    ASSERT_TRUE(expected.contains(QChar(5) + QStringLiteral("SummaryInformation")));
    ASSERT_TRUE(expected.contains(QChar(5) + QStringLiteral("DocumentSummaryInformation")));
    expected.remove(QStringLiteral("Book"));
    // The saved file's stream map must equal the fixture's map without "Book" exactly. Any added,
    // missing or changed stream fails the test.
    EXPECT_EQ(streams(path), expected);
    // The text set at row index 2 is the last row xlrd sees, giving three rows.
    EXPECT_EQ(xlrdDump(path)[QLatin1String("sheets")].toArray()[0].toObject()[QLatin1String("nrows")].toInt(),
              3);
}

// A save leaves nothing out; what a row move could not keep is named, so that a caller can say so.
TEST(Interop, LossesNameWhatARowMoveCouldNotKeep) {
    xls::Workbook wb;
    ASSERT_TRUE(wb.load(interopFixture("with_properties.xls")).ok);
    // Losses start empty after a load, and deleteRow adds a message naming what went.
    EXPECT_TRUE(wb.losses().isEmpty()) << wb.losses().join("; ").toStdString();
    wb.sheet(0).deleteRow(0); // the row of its note
    const QString losses = wb.losses().join(u'\n');
    EXPECT_TRUE(
        losses.contains(QLatin1String("sheet \"Eins\": the note on cell A1 was removed with its row")))
        << losses.toStdString();
    // Loading into the same object again clears the earlier losses, as the next check requires.
    ASSERT_TRUE(wb.load(interopFixture("xlwt_mixed.xls")).ok);
    EXPECT_TRUE(wb.losses().isEmpty()) << wb.losses().join("; ").toStdString();
    EXPECT_TRUE(xls::Workbook::createEmpty().losses().isEmpty());
}

TEST(Interop, ParseExcelShowsTheSameTexts) {
    QTemporaryDir dir;
    xls::Workbook wb;
    ASSERT_TRUE(wb.load(interopFixture("xlwt_mixed.xls")).ok);
    wb.sheet(0).setInteger(1, 2, 9); // keeps "000"
    const QString path = dir.filePath(QStringLiteral("mixed.xls"));
    ASSERT_TRUE(wb.save(path).ok);
    const auto texts = parseExcelDump(path);
    // ParseExcel ignores the negative section of "#,##0.00;(#,##0.00)" (it shows -1,234.50).
    const QSet<QString> theirQuirks = {QStringLiteral("0:1,7")};
    int compared = 0;
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const xls::Sheet& s = wb.sheet(i);
        for (int r = 0; r <= s.lastRow(); ++r)
            for (int c = 0; c <= s.lastCol(); ++c) {
                const QString key = QStringLiteral("%1,%2").arg(r).arg(c);
                if (theirQuirks.contains(QStringLiteral("%1:%2").arg(i).arg(key))) continue;
                // value() yields an empty string for cells ParseExcel did not print. Empty cells
                // therefore compare equal against the layer's empty text.
                EXPECT_EQ(texts.value(i).value(key), s.text(r, c)) << i << ":" << key.toStdString();
                ++compared;
            }
    }
    // compared counts grid positions of the layer's used range, so a workbook that loaded too few
    // cells fails here.
    EXPECT_GT(compared, 600);
    EXPECT_EQ(texts.value(0).value(QStringLiteral("1,2")), QStringLiteral("009"));

    const QString fresh = dir.filePath(QStringLiteral("new.xls"));
    const xls::Workbook nw = newWorkbook();
    ASSERT_TRUE(nw.save(fresh).ok);
    const auto newTexts = parseExcelDump(fresh);
    // Samples every seventh row (0, 7, … 1995) in columns 0 to 3 of the generated workbook.
    for (int r = 0; r < 2000; r += 7)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(newTexts.value(0).value(QStringLiteral("%1,%2").arg(r).arg(c)), nw.sheet(0).text(r, c))
                << r << "," << c;
}

} // namespace
