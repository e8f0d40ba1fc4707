// The analyzer's editing commands on the vector view: inserting, deleting, joining and re-kinding objects,
// links by hand, the colour picker and the measuring of character sizes into the parameters.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QPoint>
#include <QString>

#include "quillanorentry/analyzer/pipeline.h"
#include "quillanorentry/analyzer/records.h"
#include "vectorlayer/view/imageenvect.h"

namespace analyzer::vectview {

// What the next object the user draws becomes (the Insert items of the view's pop-up menu).
enum class InsertItem {
    Rectangle,
    Polygon,
    SubFramePolygon,
    Header,
    Footer,
    Label,
    ComplexLabel,
    Scale,
    Frame,
    Link
};

// The kinds "Change" gives the selected objects, their drawing kind kept.
enum class KindChange { ToRectangle, ToLabel, ToHeader, ToFooter, ToScale };

// The tool panel's mouse-mode buttons in their group order; the first one down decides.
struct ToolMode {
    bool anyDown = false; // none down: the view keeps its modes, the hidden view hides its selection
    imageview::MouseInteract modes;
    int cursor = 0; // the program's cursor number
};
ToolMode toolModeFor(const std::array<bool, 5>& selectRectPolyCircleHandZoomDown);

// The pop-up menu's "Link" item is shown only while the first link rule allows labels.
bool linkItemVisible(const AnalyzerParams& params);

// The commands behind the analyzer's pop-up menu and tool panel, on the window's vector view and the
// pipeline that redraws it. Owned by the analyzer window, which owns the view and the pipeline.
class AnalysisEditor {
public:
    AnalysisEditor(TImageEnVect& vect, AnalysisView& view, AnalysisPipeline& pipeline);

    void EditPolygon();   // polyline points are edited with the mouse
    void SelectObjects(); // objects are selected with the mouse
    // Mode and template for the next object; a link makes the links hand-made.
    void Insert(InsertItem item);
    void FinishInserting();

    // Each does nothing without a selection, else ends with Redraw.
    void DeleteSelection();
    // Into a first box: every selected object's box; into a first polygon: the hull of the selected
    // polygons and number labels. Objects that added nothing stay; other first kinds join nothing.
    void JoinSelection();
    // Joins every selected polygon into the first (at least two, all polygons; else nothing).
    void JoinObjects();
    void ChangeKind(KindChange change);
    void SelectionToPolygon(); // number and complex labels become image-object polygons

    // Joins the image-object polygons linked to the same number label, orders, links and draws anew.
    void JoinPolygonsFromSameLabel();

    // A mouse press at a pixel of the scan: picks its colour while the pick box is ticked, else forgets it.
    void MouseDown(QPoint imagePoint, bool pickColour);
    // The image's last change and the objects' last state are undone.
    void Undo();
    void RemoveAll();

    // Measuring: the button, the hints while dragging and the end of the drag. EndMeasure sets the
    // parameter of this step and returns the button's new caption (the parameter the next step sets).
    void StartMeasure();
    void MeasureHint(double length);
    QString EndMeasure();
    // The window is shown again: the next measurement sets OCRCharXMax.
    void ResetMeasure() { MeasureStep = 0; }

    std::uint32_t PickedScanColor = 0;
    bool ScanColorPicked = false;
    int MeasureStep = 0;
    int MeasuredLength = 0;
    TIEMouseInteractVt SavedMouseModes = 0;

private:
    void addMode(TIEMouseInteractVt mode);
    // The objects that went into the first selected one are removed (last first).
    void removeJoined(const std::vector<int>& joined);
    // The join's closing steps.
    void closeJoin();

    TImageEnVect& vect_;
    AnalysisView& view_;
    AnalysisPipeline& pipeline_;
};

} // namespace analyzer::vectview
