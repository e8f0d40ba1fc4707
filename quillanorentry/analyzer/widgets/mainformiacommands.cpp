// The image analyzer's commands: short cuts, the mouse on the view, mouse modes, zoom, rotation and
// the image commands, showing and hiding objects, Separate.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <cmath>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "platform/dialogs/messages.h"
#include "platform/files/files.h"
#include "platform/imaging/rotate.h"
#include "platform/imaging/scale.h"
#include "platform/imaging/skew.h"
#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/widgets/analyzerrules.h"
#include "quillanorentry/analyzer/widgets/mainformiashared.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/widgets/editordialogs.h"

namespace analyzer::widgets {

namespace {

using detail::BusyCursor;
using detail::cursorOf;
using detail::kMouseModeCaptions;
using vectview::InsertItem;

} // namespace

// ---- short cuts

bool TMainFormIA::ApplicationEvents1ShortCut(int key, Qt::KeyboardModifiers modifiers) {
    // The command is worked out before the guard. The return value therefore reports a recognised
    // key as handled even when its command threw and the error was shown.
    const ShortCutCommand command = shortCutFor(key, modifiers);
    guarded([&] {
        switch (command) {
        case ShortCutCommand::InsertPolygon:
            editor_->Insert(InsertItem::Polygon);
            break;
        case ShortCutCommand::FinishInserting:
            editor_->FinishInserting();
            break;
        case ShortCutCommand::InsertRectangle:
            editor_->Insert(InsertItem::Rectangle);
            break;
        case ShortCutCommand::EditPolygon:
            editor_->EditPolygon();
            break;
        case ShortCutCommand::DeleteSelection:
            editor_->DeleteSelection();
            break;
        case ShortCutCommand::ShowShortCuts:
            ShowShortCuts();
            break;
        case ShortCutCommand::StopEditing:
            // Stop Editing returns the editor to selecting objects.
            editor_->SelectObjects();
            break;
        case ShortCutCommand::None:
            break;
        }
    });
    return command != ShortCutCommand::None;
}

void TMainFormIA::ShowShortCuts() {
    if (env_.messages) env_.messages->showMessage(shortCutsText());
}

// ---- the mouse on the view

bool TMainFormIA::eventFilter(QObject* watched, QEvent* event) {
    // Only the view's viewport is watched. The event is always passed on, never consumed.
    if (watched == ImageEnVect1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            guarded(
                [&] { editor_->MouseDown(ImageEnVect1->viewToBitmap(at), PickColorCheckBox->isChecked()); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                const QPoint at = e->position().toPoint();
                // Panels 19 and 21 show the release position in view coordinates, not bitmap ones,
                // and only for the left button.
                counters_[19]->setText(QString::number(at.x()));
                counters_[21]->setText(QString::number(at.y()));
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFormIA::SpeedButton5Click() {
    // The five mouse-mode buttons are read in kMouseModeCaptions order.
    std::array<bool, 5> down{};
    for (int i = 0; i < 5; ++i)
        down[std::size_t(i)] = action(kMouseModeCaptions[i])->isChecked();
    const vectview::ToolMode mode = vectview::toolModeFor(down);
    if (!mode.anyDown) {
        // With no mode button down, only the hidden composition view's selection is hidden. The
        // vector view's mouse mode and cursor stay as they were.
        ImageEnView1->setSelectionVisible(false);
        return;
    }
    ImageEnVect1->setMouseInteract(mode.modes);
    ImageEnVect1->viewport()->setCursor(cursorOf(mode.cursor));
}

void TMainFormIA::Undo1Click() {
    editor_->Undo();
    // The counters are rewritten because undo can bring back or remove objects.
    CountmyiekObjects();
}

void TMainFormIA::RemoveAllButtonClick() {
    editor_->RemoveAll();
}

void TMainFormIA::OCRScaleSpeedButton1Click() {
    editor_->StartMeasure();
}

// ---- zoom

void TMainFormIA::ZoomComboBox1Change(const QString& text) {
    const ZoomFit fit = zoomFitOf(text);
    if (fit != ZoomFit::None) {
        if (fit == ZoomFit::Width)
            ImageEnVect1->fitToWidth();
        else if (fit == ZoomFit::Height)
            ImageEnVect1->fitToHeight();
        else
            ImageEnVect1->fit();
        // After a fit, the track bar follows the zoom the view chose, truncated and kept in range.
        // For example, a fit zoom of 0.4 becomes 0 and is then raised to 1.
        TrackBar1->setValue(std::clamp(int(ImageEnVect1->zoom()), kZoomMin, kZoomMax));
        return;
    }
    // Any other text goes through zoomPositionForText: "250" gives 250 and "abc" gives 100. The
    // view then takes the track bar's value, so the kept range applies to the zoom too.
    TrackBar1->setValue(zoomPositionForText(text, QLocale()));
    ImageEnVect1->setZoom(TrackBar1->value());
}

void TMainFormIA::TrackBar1Change(int position) {
    ImageEnVect1->setZoom(position);
    // The box shows the position in the current locale's number form.
    ZoomComboBox1->setEditText(QLocale().toString(position));
}

// ---- rotation and the image commands

void TMainFormIA::rotateBy(double angle) {
    // Without an image, nothing happens. The rotation gets the view's background colour and
    // replaces the view's image.
    if (ImageEnVect1->image().isNull()) return;
    BusyCursor busy;
    ImageEnVect1->changeImage(imaging::rotate(ImageEnVect1->image(), angle, ImageEnVect1->background()));
}

void TMainFormIA::Rotate180Click() {
    rotateBy(180);
}

void TMainFormIA::RotateLeftClick() {
    // Here a positive angle turns left: Rotate Left passes 90 and Rotate Right passes -90.
    rotateBy(90);
}

void TMainFormIA::RotateRightClick() {
    rotateBy(-90);
}

void TMainFormIA::RotateFreeClick() {
    // The angle from the edit is stored in AnalyzerAngle and used as read.
    AnalyzerAngle = editor::readDecimal(EditRotationAngle->text(), QLocale());
    rotateBy(AnalyzerAngle);
}

void TMainFormIA::RotationSpinClick(bool up) {
    // The step of 0.1 starts from the edit's text, not from the stored angle. Only the edit is
    // rewritten; the image turns on Rotate Free.
    AnalyzerAngle = editor::readDecimal(EditRotationAngle->text(), QLocale()) + (up ? 0.1 : -0.1);
    EditRotationAngle->setText(editor::writeDecimal(AnalyzerAngle, QLocale()));
}

void TMainFormIA::ImageSizeSpinClick(bool up) {
    // If the edit holds no number, stepImageSize throws before any assignment, so MinImageSize and
    // the edit keep their values.
    MinImageSize = stepImageSize(EditImageSize->text(), MinImageSize, up ? 1 : -1, QLocale());
    EditImageSize->setText(editor::writeDecimal(MinImageSize, QLocale()));
}

void TMainFormIA::SkewClick() {
    if (ImageEnVect1->image().isNull()) return;
    double angle = 0;
    {
        BusyCursor busy;
        imaging::SkewParams p;
        p.sampleWidth = 300;
        p.range = 15;
        p.precision = 0.1;
        p.edgeDetection = true;
        angle = imaging::detectSkew(ImageEnVect1->image(), p);
    }
    // The background is set to white first, so the rotation gets white as its background colour.
    ImageEnVect1->setBackground(qRgb(255, 255, 255));
    rotateBy(angle);
}

void TMainFormIA::CropClick() {
    // With no selection, nothing happens. The offset is the top left of the selection's bounding
    // box.
    if (ImageEnVect1->selection().isEmpty()) return;
    const QPoint origin = ImageEnVect1->selection().boundingRect().topLeft();
    TImageEnVectModel& model = ImageEnVect1->model();
    // The objects' state is saved before the crop, so it holds their positions before they are
    // shifted.
    model.SaveObjectsState();
    ImageEnVect1->cropToSelection();
    // The objects keep their place on the page.
    for (const VectorObject& o : view_->objects()) {
        if (o.kind == DrawKind::Polyline) {
            std::vector<TIEVPoint> points;
            for (QPoint p : o.points)
                points.push_back({p.x() - origin.x(), p.y() - origin.y()});
            model.SetObjPolylinePoints(o.handle, points);
        } else {
            TIEVRect r = model.GetObjRect(o.handle);
            r.left -= origin.x();
            r.right -= origin.x();
            r.top -= origin.y();
            r.bottom -= origin.y();
            model.SetObjRect(o.handle, r);
        }
    }
}

void TMainFormIA::LayerClick() {
    const int current = ImageEnVect1->currentLayer();
    // Only the current layer's visibility is switched, and the view is repainted so the change
    // shows.
    ImageEnVect1->setLayerVisible(current, !ImageEnVect1->layers().layer(current).visible);
    ImageEnVect1->viewport()->update();
}

void TMainFormIA::ImagePropsClick() {
    imaging::IOParams params = ImageEnVect1->ioParams();
    // The size is taken from the image shown, because rotating or cropping may have changed it
    // since the parameters were read.
    params.width = ImageEnVect1->image().width();
    params.height = ImageEnVect1->image().height();
    properties_->setPreview(ImageEnVect1->image());
    ShowPropertyIOParams(&params);
    // The properties dialog runs modally.
    properties_->exec();
}

void TMainFormIA::ClearButton1Click() {
    // Clearing uses the scan colour picked with the mouse, when one was picked.
    pipeline_->Clear(editor_->ScanColorPicked, editor_->PickedScanColor);
}

void TMainFormIA::AnalyzeButton1Click() {
    pipeline_->Analyze();
    // The counters are rewritten with the objects the analysis made.
    CountmyiekObjects();
}

void TMainFormIA::ParamsButton1Click() {
    // Without a workbook, or when its file is gone, nothing happens. Otherwise it is opened in the
    // desktop's program and read back into the pipeline's parameters; a failed read is shown as an
    // error.
    if (paramsPath_.isEmpty() || !files::existsFile(paramsPath_)) return;
    if (env_.openDocument) env_.openDocument(paramsPath_);
    const ParamsResult read = paramsReader_.ReadAnalyzerParams(paramsPath_, pipeline_->params);
    if (!read) showError(read.message);
}

void TMainFormIA::PaintShopButtonClick() {
    if (ScanPath.isEmpty() || !env_.hooks) return;
    // The path is copied because reopening the scan changes ScanPath.
    const QString scan = ScanPath;
    env_.hooks->EditImageFile(scan);
    // EditImageFile returns when the image editor is closed, and the scan is then reopened so its
    // edits show.
    OpenScanInQuillanorImageAnalyzer(scan);
}

// ---- showing and hiding objects

void TMainFormIA::toggleKind(MyObjKind kind, const QString& caption) {
    TImageEnVectModel& model = ImageEnVect1->model();
    bool any = false, lastWasVisible = false;
    // Each live object of the kind has its visibility flipped on its own by XOR, so a mix of
    // visible and hidden objects swaps states.
    for (int h : model.LiveHandles()) {
        if (MyObjKind(model.MyObjKind(h)) != kind) continue;
        const TIEVStyle style = model.ObjStyle(h);
        lastWasVisible = (style & ievsVisible) != 0;
        model.SetObjStyle(h, TIEVStyle(style ^ ievsVisible));
        any = true;
    }
    // The caption follows the last such object's state before the flip. With no object of the
    // kind, the caption is left unchanged.
    if (any) action(caption)->setText(hideButtonCaption(kind, lastWasVisible));
}

void TMainFormIA::HideImageObjsButton1Click() {
    toggleKind(MyObjKind::myiekImgObj, QStringLiteral("Hide ImgObjs"));
}

void TMainFormIA::HideOCRLabelsButton1Click() {
    toggleKind(MyObjKind::myiekOCRLabel, QStringLiteral("Hide OCRLabels"));
}

void TMainFormIA::ShowVectorsButtonClick() {
    if (!ShowVectorsOn) {
        // The view holds a pointer to the pipeline's outline list, which must stay alive while it
        // is shown.
        ImageEnVect1->showOutlines(&pipeline_->lists.OutlinePolylines);
        action("Show Vectors")->setText(QStringLiteral("Hide Vectors"));
        ShowVectorsOn = true;
        return;
    }
    ImageEnVect1->showOutlines(nullptr);
    // Hiding clears the outlines and redraws the pipeline's objects.
    pipeline_->Redraw();
    action("Show Vectors")->setText(QStringLiteral("Show Vectors"));
    ShowVectorsOn = false;
}

// ---- Separate

SeparateSettings TMainFormIA::separateSettings() const {
    const AnalyzerSettings s = settings();
    SeparateSettings out;
    out.TempDir = s.TempDir;
    out.ScanName = ScanName;
    // The size is truncated and negatives become 0: 50.9 gives 50 and -3 gives 0.
    out.MinImageSize = std::uint32_t(std::max(0.0, std::trunc(MinImageSize)));
    out.workMode = s.workMode;
    out.AutoRotateScale = s.AutoRotateScale;
    out.ScanColorPicked = editor_->ScanColorPicked;
    out.PickedScanColor = editor_->PickedScanColor;
    out.scale = imaging::Scale;
    const imaging::IOParams io = ImageEnVect1->ioParams();
    out.dpiX = io.dpiX;
    out.dpiY = io.dpiY;
    return out;
}

void TMainFormIA::SeparateButton1Click() {
    if (ScanPath.isEmpty()) return;
    SeparateResult result;
    {
        BusyCursor busy;
        // The work mode is refreshed from the settings because they can change during a run.
        pipeline_->workMode = settings().workMode;
        result = Separate(*view_, pipeline_->lists, separateSettings(), pipeline_->PreparedFramePieces());
    }
    CountmyiekObjects();
    switch (result.status) {
    case SeparateResult::Status::NothingToSeparate:
        // With nothing to separate, the result's text is shown as information and the window stays
        // open. A failed write is shown as an error, and the window also stays open.
        if (env_.messages)
            env_.messages->show(dialogs::MsgType::Information, result.error, dialogs::Button::OK);
        return;
    case SeparateResult::Status::WriteFailed:
        showError(result.error);
        return;
    case SeparateResult::Status::Done:
        break;
    }
    // Polygons with fewer than four points are listed one per line in a warning, while the other
    // cut-outs have been written.
    if (!result.notCut.isEmpty() && env_.messages)
        env_.messages->show(dialogs::MsgType::Warning,
                            QStringLiteral("These polygons have fewer than 4 points and were not cut:\n") +
                                result.notCut.join(QLatin1Char('\n')),
                            dialogs::Button::OK);
    // The waiting images' editor re-lists its folder before this window hides (emitting closed
    // when the close is accepted). After that, the mask lists the waiting images again.
    if (env_.hooks) env_.hooks->WaitingImagesWritten();
    close();
    if (env_.hooks) env_.hooks->LoadTempImages();
}

} // namespace analyzer::widgets
