// helpshots: draws the help's pictures from the running program. QuillanorEntry starts offscreen in
// a home folder of its own, a job is entered as a user enters it (a new workbook, a scanned plate
// analysed and separated, records saved, edit mode), and each window is drawn into a PNG when the
// user would see it; then the three tools on files of that job.
//
//   helpshots <pictures folder> <language: en | de> <work folder>
//
// English pictures are named after their window ("mask-input.png"); German ones of the windows that
// speak German get "_DE" ("mask-input_DE.png"). The analyzer, the image editor and the tools show
// English in every language, so only the English run draws them. The work folder is emptied first.
#include <cstdio>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "platform/dialogs/messages.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"
#include "platform/settings/settings.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/myqeconfig.h"
#include "quillanorentry/app/selectdataset.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/app/webupdater.h"
#include "quillanorentry/editor/scalecommands.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/imagealreadyexists.h"
#include "quillanorentry/mask/widgets/maskwindow.h"
#include "quillanorentry/store/registry.h"
#include "tests/quillanorentry/analyzer/testsupport/pagegenerator.h"
#include "tools/brelvane/brelvanewindow.h"
#include "tools/renaming/ondrelle/ondrellewindow.h"
#include "tools/renaming/wexmoor/renamewindow.h"

namespace {

// The screen the windows are laid out on.
constexpr int kScreenWidth = 1600, kScreenHeight = 1000;

void fail(const QString& what) {
    std::fprintf(stderr, "helpshots: %s\n", qPrintable(what));
    std::exit(1);
}

// Messages are answered as a careful user answers them and written to the terminal, so that a run
// that went wrong says where.
class Messages : public dialogs::ScriptedMessages {
protected:
    dialogs::Button present(const dialogs::Message& message) override {
        std::fprintf(stderr, "helpshots: message: %s\n", qPrintable(message.text));
        return ScriptedMessages::present(message);
    }
};

// The desktop: open dialogs answered from a queue, nothing opened.
class Shell : public ShellServices {
public:
    QStringList answers;
    QString chooseFile(const FileChoice&) override {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    bool openDocument(const QString&) override { return true; }
    bool openUrl(const QUrl&) override { return true; }
};

class Shots {
public:
    Shots(const QString& pictures, bool german) : pictures_(pictures), german_(german) {}
    bool german() const { return german_; }

    // Pictures of windows that speak the user's language: one per language.
    void save(const QPixmap& picture, const QString& name) const {
        write(picture, name + (german_ ? "_DE" : ""));
    }
    // Pictures of windows that show English in every language: the English run only.
    void saveShared(const QPixmap& picture, const QString& name) const {
        if (!german_) write(picture, name);
    }

private:
    void write(const QPixmap& picture, const QString& name) const {
        const QString path = pictures_ + u'/' + name + QStringLiteral(".png");
        if (!picture.save(path, "PNG", 9)) fail("cannot write " + path);
        std::printf("%s\n", qPrintable(path));
    }
    QString pictures_;
    bool german_;
};

void settle(int ms = 50) {
    QApplication::processEvents();
    QTest::qWait(ms);
}

// A window as the user sees it (without the frame the desktop draws around it).
QPixmap grab(QWidget* w) {
    settle();
    return w->grab();
}

// A window with one of its menus open.
QPixmap grabWithMenu(QWidget* window, QMenu* menu, QPoint at) {
    menu->popup(window->mapToGlobal(at));
    settle();
    QPixmap picture = window->grab();
    const QPixmap opened = menu->grab();
    const QPoint where = menu->pos() - window->mapToGlobal(QPoint(0, 0));
    QPixmap whole(picture.size().expandedTo(QSize(where.x() + opened.width(), where.y() + opened.height())));
    whole.fill(Qt::white);
    QPainter p(&whole);
    p.drawPixmap(0, 0, picture);
    p.drawPixmap(where, opened);
    p.end();
    menu->hide();
    return whole;
}

// Runs work as soon as a window of class W is shown (a modal dialog the program opens itself).
template <class W> void whenShown(std::function<void(W*)> work) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, work] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) {
                timer->stop();
                timer->deleteLater();
                work(found);
                return;
            }
    });
    timer->start(20);
}

// The user's job: a new workbook for the publication "Meier 1998", its scanned plate 12, three figures
// entered from it.
class Run {
public:
    Run(const QString& work, Shots& shots) : work_(work), shots_(shots) {}

    // What the first start leaves for the user anna (it names folders after the login name).
    void firstStartSettings() {
        const QString data = QDir::homePath() + "/.local/share/Ombrix Ltd/QuillanorEntry";
        const QString excel = data + "/Images/anna/Excel";
        settings::Store store;
        store.writeString(regkeys::params(), "ImagePath", data + "/Images");
        store.writeString(regkeys::params(), "QuillanorDir", data + "/Quillanor");
        store.writeString(regkeys::params(), "ScansPath", data + "/Scans");
        store.writeString(regkeys::params(), "User", "anna");
        store.writeString(regkeys::jobs(), "JobsNumber", "1");
        store.writeString(regkeys::job(1), "ExcelFileName", excel + "/FirstJob.xls");
        store.writeString(regkeys::job(1), "ScansDirectory", data + "/Scans/F/FirstJob");
        store.writeString(regkeys::job(1), "ScansExtension", ".tif");
        // The administrator chose the flat layout below the image path in Configuration.
        store.writeString(regkeys::config(), "Benutzer", "Administrator");
        store.writeString(regkeys::config(), "PictureNameMode", "FlatEntry");
        store.writeString(regkeys::config(), "LastFoundPictureNameMode", "FlatEntry");
        store.sync();
        for (const QString& folder : {data + "/Quillanor", data + "/Scans/F/FirstJob", excel})
            QDir().mkpath(folder);
    }

    void start() {
        firstStartSettings();
        registry_ = std::make_unique<settings::Store>();
        StartupEnvironment env;
        env.registry = registry_.get();
        env.messages = &messages_;
        env.shell = &shell_;
        env.programFile = QStringLiteral(QE_ROOT_DIR "/Programm/QuillanorEntry");
        env.locale = shots_.german() ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English);
        program_ = std::make_unique<QuillanorEntryApp>(env);
        if (!program_->ok()) fail("the program did not start");
        program_->show();
        settle();
    }

    void firstStart() {
        TMainForm& main = program_->mainForm();
        shots_.save(grab(&main), "mainform");
        QMenu* file = main.menuBar()->findChild<QMenu*>(QStringLiteral("File1"));
        if (!file) fail("no File menu");
        const QRect at = main.menuBar()->actionGeometry(file->menuAction());
        shots_.save(grabWithMenu(&main, file, at.bottomLeft() + main.menuBar()->pos()), "mainform-file");
    }

    // New Excel-File: the workbook is named in the open dialog; input mode starts on it.
    void newJob() {
        ProgramSettings& s = program_->store().settings;
        const QString workbook = s.Params.ImagePath + "/" + s.Params.User + "/Excel/Meier1998.xls";
        const QString scans = s.Params.ScansPath + "/M/Meier1998";
        writePlate(scans + "/T012.tif");
        shell_.answers << workbook;
        throughMenu("NewExcelFile1", [&] { enterPlate(); });
    }

    void editMode() {
        throughMenu("EditMode1", [&] {
            type("RecordEdit", "2");
            press("GotoButton");
            shots_.save(grab(mask()), "mask-edit");
            for (const char* group : {"SortGroupBox", "SearchGroupBox", "AdministrationGroupBox",
                                      "EditImageGroupBox", "EntryModeGroupBox"})
                shots_.save(grab(control(group)), QString("mask-") + QString(group).toLower());
            browserAndEditor();
        });
    }

    void otherWindows() {
        TMainForm& main = program_->mainForm();
        // A second job, so that the history has a choice.
        JobList& jobs = program_->store().jobs;
        JobHistory other = jobs.CurrentJob;
        other.ExcelFileName = QFileInfo(other.ExcelFileName).path() + "/Schmidt2003.xls";
        other.ScansDirectory = program_->store().settings.Params.ScansPath + "/S/Schmidt2003";
        jobs.CurrentJob = other;
        jobs.PushCurrentJob();
        TQuillanorEntrySelectDataSet& chooser = program_->chooser();
        QTimer::singleShot(0, &chooser, [&] {
            shots_.save(grab(&chooser), "chooser");
            chooser.close();
        });
        main.SelectFromHistoryClick();

        TMyQEConfig& config = program_->config();
        QTimer::singleShot(0, &config, [&] {
            config.tabs()->setCurrentIndex(2);
            shots_.save(grab(&config), "config-options");
            config.tabs()->setCurrentIndex(0);
            shots_.save(grab(&config), "config-helpers");
            config.tabs()->setCurrentIndex(1);
            shots_.save(grab(&config), "config-language");
            config.close();
        });
        main.Options();

        TAboutBox& about = program_->about();
        QTimer::singleShot(0, &about, [&] {
            shots_.save(grab(&about), "about");
            about.close();
        });
        main.About1Click();

        TWebUpdaterForm1& updater = program_->updater();
        QTimer::singleShot(0, &updater, [&] {
            shots_.saveShared(grab(&updater), "updater");
            updater.close();
        });
        main.CheckforUpdates1Click();
    }

    QString workbook() const { return program_->store().jobs.CurrentJob.ExcelFileName; }
    QString imageFolder() const { return program_->store().settings.Params.ImagePath; }

    void stop() {
        program_->mainForm().close();
        program_->afterLoop();
        program_.reset();
    }

private:
    TMaskWindow* mask() const { return program_->mask().window(); }
    QWidget* control(const char* name) const {
        // Fields run their exits on focus changes, which need the mask to be the active window (the
        // analyzer and the editor took it).
        if (QApplication::activeWindow() != mask()) QApplication::setActiveWindow(mask());
        auto* w = mask()->control<QWidget>(QString::fromLatin1(name));
        if (!w) fail(QString("the mask has no control ") + name);
        return w;
    }
    // Types into a field as a user does: all of its text replaced.
    void type(const char* name, const QString& keys) const {
        QWidget* w = control(name);
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        QWidget* target = w;
        if (auto* c = qobject_cast<QComboBox*>(w))
            target = c->lineEdit() ? static_cast<QWidget*>(c->lineEdit()) : c;
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClicks(target, keys);
    }
    void choose(const char* name, const QString& item) const {
        auto* c = qobject_cast<QComboBox*>(control(name));
        if (!c) fail(QString(name) + " is no list");
        c->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents(); // the field left runs its exit, which may refill this list
        const int at = c->findText(item);
        if (at < 0) {
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
            fail(QString(name) + " lacks " + item + ": " + items.join(", "));
        }
        c->setCurrentIndex(at);
        emit c->activated(at); // as a pick with the mouse
        QApplication::processEvents();
    }
    void press(const char* name) const {
        auto* b = qobject_cast<QAbstractButton*>(control(name));
        if (!b) fail(QString(name) + " is no button");
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }

    // A menu item of the main window; the mask it shows modally is worked by user and then left.
    void throughMenu(const char* item, const std::function<void()>& user) {
        bool ran = false;
        QTimer::singleShot(0, &program_->mainForm(), [&] {
            ran = true;
            QApplication::setActiveWindow(mask());
            settle();
            user();
            if (mask()->isVisible()) press("ExitButton");
        });
        QAction* action = program_->mainForm().menuItem(QString::fromLatin1(item));
        if (!action) fail(QString("no menu item ") + item);
        action->trigger();
        if (!ran) fail(QString(item) + " showed no mask");
    }

    // A plate page as publications print them: figures in a frame with their numbers, a caption.
    void writePlate(const QString& path) {
        analyzertest::PageRecipe r;
        r.seed = 20250612;
        r.dpi = 200;
        r.widthMm = 190;
        r.heightMm = 265;
        r.layout = analyzertest::PageLayout::Frame;
        r.format = analyzertest::ScanFormat::Grey;
        r.skewDegrees = 0.4;
        r.labelFamily = "Liberation Sans";
        r.labelPt = 11;
        r.views = true;
        const analyzertest::PublicationPage page = analyzertest::makePage(r);
        plateFigures_ = int(page.figures.size());
        QDir().mkpath(QFileInfo(path).path());
        imaging::IOParams io;
        io.dpiX = io.dpiY = r.dpi;
        if (!imaging::writeImageFile(path, page.image, io)) fail("cannot write the plate " + path);
    }

    void enterPlate() {
        TMaskWindow* m = mask();
        // The record's fields that stay the same for the whole plate.
        type("ZitatEdit", "Meier 1998");
        type("BearbeiterEdit", program_->store().settings.Params.User);
        type("ChargeEdit", "1");
        choose("CultureComboBox", "Awaren");
        choose("FuOComboBox", "Zw\u00f6lfaxing");
        choose("SiteTypeComboBox", "Cemetery");
        press("NormalRadioButton");
        // The record's plate; linked (Verb.1 to Verb.3), the plate to open follows it.
        type("Prefix2ComboBox", "T");
        type("Tafel2Edit", "12");
        type("Tafel2AlphaEdit", "");
        type("KomplexEdit", "12");
        type("Abb1Edit", "1");
        shots_.save(grab(m), "mask-new");
        // The administrator's work mode Automatic: the analyzer analyses the scan when it opens.
        program_->store().settings.WorkMode = wmAutomatic;
        press("OpenScan");
        analyzer::widgets::TMainFormIA& ia = program_->analyzer();
        if (!ia.isVisible()) fail("Open Scan showed no analyzer: " + messages_.texts().join(" | "));
        QAction* analyze = ia.action("Analyze");
        if (analyze && analyze->isVisible()) analyze->trigger();
        settle(200);
        shots_.saveShared(grab(&ia), "analyzer");
        if (QMenu* menu = ia.PopupMenuForAnalysis) {
            QWidget* view = ia.ImageEnVect1;
            const QPoint at = view->mapTo(&ia, QPoint(view->width() / 2, view->height() / 3));
            shots_.saveShared(grabWithMenu(&ia, menu, at), "analyzer-menu");
        }
        ia.action("Separate")->trigger();
        settle(200);
        shots_.save(grab(m), "mask-input");
        press("EditTempButton1");
        if (m->EditImagesInTemp->isVisible()) {
            // Its pictures come from the thumbnail workers.
            m->EditImagesInTemp->repaint();
            if (!QTest::qWaitFor([m] { return m->EditImagesInTemp->ImageEnMView1->picturesInViewShown(); },
                                 10000))
                std::fprintf(stderr, "helpshots: the waiting images' pictures did not all come\n");
            shots_.saveShared(grab(m->EditImagesInTemp), "waiting-images");
            m->EditImagesInTemp->close();
        }
        // The first three figures: hand-made pots of grave 12.
        for (int figure = 1; figure <= 3; ++figure) {
            choose("HauptTypComboBox", "Pottery");
            choose("UnterTypComboBox", "Hand-made pot");
            press("SaveButton");
        }
        // Figure 1 once more: its image is there already.
        whenShown<TImageAlreadyExists>([this](TImageAlreadyExists* dialog) {
            shots_.saveShared(grab(dialog), "image-exists");
            dialog->CancelButton->click();
        });
        type("Abb1Edit", "1");
        press("SaveButton");
    }

    void browserAndEditor() {
        press("BrowseKomplex");
        editor::TBrowseQuillanor1& browser = program_->browser();
        if (browser.isVisible()) {
            settle(800);
            shots_.save(grab(&browser), "browser");
            browser.close();
        }
        // A scale bar cut from the plate, appended to the figure in the image editor.
        const QString bar = work_ + "/scale.png";
        QImage scale(300, 40, QImage::Format_RGB32);
        scale.fill(Qt::white);
        {
            QPainter p(&scale);
            p.fillRect(10, 8, 140, 10, Qt::black);
            p.drawRect(150, 8, 140, 10);
            p.drawText(QRect(0, 20, 300, 20), Qt::AlignCenter, QStringLiteral("5 cm"));
        }
        imaging::writeImageFile(bar, scale, imaging::IOParams{});
        editor::chooseScale(imaging::Scale, bar);
        editor::TPaintShopMainForm& frame = program_->imageEditor();
        QTimer::singleShot(0, &frame, [&] {
            frame.resize(kScreenWidth - 300, kScreenHeight - 200);
            frame.action("Add Scale")->trigger();
            settle(200);
            // The image window as large as the figure with its scale bar.
            if (QMdiSubWindow* sub = frame.mdiArea()->activeSubWindow()) {
                sub->move(10, 10);
                sub->resize(frame.mdiArea()->size() - QSize(20, 20));
            }
            shots_.saveShared(grab(&frame), "editor");
            messages_.answer({dialogs::Button::No}); // the question to save the change
            frame.close();
        });
        press("EditImage");
    }

    QString work_;
    Shots& shots_;
    Messages messages_;
    Shell shell_;
    std::unique_ptr<settings::Store> registry_;
    std::unique_ptr<QuillanorEntryApp> program_;
    int plateFigures_ = 0;
};

void toolShots(Shots& shots, const QString& work, const QString& workbook, const QString& images) {
    if (shots.german()) return;
    Messages messages;
    // Brelvane with the job's workbook and a co-worker's dropped on it.
    const QString other = work + "/Tools/Schmidt2003.xls";
    QDir().mkpath(work + "/Tools");
    QFile::copy(workbook, other);
    TBrelvanefilesForm1 brelvane(QStringLiteral(QE_ROOT_DIR "/Params/QuillanorEntry.Header.xls"),
                                 work + "/Tools/Brelvane.Joined.xls", messages);
    brelvane.show();
    brelvane.PJFormDropFiles1DropFiles({workbook, other});
    shots.saveShared(grab(&brelvane), "brelvane");
    brelvane.close();

    // Wexmoor with the figures of the job dropped on it.
    QStringList files;
    QDirIterator it(images, {"*.gif", "*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    TRename wexmoor(messages);
    wexmoor.show();
    wexmoor.DropFileTarget1Drop(files);
    // Plate 12 was scanned as plate 13: the second list is changed by search and replace.
    wexmoor.ReplaceButtonClick();
    if (auto* replace = wexmoor.findChild<GridReplaceDialog*>()) {
        replace->findEdit()->setText("T012.");
        replace->replaceEdit()->setText("T013.");
        shots.saveShared(grab(replace), "wexmoor-replace");
        replace->replaceAllButton()->click();
        replace->close();
    }
    shots.saveShared(grab(&wexmoor), "wexmoor");
    wexmoor.close();

    settings::Store store;
    TWexmoor ondrelle(store, messages);
    ondrelle.show();
    ondrelle.Edit1->setText(images);
    ondrelle.Edit2->setText("Meier 1998");
    ondrelle.Edit3->setText("Meier 1999");
    shots.saveShared(grab(&ondrelle), "ondrelle");
    ondrelle.close();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: helpshots <pictures folder> <en|de> <work folder>\n");
        return 2;
    }
    const QString pictures = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const bool german = QByteArray(argv[2]) == "de";
    const QString work = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
    // The work folder is emptied: only one this program made (or an empty one) is taken.
    const QString marker = work + "/.helpshots";
    if (!QDir(work).isEmpty() && !QFile::exists(marker))
        fail(work + " holds files that helpshots did not make; name another work folder");
    QDir(work).removeRecursively();
    const QString home = work + "/home/anna";
    if (!QDir().mkpath(home) || !QDir().mkpath(pictures)) fail("cannot make " + home);
    QFile made(marker);
    if (!made.open(QIODevice::WriteOnly)) fail("cannot write " + marker);
    made.close();
    // Everything the program keeps goes below the work folder.
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (work + "/run").toUtf8());
    QDir().mkpath(work + "/run");
    QFile::setPermissions(work + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("USER", "anna");
    qputenv("LOGNAME", "anna");
    const QString screens = work + "/screens.json";
    {
        QFile f(screens);
        if (!f.open(QIODevice::WriteOnly)) fail("cannot write " + screens);
        f.write(QStringLiteral(R"({"screens": [{"name": "shots", "x": 0, "y": 0, "width": %1, "height": %2,)"
                               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                    .arg(kScreenWidth)
                    .arg(kScreenHeight)
                    .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toUtf8());
    // The offscreen platform says for every window what it cannot do; nothing here needs it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("This plugin does not support"))) return;
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    });
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ombrix Ltd"));
    QApplication::setApplicationName(QStringLiteral("QuillanorEntry"));
    QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English));

    Shots shots(pictures, german);
    Run run(work, shots);
    run.start();
    run.firstStart();
    run.newJob();
    run.editMode();
    run.otherWindows();
    const QString workbook = run.workbook();
    const QString images = run.imageFolder();
    run.stop();
    toolShots(shots, work, workbook, images);
    return 0;
}
