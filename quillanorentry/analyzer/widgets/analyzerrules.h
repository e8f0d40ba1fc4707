// The analyzer window's small rules without widgets: scan names, zoom texts, counters, short cuts,
// what a user sees.
#pragma once

#include <array>
#include <cstdint>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "quillanorentry/analyzer/analysisview.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer::widgets {

// A scan's file name without folder and extension, its folder with a trailing separator and its
// extension with the dot (Taf012a.tiff: "Taf012a", ".tiff").
struct ScanNameParts {
    QString name;
    QString dir;
    QString ext;
};
ScanNameParts splitScanPath(const QString& path);

// The zoom box's list and the track bar's range.
inline constexpr int kZoomMin = 1;
inline constexpr int kZoomMax = 1200;
QStringList zoomItems();
enum class ZoomFit { None, Whole, Width, Height };
// "Fit", "Fit2Width", "Fit2Height"; None for any other text.
ZoomFit zoomFitOf(const QString& text);
// The track bar's position for a zoom text that names no fit: the number in the locale rounded and
// kept within the range, 100 when the text is no number.
int zoomPositionForText(const QString& text, const QLocale& locale);

// The counter bar: caption panels 0, 2, ... 22 and the width of every panel 0 to 23.
struct CounterPanel {
    QString caption; // empty for a number panel
    int width = 40;
};
std::array<CounterPanel, 24> counterPanels();

// The numbers of the counter panels 1, 3, ... 17 from the lists and the view's object count.
std::array<std::uint32_t, 9> counterNumbers(const AnalysisLists& lists, int objectCount);

// The commands of the Shift+Ctrl short cuts.
enum class ShortCutCommand {
    None,
    InsertPolygon,
    FinishInserting,
    InsertRectangle,
    EditPolygon,
    DeleteSelection,
    ShowShortCuts,
    StopEditing
};
// The command of a key with its modifiers: only with Shift and Ctrl held, and no other modifier.
ShortCutCommand shortCutFor(int key, Qt::KeyboardModifiers modifiers);
// The text of the short-cut help.
QString shortCutsText();

// Which parts of the tool panel a user sees.
struct PanelVisibility {
    bool analyzeButton = false;
    bool counterBar = false;
    bool hideShowButtons = false; // "Hide ImgObjs", "Hide OCRLabels", "Show Vectors"
};
PanelVisibility panelVisibility(bool standardUser, WorkMode mode);

// "QuillanorEditor: Version  " + VersionStr + " Build:" + BuildStr + "@" + CompilerStr.
QString analyzerCaption();

// The captions of the buttons that switch a kind's objects: the caption after the switch, from the
// visibility the last object of that kind had before it.
QString hideButtonCaption(MyObjKind kind, bool lastWasVisible);

// The parameter workbook's size step: the edit's number ± 1; an empty edit counts as the current
// size. Throws std::invalid_argument with the conversion error for a text that is no number.
double stepImageSize(const QString& text, double current, double delta, const QLocale& locale);

} // namespace analyzer::widgets
