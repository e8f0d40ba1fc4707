// Tests of the reader on files written by other programs, hand-built records and damaged files.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"

namespace {

QString readerFixture(const char* name) {
    return QStringLiteral(QE_TEST_DATA_DIR "/fixtures/") + QLatin1String(name);
}

// A failed load is recorded as a test failure but the workbook is still returned, so the calling
// test keeps running and reports its own mismatches as well.
xls::Workbook loadReaderFixture(const char* name) {
    xls::Workbook wb;
    const xls::Result r = wb.load(readerFixture(name));
    EXPECT_TRUE(r.ok) << name << ": " << r.error.message.toStdString();
    return wb;
}

struct Shown {
    int row, col;
    const char16_t* text;
};

// Compares Sheet::text, the text as displayed under the cell's format, not the stored value; each
// mismatch names its cell.
void expectTexts(const xls::Sheet& s, std::initializer_list<Shown> cases) {
    for (const Shown& c : cases)
        EXPECT_EQ(s.text(c.row, c.col), QString::fromUtf16(c.text))
            << "cell (" << c.row << ", " << c.col << ")";
}

TEST(Reader, XlwtWorkbookShowsEveryCellAsDisplayed) {
    const xls::Workbook wb = loadReaderFixture("xlwt_mixed.xls");
    ASSERT_EQ(wb.sheetNames(), (QStringList{"Daten", "Strings", "Leer"}));
    const xls::Sheet& s = wb.sheet(0);
    expectTexts(s, {
                       {0, 0, u"Kultur"},
                       {0, 1, u"Fundort \u00e4\u00f6\u00fc\u00df"},
                       {0, 2, u"\u0416\u0438\u0437\u043d\u044c \u6f22\u5b57"},
                       {1, 0, u"7"},
                       {1, 1, u"2.5"},
                       {1, 2, u"007"},
                       {1, 3, u"1,234,567.89"},
                       {1, 4, u"12.5%"},
                       {1, 5, u"3.14"},
                       {1, 6, u"42"},
                       {1, 7, u"(1,234.50)"},
                       {2, 0, u"01.02.2013"},
                       {2, 1, u"13:05:09"},
                       {2, 2, u"2012-12-31 23:59"},
                       {2, 3, u"TRUE"},
                       {2, 4, u"FALSE"},
                       {2, 5, u"4-Jul-20"},
                       {2, 6, u"12:00 PM"},
                       {4, 0, u""},
                       {5, 0, u"merged"},
                   });
    // The text 007 comes from the format alone; the stored number stays 7.
    EXPECT_EQ(s.value(1, 2).number, 7);
    EXPECT_EQ(s.cellType(2, 3), xls::CellType::Boolean);
    // Formatted blank cells (row 4, row 6 of the merge) do not count as used.
    EXPECT_EQ(s.lastRow(), 5);
    EXPECT_EQ(s.lastCol(), 7);
    // The range reads first row, last row, first column, last column, so this merge spans rows 5
    // to 6 and columns 0 to 2.
    EXPECT_TRUE(s.mergedCells().contains(xls::CellRange{5, 6, 0, 2}));
    // Widths are in 1/256 units, so 20 * 256 is 5120.
    EXPECT_EQ(s.columnWidth(0), 20 * 256);
    EXPECT_EQ(s.columnWidth(3), 5000);
    EXPECT_NE(s.protectionFlags(), 0);
    // A sheet with no cells reports -1 as its last row and counts no rows.
    EXPECT_EQ(wb.sheet(2).lastRow(), -1);
    EXPECT_EQ(wb.sheet(2).rowCount(), 0);
}

TEST(Reader, SharedStringsSplitAcrossContinueRecords) {
    const xls::Workbook wb = loadReaderFixture("xlwt_mixed.xls");
    const xls::Sheet& s = wb.sheet(1);
    // 600 numbered entries followed by the two long strings checked below.
    ASSERT_EQ(s.rowCount(), 602);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("Eintrag 0000 Fundstelle"));
    EXPECT_EQ(s.text(599, 0), QStringLiteral("Eintrag 0599 Fundstelle"));
    // These two strings cross record boundaries, once in 16-bit and once in 8-bit form.
    EXPECT_EQ(s.text(600, 0), QStringLiteral("\u0410\u0411\u0412").repeated(1000));
    // 3000 Cyrillic characters are stored in 16-bit form and 4800 Latin ones in 8-bit form, both
    // far longer than one record holds.
    EXPECT_EQ(s.text(601, 0), QStringLiteral("latin ").repeated(800));
}

TEST(Reader, WriteExcelWorkbookIn1904DateSystem) {
    const xls::Workbook wb = loadReaderFixture("writeexcel_1904.xls");
    EXPECT_TRUE(wb.dateMode1904());
    const xls::Sheet& s = wb.sheet(0);
    // The date cell shows 01.02.2013, the same text that serial 41306 gives in the 1900 system, so
    // the 1904 flag reaches the formatter.
    expectTexts(s, {
                       {0, 1, u"Grabf\u00fcllung"},
                       {1, 0, u"0012"},
                       {1, 1, u"75%"},
                       {1, 2, u"1.23E+04"},
                       {1, 3, u"-3"},
                       {2, 0, u"01.02.2013"},
                       {3, 0, u"24"},
                       {3, 1, u"#DIV/0!"},
                       {6, 0, u"Zusammen"},
                   });
    EXPECT_EQ(s.cellType(3, 1), xls::CellType::Error);
    // The stored error code is kept alongside the #DIV/0! text it is shown as.
    EXPECT_EQ(s.value(3, 1).errorCode, 0x07);
    EXPECT_TRUE(s.mergedCells().contains(xls::CellRange{6, 6, 0, 3}));
    const xls::Sheet& second = wb.sheet(1);
    EXPECT_EQ(second.lastRow(), 9);
    EXPECT_EQ(second.lastCol(), 4);
    EXPECT_EQ(second.text(9, 4), QStringLiteral("unten rechts"));
}

TEST(Reader, HandBuiltRecordsOfEveryCellKind) {
    const xls::Workbook wb = loadReaderFixture("handmade_cells.xls");
    const xls::Sheet& s = wb.sheet(0);
    expectTexts(s, {
                       {0, 0, u"plain"},
                       {0, 1, u"abc\u0416\u0417"}, // 8 bits, then 16 bits after the CONTINUE
                       {0, 2, u"rich"},            // runs and phonetic data skipped across it
                       {0, 3, u"xyz"},             // option byte repeated in the CONTINUE
                       {1, 0, u"label \u00e9"},
                       {1, 1, u"\u03b1\u03b2"},
                       {1, 2, u"rstring"},
                       {2, 0, u"-0.1"},
                       {2, 1, u"12345"},
                       {2, 2, u"12.34"},
                       {2, 3, u"1.5"},
                       {3, 0, u"1"},
                       {3, 1, u"-2"},
                       {3, 2, u"5.000"},
                       {4, 0, u"99.5"},
                       {4, 1, u"ab\u00fc\u0416"}, // formula text result in STRING with CONTINUE
                       {4, 2, u"TRUE"},
                       {4, 3, u"#DIV/0!"},
                       {4, 4, u""},
                       {4, 5, u"shared"},
                       {5, 0, u"TRUE"},
                       {5, 1, u"#N/A"},
                       {6, 0, u""},
                       {7, 0, u"42:00"},
                       {7, 1, u"01.02.2013 12:00"},
                   });
    EXPECT_EQ(s.cellType(4, 0), xls::CellType::Number);
    EXPECT_EQ(s.cellType(4, 1), xls::CellType::Text);
    EXPECT_EQ(s.cellType(4, 2), xls::CellType::Boolean);
    // A formula whose result is empty text still types as Text, unlike the never-written cell at
    // (6, 2), which is Empty.
    EXPECT_EQ(s.cellType(4, 4), xls::CellType::Text);
    EXPECT_EQ(s.cellType(6, 2), xls::CellType::Empty);
    EXPECT_EQ(s.lastRow(), 7);
    // The formulas load with their results, and a save keeps them as formulas with those results.
    EXPECT_TRUE(wb.warnings().isEmpty()) << wb.warnings().value(0).message.toStdString();
    EXPECT_TRUE(wb.losses().isEmpty());
    QByteArray bytes;
    ASSERT_TRUE(wb.toBytes(bytes).ok);
    xls::Workbook back;
    ASSERT_TRUE(back.loadFromBytes(bytes).ok);
    // Row 4 holds the six formula cells; after a save and reload each must still carry its formula
    // and show the same result.
    for (const auto& [row, col] : {std::pair{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}) {
        EXPECT_TRUE(back.sheet(0).hasFormula(row, col)) << row << "," << col;
        EXPECT_EQ(back.sheet(0).text(row, col), s.text(row, col)) << row << "," << col;
    }
}

TEST(Reader, OdditiesLoadWithWarningsAndSafeDefaults) {
    const xls::Workbook wb = loadReaderFixture("odd_records.xls");
    const xls::Sheet& s = wb.sheet(0);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("2.5")); // unknown XF: the default format
    EXPECT_EQ(s.text(1, 0), QStringLiteral("4"));   // MULRK entries read despite its last column
    EXPECT_EQ(s.text(1, 1), QStringLiteral("5"));
    EXPECT_EQ(s.text(3, 0), QStringLiteral("kept"));
    EXPECT_TRUE(s.mergedCells().isEmpty());
    EXPECT_EQ(s.columnWidth(3), 8 * 256);
    const char* expected[] = {"names the format record 99", "formula result without its formula",
                              "do not match its 2 entries", "outside the sheet",
                              "column range 6 to 3",        "merged range",
                              "more than its 1 strings"};
    // The count must match exactly, so no oddity may raise a second, unexpected warning.
    EXPECT_EQ(wb.warnings().size(), qsizetype(std::size(expected)));
    for (const char* part : expected) {
        const bool found =
            std::any_of(wb.warnings().begin(), wb.warnings().end(), [&](const xls::Warning& w) {
                // Every warning must also locate itself with a nonzero stream offset and record
                // code.
                return w.message.contains(QLatin1String(part)) && w.offset > 0 && w.record > 0;
            });
        EXPECT_TRUE(found) << part;
    }
    // What was read saves and loads cleanly.
    QByteArray bytes;
    ASSERT_TRUE(wb.toBytes(bytes).ok);
    xls::Workbook back;
    ASSERT_TRUE(back.loadFromBytes(bytes).ok);
    // A save writes only what was read, so the reloaded copy raises none of the original warnings.
    EXPECT_TRUE(back.warnings().isEmpty());
    EXPECT_EQ(back.sheet(0).text(1, 1), QStringLiteral("5"));
}

struct Refused {
    const char* file;
    xls::ErrorKind kind;
    const char* mentions; // a part of the message: the record, offset or cause
};

TEST(Reader, UnreadableFilesGiveTypedErrors) {
    const Refused cases[] = {
        {"biff5_book.xls", xls::ErrorKind::OldFormat, "Excel 5.0/95"},
        {"biff5_in_workbook.xls", xls::ErrorKind::OldFormat, "BIFF version 0x0500"},
        {"encrypted.xls", xls::ErrorKind::Encrypted, "password"},
        {"xlsx_named.xls", xls::ErrorKind::OpenXml, "Excel 2007 or later workbook (.xlsx)"},
        {"xlsm_named.xls", xls::ErrorKind::OpenXml, "(.xlsm)"},
        {"xlsb_named.xls", xls::ErrorKind::OpenXml, "Excel binary workbook (.xlsb)"},
        {"ods_named.xls", xls::ErrorKind::NotWorkbook, "OpenDocument spreadsheet (.ods)"},
        {"zip_named.xls", xls::ErrorKind::NotWorkbook, "a zip archive"},
        {"unknown_record_runs_past.xls", xls::ErrorKind::DamagedRecords,
         "Damaged workbook: record 0x1234 at"},
        {"text_named.xls", xls::ErrorKind::NotWorkbook, "not an Excel workbook"},
        {"no_workbook_stream.xls", xls::ErrorKind::NoWorkbookStream, "Workbook"},
        {"truncated_file.xls", xls::ErrorKind::DamagedContainer, "outside"},
        {"loop_fat_chain.xls", xls::ErrorKind::DamagedContainer, "loops at sector 1"},
        {"loop_directory.xls", xls::ErrorKind::DamagedContainer, "directory tree loops"},
        {"chain_out_of_range.xls", xls::ErrorKind::DamagedContainer, "sector 5000"},
        {"truncated_stream.xls", xls::ErrorKind::DamagedRecords, "truncated"},
        {"bad_sst_count.xls", xls::ErrorKind::DamagedRecords,
         "declares 10 strings, but its data ends after 2"},
        {"sst_runs_past.xls", xls::ErrorKind::DamagedRecords, "SST (0x00FC)"},
        {"wrong_continue.xls", xls::ErrorKind::DamagedRecords, "string 0 runs past"},
        {"huge_length.xls", xls::ErrorKind::DamagedRecords, "claims 65535 bytes"},
        {"sst_index_out_of_range.xls", xls::ErrorKind::DamagedRecords, "names string 7"},
        {"sheet_offset_out_of_range.xls", xls::ErrorKind::DamagedRecords, "beyond the stream"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.file);
        // Starting from a one-sheet workbook named Kept lets the check at the end of the loop
        // prove that a failed load changes nothing.
        xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Kept"));
        const xls::Result r = wb.load(readerFixture(c.file));
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_EQ(r.error.kind, c.kind) << c.file << ": " << r.error.message.toStdString();
        EXPECT_TRUE(r.error.message.contains(QLatin1String(c.mentions)))
            << c.file << ": " << r.error.message.toStdString();
        // A message that names its record must not repeat the word record.
        EXPECT_FALSE(r.error.message.contains(QLatin1String("record record")))
            << r.error.message.toStdString();
        // Only what is named is a workbook of Excel.
        if (QByteArray(c.file).endsWith("zip_named.xls") || QByteArray(c.file).startsWith("ods")) {
            EXPECT_FALSE(r.error.message.contains(QLatin1String("Excel 2007"))) << c.file;
        }
        // A failed load leaves the workbook as it was.
        EXPECT_EQ(wb.sheetNames(), QStringList{QStringLiteral("Kept")}) << c.file;
    }
}

TEST(Reader, RecordErrorsNameTheirOffsetAndRecord) {
    xls::Workbook wb;
    const xls::Result r = wb.load(readerFixture("sst_index_out_of_range.xls"));
    ASSERT_FALSE(r.ok);
    // The error carries the failing record's code and stream offset, and the message prints the
    // same offset.
    EXPECT_EQ(r.error.record, 0x00FD);
    EXPECT_GT(r.error.offset, 0);
    EXPECT_TRUE(r.error.message.contains(QStringLiteral("offset %1").arg(r.error.offset)))
        << r.error.message.toStdString();
}

TEST(Reader, MissingFileIsAnError) {
    xls::Workbook wb;
    const xls::Result r = wb.load(readerFixture("no_such_file.xls"));
    EXPECT_EQ(r.error.kind, xls::ErrorKind::FileNotReadable);
    EXPECT_TRUE(r.error.message.contains(QLatin1String("no_such_file.xls")));
}

// Each record is written as its code and then its data length, each two bytes low byte first,
// followed by the data; for example code 0x000A with no data gives the bytes 0A 00 00 00.
void appendRecord(QByteArray& out, std::uint16_t code, const QByteArray& data) {
    const char head[4] = {char(code & 0xFF), char(code >> 8), char(data.size() & 0xFF),
                          char(data.size() >> 8)};
    out.append(head, 4);
    out.append(data);
}

// Packs 16-bit words low byte first, so le({0x0600}) gives the bytes 00 06.
QByteArray le(std::initializer_list<std::uint16_t> words) {
    QByteArray b;
    for (std::uint16_t w : words)
        b.append(char(w & 0xFF)).append(char(w >> 8));
    return b;
}

// Thousands of tiny sheets, each with one cell in the far corner, would need gigabytes.
TEST(Reader, FarCellsInATinyFileAreRefused) {
    const int sheets = 2000;
    QByteArray globals, body;
    // The globals open with a 0x0809 record whose second word is 0x0005; each sheet's own 0x0809
    // uses 0x0010 instead.
    appendRecord(globals, 0x0809, le({0x0600, 0x0005, 0, 0, 0, 0, 0, 0}));
    QList<qsizetype> offsets;
    for (int i = 0; i < sheets; ++i) {
        // Remembers where each 0x0085 record's data begins (past its 4-byte header), because its
        // first four bytes must later hold the stream position of that sheet.
        offsets << globals.size() + 4;
        // The data is six zero bytes, then a name length of 2, a zero byte, and the name S
        // followed by the last digit of i.
        appendRecord(globals, 0x0085, le({0, 0, 0}) + QByteArray("\x02\x00S", 3) + char('0' + i % 10));
    }
    appendRecord(globals, 0x000A, {});
    QByteArray stream = globals;
    for (int i = 0; i < sheets; ++i) {
        const qsizetype at = stream.size();
        for (int k = 0; k < 4; ++k)
            stream[offsets[i] + k] = char((at >> (8 * k)) & 0xFF);
        appendRecord(stream, 0x0809, le({0x0600, 0x0010, 0, 0, 0, 0, 0, 0}));
        // A single 0x0201 record at row 0xFFFF and column 0x00FF, the far corner, so every sheet
        // spans the whole grid even though the file is tiny.
        appendRecord(stream, 0x0201, le({0xFFFF, 0x00FF, 15}));
        appendRecord(stream, 0x000A, {});
    }
    QByteArray file;
    // writeWorkbookFile wraps the bare record stream in a container file so that loadFromBytes can
    // read it like a saved workbook.
    ASSERT_TRUE(xls::container::writeWorkbookFile(stream, file).ok);
    xls::Workbook wb;
    const xls::Result r = wb.loadFromBytes(file);
    EXPECT_EQ(r.error.kind, xls::ErrorKind::DamagedRecords);
    EXPECT_TRUE(r.error.message.contains(QLatin1String("more memory"))) << r.error.message.toStdString();
}

// Cells of a row that come apart (another row between them, a column before one read already, one
// cell twice) all land where they belong.
TEST(Reader, CellsOfARowInAnyOrder) {
    QByteArray stream;
    appendRecord(stream, 0x0809, le({0x0600, 0x0005, 0, 0, 0, 0, 0, 0}));
    // The same offset patch as above, for a single sheet: the sheet's records start right after
    // the globals end.
    const qsizetype at = stream.size() + 4;
    appendRecord(stream, 0x0085, le({0, 0, 0}) + QByteArray("\x01\x00S", 3));
    appendRecord(stream, 0x000A, {});
    for (int k = 0; k < 4; ++k)
        stream[at + k] = char((stream.size() >> (8 * k)) & 0xFF);
    appendRecord(stream, 0x0809, le({0x0600, 0x0010, 0, 0, 0, 0, 0, 0}));
    const struct {
        std::uint16_t row, col, value;
    } cells[] = {{1, 1, 2}, {0, 0, 9}, {1, 0, 3}, {2, 5, 4}, {1, 3, 5}, {0, 0, 1}, {1, 2, 6}};
    for (const auto& c : cells) {
        // The integer form of an RK value: the number is shifted left two bits with bit 1 set, so
        // 6 becomes 26.
        const std::uint32_t rk = std::uint32_t(c.value) << 2 | 2;
        appendRecord(stream, 0x027E,
                     le({c.row, c.col, 15, std::uint16_t(rk & 0xFFFF), std::uint16_t(rk >> 16)}));
    }
    appendRecord(stream, 0x000A, {});
    QByteArray file;
    ASSERT_TRUE(xls::container::writeWorkbookFile(stream, file).ok);
    xls::Workbook wb;
    ASSERT_TRUE(wb.loadFromBytes(file).ok);
    const xls::Sheet& s = wb.sheet(0);
    const struct {
        int row, col;
        const char* text;
    } shown[] = {{0, 0, "1"}, {1, 0, "3"}, {1, 1, "2"}, {1, 2, "6"},
                 {1, 3, "5"}, {2, 5, "4"}, {0, 1, ""},  {2, 0, ""}};
    for (const auto& c : shown)
        EXPECT_EQ(s.text(c.row, c.col), QLatin1String(c.text)) << c.row << "," << c.col;
    EXPECT_EQ(s.lastRow(), 2);
    EXPECT_EQ(s.lastCol(), 5);
}

// One changed row number in a cell record, past the sheet's own dimensions, is damage: such a file
// must not read as tens of thousands of records without a word.
TEST(Reader, ARowBeyondTheSheetsDimensionsIsDamage) {
    xls::Workbook peer;
    ASSERT_TRUE(peer.load(QStringLiteral(QE_TEST_DATA_DIR "/fixtures/calc_job.xls")).ok);
    QByteArray file, stream;
    ASSERT_TRUE(peer.toBytes(file).ok);
    ASSERT_TRUE(xls::container::readWorkbookStream(file, stream).ok);
    // The first record of each code in the data sheet, which begins at the first BOF after the globals.
    QMap<int, qsizetype> first;
    int bofs = 0;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int code = quint8(stream[at]) | quint8(stream[at + 1]) << 8;
        const int len = quint8(stream[at + 2]) | quint8(stream[at + 3]) << 8;
        if (code == 0x0809) ++bofs;
        // Only records after the second 0x0809 are noted, and the scan stops at the third, so only
        // the first sheet after the globals is searched.
        if (bofs == 2 && !first.contains(code)) first[code] = at;
        if (bofs == 3) break;
        at += 4 + len;
    }
    const struct {
        int code;
        int row;
    } cases[] = {{0x00FD, 41006}, {0x00BD, 63743}, {0x027E, 63743}, {0x0006, 41006}, {0x0201, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(first.contains(c.code));
        QByteArray damaged = stream;
        // Adding 4 skips the record header; the row goes in low byte first.
        damaged[first[c.code] + 4] = char(c.row & 0xFF);
        damaged[first[c.code] + 5] = char(c.row >> 8);
        QByteArray bad;
        ASSERT_TRUE(xls::container::writeWorkbookFile(damaged, bad).ok);
        xls::Workbook wb;
        const xls::Result r = wb.loadFromBytes(bad);
        EXPECT_EQ(r.error.kind, xls::ErrorKind::DamagedRecords) << r.error.message.toStdString();
        EXPECT_TRUE(r.error.message.contains(QStringLiteral("row %1").arg(c.row + 1)) &&
                    r.error.message.contains(QLatin1String("beyond the sheet's dimensions")))
            << r.error.message.toStdString();
    }
    xls::Workbook good;
    // The unpatched file still loads, so each refusal above comes from the patched row alone.
    EXPECT_TRUE(good.loadFromBytes(file).ok);
}

// Every prefix of a good file is refused cleanly or read; none crashes or hangs.
TEST(Reader, EveryTruncationOfAGoodFileIsHandled) {
    QFile f(readerFixture("handmade_cells.xls"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    // Tries every 97th prefix, from the empty input up to just short of the whole file; none may
    // load, and each must fail with a typed error rather than crash or hang.
    for (qsizetype n = 0; n < good.size(); n += 97) {
        xls::Workbook wb;
        const xls::Result r = wb.loadFromBytes(good.left(n));
        EXPECT_FALSE(r.ok) << n;
        EXPECT_NE(r.error.kind, xls::ErrorKind::None) << n;
    }
}

} // namespace
