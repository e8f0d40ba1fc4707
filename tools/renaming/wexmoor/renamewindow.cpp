// Wexmoor's window: binds the grids and buttons to ListRenamer and forwards drops, keys and clicks.
#include "tools/renaming/wexmoor/renamewindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The local files of a drag, in the order the drag delivers them.
QStringList localFiles(const QMimeData* mime) {
    // A null mime, one without URLs, or one holding only non-local URLs gives an empty list, which
    // acceptDrag takes as a refusal. Native separators make the paths look as the platform writes
    // them.
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out.append(QDir::toNativeSeparators(url.toLocalFile()));
    return out;
}

// Copy and link drops are taken; a move offered by the source is taken as a copy.
bool acceptDrag(QDropEvent* event) {
    // Refuses a drag with no local file before any action is looked at, so a drag of plain text or
    // web links never marks the first list as a target.
    if (localFiles(event->mimeData()).isEmpty()) return false;
    const Qt::DropActions offered = event->possibleActions();
    // A proposed copy or link is taken as offered. Any other proposal falls through to the offered
    // set. For example, with Move proposed and Move|Copy offered, the drop is switched to Copy, so
    // the source is never told that the files moved.
    if (event->proposedAction() == Qt::CopyAction || event->proposedAction() == Qt::LinkAction) {
        event->acceptProposedAction();
        return true;
    }
    if (!(offered & (Qt::CopyAction | Qt::LinkAction))) return false;
    // Copy wins over link when the source offers both.
    event->setDropAction(offered & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
    return true;
}

// Gives both grids the same look and read-only behaviour. NoEditTriggers means cells change only
// through the logic's calls (drop, paste, replace, delete), never by typing. ExtendedSelection
// allows the shift and ctrl ranges that copy, paste and delete work on.
void setUpGrid(QTableView* grid, TextGrid* model, const QString& hint) {
    grid->setModel(model);
    grid->verticalHeader()->hide();
    // The path column is far wider than the window: a centred title would be out of sight.
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lowering the minimum lets the 18-pixel row height take effect even where the style's own
    // minimum is larger.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(18);
    // Column 0 is narrow for the row number; 2000 pixels keeps long paths in column 1 from being
    // cut off.
    grid->setColumnWidth(0, 45);
    grid->setColumnWidth(1, 2000);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setToolTip(hint);
}

// The 1-based grid rectangle around the selection; false when nothing is selected.
bool selectionRect(const QTableView* grid, int& top, int& left, int& bottom, int& right) {
    // Rows are turned into 1-based grid rows while columns stay 0-based, as TextGrid::copyText
    // expects. For example, selected cells at model (2,1) and (4,0) give top 3, bottom 5, left 0,
    // right 1. A selection with gaps yields its whole bounding box.
    const QModelIndexList sel = grid->selectionModel()->selectedIndexes();
    if (sel.isEmpty()) return false;
    top = bottom = sel.first().row();
    left = right = sel.first().column();
    for (const QModelIndex& i : sel) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    // Converts model rows to grid rows; the title row is grid row 0.
    ++top;
    ++bottom;
    return true;
}

} // namespace

// The widgets are created without a parent and become children of the dialog once the layouts are
// set on it. Close accepts the dialog, and the resulting finished signal is what TRename forwards
// to the logic.
GridReplaceDialog::GridReplaceDialog(ListRenamer& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), find_(new QLineEdit), replace_(new QLineEdit),
      matchCase_(new QCheckBox(QStringLiteral("Match case"))),
      replaceAll_(new QPushButton(QStringLiteral("Replace All"))), result_(new QLabel) {
    setWindowTitle(QStringLiteral("Replace"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Find what:"), find_);
    form->addRow(QStringLiteral("Replace with:"), replace_);
    form->addRow(QString(), matchCase_);
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(result_, 1);
    buttons->addWidget(replaceAll_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Makes Enter in either edit field run Replace All.
    replaceAll_->setDefault(true);
    connect(replaceAll_, &QPushButton::clicked, this, &GridReplaceDialog::replaceAllClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(460, sizeHint().height());
}

// The dialog stays open after a run, so several replacements can follow one another. The label
// shows the count that the logic returns for this run only.
void GridReplaceDialog::replaceAllClick() {
    const int n = logic_.replaceInSecondList(
        find_->text(), replace_->text(), matchCase_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
    result_->setText(QStringLiteral("%1 replaced").arg(n));
}

// The order matters here. logic_ exists from the initialiser list, the grids must exist before
// FormCreate gives them their models, and the dialog needs logic_. The updateButtons call at the
// end sets the first enabled states, since no stateChanged has fired yet.
TRename::TRename(dialogs::Messages& messages, QWidget* parent) : QWidget(parent), logic_(messages) {
    setWindowTitle(QCoreApplication::applicationName());
    resize(1072, 666);

    SortDate = new QPushButton(QStringLiteral("SortDate"));
    ReplaceButton = new QPushButton(QStringLiteral("Search && Replace"));
    ReplaceButton->setToolTip(QStringLiteral("Open Dialog."));
    RenameButton = new QPushButton(QStringLiteral("Rename"));
    RenameButton->setToolTip(QStringLiteral("Rename file_n in window1 to file_n in window2. "));
    ClearButton = new QPushButton(QStringLiteral("Clear"));
    ClearButton->setToolTip(QStringLiteral("Clear both windows."));
    Button1 = new QPushButton(QStringLiteral("Put all rows to Clipboard"));
    ToClipBoard = new QPushButton(QStringLiteral("Select Rows and put to Clipboard"));
    FromClipBoard = new QPushButton(QStringLiteral("Select Rows and get from ClipBoard"));
    AdvStringGrid1 = new QTableView;
    AdvStringGrid2 = new QTableView;
    FormCreate();
    AdvGridReplaceDialog1 = new GridReplaceDialog(logic_, this);

    auto* top = new QHBoxLayout;
    for (QPushButton* b : {SortDate, ReplaceButton, RenameButton, ClearButton})
        top->addWidget(b);
    top->addStretch(1);
    auto* middle = new QHBoxLayout;
    for (QPushButton* b : {Button1, ToClipBoard, FromClipBoard})
        middle->addWidget(b);
    middle->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(AdvStringGrid1, 1);
    layout->addLayout(middle);
    layout->addWidget(AdvStringGrid2, 1);

    connect(SortDate, &QPushButton::clicked, this, &TRename::SortDateClick);
    connect(ReplaceButton, &QPushButton::clicked, this, &TRename::ReplaceButtonClick);
    connect(RenameButton, &QPushButton::clicked, this, &TRename::RenameButtonClick);
    connect(ClearButton, &QPushButton::clicked, this, &TRename::ClearButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TRename::AllRowsToClipBoardClick);
    connect(ToClipBoard, &QPushButton::clicked, this, &TRename::ToClipBoardClick);
    connect(FromClipBoard, &QPushButton::clicked, this, &TRename::FromClipBoardClick);
    // Fires on Close and on closing the dialog's window alike.
    connect(AdvGridReplaceDialog1, &QDialog::finished, this, [this] { logic_.replaceFinished(); });
    connect(&logic_, &ListRenamer::stateChanged, this, &TRename::updateButtons);

    // The drop target is the first list only.
    AdvStringGrid1->viewport()->setAcceptDrops(true);
    // Drag events reach a table view's viewport, while key presses reach the view itself, so each
    // filter is installed where its events arrive.
    AdvStringGrid1->viewport()->installEventFilter(this);
    AdvStringGrid2->installEventFilter(this);
    updateButtons();
}

void TRename::FormCreate() {
    // The titles are the lists' own (ListRenamer sets them); here the grids' look.
    setUpGrid(AdvStringGrid1, &logic_.list1(),
              QStringLiteral("Drag n Drop File from Explorer to first window."));
    setUpGrid(AdvStringGrid2, &logic_.list2(), QStringLiteral("Replace text in second window."));
}

void TRename::SortDateClick() {
    logic_.sortByDate();
}

void TRename::ReplaceButtonClick() {
    AdvGridReplaceDialog1->show();
    AdvGridReplaceDialog1->raise();
    AdvGridReplaceDialog1->activateWindow();
}

void TRename::RenameButtonClick() {
    logic_.rename();
}

void TRename::ClearButtonClick() {
    logic_.clear();
}

// Selects the first fileCount rows across both columns only to show what was taken. The clipboard
// text comes from the logic's allRowsText, not from the selection. With no files, nothing is
// selected and the clipboard is left untouched.
void TRename::AllRowsToClipBoardClick() {
    const int n = static_cast<int>(logic_.fileCount());
    if (n == 0) return;
    TextGrid& list = logic_.list2();
    AdvStringGrid2->selectionModel()->select(
        QItemSelection(list.index(0, 0), list.index(n - 1, TextGrid::kColumns - 1)),
        QItemSelectionModel::ClearAndSelect);
    QGuiApplication::clipboard()->setText(logic_.allRowsText());
}

// Copies the bounding rectangle of the second grid's selection; with no selection, nothing
// happens.
void TRename::ToClipBoardClick() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!selectionRect(AdvStringGrid2, top, left, bottom, right)) return;
    QGuiApplication::clipboard()->setText(logic_.list2().copyText(top, left, bottom, right));
}

// With a selection, the paste starts at its top-left cell, and the paste text, not the selection's
// size, decides how many rows and cells are written.
void TRename::FromClipBoardClick() {
    const QString text = QGuiApplication::clipboard()->text();
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!selectionRect(AdvStringGrid2, top, left, bottom, right)) {
        // Nothing selected: from the first row on, a one-column text into the path column.
        top = 1;
        // A tab-separated text is taken as both columns. For example, "1\tC:\x" fills columns 0
        // and 1, while a plain "newname" goes into column 1.
        left = text.contains(u'\t') ? 0 : 1;
    }
    logic_.pasteIntoSecondList(text, top, left);
}

void TRename::DropFileTarget1Drop(const QStringList& files) {
    logic_.dropFiles(files);
}

// Drag events on the first grid's viewport are always consumed. ignore() tells Qt the drop is
// refused, and returning true keeps the view's own drag handling from running.
bool TRename::eventFilter(QObject* watched, QEvent* event) {
    if (watched == AdvStringGrid1->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Dragging over the list only answers whether it takes the files: filling the lists
            // already then would change them for a drag that ends elsewhere.
            if (!acceptDrag(static_cast<QDropEvent*>(event))) event->ignore();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!acceptDrag(drop)) {
                drop->ignore();
                return true;
            }
            // The files reach the logic in the order the drag delivered them.
            DropFileTarget1Drop(localFiles(drop->mimeData()));
            return true;
        }
        default:
            break;
        }
    } else if (watched == AdvStringGrid2 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            ToClipBoardClick();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            FromClipBoardClick();
            return true;
        }
        if (key->matches(QKeySequence::Delete)) {
            deleteSelectedRows();
            return true;
        }
    }
    // Every other event goes on to QWidget's default filter.
    return QWidget::eventFilter(watched, event);
}

void TRename::updateButtons() {
    ReplaceButton->setEnabled(logic_.replaceEnabled());
    RenameButton->setEnabled(logic_.renameEnabled());
    ClearButton->setEnabled(logic_.clearEnabled());
}

// Collects each selected model row once. For example, cells in rows 2, 2 and 5 give {2, 5}, which
// is sorted to {5, 2}, and grid rows 6 then 3 are deleted.
void TRename::deleteSelectedRows() {
    const QModelIndexList rows = AdvStringGrid2->selectionModel()->selectedIndexes();
    QList<int> picked;
    for (const QModelIndex& i : rows)
        if (!picked.contains(i.row())) picked.append(i.row());
    // From the bottom up, so that the rows still to go keep their places.
    std::sort(picked.begin(), picked.end(), std::greater<int>());
    for (int row : picked)
        logic_.deleteSecondListRows(row + 1, 1);
    // After the deletions the old indexes would point at rows that have moved up, so the selection
    // is dropped.
    AdvStringGrid2->clearSelection();
}

#include "moc_renamewindow.cpp" // moc's code for renamewindow.h, compiled with this file
