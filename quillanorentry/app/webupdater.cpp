// The updater window: the show's check, the wizard and the restart request.
#include "quillanorentry/app/webupdater.h"

#include "common/datetimeformat.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "common/commondata.h"
#include "common/version.h"
#include "platform/dialogs/messages.h"
#include "platform/settings/settings.h"
#include "quillanorentry/app/programicon.h"

const QString TWebUpdaterForm1::kNewVersionText =
    QStringLiteral("A new version is available ! Please go to Menu Help/Install updates! ");

update::Config UpdaterConfig(const settings::Store& store, const QString& programFile,
                             const QString& rootDir) {
    update::Config c;
    c.programName = ProgNameOf(programFile);
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    c.currentVersion = QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    const update::UpdateSettings s = update::readUpdateSettings(store);
    c.serverAddress = s.serverAddress;
    c.publicKey = s.publicKey;
    c.installRoot = rootDir;
    ReadMainDataDir(store);
    c.logFile = update::logFilePath(MainDataDir, c.programName);
    return c;
}

// makeConfig is only stored here. No configuration is built until web() is first called.
TWebUpdaterForm1::TWebUpdaterForm1(std::function<update::Config()> makeConfig, dialogs::Messages& messages,
                                   QWidget* parent)
    : QDialog(parent), makeConfig_(std::move(makeConfig)), messages_(messages) {
    setObjectName(QStringLiteral("TWebUpdaterForm1"));
    setModal(true);
    setWindowTitle(ProgName + QStringLiteral(" Updater"));
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(ProgramIcon().pixmap(64, 64));
    auto* progressLabel = new QLabel(QStringLiteral("Web update download progress"), this);
    // The range is 0 to 100 because the progress handler in web() sets a percentage.
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    // Shown in the window; nothing reads them.
    auto* threaded = new QCheckBox(QStringLiteral("Threaded update"), this);
    threaded->setObjectName(QStringLiteral("Threaded"));
    auto* dialogsBox = new QCheckBox(QStringLiteral("Show status dialogs"), this);
    dialogsBox->setObjectName(QStringLiteral("Dlgs"));
    Button1_ = new QPushButton(QStringLiteral("Update Wizard"), this);
    Button1_->setObjectName(QStringLiteral("Button1"));
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("Button3"));
    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(image, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(progressLabel);
    right->addWidget(ProgressBar1_);
    right->addWidget(threaded);
    right->addWidget(dialogsBox);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1_);
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    resize(420, 200);

    connect(Button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Exit rejects the dialog, which closes the modal window.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

TWebUpdaterForm1::~TWebUpdaterForm1() = default;

// The update is built on first use, and the window is renamed after the configuration's program
// name, which may differ from ProgName. The signals are connected once, because this branch runs
// only while web_ is null.
update::WebUpdate& TWebUpdaterForm1::web() {
    if (!web_) {
        web_ = std::make_unique<update::WebUpdate>(makeConfig_());
        setWindowTitle(web_->config().programName + QStringLiteral(" Updater"));
        connect(web_.get(), &update::WebUpdate::checkFinished, this, &TWebUpdaterForm1::checkFinished);
        connect(web_.get(), &update::WebUpdate::installFinished, this, &TWebUpdaterForm1::installFinished);
        connect(web_.get(), &update::WebUpdate::downloadProgress, this,
                [this](qint64 received, qint64 total) {
                    // A total of zero or less leaves the bar unchanged and avoids a division by
                    // zero; 512 of 2048 bytes gives 25.
                    if (total > 0) ProgressBar1_->setValue(int(received * 100 / total));
                });
    }
    return *web_;
}

void TWebUpdaterForm1::UpdateProgramm() {
    // The program's dates and times are written with these from now on, whatever the locale says.
    SetDateTimeSeparators(u'.', u':');
    update::WebUpdate& w = web();
    // Never two at once: a check (the last show's or the wizard's) or an install runs already.
    if (w.busy()) return;
    // announce_ is set only when a check really starts, so only that check's answer brings the
    // notice.
    announce_ = true;
    w.check();
}

// When the last check already found a newer version, the network is skipped and the offer comes at
// once. Otherwise a check starts with wizard_ set. A busy update ignores the click.
void TWebUpdaterForm1::Button1Click() {
    update::WebUpdate& w = web();
    if (w.busy()) return;
    if (w.lastCheck().status == update::CheckStatus::NewerAvailable) {
        // wizard_ must be set before checkFinished is called, because checkFinished reads it and
        // clears it.
        wizard_ = true;
        checkFinished(w.lastCheck());
        return;
    }
    wizard_ = true;
    status_->showMessage(QStringLiteral("Looking for a new version..."));
    w.check();
}

// Both flags are copied and cleared before any message is shown, so a later check never inherits
// them.
void TWebUpdaterForm1::checkFinished(const update::CheckResult& result) {
    const bool announce = announce_;
    const bool wizard = wizard_;
    announce_ = false;
    wizard_ = false;
    const bool newer = result.status == update::CheckStatus::NewerAvailable;
    // For the show's check, a check that is up to date or has failed stays silent.
    if (announce && newer) messages_.showMessage(kNewVersionText);
    // Everything below belongs to the wizard.
    if (!wizard) return;
    status_->showMessage(result.message);
    if (!newer) {
        // Up to date is told plainly. Any other failure is shown with the check's own message.
        messages_.show(dialogs::MsgType::Information,
                       result.status == update::CheckStatus::UpToDate
                           ? QStringLiteral("No newer version is available.")
                           : QStringLiteral("The update could not be checked: ") + result.message,
                       dialogs::Button::OK);
        return;
    }
    const dialogs::Button answer = messages_.show(
        dialogs::MsgType::Confirmation,
        QStringLiteral("Version %1 is available. Download and install it now?").arg(result.offeredVersion),
        dialogs::Button::Yes | dialogs::Button::No);
    // Any answer but Yes, such as No or a closed box, ends here without downloading.
    if (answer != dialogs::Button::Yes) return;
    ProgressBar1_->setValue(0);
    status_->showMessage(QStringLiteral("Downloading version %1...").arg(result.offeredVersion));
    // Progress reaches the bar through the handler connected in web(). The end is reported to
    // installFinished.
    web().install();
}

// A failure shows its message and leaves the bar where it stopped. A success fills the bar to 100
// and tells the user before the restart is requested.
void TWebUpdaterForm1::installFinished(bool ok, const QString& message) {
    status_->showMessage(message);
    if (!ok) {
        messages_.show(dialogs::MsgType::Error, QStringLiteral("The update was not installed: ") + message,
                       dialogs::Button::OK);
        return;
    }
    ProgressBar1_->setValue(100);
    messages_.show(dialogs::MsgType::Information,
                   QStringLiteral("The update is installed. QuillanorEntry ends now and starts again."),
                   dialogs::Button::OK);
    // The signal is emitted only after the user has closed the modal message above.
    emit restartRequested();
}

#include "moc_webupdater.cpp" // moc's code for webupdater.h, compiled with this file
