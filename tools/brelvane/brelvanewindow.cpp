// Brelvane's window: binds the drop list and the Join button to WorkbookJoiner.
#include "tools/brelvane/brelvanewindow.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/numbers.h"

namespace {

// Collects the local file paths of a drag's URLs with native separators and skips URLs that are
// not local files. An empty list makes the three drag handlers refuse the drag.
QStringList localItems(const QMimeData* mime) {
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out.append(QDir::toNativeSeparators(url.toLocalFile()));
    return out;
}

} // namespace

TBrelvanefilesForm1::TBrelvanefilesForm1(const QString& templatePath, const QString& outputPath,
                                         dialogs::Messages& messages, QWidget* parent)
    : QWidget(parent), logic_(outputPath, messages) {
    setWindowTitle(QStringLiteral("Brelvanefiles"));
    resize(994, 644);
    setAcceptDrops(true);

    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    Button1 = new QPushButton(QStringLiteral("Join"));
    StatusBar1->addWidget(Button1);

    // Column 0 holds the item number and column 1 the dropped path, as filled in by
    // showDroppedItems.
    AdvStringGrid1 = new QTableWidget(kGridRows, 2);
    AdvStringGrid1->setHorizontalHeaderLabels({QString(), QString()});
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->verticalHeader()->setMinimumSectionSize(1);
    AdvStringGrid1->verticalHeader()->setDefaultSectionSize(21);
    AdvStringGrid1->setColumnWidth(0, 64);
    AdvStringGrid1->setColumnWidth(1, 992);
    AdvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGrid1->setToolTip(QStringLiteral("Drag n Drop File from Explorer to first window."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StatusBar1);
    layout->addWidget(AdvStringGrid1, 1);

    connect(Button1, &QPushButton::clicked, this, &TBrelvanefilesForm1::Button1Click);
    FormCreate(templatePath);
}

void TBrelvanefilesForm1::FormCreate(const QString& templatePath) {
    logic_.CreateFile(templatePath);
}

// The joiner keeps the drop; the grid only mirrors it. Raising and activating the window brings it
// to the front after a drop.
void TBrelvanefilesForm1::PJFormDropFiles1DropFiles(const QStringList& items) {
    logic_.DropFiles(items);
    showDroppedItems();
    raise();
    activateWindow();
}

void TBrelvanefilesForm1::Button1Click() {
    logic_.Join();
}

void TBrelvanefilesForm1::showDroppedItems() {
    const QStringList& items = logic_.droppedItems();
    // Rows of an earlier, longer drop would look like files that the Join takes: they go.
    AdvStringGrid1->clearContents();
    // The grid never shrinks below kGridRows and grows when a drop is longer; for example, 6000
    // items give 6000 rows.
    AdvStringGrid1->setRowCount(std::max<int>(kGridRows, int(items.size())));
    for (int i = 0; i < items.size(); ++i) {
        QString number;
        bool ok = false;
        // Rows are numbered from 1 while the grid rows count from 0.
        Int2Str(i + 1, number, 10, ok);
        AdvStringGrid1->setItem(i, 0, new QTableWidgetItem(number));
        AdvStringGrid1->setItem(i, 1, new QTableWidgetItem(items[i]));
    }
}

void TBrelvanefilesForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Drags that carry no local file are never accepted, so they are not dropped here.
    if (!localItems(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TBrelvanefilesForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!localItems(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TBrelvanefilesForm1::dropEvent(QDropEvent* event) {
    const QStringList items = localItems(event->mimeData());
    if (items.isEmpty()) return;
    // Drops without a local file return before this point, so they are never accepted or passed
    // on.
    event->acceptProposedAction();
    PJFormDropFiles1DropFiles(items);
}

#include "moc_brelvanewindow.cpp" // moc's code for brelvanewindow.h, compiled with this file
