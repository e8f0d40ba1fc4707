// Tests of the Save in input mode: waiting images moved into place and rows appended, the
// existing-image answers, the complex letter "Strf", and saves that must write nothing.
#include <deque>
#include <functional>

#include <QDir>
#include <QTemporaryDir>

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
        QString number, letter, rowNumber, rowLetter, cell;
    };
    // The record saved is as its row gives it back, the number padded to four digits with or
    // without a letter; the cell holds the number.
    const Case cases[] = {{"", "", "", "Strf", ""}, {"7", "a", "0007", "a", "7"}, {"12", "", "0012", "", "12"}};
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
        EXPECT_EQ(store.records.PreviousDataSet.Field[fld::KomplexNr], c.rowNumber) << n;
        EXPECT_EQ(row(n, fld::KomplexNr), c.cell) << n;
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

// A failed field check writes no row and moves no image: the workbook, the image folders and the
// waiting image stay as they were, the message is the check's own, and the mask keeps the typed
// values (with the characters the check replaced), so that Save goes through once it is mended.
TEST_F(InputSaveTest, AFailedFieldCheckWritesNothingAndTheSaveAfterTheMendGoesThrough) {
    struct Case {
        const char* what;
        std::function<void()> spoil; // the faulty field, typed into the mask
        const char* message;         // how the check's message starts
        std::function<void()> mend;  // what the user does next (nothing: the cleaned value stands)
        int field;                   // a field of the saved row
        const char* saved;           // its text there
    };
    const Case cases[] = {
        {"empty required co-worker",
         [&] {
             store.fields.FieldNecessary[fld::Bearbeiter] = "y";
             tmask.controls["BearbeiterEdit"].text = "";
         },
         "Necessary field missing", [&] { tmask.controls["BearbeiterEdit"].text = "Bea"; }, fld::Bearbeiter,
         "Bea"},
        {"field too long",
         [&] {
             store.fields.FieldMaxLength[fld::Zitat] = 4;
             tmask.controls["ZitatEdit"].text = "Q2345";
         },
         "Field length too long", [&] { tmask.controls["ZitatEdit"].text = "Q"; }, fld::Zitat, "Q"},
        {"no number", [&] { tmask.controls["Tafel2Edit"].text = "7x"; }, "Field no Number",
         [&] { tmask.controls["Tafel2Edit"].text = "7"; }, fld::Tafel, "7"},
        {"illegal character",
         [&] {
             store.fields.FieldFileNameSafe[51] = "y"; // the comment must be file-name safe
             tmask.controls["KommentarEdit"].text = "a/b";
         },
         "Illegal Character.", [] {}, 51, "a_b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadShippedMappings();
        fillMask();
        QDir(path("images")).removeRecursively();
        QDir(hooks.folder).removeRecursively();
        QDir().mkpath(hooks.folder);
        QFile::remove(job);
        ASSERT_TRUE(store.xls.OpenExcelFile());
        touch(hooks.folder + "/Image0001.gif", "waiting");
        const QByteArray bookBefore = contentOf(job);
        dialogsShown = dialogs::ScriptedMessages{};
        c.spoil();

        tmask.SaveButtonClick(hooks);
        ASSERT_EQ(dialogsShown.texts().size(), 1);
        EXPECT_TRUE(dialogsShown.texts()[0].startsWith(c.message)) << dialogsShown.texts()[0].toStdString();
        EXPECT_EQ(store.xls.RecordCount, 0u);
        EXPECT_FALSE(store.records.ChangeFlags[0]);
        EXPECT_EQ(contentOf(job), bookBefore);
        EXPECT_FALSE(QDir(path("images")).exists());
        EXPECT_EQ(QDir(hooks.folder).entryList(QDir::Files), QStringList{"Image0001.gif"});
        EXPECT_EQ(contentOf(hooks.folder + "/Image0001.gif"), "waiting");
        // What was typed stays in the mask.
        EXPECT_EQ(tmask.controls["Abb1Edit"].text, "01");
        EXPECT_EQ(tmask.controls["KomplexEdit"].text, "12");
        EXPECT_EQ(tmask.controls["ChargeEdit"].text, "02");

        c.mend();
        tmask.SaveButtonClick(hooks);
        EXPECT_EQ(dialogsShown.texts().size(), 1); // nothing more to say
        ASSERT_EQ(store.xls.RecordCount, 1u);
        EXPECT_EQ(row(1, c.field), c.saved);
        EXPECT_EQ(contentOf(image("T007.01.gif")), "waiting");
        EXPECT_TRUE(QDir(hooks.folder).isEmpty());
        EXPECT_EQ(storetest::readBook(job).sheet(0).text(1, c.field - 1), c.saved);
        EXPECT_FALSE(store.records.ChangeFlags[0]);
    }
}

TEST_F(InputSaveTest, ABackwardsFigureRangeIsReportedAndTheRecordIsSavedAllTheSame) {
    touch(hooks.folder + "/Image0001.gif", "x");
    tmask.controls["Abb1Edit"].text = "05";
    tmask.controls["bisComboBox"].text = "-";
    tmask.controls["Abb2Edit"].text = "03"; // backwards
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(dialogsShown.texts(), QStringList{"Error with Figures:05-03"});
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_TRUE(QFile::exists(image("T007.05-03.gif")));
    EXPECT_EQ(storetest::readBook(job).sheet(0).rowCount(), 2);
}

// A field no mapping limits but longer than a cell of the workbook holds: refused before the
// image moves, so that no record waits in memory that no save can write; the next record saves.
TEST_F(InputSaveTest, AFieldLongerThanACellHoldsIsRefusedBeforeTheImageMoves) {
    touch(hooks.folder + "/Image0001.gif", "first");
    store.fields.FieldMaxLength[51] = 0; // a mapping that does not limit the comment
    tmask.controls["KommentarEdit"].text = QString(40000, u'x');
    tmask.SaveButtonClick(hooks);
    ASSERT_EQ(dialogsShown.texts().size(), 1);
    EXPECT_TRUE(dialogsShown.texts()[0].contains("32767")) << dialogsShown.texts()[0].left(200).toStdString();
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_EQ(contentOf(hooks.folder + "/Image0001.gif"), "first");
    EXPECT_FALSE(QDir(path("images")).exists());

    tmask.controls["KommentarEdit"].text = "short";
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_EQ(storetest::readBook(job).sheet(0).text(1, 51 - 1), "short");
    EXPECT_EQ(contentOf(image("T007.01.gif")), "first");
}

// A waiting image that is a link to a file elsewhere lands in the image folder as that file
// itself, never as a link; the file it pointed to stays where it was.
TEST_F(InputSaveTest, AWaitingImageThatIsALinkLandsAsTheFileItself) {
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("scan-cut.gif");
    touch(outside, "picture");
    ASSERT_TRUE(QFile::link(outside, hooks.folder + "/Image0001.gif"));
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_FALSE(QFileInfo(image("T007.01.gif")).isSymLink());
    EXPECT_EQ(contentOf(image("T007.01.gif")), "picture");
    EXPECT_TRUE(QDir(hooks.folder).isEmpty());
    EXPECT_EQ(contentOf(outside), "picture");
}

TEST_F(InputSaveTest, ARowTheWorkbookWouldRefuseLeavesTheImageWaiting) {
    touch(hooks.folder + "/Image0001.gif", "x");
    // A whole-number field that the mask's number check does not look at: the workbook's check
    // before the move refuses it.
    store.fields.FieldType[fld::Tafel] = "Int";
    tmask.controls["Tafel2Edit"].text = "7x";
    tmask.SaveButtonClick(hooks);
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_EQ(contentOf(hooks.folder + "/Image0001.gif"), "x");
    EXPECT_FALSE(QDir(path("images")).exists());
    ASSERT_EQ(dialogsShown.texts().size(), 1);
    EXPECT_TRUE(dialogsShown.texts()[0].contains("is not a whole number"));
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
