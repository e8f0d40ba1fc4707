// The analysis's vector objects as records of the vector layer's model, both ways.
#include "quillanorentry/analyzer/vectview/vectobjects.h"

namespace analyzer::vectview {

namespace {

TIEVObjectKind layerKind(DrawKind kind) {
    switch (kind) {
    case DrawKind::Line:
        return iekLINE;
    case DrawKind::Box:
        return iekBOX;
    case DrawKind::Polyline:
        return iekPOLYLINE;
    }
    return iekBOX;
}

// Only the kinds the analysis draws; any other kind reads as a box so that its rectangle still counts.
DrawKind analysisKind(TIEVObjectKind kind) {
    switch (kind) {
    case iekLINE:
        return DrawKind::Line;
    case iekPOLYLINE:
        return DrawKind::Polyline;
    default:
        return DrawKind::Box;
    }
}

} // namespace

int addVectorObject(TImageEnVectModel& model, const VectorObject& o) {
    const TIEVRect rect{o.left, o.top, o.right, o.bottom};
    int h = 0;
    if (o.kind == DrawKind::Box) {
        h = model.AddObjectOfKind(iekBOX, rect, o.penColor);
    } else {
        h = model.AddNewObject();
        model.SetObjKind(h, layerKind(o.kind));
        model.SetObjPenColor(h, o.penColor);
        // Boxes keep the view's pen width; polylines and lines name theirs.
        model.SetObjPenWidth(h, o.penWidth);
        // A line keeps its ends as given: (left, top) is its start, (right, bottom) its end.
        if (o.kind == DrawKind::Line) model.SetObjRect(h, rect);
    }
    if (o.visible) model.SetObjStyle(h, TIEVStyle(model.ObjStyle(h) | ievsVisible));
    model.SetObjName(h, o.name.toLatin1());
    model.SetMyObjKind(h, static_cast<TIEVMyObjectKind>(o.myKind));
    if (o.solidBrush) model.SetObjBrushStyle(h, bsSolid);
    model.SetObjBrushColor(h, o.brushColor);
    model.SetObjTransparency(h, o.transparency);
    if (o.fontHeight != 0) model.SetObjFontHeight(h, o.fontHeight);
    if (o.kind == DrawKind::Polyline) {
        model.SetObjPolylineClosed(h, o.closed);
        if (o.softShadow)
            if (TIEVSoftShadow* shadow = model.ObjSoftShadow(h)) shadow->enabled = true;
        std::vector<TIEVPoint> points;
        points.reserve(o.points.size());
        for (const QPoint& p : o.points)
            points.push_back({p.x(), p.y()});
        model.SetObjPolylinePoints(h, points);
    }
    if (o.onTop) model.MoveObjInDrawOrder(h, -1);
    return h;
}

VectorObject readVectorObject(const TImageEnVectModel& model, int h) {
    VectorObject o;
    if (!model.IsLiveObject(h)) return o;
    o.handle = h;
    o.kind = analysisKind(model.ObjKind(h));
    o.myKind = static_cast<MyObjKind>(model.MyObjKind(h));
    const TIEVRect r = model.GetObjRect(h);
    o.left = r.left;
    o.top = r.top;
    o.right = r.right;
    o.bottom = r.bottom;
    if (model.ObjKind(h) == iekPOLYLINE) {
        const int n = model.ObjPolylinePointsCount(h);
        o.points.reserve(std::size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            const TIEVPoint p = model.ObjPolylinePoints(h, i);
            o.points.emplace_back(p.x, p.y);
        }
        o.closed = model.ObjPolylineClosed(h);
    }
    o.name = QString::fromLatin1(model.ObjName(h));
    o.penColor = model.ObjPenColor(h);
    o.penWidth = model.ObjPenWidth(h);
    o.brushColor = model.ObjBrushColor(h);
    o.solidBrush = model.ObjBrushStyle(h) == bsSolid;
    o.transparency = model.ObjTransparency(h);
    o.fontHeight = model.ObjFontHeight(h);
    o.visible = (model.ObjStyle(h) & ievsVisible) != 0;
    if (const TIEVObject* rec = model.GetObjRecord(h)) o.softShadow = rec->softShadow.enabled;
    o.onTop = false; // a drawing instruction, not a property of the stored object
    return o;
}

std::vector<VectorObject> readVectorObjects(const TImageEnVectModel& model) {
    std::vector<VectorObject> out;
    for (int h : model.LiveHandles())
        out.push_back(readVectorObject(model, h));
    return out;
}

} // namespace analyzer::vectview
