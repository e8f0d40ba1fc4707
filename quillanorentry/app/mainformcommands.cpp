// The main window's commands on the job store, the entry mask and the desktop.
#include "quillanorentry/app/mainformcommands.h"

#include <QFileInfo>

#include "common/fiol.h"
#include "platform/dialogs/messages.h"
#include "platform/files/files.h"
#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"
#include "quillanorentry/app/entrymask.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/store/jobstore.h"

namespace {

const QString kMainFormTable = QStringLiteral("mainform");
constexpr int kGermanPrimaryId = 7;

// Keeps the busy cursor while a command runs, also when it leaves early or throws.
class BusyScope {
public:
    explicit BusyScope(MainFormView& view) : view_(view) { view_.setBusy(true); }
    ~BusyScope() { view_.setBusy(false); }
    // No copies: a copy would end the busy state twice for a single begin.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainFormView& view_;
};

} // namespace

// Example: scansPath C:\Scans and workbook D:\Jobs\Abbey.XLS give C:\Scans\A\Abbey. The extension
// is matched in any case, and the workbook's own folder plays no part.
QString ScansFolderOfWorkbook(const QString& scansPath, const QString& workbook) {
    QString name = QFileInfo(files::toNative(workbook)).fileName();
    if (name.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) name.chop(4);
    if (name.isEmpty()) return {};
    return files::withTrailingSep(files::toNative(scansPath)) + name.left(1) + files::sep() + name;
}

// Example: Help.chm gives Help_DE.html for primary language 7 and Help.html for any other
// language.
QString HelpDocumentPath(const QString& helpFile, int primaryLanguageId) {
    QString path = helpFile;
    const QString chm = QStringLiteral(".chm");
    const bool isChm = path.endsWith(chm, Qt::CaseInsensitive);
    if (isChm) path.chop(chm.size());
    if (primaryLanguageId == kGermanPrimaryId) path += QStringLiteral("_DE");
    return path + (isChm ? QStringLiteral(".html") : QString());
}

QString MissingFileText(const QString& path) {
    return QStringLiteral("Files does not exist: ") + path;
}

MainFormCommands::MainFormCommands(JobStore& store, EntryMask& mask, ShellServices& shell,
                                   dialogs::Messages& messages, i18n::Dispatcher& languages,
                                   MainFormView& view)
    : store_(store), mask_(mask), shell_(shell), messages_(messages), languages_(languages), view_(view) {}

void MainFormCommands::FormCreate(const QLocale& locale) {
    // The language is set first, before any settings are read. JobsChanged is cleared after the
    // reads, so the jobs as read count as unchanged; NewExcelFileClick sets it again.
    primaryLanguage_ = i18n::primaryLanguageId(locale.language());
    languages_.setLanguage(i18n::languageForPrimaryId(primaryLanguage_));
    ProgramSettings& s = store_.settings;
    s.ReadParamsFromRegistry();
    s.ReadModesFromRegistry();
    s.ReadJobsFromRegistry(store_.jobs);
    s.ReadConfigFromRegistry();
    store_.jobs.JobsChanged = false;
}

QString MainFormCommands::workbookPath() const {
    return store_.jobs.CurrentJob.ExcelFileName;
}

QString MainFormCommands::scansFolder() const {
    return store_.jobs.CurrentJob.ScansDirectory;
}

void MainFormCommands::clearMaskFlags() {
    mask_.ClearModeFlags();
}

void MainFormCommands::InputMode1Click() {
    // Mode 0 set before DataEntry1Click makes it go on into StartInputMode; its result is not used
    // here.
    mask_.SetEntryMode(0);
    DataEntry1Click();
}

bool MainFormCommands::DataEntry1Click() {
    {
        BusyScope busy(view_);
        clearMaskFlags();
        if (!store_.xls.OpenExcelFile()) return false;
        mask_.FillMaskControls();
        // Opening may have completed the workbook's name.
        view_.showCurrentJob();
        // Edit mode (1) stops here, and EditMode1Click shows the mask itself.
        if (mask_.EntryMode() == 1) {
            mask_.SetModeRadioButtons(true);
            return true;
        }
        mask_.SetModeRadioButtons(false);
    }
    StartInputMode();
    return true;
}

void MainFormCommands::StartInputMode() {
    {
        BusyScope busy(view_);
        // The mask may come from edit mode, whose record walking and tools input mode does not offer.
        mask_.HideEditModeControls();
        store_.CopyDataSetToMaskBuffer();
        mask_.AutoIncrementFiguresGesamt();
        // ReadLastDataSet fills the whole record, so the running number is set only afterwards.
        // With 41 records, the mask shows 42.
        store_.ReadLastDataSet(store_.records.ActualDataSet);
        // The number shown is the next record's, as after a Save, not the last one's of the registry.
        store_.records.ActualDataSet.Field[fld::LfdNr] = QString::number(store_.xls.RecordCount + 1);
        mask_.ShowActualDataSet();
        mask_.LoadTempImages();
    }
    // The modal mask runs outside the busy scope, and this call returns when it closes.
    mask_.ShowMaskModal();
}

void MainFormCommands::EditMode1Click() {
    mask_.ReadBookmark();
    // The main window stays hidden while the mask is open and is shown again in every case,
    // including when the workbook could not be opened.
    view_.setWindowVisible(false);
    // Mode 1 set before DataEntry1Click makes it stop before StartInputMode and return here.
    mask_.SetEntryMode(1);
    // A workbook that could not be opened leaves nothing to edit.
    if (DataEntry1Click()) {
        mask_.SetEntryMode(1);
        mask_.EditRadioButtonClick();
        mask_.ShowMaskModal();
    }
    view_.setWindowVisible(true);
}

void MainFormCommands::NewExcelFileClick() {
    // Mode 0, the radio buttons and the mask flags are reset before the dialog runs, so they are
    // reset even when it is cancelled.
    mask_.SetEntryMode(0);
    mask_.SetModeRadioButtons(false);
    clearMaskFlags();

    JobList& jobs = store_.jobs;
    // The dialog starts from the current workbook's name and leaves it unchanged on a cancel.
    QString fileName = jobs.CurrentJob.ExcelFileName;
    // A cancelled dialog leaves the job and its history as they were.
    if (!CreateOrAppendExcelFileDialog(languages_.text(kMainFormTable, QStringLiteral("IDS_2")), fileName))
        return;

    jobs.CurrentJob.ExcelFileName = fileName;
    // The mask keeps its bookmark beside the job's workbook, never beside the previous one's.
    jobs.CurrentJob.BookmarkFile = BookmarkFileOf(fileName);
    view_.showCurrentJob();
    // This comes before the workbook is opened. A failed open or fill then returns after
    // PushCurrentJob, without setting a scans folder and without raising JobsChanged.
    jobs.PushCurrentJob();

    {
        BusyScope busy(view_);
        if (!store_.xls.OpenExcelFile()) return;
        if (!mask_.FillMaskControls()) return;
        JobHistory& job = jobs.CurrentJob;
        job.ScansDirectory = ScansFolderOfWorkbook(store_.settings.Params.ScansPath, job.ExcelFileName);
        // The top of the history is the current job; the chooser lists it from there.
        jobs.Jobs[0] = job;
        view_.showCurrentJob();
    }
    StartInputMode();
    // JobsChanged is raised only after the modal mask of StartInputMode has closed.
    jobs.JobsChanged = true;
}

bool MainFormCommands::CreateOrAppendExcelFileDialog(const QString& wildcard, QString& fileName) {
    JobList& jobs = store_.jobs;
    QString folder = jobs.LastExcelDir;
    // The fallback applies when the last folder is unset or no longer exists. It is ImagePath, a
    // separator, then the user name followed directly by the text IDS_0, and it is created on disk
    // if missing.
    if (folder.isEmpty() || !files::existsDir(folder)) {
        const TParams& p = store_.settings.Params;
        folder = files::toNative(p.ImagePath + files::sep() + p.User +
                                 languages_.text(kMainFormTable, QStringLiteral("IDS_0")));
        files::makePath(folder);
    }
    FileChoice choice;
    choice.folder = folder;
    // The caller's translated wildcard goes in front of *.XLS. mustExist false lets the user type
    // a new file name.
    choice.filter = QStringLiteral("Excel Files (%1 *.XLS);;All files (*)").arg(wildcard);
    choice.mustExist = false;
    const QString chosen = shell_.chooseFile(choice);
    if (chosen.isEmpty()) return false;
    fileName = files::toNative(chosen);
    // LastExcelDir changes only when a file is chosen.
    jobs.LastExcelDir = QFileInfo(fileName).path();
    return true;
}

void MainFormCommands::EditExcelFile1Click() {
    const QString workbook = store_.jobs.CurrentJob.ExcelFileName;
    // An existing workbook opens directly. Otherwise a dialog starts in the workbook's folder, or
    // in no set folder when there is no workbook. Nothing here changes the job.
    if (!workbook.isEmpty() && files::existsFile(workbook)) {
        shell_.openDocument(workbook);
        return;
    }
    FileChoice choice;
    choice.title = QStringLiteral("Open Excel-File");
    choice.folder = workbook.isEmpty() ? QString() : QFileInfo(workbook).path();
    choice.filter = QStringLiteral("Excel-Files (*.XLS *.xls)");
    const QString chosen = shell_.chooseFile(choice);
    if (!chosen.isEmpty()) shell_.openDocument(chosen);
}

void MainFormCommands::EditThesaurus1Click() {
    const QString path = store_.refs.ThesaurusPath(store_.refs.ThesaurusName);
    // A missing thesaurus does nothing and shows no message.
    if (files::existsFile(path)) shell_.openDocument(path);
}

void MainFormCommands::PlateLocationClick() {
    mask_.BrowseForScansDirectory();
    // The status bars are refreshed after the browse, whatever its outcome.
    view_.showCurrentJob();
}

void MainFormCommands::Contents1Click() {
    const QString path = HelpDocumentPath(store_.settings.HelpFile, primaryLanguage_);
    if (files::existsFile(path)) {
        shell_.openDocument(path);
        return;
    }
    // The answer to this message is not read.
    messages_.show(dialogs::MsgType::Custom, MissingFileText(path),
                   dialogs::Button::Yes | dialogs::Button::Cancel | dialogs::Button::All);
}

void MainFormCommands::ListofBugfixes1Click() {
    const QString path = store_.settings.NewsFile;
    if (files::existsFile(path))
        shell_.openDocument(path);
    else
        messages_.show(dialogs::MsgType::Custom, MissingFileText(path), dialogs::Button::OK);
}

void MainFormCommands::WriteSettings() {
    ProgramSettings& s = store_.settings;
    s.WriteConfigToRegistry();
    s.WriteModesToRegistry();
    s.WriteJobsToRegistry(store_.jobs);
    s.WriteParamsToRegistry();
}

void MainFormCommands::FormClose() {
    WriteSettings();
    CloseAllL();
}
