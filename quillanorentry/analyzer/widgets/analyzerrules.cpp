// The analyzer window's small rules without widgets.
#include "quillanorentry/analyzer/widgets/analyzerrules.h"

#include <cmath>
#include <stdexcept>

#include <QFileInfo>

#include "common/version.h"
#include "platform/files/files.h"

namespace analyzer::widgets {

// The name and extension split at the last dot of the file name only. "a.b.tif" gives "a.b" and
// ".tif", and a name without a dot gets an empty extension. The folder is the text of the path
// before the file name, in native form with a trailing separator.
ScanNameParts splitScanPath(const QString& path) {
    const QFileInfo info(path);
    ScanNameParts parts;
    const QString file = info.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    parts.name = dot >= 0 ? file.left(dot) : file;
    parts.ext = dot >= 0 ? file.mid(dot) : QString();
    // The folder's length is measured on the path as given. For "C:/scans/Taf012a.tiff" (21
    // characters) with the file name "Taf012a.tiff" (12), cut is 9, which keeps "C:/scans/".
    const qsizetype cut = path.size() - file.size();
    parts.dir = files::withTrailingSep(files::toNative(path.left(cut)));
    // A bare file name gives cut 0. The folder is then cleared, so it is empty rather than
    // whatever withTrailingSep makes of an empty string.
    if (cut == 0) parts.dir.clear();
    return parts;
}

// The first three entries are the texts zoomFitOf recognises. The rest are percentages within
// kZoomMin to kZoomMax.
QStringList zoomItems() {
    return {"Fit", "Fit2Width", "Fit2Height", "1",   "5",   "10",  "25",  "33",  "50",  "75",
            "100", "133",       "150",        "200", "250", "300", "400", "600", "1200"};
}

ZoomFit zoomFitOf(const QString& text) {
    if (text == u"Fit") return ZoomFit::Whole;
    if (text == u"Fit2Width") return ZoomFit::Width;
    if (text == u"Fit2Height") return ZoomFit::Height;
    return ZoomFit::None;
}

// The text is read in the given locale and trimmed. With a decimal comma, "33,5" rounds to 34.
// "5000" is kept at 1200, "0" is raised to 1, and "abc" or an infinite value gives 100.
int zoomPositionForText(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return 100;
    const double r = std::round(v);
    if (r < kZoomMin) return kZoomMin;
    if (r > kZoomMax) return kZoomMax;
    return int(r);
}

// Even panels 0 to 16 hold the nine captions at width 80, and the odd panels after them keep width
// 40 for their numbers. Panels 18 and 20 are the X and Y captions at width 10, with 19 and 21 for
// the coordinates. Panel 22 is the Scan caption and 23 is a 200-wide panel without a caption.
std::array<CounterPanel, 24> counterPanels() {
    std::array<CounterPanel, 24> p{};
    const char* captions[] = {"Rectangles:", "Polygons:", "OCRLabels:",  "ComplexLabels:",
                              "Links:",      "Headers:",  "Footers:",    "Scales:",
                              "All Objects:"};
    // Caption i goes to panel 2*i, so "All Objects:" (i = 8) lands on panel 16.
    for (int i = 0; i < 9; ++i)
        p[std::size_t(2 * i)] = {QString::fromLatin1(captions[i]), 80};
    p[18] = {QStringLiteral("X:"), 10};
    p[20] = {QStringLiteral("Y:"), 10};
    p[22] = {QStringLiteral("Scan:"), 40};
    p[23].width = 200;
    return p;
}

// The order follows the captions of counterPanels: entry i belongs on panel 2*i+1. A negative
// object count is shown as 0.
std::array<std::uint32_t, 9> counterNumbers(const AnalysisLists& l, int objectCount) {
    return {l.ImageObjectRects.count,  l.ImageObjectPolylines.count, l.OCRLabelRects.count,
            l.ComplexLabelRects.count, l.Links.count,                l.HeaderRects.count,
            l.FooterRects.count,       l.ScaleRects.count,           std::uint32_t(std::max(objectCount, 0))};
}

ShortCutCommand shortCutFor(int key, Qt::KeyboardModifiers modifiers) {
    // Dropping the keypad flag makes keys pressed on the number pad count like the main keys.
    modifiers &= ~Qt::KeypadModifier;
    // The modifiers must equal Shift+Ctrl exactly, so Shift+Ctrl+Alt or Ctrl alone gives None.
    if (modifiers != (Qt::ShiftModifier | Qt::ControlModifier)) return ShortCutCommand::None;
    switch (key) {
    case Qt::Key_P:
        return ShortCutCommand::InsertPolygon;
    case Qt::Key_F:
        return ShortCutCommand::FinishInserting;
    case Qt::Key_R:
        return ShortCutCommand::InsertRectangle;
    case Qt::Key_E:
        return ShortCutCommand::EditPolygon;
    case Qt::Key_D:
        return ShortCutCommand::DeleteSelection;
    case Qt::Key_H:
        return ShortCutCommand::ShowShortCuts;
    case Qt::Key_S:
        return ShortCutCommand::StopEditing;
    default:
        return ShortCutCommand::None;
    }
}

QString shortCutsText() {
    const QString crlf = QStringLiteral("\r\n");
    // The lines are separated by CRLF and sorted by letter, not in the order of the enum.
    return QStringLiteral("ShortCuts") + crlf + "Shift+Ctrl+D: Delete Selection" + crlf +
           "Shift+Ctrl+E: Edit Polygon" + crlf + "Shift+Ctrl+F: Finish Inserting" + crlf +
           "Shift+Ctrl+H: Help with ShortCuts" + crlf + "Shift+Ctrl+P: Insert Polygon" + crlf +
           "Shift+Ctrl+R: Insert Rectangle" + crlf + "Shift+Ctrl+S: Stop Editing" + crlf;
}

// A standard user sees none of the three parts. Any other user sees the counter bar and the
// hide/show buttons, and sees the Analyze button only in work mode Automatic.
PanelVisibility panelVisibility(bool standardUser, WorkMode mode) {
    if (standardUser) return {};
    return {mode == WorkMode::Automatic, true, true};
}

QString analyzerCaption() {
    return "QuillanorEditor: Version  " + VersionStr + " Build:" + BuildStr + "@" + CompilerStr;
}

QString hideButtonCaption(MyObjKind kind, bool lastWasVisible) {
    // Only OCR labels are called "OCRLabels"; every other kind is called "ImgObjs".
    const QString what = kind == MyObjKind::myiekOCRLabel ? QStringLiteral("OCRLabels") : QStringLiteral("ImgObjs");
    // The caption offers the next click's action. If the last object was visible before the
    // switch, it is now hidden, so the caption reads "Show".
    return (lastWasVisible ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + what;
}

double stepImageSize(const QString& text, double current, double delta, const QLocale& locale) {
    // A blank edit steps from the current size: "" with current 50 and delta 1 gives 51. With a
    // decimal comma, "12,5" and delta -1 gives 11.5. No range is applied to the result.
    if (text.trimmed().isEmpty()) return current + delta;
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v + delta;
}

} // namespace analyzer::widgets
