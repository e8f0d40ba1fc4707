// Tests of the administrator's tools on small jobs in the FlatEntry layout: the marks of missing
// images and duplicates, the list of missing plates and figures, the sub-plate letters with their
// image moves, the moves into the FlatAdmin and image-database layouts with the stamp, and the
// record the mask shows afterwards.
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include "edit_fixture.h"
#include "platform/files/files.h"

// Readable failure output of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace masktest;

namespace {

// Every file below folder, relative to it.
QStringList adminFilesBelow(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

class AdminTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        store.settings.Config.StandardUser = false; // the administrator's role
        store.settings.Config.LastFoundPictureNameMode = pnmFlatEntry;
        store.jobs.CurrentJob.CountMode = 1;
    }
    // rec() with some fields changed.
    static storetest::Row with(storetest::Row row, std::initializer_list<std::pair<int, QString>> fields) {
        for (const auto& [field, value] : fields)
            row[std::size_t(field - 1)] = value;
        return row;
    }
    void edit(const std::vector<storetest::Row>& rows) {
        open(rows);
        tmask.EditRadioButtonClick();
        dialogsShown = dialogs::ScriptedMessages{};
    }
    QString disk(int record, int col, int sheet = 0) const {
        return storetest::readBook(path("job.xls")).sheet(sheet).text(record, col - 1);
    }
    // The FlatAdmin layout below the temporary folder that edit mode derives.
    QString flatAdmin(const QString& name = {}) const {
        return files::withTrailingSep(store.settings.FlatDir) + name;
    }
    QString lastMessage() const {
        return dialogsShown.texts().isEmpty() ? QString() : dialogsShown.texts().last();
    }
};

TEST_F(AdminTest, TheAdministratorsRoleShowsTheGroupInEditMode) {
    const char* tools[] = {"AdministrationGroupBox", "DataErrors",       "DeleteDoubles",
                           "MissingFiguresButton1",  "CreateSubplates",  "Move2FlatButton1",
                           "Move2QuillanorButton1",  "OnlyStampCheckBox"};
    // The role decides, not a co-worker's name.
    store.settings.Config.StandardUser = true;
    store.settings.Params.User = "Administrator";
    for (const char* name : tools)
        tmask.controls[name].visible = false;
    edit({rec(1, "A", 7, 1)});
    for (const char* name : tools)
        EXPECT_FALSE(tmask.controls[name].visible) << name;
    store.settings.Config.StandardUser = false;
    tmask.EditRadioButtonClick();
    for (const char* name : tools) {
        EXPECT_TRUE(tmask.controls[name].visible) << name;
        EXPECT_TRUE(tmask.controls[name].enabled) << name;
    }
}

TEST_F(AdminTest, DataErrorsMarkMissingImagesClearOldMarksAndKeepStamps) {
    edit(
        {with(rec(1, "A", 7, 1), {{2, "'Error double"}}), rec(2, "A", 7, 2),
         with(rec(3, "A", 7, 3), {{2, "'Error n.f."}, {61, "'Boss"}, {62, "'01.02.2024"}, {63, "'10:00:00"}}),
         with(rec(4, "A", 7, 4), {{2, "'Error n.f."}, {61, "'old/path.gif"}})});
    touch(imageOf("A", 7, 1));
    touch(imageOf("A", 7, 4));

    ASSERT_TRUE(tmask.DataErrorsClick());
    EXPECT_EQ(lastMessage(), "Errors found: \nbefore:3\nafter: 2\n50%");
    const std::tuple<int, QString, QString> expected[] = {
        {1, "", ""},
        {2, "Error n.f.", imageOf("A", 7, 2)}, // where the layout of the images found expects it
        {3, "Error n.f.", "Boss"},             // a stamp is no path: it stays
        {4, "", ""},
    };
    for (const auto& [record, mark, col61] : expected) {
        EXPECT_EQ(disk(record, 2), mark) << record;
        EXPECT_EQ(disk(record, 61), col61) << record;
    }
    EXPECT_EQ(disk(3, 62), "01.02.2024");

    // A second run finds before what the first left.
    ASSERT_TRUE(tmask.DataErrorsClick());
    EXPECT_EQ(lastMessage(), "Errors found: \nbefore:2\nafter: 2\n50%");

    // A share that is no whole number is written in full.
    QFile::remove(imageOf("A", 7, 4));
    tmask.DataErrorsClick();
    EXPECT_EQ(lastMessage(), "Errors found: \nbefore:2\nafter: 3\n75%");
    touch(imageOf("A", 7, 4));
    QFile::remove(imageOf("A", 7, 1));
    edit({rec(1, "A", 7, 1), rec(2, "A", 7, 2), rec(3, "A", 7, 3)});
    touch(imageOf("A", 7, 3));
    tmask.DataErrorsClick();
    EXPECT_EQ(lastMessage(), "Errors found: \nbefore:0\nafter: 2\n66.6666666666667%");
}

TEST_F(AdminTest, OnAJobWithoutRecordsEveryToolEndsAndFindsNothing) {
    edit({});
    using Tool = bool (TMask::*)();
    for (Tool tool :
         {&TMask::DataErrorsClick, &TMask::MarkDoublesClick, &TMask::MissingPlatesAndFiguresClick,
          &TMask::CreateSubplatesClick, &TMask::Move2FlatButton1Click, &TMask::Move2QuillanorButton1Click})
        EXPECT_TRUE((tmask.*tool)());
    EXPECT_EQ(dialogsShown.texts(), QStringList({"Errors found: \nbefore:0\nafter: 0\n0%",
                                                 "Doubles found: \n0", "Missing Entries found: \n0"}));
    EXPECT_EQ(store.xls.RecordCount, 0u);
}

// Every tool tells how far it has come, never backwards, and ends at its total, so a window can
// show a long run and hide its bar at the end. 600 records cross the reporting step.
TEST_F(AdminTest, EveryToolReportsItsProgressToItsEnd) {
    std::vector<storetest::Row> rows;
    for (int n = 1; n <= 600; ++n)
        rows.push_back(rec(n, "A", 1 + n / 40, 1 + n % 40));
    edit(rows);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> told;
    tmask.AdminProgress = [&](std::uint32_t done, std::uint32_t total) { told.emplace_back(done, total); };
    using Tool = bool (TMask::*)();
    const std::pair<const char*, Tool> tools[] = {
        {"DataErrors", &TMask::DataErrorsClick},
        {"MarkDoubles", &TMask::MarkDoublesClick},
        {"MissingPlatesAndFigures", &TMask::MissingPlatesAndFiguresClick},
        {"CreateSubplates", &TMask::CreateSubplatesClick},
        {"Move2Flat", &TMask::Move2FlatButton1Click},
        {"Move2Quillanor", &TMask::Move2QuillanorButton1Click}};
    for (const auto& [name, tool] : tools) {
        told.clear();
        ASSERT_TRUE((tmask.*tool)()) << name;
        ASSERT_GE(told.size(), 3u) << name; // the start, a step on the way, the end
        EXPECT_EQ(told.front().first, 0u) << name;
        EXPECT_GE(told.front().second, 600u) << name;
        for (std::size_t k = 1; k < told.size(); ++k) {
            EXPECT_GE(told[k].first, told[k - 1].first) << name;
            EXPECT_EQ(told[k].second, told.front().second) << name;
        }
        EXPECT_EQ(told.back().first, told.back().second) << name;
    }
}

// The tools read every record; the mask shows (and an edit saves) the record it showed before.
TEST_F(AdminTest, AfterAToolTheShownRecordIsTheOneSavedByTheNextEdit) {
    edit({rec(1, "A", 7, 1), rec(2, "A", 7, 2), rec(3, "A", 7, 3)});
    touch(imageOf("A", 7, 1));
    touch(imageOf("A", 7, 3));
    tmask.controls["RecordEdit"].text = "2";
    tmask.GotoButtonClick();
    ASSERT_EQ(shownFigure(), 2);

    using Tool = bool (TMask::*)();
    for (Tool tool :
         {&TMask::DataErrorsClick, &TMask::MarkDoublesClick, &TMask::MissingPlatesAndFiguresClick,
          &TMask::CreateSubplatesClick, &TMask::Move2FlatButton1Click, &TMask::Move2QuillanorButton1Click}) {
        ASSERT_TRUE((tmask.*tool)());
        EXPECT_EQ(store.xls.CurrentRow, 2u);
        EXPECT_EQ(store.xls.GetRowOfSortPosition(store.xls.RecordPosition), 2u);
        EXPECT_EQ(shownFigure(), 2);
        EXPECT_EQ(store.records.ShownDataSet, store.records.ActualDataSet);
        EXPECT_EQ(tmask.controls["Abb1Edit"].text, "02");
        EXPECT_TRUE(tmask.MaskUnchanged);
    }
    tmask.controls["KommentarEdit"].text = "checked";
    tmask.KommentarEditChange();
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(disk(2, 51), "checked");
    EXPECT_EQ(disk(2, 2), "Error n.f."); // the mark of this record, not that of the last one read
    EXPECT_EQ(disk(2, 40), "2");
    EXPECT_EQ(disk(3, 51), "");
}

// Every tool leaves the mode of the last image found (which names new entries) as looking up the
// image of every record it walks leaves it, also those that never use the images.
TEST_F(AdminTest, AfterAToolTheLastFoundModeIsThatOfTheLastImageFound) {
    edit({rec(1, "A", 7, 1), rec(2, "A", 7, 2), rec(3, "A", 7, 3)});
    touch(imageOf("A", 7, 1));
    touch(flatAdmin("A/T007.02.gif"));
    tmask.controls["RecordEdit"].text = "3"; // its image is missing: showing it changes nothing
    tmask.GotoButtonClick();

    using Tool = bool (TMask::*)();
    for (Tool tool : {&TMask::DataErrorsClick, &TMask::MarkDoublesClick, &TMask::MissingPlatesAndFiguresClick,
                      &TMask::CreateSubplatesClick}) {
        store.settings.Config.LastFoundPictureNameMode = pnmOld;
        ASSERT_TRUE((tmask.*tool)());
        EXPECT_EQ(store.settings.Config.LastFoundPictureNameMode, pnmFlatAdmin);
        EXPECT_EQ(store.settings.Config.PictureNameMode, pnmNotFound); // the shown record's
    }
}

TEST_F(AdminTest, DoublesAreNeighboursOfTheQuoteOrderEqualInTheCompareFields) {
    edit({rec(1, "A", 7, 1), rec(2, "A", 7, 1), rec(3, "A", 7, 2), rec(4, "A", 7, 1),
          with(rec(5, "A", 7, 2), {{fld::Abb2, "3"}})});
    ASSERT_TRUE(tmask.MarkDoublesClick());
    EXPECT_EQ(lastMessage(), "Doubles found: \n2");
    EXPECT_EQ(store.xls.SortOrder[0], soQuote);
    EXPECT_EQ(tmask.controls["SortiertNach"].text, "Zitat");
    // Three equal neighbours give two marks (never the first); the last figure tells 3 and 5 apart.
    QStringList marks;
    for (int r = 1; r <= 5; ++r)
        marks << disk(r, 3);
    EXPECT_EQ(marks.count("Error double"), 2);
    EXPECT_EQ(marks[2], "");
    EXPECT_EQ(marks[4], "");
    // The last record of the order is the previous entry.
    EXPECT_EQ(store.records.PreviousDataSet.Field[fld::Abb1], "02");

    store.jobs.CurrentJob.CountMode = 0;
    tmask.MarkDoublesClick();
    EXPECT_EQ(store.xls.SortOrder[0], soQuoteByComplex);
    EXPECT_EQ(lastMessage(), "Doubles found: \n2");
}

TEST_F(AdminTest, MissingPlatesAndFiguresAreListedInTheOrphanSheet) {
    edit({rec(1, "A", 1, 1), rec(2, "Q", 4, 1), rec(3, "Q", 5, 1), rec(4, "Q", 8, 1), rec(5, "Q", 8, 4),
          with(rec(6, "Q", 20, 1), {{fld::Prefix, "'U"}}), rec(7, "R", 1, 1), rec(8, "R", 3, 1)});
    ASSERT_TRUE(tmask.MissingPlatesAndFiguresClick());
    EXPECT_EQ(lastMessage(), "Missing Entries found: \n7");
    EXPECT_EQ(store.xls.SortOrder[0], soQuote);
    struct Row {
        const char* kind;
        const char* quote;
        const char* plate;
        const char* figure;
    };
    const Row rows[] = {
        {"Error missing plates", "Q", "1", "1"}, {"Error missing plates", "Q", "2", "1"},
        {"Error missing plates", "Q", "3", "1"}, {"Error missing plate", "Q", "6", "1"},
        {"Error missing plate", "Q", "7", "1"},  {"Error missing figure", "Q", "8", "2"},
        {"Error missing figure", "Q", "8", "3"}, {"", "", "", ""},
    };
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const int r = i + 1;
        EXPECT_EQ(disk(r, 2, 2), rows[i].kind) << r;
        EXPECT_EQ(disk(r, fld::Zitat, 2), rows[i].quote) << r;
        EXPECT_EQ(disk(r, fld::Tafel, 2), rows[i].plate) << r;
        EXPECT_EQ(disk(r, fld::Abb1, 2), rows[i].figure) << r;
    }
    // A copy of the record next to the gap: its other fields come along.
    EXPECT_EQ(disk(1, fld::Site, 2), "Hallstatt");
    EXPECT_EQ(storetest::readBook(path("job.xls")).sheet(2).value(1, fld::Tafel - 1).type,
              xls::CellType::Number);
}

TEST_F(AdminTest, SubplatesLetterThePlatesComplexesAndMoveTheirImages) {
    const auto complex = [](storetest::Row r, const char* number, const char* letter) {
        return with(std::move(r), {{fld::KomplexNr, number}, {fld::KomplexAlpha, letter}});
    };
    edit({complex(rec(1, "A", 7, 1), "12", "'a"), complex(rec(2, "A", 7, 2), "12", "'a"),
          complex(rec(3, "A", 7, 3), "13", "'"), complex(rec(4, "A", 7, 4), "14", "'"),
          complex(rec(5, "A", 7, 5), "15", "'"), complex(rec(6, "A", 8, 1), "16", "'"),
          complex(rec(7, "A", 8, 2), "16", "'"), complex(rec(8, "B", 8, 3), "17", "'")});
    const QString dir = path("images/Bea/02/A/");
    for (int f = 1; f <= 3; ++f)
        touch(imageOf("A", 7, f), QByteArray::number(f));
    touch(dir + "T007.04.png", "4");      // a PNG keeps its extension
    touch(dir + "T007D.05.gif", "other"); // the new name of figure 5 is taken
    touch(dir + "T007.05.gif", "5");
    touch(imageOf("A", 8, 1), "8.1");

    ASSERT_TRUE(tmask.CreateSubplatesClick());
    EXPECT_EQ(store.xls.SortOrder[0], soQuoteByComplex);
    const char* letters[] = {"A", "A", "B", "C", "", "", "", ""};
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(disk(r, fld::TafelAlpha), letters[r - 1]) << r;
    EXPECT_EQ(adminFilesBelow(dir),
              QStringList({"T007.05.gif", "T007A.01.gif", "T007A.02.gif", "T007B.03.gif", "T007C.04.png",
                           "T007D.05.gif", "T008.01.gif"}));
    EXPECT_EQ(contentOf(dir + "T007A.02.gif"), "2");
    EXPECT_EQ(contentOf(dir + "T007D.05.gif"), "other");
    // The record whose image could not take its name keeps its letter, and is named.
    ASSERT_FALSE(dialogsShown.texts().isEmpty());
    EXPECT_TRUE(lastMessage().startsWith("1 records kept their plate letter")) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(dir + "T007.05.gif"));

    // Once the name is free a second run letters it; the others stay as they are.
    QFile::remove(dir + "T007D.05.gif");
    tmask.CreateSubplatesClick();
    EXPECT_EQ(disk(5, fld::TafelAlpha), "D");
    EXPECT_EQ(contentOf(dir + "T007D.05.gif"), "5");
    EXPECT_EQ(disk(1, fld::TafelAlpha), "A");
}

TEST_F(AdminTest, TwentySevenComplexesGiveTheLastTheCharacterAfterZ) {
    std::vector<storetest::Row> rows;
    for (int c = 1; c <= 27; ++c)
        rows.push_back(
            with(rec(c, "A", 9, c), {{fld::KomplexNr, QString::number(c)}, {fld::KomplexAlpha, "'"}}));
    edit(rows);
    touch(imageOf("A", 9, 27), "last");
    tmask.CreateSubplatesClick();
    EXPECT_EQ(disk(1, fld::TafelAlpha), "A");
    EXPECT_EQ(disk(26, fld::TafelAlpha), "Z");
    EXPECT_EQ(disk(27, fld::TafelAlpha), "[");
    EXPECT_EQ(contentOf(path("images/Bea/02/A/T009[.27.gif")), "last");
}

TEST_F(AdminTest, FlatMoveNeverOverwritesAndWritesNothing) {
    edit({rec(1, "A", 7, 1), rec(2, "A", 7, 2), rec(3, "A", 7, 3), rec(4, "A", 7, 4)});
    touch(imageOf("A", 7, 1), "one");
    touch(imageOf("A", 7, 2), "two");
    touch(flatAdmin("A/T007.02.gif"), "flat two");
    touch(flatAdmin("A/T007.03.gif"), "three");
    const QByteArray before = contentOf(path("job.xls"));

    ASSERT_TRUE(tmask.Move2FlatButton1Click());
    EXPECT_EQ(adminFilesBelow(flatAdmin()), QStringList({"A/T007.01.gif", "A/T007.02.gif", "A/T007.03.gif"}));
    EXPECT_EQ(contentOf(flatAdmin("A/T007.01.gif")), "one");
    EXPECT_EQ(contentOf(flatAdmin("A/T007.02.gif")), "flat two");
    EXPECT_EQ(contentOf(imageOf("A", 7, 2)), "two"); // left where it was, and told
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 1)));
    EXPECT_TRUE(lastMessage().startsWith("1 images were left where they are")) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(imageOf("A", 7, 2)));
    EXPECT_EQ(contentOf(path("job.xls")), before);
}

TEST_F(AdminTest, DatabaseCopyStampsTheCopiedRecordsAndClearsTheirFlatImages) {
    const QString quillanor = path("quillanor/A/A/AT/Hallstatt/0012a/");
    store.settings.Config.AdministratorName = "Chief";
    edit({rec(1, "A", 7, 1), rec(2, "A", 7, 2), rec(3, "A", 7, 3), rec(4, "A", 7, 4),
          with(rec(5, "A", 7, 5), {{fld::Site, QString("'Hall") + QChar(1) + "statt"}})});
    touch(flatAdmin("A/T007.01.gif"), "one");        // FlatAdmin: copied, then the flat image goes
    touch(imageOf("A", 7, 2), "two");                // FlatEntry: copied, the original stays
    touch(quillanor + "A.T007.03.gif", "three");     // in the database already: no stamp
    touch(flatAdmin("A/T007.03.gif"), "flat three"); // ... and its flat copy goes
    touch(flatAdmin("A/T007.05.gif"), "five");       // no database name: kept, not stamped

    ASSERT_TRUE(tmask.Move2QuillanorButton1Click());
    EXPECT_EQ(adminFilesBelow(path("quillanor")),
              QStringList({"A/A/AT/Hallstatt/0012a/A.T007.01.gif", "A/A/AT/Hallstatt/0012a/A.T007.02.gif",
                           "A/A/AT/Hallstatt/0012a/A.T007.03.gif"}));
    EXPECT_EQ(contentOf(quillanor + "A.T007.01.gif"), "one");
    EXPECT_EQ(contentOf(quillanor + "A.T007.03.gif"), "three");
    EXPECT_EQ(adminFilesBelow(flatAdmin()), QStringList{"A/T007.05.gif"});
    EXPECT_TRUE(QDir(flatAdmin("A")).exists());
    EXPECT_EQ(contentOf(imageOf("A", 7, 2)), "two");

    const QRegularExpression date("^\\d\\d\\.\\d\\d\\.\\d{4}$"), time("^\\d\\d:\\d\\d:\\d\\d$");
    const bool stamped[] = {true, true, false, false, false};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(disk(r, 61), stamped[r - 1] ? "Chief" : "") << r;
        EXPECT_EQ(date.match(disk(r, 62)).hasMatch(), stamped[r - 1]) << r;
        EXPECT_EQ(time.match(disk(r, 63)).hasMatch(), stamped[r - 1]) << r;
    }
    EXPECT_TRUE(lastMessage().startsWith("1 images were not copied")) << lastMessage().toStdString();

    // OnlyStamp stamps the records whose image the database holds already.
    tmask.controls["OnlyStampCheckBox"].checked = true;
    tmask.Move2QuillanorButton1Click();
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(disk(r, 61), "Chief") << r;
    EXPECT_EQ(disk(4, 61), ""); // no image at all
    EXPECT_EQ(disk(5, 61), "");
}

} // namespace
