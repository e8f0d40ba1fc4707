// "Connect network drive" on Linux: the network shares mounted on this machine (by the system or the
// desktop), one of whose folders the user adds to the browser.
#pragma once

#include <QDialog>

#include "quillanorentry/editor/networkmounts.h"

class QLabel;
class QPushButton;
class QTreeWidget;
namespace i18n {
class Dispatcher;
}

namespace editor {

class EditorPrompts;

// Lists the mounted network file systems; "Add Folder..." asks for a folder on the chosen share and
// closes with it. The prompts and the dispatcher outlive the dialog.
class NetworkDriveDialog : public QDialog {
    Q_OBJECT
public:
    NetworkDriveDialog(EditorPrompts& prompts, i18n::Dispatcher* languages, QWidget* parent = nullptr);

    // Lists the shares again (from the machine, or the given ones).
    void refresh();
    void showShares(const std::vector<NetworkMount>& shares);
    // The folder the user added (empty until then).
    QString chosenFolder() const { return chosen_; }
    // "Add Folder...": a folder below the chosen share's mount point; false when none was chosen.
    bool addFolder();

    QTreeWidget* shares = nullptr;
    QLabel* emptyNote = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* refreshButton = nullptr;

private:
    QString text(const char* key, const QString& english) const;
    EditorPrompts& prompts_;
    i18n::Dispatcher* languages_;
    QString chosen_;
};

} // namespace editor
