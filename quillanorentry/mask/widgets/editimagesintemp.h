// The editor of waiting images (TEditImagesInTemp) with its multi-image view, and the factor
// dialog (TDuplicationFactor1).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/dialogs/messages.h"
#include "quillanorentry/mask/waitingimages.h"

namespace editor {
class ThumbnailLoader;
}

// "DuplicationFactor": the number of copies one duplication makes. Owned by the editor window.
class TDuplicationFactor1 : public QDialog {
    Q_OBJECT
public:
    explicit TDuplicationFactor1(QWidget* parent = nullptr);
    QLineEdit* Edit1;
    QPushButton* SaveFactor;
};

// The editor's multi-image view (ImageEnMView1): thumbnails in rows, a selection kept in the order
// the user made it, and the dragging of the selection to a new place with a red drop line. It
// lists the files' names at once and asks for the pictures of the cells that come into view (and
// of the page after them); they are given to it as they arrive.
class TImageEnMView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kThumb = 120;  // thumbnail side
    static constexpr int kCaption = 18; // caption line below it
    static constexpr int kGap = 10;

    explicit TImageEnMView(QWidget* parent = nullptr);

    // The images, by their files; the pictures of files shown before are kept.
    void setFiles(const QStringList& files);
    // A file's picture (a thumbnail of any size, fitted to the cell); null: the file gives none.
    void setPicture(const QString& file, const QImage& picture);
    // The images were re-saved under new names: the view shows the files to, each with the picture
    // of the file from[i] it came from.
    void carryPictures(const QStringList& from, const QStringList& to);
    // Pictures asked for and not come are asked for again when their cells are next shown.
    void forgetRequests();
    bool hasPicture(int index) const;
    // Every cell in view shows its picture, or its file is known to give none.
    bool picturesInViewShown() const;
    int count() const { return int(thumbs_.size()); }
    // The selected images in the order they were selected.
    const std::vector<int>& selection() const { return selection_; }
    void setSelection(std::vector<int> selection);
    void selectAll();
    // The image under a point of the viewport; -1 when none.
    int indexAt(QPoint point) const;
    // An image's place in the viewport.
    QRect cellRect(int index) const;
    // The drop line being shown (viewport coordinates); empty when none.
    QLine dropLine() const { return dropLine_; }
    bool mouseSelects() const { return mouseSelects_; }

    // The drag of the selection: over a point, dropped at a point, ended.
    void ImageEnView1DragOver(QPoint point);
    void ImageEnView1DragDrop(QPoint point);
    void ImageEnView1EndDrag();

signals:
    // Pictures to be made: those of cells in view first, then those of the page after them.
    void picturesWanted(const QStringList& inView, const QStringList& ahead);
    // The selection is to go in front of image `before` (count(): to the end).
    void dropRequested(int before);
    void dragEnded();
    void contextMenuRequested(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int columns() const;
    // The cells that lie in view: [first, end).
    std::pair<int, int> cellsInView() const;
    void updateScrollBar();
    bool ownDrag(const QDropEvent* event) const;

    struct Thumb {
        enum class Picture { NotAsked, Asked, Shown, None };
        QString file;
        QString caption;
        QPixmap picture;
        Picture state = Picture::NotAsked;
    };
    std::vector<Thumb> thumbs_;
    QHash<QString, int> indexOf_; // by file
    std::vector<int> selection_;
    QLine dropLine_;
    QPoint pressAt_;
    bool mouseSelects_ = true;
    int anchor_ = -1;
};

// The editor of waiting images: the images of the temporary folder, duplicated, deleted and put in
// a new order by the user. Created once, shown beside the mask (not modally) by "Edit Temp"; it
// shows the folder as it was then. A reorder moves the files on a thread of its own, the window
// painting and showing its progress meanwhile. The mask window owns it.
class TEditImagesInTemp : public QWidget {
    Q_OBJECT
public:
    explicit TEditImagesInTemp(dialogs::Messages& messages, QWidget* parent = nullptr);
    ~TEditImagesInTemp() override;

    // Fills the view with every image file of the folder: the names at once, the pictures as
    // the thumbnail workers make them (or find them in the desktop's thumbnail cache).
    void Fill(const QString& tempDir);
    // The thumbnail cache's folder (the desktop's shared one unless given).
    void setThumbnailCache(const QString& root);
    // Called after a change of the folder (not after a reorder): the mask's list of waiting images.
    std::function<void()> onTempChanged;
    // The name of the scan last opened in the image analyzer (empty when none was opened).
    std::function<QString()> scanName;

    // Whether a reorder is moving the files now. The editor then refuses another reorder, a
    // duplication and a deletion, and a new filling waits for its end; what the mask does with the
    // waiting images waits too (onReorderingChanged tells it when to look).
    bool reordering() const { return reorderRunning_; }
    std::function<void()> onReorderingChanged;
    // How a reorder is carried out (ReorderWaitingImages unless given); it runs beside the GUI thread.
    using Reorderer = std::function<WaitingReorderResult(const WaitingReorder&,
                                                         const std::function<void(int, int)>& progress)>;
    void setReorderer(Reorderer reorderer) { reorderer_ = std::move(reorderer); }

    TempImageEditor* editor() const { return editor_.get(); }
    TImageEnMView* ImageEnMView1;
    QMenu* PopupMenu1;
    TDuplicationFactor1* DuplicationFactor1;
    // Shown while a reorder that takes a while runs.
    QProgressBar* ReorderProgress;

    void Factor1Click();
    void DuplicateInImageEnMView1Click();
    void DeleteInImageEnMView1Click();
    void SelectAll1Click();
    void DeleteAll1Click();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showItems();
    void changed();
    // The reorder of the images after a drag, on its own thread; its end back on the GUI thread.
    void startReorder();
    void finishReorder(const WaitingReorderResult& result);
    void setReorderRunning(bool running);
    QString currentScanName() const { return scanName ? scanName() : QString(); }
    editor::ThumbnailLoader& thumbnails();

    dialogs::Messages& messages_;
    std::unique_ptr<TempImageEditor> editor_;
    // Made at the first Fill: its workers are not started before the editor is used.
    editor::ThumbnailLoader* thumbnails_ = nullptr;
    QString thumbnailCache_;

    Reorderer reorderer_;
    bool reorderRunning_ = false;
    std::thread reorderThread_;
    WaitingReorder reorderPlan_;
    std::atomic<int> reorderDone_{0}, reorderTotal_{0};
    QTimer reorderTicks_; // the progress bar follows the reorder
    // A filling asked for while a reorder ran, done at its end.
    bool fillPending_ = false;
    QString pendingTempDir_;
};
