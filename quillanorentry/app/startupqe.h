// QuillanorEntry's start (UStartupQE): the single-instance check, the first run's defaults, the
// windows created in their order, the run and what is stored after it.
#pragma once

#include <memory>

#include <QApplication>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "platform/i18n/qtlanguage.h"
#include "quillanorentry/app/storemessages.h"
#include "quillanorentry/app/entrymaskwindow.h"
#include "quillanorentry/store/jobstore.h"

class ProgramMaskServices;
class ProgramAnalyzerHooks;
class ShellServices;
class TAboutBox;
class TScreenHelper;
class TMainForm;
class TMyQEConfig;
class TQuillanorEntrySelectDataSet;
class TWebUpdaterForm1;
namespace analyzer::widgets {
class TMainFormIA;
}
namespace dialogs {
class Messages;
}
namespace editor {
class EditorPrompts;
class TBrowseQuillanor1;
class TPaintShopMainForm;
} // namespace editor
namespace i18n {
class Dispatcher;
}
namespace instance {
class InstanceClaim;
}
namespace settings {
class Store;
}

// The warning of a second start without arguments.
extern const QString kOnlyOneInstanceText;

// The folders on network shares that the user added to the image browser, kept as one text, one
// folder a line, under the program's key "\Browser", value "NetworkFolders".
QStringList ReadBrowserNetworkFolders(const settings::Store& registry);
void WriteBrowserNetworkFolders(settings::Store& registry, const QStringList& folders);

// Whether this start may run: CanStart of the single instance on server, given the claim this
// start took; when it may not, the warning is shown (warning type, OK button). A claim whose lock
// file could not be used is told first (warning); the check then goes by the server alone.
bool CheckSingleInstance(const QStringList& arguments, dialogs::Messages& messages, const QString& server,
                         const instance::InstanceClaim& claim);

// The folder under the user's data folder that a first run points its settings at.
QString DefaultDataFolder();

// The first run (no Params key): the image, image-database and scans folders below dataFolder,
// the co-worker user, and a new empty job "FirstJob.xls" in the folder that the new-workbook
// dialog starts in. The folders are created and the settings and the job list written at once.
void ApplyFirstRunDefaults(JobStore& store, const QString& dataFolder, const QString& user);

// What the start needs from outside: the settings store, the message layer, the desktop, the
// program file (RootDir derives from it), the locale that chooses the language, and the name
// under which the running instance listens (none when empty). Not owned.
struct StartupEnvironment {
    settings::Store* registry = nullptr;
    dialogs::Messages* messages = nullptr;
    ShellServices* shell = nullptr;
    QString programFile;
    QLocale locale;
    QString instanceServer;
    QString dataFolder; // the first run's folder; DefaultDataFolder() when empty
};

// The program's windows and shared state for one run, created in a fixed order (the image editor's
// frame first, the entry mask last); they live until the run ends. Needs a QApplication.
class QuillanorEntryApp {
public:
    explicit QuillanorEntryApp(const StartupEnvironment& environment);
    ~QuillanorEntryApp();
    QuillanorEntryApp(const QuillanorEntryApp&) = delete;
    QuillanorEntryApp& operator=(const QuillanorEntryApp&) = delete;

    // False when the start ended the program (the mask's creation met a culture that cannot be
    // looked up).
    bool ok() const { return ok_; }
    bool firstRun() const { return firstRun_; }

    // Shows the main window (and with it starts the update check).
    void show();
    // After the event loop: Config and Modes, a changed sites workbook and a changed job list.
    void afterLoop();
    // An update was installed: the program must be started again.
    bool restartNeeded() const;

    JobStore& store() { return store_; }
    i18n::Dispatcher& languages() { return *languages_; }
    WindowEntryMask& mask() { return *mask_; }
    editor::TPaintShopMainForm& imageEditor() { return *editor_; }
    editor::TBrowseQuillanor1& browser() { return *browser_; }
    analyzer::widgets::TMainFormIA& analyzer() { return *analyzer_; }
    TScreenHelper& screenHelper() { return *screenHelper_; }
    TMainForm& mainForm() { return *mainForm_; }
    TQuillanorEntrySelectDataSet& chooser() { return *chooser_; }
    TMyQEConfig& config() { return *config_; }
    TAboutBox& about() { return *about_; }
    TWebUpdaterForm1& updater() { return *updater_; }

private:
    void applyWorkbookTexts();

    StartupEnvironment env_;
    StoreMessages storeMessages_;
    CommonMessageRoute commonMessages_;
    std::unique_ptr<i18n::Dispatcher> languages_;
    // Qt's own dialogs and the layout direction follow the interface language.
    std::unique_ptr<i18n::QtLanguage> qtLanguage_;
    // The focused control's colouring, for every window of the run.
    std::unique_ptr<TScreenHelper> screenHelper_;
    std::unique_ptr<WindowEntryMask> mask_;
    JobStore store_;
    std::unique_ptr<editor::EditorPrompts> editorPrompts_;
    std::unique_ptr<editor::TPaintShopMainForm> editor_;
    std::unique_ptr<editor::TBrowseQuillanor1> browser_;
    std::unique_ptr<ProgramMaskServices> maskServices_;
    std::unique_ptr<ProgramAnalyzerHooks> analyzerHooks_;
    std::unique_ptr<analyzer::widgets::TMainFormIA> analyzer_;
    std::unique_ptr<TWebUpdaterForm1> updater_;
    std::unique_ptr<TMainForm> mainForm_;
    // Dialogs of the main window, which owns them.
    TQuillanorEntrySelectDataSet* chooser_ = nullptr;
    TMyQEConfig* config_ = nullptr;
    TAboutBox* about_ = nullptr;
    bool firstRun_ = false;
    bool ok_ = true;
};

// The application object: an exception that reaches the event loop is shown as an error
// message, and the program goes on (the default handler).
class QuillanorApplication : public QApplication {
public:
    QuillanorApplication(int& argc, char** argv);
    void setMessages(dialogs::Messages* messages) { messages_ = messages; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    dialogs::Messages* messages_ = nullptr;
};

// The program block: --help and --version answered on the terminal, or single instance, start,
// run, store, restart after an update.
int RunQuillanorEntry(int argc, char** argv);
