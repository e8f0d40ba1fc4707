// The image analyzer's files: opening a scan, the vector, frame, scan, cut-out, screenshot and
// scale files.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include "common/numbers.h"
#include "common/version.h"
#include "platform/dialogs/messages.h"
#include "platform/files/files.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/scalefiles.h"
#include "quillanorentry/analyzer/screenshots.h"
#include "quillanorentry/analyzer/vectview/vectorfiles.h"
#include "quillanorentry/analyzer/widgets/analyzerrules.h"
#include "quillanorentry/analyzer/widgets/mainformiashared.h"
#include "quillanorentry/editor/editorcommands.h"
#include "quillanorentry/editor/widgets/editordialogs.h"

namespace analyzer::widgets {

namespace {

using detail::BusyCursor;

// Joins "ImageObject", the scan's name, the number i zero-padded by ZeroPadStr to width 4, and
// ".png". The names of one scan's cut-outs differ only in that number, which the callers count
// from 1.
QString numberedName(const QString& scanName, int i) {
    return "ImageObject" + scanName + ZeroPadStr(std::int32_t(i), 4) + ".png";
}

} // namespace

// ---- opening a scan

bool TMainFormIA::OpenScanInQuillanorImageAnalyzer(const QString& fileName) {
    // Stays false on every early return below, so the caller learns that the scan did not open
    // when either the params workbook or the image could not be read.
    bool opened = false;
    guarded([&] {
        if (!isVisible()) showMaximized();
        raise();
        activateWindow();
        // The path goes to the status panel before anything is read, so it shows even when the
        // open fails.
        scanPanel_->setText(fileName);
        BusyCursor busy;
        const ScanNameParts parts = splitScanPath(fileName);
        ScanName = parts.name;
        ScanDir = parts.dir;
        ScanExt = parts.ext;
        // ScanPath is emptied here and set again only once the image has loaded. The file and
        // scale commands return at once on an empty ScanPath, so a failed open leaves them idle.
        ScanPath.clear();
        enableScanCommands();

        const AnalyzerSettings s = settings();
        // The params are read before the view is cleared, so a params error leaves the previous
        // scan's image and objects on screen while ScanPath stays empty.
        paramsPath_ = chooseParamsWorkbook(s.ParamsDir, fileName, s.ImageFolders);
        const ParamsResult read = paramsReader_.ReadAnalyzerParams(paramsPath_, pipeline_->params);
        if (!read) {
            showError(read.message);
            return;
        }

        TImageEnVectModel& model = ImageEnVect1->model();
        // Objects and image are cleared before loading, so a failed load leaves an empty view
        // rather than a mix of two scans.
        model.RemoveAllObjects();
        ImageEnVect1->blank();
        ImageEnVect1->setMouseInteract(imageview::miSelect | imageview::miMoveLayers |
                                       imageview::miResizeLayers);
        const imaging::IoResult loaded = ImageEnVect1->loadFromFile(fileName);
        if (!loaded) {
            // An empty message from the loader is replaced by a plain "Cannot read" naming the
            // file.
            showError(loaded.message.isEmpty() ? QStringLiteral("Cannot read %1").arg(fileName)
                                               : loaded.message);
            return;
        }
        // The undo lists belong to the scan that was open before.
        ImageEnVect1->clearUndo();
        model.ClearObjectsUndo();
        ScanPath = fileName;
        // The pipeline's per-scan state is reset: the work mode is taken from the current
        // settings, no frame is loaded, there are no manual links, outlines are hidden, and the
        // vectors are off with the button caption matching that state.
        pipeline_->workMode = s.workMode;
        pipeline_->FrameFileLoaded = false;
        pipeline_->ManualLinks = false;
        ImageEnVect1->showOutlines(nullptr);
        ShowVectorsOn = false;
        action("Show Vectors")->setText(QStringLiteral("Show Vectors"));

        ZoomComboBox1->setEditText(QStringLiteral("Fit2Height"));
        // Setting the edit text does not emit textActivated, the signal the combo box is connected
        // to, so the zoom is applied by calling the handler directly.
        ZoomComboBox1Change(QStringLiteral("Fit2Height"));
        // The scan's size and resolution go to the counter bar; the properties dialog makes its
        // preview when it is opened (a page reduced to it costs as much as the tracing).
        imaging::IOParams params = ImageEnVect1->ioParams();
        // The properties dialog receives a copy of the view's IO params, so the view's own params
        // are not changed through it.
        ShowPropertyIOParams(&params);

        QString line;
        GetVersionLine(line);
        setWindowTitle(line);

        // The frame file is found from the scan's folder and name. If it is missing, nothing
        // happens. If it cannot be read, a warning is shown only when a message service exists,
        // and the open still goes on.
        const QString frame = vectview::FrameFileName(ScanDir, ScanName);
        if (files::existsFile(frame)) {
            if (model.LoadObjectsFromFile(frame, false)) {
                pipeline_->FrameFileLoaded = true;
                pipeline_->Redraw();
            } else if (env_.messages) {
                env_.messages->show(dialogs::MsgType::Warning,
                                    QStringLiteral("The frame file %1 could not be read: %2")
                                        .arg(frame, model.LastStreamError().text()),
                                    dialogs::Button::OK);
            }
        }
        // Object selection is added to the vector mouse modes already set, and any checked mode
        // button is cleared. The group is ExclusiveOptional, so having none checked is allowed.
        ImageEnVect1->SetMouseInteractVt(ImageEnVect1->MouseInteractVt() | miObjectSelect);
        if (QAction* checked = mouseModes_->checkedAction()) checked->setChecked(false);
        pipeline_->ManualLinks = false;
        enableScanCommands();
        // In automatic mode, PrepareAnalyze runs on a view without the frame file's objects. Those
        // objects are kept as a byte stream first and read back afterwards.
        if (s.workMode == WorkMode::Automatic) {
            // The preparation starts from an empty view; the frame file's objects come back after it,
            // so that they stand in place of the frame it would draw.
            const QByteArray loadedObjects =
                pipeline_->FrameFileLoaded ? model.ObjectsToStream() : QByteArray();
            pipeline_->PrepareAnalyze();
            if (pipeline_->FrameFileLoaded) model.ReadObjectsFromBytes(loadedObjects, false);
        }
        // The counters are recounted after the objects have settled, whichever branch ran.
        CountmyiekObjects();
        opened = true;
    });
    return opened;
}

// ---- files

void TMainFormIA::SaveVectorsButton1Click() {
    // Without an opened scan there is no name to build the file from, so the click does nothing.
    if (ScanPath.isEmpty()) return;
    const files::Result r =
        vectview::SaveObjects(ImageEnVect1->model(), vectview::VectorFileName(ScanDir, ScanName));
    if (!r) showError(r.message);
}

void TMainFormIA::SaveFrameButton1Click() {
    if (ScanPath.isEmpty()) return;
    const files::Result r =
        vectview::SaveObjects(ImageEnVect1->model(), vectview::FrameFileName(ScanDir, ScanName));
    if (!r) showError(r.message);
}

void TMainFormIA::LoadVectorsButton1Click() {
    if (ScanPath.isEmpty()) return;
    // The work mode is refreshed from the settings because LoadVectors receives the pipeline along
    // with the model.
    pipeline_->workMode = settings().workMode;
    const vectview::LoadVectorsResult r =
        vectview::LoadVectors(ImageEnVect1->model(), *pipeline_, vectview::VectorFileName(ScanDir, ScanName));
    // The title changes only on success. A missing vector file is passed over silently; only a
    // file that exists but fails is reported.
    if (r.loaded)
        setWindowTitle(r.caption);
    else if (r.fileExists)
        showError(r.error);
}

void TMainFormIA::SaveTiffSpeedButton1Click() {
    if (ScanPath.isEmpty() || ImageEnVect1->image().isNull()) return;
    // Without a message service the answer counts as No, so the scan is never overwritten without
    // a confirmation.
    const dialogs::Button answer =
        env_.messages
            ? env_.messages->show(dialogs::MsgType::Confirmation,
                                  QStringLiteral("Replace the scan %1 with the image shown?").arg(ScanPath),
                                  dialogs::Button::Yes | dialogs::Button::No)
            : dialogs::Button::No;
    if (answer != dialogs::Button::Yes) return;
    BusyCursor busy;
    // The base layer's image is written, not the merged view, with the view's IO params as they
    // stand.
    const imaging::IoResult r =
        imaging::writeImageFile(ScanPath, ImageEnVect1->layers().base().image, ImageEnVect1->ioParams());
    if (!r) showError(r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(ScanPath) : r.message);
}

void TMainFormIA::SaveImagesSpeedButton1Click() {
    if (ScanPath.isEmpty()) return;
    const AnalyzerSettings s = settings();
    // An empty folder means the dialog was cancelled.
    const QString folder = env_.prompts->chooseFolder(this, QStringLiteral("Save Images"), s.TempDir);
    if (folder.isEmpty()) return;
    pipeline_->workMode = s.workMode;
    // The cut result is declared outside the block so that the busy cursor ends before any message
    // box opens.
    CutOuts cut;
    {
        BusyCursor busy;
        // The objects on the view are first copied into the pipeline's lists; the cut-outs are
        // then taken from the image by those lists.
        GetObjectsFromImageEnVect(*view_, pipeline_->lists, s.workMode);
        cut = CutOutImages(ImageEnVect1->image(), pipeline_->lists, separateSettings());
    }
    // The counters are recounted even when cutting failed, since the lists were refilled above.
    CountmyiekObjects();
    if (!cut.ok) {
        showError(cut.error);
        return;
    }
    if (cut.images.empty()) {
        if (env_.messages)
            env_.messages->show(dialogs::MsgType::Information,
                                QStringLiteral("Nothing to save, no rectangles or polygons on the page!"),
                                dialogs::Button::OK);
        return;
    }
    // The folder is put in native form with a trailing separator, so the numbered names can be
    // appended directly.
    const QString dir = files::withTrailingSep(files::toNative(folder));
    int existing = 0;
    // The files that will be overwritten are counted by the same numbers the write loop uses. For
    // example, 5 cut-outs with 2 of those names already present asks "2 of the 5 images already
    // exist". Without a message service they are replaced without asking.
    for (int i = 1; i <= int(cut.images.size()); ++i)
        if (files::existsFile(dir + numberedName(ScanName, i))) ++existing;
    if (existing > 0 && env_.messages &&
        env_.messages->show(dialogs::MsgType::Confirmation,
                            QStringLiteral("%1 of the %2 images already exist in %3. Replace them?")
                                .arg(existing)
                                .arg(cut.images.size())
                                .arg(dir),
                            dialogs::Button::Yes | dialogs::Button::No) != dialogs::Button::Yes)
        return;
    // written counts the files that succeeded and also gives the next file's number, so the files
    // run 1..n in cut order. A failed write stops the loop, keeping the files written before it.
    int written = 0;
    // Fresh params carry only the scan's resolution, so each cut-out keeps the scan's dpi.
    imaging::IOParams params;
    params.dpiX = ImageEnVect1->ioParams().dpiX;
    params.dpiY = ImageEnVect1->ioParams().dpiY;
    {
        BusyCursor busy;
        for (const QImage& image : cut.images) {
            const QString path = dir + numberedName(ScanName, written + 1);
            const imaging::IoResult r = imaging::writeImageFile(path, image, params);
            if (!r) {
                showError(r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(path) : r.message);
                return;
            }
            ++written;
        }
    }
    QString text = QStringLiteral("%1 images written to %2").arg(written).arg(dir);
    // Polygons too small to cut are listed after the count, one per line.
    if (!cut.notCut.isEmpty())
        text += QStringLiteral("\nThese polygons have fewer than 4 points and were not cut:\n") +
                cut.notCut.join(QLatin1Char('\n'));
    if (env_.messages) env_.messages->show(dialogs::MsgType::Information, text, dialogs::Button::OK);
}

void TMainFormIA::ScreenShotButton1Click() {
    const AnalyzerSettings s = settings();
    // grab captures the window as it is drawn now, tool panels and counters included.
    const QImage capture = grab().toImage();
    QString path;
    // WriteScreenShot fills path, so the error and the status message can name the file.
    const imaging::IoResult r = WriteScreenShot(capture, s.MainDataDir, s.ProgramName, path);
    if (!r) {
        showError(r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(path) : r.message);
        return;
    }
    // The written path stays in the status bar for 5000 ms.
    AdvOfficeStatusBar6->showMessage(path, 5000);
}

// ---- the scale

void TMainFormIA::SaveScaleSpeedButton1Click() {
    if (ImageEnVect1->selection().isEmpty()) {
        if (env_.messages)
            env_.messages->show(dialogs::MsgType::Information,
                                QStringLiteral("Select the scale on the scan first."), dialogs::Button::OK);
        return;
    }
    // The selected scale goes through the clipboard, as the editor's does.
    const QImage selected = editor::throughClipboard(ImageEnVect1->selectedImage());
    const AnalyzerSettings s = settings();
    const QString folder = ScaleFolder(s.TempDir);
    // The scale folder is created if missing, before the save dialog proposes a file inside it.
    if (!files::existsDir(folder)) {
        const files::Result made = files::makePath(folder);
        if (!made) {
            showError(made.message);
            return;
        }
    }
    const QString file =
        env_.prompts->saveImageFile(this, QStringLiteral("Save Scale"), ProposedScaleFile(s.TempDir));
    if (file.isEmpty()) return;
    // The saved file is what the cut-outs get: the selection on white.
    QImage scale(selected.size(), QImage::Format_RGB32);
    scale.fill(Qt::white);
    {
        // The painter lives only in this block, so painting has ended before the image is handed
        // to SaveScale.
        QPainter p(&scale);
        p.drawImage(0, 0, selected);
    }
    const imaging::IoResult r = SaveScale(scale, file, s.AutoRotateScale, imaging::Scale);
    if (!r) {
        showError(r.message);
        return;
    }
    imaging::IOParams params;
    QImage written;
    // The preview is read back from the written file, so it shows what was saved. If the read
    // fails, the preview is shown with whatever it held before.
    if (imaging::readImageFile(file, written, params)) {
        ShowPropertyIOParams(&params);
        ImageEnView4->setImage(written);
        ImageEnView4->fit();
    }
    ImageEnView4->show();
}

void TMainFormIA::OpenScaleSpeedButtonClick() {
    const AnalyzerSettings s = settings();
    const QString file = env_.prompts->openImageFile(this, QStringLiteral("Open PNG scale"),
                                                     ScaleFolder(s.TempDir) + QString(files::kSep));
    if (file.isEmpty()) return;
    QImage preview;
    // OpenScale fills preview; the preview only changes when it succeeds.
    const imaging::IoResult r = OpenScale(file, imaging::Scale, preview);
    if (!r) {
        showError(r.message);
        return;
    }
    ImageEnView4->setImage(preview);
    ImageEnView4->show();
    ImageEnView4->fit();
}

void TMainFormIA::RemoveScaleSpeedButton1Click() {
    // After the scale is removed, the preview is blanked on white and hidden, as at start.
    RemoveScale(imaging::Scale);
    ImageEnView4->setBackground(qRgb(255, 255, 255));
    ImageEnView4->blank();
    ImageEnView4->hide();
}

} // namespace analyzer::widgets
