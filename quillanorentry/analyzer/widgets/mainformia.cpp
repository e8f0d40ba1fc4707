// The image analyzer's window: what its parts share (commands by caption, errors, the scan
// commands' state), showing and closing, the counters.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <exception>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>

#include "platform/dialogs/messages.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/widgets/analyzerrules.h"
#include "quillanorentry/analyzer/widgets/mainformiashared.h"
#include "quillanorentry/editor/widgets/editordialogs.h"

namespace analyzer::widgets {

namespace detail {

// This order is the order of the array SpeedButton5Click fills and passes to toolModeFor, so the
// two must stay in step.
const QStringList kMouseModeCaptions = {"Select", "Select Polygon", "Select Circle", "Hand", "Zoom"};

// Only the two listed numbers map to hand shapes. Any other number, such as the 1785 that FormShow
// passes, gives the cross.
Qt::CursorShape cursorOf(int programCursor) {
    switch (programCursor) {
    case 1782:
        return Qt::OpenHandCursor;
    case 1779:
        return Qt::PointingHandCursor;
    default:
        return Qt::CrossCursor;
    }
}

} // namespace detail

namespace {

using detail::cursorOf;

// The buttons that work on an open scan's files; disabled until a scan is open.
const QStringList kScanCommands = {"Separate",  "Save Vectors", "Load Vectors", "Save Frame",
                                   "Save Tiff", "Save Images",  "Params",       "PaintShop"};

} // namespace

TMainFormIA::~TMainFormIA() = default;

AnalyzerSettings TMainFormIA::settings() const {
    // Without a settings function, the defaults apply: work mode Manual and not a standard user.
    // The function is called on every use, so changes made during a run are seen.
    return env_.settings ? env_.settings() : AnalyzerSettings{};
}

// Look-up is by exact caption; the items of a submenu are registered as "Menu/Item".
QAction* TMainFormIA::action(const QString& caption) const {
    const auto it = actions_.find(caption);
    return it == actions_.end() ? nullptr : it->second;
}

QToolButton* TMainFormIA::button(const QString& caption) const {
    const auto it = buttons_.find(caption);
    return it == buttons_.end() ? nullptr : it->second;
}

QString TMainFormIA::measureCaption() const {
    return action("OCRCharXMax")->text();
}

// Every exception stops here and is never passed on to Qt's event loop. A std::exception's text is
// read as local 8-bit, and anything else gets a fixed message.
void TMainFormIA::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QStringLiteral("An unexpected error occurred."));
    }
}

void TMainFormIA::showError(const QString& text) {
    // Without a messages interface, the error is dropped.
    if (env_.messages) env_.messages->show(dialogs::MsgType::Error, text, dialogs::Button::OK);
}

void TMainFormIA::enableScanCommands() {
    // Whether a scan is open is judged by ScanPath alone. Captions with no registered action are
    // skipped.
    const bool open = !ScanPath.isEmpty();
    for (const QString& c : kScanCommands)
        if (QAction* a = action(c)) a->setEnabled(open);
    // PaintShop goes through the hooks' EditImageFile, so without hooks it stays disabled even
    // with a scan open.
    if (!env_.hooks) action("PaintShop")->setEnabled(false); // no image editor to open
}

// ---- creation, showing, closing

void TMainFormIA::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only a show not caused by the window system reruns FormShow. A spontaneous show, such as a
    // restore from minimised, keeps the current zoom and mouse mode.
    if (!event->spontaneous()) guarded([this] { FormShow(); });
}

void TMainFormIA::FormShow() {
    // The measure state is reset together with its button's caption. The link item's visibility
    // follows the pipeline's parameters.
    editor_->ResetMeasure();
    action("OCRCharXMax")->setText(QStringLiteral("OCRCharXMax"));
    action("Insert/Link")->setVisible(vectview::linkItemVisible(pipeline_->params));
    applyVisibility();
    ZoomComboBox1->setEditText(QStringLiteral("Fit2Height"));
    // The change handler is called directly so that the zoom and the track bar follow the text
    // just set.
    ZoomComboBox1Change(QStringLiteral("Fit2Height"));
    ImageEnVect1->setMouseInteract(imageview::miSelect);
    ImageEnVect1->viewport()->setCursor(cursorOf(1785));
    action("Select")->setChecked(true);
}

void TMainFormIA::applyVisibility() {
    const AnalyzerSettings s = settings();
    const PanelVisibility v = panelVisibility(s.StandardUser, s.workMode);
    action("Analyze")->setVisible(v.analyzeButton);
    AdvOfficeStatusBar1->setVisible(v.counterBar);
    for (const char* c : {"Hide ImgObjs", "Hide OCRLabels", "Show Vectors"})
        if (QAction* a = actions_.at(QString::fromLatin1(c)); a) a->setVisible(v.hideShowButtons);
}

void TMainFormIA::closeEvent(QCloseEvent* event) {
    // The objects stay in the view until the next scan; only the lists go.
    emptyAnalysis(pipeline_->lists);
    QMainWindow::closeEvent(event);
    // The signal is emitted only when the close was accepted.
    if (event->isAccepted()) emit closed();
}

void TMainFormIA::ShowPropertyIOParams(const imaging::IOParams* params) {
    properties_->ShowPropertyIOParams(params);
    // The file name field is cleared after the dialog has been filled.
    properties_->txtFilename->clear();
    // With parameters, the scan panel (23) gets the dialog's size and DPI texts joined by ", ".
    // With null parameters, the panel keeps its text.
    if (params) counters_[23]->setText(properties_->txtSize->text() + ", " + properties_->txtDPI->text());
}

void TMainFormIA::CountmyiekObjects() {
    const auto numbers = counterNumbers(pipeline_->lists, ImageEnVect1->model().ObjectCount());
    // Number i goes to panel 2*i+1, beside its caption.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        counters_[2 * i + 1]->setText(QString::number(numbers[i]));
}

} // namespace analyzer::widgets

#include "moc_mainformia.cpp" // moc's code for mainformia.h, compiled with this file
