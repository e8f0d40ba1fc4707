// The updater window (TWebUpdaterForm1): the update check of the main window's show and the
// update wizard, on the platform's web update.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "platform/update/webupdate.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
namespace dialogs {
class Messages;
}
namespace settings {
class Store;
}

// The values handed to the web update: the program name (the program file's name less ".exe"),
// the running version, the server and key of the settings, the install root and the log file
// below the common data folder, which is read again from the settings store.
update::Config UpdaterConfig(const settings::Store& store, const QString& programFile,
                             const QString& rootDir);

// "<program> Updater": created once at start, shown modally by the main window's "Install
// Update!" item. Its check runs each time the main window is shown, in the background (never
// blocking the window, never two at once); the wizard downloads and installs a newer signed version and then
// asks the program to restart. The update itself is made at the first check from the configuration function
// (the program folders are known by then). Messages outlive the window.
class TWebUpdaterForm1 : public QDialog {
    Q_OBJECT
public:
    static const QString kNewVersionText;

    TWebUpdaterForm1(std::function<update::Config()> makeConfig, dialogs::Messages& messages,
                     QWidget* parent = nullptr);
    ~TWebUpdaterForm1() override;

    // The main window's show: starts a check unless one runs already; a newer version is
    // announced with kNewVersionText when the answer comes.
    void UpdateProgramm();
    // The update wizard: check (unless a newer version is known), ask, download and install.
    void Button1Click();

    // Null until the first check.
    update::WebUpdate* webUpdate() const { return web_.get(); }
    bool restartNeeded() const { return web_ && web_->restartNeeded(); }

    QPushButton* wizardButton() const { return Button1_; }
    QProgressBar* progressBar() const { return ProgressBar1_; }
    QStatusBar* statusBar() const { return status_; }

signals:
    // A new version was installed: the program must end and start again.
    void restartRequested();

private:
    update::WebUpdate& web();
    void checkFinished(const update::CheckResult& result);
    void installFinished(bool ok, const QString& message);

    std::function<update::Config()> makeConfig_;
    dialogs::Messages& messages_;
    std::unique_ptr<update::WebUpdate> web_;
    bool announce_ = false; // the running check is the show's: announce a newer version
    bool wizard_ = false;   // the running check is the wizard's: offer the install
    QProgressBar* ProgressBar1_;
    QStatusBar* status_;
    QPushButton* Button1_;
};
