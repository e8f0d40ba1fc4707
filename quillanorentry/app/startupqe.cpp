// The program block of QuillanorEntry and the creation of its windows.
#include "quillanorentry/app/startupqe.h"

#include <cstdio>
#include <exception>

#include <QEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "common/commondata.h"
#include "common/terminalanswers.h"
#include "common/version.h"
#include "platform/dialogs/widgets/messagebox.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "platform/files/files.h"
#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"
#include "platform/i18n/widgets/textdirectionstyle.h"
#include "platform/instance/instance.h"
#include "platform/settings/settings.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/analyzerhooks.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/mainformcommands.h"
#include "quillanorentry/app/maskservices.h"
#include "quillanorentry/app/myqeconfig.h"
#include "quillanorentry/app/programicon.h"
#include "quillanorentry/app/selectdataset.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/app/webupdater.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/editorprompts.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"
#include "quillanorentry/mask/widgets/screenhelper.h"
#include "resources/desktop/programicons.h"

const QString kOnlyOneInstanceText = QStringLiteral("QuillanorEntry: Only one instance is allowed!!!");

namespace {

const QString kFirstJob = QStringLiteral("FirstJob.xls");
const QString kBrowserNetworkFolders = QStringLiteral("NetworkFolders");

QString browserKey() {
    return regkeys::base() + QStringLiteral("\\Browser");
}

// Closes the image editor's frame when the main window closes; owned by the main window.
class FrameCloser : public QObject {
public:
    FrameCloser(QWidget* mainWindow, QWidget* frame) : QObject(mainWindow), frame_(frame) {
        mainWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && frame_) frame_->close();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> frame_;
};

void showError(dialogs::Messages& messages, const std::exception& e) {
    messages.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
}

// The start check's messages: written to standard error and answered as a closed dialog, so that
// a start without a user neither waits nor hides what it would have said.
class TerminalMessages : public dialogs::Messages {
public:
    int count() const { return count_; }

protected:
    dialogs::Button present(const dialogs::Message& message) override {
        ++count_;
        std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        return dialogs::closedAnswer(message.buttons);
    }

private:
    int count_ = 0;
};

// What the start check reports once the main window shows: the folders the program derived and
// what it read from them.
void reportStart(QuillanorEntryApp& program, const QLocale& locale) {
    const ProgramSettings& s = program.store().settings;
    const QString help = HelpDocumentPath(s.HelpFile, i18n::primaryLanguageId(locale.language()));
    const QString report = QStringLiteral("RootDir: %1\nParams: %2\nHelp: %3\nCultures: %4\n")
                               .arg(s.RootDir, s.ParamsDir, help)
                               .arg(program.store().refs.CultureCount);
    std::fputs(qPrintable(report), stdout);
    std::fflush(stdout);
}

// What QuillanorEntry answers to --help, for its program file.
TerminalHelp terminalHelp(const QString& programFile) {
    const QString root = ProgramRootOf(programFile);
    TerminalHelp help;
    help.usage = QStringLiteral("QuillanorEntry [ARGUMENT...]");
    help.summary = QStringLiteral("Enter Data into Image Database Quillanor: job workbooks, the entry mask,\n"
                                  "the image analyzer, the image browser and the image editor.");
    help.notes = QStringLiteral("Only one QuillanorEntry runs at a time: a start without arguments\n"
                                "while it runs ends with a warning; a start with arguments runs beside it.\n"
                                "Parameter workbooks: ") +
                 root + QStringLiteral("/Params");
    help.helpPage = root + QStringLiteral("/Help/QuillanorEntry.html");
    return help;
}

} // namespace

QStringList ReadBrowserNetworkFolders(const settings::Store& registry) {
    const QString stored = registry.readString(browserKey(), kBrowserNetworkFolders);
    return stored.isEmpty() ? QStringList() : stored.split(u'\n', Qt::SkipEmptyParts);
}

void WriteBrowserNetworkFolders(settings::Store& registry, const QStringList& folders) {
    registry.writeString(browserKey(), kBrowserNetworkFolders, folders.join(u'\n'));
    registry.sync();
}

bool CheckSingleInstance(const QStringList& arguments, dialogs::Messages& messages, const QString& server,
                         const instance::InstanceClaim& claim) {
    if (claim.state() == instance::InstanceClaim::State::Unknown && !claim.error().isEmpty())
        messages.show(dialogs::MsgType::Warning,
                      QStringLiteral("QuillanorEntry cannot claim its single instance: ") + claim.error(),
                      dialogs::Button::OK);
    if (instance::CanStart(claim, arguments, server)) return true;
    messages.show(dialogs::MsgType::Warning, kOnlyOneInstanceText, dialogs::Button::OK);
    return false;
}

QString DefaultDataFolder() {
    return files::toNative(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Ombrix Ltd/QuillanorEntry"));
}

void ApplyFirstRunDefaults(JobStore& store, const QString& dataFolder, const QString& user) {
    ProgramSettings& s = store.settings;
    const QString base = files::withTrailingSep(files::toNative(dataFolder));
    TParams& p = s.Params;
    p.ImagePath = base + QStringLiteral("Images");
    p.QuillanorDir = base + QStringLiteral("Quillanor");
    p.ScansPath = base + QStringLiteral("Scans");
    p.User = user;
    const QString excelDir = p.ImagePath + files::sep() + p.User + files::sep() + QStringLiteral("Excel");

    JobHistory job;
    job.ExcelFileName = excelDir + files::sep() + kFirstJob;
    job.BookmarkFile = BookmarkFileOf(job.ExcelFileName);
    job.ScansDirectory = ScansFolderOfWorkbook(p.ScansPath, job.ExcelFileName);
    job.ScansExtension = QStringLiteral(".tif");
    job.SortMode = soUnsorted;
    // What a job whose link values are not stored reads as.
    job.Verbunden1 = job.Verbunden2 = job.Verbunden3 = true;

    for (const QString& folder : {p.ImagePath, p.QuillanorDir, p.ScansPath, excelDir, job.ScansDirectory}) {
        const files::Result made = files::makePath(folder);
        if (!made)
            throw std::runtime_error(
                ("cannot create the folder " + folder + ": " + made.message).toStdString());
    }

    JobList& jobs = store.jobs;
    jobs.CurrentJob = job;
    jobs.Jobs[0] = job;
    jobs.JobsNumber = 1;
    jobs.LastExcelDir = excelDir;

    // These three are never written by the program later; a first run must keep them.
    settings::Store& registry = s.store();
    registry.writeString(regkeys::params(), QStringLiteral("ImagePath"), p.ImagePath);
    registry.writeString(regkeys::params(), QStringLiteral("QuillanorDir"), p.QuillanorDir);
    registry.writeString(regkeys::params(), QStringLiteral("ScansPath"), p.ScansPath);
    s.WriteParamsToRegistry();
    s.WriteJobsToRegistry(jobs);
    registry.sync();
}

QuillanorEntryApp::QuillanorEntryApp(const StartupEnvironment& environment)
    : env_(environment), storeMessages_(*environment.messages), commonMessages_(*environment.messages),
      languages_(std::make_unique<i18n::Dispatcher>()), screenHelper_(std::make_unique<TScreenHelper>()),
      mask_(std::make_unique<WindowEntryMask>(store_, *environment.messages)),
      store_(*environment.registry, *mask_, storeMessages_) {
    dialogs::Messages& messages = *env_.messages;
    settings::Store& registry = *env_.registry;
    QString error;
    if (!languages_->loadFolder(i18n::kBuiltInTables, error))
        messages.show(dialogs::MsgType::Error, error, dialogs::Button::OK);
    qtLanguage_ = std::make_unique<i18n::QtLanguage>(*languages_);
    // The windows that stay left to right in Arabic read left to right too.
    i18n::installTextDirectionStyle();
    // No window opens beyond the edge of a small screen, the program's own nor Qt's dialogs.
    dialogs::keepWindowsOnScreen();

    firstRun_ = !registry.keyExists(regkeys::params());
    ReadMainDataDir(registry);
    store_.settings.ProgramFile = env_.programFile;

    // The windows in their fixed order: the editor's frame first, the mask last. The analyzer's parameter
    // reader belongs to the analyzer window; the mask window makes the existing-image dialog, the
    // editor of waiting images and the duplication-factor dialog.
    editorPrompts_ = std::make_unique<editor::QtEditorPrompts>();
    editor_ = std::make_unique<editor::TPaintShopMainForm>(messages, *editorPrompts_);
    updater_ = std::make_unique<TWebUpdaterForm1>(
        [this] { return UpdaterConfig(*env_.registry, env_.programFile, store_.settings.RootDir); },
        messages);
    // The image analyzer: its creation reads the Params settings and derives the root folders.
    store_.settings.ReadParamsFromRegistry();
    analyzerHooks_ = std::make_unique<ProgramAnalyzerHooks>(store_.settings, *mask_);
    {
        analyzer::widgets::AnalyzerEnvironment a;
        a.settings = [this] { return AnalyzerSettingsOf(store_.settings); };
        a.messages = &messages;
        a.hooks = analyzerHooks_.get();
        a.properties = editor_->PropertiesDlg;
        a.openDocument = [this](const QString& path) { return env_.shell->openDocument(path); };
        analyzer_ = std::make_unique<analyzer::widgets::TMainFormIA>(a);
    }
    // [existing-image dialog]
    mainForm_ = std::make_unique<TMainForm>(store_, *mask_, *env_.shell, messages, *languages_, env_.locale,
                                            env_.instanceServer);
    if (firstRun_) {
        try {
            ApplyFirstRunDefaults(store_, env_.dataFolder.isEmpty() ? DefaultDataFolder() : env_.dataFolder,
                                  [] {
                                      QString user;
                                      GetWindowsUserName(user);
                                      return user;
                                  }());
        } catch (const std::exception& e) {
            showError(messages, e);
        }
        mainForm_->showCurrentJob();
    }
    // [properties dialog, editor of waiting images, duplication-factor dialog, analyzer parameters]
    chooser_ = new TQuillanorEntrySelectDataSet(store_.jobs, *mask_, messages, *languages_, mainForm_.get());
    // The workbook window is the store's TXLSForm; it takes its texts from its table.
    applyWorkbookTexts();
    QObject::connect(languages_.get(), &i18n::Dispatcher::languageChanged, mainForm_.get(),
                     [this] { applyWorkbookTexts(); });
    config_ = new TMyQEConfig(store_.settings, *languages_, *env_.shell, mainForm_.get());
    editor::TBrowseQuillanor1::Environment browserEnv;
    browserEnv.languages = languages_.get();
    browserEnv.programFolder = files::withTrailingSep(store_.settings.RootDir) + QStringLiteral("Programm");
    // The tree is rooted at creation above the image base's "Images", as the Params and Config say
    // (ImageBaseDir is derived only later, by the mask's creation).
    browserEnv.imageBase = files::toNative(store_.settings.Config.PictureNameMode == pnmQuillanor
                                               ? store_.settings.Params.QuillanorDir
                                               : store_.settings.Params.ImagePath);
    browserEnv.workbookPath = store_.jobs.CurrentJob.ExcelFileName;
    browserEnv.AutoRotateScale = store_.settings.Config.AutoRotateScale;
    // Folders the user added on network shares come back in the next run.
    browserEnv.networkFolders = ReadBrowserNetworkFolders(registry);
    browserEnv.storeNetworkFolders = [this](const QStringList& folders) {
        WriteBrowserNetworkFolders(*env_.registry, folders);
    };
    browser_ =
        std::make_unique<editor::TBrowseQuillanor1>(browserEnv, messages, *editorPrompts_, editor_.get());
    about_ = new TAboutBox(*languages_, *env_.shell, mainForm_.get());
    // The About items of the editor and the browser open the program's About box.
    editor_->setAboutHandler([this] { mainForm_->About1Click(); });
    browser_->setAboutHandler([this] { mainForm_->About1Click(); });
    // Closing the main window closes the image editor's frame, which closes its active image window.
    new FrameCloser(mainForm_.get(), editor_.get());
    maskServices_ = std::make_unique<ProgramMaskServices>(store_, *env_.shell, *editor_, *browser_);
    maskServices_->setMainForm(mainForm_.get());
    maskServices_->setShownImage([this] {
        TMask& m = mask_->core();
        if (m.EntryMode == 1) return m.ShownImagePath;
        return m.TempImageFiles.isEmpty() ? QString() : m.TempImageFiles.first();
    });
    mask_->createWindow(*maskServices_, *languages_, *screenHelper_);
    // The analyzer works beside the mask, which is shown modally: as its child window it takes input.
    analyzer_->setParent(mask_->window(), Qt::Window);
    maskServices_->setAnalyzer(analyzer_.get());
    analyzerHooks_->setMaskServices(maskServices_.get());
    analyzerHooks_->setMainForm(mainForm_.get());
    try {
        ok_ = mask_->FormCreate();
    } catch (const std::exception& e) {
        showError(messages, e);
    }

    mainForm_->setWindows({chooser_, config_, about_, updater_.get()});
    // An installed update ends the run like the Exit item; the start-up then starts the new one.
    QObject::connect(updater_.get(), &TWebUpdaterForm1::restartRequested, mainForm_.get(), [this] {
        updater_->accept();
        mainForm_->Exit1Click();
    });
}

QuillanorEntryApp::~QuillanorEntryApp() {
    // The analyzer goes first (a child of the mask window that calls into the mask), then the mask
    // window: it uses the services, the editor and the browser.
    analyzer_.reset();
    mask_->destroyWindow();
}

void QuillanorEntryApp::applyWorkbookTexts() {
    const QString table = QStringLiteral("xlsform");
    XLSFormTexts& t = store_.xls.Texts;
    const auto text = [&](const char* key, QString& into) {
        const QString value = languages_->text(table, QString::fromLatin1(key));
        if (!value.isEmpty()) into = value;
    };
    text("IDS_7", t.IDS_7);
    text("IDS_9", t.IDS_9);
    text("IDS_19", t.IDS_19);
    text("IDS_20", t.IDS_20);
    text("IDS_21", t.IDS_21);
    text("IDS_22", t.IDS_22);
}

void QuillanorEntryApp::show() {
    mainForm_->show();
}

void QuillanorEntryApp::afterLoop() {
    ProgramSettings& s = store_.settings;
    s.WriteConfigToRegistry();
    s.WriteModesToRegistry();
    if (mask_->SitesChanged()) store_.refs.SaveSitesDatabase();
    if (store_.jobs.JobsChanged) s.WriteJobsToRegistry(store_.jobs);
    env_.registry->sync();
}

bool QuillanorEntryApp::restartNeeded() const {
    return updater_ && updater_->restartNeeded();
}

QuillanorApplication::QuillanorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuillanorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (messages_) showError(*messages_, e);
    } catch (...) {
        if (messages_)
            messages_->show(dialogs::MsgType::Error, QStringLiteral("An unexpected error occurred."),
                            dialogs::Button::OK);
    }
    return false;
}

int RunQuillanorEntry(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerOnTerminal(argc, argv, terminalHelp(ProgramFilePath())))
        return *answered;
    QuillanorApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ombrix Ltd"));
    QApplication::setApplicationName(QStringLiteral("QuillanorEntry"));
    QGuiApplication::setDesktopFileName(programicons::desktopName(programicons::Program::QuillanorEntry));
    QApplication::setWindowIcon(ProgramIcon());
    // The start check (QE_START_CHECK set) runs the start without a user: messages go to standard
    // error, and the program reports its folders and ends as soon as its main window shows. The
    // exit status is 1 when anything was said.
    const bool startCheck = qEnvironmentVariableIsSet("QE_START_CHECK");
    dialogs::MessageBoxes boxes;
    TerminalMessages terminal;
    dialogs::Messages& messages = startCheck ? static_cast<dialogs::Messages&>(terminal) : boxes;
    app.setMessages(&messages);
    const QStringList arguments = app.arguments().mid(1);
    const QString server = instance::serverName();
    // Claimed before anything else, so that two starts at one moment never both run.
    const instance::InstanceClaim claim(server);
    if (!CheckSingleInstance(arguments, messages, server, claim)) return startCheck ? 1 : 0;

    settings::Store registry;
    DesktopShellServices shell;
    const QString programFile = QCoreApplication::applicationFilePath();
    bool restart = false;
    {
        StartupEnvironment env;
        env.registry = &registry;
        env.messages = &messages;
        env.shell = &shell;
        env.programFile = programFile;
        env.locale = QLocale::system();
        // A further instance beside the claimed one does not listen.
        if (claim.state() != instance::InstanceClaim::State::HeldElsewhere) env.instanceServer = server;
        QuillanorEntryApp program(env);
        if (!program.ok()) return startCheck ? 1 : 0;
        shell.setParent(&program.mainForm());
        program.show();
        if (startCheck)
            QTimer::singleShot(0, &program.mainForm(), [&program, &env] {
                reportStart(program, env.locale);
                program.mainForm().Exit1Click();
            });
        QApplication::exec();
        program.afterLoop();
        restart = program.restartNeeded();
    }
    // The single-instance server has closed with the main window, so the new run may listen.
    if (startCheck) return terminal.count() == 0 ? 0 : 1;
    if (restart) QProcess::startDetached(programFile, arguments);
    return 0;
}
