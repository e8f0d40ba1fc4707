// The main window: its make-up, menu, status bars, show and close.
#include "quillanorentry/app/mainform.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/version.h"
#include "platform/cursors/screencursors.h"
#include "platform/i18n/dispatcher.h"
#include "platform/instance/instance.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/myqeconfig.h"
#include "quillanorentry/app/programicon.h"
#include "quillanorentry/app/selectdataset.h"
#include "quillanorentry/app/webupdater.h"

namespace {

// Table name under which the dispatcher keeps this window's captions; the commands read their IDS_
// texts from a table of the same name.
const QString kMainTable = QStringLiteral("mainform");
constexpr int kPanelWidth = 100;

// The window's picture: the program's name on a plate-coloured ground, drawn at the window's size.
class Picture : public QWidget {
public:
    // A minimum of 320 by 180 keeps the 16 by 9 grid of paintEvent at a unit of at least 20
    // pixels: min(320 / 16, 180 / 9) is 20.
    explicit Picture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("Image1"));
        setMinimumSize(320, 180);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(0, 0, 0, height());
        ground.setColorAt(0, QColor(0xF4, 0xEC, 0xDC));
        ground.setColorAt(1, QColor(0xD9, 0xC3, 0x9A));
        p.fillRect(rect(), ground);
        // The unit is the largest cell that fits a 16 by 9 grid. At 640 by 360 it is 40, which
        // gives an 80-pixel icon whose top is 120 above the middle, a 40-pixel bold title in the
        // 60 pixels below the middle, and a 16-pixel subtitle in the 40 pixels under that.
        const int unit = std::min(width() / 16, height() / 9);
        const int iconSize = unit * 2;
        p.drawPixmap(QRect(width() / 2 - iconSize / 2, height() / 2 - unit * 3, iconSize, iconSize),
                     ProgramIcon().pixmap(iconSize, iconSize));
        QFont font;
        font.setPixelSize(std::max(8, unit));
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0x5A, 0x3A, 0x1B));
        p.drawText(QRect(0, height() / 2, width(), unit * 3 / 2), Qt::AlignCenter,
                   QStringLiteral("QuillanorEntry"));
        font.setPixelSize(std::max(6, unit * 2 / 5));
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRect(0, height() / 2 + unit * 3 / 2, width(), unit), Qt::AlignCenter,
                   QStringLiteral("Ombrix Ltd. \u2013 Quillanor image database"));
    }
};

// Fills panels[0] and panels[1] for the caller. Panel 0 keeps its minimum width. Panel 1 gets
// stretch 1, so it takes all the remaining width, and its text can be selected with the mouse.
QStatusBar* makeStatusBar(QWidget* parent, QLabel* panels[2]) {
    auto* bar = new QStatusBar(parent);
    bar->setSizeGripEnabled(false);
    panels[0] = new QLabel(bar);
    // Wider only where a language's caption needs more room.
    panels[0]->setMinimumWidth(kPanelWidth);
    panels[1] = new QLabel(bar);
    panels[1]->setMinimumWidth(kPanelWidth);
    panels[1]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(panels[0]);
    bar->addWidget(panels[1], 1);
    return bar;
}

} // namespace

// commands_ is built from the member list and keeps *this as its MainFormView. Its constructor
// only stores the references; FormCreate runs further down, once the panels that showCurrentJob
// writes exist.
TMainForm::TMainForm(JobStore& store, EntryMask& mask, ShellServices& shell, dialogs::Messages& messages,
                     i18n::Dispatcher& languages, const QLocale& locale, const QString& serverName,
                     QWidget* parent)
    : QMainWindow(parent), commands_(store, mask, shell, messages, languages, *this) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowIcon(ProgramIcon());
    buildMenu();

    auto* central = new QWidget(this);
    image_ = new Picture(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(image_, 1);
    QStatusBar* bar1 = makeStatusBar(central, panels_[0]);
    bar1->setObjectName(QStringLiteral("StatusBar1"));
    QStatusBar* bar2 = makeStatusBar(central, panels_[1]);
    bar2->setObjectName(QStringLiteral("StatusBar2"));
    // The captions of the panels come from the table by these names.
    panels_[0][0]->setObjectName(QStringLiteral("StatusBar1Panel0"));
    panels_[1][0]->setObjectName(QStringLiteral("StatusBar2Panel0"));
    layout->addWidget(bar1);
    layout->addWidget(bar2);
    setCentralWidget(central);
    resize(760, 520);

    // Registration comes after the menu, the bars and the panels are built and named, so every
    // named child exists when the window is handed to the dispatcher.
    languages.addWindow(this, kMainTable);
    commands_.FormCreate(locale);
    QString caption;
    GetVersionLine(caption);
    setWindowTitle(caption);
    // This follows FormCreate, so the status bars show the job just read from the registry.
    showCurrentJob();

    // With an empty serverName no server is made and instanceServer() stays null. If listen fails,
    // the server still exists, but bringToFront is never connected.
    if (!serverName.isEmpty()) {
        server_ = new instance::InstanceServer(this);
        // A live instance listening already means that this one was started with arguments.
        if (server_->listen(serverName))
            connect(server_, &instance::InstanceServer::userMessageReceived, this, &TMainForm::bringToFront);
    }
}

TMainForm::~TMainForm() = default;

// Copies the four pointers; any of them may be null, and every handler below checks before use.
// Only windows set before the first show take part in it, because showEvent asks the updater then.
// The chooser's callback refreshes the status bars after a job is chosen.
void TMainForm::setWindows(const Windows& windows) {
    windows_ = windows;
    if (windows_.chooser) windows_.chooser->setOnJobChosen([this] { showCurrentJob(); });
}

// Takes a QWidget, so the same helper adds to a QMenu and to the bar itself (Configuration1 is a
// bare action on the bar). The action is the menu's child and starts without text; menuItem finds
// it later by its object name.
QAction* TMainForm::addItem(QWidget* menu, const char* name, std::function<void()> handler) {
    auto* action = new QAction(menu);
    action->setObjectName(QString::fromLatin1(name));
    menu->addAction(action);
    connect(action, &QAction::triggered, this, std::move(handler));
    return action;
}

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QString());
    file->setObjectName(QStringLiteral("File1"));
    addItem(file, "InputMode2", [this] { commands_.InputMode1Click(); });
    addItem(file, "EditMode1", [this] { commands_.EditMode1Click(); });
    file->addSeparator();
    addItem(file, "Select", [this] { SelectFromHistoryClick(); });
    addItem(file, "NewExcelFile1", [this] { commands_.NewExcelFileClick(); });
    file->addSeparator();
    addItem(file, "EditExcelFile1", [this] { commands_.EditExcelFile1Click(); });
    addItem(file, "EditThesaurus1", [this] { commands_.EditThesaurus1Click(); });
    file->addSeparator();
    addItem(file, "OpenScansDirecxtory1", [this] { commands_.PlateLocationClick(); });
    file->addSeparator();
    addItem(file, "Exit1", [this] { Exit1Click(); });

    addItem(bar, "Configuration1", [this] { Options(); });

    QMenu* help = bar->addMenu(QString());
    help->setObjectName(QStringLiteral("Help1"));
    addItem(help, "Contents1", [this] { commands_.Contents1Click(); });
    addItem(help, "UpdatesHistory1", [this] { commands_.ListofBugfixes1Click(); });
    help->addSeparator();
    addItem(help, "N5", [this] { CheckforUpdates1Click(); });
    help->addSeparator();
    addItem(help, "About1", [this] { About1Click(); });
}

// findChild searches recursively, so it reaches the actions inside the menu bar's menus. With a
// duplicate name, the first one found wins.
QAction* TMainForm::menuItem(const QString& name) const {
    return findChild<QAction*>(name);
}

QString TMainForm::statusText(int bar, int panel) const {
    // The bar number is 1-based and the panel number 0-based. statusText(2, 1) is the scans folder
    // and statusText(1, 0) the first bar's caption; any value outside these ranges gives the empty
    // text.
    if (bar < 1 || bar > 2 || panel < 0 || panel > 1) return {};
    return panels_[bar - 1][panel]->text();
}

void TMainForm::showCurrentJob() {
    // Only the panels at index 1 change here; the panels at index 0 keep their captions.
    panels_[0][1]->setText(commands_.workbookPath());
    panels_[1][1]->setText(commands_.scansFolder());
}

// busyDepth_ counts nested requests, so only the outermost one begins and ends the busy cursor.
// The sequence true, true, false, false calls beginBusy once and endBusy once, at the last false.
// A false at depth 0 is ignored.
void TMainForm::setBusy(bool busy) {
    if (busy) {
        if (busyDepth_++ == 0) cursors::beginBusy();
    } else if (busyDepth_ > 0 && --busyDepth_ == 0) {
        cursors::endBusy();
    }
}

void TMainForm::setWindowVisible(bool visible) {
    setVisible(visible);
}

void TMainForm::bringToFront() {
    // raise alone leaves a minimized window minimized, so the window is restored first. activated
    // is emitted once it is in front.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    emit activated();
}

void TMainForm::SelectFromHistoryClick() {
    // The status bars are refreshed whether or not a chooser is set or a job was picked.
    if (windows_.chooser) windows_.chooser->OpenDataSetDialog();
    showCurrentJob();
}

void TMainForm::Options() {
    if (windows_.config) windows_.config->exec();
}

void TMainForm::CheckforUpdates1Click() {
    if (windows_.updater) windows_.updater->exec();
}

void TMainForm::About1Click() {
    if (windows_.about) windows_.about->exec();
}

void TMainForm::Exit1Click() {
    // The settings are written here, and close() then leads to closeEvent, where FormClose writes
    // them again and closes the line files.
    commands_.WriteSettings();
    close();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // This runs on every show, including when EditMode1Click shows the window again after the mask
    // has closed.
    if (windows_.updater) windows_.updater->UpdateProgramm();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The event is never ignored, so a close always goes on to FormClose and to the end of the
    // run.
    QMainWindow::closeEvent(event);
    commands_.FormClose();
    // The main window's close ends the run, whichever windows are still open.
    QCoreApplication::quit();
}

#include "moc_mainform.cpp" // moc's code for mainform.h, compiled with this file
