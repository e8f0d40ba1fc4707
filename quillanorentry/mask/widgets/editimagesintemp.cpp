// The editor of waiting images, its multi-image view and the factor dialog.
#include "quillanorentry/mask/widgets/editimagesintemp.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kDragFormat = QStringLiteral("application/x-quillanor-waiting-images");

} // namespace

TDuplicationFactor1::TDuplicationFactor1(QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit(QStringLiteral("02"), this)),
      SaveFactor(new QPushButton(QStringLiteral("Save"), this)) {
    setObjectName(QStringLiteral("TDuplicationFactor1"));
    setWindowTitle(QStringLiteral("DuplicationFactor"));
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    SaveFactor->setObjectName(QStringLiteral("SaveFactor"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addWidget(SaveFactor);
    connect(SaveFactor, &QPushButton::clicked, this, &QDialog::accept);
}

TImageEnMView::TImageEnMView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ImageEnMView1"));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TImageEnMView::setImages(const std::vector<TempImageEditor::Item>& items) {
    thumbs_.clear();
    for (const TempImageEditor::Item& item : items) {
        Thumb t;
        if (!item.picture.isNull())
            t.picture = QPixmap::fromImage(
                item.picture.scaled(kThumb, kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        t.caption = QFileInfo(item.file).fileName();
        thumbs_.push_back(std::move(t));
    }
    std::erase_if(selection_, [this](int i) { return i >= count(); });
    updateScrollBar();
    viewport()->update();
}

void TImageEnMView::setSelection(std::vector<int> selection) {
    std::erase_if(selection, [this](int i) { return i < 0 || i >= count(); });
    selection_.clear();
    for (int i : selection)
        if (std::find(selection_.begin(), selection_.end(), i) == selection_.end()) selection_.push_back(i);
    viewport()->update();
}

void TImageEnMView::selectAll() {
    std::vector<int> all(thumbs_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    setSelection(all);
}

int TImageEnMView::columns() const {
    return std::max(1, (viewport()->width() - kGap) / (kThumb + kGap));
}

QRect TImageEnMView::cellRect(int index) const {
    const int c = columns();
    const int x = kGap + (index % c) * (kThumb + kGap);
    const int y = kGap + (index / c) * (kThumb + kCaption + kGap) - verticalScrollBar()->value();
    return QRect(x, y, kThumb, kThumb + kCaption);
}

int TImageEnMView::indexAt(QPoint point) const {
    for (int i = 0; i < count(); ++i)
        if (cellRect(i).contains(point)) return i;
    return -1;
}

void TImageEnMView::updateScrollBar() {
    const int rows = (count() + columns() - 1) / columns();
    const int height = kGap + rows * (kThumb + kCaption + kGap);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kThumb / 4);
}

void TImageEnMView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

void TImageEnMView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    for (int i = 0; i < count(); ++i) {
        const QRect cell = cellRect(i);
        if (!cell.intersects(viewport()->rect())) continue;
        const bool selected = std::find(selection_.begin(), selection_.end(), i) != selection_.end();
        if (selected) p.fillRect(cell.adjusted(-3, -3, 3, 3), palette().highlight());
        const Thumb& t = thumbs_[std::size_t(i)];
        const QRect box(cell.topLeft(), QSize(kThumb, kThumb));
        p.fillRect(box, Qt::white);
        if (!t.picture.isNull()) {
            const QSize s = t.picture.size();
            p.drawPixmap(box.x() + (kThumb - s.width()) / 2, box.y() + (kThumb - s.height()) / 2, t.picture);
        }
        p.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        p.drawText(QRect(cell.x(), cell.y() + kThumb, kThumb, kCaption), Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(t.caption, Qt::ElideMiddle, kThumb));
    }
    if (!dropLine_.isNull()) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(dropLine_);
    }
}

void TImageEnMView::mousePressEvent(QMouseEvent* event) {
    if (!mouseSelects_ || event->button() != Qt::LeftButton) return;
    pressAt_ = event->position().toPoint();
    const int i = indexAt(pressAt_);
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (i < 0) {
        if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier))) setSelection({});
        return;
    }
    const bool isSelected = std::find(selection_.begin(), selection_.end(), i) != selection_.end();
    if (mods & Qt::ControlModifier) {
        std::vector<int> s = selection_;
        if (isSelected)
            std::erase(s, i);
        else
            s.push_back(i);
        setSelection(s);
        anchor_ = i;
    } else if ((mods & Qt::ShiftModifier) && anchor_ >= 0) {
        std::vector<int> s;
        for (int k = std::min(anchor_, i); k <= std::max(anchor_, i); ++k)
            s.push_back(k);
        setSelection(s);
    } else if (!isSelected) {
        setSelection({i});
        anchor_ = i;
    }
}

void TImageEnMView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !mouseSelects_ || selection_.empty()) return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // The view's own mouse handling rests while the selection is dragged.
    mouseSelects_ = false;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kDragFormat, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    ImageEnView1EndDrag();
}

void TImageEnMView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

bool TImageEnMView::ownDrag(const QDropEvent* event) const {
    return event->source() == this && event->mimeData()->hasFormat(kDragFormat);
}

void TImageEnMView::dragEnterEvent(QDragEnterEvent* event) {
    if (ownDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TImageEnMView::dragMoveEvent(QDragMoveEvent* event) {
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ImageEnView1DragOver(event->position().toPoint());
}

void TImageEnMView::dragLeaveEvent(QDragLeaveEvent*) {
    dropLine_ = QLine();
    viewport()->update();
}

void TImageEnMView::dropEvent(QDropEvent* event) {
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ImageEnView1DragDrop(event->position().toPoint());
}

void TImageEnMView::ImageEnView1DragOver(QPoint point) {
    const int i = indexAt(point);
    if (i < 0) {
        dropLine_ = QLine();
    } else {
        const QRect cell = cellRect(i);
        dropLine_ = QLine(cell.left() + 10, cell.top(), cell.right() - 10, cell.top());
    }
    viewport()->update();
}

void TImageEnMView::ImageEnView1DragDrop(QPoint point) {
    dropLine_ = QLine();
    viewport()->update();
    const int i = indexAt(point);
    emit dropRequested(i < 0 ? count() : i);
}

void TImageEnMView::ImageEnView1EndDrag() {
    mouseSelects_ = true;
    dropLine_ = QLine();
    viewport()->update();
    emit dragEnded();
}

TEditImagesInTemp::TEditImagesInTemp(dialogs::Messages& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), ImageEnMView1(new TImageEnMView(this)), PopupMenu1(new QMenu(this)),
      DuplicationFactor1(new TDuplicationFactor1(this)), messages_(messages) {
    setObjectName(QStringLiteral("TEditImagesInTemp"));
    setWindowTitle(QStringLiteral("EditImagesInTemp"));
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageEnMView1);
    resize(560, 640);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char* name, const char* caption, void (TEditImagesInTemp::*handler)()) {
        QAction* a = PopupMenu1->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
    };
    item("Factor1", "Factor", &TEditImagesInTemp::Factor1Click);
    item("DuplicateInImageEnMView1", "Duplicate", &TEditImagesInTemp::DuplicateInImageEnMView1Click);
    item("DeleteInImageEnMView1", "Delete", &TEditImagesInTemp::DeleteInImageEnMView1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    item("SelectAll1", "SelectAll", &TEditImagesInTemp::SelectAll1Click);
    item("DeleteAll1", "DeleteAll", &TEditImagesInTemp::DeleteAll1Click);

    connect(ImageEnMView1, &TImageEnMView::contextMenuRequested, this,
            [this](QPoint at) { PopupMenu1->popup(at); });
    connect(ImageEnMView1, &TImageEnMView::dropRequested, this, [this](int before) {
        if (!editor_) return;
        const std::vector<int> moved = ImageEnMView1->selection();
        editor_->Move(moved, before);
        showItems();
        // The moved images stay selected at their new places.
        int firstMoved = before;
        for (int i : moved)
            if (i < before) --firstMoved;
        std::vector<int> selection;
        for (std::size_t k = 0; k < moved.size(); ++k)
            selection.push_back(firstMoved + int(k));
        ImageEnMView1->setSelection(selection);
    });
    connect(ImageEnMView1, &TImageEnMView::dragEnded, this, [this] {
        if (!editor_) return;
        if (!editor_->SaveInOrder(currentScanName()))
            messages_.show(dialogs::MsgType::Error,
                           QStringLiteral("The images could not all be saved in their new order."),
                           dialogs::Button::OK);
        // The images went to new names, so the mask's list names files that are gone.
        changed();
    });
}

TEditImagesInTemp::~TEditImagesInTemp() = default;

void TEditImagesInTemp::Fill(const QString& tempDir) {
    editor_ = std::make_unique<TempImageEditor>(tempDir);
    editor_->Fill();
    ImageEnMView1->setSelection({});
    showItems();
}

void TEditImagesInTemp::showItems() {
    ImageEnMView1->setImages(editor_ ? editor_->items() : std::vector<TempImageEditor::Item>());
}

void TEditImagesInTemp::changed() {
    showItems();
    if (onTempChanged) onTempChanged();
}

void TEditImagesInTemp::Factor1Click() {
    DuplicationFactor1->exec();
    if (!editor_) return;
    const QString text = DuplicationFactor1->Edit1->text();
    if (!editor_->SetFactor(text))
        messages_.show(dialogs::MsgType::Error, QStringLiteral("'%1' is not a valid integer value").arg(text),
                       dialogs::Button::OK);
}

void TEditImagesInTemp::DuplicateInImageEnMView1Click() {
    if (!editor_) return;
    if (!editor_->Duplicate(ImageEnMView1->selection(), currentScanName()))
        messages_.show(dialogs::MsgType::Error, QStringLiteral("A copy could not be written."),
                       dialogs::Button::OK);
    // The copies stand between the images, so the old selection no longer names them.
    ImageEnMView1->setSelection({});
    changed();
}

void TEditImagesInTemp::DeleteInImageEnMView1Click() {
    if (!editor_) return;
    const int failed = editor_->Delete(ImageEnMView1->selection());
    ImageEnMView1->setSelection({});
    if (failed > 0)
        messages_.show(dialogs::MsgType::Error,
                       QStringLiteral("%1 image(s) could not be deleted.").arg(failed), dialogs::Button::OK);
    changed();
}

void TEditImagesInTemp::SelectAll1Click() {
    ImageEnMView1->selectAll();
}

void TEditImagesInTemp::DeleteAll1Click() {
    ImageEnMView1->selectAll();
    DeleteInImageEnMView1Click();
}

#include "moc_editimagesintemp.cpp" // moc's code for editimagesintemp.h, compiled with this file
