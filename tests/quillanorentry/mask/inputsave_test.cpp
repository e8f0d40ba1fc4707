// Tests of the Save in input mode: waiting images moved into place and rows appended, the
// existing-image answers, the complex letter "Strf", and saves that must write nothing.
#include <deque>

#include <QDir>

#include "mask_fixture.h"

using namespace masktest;

namespace {

// The waiting images are the files of one folder, by name; the dialog answers from a script.
class FakeSaveHooks : public InputSaveHooks {
public:
    QString folder;
    std::deque<ExistingImageAnswer> answers;
    QStringList captions;
    int loads = 0;

    QStringList UpdateTemp() override {
        QStringList paths;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            paths << folder + "/" + name;
        return paths;
    }
    void ClearImageViews() override {}
    void LoadTempImages() override { ++loads; }
    ExistingImageAnswer AskImageAlreadyExists(const QString& caption, const QString&) override {
        captions << caption;
        if (answers.empty()) return ExistingImageAnswer::Cancel;
        const ExistingImageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

class InputSaveTest : public MaskTest {
protected:
    FakeSaveHooks hooks;
    QString job;

    void SetUp() override {
        MaskTest::SetUp();
        hooks.folder = path("waiting");
        QDir().mkpath(hooks.folder);
        store.settings.Params.ImagePath = path("images");
        store.settings.Config.PictureNameMode = pnmFlatEntry;
        job = path("job.xls");
        store.jobs.CurrentJob.ExcelFileName = job;
        ASSERT_TRUE(store.xls.OpenExcelFile());
        store.refs.LoadSitesDatabase();
        ASSERT_GT(store.refs.SitesXlsFile.sheetCount(), 0);
        store.setMask(tmask);
        fillMask();
        dialogsShown = dialogs::ScriptedMessages{};
    }

    // What the user typed: a complete record of plate T007, figure 01.
    void fillMask() {
        const std::pair<const char*, const char*> values[] = {{"CultureComboBox", "Hallstatt"},
                                                              {"CodeEdit", "AT"},
                                                              {"FuOComboBox", "Hallstatt"},
                                                              {"SiteTypeComboBox", "Cemetery"},
                                                              {"HauptTypComboBox", "Fibel"},
                                                              {"AnzahlEdit", "1"},
                                                              {"Prefix2ComboBox", "T"},
                                                              {"Tafel2Edit", "7"},
                                                              {"Abb1Edit", "01"},
                                                              {"ZitatEdit", "Q"},
                                                              {"BearbeiterEdit", "Bea"},
                                                              {"ChargeEdit", "02"},
                                                              {"KomplexEdit", "12"},
                                                              {"KomplexAlphaEdit", ""}};
        for (const auto& [control, value] : values)
            tmask.controls[control].text = value;
    }
    QString image(const QString& name) const { return path("images/Bea/02/Q/" + name); }
    QString row(int record, int field) const { return cell(1, record + 1, field); }
};

TEST_F(InputSaveTest, EachSaveMovesTheFirstWaitingImageAndAppendsARow) {
    touch(hooks.folder + "/Image0001.gif", "first");
    touch(hooks.folder + "/Image0002.png", "second");

    tmask.SaveButtonClick(hooks);
    tmask.SaveButtonClick(hooks);

    EXPECT_EQ(store.xls.RecordCount, 2u);
    // Number cells show without padding.
    EXPECT_EQ(row(1, fld::Abb1), "1");
    EXPECT_EQ(row(2, fld::Abb1), "2");
    EXPECT_EQ(row(1, fld::LfdNr), "1");
    EXPECT_EQ(row(2, fld::LfdNr), "2");
    EXPECT_FALSE(row(1, fld::Datum).isEmpty());
    EXPECT_EQ(contentOf(image("T007.01.gif")), "first");
    EXPECT_EQ(contentOf(image("T007.02.png")), "second");
    EXPECT_TRUE(QDir(hooks.folder).isEmpty());
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "03");
    EXPECT_EQ(tmask.controls["ZitatEdit"].text, "Q");
    EXPECT_EQ(store.records.ActualDataSet.Field[fld::LfdNr], "3");
    EXPECT_EQ(hooks.loads, 2);
    EXPECT_TRUE(hooks.captions.isEmpty());
    // The workbook on disk holds both rows.
    const xls::Workbook saved = storetest::readBook(job);
    EXPECT_EQ(saved.sheet(0).text(2, fld::Abb1 - 1), "2");
    EXPECT_EQ(store.settings.Params.Quote, "Q");
}

TEST_F(InputSaveTest, AnExistingTargetIsNumberedUpUntilAFreeName) {
    touch(image("T007.01.gif"), "old1");
    touch(image("T007.02.gif"), "old2");
    touch(hooks.folder + "/Image0001.gif", "new");
    hooks.answers = {ExistingImageAnswer::Increment, ExistingImageAnswer::Increment};

    tmask.SaveButtonClick(hooks);

    EXPECT_EQ(hooks.captions, QStringList({"Image already Exists?" + image("T007.01.gif"),
                                           "Image already Exists?" + image("T007.02.gif")}));
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_EQ(row(1, fld::Abb1), "3");
    EXPECT_EQ(contentOf(image("T007.03.gif")), "new");
    EXPECT_EQ(contentOf(image("T007.01.gif")), "old1");
    EXPECT_EQ(contentOf(image("T007.02.gif")), "old2");
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "04");
}

TEST_F(InputSaveTest, ReplaceOverwritesTheImageAndWritesNoRowCancelChangesNothing) {
    touch(image("T007.01.gif"), "old");
    touch(hooks.folder + "/Image0001.gif", "new");

    hooks.answers = {ExistingImageAnswer::Cancel};
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_EQ(contentOf(image("T007.01.gif")), "old");
    EXPECT_EQ(contentOf(hooks.folder + "/Image0001.gif"), "new");
    EXPECT_EQ(storetest::readBook(job).sheet(0).rowCount(), 1);

    hooks.answers = {ExistingImageAnswer::Replace};
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_EQ(contentOf(image("T007.01.gif")), "new");
    EXPECT_FALSE(QFile::exists(hooks.folder + "/Image0001.gif"));
    EXPECT_EQ(store.records.ActualDataSet.Field[fld::Abb1], "01"); // the figure stays
}

TEST_F(InputSaveTest, ComplexLetterAndPadding) {
    struct Case {
        QString number, letter, rowNumber, rowLetter;
    };
    const Case cases[] = {{"", "", "", "Strf"}, {"7", "a", "0007", "a"}, {"12", "", "12", ""}};
    int n = 0;
    for (const Case& c : cases) {
        touch(hooks.folder + QStringLiteral("/Image%1.gif").arg(n), "x");
        fillMask();
        tmask.controls["Abb1Edit"].text = QStringLiteral("0%1").arg(n + 1);
        tmask.controls["KomplexEdit"].text = c.number;
        tmask.controls["KomplexAlphaEdit"].text = c.letter;
        tmask.SaveButtonClick(hooks);
        ++n;
        ASSERT_EQ(store.xls.RecordCount, std::uint32_t(n));
        // The record as written (the cell of a number shows it without its padding).
        EXPECT_EQ(store.records.PreviousDataSet.Field[fld::KomplexNr], c.rowNumber) << n;
        EXPECT_EQ(row(n, fld::KomplexAlpha), c.rowLetter) << n;
    }
}

TEST_F(InputSaveTest, WithoutWaitingImagesNothingIsWrittenButTheLastDataSetIsStored) {
    tmask.controls["ZitatEdit"].text = "Remembered";
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_FALSE(QDir(path("images")).exists());
    DATASET stored;
    ASSERT_TRUE(store.ReadLastDataSet(stored));
    EXPECT_EQ(stored.Field[fld::Zitat], "Remembered");
}

TEST_F(InputSaveTest, FailedChecksAreReportedAndTheRecordIsSavedAllTheSame) {
    touch(hooks.folder + "/Image0001.gif", "x");
    tmask.controls["Abb1Edit"].text = "05";
    tmask.controls["bisComboBox"].text = "-";
    tmask.controls["Abb2Edit"].text = "03"; // backwards
    tmask.controls["KommentarEdit"].text = "a/b";
    store.fields.FieldFileNameSafe[51] = "y"; // the comment must be file-name safe
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(dialogsShown.texts().size(), 2);
    EXPECT_TRUE(dialogsShown.texts().value(0).startsWith("Illegal Character."));
    EXPECT_EQ(dialogsShown.texts().value(1), "Error with Figures:05-03");
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_EQ(row(1, 51), "a_b");
    EXPECT_TRUE(QFile::exists(image("T007.05-03.gif")));
}

TEST_F(InputSaveTest, ARowTheWorkbookRefusesSendsTheImageBackToWait) {
    touch(hooks.folder + "/Image0001.gif", "x");
    tmask.controls["Tafel2Edit"].text = "7x"; // the plate is a number field
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_EQ(contentOf(hooks.folder + "/Image0001.gif"), "x");
    EXPECT_FALSE(QFile::exists(image("T0007x.01.gif")));
    EXPECT_EQ(dialogsShown.texts().size(), 2); // the number check, then the refused row
    EXPECT_EQ(storetest::readBook(job).sheet(0).rowCount(), 1);
}

TEST_F(InputSaveTest, RowOperationsKeepCountsAndRows) {
    DATASET& rec = store.records.ActualDataSet;
    for (const char* quote : {"A", "B"}) {
        rec.Field[fld::Zitat] = quote;
        rec.Field[fld::LfdNr] = QString::number(store.xls.RecordCount + 1);
        tmask.AppendRecordRow();
    }
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(row(2, fld::Zitat), "B");

    rec.Field[fld::Zitat] = "Between";
    tmask.WritePosition = 1;
    tmask.InsertRecordAfter();
    EXPECT_EQ(store.xls.RecordCount, 3u);
    EXPECT_EQ(tmask.WritePosition, 2u);
    EXPECT_EQ(row(2, fld::Zitat), "Between");
    EXPECT_EQ(row(3, fld::Zitat), "B");

    rec.nIndex = 2;
    tmask.DeleteRecordRow();
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(row(2, fld::Zitat), "B");
    EXPECT_TRUE(store.records.ChangeFlags[0]);
}

} // namespace
