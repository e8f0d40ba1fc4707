// The image editor's frame and its image windows.
#include "quillanorentry/editor/widgets/paintshopmainform.h"

#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/cursors/screencursors.h"
#include "platform/dialogs/widgets/hints.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "platform/files/files.h"
#include "platform/imaging/colorcount.h"
#include "platform/imaging/progress.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/editor/editorcommands.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/scalecommands.h"

namespace editor {

using imageview::ImageView;

// ---- TMDIChild

TMDIChild::TMDIChild(TPaintShopMainForm& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    // This caption stays until a loaded file, a channel split or the Crop command sets another.
    setWindowTitle(kNewWindowCaption);
    resize(439, 222);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImageEnVect1 = new ImageView(this);
    ImageEnVect1->setWheelZoomAboutCursor(true);
    layout->addWidget(ImageEnVect1);
}

// noQuery_ is set before closing so that closeEvent accepts without asking the frame. Inside the
// MDI area the sub-window itself is closed, so the whole window goes and not just this widget.
void TMDIChild::closeWithoutAsking() {
    noQuery_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    // The frame's answer decides: ignoring the event keeps the window open, for example after
    // Cancel in the save question.
    if (noQuery_ || frame_.childCloseQuery(this))
        event->accept();
    else
        event->ignore();
}

// ---- TPaintShopMainForm

TPaintShopMainForm::TPaintShopMainForm(dialogs::Messages& messages, EditorPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), messages_(messages), prompts_(prompts) {
    setObjectName(QStringLiteral("TPaintShopMainForm"));
    setWindowTitle(QStringLiteral("PaintShop for Quillanor"));
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    mdi_ = new QMdiArea(this);
    // Clicks on the empty MDI surface pass through eventFilter, which hands them to surfaceClick
    // for counting.
    mdi_->viewport()->installEventFilter(this);
    setCentralWidget(mdi_);
    progressBar = new QProgressBar(this);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    statusBar()->addPermanentWidget(progressBar);
    // The two status-bar views hold the scale images: ImageEnView3 the one Save Scale writes, and
    // ImageEnVect1 the one Change Scale loads, hidden until then.
    ImageEnView3 = new ImageView(this);
    ImageEnView3->setFixedSize(160, 40);
    ImageEnVect1 = new ImageView(this);
    ImageEnVect1->setFixedSize(160, 40);
    ImageEnVect1->hide();
    statusBar()->addWidget(ImageEnView3);
    statusBar()->addWidget(ImageEnVect1);
    // Each dialog is created once, parented to the frame, and reused by every run of its command,
    // so its fields keep their values between runs.
    fResize = new TfResize(this);
    fConvBW = new TfConvBW(this);
    fMergeDialog = new TfMergeDialog(this);
    fZProp = new TfZProp(this);
    fHiddenText = new TPaintShopUnit1Form1(this);
    fHistogram = new TfHistogram(this);
    fColorSel = new TfColorSel(this);
    fColorAdjust = new TfColorAdjust(this);
    fEffects = new TfEffects(this);
    PropertiesDlg = new TPropertiesDlg(this);
    // The menus come first: the tool panel fetches many menu actions by caption through action().
    // The tool panel then creates zoomTrack_ and zoomCombo_, which the next lines use.
    buildMenus();
    buildToolPanel();
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuItems(); });
    // The track holds the zoom in tenths: a last zoom of 37.5 gives position 375.
    zoomTrack_->setValue(static_cast<int>(std::lround(Editor.LastZoom * 10)));
    zoomCombo_->setEditText(zoomText(Editor.LastZoom, QLocale()));
    setWindowState(Qt::WindowMaximized);
    // With no window open yet, this disables every command that needs one.
    UpdateMenuItems();
}

TPaintShopMainForm::~TPaintShopMainForm() {
    // This cuts the frame's connections to the MDI area, so a subWindowActivated sent while the
    // area's windows are torn down no longer reaches UpdateMenuItems.
    disconnect(mdi_, nullptr, this, nullptr);
}

void TPaintShopMainForm::setAboutHandler(std::function<void()> showAbout) {
    showAbout_ = std::move(showAbout);
    // About is enabled only when a callable handler was given; an empty std::function leaves it
    // disabled.
    action("&About")->setEnabled(static_cast<bool>(showAbout_));
}

QAction* TPaintShopMainForm::action(const QString& caption) const {
    // Captions match exactly, ampersands included; an unknown caption gives nullptr.
    const auto it = actions_.find(caption);
    return it == actions_.end() ? nullptr : it->second;
}

TMDIChild* TPaintShopMainForm::activeChild() const {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    // activeSubWindow is null while the MDI area is not the active window, for example while a
    // dialog has focus. currentSubWindow still names the last active one.
    if (!sub) sub = mdi_->currentSubWindow();
    return sub ? qobject_cast<TMDIChild*>(sub->widget()) : nullptr;
}

std::vector<TMDIChild*> TPaintShopMainForm::children() const {
    std::vector<TMDIChild*> result;
    // Creation order is the order the Merge dialog lists the captions in, so a list row indexes
    // this vector.
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<TMDIChild*>(sub->widget())) result.push_back(c);
    return result;
}

QAction* TPaintShopMainForm::addCommand(QMenu* menu, const QString& caption, std::function<void()> handler,
                                        bool needsWindow) {
    auto* a = new QAction(caption, this);
    if (menu) menu->addAction(a);
    // Every handler runs inside a try block: a std::exception becomes an error message instead of
    // leaving the slot. The progress bar is reset to zero after every run, failed or not.
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] {
            try {
                handler();
            } catch (const std::exception& e) {
                messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()),
                               dialogs::Button::OK);
            }
            progressBar->setValue(0);
        });
    // These actions are enabled only while at least one image window exists; UpdateMenuItems
    // applies that.
    if (needsWindow) needsWindow_.push_back(a);
    // The menu and the tool panel share some captions; the menu's command keeps the name.
    actions_.emplace(caption, a);
    return a;
}

void TPaintShopMainForm::onView(const std::function<void(ImageView&)>& command) {
    TMDIChild* child = activeChild();
    // Without an image window the command is skipped, along with the busy cursor and progress
    // reporting.
    if (!child) return;
    // The busy cursor and the progress scope are scoped objects, so both end when command returns
    // or throws.
    cursors::BusyCursor busy;
    // The operation's reports move the bar; it runs on this thread, so the bar is painted between
    // its steps, while no click reaches the windows.
    imaging::ProgressScope progress([this](int percent) {
        progressBar->setValue(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    command(*child->ImageEnVect1);
}

void TPaintShopMainForm::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // A new image's name is built from the number of windows open at that moment.
    addCommand(
        file, "&New", [this] { OpenImageWindow(newImageName(static_cast<int>(children().size())), true); },
        false);
    // "&Select scanner", "&Acquire" and "&Save" carry no command: the menu does not show them (the
    // tool panel's Save saves).
    addCommand(
        file, "&Open",
        [this] {
            // several is false, so the dialog returns at most one file, and the loop runs zero
            // times or once.
            for (const QString& f :
                 prompts_.openFileNames(this, QStringLiteral("Open"), QString(), kImageOpenFilter, false))
                OpenImageWindow(f, false);
        },
        false);
    // Closing through the MDI area reaches TMDIChild::closeEvent, so a changed image is asked
    // about first.
    addCommand(file, "&Close", [this] { mdi_->closeActiveSubWindow(); });
    addCommand(file, "Save &As...", [this] { saveAs(false); });
    addCommand(file, "Save As in Temp", [this] { saveAs(true); });
    addCommand(file, "Printer &setup", [this] {
        QPrinter printer;
        QPrintDialog(&printer, this).exec();
    });
    auto preview = [this](bool maximised) {
        TMDIChild* c = activeChild();
        if (!c) return;
        // The image is copied when the command runs, so the preview and its printout show it as it
        // was then.
        const QImage img = c->ImageEnVect1->image();
        QPrintPreviewDialog dlg(this);
        connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [img](QPrinter* printer) {
            QPainter p(printer);
            const QRect page = p.viewport();
            // The image is fitted to the page keeping its aspect ratio, at the page's top-left. A
            // 300×300 image on a 600×800 page is drawn 600×600.
            p.drawImage(QRect(page.topLeft(), img.size().scaled(page.size(), Qt::KeepAspectRatio)), img);
        });
        if (maximised) dlg.setWindowState(Qt::WindowMaximized);
        dlg.exec();
    };
    // Print Preview and Print both open the same preview dialog and differ only in whether it
    // starts maximised; QPrintPreviewDialog offers its own print button.
    addCommand(file, "Print Preview...", [preview] { preview(true); });
    addCommand(file, "&Print...", [preview] { preview(false); });
    addCommand(
        file, "E&xit", [this] { close(); }, false);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addCommand(edit, "&Undo", [this] {
        onView([](ImageView& v) { v.undo(); });
        // Undo is disabled after one step; the view's undoChanged signal, watched in watchChild,
        // can enable it again.
        action("&Undo")->setEnabled(false);
    });

    QMenu* image = menuBar()->addMenu(QStringLiteral("&Image"));
    addCommand(image, "Color &Adjust...", [this] {
        onView([this](ImageView& v) {
            fColorAdjust->setImage(v.image());
            // A rejected dialog leaves the image unchanged. On OK, the dialog's result is applied
            // through processSelection.
            if (fColorAdjust->exec() != QDialog::Accepted) return;
            v.processSelection([this](const QImage& img) { return fColorAdjust->result(img); });
        });
    });
    addCommand(image, "&Histogram", [this] {
        // The image is handed over inside onView, but the dialog opens after onView has returned,
        // so the busy cursor has already ended.
        onView([this](ImageView& v) { fHistogram->setImage(v.image()); });
        fHistogram->exec();
    });
    addCommand(image, "&Background", [this] {
        onView([this](ImageView& v) {
            fColorSel->setColor(QColor::fromRgb(v.background()));
            // The view's background changes only when the colour dialog is accepted.
            if (fColorSel->exec() == QDialog::Accepted) v.setBackground(fColorSel->color().rgb());
        });
    });
    addCommand(image, "Calc Image colors", [this] {
        onView([this](ImageView& v) {
            messages_.showMessage(colorCountMessage(imaging::countColors(v.image())));
        });
    });
    addCommand(image, "&Negative", [this] { onView(negativeCommand); });
    addCommand(image, "&Gray scale", [this] { onView(grayCommand); });
    addCommand(image, "Reduce colors", [this] {
        // The question starts with an empty answer; a Cancel ends the command before any change.
        QString text;
        if (!prompts_.askText(this, QStringLiteral("Reduce Colors"),
                              QStringLiteral("Insert colors of image:"), text))
            return;
        // text is captured by reference; this holds because onView runs the command before it
        // returns.
        onView([&text](ImageView& v) { reduceColorsCommand(v, text); });
    });
    addCommand(image, "Convert to BW", [this] {
        // The dialog is asked first. After OK, its ordered-dither choice, the checked state of its
        // Auto button and the threshold text are passed to the command.
        if (fConvBW->exec() != QDialog::Accepted) return;
        onView([this](ImageView& v) {
            convertBlackWhiteCommand(v, fConvBW->orderedRadio->isChecked(), fConvBW->autoButton->isChecked(),
                                     fConvBW->thresholdEdit->text());
        });
    });
    addCommand(image, "Convert to True color", [this] { onView(trueColorCommand); });
    addCommand(image, "Get HSV channels", [this] { splitChannelsCommand(true); });
    addCommand(image, "Get RGB channels", [this] { splitChannelsCommand(false); });
    addCommand(image, "Edge detection", [this] { onView(edgeDetectionCommand); });
    // One dialog serves both Resize and Resample, so the title is set on every run.
    auto resizeDialog = [this](bool resample) {
        onView([this, resample](ImageView& v) {
            fResize->setWindowTitle(resample ? QStringLiteral("Resample") : QStringLiteral("Resize"));
            // The fields start at the image's present size.
            fResize->start(v.image().width(), v.image().height());
            if (fResize->exec() != QDialog::Accepted) return;
            const int w = fieldNumber(fResize->widthEdit->text());
            const int h = fieldNumber(fResize->heightEdit->text());
            // The filter list is in the library's filter order, so its index maps straight to a
            // filter through resampleFilterAt.
            if (resample)
                resampleCommand(v, w, h, imaging::resampleFilterAt(fResize->filterList->currentIndex()));
            else
                resizeCommand(v, w, h);
        });
    };
    addCommand(image, "&Resize", [resizeDialog] { resizeDialog(false); });
    addCommand(image, "Re&sample", [resizeDialog] { resizeDialog(true); });
    addCommand(image, "&Clear", [this] { onView(clearImageCommand); });
    // This action has no triggered handler; its toggled signal below does the work.
    QAction* transparency = addCommand(image, "Enable Transparency", nullptr);
    transparency->setCheckable(true);
    connect(transparency, &QAction::toggled, this, [this](bool on) {
        onView([on](ImageView& v) {
            // ARGB32 gives the image an alpha channel, and RGB32 drops it; the converted copy
            // replaces the view's image through changeImage.
            v.changeImage(v.image().convertToFormat(on ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        });
    });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    addCommand(tools, "&Effects...", [this] {
        onView([this](ImageView& v) {
            // The view's background goes with the image, so effects can fill areas they uncover.
            fEffects->setImage(v.image(), v.background());
            if (fEffects->exec() != QDialog::Accepted) return;
            v.processSelection([this](const QImage& img) { return fEffects->result(img); });
        });
    });
    addCommand(tools, "&Rotate", [this] {
        // The angle is read from the tool panel's field before onView runs. Rotate Free triggers
        // this same action.
        const double angle = readAngleField(Editor, EditRotationAngle->text(), QLocale());
        onView([angle](ImageView& v) { rotateView(v, angle); });
    });
    addCommand(tools, "&Vertical flip", [this] { onView([](ImageView& v) { flipView(v, true); }); });
    addCommand(tools, "&Horizontal flip", [this] { onView([](ImageView& v) { flipView(v, false); }); });
    addCommand(tools, "&Merge...", [this] {
        QStringList captions;
        // Captions are gathered in creation order; the chosen row later indexes children() in that
        // same order.
        for (TMDIChild* c : children())
            captions << c->caption();
        fMergeDialog->start(captions);
        if (fMergeDialog->exec() != QDialog::Accepted) return;
        const int row = fMergeDialog->sourceList->currentRow();
        const auto all = children();
        // currentRow is -1 when nothing was chosen, and then the merge does not happen.
        if (row < 0 || row >= static_cast<int>(all.size())) return;
        // The source image is copied before the merge, so the active window itself can be chosen
        // as its own source.
        const QImage chosen = all[static_cast<size_t>(row)]->ImageEnVect1->image();
        // Capturing by reference works because onView returns only after the merge. activeShare is
        // 100 minus the slider's position.
        onView([&](ImageView& v) { mergeWithCommand(v, chosen, fMergeDialog->activeShare()); });
    });
    addCommand(tools, "H&idden text...", [this] {
        onView([this](ImageView& v) {
            // start empties the text field and shows how much the image can hold.
            fHiddenText->start(v.image());
            // The button connections are made for this run and removed after exec. That way, each
            // run's buttons act on this run's view, and the captured reference to v is not used
            // after it.
            auto readConn = connect(fHiddenText->readButton, &QPushButton::clicked, this,
                                    [this, &v] { fHiddenText->readFrom(v.image()); });
            auto writeConn = connect(fHiddenText->writeButton, &QPushButton::clicked, this, [this, &v] {
                QImage img = v.image();
                // The text is written into a copy. The view takes the copy only when the text
                // fits, so a failed write leaves the image untouched.
                if (fHiddenText->writeTo(img))
                    v.changeImage(img);
                else
                    messages_.show(dialogs::MsgType::Error,
                                   QStringLiteral("The text does not fit into the image."),
                                   dialogs::Button::OK);
            });
            fHiddenText->exec();
            disconnect(readConn);
            disconnect(writeConn);
        });
    });
    addCommand(tools, "Remove Red Eyes", [this] { onView(removeRedEyesCommand); });
    addCommand(tools, "Zoom properties...", [this] {
        onView([this](ImageView& v) {
            // The view's zoom filter is shown by its enum value as the list index, the same order
            // resampleFilterAt reads back.
            fZProp->filterList->setCurrentIndex(static_cast<int>(v.zoomFilter()));
            fZProp->delayedBox->setChecked(v.delayedZoomFilter());
            if (fZProp->exec() != QDialog::Accepted) return;
            v.setZoomFilter(imaging::resampleFilterAt(fZProp->filterList->currentIndex()));
            v.setDelayedZoomFilter(fZProp->delayedBox->isChecked());
        });
    });

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    addCommand(window, "&Cascade", [this] { mdi_->cascadeSubWindows(); });
    addCommand(window, "&Tile", [this] { mdi_->tileSubWindows(); });
    // Arrange Icons tiles the windows, the same as Tile.
    addCommand(window, "&Arrange Icons", [this] { mdi_->tileSubWindows(); });
    addCommand(window, "&Minimize All", [this] {
        const auto subs = mdi_->subWindowList(QMdiArea::CreationOrder);
        // The windows are minimised from the newest to the oldest.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            (*it)->showMinimized();
    });
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(
        help, "&About",
        [this] {
            if (showAbout_) showAbout_();
        },
        false)
        ->setEnabled(false);

    // The frame's pop-up menu on right click in a view.
    addCommand(nullptr, "&Unselect", [this] { onView([](ImageView& v) { v.deselect(); }); });
    addCommand(nullptr, "Cu&t", [this] { onView(cutCommand); });
    addCommand(nullptr, "&Copy", [this] { onView(copyCommand); });
    addCommand(nullptr, "&Paste", [this] { onView([](ImageView& v) { pasteCommand(v); }); });
    addCommand(nullptr, "Merge", [this] { onView(mergeLayersCommand); });
    addCommand(nullptr, "P&aste Rect", [this] { onView([](ImageView& v) { pasteRectCommand(v); }); });
}

void TPaintShopMainForm::buildToolPanel() {
    QToolBar* row1 = addToolBar(QStringLiteral("Tools"));
    // The tool panel reuses the menu's actions, so a disabled menu command is disabled on the
    // panel too.
    for (const char* c : {"&New", "&Open"})
        row1->addAction(action(c));
    // Save exists only on the tool panel; the menu has no Save of its own.
    row1->addAction(addCommand(nullptr, "Save", [this] { FileSaveItemClick(); }));
    for (const char* c : {"Cu&t", "&Copy", "&Paste"})
        row1->addAction(action(c));
    zoomCombo_ = new QComboBox(row1);
    zoomCombo_->setEditable(true);
    zoomCombo_->addItems(zoomChoices());
    // Typed zoom values are not added to the list of choices.
    zoomCombo_->setInsertPolicy(QComboBox::NoInsert);
    row1->addWidget(zoomCombo_);
    row1->addWidget(new QLabel(QStringLiteral("%"), row1));
    zoomTrack_ = new QSlider(Qt::Horizontal, row1);
    zoomTrack_->setRange(kZoomTrackMin, kZoomTrackMax);
    row1->addWidget(zoomTrack_);
    // textActivated fires when a choice is picked or Enter is pressed in the field.
    connect(zoomCombo_, &QComboBox::textActivated, this, &TPaintShopMainForm::applyZoomText);
    // sliderMoved fires only for the user's drags, so the setValue calls made in code do not zoom
    // again.
    connect(zoomTrack_, &QSlider::sliderMoved, this, &TPaintShopMainForm::trackZoom);
    needsWindow_.push_back(nullptr); // the zoom controls follow the actions' state in UpdateMenuItems
    row1->addAction(action("&Effects..."));
    row1->addAction(action("Color &Adjust..."));
    tools_ = new QActionGroup(this);
    // At most one tool is checked, and clicking the checked one unchecks it. With no tool checked,
    // applyTool hides the selection.
    tools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The last three are known by their hints: the short one is the caption and the tip, the long
    // one (empty) the status line's.
    struct ToolButton {
        const char* hint;
        Tool tool;
        bool window;
    } toolList[] = {{"Select (rectangle)", Tool::SelectRectangle, false},
                    {"Select (polygon)", Tool::SelectPolygon, true},
                    {"Select (ellipse)", Tool::SelectEllipse, true},
                    {"Magic Wand|", Tool::MagicWand, true},
                    {"Hand|", Tool::Hand, true},
                    {"Zoom|", Tool::Zoom, false}};
    for (const ToolButton& t : toolList) {
        const QString hint = QString::fromLatin1(t.hint);
        QAction* a = addCommand(nullptr, dialogs::shortHint(hint), nullptr, t.window);
        dialogs::setHint(a, hint);
        // The tool's enum value is stored in the action, and applyTool reads it back.
        a->setData(static_cast<int>(t.tool));
        a->setCheckable(true);
        tools_->addAction(a);
        row1->addAction(a);
    }
    // The rectangle selection is the tool in use at start.
    action("Select (rectangle)")->setChecked(true);
    // A tool change reaches only the active window. Other windows take the tool when
    // UpdateMenuItems runs on activation.
    connect(tools_, &QActionGroup::triggered, this, [this] { applyTool(activeChild()); });
    row1->addAction(action("&Undo"));
    row1->addAction(addCommand(nullptr, "Image Props", [this] {
        onView([this](ImageView& v) {
            PropertiesDlg->setPreview(v.image());
            // The stored I/O parameters are copied with their size replaced by the present
            // image's, since edits may have changed it.
            imaging::IOParams p = v.ioParams();
            p.width = v.image().width();
            p.height = v.image().height();
            ShowPropertyIOParams(&p);
        });
        // The dialog opens after onView has returned, so the busy cursor has already ended.
        PropertiesDlg->exec();
    }));

    addToolBarBreak();
    QToolBar* row2 = addToolBar(QStringLiteral("Edit"));
    // The angle field and Pick Color stand beside the commands that use them: on the first row they
    // went beyond the edge of a 1280 pixel screen.
    auto* down = new QToolButton(row2);
    down->setArrowType(Qt::DownArrow);
    auto* up = new QToolButton(row2);
    up->setArrowType(Qt::UpArrow);
    // The field starts at the text "0,1"; readAngleField and stepAngleField read it with the
    // current locale.
    EditRotationAngle = new QLineEdit(QStringLiteral("0,1"), row2);
    EditRotationAngle->setMaximumWidth(60);
    connect(down, &QToolButton::clicked, this, [this] { spinAngle(false); });
    connect(up, &QToolButton::clicked, this, [this] { spinAngle(true); });
    pickColorBox = new QCheckBox(QStringLiteral("Pick Color"), row2);
    row2->addAction(addCommand(nullptr, "Clear", [this] { onView(clearSelectionCommand); }));
    row2->addAction(addCommand(nullptr, "Crop", [this] {
        onView([this](ImageView& v) {
            // Without a selection, Crop does nothing.
            if (v.selection().isEmpty()) return;
            // A window titled kInternalWindowCaption receives the selected part before the crop.
            // Once the crop is done, it is closed without the save question.
            TMDIChild* temp = OpenImageWindow(QString(), true);
            temp->setWindowTitle(kInternalWindowCaption);
            temp->ImageEnVect1->setImage(v.selectedImage());
            v.cropToSelection();
            temp->closeWithoutAsking();
        });
    }));
    row2->addAction(
        addCommand(nullptr, "Move", [this] { onView([](ImageView& v) { copyToLayerCommand(v, true); }); }));
    row2->addAction(
        addCommand(nullptr, "Rotate right", [this] { onView([](ImageView& v) { rotateView(v, -90); }); }));
    row2->addAction(
        addCommand(nullptr, "Rotate Left", [this] { onView([](ImageView& v) { rotateView(v, 90); }); }));
    row2->addAction(addCommand(nullptr, QString::fromUtf8("Rotate 180°"),
                               [this] { onView([](ImageView& v) { rotateView(v, 180); }); }));
    row2->addAction(addCommand(nullptr, "Skew", [this] { onView([](ImageView& v) { skewCommand(v); }); }));
    // Rotate Free runs the menu's Rotate, which reads the angle field.
    row2->addAction(addCommand(nullptr, "Rotate Free", [this] { action("&Rotate")->trigger(); }));
    row2->addWidget(down);
    row2->addWidget(up);
    row2->addWidget(EditRotationAngle);
    row2->addAction(addCommand(nullptr, "Color Fill", [this] {
        // The fill uses Editor.PickedColor, which eventFilter sets after a click with Pick Color
        // ticked.
        onView([](ImageView& v) { colorFillCommand(v, Editor.PickedColor); });
    }));
    row2->addWidget(pickColorBox);

    addToolBarBreak();
    QToolBar* row3 = addToolBar(QStringLiteral("Scale"));
    row3->addAction(
        addCommand(nullptr, "Copy", [this] { onView([](ImageView& v) { copyToLayerCommand(v, false); }); }));
    row3->addAction(addCommand(nullptr, "Add Image(s)", [this] {
        // The question starts in the shown image path and allows several files. Files that no
        // longer exist are skipped without a message.
        const QStringList chosen = prompts_.openFileNames(this, QStringLiteral("Add Image(s)"),
                                                          env_.ShownImagePath, kImageOpenFilter, true);
        onView([&chosen](ImageView& v) {
            for (const QString& f : chosen)
                if (files::existsFile(f)) appendImageBelow(v, f);
        });
    }));
    row3->addAction(addCommand(
        nullptr, "Count Items", [this] { countItemsClick(); }, false));
    Counter = new QLineEdit(QStringLiteral("0"), row3);
    Counter->setMaximumWidth(60);
    row3->addWidget(Counter);
    row3->addAction(addCommand(nullptr, "Add Scale", [this] {
        QString p = scalePath(imaging::Scale);
        // A scale is asked for only when none is recorded or its file is gone. chooseScale records
        // the answer, and the path is read again from it.
        if (p.isEmpty() || !files::existsFile(p)) {
            const QStringList chosen = prompts_.openFileNames(
                this, QStringLiteral("Scale"), imaging::Scale.ScaleDir, kImageOpenFilter, false);
            if (chosen.isEmpty()) return;
            chooseScale(imaging::Scale, chosen.first());
            p = scalePath(imaging::Scale);
        }
        // If the file is still missing, for example a choice deleted meanwhile, nothing is added.
        if (!files::existsFile(p)) return;
        onView([&p](ImageView& v) { appendImageBelow(v, p); });
    }));
    row3->addAction(addCommand(
        nullptr, "Change Scale",
        [this] {
            // The scale question starts in the Scale folder below the temporary directory.
            const QStringList chosen = prompts_.openFileNames(this, QStringLiteral("Scale"),
                                                              files::withTrailingSep(env_.TempDir) + "Scale",
                                                              kImageOpenFilter, false);
            if (chosen.isEmpty()) return;
            chooseScale(imaging::Scale, chosen.first());
            // The chosen scale is loaded into the hidden status-bar view and shown; Remove Scale
            // hides it again.
            ImageEnVect1->loadFromFile(chosen.first());
            ImageEnVect1->show();
        },
        false));
    row3->addAction(addCommand(nullptr, "Save Scale", [this] {
        // With a window open, the selected part passes through throughClipboard into ImageEnView3.
        // Without one, ImageEnView3 keeps its earlier image, and that is what gets saved.
        onView([this](ImageView& v) { ImageEnView3->setImage(throughClipboard(v.selectedImage())); });
        // The scale folder is created only when it is set and missing.
        if (!imaging::Scale.ScaleDir.isEmpty() && !files::existsDir(imaging::Scale.ScaleDir))
            files::makePath(imaging::Scale.ScaleDir);
        const QString dir = files::withTrailingSep(env_.TempDir) + "Scale";
        const QString name = prompts_.saveFileName(this, QStringLiteral("Save Scale"),
                                                   files::withTrailingSep(dir) + "ActualScale01.png",
                                                   kImageSaveFilter, QStringLiteral("png"));
        if (name.isEmpty()) return;
        QImage turned;
        // When the scale is turned on saving, the turned image comes back in turned and replaces
        // the one shown.
        const imaging::IoResult r = saveScale(ImageEnView3->image(), name, env_.AutoRotateScale,
                                              ImageEnView3->background(), imaging::Scale, &turned);
        if (!r) {
            messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
            return;
        }
        if (!turned.isNull()) ImageEnView3->setImage(turned);
    }));
    row3->addAction(addCommand(
        nullptr, "Remove Scale",
        [this] {
            // Removing the scale also resets the status-bar scale view to a white background, no
            // selection, and hidden.
            removeScale(imaging::Scale, false);
            ImageEnVect1->setBackground(qRgb(255, 255, 255));
            ImageEnVect1->deselect();
            ImageEnVect1->hide();
        },
        false));
}

TMDIChild* TPaintShopMainForm::OpenImageWindow(const QString& fileName, bool isNew) {
    // The file name is recorded even for a new window, whose name may be empty.
    Editor.OpenedFile = fileName;
    auto* child = new TMDIChild(*this);
    child->FileName = fileName;
    // The serial only grows, so each window's object name differs from every other one, closed
    // windows included.
    child->setObjectName(QStringLiteral("MDIChild%1").arg(++childSerial_));
    QMdiSubWindow* sub = mdi_->addSubWindow(child);
    // Closing the sub-window deletes it together with its TMDIChild.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ImageView& view = *child->ImageEnVect1;
    // The frame filters clicks on the view, so Pick Color can read the pixel under the mouse.
    view.viewport()->installEventFilter(this);
    view.setMouseInteract(imageview::miSelect | imageview::miMoveLayers | imageview::miResizeLayers);
    view.viewport()->setCursor(Qt::CrossCursor);
    // Every view shares the same six pop-up actions, which act on the active window.
    for (const char* c : {"&Unselect", "Cu&t", "&Copy", "&Paste", "Merge", "P&aste Rect"})
        view.addAction(action(c));
    view.setContextMenuPolicy(Qt::ActionsContextMenu);
    // Whatever stands under the name is read: a pipe or a device in a file's place is refused with a
    // message, not taken for a missing file and overwritten by Save.
    if (!isNew && QFileInfo::exists(files::toNative(fileName))) {
        const imaging::IoResult r = view.loadFromFile(fileName);
        child->setWindowTitle(fileName);
        // Windows loaded from a file get no close button in their title bar.
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowCloseButtonHint);
        // A failed load still leaves the window open, with the file name as its title.
        if (!r) messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
    }
    progressBar->setValue(0);
    // A new window gets a 300×300 image in the view's background colour. Its undo history is
    // cleared so the blank image cannot be undone.
    if (isNew) {
        QImage blank(300, 300, QImage::Format_RGB32);
        blank.fill(QColor::fromRgb(view.background()));
        view.setImage(blank);
        view.clearUndo();
        action("&Undo")->setEnabled(false);
    }
    // The signals are watched before the window shows, so the first edit already marks it changed.
    watchChild(child);
    sub->show();
    if (!isNew) {
        // The window's client area takes the view's ideal size for its image, as far as the frame's
        // area has room for the whole window with its title bar and borders.
        const QMargins frame = sub->contentsMargins();
        // extra is the sub-window's frame. Take margins 5, 25, 5, 5, an ideal size of 2000×1500
        // and an area of 1200×800: the width becomes min(2000, 1190) = 1190, the height min(1500,
        // 800 − 15 − 30) = 755, and the window becomes 1200×785.
        const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
        const QSize area = imageArea();
        QSize size = view.idealSize();
        size.setWidth(std::min(size.width(), area.width() - extra.width()));
        size.setHeight(std::min(size.height(), area.height() - 15 - extra.height()));
        // The client area is never smaller than 100×60, even when the area itself is smaller.
        sub->resize(size.expandedTo(QSize(100, 60)) + extra);
        // Placed where the whole window shows.
        const QRect inArea =
            dialogs::placeInside(sub->geometry(), QMargins(), QRect(QPoint(), area), QSize());
        sub->move(inArea.topLeft());
    }
    mdi_->setActiveSubWindow(sub);
    // applyTool replaces the default interaction set above with the one for the checked tool.
    applyTool(child);
    // Loading and filling the image sent imageChanged, so the flag is reset here; a window fresh
    // from its file counts as unchanged.
    child->Changed = false;
    UpdateMenuItems();
    return child;
}

QSize TPaintShopMainForm::imageArea() {
    // A shown frame uses its MDI viewport's present size as it is.
    if (mdi_->isVisible()) return mdi_->viewport()->size();
    // The hidden frame opens maximised: its area is the screen's room less its menu, tool panel and
    // status bar, not the area it had when it was last shown (or never). Laid out at its present
    // size, the frame shows what those take.
    layout()->activate();
    layout()->setGeometry(rect());
    if (!isMaximized()) return mdi_->contentsRect().size();
    // The frame's overhead is its size less the MDI contents. With a room of 1920×1040, a frame of
    // 800×600 and contents of 780×480, the area is 1900×920.
    return dialogs::roomOnScreen(this) - (size() - mdi_->contentsRect().size());
}

void TPaintShopMainForm::watchChild(TMDIChild* child) {
    ImageView* view = child->ImageEnVect1;
    // The connections are owned by the child, so they end when its window is deleted.
    connect(view, &ImageView::imageChanged, child, [this, child, view] {
        child->Changed = true;
        // Undo follows only the active window's history; changes in other windows leave it alone.
        if (child == activeChild()) action("&Undo")->setEnabled(view->canUndo());
    });
    connect(view, &ImageView::undoChanged, child, [this, child, view] {
        if (child == activeChild()) action("&Undo")->setEnabled(view->canUndo());
    });
}

void TPaintShopMainForm::applyTool(TMDIChild* child) {
    if (!child) return;
    ImageView& v = *child->ImageEnVect1;
    QAction* tool = tools_->checkedAction();
    // With no tool checked, the selection is hidden and the view keeps its last interaction.
    if (!tool) {
        v.setSelectionVisible(false);
        return;
    }
    v.setSelectionVisible(true);
    using namespace imageview;
    // Layers can be moved and resized only with the three selection shapes.
    const MouseInteract layerModes = miMoveLayers | miResizeLayers;
    const Tool t = static_cast<Tool>(tool->data().toInt());
    switch (t) {
    case Tool::SelectRectangle:
        v.setMouseInteract(miSelect | layerModes);
        break;
    case Tool::SelectPolygon:
        v.setMouseInteract(miSelectPolygon | layerModes);
        break;
    case Tool::SelectEllipse:
        v.setMouseInteract(miSelectCircle | layerModes);
        break;
    case Tool::MagicWand:
        v.setMouseInteract(miSelectMagicWand);
        break;
    case Tool::Hand:
        v.setMouseInteract(miScroll);
        break;
    case Tool::Zoom:
        v.setMouseInteract(miZoom | miScroll);
        break;
    }
    v.viewport()->setCursor(t == Tool::Hand   ? Qt::OpenHandCursor
                            : t == Tool::Zoom ? Qt::PointingHandCursor
                                              : Qt::CrossCursor);
    // The Zoom tool shows no pop-up menu; every other tool shows the view's actions.
    v.setContextMenuPolicy(t == Tool::Zoom ? Qt::NoContextMenu : Qt::ActionsContextMenu);
}

void TPaintShopMainForm::UpdateMenuItems() {
    // The test is whether any window exists, not only an active one.
    const bool any = !children().empty();
    // The null entry standing for the zoom controls is skipped; they are set just below.
    for (QAction* a : needsWindow_)
        if (a) a->setEnabled(any);
    zoomCombo_->setEnabled(any);
    zoomTrack_->setEnabled(any);
    TMDIChild* child = activeChild();
    applyTool(child);
    // With no active window, the zoom controls keep their last text and position.
    if (any && child) {
        const double zoom = child->ImageEnVect1->zoom();
        zoomCombo_->setEditText(zoomText(zoom, QLocale()));
        zoomTrack_->setValue(static_cast<int>(std::lround(zoom * 10)));
        action("&Undo")->setEnabled(child->ImageEnVect1->canUndo());
    }
}

void TPaintShopMainForm::applyZoomText(const QString& text) {
    TMDIChild* child = activeChild();
    if (!child) return;
    ImageView& v = *child->ImageEnVect1;
    // "Fit" is compared with the untranslated list item.
    if (text == "Fit") {
        v.fit();
        zoomTrack_->setValue(static_cast<int>(std::lround(v.zoom() * 10)));
        return;
    }
    // The zoom is taken from the track position and not from the text directly, so both controls
    // agree.
    zoomTrack_->setValue(zoomTrackPositionForText(text, QLocale()));
    v.setZoom(zoomForTrackPosition(zoomTrack_->value()));
}

void TPaintShopMainForm::trackZoom(int position) {
    TMDIChild* child = activeChild();
    if (!child) return;
    // The view's zoom is read back for the text and LastZoom, so both show what the view actually
    // took.
    child->ImageEnVect1->setZoom(zoomForTrackPosition(position));
    zoomCombo_->setEditText(zoomText(child->ImageEnVect1->zoom(), QLocale()));
    Editor.LastZoom = child->ImageEnVect1->zoom();
}

void TPaintShopMainForm::spinAngle(bool up) {
    try {
        // Each arrow steps the angle by 0.1; a text stepAngleField cannot use throws, and that is
        // shown as an error.
        EditRotationAngle->setText(
            stepAngleField(Editor, EditRotationAngle->text(), up ? 0.1 : -0.1, QLocale()));
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    }
}

void TPaintShopMainForm::countItemsClick() {
    // Count Items switches counting on or off; surfaceClick then counts clicks on the MDI surface.
    Counter->setText(toggleCounting(Editor));
}

void TPaintShopMainForm::surfaceClick() {
    Counter->setText(countClick(Editor, Counter->text()));
}

void TPaintShopMainForm::splitChannelsCommand(bool hsv) {
    TMDIChild* source = activeChild();
    if (!source) return;
    // The split yields three images with their captions, made from the source window's image and
    // object name.
    const ChannelSplit split = splitChannels(source->ImageEnVect1->image(), source->objectName(), hsv);
    for (size_t i = 0; i < 3; ++i) {
        auto* child = new TMDIChild(*this);
        child->setObjectName(QStringLiteral("MDIChild%1").arg(++childSerial_));
        child->setWindowTitle(split.captions[i]);
        child->ImageEnVect1->setImage(split.images[i]);
        // Only the first channel window is set to zoom 100.
        if (i == 0) child->ImageEnVect1->setZoom(100);
        QMdiSubWindow* sub = mdi_->addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        watchChild(child);
        sub->show();
        // Each new window is made active in turn, so the third ends active.
        mdi_->setActiveSubWindow(sub);
    }
    UpdateMenuItems();
}

void TPaintShopMainForm::ShowPropertyIOParams(const imaging::IOParams* params) {
    PropertiesDlg->ShowPropertyIOParams(params);
}

void TPaintShopMainForm::FileSaveItemClick() {
    TMDIChild* child = activeChild();
    if (!child) return;
    if (!saveChild(child)) return;
    // A successful Save closes the active window without asking and hides the frame; a failed or
    // cancelled one changes nothing.
    closeFrame(); // closes the active window without asking
}

bool TPaintShopMainForm::saveChild(TMDIChild* child) {
    QString target = child->FileName;
    // A channel window or a new image has no file of its own: its name is asked for.
    if (target.isEmpty() || QFileInfo(target).path() == QStringLiteral(".")) {
        target =
            prompts_.saveFileName(this, QStringLiteral("Save As"),
                                  target.isEmpty() ? child->caption() : target, kImageSaveFilter, QString());
        if (target.isEmpty()) return false;
    }
    const imaging::IoResult r = saveViewToFile(*child->ImageEnVect1, target);
    progressBar->setValue(0);
    if (!r) {
        messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
        return false;
    }
    // The window now names the file just written, so the next Save goes there without asking.
    child->FileName = target;
    child->Changed = false;
    return true;
}

void TPaintShopMainForm::FileSaveItemClick1(const QString& name) {
    TMDIChild* child = activeChild();
    if (!child) return;
    const imaging::IoResult r = saveViewToFile(*child->ImageEnVect1, name);
    progressBar->setValue(0);
    if (!r) {
        messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
        return;
    }
    child->Changed = false;
    // close() goes through closeEvent, which asks about the other changed windows before the frame
    // goes.
    close();
}

void TPaintShopMainForm::saveAs(bool inTemp) {
    TMDIChild* child = activeChild();
    if (!child) return;
    // Save As in Temp proposes a name in the temporary directory and a png suffix; plain Save As
    // starts at the caption.
    const QString start = inTemp ? proposeTempSaveName(env_.TempDir, child->caption()) : child->caption();
    const QString name = prompts_.saveFileName(this, QStringLiteral("Save As"), start, kImageSaveFilter,
                                               inTemp ? QStringLiteral("png") : QString());
    if (name.isEmpty()) return;
    // The title and file name are set before writing, so a failed write keeps the new name.
    child->setWindowTitle(name);
    child->FileName = name;
    FileSaveItemClick1(name);
}

bool TPaintShopMainForm::childCloseQuery(TMDIChild* child) {
    // closeMustAsk decides from the caption and the changed flag whether the question is needed.
    if (!closeMustAsk(child->caption(), child->Changed)) return true;
    const dialogs::Button answer =
        messages_.show(dialogs::MsgType::Confirmation, saveChangesQuestion(child->caption()),
                       dialogs::Button::Yes | dialogs::Button::No | dialogs::Button::Cancel);
    if (answer == dialogs::Button::Cancel) return false;
    if (answer == dialogs::Button::Yes) {
        // Save writes the window's own file and closes the frame; a failed write keeps the window.
        if (!saveChild(child)) return false;
        // After a Yes, closeFrame raises closeCount_, which lets closeEvent see that the editor
        // already closed.
        closeFrame();
    }
    return true;
}

void TPaintShopMainForm::closeFrame() {
    // This guard stops the nested close of the active window and the hide from starting closeFrame
    // again.
    if (closing_) return;
    closing_ = true;
    // The counter lets closeEvent tell whether a Yes inside its loop already closed the frame.
    ++closeCount_;
    // Only the active window is closed; the other windows stay in the area.
    if (TMDIChild* active = activeChild()) active->closeWithoutAsking();
    hide();
    closing_ = false;
    // This ends the loop EditImageFile is waiting in, so that call returns.
    if (loop_) loop_->quit();
    emit closed();
}

void TPaintShopMainForm::closeEvent(QCloseEvent* event) {
    // A close that closeFrame itself started is simply accepted.
    if (closing_) {
        event->accept();
        return;
    }
    const int before = closeCount_;
    for (TMDIChild* child : children()) {
        if (!childCloseQuery(child)) {
            event->ignore();
            return;
        }
        // Every window is asked in creation order, and the first Cancel or failed save stops the
        // close.
        if (closeCount_ != before) { // a Yes saved and closed the editor
            event->ignore();
            return;
        }
    }
    event->ignore(); // closeFrame hides; the frame itself lives on
    closeFrame();
}

void TPaintShopMainForm::EditImageFile(QObject* sender, const QString& fileName, const QString& ignored) {
    Q_UNUSED(sender);
    Q_UNUSED(ignored);
    OpenImageWindow(fileName, false);
    // The frame is shown application-modal, and the call returns only when closeFrame quits the
    // local loop.
    setWindowModality(Qt::ApplicationModal);
    show();
    // Every sub-window is shown again, including the ones kept while the frame was hidden.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        sub->show();
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

bool TPaintShopMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // Clicks on the empty MDI surface go to the counter, whether or not Pick Color is ticked.
        if (watched == mdi_->viewport()) {
            surfaceClick();
        } else if (pickColorBox->isChecked()) {
            for (TMDIChild* c : children()) {
                // Only the view that was clicked is read.
                if (watched != c->ImageEnVect1->viewport()) continue;
                const auto* me = static_cast<QMouseEvent*>(event);
                QRgb colour = 0;
                // The click is turned into image coordinates. When pickColor fails, for example
                // for a click off the image, PickedColor keeps its old value.
                if (pickColor(c->ImageEnVect1->image(),
                              c->ImageEnVect1->viewToBitmap(me->position().toPoint()), colour))
                    Editor.PickedColor = colour;
                // Pick Color is unticked after one click in a view, even when no colour was read.
                pickColorBox->setChecked(false);
            }
        }
    }
    // The event always goes on to the watched widget; the filter never consumes it.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace editor

#include "moc_paintshopmainform.cpp" // moc's code for paintshopmainform.h, compiled with this file
