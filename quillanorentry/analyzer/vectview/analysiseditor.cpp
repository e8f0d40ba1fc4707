// The analyzer's editing commands on the vector view.
#include "quillanorentry/analyzer/vectview/analysiseditor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/joining.h"
#include "quillanorentry/analyzer/links.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rows.h"

namespace analyzer::vectview {

namespace {

// The pen colour of the links the editor draws, also passed to the join of outlines.
constexpr TColor kGreen = 0x008000;

// The mouse mode, brush, transparency and analyzer kind that a new object of one insert item
// starts with.
struct Template {
    TIEMouseInteractVt mode;
    TColor brush;
    int transparency;
    MyObjKind kind;
};

Template templateOf(InsertItem item) {
    switch (item) {
    case InsertItem::Rectangle:
        return {miPutBox, 0x008000, 40, MyObjKind::myiekImgObj};
    case InsertItem::Polygon:
        return {miPutPolyLine, 0x0000FF, 40, MyObjKind::myiekImgObjPolygon};
    case InsertItem::SubFramePolygon:
        return {miPutPolyLine, 0x808000, 10, MyObjKind::myieksubFramePolygon};
    case InsertItem::Header:
        return {miPutBox, 0x00FFFF, 40, MyObjKind::myiekHeaderLabel};
    case InsertItem::Footer:
        return {miPutBox, 0x808080, 40, MyObjKind::myiekFooterLabel};
    case InsertItem::Label:
        return {miPutBox, 0xFF0000, 40, MyObjKind::myiekOCRLabel};
    case InsertItem::ComplexLabel:
        return {miPutBox, 0x00FFFF, 100, MyObjKind::myiekComplexLabel};
    case InsertItem::Scale:
        return {miPutBox, 0xFF00FF, 40, MyObjKind::myiekScale};
    case InsertItem::Frame:
        return {miPutBox, 0x008000, 20, MyObjKind::myiekFrame};
    case InsertItem::Link:
        return {miPutLine, 0x008000, 80, MyObjKind::myiekLink};
    }
    // A value outside the listed items falls back to the rectangle's template.
    return {miPutBox, 0x008000, 40, MyObjKind::myiekImgObj};
}

MyObjKind kindOf(const TImageEnVectModel& model, int hobj) {
    // The model stores the analyzer kind as a plain value; these two helpers cast it back and
    // forth.
    return static_cast<MyObjKind>(model.MyObjKind(hobj));
}

void setKind(TImageEnVectModel& model, int hobj, MyObjKind kind) {
    model.SetMyObjKind(hobj, static_cast<TIEVMyObjectKind>(kind));
}

std::vector<int> selection(const TImageEnVectModel& model) {
    // Handles in the order the model reports the selection; the commands below treat the first one
    // as the target.
    std::vector<int> out;
    for (int i = 0; i < model.SelectedCount(); ++i)
        out.push_back(model.SelObjects(i));
    return out;
}

TPolyline outlineOf(const TImageEnVectModel& model, int hobj) {
    TPolyline p;
    for (int i = 0; i < model.ObjPolylinePointsCount(hobj); ++i) {
        const TIEVPoint q = model.ObjPolylinePoints(hobj, i);
        // The model's integer points become the real points of a TPolyline.
        appendPoint(p, TPoint{Real(q.x), Real(q.y)});
    }
    return p;
}

void setPoints(TImageEnVectModel& model, int hobj, const geometry::Polygon& points) {
    std::vector<TIEVPoint> pts;
    for (const geometry::Point& p : points)
        pts.push_back({qint32(std::trunc(double(p.x))), qint32(std::trunc(double(p.y)))});
    model.SetObjPolylinePoints(hobj, pts);
    model.MoveObjInDrawOrder(hobj, -1);
}

} // namespace

ToolMode toolModeFor(const std::array<bool, 5>& down) {
    static const std::array<ToolMode, 5> modes = {{
        {true, imageview::miSelect, 1785},
        {true, imageview::miSelectPolygon, 1785},
        {true, imageview::miSelectCircle, 1785},
        {true, imageview::miScroll, 1782},
        {true, imageview::miZoom | imageview::miScroll, 1779},
    }};
    // The first pressed button in this order wins; when none is pressed the result is a
    // default-built ToolMode.
    for (std::size_t i = 0; i < down.size(); ++i)
        if (down[i]) return modes[i];
    return {};
}

bool linkItemVisible(const AnalyzerParams& params) {
    // The link item is offered only when the first link rule names a label position.
    return params.LinkRule1 != LabelPosition::NoLabel;
}

AnalysisEditor::AnalysisEditor(TImageEnVect& vect, AnalysisView& view, AnalysisPipeline& pipeline)
    : vect_(vect), view_(view), pipeline_(pipeline) {}

void AnalysisEditor::addMode(TIEMouseInteractVt mode) {
    // Adds the mode to those already on rather than replacing them.
    vect_.SetMouseInteractVt(vect_.MouseInteractVt() | mode);
}

void AnalysisEditor::EditPolygon() {
    addMode(miEditPolyline);
}

void AnalysisEditor::SelectObjects() {
    addMode(miObjectSelect);
}

void AnalysisEditor::Insert(InsertItem item) {
    TImageEnVectModel& model = vect_.model();
    const Template t = templateOf(item);
    addMode(t.mode);
    // The template keeps whatever an earlier item set that this one does not.
    if (item == InsertItem::Polygon || item == InsertItem::SubFramePolygon) {
        model.SetObjKind(-1, iekPOLYLINE);
        model.SetObjPolylineClosed(-1, true);
    }
    // Inserting a link sets ManualLinks, as deleting a link and joining objects also do.
    if (item == InsertItem::Link) {
        model.SetObjPenWidth(-1, 5);
        model.SetObjPenColor(-1, kGreen);
        pipeline_.ManualLinks = true;
    }
    // Handle -1 addresses the template the next drawn object is made from; every item sets brush
    // style, transparency, colour and kind on it.
    model.SetObjBrushStyle(-1, bsSolid);
    model.SetObjTransparency(-1, t.transparency);
    model.SetObjBrushColor(-1, t.brush);
    setKind(model, -1, t.kind);
}

void AnalysisEditor::FinishInserting() {
    addMode(miObjectSelect);
    pipeline_.Redraw();
}

void AnalysisEditor::DeleteSelection() {
    TImageEnVectModel& model = vect_.model();
    const std::vector<int> selected = selection(model);
    // An empty selection changes nothing and does not redraw.
    if (selected.empty()) return;
    for (int h : selected) {
        if (kindOf(model, h) == MyObjKind::myiekLink) pipeline_.ManualLinks = true;
        // Each object's kind is set to none before any object is removed; removal then runs from
        // the last selected handle back to the first.
        setKind(model, h, MyObjKind::myiekNONE);
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        model.RemoveObject(*it);
    pipeline_.Redraw();
}

void AnalysisEditor::removeJoined(const std::vector<int>& joined) {
    TImageEnVectModel& model = vect_.model();
    // Same order as in DeleteSelection: the kind is cleared, then the object removed, from the
    // last handle back to the first.
    for (auto it = joined.rbegin(); it != joined.rend(); ++it) {
        setKind(model, *it, MyObjKind::myiekNONE);
        model.RemoveObject(*it);
    }
}

void AnalysisEditor::closeJoin() {
    view_.prepareObjectDrawing();
    pipeline_.ManualLinks = true;
    // Both reading orders are reset from the current counts once objects have been merged away.
    resetOrder(pipeline_.lists.ImageObjectOrder, pipeline_.lists.ImageObjectRects.count);
    resetOrder(pipeline_.lists.OCRLabelOrder, pipeline_.lists.OCRLabelRects.count);
    pipeline_.Redraw();
}

void AnalysisEditor::JoinSelection() {
    TImageEnVectModel& model = vect_.model();
    const std::vector<int> selected = selection(model);
    if (selected.empty()) return;
    const int first = selected.front();
    const MyObjKind kind = kindOf(model, first);
    // Only what went into the first object is removed; an object that adds nothing stays.
    std::vector<int> joined;
    if (kind == MyObjKind::myiekImgObj) {
        // The union starts at the largest left and top and at 0 for right and bottom; the min and
        // max of each pair accept corners either way round: (10,10,50,40) and (30,5,80,20) give
        // (10,5,80,40).
        TIEVRect u{INT_MAX, INT_MAX, 0, 0};
        for (int h : selected) {
            const TIEVRect r = model.GetObjRect(h);
            u.left = std::min(u.left, std::min(r.left, r.right));
            u.top = std::min(u.top, std::min(r.top, r.bottom));
            u.right = std::max(u.right, std::max(r.left, r.right));
            u.bottom = std::max(u.bottom, std::max(r.top, r.bottom));
        }
        model.SetObjRect(first, u);
        // Every other selected object is removed, whatever its kind.
        joined.assign(selected.begin() + 1, selected.end());
    } else if (kind == MyObjKind::myiekImgObjPolygon) {
        geometry::Polygon points;
        for (int h : selected) {
            const MyObjKind k = kindOf(model, h);
            if (k == MyObjKind::myiekImgObjPolygon) {
                for (int i = 0; i < model.ObjPolylinePointsCount(h); ++i) {
                    const TIEVPoint p = model.ObjPolylinePoints(h, i);
                    points.push_back({Real(p.x), Real(p.y)});
                }
            } else if (k == MyObjKind::myiekOCRLabel) {
                const TIEVRect r = model.GetObjRect(h);
                // A label adds its four corners, so the hull takes in its whole box.
                for (const auto& [x, y] : {std::pair{r.left, r.top}, std::pair{r.left, r.bottom},
                                           std::pair{r.right, r.bottom}, std::pair{r.right, r.top}})
                    points.push_back({Real(x), Real(y)});
            } else {
                continue;
            }
            if (h != first) joined.push_back(h);
        }
        const geometry::Polygon hull = geometry::convexHull(points);
        // An empty hull leaves every object as it was, with no redraw.
        if (hull.empty()) return;
        setPoints(model, first, hull);
    } else {
        return; // nothing joins into other kinds
    }
    removeJoined(joined);
    closeJoin();
}

void AnalysisEditor::JoinObjects() {
    TImageEnVectModel& model = vect_.model();
    const std::vector<int> selected = selection(model);
    // Fewer than two selected objects give nothing to join.
    if (selected.size() < 2) return;
    // Only polygons are joined; a selection that holds anything else is left as it is.
    for (int h : selected)
        if (kindOf(model, h) != MyObjKind::myiekImgObjPolygon) return;
    const int first = selected.front();
    TPolyline a = outlineOf(model, first);
    std::vector<int> joined;
    for (std::size_t i = 1; i < selected.size(); ++i) {
        TPolyline b = outlineOf(model, selected[i]);
        TPoint p, q;
        Real d = 0;
        // A polygon for which no nearest pair of points is found is skipped and stays.
        if (!nearestPoints(a, b, p, q, d)) continue;
        const TPolyline before = a;
        // Each polygon is joined into the growing outline a, so a later one joins the union of the
        // earlier ones.
        JoinPolylinePair(a, b, p, q, d, kGreen);
        // An empty union leaves the outline unchanged: that polygon was not joined and stays.
        if (a.count == before.count && a.PointArr == before.PointArr) continue;
        joined.push_back(selected[i]);
    }
    // When nothing was joined, the first polygon is left untouched.
    if (joined.empty()) return;
    setPoints(model, first, polygonOf(a));
    removeJoined(joined);
    closeJoin();
}

void AnalysisEditor::ChangeKind(KindChange change) {
    TImageEnVectModel& model = vect_.model();
    const std::vector<int> selected = selection(model);
    if (selected.empty()) return;
    // Every selected object gets the same kind, whatever it was before.
    MyObjKind kind = MyObjKind::myiekImgObj;
    switch (change) {
    case KindChange::ToRectangle:
        kind = MyObjKind::myiekImgObj;
        break;
    case KindChange::ToLabel:
        kind = MyObjKind::myiekOCRLabel;
        break;
    case KindChange::ToHeader:
        kind = MyObjKind::myiekHeaderLabel;
        break;
    case KindChange::ToFooter:
        kind = MyObjKind::myiekFooterLabel;
        break;
    case KindChange::ToScale:
        kind = MyObjKind::myiekScale;
        break;
    }
    for (int h : selected)
        setKind(model, h, kind);
    pipeline_.Redraw();
}

void AnalysisEditor::SelectionToPolygon() {
    TImageEnVectModel& model = vect_.model();
    const std::vector<int> selected = selection(model);
    if (selected.empty()) return;
    for (int h : selected) {
        const MyObjKind k = kindOf(model, h);
        // Only label and complex-label boxes become polygons; other selected objects stay as they
        // are.
        if (k != MyObjKind::myiekOCRLabel && k != MyObjKind::myiekComplexLabel) continue;
        const TIEVRect r = model.GetObjRect(h);
        // Drawn as a polyline too, or the box's points would never be read back as an outline.
        model.SetObjKind(h, iekPOLYLINE);
        model.SetObjPolylineClosed(h, true);
        // Five points: the box's four corners and the first corner again to close the outline.
        model.SetObjPolylinePoints(
            h, {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}});
        model.MoveObjInDrawOrder(h, -1);
        setKind(model, h, MyObjKind::myiekImgObjPolygon);
    }
    pipeline_.Redraw();
}

void AnalysisEditor::JoinPolygonsFromSameLabel() {
    AnalysisLists& l = pipeline_.lists;
    // Busy from here to the end; the view is rebuilt from the lists rather than edited object by
    // object.
    view_.setBusy(true);
    joinOutlinesOfSameLabel(l);
    // The boxes drawn as such are no polygons' boxes: they stay, after those.
    TRectangles drawn;
    for (std::uint32_t i = 1; i <= l.ImageObjectRects.count; ++i)
        if (l.ImageObjectRects[i].Typ == ObjType::ImageObjectRect) drawn.append(l.ImageObjectRects[i]);
    l.ImageObjectRects = TRectangles{};
    // The box list is emptied and refilled from the polylines, so the boxes of polylines removed
    // by the join are gone.
    boundingBoxes(l.ImageObjectPolylines, l.ImageObjectRects);
    boxValues(l.ImageObjectRects);
    for (std::uint32_t i = 1; i <= drawn.count; ++i)
        l.ImageObjectRects.append(drawn[i]);
    // Reading order and then the links are worked out on the rebuilt lists before anything is
    // drawn.
    pipeline_.orderForReading(l);
    compact(l.CandidateRects);
    compact(l.BoundingPolygons);
    linkObjectsToLabels(l, pipeline_.params, pipeline_.labelReach());
    // Everything on the view is removed and redrawn from the lists: links first, then the frame,
    // then the objects.
    view_.removeAllObjects();
    DrawShortestDistancesAsLinks(view_, l.Links, kGreen);
    DrawFrame(view_, l);
    DrawObjects(view_, l);
    view_.refreshCounters();
    view_.refresh();
    view_.setBusy(false);
}

void AnalysisEditor::MouseDown(QPoint imagePoint, bool pickColour) {
    const QImage& image = vect_.image();
    // A click outside the image, or one without colour picking, clears any picked colour.
    if (pickColour && image.valid(imagePoint)) {
        const QRgb c = image.pixel(imagePoint);
        // Packed with red in the lowest byte, the form rgbOfColour reads back: pure red gives
        // 0x0000FF.
        PickedScanColor =
            std::uint32_t(qRed(c)) | std::uint32_t(qGreen(c)) << 8 | std::uint32_t(qBlue(c)) << 16;
        ScanColorPicked = true;
    } else {
        PickedScanColor = 0;
        ScanColorPicked = false;
    }
}

void AnalysisEditor::Undo() {
    // Undoes the view, then the objects, then discards the last objects undo entry.
    vect_.undo();
    vect_.model().UndoObjects();
    vect_.model().DiscardLastObjectsUndo();
}

void AnalysisEditor::RemoveAll() {
    // A user's command: it can be undone, unlike the emptying before a redraw.
    if (vect_.model().ObjAutoUndo()) vect_.model().SaveObjectsState();
    vect_.model().RemoveAllObjects();
    view_.refreshCounters();
}

void AnalysisEditor::StartMeasure() {
    // The current modes are saved for EndMeasure and replaced by length dragging alone.
    SavedMouseModes = vect_.MouseInteractVt();
    vect_.SetMouseInteractVt(miDragLen);
    // Each measurement advances the step that EndMeasure maps to the next character limit.
    ++MeasureStep;
}

void AnalysisEditor::MeasureHint(double length) {
    // Truncated toward zero: a drag of 12.9 pixels is stored as 12.
    MeasuredLength = int(std::trunc(length));
}

QString AnalysisEditor::EndMeasure() {
    AnalyzerParams& p = pipeline_.params;
    // A negative length is stored as 0.
    const auto value = std::uint32_t(std::max(MeasuredLength, 0));
    QString caption;
    // Steps 1, 2, 3 and 4 set OCRCharXMax, OCRCharXMin, OCRCharYMax and OCRCharYMin in turn, then
    // repeat; the caption returned names the value the next measurement sets.
    switch (MeasureStep % 4) {
    case 1:
        p.OCRCharXMax = value, caption = QStringLiteral("OCRCharXMin");
        break;
    case 2:
        p.OCRCharXMin = value, caption = QStringLiteral("OCRCharYMax");
        break;
    case 3:
        p.OCRCharYMax = value, caption = QStringLiteral("OCRCharYMin");
        break;
    default:
        p.OCRCharYMin = value, caption = QStringLiteral("OCRCharXMax");
        break;
    }
    // The modes saved by StartMeasure are restored.
    vect_.SetMouseInteractVt(SavedMouseModes);
    return caption;
}

} // namespace analyzer::vectview
