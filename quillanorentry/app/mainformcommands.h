// The main window's commands without widgets: settings at creation, input and edit mode, new
// job workbook, documents, help and news, and the settings written at close.
#pragma once

#include <QLocale>
#include <QString>

class EntryMask;
class JobStore;
class ShellServices;
namespace dialogs {
class Messages;
}
namespace i18n {
class Dispatcher;
}

// What the commands change in the main window itself. The window implements it; tests record.
class MainFormView {
public:
    virtual ~MainFormView() = default;
    virtual void setBusy(bool busy) = 0;
    virtual void setWindowVisible(bool visible) = 0;
    // The current job's workbook and scans folder changed: the status bars show them again.
    virtual void showCurrentJob() = 0;
};

// The commands of TMainForm on the shared job store. Owned by the main window; store, mask,
// services, messages and dispatcher outlive it.
class MainFormCommands {
public:
    MainFormCommands(JobStore& store, EntryMask& mask, ShellServices& shell, dialogs::Messages& messages,
                     i18n::Dispatcher& languages, MainFormView& view);

    // Creation: the interface language from the locale's primary language, then Params, Modes,
    // Jobs and Config read; JobsChanged := false.
    void FormCreate(const QLocale& locale);
    // The locale's Windows primary language identifier (7 German), as the creation found it.
    int primaryLanguageId() const { return primaryLanguage_; }

    QString workbookPath() const;
    QString scansFolder() const;

    void InputMode1Click();
    // Opens the job's workbook and fills the mask; in input mode goes on into StartInputMode.
    // False when the workbook could not be opened.
    bool DataEntry1Click();
    void StartInputMode();
    void EditMode1Click();
    void NewExcelFileClick();
    // The new-workbook dialog: true with fileName set when a file was chosen; a cancel leaves
    // fileName as it was and gives false.
    bool CreateOrAppendExcelFileDialog(const QString& wildcard, QString& fileName);
    void EditExcelFile1Click();
    void EditThesaurus1Click();
    void PlateLocationClick();
    void Contents1Click();
    void ListofBugfixes1Click();

    // Config, Modes, Jobs and Params, in this order (the Exit item, then the close).
    void WriteSettings();
    // The close: the settings, then every open line file is closed.
    void FormClose();

private:
    void clearMaskFlags();

    JobStore& store_;
    EntryMask& mask_;
    ShellServices& shell_;
    dialogs::Messages& messages_;
    i18n::Dispatcher& languages_;
    MainFormView& view_;
    int primaryLanguage_ = 0;
};

// The scans folder of a new job: scansPath, the first character of the workbook's file name, a
// separator, and the file name without its ".xls". A name without ".xls" keeps its whole name;
// an empty name gives the empty text.
QString ScansFolderOfWorkbook(const QString& scansPath, const QString& workbook);

// The help document for a help file named "....chm": "_DE" goes before the extension on a German
// system (primary language 7), and the help is HTML, so ".chm" becomes ".html".
QString HelpDocumentPath(const QString& helpFile, int primaryLanguageId);

// "Files does not exist: " + path, the message of a missing help or news file.
QString MissingFileText(const QString& path);
