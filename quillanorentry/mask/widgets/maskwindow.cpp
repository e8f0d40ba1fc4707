// The entry mask's window: its creation, the window steps, the status bars, the image views and
// the window's own handlers.
#include "quillanorentry/mask/widgets/maskwindow.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include "common/commondata.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "platform/i18n/dispatcher.h"
#include "platform/imaging/rotate.h"
#include "quillanorentry/analyzer/screenshots.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/imagealreadyexists.h"
#include "quillanorentry/mask/widgets/screenhelper.h"

namespace {

// The language table of this window: applyTexts copies its keys starting with "IDS_" into the
// core's texts and turns its keys ending in kHintSuffix into tooltips.
const QString kTable = QStringLiteral("mask");
// A hint key is a control's object name plus this suffix; for example, "SaveBtn.Hint" gives the
// tooltip of the widget named "SaveBtn".
const QString kHintSuffix = QStringLiteral(".Hint");

} // namespace

TMaskWindow::TMaskWindow(TMask& mask, MaskWindowServices& services, dialogs::Messages& messages,
                         i18n::Dispatcher& languages, TScreenHelper& screenHelper, QWidget* parent)
    : QDialog(parent), mask_(mask), services_(services), messages_(messages), languages_(languages),
      screenHelper_(screenHelper) {
    setObjectName(QStringLiteral("TMask"));
    setWindowTitle(QStringLiteral("Eingabe der Daten zum Bild:"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Made before saveHooks_, which takes a reference to this dialog.
    ImageAlreadyExists = new TImageAlreadyExists(this);
    EditImagesInTemp = new TEditImagesInTemp(messages_, this);
    // Through runAction, the widgets are read into the controls before UpdateTemp and shown again
    // after it.
    EditImagesInTemp->onTempChanged = [this] { runAction([this] { mask_.UpdateTemp(*this); }); };
    EditImagesInTemp->scanName = [this] { return services_.AnalyzerScanName(); };
    // A push alone is enough here: enabledByWindow disables the taking and deleting buttons while
    // reordering runs, and enables them again afterwards.
    EditImagesInTemp->onReorderingChanged = [this] { pushToWidgets(); };
    saveHooks_ = std::make_unique<MaskSaveHooks>(mask_, *this, *ImageAlreadyExists);
    // The core reaches the image views through this pointer; the destructor clears it again.
    mask_.RecordImageViews = this;
    buildLayout();
    connectHandlers();
    mask_.AdminProgress = [this](std::uint32_t done, std::uint32_t total) { showAdminProgress(done, total); };
    // The mask starts in input mode: what only edit mode shows is hidden until it starts.
    for (const char* name : {"GoLastError",      "GoNextError",      "SearchOrphans",
                             "SortGroupBox",     "ZitatButton",      "KomplexButton",
                             "DateTimeButton",   "BearbeiterButton", "SortedByLabel",
                             "SortiertNach",     "FirstButton",      "BackButton",
                             "ForeButton",       "LastButton",       "GotoButton",
                             "RecordEdit",       "GoNextItem",       "GoLastItem",
                             "GoNextSubItem",    "GoLastSubItem",    "AdministrationGroupBox",
                             "DataErrors",       "DeleteDoubles",    "MissingFiguresButton1",
                             "CreateSubplates",  "Move2FlatButton1", "Move2QuillanorButton1",
                             "OnlyStampCheckBox"})
        mask_.controls[QString::fromLatin1(name)].visible = false;
    // The controls are hidden above and the texts are set here. applyTexts ends in pushToWidgets,
    // so the first push already shows edit-mode controls as hidden.
    languages_.addWindow(this, kTable);
    connect(&languages_, &i18n::Dispatcher::languageChanged, this, [this] { applyTexts(); });
    applyTexts();
    // The connection is kept so that the destructor can cut it before the children are destroyed.
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, &TMaskWindow::onFocusChanged);
}

TMaskWindow::~TMaskWindow() {
    // The focus moves while the children go; this window no longer hears it.
    disconnect(focusConnection_);
    // The pointer is cleared only while it still names this window, so a pointer set to another
    // window stays.
    if (mask_.RecordImageViews == this) mask_.RecordImageViews = nullptr;
    mask_.AdminProgress = nullptr;
}

// Bars 1 to 3 map to panels_[0] to panels_[2]. A bar outside that range, a negative panel, or a
// panel not made yet gives an empty string; for example, statusText(1, 9) is empty while bar 1 has
// only 7 panels.
QString TMaskWindow::statusText(int bar, int panel) const {
    if (bar < 1 || bar > 3 || panel < 0) return {};
    const std::vector<QLabel*>& panels = panels_[std::size_t(bar - 1)];
    return panel < int(panels.size()) ? panels[std::size_t(panel)]->text() : QString();
}

// A run starts its timer with done 0 while the bar is hidden. The bar stays hidden until
// progressDelayMs have passed. With total 500: 0/500 starts the timer, 10/500 at 300 ms returns,
// 200/500 at 1200 ms shows the bar, and 500/500 hides it.
void TMaskWindow::showAdminProgress(std::uint32_t done, std::uint32_t total) {
    if (done == 0 && !adminProgress_->isVisible()) adminTimer_.start();
    // done >= total also covers total 0, which hides the bar at once.
    if (done >= total) {
        adminProgress_->hide();
        return;
    }
    if (!adminProgress_->isVisible()) {
        // Short runs end before a bar would be seen: it would only flicker.
        if (!adminTimer_.isValid() || adminTimer_.elapsed() < progressDelayMs) return;
        adminProgress_->show();
    }
    // QProgressBar takes int, so counts above INT_MAX are clamped rather than wrapped to negative
    // values.
    adminProgress_->setRange(0, int(std::min<std::uint32_t>(total, INT_MAX)));
    adminProgress_->setValue(int(std::min<std::uint32_t>(done, INT_MAX)));
    // The tool runs on this thread: let the bar paint, but take no clicks meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---------------------------------------------------------------- window steps

void TMaskWindow::applyTexts() {
    const i18n::Table& table = languages_.table(kTable);
    for (const QString& key : table.keys()) {
        // Each "IDS_" key becomes a text of the core, in the current language.
        if (key.startsWith(QLatin1String("IDS_"))) {
            mask_.texts.set(key, languages_.text(kTable, key));
        } else if (key.endsWith(kHintSuffix)) {
            // The suffix is cut off to get the control's object name.
            const QString name = key.left(key.size() - kHintSuffix.size());
            if (QWidget* w = control<QWidget>(name))
                if (mask_.controls.at(name).hint.isEmpty()) w->setToolTip(languages_.text(kTable, key));
        }
    }
    // The widgets then show the texts that were just set in the core.
    pushToWidgets();
}

void TMaskWindow::FormCreate() {
    const TConfig& config = mask_.store().settings.Config;
    // The colours are set while the helper is inactive and take effect when it is activated. The
    // focused control gets green with a red font.
    if (config.UseActiveColorsInMask) {
        screenHelper_.SetActive(false);
        screenHelper_.SetFocusColor(QColor(0x00, 0x80, 0x00));
        screenHelper_.SetFocusFontColor(QColor(0xFF, 0x00, 0x00));
        screenHelper_.SetActive(true);
    } else {
        screenHelper_.SetActive(false);
    }
    pushToWidgets();
}

void TMaskWindow::FormShow() {
    // runStep rather than runAction: the program asks for this step, so nothing is read from the
    // widgets first.
    runStep([this] { mask_.FormShow(); });
}

int TMaskWindow::ShowModal() {
    FormShow();
    // Cleared for each show, so that the close box's reject acts again after an earlier close.
    closing_ = false;
    exec();
    // The core's result code is returned, not exec()'s result.
    return mask_.MaskResultCode;
}

void TMaskWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Roomy and centred on its screen, with its frame inside the screen's free area.
    if (const QScreen* screen = dialogs::screenOf(this)) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = dialogs::frameMarginsOf(this);
        // The size comes from sizeOnScreen, then the window is centred in the area that is left
        // after the frame is removed.
        QRect client(QPoint(), sizeOnScreen(area));
        client.moveCenter(area.marginsRemoved(frame).center());
        setGeometry(dialogs::placeInside(client, frame, area, minimumSize()));
    }
    pushToWidgets();
}

// First at least 1280x860 (or the size hint if larger), then bounded to the area less the frame,
// so the screen's limit wins. For example, a 1366x728 area with a 31-pixel title and 8-pixel edges
// gives 1280x689.
QSize TMaskWindow::sizeOnScreen(const QRect& available) const {
    const QMargins frame = dialogs::frameMarginsOf(this);
    return sizeHint()
        .expandedTo(QSize(1280, 860))
        .boundedTo(available.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
}

void TMaskWindow::reject() {
    // The close box (Escape does nothing) leaves the mask as Exit does: what waits is saved.
    if (closing_) return;
    // Set before FormClose runs, so a reject that comes again during closing returns at once;
    // FormClose and ShowMainWindow run once per show.
    closing_ = true;
    runAction([this] { mask_.FormClose(); });
    services_.ShowMainWindow();
    QDialog::reject();
}

void TMaskWindow::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed here; otherwise QDialog would call reject and close the mask.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TMaskWindow::ExitButtonClick() {
    // The core's exit and FormClose run here directly. done() is used rather than reject(), so the
    // close-box path with a second FormClose does not run.
    mask_.ExitButtonClick();
    mask_.FormClose();
    closing_ = true;
    services_.ShowMainWindow();
    done(QDialog::Rejected);
}

bool TMaskWindow::eventFilter(QObject* watched, QEvent* event) {
    // The view's viewport must have this filter installed. The left release is consumed, so the
    // view does not handle it further.
    if (watched == ImageEnViewForMask->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A click on the image opens it in the image editor.
        runAction([this] { mask_.EditImageClick(*this, *this); });
        return true;
    }
    if (event->type() == QEvent::Resize) {
        // Each view with an image is fitted again to its new size; an empty view is left as it is.
        for (imageview::ImageView* v :
             {ImageEnViewForMask, ObjectLabelImageEnView, ComplexLabelImageEnView, ImageEnView1})
            if (watched == v && !v->image().isNull()) v->fit();
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- image views

void TMaskWindow::showImageProperties(const imageview::ImageView& view) {
    const imaging::IOParams& p = view.ioParams();
    // These texts go into the core's status texts and appear on the next pushToWidgets.
    mask_.StatusTexts[{1, 4}] = QStringLiteral("Width: ") + QString::number(view.image().width());
    mask_.StatusTexts[{1, 5}] = QStringLiteral("Height: ") + QString::number(view.image().height());
    mask_.StatusTexts[{1, 6}] = QStringLiteral("Dpi: ") + QString::number(p.dpiX);
    services_.ShowPropertyIOParams(p);
}

void TMaskWindow::ShowMaskImage(const QString& path) {
    // The view is blanked first, so a failed load shows no part of the image shown before.
    ImageEnViewForMask->blank();
    const imaging::IoResult r = ImageEnViewForMask->loadFromFile(path);
    if (!r) {
        // The load error is shown in panel 2 of bar 1; a successful load clears it.
        mask_.StatusTexts[{1, 2}] = r.message;
        return;
    }
    mask_.StatusTexts[{1, 2}].clear();
    // Undo is cleared, so no edit of the earlier image can be undone onto this one.
    ImageEnViewForMask->clearUndo();
    ImageEnViewForMask->fit();
    showImageProperties(*ImageEnViewForMask);
    // A freshly loaded image matches its file, so there is nothing to save.
    mask_.controls["SaveBtn"].enabled = false;
}

void TMaskWindow::ShowObjectLabel(const QString& path) {
    // The view is fitted only when the load succeeds.
    if (ObjectLabelImageEnView->loadFromFile(path)) ObjectLabelImageEnView->fit();
}

void TMaskWindow::ShowComplexLabel(const QString& path) {
    if (ComplexLabelImageEnView->loadFromFile(path)) ComplexLabelImageEnView->fit();
}

void TMaskWindow::ClearImageViews() {
    ImageEnViewForMask->setBackground(qRgb(255, 255, 255));
    for (imageview::ImageView* v : {ImageEnViewForMask, ObjectLabelImageEnView, ComplexLabelImageEnView}) {
        v->blank();
        v->clearUndo();
        v->viewport()->update();
    }
    mask_.controls["SaveBtn"].enabled = false;
}

void TMaskWindow::LoadTempImages() {
    mask_.LoadTempImagesIntoMask(*this);
}

bool TMaskWindow::OpenScanInAnalyzer(const QString& scan) {
    // The analyzer is asked to open the scan only when the program has it.
    return services_.AnalyzerAvailable() && services_.OpenScanInAnalyzer(scan);
}

void TMaskWindow::EditImageFile(const QString& image) {
    // An arrow cursor goes over any busy cursor that runAction set, since the service blocks, for
    // example while the editor is open; restoreOverrideCursor removes only this override.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    services_.EditImageFile(image);
    QApplication::restoreOverrideCursor();
}

QString TMaskWindow::ChooseImageFile(const QString& folder, const QString& title) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const QString chosen = services_.ChooseImageFile(folder, title);
    QApplication::restoreOverrideCursor();
    return chosen;
}

// Positive quarter turns rotate to the left: Left passes 1, Right passes -1 and 180 passes 2. The
// rotated image now differs from its file, so Save is enabled.
void TMaskWindow::rotateShown(int quarterTurns) {
    if (ImageEnViewForMask->image().isNull()) return;
    ImageEnViewForMask->changeImage(imaging::rotateQuarterTurns(ImageEnViewForMask->image(), quarterTurns));
    ImageEnViewForMask->fit();
    mask_.controls["SaveBtn"].enabled = true;
}

void TMaskWindow::RotateLeftSpeedButton1Click() {
    rotateShown(1);
}

void TMaskWindow::RotateRightSpeedButton1Click() {
    rotateShown(-1);
}

void TMaskWindow::Rotate180SpeedButton1Click() {
    rotateShown(2);
}

void TMaskWindow::SaveBtnClick() {
    // While images wait (entry mode 0 or replace mode), the save goes over the first waiting
    // image. Otherwise it goes over the record's image, but only when that image was found.
    const bool waiting = mask_.EntryMode == 0 || mask_.ReplaceImageMode;
    QString path;
    if (waiting)
        path = mask_.TempImageFiles.isEmpty() ? QString() : mask_.TempImageFiles.first();
    else if (mask_.RecordImageFound)
        // Never over the error image that stands in for a missing one.
        path = mask_.ShownImagePath;
    // With no path, nothing is written and Save stays enabled. A failed write also leaves it
    // enabled.
    if (path.isEmpty()) return;
    const imaging::IoResult r = ImageEnViewForMask->saveToFile(path);
    if (!r) {
        messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
        return;
    }
    mask_.controls["SaveBtn"].enabled = false;
}

void TMaskWindow::ScreenShotClick() {
    // The active window is captured, or else this window's top-level window.
    QWidget* target = QApplication::activeWindow() ? QApplication::activeWindow() : window();
    const QImage capture = target->grab().toImage();
    ImageEnView1->setImage(capture);
    ImageEnView1->fit();
    QString program = QFileInfo(mask_.store().settings.ProgramFile).fileName();
    // The extension is dropped whatever its case, so "App.EXE" gives "App".
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) program.chop(4);
    const imaging::IoResult r = analyzer::WriteScreenShot(capture, MainDataDir, program, lastScreenShot_);
    if (!r) messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
}

void TMaskWindow::EditTempButton1Click() {
    EditImagesInTemp->Fill(mask_.store().settings.TempDir);
    // Beside the mask where the screen has room; the window's placing on screen moves it in over the
    // mask's edge where it has not.
    const QRect frame = frameGeometry();
    // The editor is placed just right of the mask's outer frame, level with its top.
    EditImagesInTemp->move(frame.right() + 1, frame.top());
    EditImagesInTemp->show();
    EditImagesInTemp->raise();
}

void TMaskWindow::BrowseKomplexClick() {
    services_.BrowseFolder(mask_.BrowseKomplexPath());
}

void TMaskWindow::BrowseTemp1() {
    services_.BrowseFolder(mask_.BrowseTemp1());
}

void TMaskWindow::BrowseForScansDirectory() {
    mask_.BrowseForScansDirectory(*this);
}

#include "moc_maskwindow.cpp" // moc's code for maskwindow.h, compiled with this file
