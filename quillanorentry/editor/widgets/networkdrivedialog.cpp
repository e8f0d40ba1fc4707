// The network share dialog of the browser.
#include "quillanorentry/editor/widgets/networkdrivedialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/i18n/dispatcher.h"
#include "quillanorentry/editor/widgets/editorprompts.h"

namespace editor {

namespace {
// Every key of this dialog is looked up in this one translation table.
const QString kBrowserTable = QStringLiteral("browsequillanor");
}

NetworkDriveDialog::NetworkDriveDialog(EditorPrompts& prompts, i18n::Dispatcher* languages, QWidget* parent)
    : QDialog(parent), prompts_(prompts), languages_(languages) {
    setObjectName(QStringLiteral("NetworkDriveDialog"));
    // All captions go through text(), so a missing dispatcher or key shows the English given here.
    setWindowTitle(text("ConnectNetworkDrive", QStringLiteral("Connect network drive")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(text("IDS_NetShares", QStringLiteral("Network shares mounted on this computer:")), this));
    shares = new QTreeWidget(this);
    shares->setRootIsDecorated(false);
    shares->setHeaderLabels({text("IDS_NetFolder", QStringLiteral("Folder")),
                             text("IDS_NetSource", QStringLiteral("Share")),
                             text("IDS_NetType", QStringLiteral("Type"))});
    // Only the folder column stretches with the dialog; the share and type columns keep their
    // width.
    shares->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(shares, 1);
    emptyNote = new QLabel(
        text("IDS_NetNone", QStringLiteral("No network share is mounted. Shares that the system "
                                           "(NFS, SMB, SSHFS) or the desktop mounts appear here.")),
        this);
    emptyNote->setWordWrap(true);
    layout->addWidget(emptyNote);
    auto* buttons = new QDialogButtonBox(this);
    // Add is enabled only while a row is selected: showShares sets it after each listing, and the
    // selection handler below keeps it in step.
    addButton =
        buttons->addButton(text("IDS_NetAdd", QStringLiteral("Add Folder...")), QDialogButtonBox::ActionRole);
    refreshButton =
        buttons->addButton(text("IDS_NetRefresh", QStringLiteral("Refresh")), QDialogButtonBox::ResetRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A click on Add and a double click on a row both close the dialog only when addFolder
    // returned a folder. A Cancel in the folder question leaves the dialog open.
    connect(addButton, &QPushButton::clicked, this, [this] {
        if (addFolder()) accept();
    });
    connect(refreshButton, &QPushButton::clicked, this, &NetworkDriveDialog::refresh);
    connect(shares, &QTreeWidget::itemSelectionChanged, this,
            [this] { addButton->setEnabled(!shares->selectedItems().isEmpty()); });
    connect(shares, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (addFolder()) accept();
    });
    resize(640, 320);
    // The list is filled here in the constructor, so the shares are shown as soon as the dialog
    // opens.
    refresh();
}

QString NetworkDriveDialog::text(const char* key, const QString& english) const {
    if (!languages_) return english;
    const QString t = languages_->text(kBrowserTable, QString::fromLatin1(key));
    // An empty translation counts as missing and falls back to the English text.
    return t.isEmpty() ? english : t;
}

void NetworkDriveDialog::refresh() {
    showShares(mountedNetworkShares());
}

void NetworkDriveDialog::showShares(const std::vector<NetworkMount>& found) {
    // The old rows are dropped first, so each call shows exactly the mounts passed in. The mount
    // point is shown with native separators, and addFolder converts it back.
    shares->clear();
    for (const NetworkMount& m : found)
        new QTreeWidgetItem(shares, {QDir::toNativeSeparators(m.mountPoint), m.source, m.type});
    emptyNote->setVisible(found.empty());
    // The first row is selected so that Add works at once. With no mounts, the note shows instead
    // and Add stays disabled.
    if (!found.empty()) shares->setCurrentItem(shares->topLevelItem(0));
    addButton->setEnabled(!found.empty());
}

bool NetworkDriveDialog::addFolder() {
    const QList<QTreeWidgetItem*> chosen = shares->selectedItems();
    if (chosen.isEmpty()) return false;
    // Only the first selected row is used. Its folder text is turned back into Qt's separators
    // before the folder question starts there.
    const QString mountPoint = QDir::fromNativeSeparators(chosen.first()->text(0));
    const QString folder =
        prompts_.existingFolder(this, text("IDS_NetAdd", QStringLiteral("Add Folder...")), mountPoint);
    // An empty answer leaves chosen_ unchanged and the dialog open. This covers Cancel and a
    // prompts object that keeps the default existingFolder, which always returns empty.
    if (folder.isEmpty()) return false;
    chosen_ = folder;
    return true;
}

} // namespace editor

#include "moc_networkdrivedialog.cpp" // moc's code for networkdrivedialog.h, compiled with this file
