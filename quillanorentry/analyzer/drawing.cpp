// Drawing the analysis as vector objects, reading it back, and the diagnostic paintings.
#include "quillanorentry/analyzer/drawing.h"

#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "quillanorentry/analyzer/colours.h"
#include "quillanorentry/analyzer/links.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rows.h"

namespace analyzer {

namespace {

// Font height for the boxes drawn by drawBoxes and for the frame; the image-object boxes pass 0
// and keep the view's default.
constexpr int kLabelFont = 18;

// Truncates toward zero rather than rounding, so 3.9 gives 3 and -0.5 gives 0.
int whole(Real v) {
    return static_cast<int>(std::trunc(v));
}

// The name carries the list's 1-based index, padded by ZeroPadStr to width 3, so a read-back name
// points at the entry it was drawn from.
QString numbered(const char* prefix, std::uint32_t i) {
    return QString::fromLatin1(prefix) + ZeroPadStr(std::int32_t(i), 3);
}

// Corners are truncated separately, and the brush is always solid; only the colours, transparency
// and font height vary with the caller.
VectorObject boxObject(const TRectangle& r, MyObjKind kind, const QString& name, std::uint32_t pen,
                       std::uint32_t brush, int transparency, int fontHeight) {
    VectorObject o;
    o.kind = DrawKind::Box;
    o.myKind = kind;
    o.left = whole(r.left);
    o.top = whole(r.top);
    o.right = whole(r.right);
    o.bottom = whole(r.bottom);
    o.name = name;
    o.penColor = pen;
    o.brushColor = brush;
    o.solidBrush = true;
    o.transparency = transparency;
    o.fontHeight = fontHeight;
    return o;
}

// PointArr is read from index 1 to count, so slot 0 is never drawn. Every polygon is closed, 40
// transparent and raised to the top once its points are set.
VectorObject polygonObject(const TPolyline& p, MyObjKind kind, const QString& name, std::uint32_t pen,
                           int penWidth, std::uint32_t brush) {
    VectorObject o;
    o.kind = DrawKind::Polyline;
    o.myKind = kind;
    for (std::uint32_t k = 1; k <= p.count; ++k)
        o.points.push_back({whole(p.PointArr[k].x), whole(p.PointArr[k].y)});
    o.closed = true;
    o.visible = true;
    o.name = name;
    o.penColor = pen;
    o.penWidth = penWidth;
    o.brushColor = brush;
    o.solidBrush = true;
    o.transparency = 40;
    o.onTop = true;
    return o;
}

// Boxes are named by their list index, not by any reading order.
void drawBoxes(AnalysisView& view, const TRectangles& boxes, MyObjKind kind, const char* prefix,
               std::uint32_t pen, std::uint32_t brush, int transparency) {
    for (std::uint32_t i = 1; i <= boxes.count; ++i)
        view.addObject(boxObject(boxes[i], kind, numbered(prefix, i), pen, brush, transparency, kLabelFont));
}

// Only the corners, type and name are taken. Area and middle stay unset until a caller runs
// boxValues; GetObjectsFromImageEnVect never does so for header, footer and scale boxes.
TRectangle rectOf(const VectorObject& o, ObjType typ) {
    TRectangle r;
    r.left = o.left;
    r.top = o.top;
    r.right = o.right;
    r.bottom = o.bottom;
    r.Typ = typ;
    r.Name = o.name;
    return r;
}

// Points are appended in the object's order; area and centroid are left for areaAndCentroid.
TPolyline polylineOf(const VectorObject& o, ObjType typ) {
    TPolyline p;
    for (const QPoint& q : o.points)
        appendPoint(p, {Real(q.x()), Real(q.y())});
    p.Typ = typ;
    p.Name = o.name;
    return p;
}

// A box with its area and middle, as the lists keep them.
TRectangle listedBoxOf(const VectorObject& o, ObjType typ) {
    TRectangle r = rectOf(o, typ);
    boxValues(r);
    return r;
}

// The end is kept as a signed offset from the start, so a line drawn leftwards or upwards gets a
// negative Width or Height. DrawShortestDistancesAsLinks adds the offsets back to the start.
TLink linkObjectOf(const VectorObject& o) {
    TLink link;
    link.Left = o.left;
    link.Top = o.top;
    link.Width = o.right - o.left;
    link.Height = o.bottom - o.top;
    link.Typ = ObjType::Link;
    return link;
}

} // namespace

// ImageObjectOrder is 1-based with slot 0 unused, hence the size test against count + 1. For
// example, three boxes with order {_, 2, 3, 1} are added as ImgObj002, ImgObj003, ImgObj001.
// Out-of-range entries and entries typed as polygons are skipped; the polygons are drawn after the
// boxes.
void DrawObjects(AnalysisView& view, const AnalysisLists& l) {
    view.prepareObjectDrawing();
    const TRectangles& objects = l.ImageObjectRects;
    // A stale order (other length than the list) falls back to list order.
    const bool ordered = l.ImageObjectOrder.size() == std::size_t(objects.count) + 1;
    for (std::uint32_t k = 1; k <= objects.count; ++k) {
        const std::uint32_t i = ordered ? l.ImageObjectOrder[k] : k;
        if (i < 1 || i > objects.count || objects[i].Typ == ObjType::ImageObjectPoly) continue;
        view.addObject(
            boxObject(objects[i], MyObjKind::myiekImgObj, numbered("ImgObj", i), kRed, kGreen, 40, 0));
    }
    for (std::uint32_t i = 1; i <= l.ImageObjectPolylines.count; ++i)
        view.addObject(polygonObject(l.ImageObjectPolylines[i], MyObjKind::myiekImgObjPolygon,
                                     numbered("ImgObj", i), kBlue, 4, kRed));
    drawBoxes(view, l.OCRLabelRects, MyObjKind::myiekOCRLabel, "OCRLabel", kGreen, kBlue, 100);
    drawBoxes(view, l.ComplexLabelRects, MyObjKind::myiekComplexLabel, "ComplexLabel", kGreen, kYellow, 100);
    drawBoxes(view, l.HeaderRects, MyObjKind::myiekHeaderLabel, "HeaderLabel", kMaroon, kYellow, 40);
    drawBoxes(view, l.FooterRects, MyObjKind::myiekFooterLabel, "HeaderLabel", kNavy, kGrey, 40);
    drawBoxes(view, l.ScaleRects, MyObjKind::myiekScale, "HeaderLabel", kTeal, kFuchsia, 40);
    // The composition view is cleared after the objects are added.
    view.clearComposition();
}

// Draws the frame as one box object, then each sub-frame polygon with a soft shadow.
void DrawFrame(AnalysisView& view, const AnalysisLists& l) {
    view.prepareObjectDrawing();
    TRectangle frame = l.FrameRect;
    // A reversed box, such as the ±10000000 rectangle findPageFrames leaves when no piece is
    // found, becomes a default rectangle instead.
    if (frame.right < frame.left || frame.bottom < frame.top) frame = TRectangle{}; // no frame: an empty box
    view.addObject(
        boxObject(frame, MyObjKind::myiekFrame, numbered("Frame", 1), kBlue, kGreen, 40, kLabelFont));
    for (std::uint32_t i = 1; i <= l.SubFramePolygonsDrawing.count; ++i) {
        VectorObject o = polygonObject(l.SubFramePolygonsDrawing[i], MyObjKind::myieksubFramePolygon,
                                       numbered("subFramePolygon", i), kRed, 10, kTeal);
        o.softShadow = true;
        view.addObject(o);
    }
    view.clearComposition();
}

// The lists are emptied first, and objects arrive in ascending handle order, so each list follows
// the order in which its objects were added. With several frame objects, the last one wins.
void GetObjectsFromImageEnVect(const AnalysisView& view, AnalysisLists& l, WorkMode mode) {
    emptyAnalysis(l);
    for (const VectorObject& o : view.objects()) {
        switch (o.myKind) {
        case MyObjKind::myiekImgObj:
            l.ImageObjectRects.append(rectOf(o, ObjType::ImageObjectRect));
            break;
        case MyObjKind::myiekImgObjPolygon:
            l.ImageObjectPolylines.append(polylineOf(o, ObjType::ImageObjectPoly));
            break;
        case MyObjKind::myiekOCRLabel:
            l.OCRLabelRects.append(rectOf(o, ObjType::OCRlabel));
            break;
        case MyObjKind::myiekComplexLabel:
            l.ComplexLabelRects.append(rectOf(o, ObjType::Complexlabel));
            break;
        case MyObjKind::myiekHeaderLabel:
            l.HeaderRects.append(rectOf(o, ObjType::Header));
            break;
        case MyObjKind::myiekFooterLabel:
            l.FooterRects.append(rectOf(o, ObjType::Footer));
            break;
        case MyObjKind::myiekScale:
            l.ScaleRects.append(rectOf(o, ObjType::Scale));
            break;
        case MyObjKind::myiekFrame:
            l.FrameRect = rectOf(o, ObjType::Frame);
            break;
        case MyObjKind::myieksubFramePolygon:
            l.SubFramePolygonsDrawing.append(polylineOf(o, ObjType::subFramePoly));
            break;
        case MyObjKind::myiekLink:
            l.Links.append(linkObjectOf(o));
            break;
        default:
            break; // texts and untagged objects are not part of the analysis
        }
    }
    boxValues(l.ImageObjectRects);
    boxValues(l.OCRLabelRects);
    boxValues(l.ComplexLabelRects);
    areaAndCentroid(l.ImageObjectPolylines);
    // Example of the Automatic branch: with 2 polygons and 1 drawn box, ImageObjectRects ends as
    // [box of polygon 1, box of polygon 2, drawn box]. The reading orders are not reset on this
    // path.
    if (mode == WorkMode::Automatic) {
        // Box i belongs to polygon i; the boxes the user drew follow them and are cut as boxes.
        TRectangles drawn = std::move(l.ImageObjectRects);
        // The moved-from list is reassigned so that boundingBoxes starts from an empty list.
        l.ImageObjectRects = TRectangles{};
        boundingBoxes(l.ImageObjectPolylines, l.ImageObjectRects);
        boxValues(l.ImageObjectRects);
        for (std::uint32_t i = 1; i <= drawn.count; ++i)
            l.ImageObjectRects.append(drawn[i]);
        AssignLinks2OCRLabelsAndImageObjects(l);
    } else {
        // Manual work mode numbers the boxes and labels in list order.
        resetOrder(l.ImageObjectOrder, l.ImageObjectRects.count);
        resetOrder(l.OCRLabelOrder, l.OCRLabelRects.count);
    }
}

// An empty input returns at once and leaves the lists and orders unchanged.
void AddObjectsToLists(const std::vector<VectorObject>& objects, AnalysisLists& l) {
    if (objects.empty()) return;
    // The boxes drawn as such follow the polygons' boxes: the new polygons go between.
    const std::uint32_t polygons = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    TRectangles boxes;
    for (std::uint32_t i = polygons + 1; i <= l.ImageObjectRects.count; ++i)
        boxes.append(l.ImageObjectRects[i]);
    l.ImageObjectRects.resize(polygons);
    const std::uint32_t boxesBefore = boxes.count, labelsBefore = l.OCRLabelRects.count;
    for (const VectorObject& o : objects) {
        switch (o.myKind) {
        case MyObjKind::myiekImgObjPolygon: {
            TPolylines polygon;
            polygon.append(polylineOf(o, ObjType::ImageObjectPoly));
            areaAndCentroid(polygon);
            TRectangles box;
            boundingBoxes(polygon, box);
            boxValues(box);
            l.ImageObjectPolylines.append(polygon[1]);
            l.ImageObjectRects.append(box[1]);
            break;
        }
        case MyObjKind::myiekImgObj:
            boxes.append(listedBoxOf(o, ObjType::ImageObjectRect));
            break;
        case MyObjKind::myiekOCRLabel:
            l.OCRLabelRects.append(listedBoxOf(o, ObjType::OCRlabel));
            break;
        case MyObjKind::myiekComplexLabel:
            l.ComplexLabelRects.append(listedBoxOf(o, ObjType::Complexlabel));
            break;
        case MyObjKind::myiekLink:
            l.Links.append(linkObjectOf(o));
            break;
        default:
            break;
        }
    }
    // This count is taken before the set-aside boxes are appended back; afterwards it would
    // include them.
    const std::uint32_t addedPolygons = l.ImageObjectRects.count - polygons;
    for (std::uint32_t i = 1; i <= boxes.count; ++i)
        l.ImageObjectRects.append(boxes[i]);
    // The reading orders go on with the added objects; the boxes drawn as such moved behind the new
    // polygons.
    if (l.ImageObjectOrder.size() == std::size_t(polygons + boxesBefore) + 1) {
        for (std::size_t k = 1; k < l.ImageObjectOrder.size(); ++k)
            if (l.ImageObjectOrder[k] > polygons) l.ImageObjectOrder[k] += addedPolygons;
        for (std::uint32_t i = polygons + 1; i <= polygons + addedPolygons; ++i)
            l.ImageObjectOrder.push_back(i);
        for (std::uint32_t i = polygons + addedPolygons + boxesBefore + 1; i <= l.ImageObjectRects.count; ++i)
            l.ImageObjectOrder.push_back(i);
    }
    // New labels were appended after the old ones, so a matching label order only grows by their
    // indices.
    if (l.OCRLabelOrder.size() == std::size_t(labelsBefore) + 1)
        for (std::uint32_t i = labelsBefore + 1; i <= l.OCRLabelRects.count; ++i)
            l.OCRLabelOrder.push_back(i);
}

// Only the corners and name are overwritten; Typ, Area and middle keep their previous values. With
// several frame objects, the last one wins.
void GetFrameAndLabels(const AnalysisView& view, AnalysisLists& l) {
    for (const VectorObject& o : view.objects())
        if (o.myKind == MyObjKind::myiekFrame) {
            l.FrameRect.left = o.left;
            l.FrameRect.top = o.top;
            l.FrameRect.right = o.right;
            l.FrameRect.bottom = o.bottom;
            l.FrameRect.Name = o.name;
        }
}

// Each link becomes a line object tagged as a link, so GetObjectsFromImageEnVect reads it back
// through linkObjectOf.
void DrawShortestDistancesAsLinks(AnalysisView& view, const TLinks& links, std::uint32_t colour) {
    for (std::uint32_t i = 1; i <= links.count; ++i) {
        const TLink& link = links[i];
        VectorObject o;
        o.kind = DrawKind::Line;
        o.myKind = MyObjKind::myiekLink;
        o.left = whole(link.Left);
        o.top = whole(link.Top);
        // Start and offset are truncated separately before they are added.
        o.right = o.left + whole(link.Width);
        o.bottom = o.top + whole(link.Height);
        o.penColor = colour;
        o.penWidth = 5;
        o.brushColor = kGreen;
        o.solidBrush = true;
        o.transparency = 80;
        view.addObject(o);
    }
}

// A colour of 0 gives each link its own colour from ColorByIndex(i). Each link is painted into the
// scan, not added as an object, with three numbers 20 px right of its start, middle and end: the
// image object, the link's index and the OCR label.
void DrawLinks(AnalysisView& view, const TLinks& links, std::uint32_t colour) {
    for (std::uint32_t i = 1; i <= links.count; ++i) {
        const TLink& k = links[i];
        const std::uint32_t pen = colour ? colour : ColorByIndex(i);
        const Real endX = k.Left + k.Width, endY = k.Top + k.Height;
        view.paintText(QPointF(whole(k.Left + 20), whole(k.Top)), QString::number(k.imageObject), pen, 14);
        view.paintText(QPointF(whole((k.Left + endX) / 2 + 20), whole((k.Top + endY) / 2)),
                       QString::number(i), pen, 14);
        view.paintLine(QPointF(whole(k.Left), whole(k.Top)), QPointF(whole(endX), whole(endY)), pen);
        view.paintText(QPointF(whole(endX + 20), whole(endY)), QString::number(k.OCRLabel), pen, 14);
    }
}

// The outline is shifted one pixel up and left. The number is painted at the bottom-left corner in
// the canvas font, showing oldNumber instead of the index when asked.
void DrawRectangles(AnalysisView& view, const TRectangles& boxes, std::uint32_t colour, bool useOldNumbers) {
    for (std::uint32_t i = 1; i <= boxes.count; ++i) {
        const TRectangle& r = boxes[i];
        const std::uint32_t pen = colour ? colour : ColorByIndex(i);
        view.paintRectOutline(QRectF(QPointF(r.left - 1, r.top - 1), QPointF(r.right - 1, r.bottom - 1)),
                              pen);
        view.paintText(QPointF(whole(r.left), whole(r.bottom)),
                       QString::number(useOldNumbers ? r.oldNumber : i), pen, 0);
    }
}

// Draws count - 1 segments, with no closing side unless the last point repeats the first; a
// polyline of 0 or 1 points paints nothing. Points are shifted by one pixel before truncation.
void DrawPolyline(AnalysisView& view, const TPolyline& p, std::uint32_t colour) {
    for (std::uint32_t k = 1; k + 1 <= p.count; ++k)
        view.paintLine(QPointF(whole(p.PointArr[k].x - 1), whole(p.PointArr[k].y - 1)),
                       QPointF(whole(p.PointArr[k + 1].x - 1), whole(p.PointArr[k + 1].y - 1)), colour);
}

// The numbers are placed at the unshifted points, one pixel below and right of the drawn corners.
void DrawPolylineWithNumbers(AnalysisView& view, const TPolyline& p, std::uint32_t colour) {
    DrawPolyline(view, p, colour);
    for (std::uint32_t k = 1; k <= p.count; ++k)
        view.paintText(QPointF(whole(p.PointArr[k].x), whole(p.PointArr[k].y)), QString::number(k), colour,
                       0);
}

} // namespace analyzer
