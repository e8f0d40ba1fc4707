// Tests of the main window's commands: scans-folder, help and thesaurus paths, the new-workbook
// command, input and edit mode, documents.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include "apptestsupport.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/mainformcommands.h"

using namespace apptest;

namespace {

struct FakeView : MainFormView {
    bool visible = true;
    int busy = 0;
    int jobShown = 0;
    void setBusy(bool on) override { busy += on ? 1 : -1; }
    void setWindowVisible(bool on) override { visible = on; }
    void showCurrentJob() override { ++jobShown; }
};

class Commands : public ::testing::Test {
protected:
    StoreFixture f;
    FakeShell shell;
    FakeView view;
    i18n::Dispatcher languages;
    MainFormCommands commands{f.store, f.mask, shell, f.messages, languages, view};

    void SetUp() override {
        QString error;
        ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error)) << error.toStdString();
        commands.FormCreate(QLocale(QLocale::English));
        TParams& p = f.store.settings.Params;
        p.ImagePath = f.path("images");
        p.ScansPath = f.path("scans") + "/";
        p.User = "Meier";
        f.store.settings.Config.PictureNameMode = pnmFlatEntry;
        f.store.settings.SetupPaths();
        ASSERT_TRUE(f.store.LoadFieldMappings());
    }
};

TEST(ScansFolder, FirstLetterAndNameWithoutExtension) {
    const struct {
        const char* scansPath;
        const char* workbook;
        const char* folder;
    } table[] = {
        {"/data/Scans/", "/jobs/Meier1998.xls", "/data/Scans/M/Meier1998"},
        {"D:\\Scans\\", "D:\\Jobs\\Meier1998.xls", "D:/Scans/M/Meier1998"},
        {"/data/Scans", "/jobs/Meier1998.xls", "/data/Scans/M/Meier1998"},
        {"/data/Scans/", "/jobs/Meier1998.XLS", "/data/Scans/M/Meier1998"},
        {"/data/Scans/", "/jobs/a.xls", "/data/Scans/a/a"},
        {"/data/Scans/", "/jobs/abc", "/data/Scans/a/abc"},
        {"/data/Scans/", "/jobs/.xls", ""},
        {"/data/Scans/", "", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(ScansFolderOfWorkbook(row.scansPath, row.workbook), QString(row.folder)) << row.workbook;
}

TEST(HelpDocument, GermanSystemsGetTheGermanPage) {
    const QString chm = "/root/Help/QuillanorEntry.chm";
    EXPECT_EQ(HelpDocumentPath(chm, 7), "/root/Help/QuillanorEntry_DE.html");
    EXPECT_EQ(HelpDocumentPath(chm, 9), "/root/Help/QuillanorEntry.html");
    EXPECT_EQ(HelpDocumentPath(chm, 0), "/root/Help/QuillanorEntry.html");
    EXPECT_EQ(HelpDocumentPath("/root/Help/QuillanorEntry.CHM", 7), "/root/Help/QuillanorEntry_DE.html");
}

TEST_F(Commands, HelpOpensThePageOfTheLocaleOrSaysItIsMissing) {
    const QString help = rootDir() + "/Help/QuillanorEntry";
    EXPECT_EQ(f.store.settings.HelpFile, help + ".chm");
    commands.Contents1Click();
    commands.FormCreate(QLocale(QLocale::German, QLocale::Austria));
    commands.Contents1Click();
    EXPECT_EQ(shell.documents, QStringList({help + ".html", help + "_DE.html"}));
    EXPECT_TRUE(f.messages.shown().empty());

    f.store.settings.HelpFile = f.path("Help/QuillanorEntry.chm");
    commands.Contents1Click();
    ASSERT_EQ(f.messages.shown().size(), 1u);
    const dialogs::Message& m = f.messages.shown()[0];
    EXPECT_EQ(m.text, "Files does not exist: " + f.path("Help/QuillanorEntry_DE.html"));
    EXPECT_EQ(m.type, dialogs::MsgType::Custom);
    EXPECT_EQ(m.buttons, dialogs::Button::Yes | dialogs::Button::Cancel | dialogs::Button::All);
    EXPECT_EQ(shell.documents.size(), 2);
}

TEST_F(Commands, NewsFileOpensOnTheDesktop) {
    commands.ListofBugfixes1Click();
    EXPECT_EQ(shell.documents, QStringList(rootDir() + "/whatsnew/whatsnew.txt"));
    f.store.settings.NewsFile = f.path("missing.txt");
    commands.ListofBugfixes1Click();
    EXPECT_EQ(f.messages.texts(), QStringList("Files does not exist: " + f.path("missing.txt")));
}

TEST_F(Commands, ThesaurusOfTheCurrentCultureOpensWhenItExists) {
    f.store.refs.ThesaurusName = "Urgeschichte";
    commands.EditThesaurus1Click();
    EXPECT_EQ(
        shell.documents,
        QStringList(rootDir() + "/Params/Cultures/Urgeschichte/Urgeschichte.QuillanorEntry.Thesaurus.xls"));
    for (const char* missing : {"", "Mittelalter"}) {
        f.store.refs.ThesaurusName = missing;
        commands.EditThesaurus1Click();
    }
    EXPECT_EQ(shell.documents.size(), 1);
    EXPECT_TRUE(f.messages.shown().empty());
}

TEST_F(Commands, CancelledNewWorkbookChangesNothing) {
    fillHistory(f.store.jobs, {f.path("A.xls"), f.path("B.xls")});
    f.store.jobs.LastExcelDir = f.dir.path();
    const JobList before = f.store.jobs;
    commands.NewExcelFileClick();
    ASSERT_EQ(shell.choices.size(), 1u);
    EXPECT_FALSE(shell.choices[0].mustExist);
    EXPECT_EQ(f.store.jobs.CurrentJob, before.CurrentJob);
    EXPECT_EQ(historyNames(f.store.jobs), historyNames(before));
    EXPECT_FALSE(f.store.jobs.JobsChanged);
    EXPECT_FALSE(QFile::exists(f.path("A.xls")));
    EXPECT_FALSE(f.mask.calls.join(',').contains("ShowMaskModal"));
}

TEST_F(Commands, NewWorkbookBecomesTheCurrentJobWithItsOwnBookmarkAndScansFolder) {
    fillHistory(f.store.jobs, {f.path("A.xls"), f.path("B.xls")});
    f.store.jobs.CurrentJob.BookmarkFile = f.path("A.bookMark");
    shell.answers.push_back(f.path("Meier1998.xls"));
    commands.NewExcelFileClick();

    // No usable last folder: the dialog starts in the user's Excel folder, made for it.
    ASSERT_EQ(shell.choices.size(), 1u);
    EXPECT_EQ(shell.choices[0].folder, f.path("images") + "/Meier/Excel");
    EXPECT_TRUE(QDir(shell.choices[0].folder).exists());
    EXPECT_TRUE(shell.choices[0].filter.contains("*.xls"));

    const JobHistory& job = f.store.jobs.CurrentJob;
    EXPECT_EQ(job.ExcelFileName, f.path("Meier1998.xls"));
    EXPECT_EQ(job.BookmarkFile, f.path("Meier1998.bookMark"));
    EXPECT_EQ(job.ScansDirectory, f.path("scans") + "/M/Meier1998");
    EXPECT_TRUE(QFile::exists(f.path("Meier1998.xls")));
    EXPECT_EQ(historyNames(f.store.jobs),
              QStringList({f.path("Meier1998.xls"), f.path("A.xls"), f.path("B.xls")}));
    EXPECT_EQ(f.store.jobs.Jobs[0], job);
    EXPECT_EQ(f.store.jobs.LastExcelDir, f.dir.path());
    EXPECT_TRUE(f.store.jobs.JobsChanged);
    EXPECT_TRUE(f.mask.calls.contains("ShowMaskModal(0)"));
    EXPECT_EQ(view.busy, 0);
}

TEST_F(Commands, NewWorkbookWithAFullHistoryDropsTheOldest) {
    QStringList names;
    for (int i = 1; i <= 99; ++i)
        names << f.path(QStringLiteral("J%1.xls").arg(i));
    fillHistory(f.store.jobs, names);
    shell.answers.push_back(f.path("New.xls"));
    commands.NewExcelFileClick();
    const QStringList after = historyNames(f.store.jobs);
    ASSERT_EQ(after.size(), 99);
    EXPECT_EQ(after.first(), f.path("New.xls"));
    EXPECT_EQ(after.mid(1), names.mid(0, 98));
}

TEST_F(Commands, InputModeCreatesAMissingWorkbookAndShowsTheLastRecord) {
    DATASET last;
    last.Field[fld::Culture] = "Hallstatt";
    last.Field[fld::Zitat] = "Meier 1998";
    last.Field[fld::Tafel] = "012";
    last.Field[fld::LfdNr] = "7"; // the number the last saved record had
    f.store.settings.WriteLastDataSet(last, f.store.fields, PlateToOpen{"T", "12", "a"});
    f.store.jobs.CurrentJob = job(f.path("jobs/New.xls"));
    QDir().mkpath(f.path("jobs"));

    DATASET shown;
    f.mask.onShow = [&] { shown = f.store.records.ActualDataSet; };
    commands.InputMode1Click();

    EXPECT_TRUE(QFile::exists(f.path("jobs/New.xls")));
    ASSERT_FALSE(f.mask.calls.isEmpty());
    EXPECT_EQ(f.mask.calls.first(), "ClearModeFlags");
    EXPECT_EQ(
        callsFrom(f.mask.calls, "FillMaskControls"),
        QStringList({"FillMaskControls", "RadioInput", "HideEditModeControls", "AutoIncrementFiguresGesamt",
                     "ShowActualDataSet", "LoadTempImages", "ShowMaskModal(0)"}));
    EXPECT_EQ(shown.Field[fld::Culture], "Hallstatt");
    EXPECT_EQ(shown.Field[fld::Zitat], "Meier 1998");
    EXPECT_EQ(shown.Field[fld::LfdNr], "1"); // the next record of the new workbook
    EXPECT_EQ(f.mask.plate, (PlateToOpen{"T", "12", "a"}));
    EXPECT_EQ(view.busy, 0);
}

TEST_F(Commands, EditModeHidesTheWindowWhileTheMaskIsShown) {
    f.store.jobs.CurrentJob = job(f.path("Edit.xls"));
    bool visibleWhileShown = true;
    f.mask.onShow = [&] { visibleWhileShown = view.visible; };
    commands.EditMode1Click();
    ASSERT_GE(f.mask.calls.size(), 2);
    EXPECT_EQ(f.mask.calls.mid(0, 2), QStringList({"ReadBookmark", "ClearModeFlags"}));
    EXPECT_EQ(callsFrom(f.mask.calls, "FillMaskControls"),
              QStringList({"FillMaskControls", "RadioEdit", "EditRadioButtonClick", "ShowMaskModal(1)"}));
    EXPECT_FALSE(visibleWhileShown);
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(f.mask.entryMode, 1);
}

TEST_F(Commands, EditModeStopsWhenTheWorkbookCannotBeOpened) {
    // A folder where the workbook should be: it can be neither read nor written.
    QDir().mkpath(f.path("Blocked.xls"));
    f.store.jobs.CurrentJob = job(f.path("Blocked.xls"));
    commands.EditMode1Click();
    EXPECT_FALSE(f.mask.calls.join(',').contains("ShowMaskModal"));
    EXPECT_FALSE(f.messages.shown().empty());
    EXPECT_TRUE(view.visible);
    EXPECT_EQ(view.busy, 0);
}

TEST_F(Commands, EditWorkbookOpensTheJobsWorkbookOrAsksForOne) {
    QFile existing(f.path("Job.xls"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    f.store.jobs.CurrentJob = job(f.path("Job.xls"));
    commands.EditExcelFile1Click();
    EXPECT_EQ(shell.documents, QStringList(f.path("Job.xls")));
    EXPECT_TRUE(shell.choices.empty());

    f.store.jobs.CurrentJob = job(f.path("sub/Gone.xls"));
    shell.answers = {f.path("Other.xls"), QString()};
    commands.EditExcelFile1Click();
    commands.EditExcelFile1Click();
    ASSERT_EQ(shell.choices.size(), 2u);
    EXPECT_EQ(shell.choices[0].title, "Open Excel-File");
    EXPECT_EQ(shell.choices[0].folder, f.path("sub"));
    EXPECT_TRUE(shell.choices[0].mustExist);
    EXPECT_EQ(shell.documents, QStringList({f.path("Job.xls"), f.path("Other.xls")}));
}

TEST_F(Commands, CloseWritesTheSettings) {
    f.store.settings.Params.Quote = "Meier 1998";
    fillHistory(f.store.jobs, {f.path("A.xls"), f.path("B.xls")});
    commands.FormClose();
    settings::Store& r = f.registry;
    EXPECT_EQ(r.readString(regkeys::params(), "Quote"), "Meier 1998");
    EXPECT_EQ(r.readString(regkeys::jobs(), "JobsNumber"), "2");
    EXPECT_EQ(r.readString(regkeys::job(2), "ExcelFileName"), f.path("B.xls"));
    EXPECT_EQ(r.readString(regkeys::modes(), "debugMode"), "Off");
    EXPECT_EQ(r.readString(regkeys::config(), "PictureNameMode"), "FlatEntry");
}

} // namespace
