// Tests of Brelvane's Join on temporary workbooks, read back with an independent reader (xlrd):
// rows below the template's header, the source name column, text cells, continuation sheets,
// failed Joins that leave nothing behind, and the template found beside the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "tools/brelvane/workbookjoiner.h"

namespace {

using dialogs::MsgType;
constexpr int kName = WorkbookJoiner::kSourceNameCol;

// One sheet as xlrd reads it.
struct XSheet {
    QString name;
    QJsonArray rows;
    QJsonObject widths;

    int rowCount() const { return int(rows.size()); }
    QJsonArray cell(int r, int c) const {
        if (r >= rowCount()) return {};
        return rows[r].toObject().value(QString::number(c)).toArray();
    }
    QString kind(int r, int c) const { return cell(r, c).isEmpty() ? QString() : cell(r, c)[0].toString(); }
    QString text(int r, int c) const { return cell(r, c).isEmpty() ? QString() : cell(r, c)[1].toString(); }
};

// Reads a workbook with xlrd; fails the test when xlrd cannot. Without formatting no widths are read.
QList<XSheet> readBack(const QString& path, bool formatting = true) {
    QStringList args = {QE_TEST_DATA_DIR "/dump_xls.py"};
    if (!formatting) args.append("--plain");
    args.append(path);
    QProcess python;
    python.start("/usr/bin/python3", args);
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        ADD_FAILURE() << "xlrd failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    const QJsonObject book =
        QJsonDocument::fromJson(python.readAllStandardOutput()).object().value(path).toObject();
    if (book.contains("error")) ADD_FAILURE() << book.value("error").toString().toStdString();
    QList<XSheet> out;
    for (const QJsonValue& s : book.value("sheets").toArray())
        out.append({s["name"].toString(), s["rows"].toArray(), s["widths"].toObject()});
    return out;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Brelvane : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The template: a header row on "Data" and the other sheets of a job workbook.
        xls::Workbook t = xls::Workbook::createEmpty("Data");
        ASSERT_TRUE(t.addSheet("Indices"));
        ASSERT_TRUE(t.addSheet("OrphanImages"));
        t.sheet(0).setText(0, 0, "Culture");
        t.sheet(0).setText(0, kName, "Source workbook");
        t.sheet(1).setText(0, 0, "Bearbeiter");
        ASSERT_TRUE(t.save(templatePath_));
    }

    // An input workbook: a header row, then rows of texts (a text "#n" becomes the number n).
    QString makeInput(const QString& name, const QList<QStringList>& rows) {
        xls::Workbook b = xls::Workbook::createEmpty("Sheet1");
        b.sheet(0).setText(0, 0, "Header");
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QString v = rows[r][c];
                if (v.startsWith(u'#'))
                    b.sheet(0).setNumber(r + 1, c, v.mid(1).toDouble());
                else
                    b.sheet(0).setText(r + 1, c, v);
            }
        const QString p = dir_.filePath(name);
        EXPECT_TRUE(b.save(p));
        return p;
    }
    // n data rows of one text column, "<tag>1" ... "<tag>n".
    QString makeRows(const QString& name, const QString& tag, int n) {
        QList<QStringList> rows;
        for (int i = 1; i <= n; ++i)
            rows.append({tag + QString::number(i), "x"});
        return makeInput(name, rows);
    }

    QTemporaryDir dir_;
    const QString templatePath_ = dir_.filePath("QuillanorEntry.Header.xls");
    const QString outputPath_ = dir_.filePath("out/co-worker/Joined.xls");
    dialogs::ScriptedMessages messages_;
    WorkbookJoiner joiner_{outputPath_, messages_};
};

TEST(SplitRowIndex, SheetsOf64000Rows) {
    struct Case {
        std::uint32_t v, sheet, row;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{63999, 0, 63999}, Case{64000, 1, 0}, Case{64001, 1, 1},
                          Case{128000, 2, 0}, Case{0xFFFFFFFFu, 67108, 55295}}) {
        std::uint32_t sheet = 99, row = 99;
        WorkbookJoiner::SplitRowIndex(c.v, sheet, row);
        EXPECT_EQ(sheet, c.sheet) << c.v;
        EXPECT_EQ(row, c.row) << c.v;
    }
}

TEST_F(Brelvane, StartWritesTheTemplateCopyAndJoinWithoutDropWritesItProtected) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    EXPECT_TRUE(messages_.shown().empty());
    // At start the file is the template as it is; the protection comes with the next write.
    xls::Workbook start;
    ASSERT_TRUE(start.load(outputPath_));
    EXPECT_EQ(start.sheetNames(), QStringList({"Data", "Indices", "OrphanImages"}));
    for (int i = 0; i < start.sheetCount(); ++i)
        EXPECT_EQ(start.sheet(i).protectionFlags(), 0) << i;
    EXPECT_EQ(start.sheet(0).text(0, 0), "Culture");

    ASSERT_TRUE(QFile::remove(outputPath_));
    ASSERT_TRUE(joiner_.Join());
    const QList<XSheet> back = readBack(outputPath_);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].rowCount(), 1);
    EXPECT_EQ(back[1].text(0, 0), "Bearbeiter");
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].type, MsgType::Information);
    EXPECT_EQ(messages_.shown()[0].text, "0 rows were joined into \"" + outputPath_ + "\".");
    xls::Workbook joined;
    ASSERT_TRUE(joined.load(outputPath_));
    ASSERT_EQ(joined.sheetCount(), 3);
    for (int i = 0; i < joined.sheetCount(); ++i)
        EXPECT_EQ(joined.sheet(i).protectionFlags(), xls::ProtectAll) << i;
}

TEST_F(Brelvane, JoinsRowsBelowTheHeaderWithTheSourceNameAndAgainOnTheNextJoin) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    const QString three = makeRows("three.xls", "a", 3);
    const QString five = makeRows("five.xls", "b", 5);
    joiner_.DropFiles({three, five});
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 8);
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].type, MsgType::Information);
    EXPECT_EQ(messages_.shown()[0].text, "8 rows were joined into \"" + outputPath_ +
                                             "\".\nthree.xls: 3 rows, rows 2 to 4 of sheet \"Data\"\n"
                                             "five.xls: 5 rows, rows 5 to 9 of sheet \"Data\"");
    // Joining them again is asked for each.
    messages_.answer({dialogs::Button::Yes, dialogs::Button::Yes});
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 16);
    EXPECT_EQ(messages_.pendingAnswers(), 0u);
    ASSERT_EQ(messages_.shown().size(), 4u);
    EXPECT_TRUE(messages_.shown()[1].text.contains(three));
    EXPECT_TRUE(messages_.shown()[3].text.startsWith("8 rows were joined"));
    EXPECT_EQ(messages_.unexpected(), 0);

    const QList<XSheet> back = readBack(outputPath_);
    ASSERT_EQ(back.size(), 3);
    const XSheet& data = back[0];
    ASSERT_EQ(data.rowCount(), 17);
    EXPECT_EQ(data.text(0, 0), "Culture");
    struct Row {
        int row;
        const char* first;
        const char* source;
    };
    for (const Row& r : {Row{1, "a1", "three.xls"}, Row{3, "a3", "three.xls"}, Row{4, "b1", "five.xls"},
                         Row{8, "b5", "five.xls"}, Row{9, "a1", "three.xls"}, Row{16, "b5", "five.xls"}}) {
        EXPECT_EQ(data.text(r.row, 0), r.first) << r.row;
        EXPECT_EQ(data.text(r.row, 1), "x") << r.row;
        EXPECT_EQ(data.text(r.row, kName), r.source) << r.row;
    }
    // Columns are sized to their content: the name column is wider than its default.
    EXPECT_TRUE(data.widths.contains(QString::number(kName)));
}

// Pressing Join twice, or dropping a workbook twice, never doubles its rows unasked.
TEST_F(Brelvane, EachWorkbookIsJoinedOncePerJoinAndAgainOnlyWhenTheUserSaysSo) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    const QString three = makeRows("three.xls", "a", 3);
    const QString two = makeRows("two.xls", "b", 2);
    joiner_.DropFiles({three, three, dir_.filePath("./three.xls")});
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 3);

    // The second Join of the same drop: "No" keeps the rows once.
    joiner_.DropFiles({two, three});
    messages_.answer({dialogs::Button::No});
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 5);
    EXPECT_EQ(messages_.pendingAnswers(), 0u);
    EXPECT_EQ(messages_.shown().back().text,
              "2 rows were joined into \"" + outputPath_ +
                  "\".\ntwo.xls: 2 rows, rows 5 to 6 of sheet \"Data\"\nthree.xls: in the joined workbook "
                  "already, not joined again");
    // A question closed without an answer joins nothing twice either; so does the joined workbook
    // dropped onto itself.
    joiner_.DropFiles({three, outputPath_});
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 5);
    EXPECT_EQ(messages_.unexpected(), 2);

    const QList<XSheet> back = readBack(outputPath_);
    ASSERT_FALSE(back.isEmpty());
    ASSERT_EQ(back[0].rowCount(), 6);
    EXPECT_EQ(back[0].text(3, 0), "a3");
    EXPECT_EQ(back[0].text(4, 0), "b1");
}

TEST_F(Brelvane, CellsBecomeTextCellsOfTheirDisplayedText) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    // One input from our writer (a single used column) and one from xlwt.
    const QString single = makeInput("single.xls", {{"#42"}, {"only"}});
    const QString fromXlwt = dir_.filePath("xlwt.xls");
    QProcess python;
    python.start("/usr/bin/python3", {QE_TEST_DATA_DIR "/write_xls.py", fromXlwt});
    ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    joiner_.DropFiles({single, fromXlwt});
    ASSERT_TRUE(joiner_.Join());

    const QList<XSheet> back = readBack(outputPath_);
    ASSERT_FALSE(back.isEmpty());
    const XSheet& data = back[0];
    ASSERT_EQ(data.rowCount(), 5);
    struct Cell {
        int row, col;
        const char* text;
    };
    for (const Cell& c : {Cell{1, 0, "42"}, Cell{2, 0, "only"}, Cell{3, 0, "Urnfield"}, Cell{3, 1, "12"},
                          Cell{3, 2, "3.5"}, Cell{3, 3, "TRUE"}, Cell{4, 2, "0.25"}, Cell{4, 3, "FALSE"},
                          Cell{1, kName, "single.xls"}, Cell{4, kName, "xlwt.xls"}}) {
        EXPECT_EQ(data.kind(c.row, c.col), "s") << c.row << "," << c.col;
        EXPECT_EQ(data.text(c.row, c.col), c.text) << c.row << "," << c.col;
    }
    // The input's other sheets are not joined.
    for (const XSheet& s : back)
        for (int r = 0; r < s.rowCount(); ++r)
            EXPECT_NE(s.text(r, 0), "not joined");
}

// Job workbooks that users saved in LibreOffice Calc and Gnumeric: every joined cell is the text
// the program showed (texts in many scripts, a text of 9300 characters, formula results, dates).
TEST_F(Brelvane, JobWorkbooksSavedByLibreOfficeAndGnumericAreJoinedAsTheyShowThem) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    const QString fixtures = QStringLiteral(QE_SOURCE_DIR "/tests/platform/xls/fixtures/");
    QStringList inputs;
    for (const char* program : {"calc", "gnumeric"}) {
        inputs << dir_.filePath(QLatin1String(program) + ".xls");
        ASSERT_TRUE(QFile::copy(fixtures + program + "_job.xls", inputs.back()));
    }
    joiner_.DropFiles(inputs);
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 28);

    const QList<XSheet> back = readBack(outputPath_, false);
    ASSERT_FALSE(back.isEmpty());
    const XSheet& data = back[0];
    ASSERT_EQ(data.rowCount(), 29);
    int row = 1;
    for (const char* program : {"calc", "gnumeric"}) {
        QFile f(fixtures + program + "_job.json");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonArray shown = QJsonDocument::fromJson(f.readAll()).object().value("Data").toArray();
        ASSERT_EQ(shown.size(), 15) << program;
        for (int r = 1; r < shown.size(); ++r, ++row) {
            const QJsonArray cells = shown[r].toArray();
            for (int c = 0; c < cells.size(); ++c)
                if (c != kName) {
                    EXPECT_EQ(data.text(row, c), cells[c].toString()) << program << " " << r << "," << c;
                }
            EXPECT_EQ(data.text(row, kName), QLatin1String(program) + ".xls");
        }
    }
}

TEST_F(Brelvane, AFailedJoinLeavesTheFileAndNoRowsBehind) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    const QString good = makeRows("good.xls", "g", 2);
    QFile junk(dir_.filePath("notes.xls"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("plain text, no workbook");
    junk.close();
    const QByteArray before = bytesOf(outputPath_);

    for (const QString& bad : {dir_.filePath("missing.xls"), junk.fileName(), dir_.path()}) {
        SCOPED_TRACE(bad.toStdString());
        const std::size_t shown = messages_.shown().size();
        joiner_.DropFiles({good, bad});
        EXPECT_FALSE(joiner_.Join());
        ASSERT_EQ(messages_.shown().size(), shown + 1);
        EXPECT_EQ(messages_.shown().back().type, MsgType::Error);
        EXPECT_EQ(bytesOf(outputPath_), before);
        EXPECT_EQ(joiner_.rowsDone(), 0);
    }

    joiner_.DropFiles({good});
    ASSERT_TRUE(joiner_.Join());
    const QList<XSheet> back = readBack(outputPath_);
    ASSERT_FALSE(back.isEmpty());
    EXPECT_EQ(back[0].rowCount(), 3);
    EXPECT_EQ(back[0].text(1, 0), "g1");
}

TEST_F(Brelvane, RowsBeyondTheFirstSheetGoToContinuationSheetsNotToTheTemplatesOthers) {
    ASSERT_TRUE(joiner_.CreateFile(templatePath_));
    // 64001 data rows: the 64000th lands in row 0 of the first continuation sheet.
    xls::Workbook big = xls::Workbook::createEmpty("Sheet1");
    big.sheet(0).setText(0, 0, "Header");
    for (int r = 1; r <= 64001; ++r)
        big.sheet(0).setInteger(r, 0, r);
    const QString bigPath = dir_.filePath("big.xls");
    ASSERT_TRUE(big.save(bigPath));
    joiner_.DropFiles({bigPath});
    ASSERT_TRUE(joiner_.Join());
    EXPECT_EQ(joiner_.rowsDone(), 64001);
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_TRUE(messages_.shown()[0].text.endsWith(
        "big.xls: 64001 rows, rows 2 to 64000 of sheet \"Data\", rows 1 to 2 of sheet \"Data 2\""))
        << messages_.shown()[0].text.toStdString();

    const QList<XSheet> back = readBack(outputPath_, false);
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[0].name, "Data");
    EXPECT_EQ(back[0].rowCount(), 64000);
    EXPECT_EQ(back[0].text(63999, 0), "63999");
    EXPECT_EQ(back[1].name, "Indices");
    EXPECT_EQ(back[1].rowCount(), 1);
    EXPECT_EQ(back[1].text(0, 0), "Bearbeiter");
    EXPECT_EQ(back[2].rowCount(), 0);
    EXPECT_EQ(back[3].name, "Data 2");
    EXPECT_EQ(back[3].text(0, 0), "64000");
    EXPECT_EQ(back[3].text(1, 0), "64001");
    EXPECT_EQ(back[3].text(1, kName), "big.xls");

    xls::Workbook reread;
    ASSERT_TRUE(reread.load(outputPath_));
    EXPECT_EQ(reread.sheet(3).protectionFlags(), xls::ProtectAll);
}

TEST_F(Brelvane, AMissingTemplateIsReportedAndJoinWritesNothing) {
    EXPECT_FALSE(joiner_.CreateFile(dir_.filePath("no-template.xls")));
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_EQ(messages_.shown()[0].type, MsgType::Error);
    EXPECT_TRUE(messages_.shown()[0].text.contains("no-template.xls"));
    joiner_.DropFiles({makeRows("in.xls", "a", 1)});
    EXPECT_FALSE(joiner_.Join());
    EXPECT_EQ(messages_.shown().size(), 2u);
    EXPECT_FALSE(QFile::exists(outputPath_));
}

TEST(BrelvaneTemplate, FoundInTheRootsParamsFolderWhateverTheCase) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath("Programm")));
    ASSERT_TRUE(QDir().mkpath(root.filePath("Params")));
    QFile t(root.filePath("Params/QuillanorEntry.Header.xls"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    const QString program = root.filePath("Programm/Brelvane");
    EXPECT_EQ(WorkbookJoiner::rootDirOf(program), QDir::cleanPath(root.path()));
    EXPECT_EQ(QFileInfo(WorkbookJoiner::templatePathFor(program)).canonicalFilePath(),
              QFileInfo(t.fileName()).canonicalFilePath());
}

} // namespace
