// The main window (TMainForm): picture, menu, two status bars, and the commands of its menu.
#pragma once

#include <functional>

#include <QLocale>
#include <QMainWindow>

#include "quillanorentry/app/mainformcommands.h"

class QAction;
class QLabel;
class QStatusBar;
class EntryMask;
class JobStore;
class ShellServices;
class TAboutBox;
class TMyQEConfig;
class TQuillanorEntrySelectDataSet;
class TWebUpdaterForm1;
namespace dialogs {
class Messages;
}
namespace i18n {
class Dispatcher;
}
namespace instance {
class InstanceServer;
}

// The window the user sees first. Its creation chooses the interface language from the locale,
// takes the version line as caption, reads the settings and listens as the running instance
// under serverName (none when empty). The windows it opens are created after it and handed over
// with setWindows. Created once at start; store, mask, services, messages and dispatcher
// outlive it.
class TMainForm : public QMainWindow, private MainFormView {
    Q_OBJECT
public:
    TMainForm(JobStore& store, EntryMask& mask, ShellServices& shell, dialogs::Messages& messages,
              i18n::Dispatcher& languages, const QLocale& locale, const QString& serverName,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    struct Windows {
        TQuillanorEntrySelectDataSet* chooser = nullptr;
        TMyQEConfig* config = nullptr;
        TAboutBox* about = nullptr;
        TWebUpdaterForm1* updater = nullptr;
    };
    void setWindows(const Windows& windows);

    MainFormCommands& commands() { return commands_; }
    // The menu item of an object name ("InputMode2", "NewExcelFile1", ...); null when none.
    QAction* menuItem(const QString& name) const;
    // Panel 0 or 1 of status bar 1 or 2.
    QString statusText(int bar, int panel) const;
    instance::InstanceServer* instanceServer() const { return server_; }
    // Shows the current job in the status bars.
    void showCurrentJob() override;

    // The menu's handlers that open the other windows.
    void SelectFromHistoryClick();
    void Options();
    void CheckforUpdates1Click();
    void About1Click();
    void Exit1Click();

signals:
    // The running instance got the activate message (WM_USER+1) and came to the front.
    void activated();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setBusy(bool busy) override;
    void setWindowVisible(bool visible) override;
    void buildMenu();
    QAction* addItem(QWidget* menu, const char* name, std::function<void()> handler);
    void bringToFront();

    MainFormCommands commands_;
    Windows windows_;
    QWidget* image_;
    QLabel* panels_[2][2];
    instance::InstanceServer* server_ = nullptr;
    int busyDepth_ = 0;
};
