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

#include "platform/cursors/screencursors.h"
#include "quillanorentry/editor/thumbnails.h"

namespace {

// Marks a drag as one started by this view. The payload stays empty: ownDrag checks this format
// together with the drag's source.
const QString kDragFormat = QStringLiteral("application/x-quillanor-waiting-images");

} // namespace

// Edit1 starts with the text "02". Save only accepts the dialog, and Factor1Click reads Edit1's
// text once exec returns.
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

// In a QAbstractScrollArea the drag events reach the viewport, so drops are accepted on it as well
// as on the widget. Horizontal scrolling is off because the column count follows the viewport's
// width.
TImageEnMView::TImageEnMView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ImageEnMView1"));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Rebuilds the list from the old one set aside. A file that was listed before keeps its picture
// and state, so an Asked file is not asked for again and a Shown one keeps its picture. With a
// name listed twice, indexOf_ keeps its last index. Selected indices beyond the new count are
// dropped; the ones left may now point at other images.
void TImageEnMView::setFiles(const QStringList& files) {
    std::vector<Thumb> old = std::move(thumbs_);
    QHash<QString, int> oldIndex = std::move(indexOf_);
    thumbs_.clear();
    indexOf_.clear();
    thumbs_.reserve(std::size_t(files.size()));
    for (const QString& file : files) {
        Thumb t;
        t.file = file;
        t.caption = QFileInfo(file).fileName();
        // Example: listed before at index 4 and now at index 0, the file's thumb is read from
        // old[4].
        if (const auto at = oldIndex.constFind(file); at != oldIndex.cend()) {
            const Thumb& was = old[std::size_t(*at)];
            // What was asked for still comes; what was made stays.
            t.picture = was.picture;
            t.state = was.state;
        }
        indexOf_.insert(file, int(thumbs_.size()));
        thumbs_.push_back(std::move(t));
    }
    std::erase_if(selection_, [this](int i) { return i >= count(); });
    updateScrollBar();
    viewport()->update();
}

// A file not in the list, such as a late picture for a list that has since changed, is ignored. A
// null picture sets None, which picturesInViewShown counts as settled.
void TImageEnMView::setPicture(const QString& file, const QImage& picture) {
    const auto at = indexOf_.constFind(file);
    if (at == indexOf_.cend()) return;
    Thumb& t = thumbs_[std::size_t(*at)];
    if (picture.isNull()) {
        t.picture = QPixmap();
        t.state = Thumb::Picture::None;
    } else {
        // Fitted to the cell, a small image enlarged too.
        const QSize fitted = picture.size().scaled(kThumb, kThumb, Qt::KeepAspectRatio);
        t.picture =
            QPixmap::fromImage(picture.size() == fitted
                                   ? picture
                                   : picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        t.state = Thumb::Picture::Shown;
    }
    // Only this image's cell is repainted.
    viewport()->update(cellRect(*at));
}

// Pairs from[i] with to[i] up to the shorter list's length. Only Shown pictures are carried over.
// Every other entry, including one whose old name is not found, starts as NotAsked, so its cell
// asks again when it is next painted.
void TImageEnMView::carryPictures(const QStringList& from, const QStringList& to) {
    std::vector<Thumb> carried;
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        Thumb t;
        t.file = to[i];
        t.caption = QFileInfo(to[i]).fileName();
        const auto at = indexOf_.constFind(from[i]);
        if (at != indexOf_.cend() && thumbs_[std::size_t(*at)].state == Thumb::Picture::Shown) {
            t.picture = thumbs_[std::size_t(*at)].picture;
            t.state = Thumb::Picture::Shown;
        }
        carried.push_back(std::move(t));
    }
    // The old thumbs are replaced only after every lookup by old name is done. A new name may be
    // the old name of another image, so replacing them earlier would mix up the pictures.
    thumbs_ = std::move(carried);
    indexOf_.clear();
    for (int i = 0; i < count(); ++i)
        indexOf_.insert(thumbs_[std::size_t(i)].file, i);
    std::erase_if(selection_, [this](int i) { return i >= count(); });
    updateScrollBar();
    viewport()->update();
}

// Shown and None are kept; only pending requests are reset.
void TImageEnMView::forgetRequests() {
    for (Thumb& t : thumbs_)
        if (t.state == Thumb::Picture::Asked) t.state = Thumb::Picture::NotAsked;
}

bool TImageEnMView::hasPicture(int index) const {
    return index >= 0 && index < count() && thumbs_[std::size_t(index)].state == Thumb::Picture::Shown;
}

// Returns true when no cells are in view.
bool TImageEnMView::picturesInViewShown() const {
    const auto [first, end] = cellsInView();
    for (int i = first; i < end; ++i) {
        const Thumb::Picture state = thumbs_[std::size_t(i)].state;
        if (state != Thumb::Picture::Shown && state != Thumb::Picture::None) return false;
    }
    return true;
}

// Drops indices out of range and later duplicates, and keeps the order given. Example with count
// 6: {3, -1, 5, 3} becomes {3, 5}.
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

// Never fewer than one column. Example: a width of 400 gives (400 - 10) / 130 = 3.
int TImageEnMView::columns() const {
    return std::max(1, (viewport()->width() - kGap) / (kThumb + kGap));
}

// Rows are 148 px apart: a 120 px picture, an 18 px caption and a 10 px gap. Example with 3
// columns: index 4 is at column 1, row 1, so x = 140 and y = 158 minus the scroll value. The
// rect's height of 138 takes in the caption.
QRect TImageEnMView::cellRect(int index) const {
    const int c = columns();
    const int x = kGap + (index % c) * (kThumb + kGap);
    const int y = kGap + (index / c) * (kThumb + kCaption + kGap) - verticalScrollBar()->value();
    return QRect(x, y, kThumb, kThumb + kCaption);
}

// Row r spans 10 + 148r to 148 + 148r in content coordinates.
std::pair<int, int> TImageEnMView::cellsInView() const {
    const int c = columns(), rowHeight = kThumb + kCaption + kGap;
    const int top = verticalScrollBar()->value();
    // A row is in view while its caption's bottom lies below the top and its top above the bottom.
    const int hidden = top - kGap - kThumb - kCaption;
    // Example: top = 148 gives hidden = 0 and firstRow = 1, because row 0's bottom lies exactly at
    // the top. top = 100 gives a negative hidden, so firstRow = 0.
    const int firstRow = hidden < 0 ? 0 : hidden / rowHeight + 1;
    // This rounds up the rows whose top lies above the bottom. Example: top 0 and height 300 give
    // (290 + 147) / 148 = 2, so rows 0 and 1 are in view, and row 2, starting at 306, is not.
    const int endRow = std::max(0, (top + viewport()->height() - kGap + rowHeight - 1) / rowHeight);
    // Both ends are clamped to count. Taking max(firstRow, endRow) keeps end from falling below
    // first.
    return {std::min(count(), firstRow * c), std::min(count(), std::max(firstRow, endRow) * c)};
}

// Only cells in view are searched. Points in the gaps between cells give -1.
int TImageEnMView::indexAt(QPoint point) const {
    const auto [first, end] = cellsInView();
    for (int i = first; i < end; ++i)
        if (cellRect(i).contains(point)) return i;
    return -1;
}

void TImageEnMView::updateScrollBar() {
    // This is a ceiling division. Example: 7 images in 3 columns give 3 rows, so a height of 10 +
    // 3 * 148 = 454; with a 300 px viewport the range is 0 to 154.
    const int rows = (count() + columns() - 1) / columns();
    const int height = kGap + rows * (kThumb + kCaption + kGap);
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kThumb / 4);
}

// A new width can change the column count and so the content height.
void TImageEnMView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
}

// The request loop runs over as many cells again after the view, up to count. Example: cells 3 to
// 8 in view also ask for 9 to 14. Only NotAsked cells are marked Asked and sent, so each paint
// emits at most one signal and repeated paints do not ask twice.
void TImageEnMView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    const auto [first, end] = cellsInView();
    // The pictures of the cells in view are asked for as they are first painted, then the next page.
    QStringList inView, ahead;
    for (int i = first; i < std::min(count(), end + (end - first)); ++i) {
        Thumb& t = thumbs_[std::size_t(i)];
        if (t.state != Thumb::Picture::NotAsked) continue;
        t.state = Thumb::Picture::Asked;
        (i < end ? inView : ahead) << t.file;
    }
    if (!inView.isEmpty() || !ahead.isEmpty()) emit picturesWanted(inView, ahead);
    for (int i = first; i < end; ++i) {
        const QRect cell = cellRect(i);
        if (!cell.intersects(viewport()->rect())) continue;
        const bool selected = std::find(selection_.begin(), selection_.end(), i) != selection_.end();
        // The 3 px highlight border stays inside the 10 px gap, so it does not touch the
        // neighbouring cells.
        if (selected) p.fillRect(cell.adjusted(-3, -3, 3, 3), palette().highlight());
        const Thumb& t = thumbs_[std::size_t(i)];
        const QRect box(cell.topLeft(), QSize(kThumb, kThumb));
        p.fillRect(box, Qt::white);
        // The picture is centred in the white box. setPicture has already fitted it within
        // 120x120.
        if (!t.picture.isNull()) {
            const QSize s = t.picture.size();
            p.drawPixmap(box.x() + (kThumb - s.width()) / 2, box.y() + (kThumb - s.height()) / 2, t.picture);
        }
        p.setPen(selected ? palette().highlightedText().color() : palette().text().color());
        // The caption is elided in the middle to fit the 120 px cell width.
        p.drawText(QRect(cell.x(), cell.y() + kThumb, kThumb, kCaption), Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(t.caption, Qt::ElideMiddle, kThumb));
    }
    // The drop line is drawn last so it lies over the cells.
    if (!dropLine_.isNull()) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(dropLine_);
    }
}

// Presses are ignored while the view's own drag runs. pressAt_ is kept to measure the drag
// distance in mouseMoveEvent.
void TImageEnMView::mousePressEvent(QMouseEvent* event) {
    if (!mouseSelects_ || event->button() != Qt::LeftButton) return;
    pressAt_ = event->position().toPoint();
    const int i = indexAt(pressAt_);
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (i < 0) {
        // A plain click on empty space clears the selection; with Ctrl or Shift held, it keeps it.
        if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier))) setSelection({});
        return;
    }
    const bool isSelected = std::find(selection_.begin(), selection_.end(), i) != selection_.end();
    // Ctrl toggles the image: it removes it, or adds it at the end so the selection keeps its
    // order. The image becomes the anchor.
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

// A drag starts only with the left button held, a non-empty selection and a move of at least the
// platform's start-drag distance from the press.
void TImageEnMView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !mouseSelects_ || selection_.empty()) return;
    if ((event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // The view's own mouse handling rests while the selection is dragged.
    mouseSelects_ = false;
    // exec blocks until the drag is dropped or cancelled. ImageEnView1EndDrag then runs in either
    // case, which also lets the guard above start drags again.
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setData(kDragFormat, QByteArray());
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    ImageEnView1EndDrag();
}

// The editor window pops up its menu at this global position.
void TImageEnMView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

// Drags from other widgets or applications fail this check and are ignored.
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

// Removes the drop line once the drag leaves the view.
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

// The line runs along the top edge of the cell under the point, inset 10 px on each side, and
// stands for "in front of this image". Away from any cell no line is shown, and a drop there goes
// to the end.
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

// A drop outside any cell asks for the end, count().
void TImageEnMView::ImageEnView1DragDrop(QPoint point) {
    dropLine_ = QLine();
    viewport()->update();
    const int i = indexAt(point);
    emit dropRequested(i < 0 ? count() : i);
}

// Emitted whether or not a drop happened; the editor starts a reorder on it.
void TImageEnMView::ImageEnView1EndDrag() {
    mouseSelects_ = true;
    dropLine_ = QLine();
    viewport()->update();
    emit dragEnded();
}

TEditImagesInTemp::TEditImagesInTemp(dialogs::Messages& messages, QWidget* parent)
    : QWidget(parent, Qt::Window), ImageEnMView1(new TImageEnMView(this)), PopupMenu1(new QMenu(this)),
      DuplicationFactor1(new TDuplicationFactor1(this)), ReorderProgress(new QProgressBar(this)),
      messages_(messages) {
    setObjectName(QStringLiteral("TEditImagesInTemp"));
    setWindowTitle(QStringLiteral("EditImagesInTemp"));
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageEnMView1);
    ReorderProgress->setObjectName(QStringLiteral("ReorderProgress"));
    ReorderProgress->setTextVisible(false);
    ReorderProgress->hide();
    layout->addWidget(ReorderProgress);
    // The window opens at 560x640 before anything is shown.
    resize(560, 640);
    // A reorder of a few images ends before the bar would show; one of thousands shows it.
    reorderTicks_.setInterval(150);
    // Reads the counters the reorder thread writes. A maximum of at least 1 keeps a zero total
    // from showing Qt's busy bar. The bar first shows 150 ms after the start, and
    // setReorderRunning(false) hides it again.
    connect(&reorderTicks_, &QTimer::timeout, this, [this] {
        ReorderProgress->setRange(0, std::max(1, reorderTotal_.load()));
        ReorderProgress->setValue(reorderDone_.load());
        ReorderProgress->show();
    });

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // setReorderRunning finds actions by these object names, so the names must stay as they are.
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
    // Move reorders only the editor's list. The files are renamed in startReorder, after
    // dragEnded.
    connect(ImageEnMView1, &TImageEnMView::dropRequested, this, [this](int before) {
        // The order being carried out to the files is not changed under it.
        if (!editor_ || reorderRunning_) return;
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
    // The drag's exec returns after the drop, so this follows dropRequested.
    connect(ImageEnMView1, &TImageEnMView::dragEnded, this, [this] { startReorder(); });
    // Cells painted during a reorder are left Asked. carryPictures resets them to NotAsked at the
    // reorder's end.
    connect(ImageEnMView1, &TImageEnMView::picturesWanted, this,
            [this](const QStringList& inView, const QStringList& ahead) {
                // A name may hold another image for a moment; the cells ask again once it is over.
                if (reorderRunning_) return;
                editor::ThumbnailLoader& loader = thumbnails();
                // Taken newest first: the first cell in view comes first.
                for (qsizetype i = inView.size() - 1; i >= 0; --i)
                    loader.request(inView[i], TImageEnMView::kThumb, true);
                for (const QString& file : ahead)
                    loader.request(file, TImageEnMView::kThumb, false);
            });
}

// Blocks until a running reorder has ended. finishReorder then never runs, so the busy cursor is
// ended here.
TEditImagesInTemp::~TEditImagesInTemp() {
    // The files are left only once every image lies under a name with its label.
    if (reorderThread_.joinable()) reorderThread_.join();
    if (reorderRunning_) cursors::endBusy();
}

// Factor and SelectAll stay enabled. Each beginBusy here is matched by one endBusy, either here or
// in the destructor.
void TEditImagesInTemp::setReorderRunning(bool running) {
    reorderRunning_ = running;
    for (const char* name : {"DuplicateInImageEnMView1", "DeleteInImageEnMView1", "DeleteAll1"})
        if (QAction* a = findChild<QAction*>(QString::fromLatin1(name))) a->setEnabled(!running);
    if (running) {
        cursors::beginBusy();
        reorderTicks_.start();
    } else {
        reorderTicks_.stop();
        ReorderProgress->hide();
        cursors::endBusy();
    }
    if (onReorderingChanged) onReorderingChanged();
}

// The plan is made on the GUI thread from the editor's current order.
void TEditImagesInTemp::startReorder() {
    if (!editor_ || reorderRunning_) return;
    reorderPlan_ = editor_->PlanSaveInOrder(currentScanName());
    // What the thumbnail workers read now could be a file that is about to change its name.
    if (thumbnails_) thumbnails_->cancelAll();
    ImageEnMView1->forgetRequests();
    reorderDone_ = 0;
    reorderTotal_ = int(reorderPlan_.from.size());
    setReorderRunning(true);
    // After a finished reorder finishReorder has already joined the thread, so this join only
    // matters for a thread that is still joinable.
    if (reorderThread_.joinable()) reorderThread_.join();
    const Reorderer reorder = reorderer_ ? reorderer_ : Reorderer(ReorderWaitingImages);
    // The thread gets its own copy of the plan and the reorderer, and it touches the window only
    // through the atomic counter. Its result is posted as a queued call, so finishReorder runs on
    // the GUI thread.
    reorderThread_ = std::thread([this, reorder, plan = reorderPlan_] {
        const WaitingReorderResult result = reorder(plan, [this](int done, int) { reorderDone_ = done; });
        QMetaObject::invokeMethod(
            this, [this, result] { finishReorder(result); }, Qt::QueuedConnection);
    });
}

// The thread posted this call as its last step, so the join returns at once.
void TEditImagesInTemp::finishReorder(const WaitingReorderResult& result) {
    if (reorderThread_.joinable()) reorderThread_.join();
    editor_->TakeReorder(result);
    // Their pictures go with them: the new names may be old names of other images.
    ImageEnMView1->carryPictures(reorderPlan_.from, result.at);
    // The running state is cleared before the message, so the busy cursor and the progress bar are
    // gone while the user reads it.
    setReorderRunning(false);
    if (!result.ok)
        messages_.show(dialogs::MsgType::Error,
                       QStringLiteral("The images could not all be saved in their new order.\n") +
                           result.message,
                       dialogs::Button::OK);
    // The images went to new names, so the mask's list names files that are gone.
    changed();
    // A Fill asked for during the reorder runs last, with the most recent folder given.
    if (fillPending_) {
        fillPending_ = false;
        Fill(pendingTempDir_);
    }
}

// Created on first use with the cache folder set so far. Thumbnails of other sizes, or ones that
// arrive during a reorder, are dropped, since a name may then hold another image.
editor::ThumbnailLoader& TEditImagesInTemp::thumbnails() {
    if (!thumbnails_) {
        thumbnails_ = new editor::ThumbnailLoader(this);
        if (!thumbnailCache_.isEmpty()) thumbnails_->setCacheRoot(thumbnailCache_);
        connect(thumbnails_, &editor::ThumbnailLoader::thumbnailReady, this,
                [this](const QString& path, int side, const QImage& thumb, bool) {
                    if (side == TImageEnMView::kThumb && !reorderRunning_)
                        ImageEnMView1->setPicture(path, thumb);
                });
    }
    return *thumbnails_;
}

// Applied at once when the loader exists; otherwise thumbnails() applies it when it creates the
// loader.
void TEditImagesInTemp::setThumbnailCache(const QString& root) {
    thumbnailCache_ = root;
    if (thumbnails_) thumbnails_->setCacheRoot(root);
}

// During a reorder only the folder is remembered; a later call replaces an earlier one.
void TEditImagesInTemp::Fill(const QString& tempDir) {
    if (reorderRunning_) {
        fillPending_ = true;
        pendingTempDir_ = tempDir;
        return;
    }
    // What was asked for the folder as it was before is of no use now, and what was shown may be
    // stale: the analyzer writes the same names again for a plate analysed anew.
    if (thumbnails_) thumbnails_->cancelAll();
    // Emptying the view first means showItems' setFiles keeps no old picture, even for a name that
    // appears again.
    ImageEnMView1->setFiles({});
    editor_ = std::make_unique<TempImageEditor>(tempDir);
    editor_->Fill();
    ImageEnMView1->setSelection({});
    showItems();
}

void TEditImagesInTemp::hideEvent(QHideEvent* event) {
    // Closed, the window only hides: its pictures are no longer made.
    if (thumbnails_) thumbnails_->cancelAll();
    ImageEnMView1->forgetRequests();
    QWidget::hideEvent(event);
}

// With no editor the view is emptied.
void TEditImagesInTemp::showItems() {
    QStringList files;
    if (editor_)
        for (const TempImageEditor::Item& item : editor_->items())
            files << item.file;
    ImageEnMView1->setFiles(files);
}

// This runs after duplications and deletions. finishReorder calls it too.
void TEditImagesInTemp::changed() {
    showItems();
    if (onTempChanged) onTempChanged();
}

// The text is read however the dialog was closed. SetFactor returning false leads to the error
// message.
void TEditImagesInTemp::Factor1Click() {
    DuplicationFactor1->exec();
    if (!editor_) return;
    const QString text = DuplicationFactor1->Edit1->text();
    if (!editor_->SetFactor(text))
        messages_.show(dialogs::MsgType::Error, QStringLiteral("'%1' is not a valid integer value").arg(text),
                       dialogs::Button::OK);
}

// The selection is passed in the order it was made. The view is refreshed even when a copy failed.
void TEditImagesInTemp::DuplicateInImageEnMView1Click() {
    if (!editor_ || reorderRunning_) return;
    if (!editor_->Duplicate(ImageEnMView1->selection(), currentScanName()))
        messages_.show(dialogs::MsgType::Error, QStringLiteral("A copy could not be written."),
                       dialogs::Button::OK);
    // The copies stand between the images, so the old selection no longer names them.
    ImageEnMView1->setSelection({});
    changed();
}

void TEditImagesInTemp::DeleteInImageEnMView1Click() {
    if (!editor_ || reorderRunning_) return;
    // Delete returns the number of images it could not delete.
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

// The running check comes before selectAll, so the selection is left unchanged during a reorder.
void TEditImagesInTemp::DeleteAll1Click() {
    if (reorderRunning_) return;
    ImageEnMView1->selectAll();
    DeleteInImageEnMView1Click();
}

#include "moc_editimagesintemp.cpp" // moc's code for editimagesintemp.h, compiled with this file
