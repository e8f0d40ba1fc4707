// The job-history chooser window: the grid, its clicks and check boxes.
#include "quillanorentry/app/selectdataset.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/dialogs/messages.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/entrymask.h"
#include "quillanorentry/store/jobhistory.h"

namespace {

const QString kDatasetTable = QStringLiteral("selectdataset");
constexpr int kColumnWidths[JobChooser::kColumns] = {30, 50, 100, 400, 400, 60};

QTableWidgetItem* textItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* checkItem() {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    return item;
}

// Paths and file names read left to right also in a right-to-left grid, where a leading "/" would
// otherwise stand at their end.
class LeftToRightTexts : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->direction == Qt::RightToLeft && !option->text.isEmpty() && !option->text.isRightToLeft())
            option->text = QChar(0x202A) + option->text + QChar(0x202C); // embedded left to right
    }
};

} // namespace

TQuillanorEntrySelectDataSet::TQuillanorEntrySelectDataSet(JobList& jobs, EntryMask& mask,
                                                           dialogs::Messages& messages,
                                                           i18n::Dispatcher& languages, QWidget* parent)
    : QDialog(parent), chooser_(jobs), jobs_(jobs), mask_(mask), messages_(messages), languages_(languages) {
    setObjectName(QStringLiteral("TQuillanorEntrySelectDataSet"));
    setWindowTitle(QStringLiteral("QuillanorEntry: Select DataSet"));
    setModal(true);

    AdvStringGrid1_ = new QTableWidget(this);
    AdvStringGrid1_->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1_->horizontalHeader()->hide();
    AdvStringGrid1_->verticalHeader()->hide();
    AdvStringGrid1_->verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    AdvStringGrid1_->verticalHeader()->setMinimumSectionSize(kDefaultRowHeight);
    AdvStringGrid1_->setSelectionMode(QAbstractItemView::NoSelection);
    AdvStringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGrid1_->setItemDelegate(new LeftToRightTexts(AdvStringGrid1_));

    AdvToolButton1_ = new QToolButton(this);
    AdvToolButton1_->setObjectName(QStringLiteral("AdvToolButton1"));
    AdvToolButton1_->setText(QStringLiteral("Delete Selected"));

    notePanel_ = new QWidget(this);
    notePanel_->installEventFilter(this);
    note_ = new QLabel(QStringLiteral("Left click with mouse in desired row!"), notePanel_);
    note_->setObjectName(QStringLiteral("NoteLabel"));
    QFont underlined = note_->font();
    underlined.setUnderline(true);
    note_->setFont(underlined);
    QPalette red = note_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    note_->setPalette(red);
    note_->installEventFilter(this);
    auto* noteLayout = new QHBoxLayout(notePanel_);
    noteLayout->addWidget(note_);
    noteLayout->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(AdvToolButton1_);
    bottom->addWidget(notePanel_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AdvStringGrid1_, 1);
    layout->addLayout(bottom);
    resize(1000, 420);

    connect(AdvStringGrid1_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { StringGrid1MouseUp(row, column); });
    connect(AdvStringGrid1_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0) return;
        AdvStringGrid1CheckBoxClick(item->row(), item->checkState() == Qt::Checked);
    });
    connect(AdvToolButton1_, &QToolButton::clicked, this, [this] { AdvToolButton1Click(); });

    // Columns the user dragged too narrow or wide come back by opening the grid's pop-up menu.
    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* deleteSelected =
        PopupMenu1_->addAction(AdvToolButton1_->text(), this, [this] { AdvToolButton1Click(); });
    connect(PopupMenu1_, &QMenu::aboutToShow, this, [this] { SetUpColumns(); });
    AdvStringGrid1_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AdvStringGrid1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1_->popup(AdvStringGrid1_->viewport()->mapToGlobal(at)); });

    languages_.addWindow(this, kDatasetTable);
    connect(&languages_, &i18n::Dispatcher::languageChanged, this, [this, deleteSelected] {
        deleteSelected->setText(AdvToolButton1_->text());
        labelTitles();
    });
    deleteSelected->setText(AdvToolButton1_->text());
    FormCreate();
}

void TQuillanorEntrySelectDataSet::FormCreate() {
    filling_ = true;
    AdvStringGrid1_->setRowCount(1);
    AdvStringGrid1_->setColumnCount(JobChooser::kColumns);
    AdvStringGrid1_->setItem(0, 0, checkItem());
    filling_ = false;
    SetUpColumns();
}

void TQuillanorEntrySelectDataSet::SetUpColumns() {
    filling_ = true;
    AdvStringGrid1_->setColumnCount(JobChooser::kColumns);
    for (int c = 1; c < JobChooser::kColumns; ++c)
        AdvStringGrid1_->setItem(0, c, textItem(JobChooser::titleText(c)));
    for (int c = 0; c < JobChooser::kColumns; ++c)
        AdvStringGrid1_->setColumnWidth(c, kColumnWidths[c]);
    filling_ = false;
    labelTitles();
}

void TQuillanorEntrySelectDataSet::labelTitles() {
    static const char* const keys[JobChooser::kColumns] = {nullptr,        "ColLine",  nullptr,
                                                           "ColDirectory", "ColScans", "ColExtension"};
    filling_ = true;
    for (int c = 1; c < JobChooser::kColumns; ++c) {
        QTableWidgetItem* title = AdvStringGrid1_->item(0, c);
        if (!keys[c] || !title) continue;
        const QString text = languages_.text(kDatasetTable, QString::fromLatin1(keys[c]));
        title->setText(text.isEmpty() ? JobChooser::titleText(c) : text);
    }
    filling_ = false;
}

void TQuillanorEntrySelectDataSet::fillGrid() {
    filling_ = true;
    const int rows = chooser_.jobRows();
    AdvStringGrid1_->setRowCount(rows + 1);
    AdvStringGrid1_->item(0, 0)->setCheckState(chooser_.titleTicked() ? Qt::Checked : Qt::Unchecked);
    for (int r = 1; r <= rows; ++r) {
        AdvStringGrid1_->setItem(r, 0, checkItem());
        for (int c = 1; c < JobChooser::kColumns; ++c)
            AdvStringGrid1_->setItem(r, c, textItem(chooser_.cellText(r, c)));
    }
    filling_ = false;
    showTicks();
}

void TQuillanorEntrySelectDataSet::showTicks() {
    filling_ = true;
    const QBrush selected = palette().brush(QPalette::Highlight);
    const QBrush selectedText = palette().brush(QPalette::HighlightedText);
    for (int r = 1; r < AdvStringGrid1_->rowCount(); ++r) {
        const bool on = chooser_.ticked(r);
        for (int c = 0; c < JobChooser::kColumns; ++c) {
            QTableWidgetItem* item = AdvStringGrid1_->item(r, c);
            if (!item) continue;
            if (c == 0) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            item->setBackground(on ? selected : QBrush());
            item->setForeground(on ? selectedText : QBrush());
        }
    }
    filling_ = false;
}

void TQuillanorEntrySelectDataSet::OpenDataSetDialog() {
    chooser_.Fill();
    fillGrid();
    exec();
}

void TQuillanorEntrySelectDataSet::StringGrid1MouseUp(int row, int column) {
    if (column == 0 || row < 1 || row >= AdvStringGrid1_->rowCount()) return;
    if (!chooser_.ChooseRow(row)) {
        messages_.show(dialogs::MsgType::Error, languages_.text(kDatasetTable, QStringLiteral("IDS_12")),
                       dialogs::Button::OK | dialogs::Button::Cancel);
        return;
    }
    accept();
    const JobHistory& job = jobs_.CurrentJob;
    messages_.show(dialogs::MsgType::Information,
                   languages_.text(kDatasetTable, QStringLiteral("IDS_11")) + job.ExcelFileName,
                   dialogs::Button::OK | dialogs::Button::Cancel);
    mask_.ShowStatusText(3, 0, QStringLiteral("ScansDir: "));
    mask_.ShowStatusText(3, 1, job.ScansDirectory);
    if (onChosen_) onChosen_();
}

void TQuillanorEntrySelectDataSet::AdvToolButton1Click() {
    chooser_.DeleteSelected();
    fillGrid();
}

void TQuillanorEntrySelectDataSet::AdvStringGrid1CheckBoxClick(int row, bool checked) {
    chooser_.SetTicked(row, checked);
    showTicks();
}

bool TQuillanorEntrySelectDataSet::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == notePanel_ || watched == note_) && event->type() == QEvent::MouseButtonRelease)
        AdvStringGrid1_->resizeColumnsToContents();
    return QDialog::eventFilter(watched, event);
}

#include "moc_selectdataset.cpp" // moc's code for selectdataset.h, compiled with this file
