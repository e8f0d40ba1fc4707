// The vector-object store: records, handles, drawing order, selection, pictures, stream and undo.
#include "vectorlayer/imageenvectmodel.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "vectorlayer/measure.h"

namespace {

// Adds done in 64 bits land here, so a sum past the int32 range stays at its end: a right edge of
// 2147483647 moved by +10 stays 2147483647 instead of wrapping to a negative number.
qint32 Clamp32(qint64 v) {
    return static_cast<qint32>(
        std::clamp<qint64>(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Rounds to the nearest int32, holding values outside its range at its ends (NaN gives 0).
qint32 RoundClamp(double v) {
    if (std::isnan(v)) return 0;
    // Both ends are checked in double before lround, so the final cast only ever sees a value
    // inside the int32 range.
    if (v <= double(std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    if (v >= double(std::numeric_limits<qint32>::max())) return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(std::lround(v));
}

// Swaps the edges where needed so that left <= right and top <= bottom: {10, 5, 2, 8} becomes {2,
// 5, 10, 8}.
TIEVRect Ordered(const TIEVRect& r) {
    return TIEVRect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                    std::max(r.top, r.bottom)};
}

// The factors from a polyline's stored extent to its rectangle (1.0 for an empty extent).
double ScaleX(const TIEVObject& o) {
    // Example: stored x from 0 to 100 and a rectangle from 10 to 60 give (60 - 10) / 100 = 0.5.
    const double extent = double(o.polyMaxX) - double(o.polyMinX);
    return extent != 0.0 ? (double(o.rect.right) - double(o.rect.left)) / extent : 1.0;
}
double ScaleY(const TIEVObject& o) {
    const double extent = double(o.polyMaxY) - double(o.polyMinY);
    return extent != 0.0 ? (double(o.rect.bottom) - double(o.rect.top)) / extent : 1.0;
}

// Takes a stored point into bitmap coordinates by its offset from the stored minimum, scaled and
// added to the rectangle's corner. With minX 0, scale 0.5 and left 10, a stored x of 40 maps to 10
// + round(20) = 30. InsertPolylinePoint does the inverse.
TIEVPoint MapPolylinePoint(const TIEVObject& o, TIEVPoint p) {
    return TIEVPoint{RoundClamp(double(o.rect.left) + std::round((double(p.x) - o.polyMinX) * ScaleX(o))),
                     RoundClamp(double(o.rect.top) + std::round((double(p.y) - o.polyMinY) * ScaleY(o)))};
}

// A point equal to the last one is dropped, so repeats in a row are never stored. The rectangle
// grows to take the point in, and the stored bounds are then set equal to it, which makes both
// scales 1 and the mapping the identity until Refit changes them.
void AddPoint(TIEVObject& o, TIEVPoint p) {
    if (!o.polyPoints.empty() && o.polyPoints.back() == p) return;
    o.polyPoints.push_back(p);
    o.rect.left = std::min(o.rect.left, p.x);
    o.rect.top = std::min(o.rect.top, p.y);
    o.rect.right = std::max(o.rect.right, p.x);
    o.rect.bottom = std::max(o.rect.bottom, p.y);
    o.polyMinX = o.rect.left;
    o.polyMinY = o.rect.top;
    o.polyMaxX = o.rect.right;
    o.polyMaxY = o.rect.bottom;
}

// After stored points moved: the rectangle becomes the bounds of the mapped points and the
// stored bounds those of the stored points.
void Refit(TIEVObject& o) {
    // A polyline without points keeps its rectangle and stored bounds as they are.
    if (o.polyPoints.empty()) return;
    // The points are mapped with the old stored bounds and rectangle, so every other point stays
    // where it was drawn; only after that are the stored bounds recomputed, and both steps have to
    // keep this order.
    std::vector<TIEVPoint> mapped;
    mapped.reserve(o.polyPoints.size());
    for (const TIEVPoint& p : o.polyPoints)
        mapped.push_back(MapPolylinePoint(o, p));
    TIEVRect r{mapped[0].x, mapped[0].y, mapped[0].x, mapped[0].y};
    for (const TIEVPoint& p : mapped)
        r = TIEVRect{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x),
                     std::max(r.bottom, p.y)};
    o.rect = r;
    const TIEVPoint& f = o.polyPoints[0];
    o.polyMinX = o.polyMaxX = f.x;
    o.polyMinY = o.polyMaxY = f.y;
    for (const TIEVPoint& p : o.polyPoints) {
        o.polyMinX = std::min(o.polyMinX, p.x);
        o.polyMinY = std::min(o.polyMinY, p.y);
        o.polyMaxX = std::max(o.polyMaxX, p.x);
        o.polyMaxY = std::max(o.polyMaxY, p.y);
    }
}

// Left and top sit far to the right and bottom, right and bottom far to the left, so AddPoint's
// first min and max make the rectangle exactly the first point. A polyline that never gets a point
// keeps these bounds, which ObjectsBoundingRect skips.
constexpr TIEVRect kEmptyBounds{1000000, 1000000, -1000000, -1000000};

} // namespace

// The template's picture is stored shared, so the template holds one reference in bitmaps_.
// ObjectsToStream subtracts that reference, and removeAll and commitParsed carry the picture
// across.
TImageEnVectModel::TImageEnVectModel(QObject* parent) : QObject(parent), template_(DefaultTemplate()) {
    template_.bitmapIndex = storeBitmap(StockErrorPicture(), true);
}

TImageEnVectModel::~TImageEnVectModel() = default;

// ------------------------------------------------------------------ records and handles

int TImageEnVectModel::resolve(int hobj) const {
    // A handle is an index into records_. IEV_LAST_OBJECT means the last slot: -1 when there are
    // no records, which GetObjRecord rejects. It can also be a dead slot left by earlier removals,
    // so callers that need a live object go through liveRecord.
    return hobj == IEV_LAST_OBJECT ? static_cast<int>(records_.size()) - 1 : hobj;
}

// Dead records are returned too, so the getters below can still read a removed object that has not
// been popped. IEV_TEMPLATE is checked before resolve, so it never counts as an index.
const TIEVObject* TImageEnVectModel::GetObjRecord(int hobj) const {
    if (hobj == IEV_TEMPLATE) return &template_;
    const int h = resolve(hobj);
    if (h < 0 || h >= static_cast<int>(records_.size())) return nullptr;
    return &records_[static_cast<size_t>(h)];
}

// The non-const lookup reuses the const one and casts the constness away; the record itself is
// non-const, so writing through the result is allowed.
TIEVObject* TImageEnVectModel::record(int hobj) {
    return const_cast<TIEVObject*>(std::as_const(*this).GetObjRecord(hobj));
}

const TIEVObject* TImageEnVectModel::liveRecord(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o && o->alive ? o : nullptr;
}

TIEVObject* TImageEnVectModel::liveRecord(int hobj) {
    TIEVObject* o = record(hobj);
    return o && o->alive ? o : nullptr;
}

// The template is never a live object, even though liveRecord may accept it, so selection, removal
// and rectangle selection pass it by.
bool TImageEnVectModel::IsLiveObject(int hobj) const {
    return hobj != IEV_TEMPLATE && liveRecord(hobj) != nullptr;
}

// order_ holds each live handle once: appendCopy adds it, removeOne erases it and removeAll clears
// it. Sorting it gives the live handles in ascending index order, not in drawing order.
std::vector<int> TImageEnVectModel::LiveHandles() const {
    std::vector<int> handles = order_;
    std::sort(handles.begin(), handles.end());
    return handles;
}

// Every setter goes through here. An unknown or dead handle is ignored without a signal, and a
// change to the template never asks for a redraw because the template is not drawn.
template <typename F> void TImageEnVectModel::change(int hobj, F&& f, bool redraw) {
    TIEVObject* o = liveRecord(hobj);
    if (!o) return;
    f(*o);
    if (redraw && hobj != IEV_TEMPLATE) emit updateRequested();
}

// The new handle is the next slot of records_. The copy loses its view state, user data and
// picture index, and then drops each owned field its kind does not use, so a copied rectangle
// carries no text, font, curve, memo formatting or polyline points.
int TImageEnVectModel::appendCopy(const TIEVObject& src, const TImageEnVectModel* from) {
    const int h = static_cast<int>(records_.size());
    TIEVObject o = src;
    o.alive = true;
    o.view = TIEVViewState{};
    o.userData.clear();
    o.bitmapIndex = -1;
    // A picture's text is kept as well, so that it survives a write and a read.
    if (!(IsTextKind(o.kind) || o.kind == iekMEMO || o.kind == iekBITMAP)) o.text.clear();
    if (!(IsTextKind(o.kind) || o.kind == iekMEMO || o.kind == iekRULER || o.kind == iekANGLE))
        o.font.reset();
    if (!IsTextKind(o.kind)) o.curvePoints.clear();
    if (o.kind != iekMEMO) {
        o.memoCharIndexes.reset();
        o.memoAttributes.clear();
    }
    // The source index is checked against the source model's own table, and an empty slot leaves
    // the copy without a picture.
    if (UsesPicture(src) && from && src.bitmapIndex >= 0 &&
        src.bitmapIndex < static_cast<int>(from->bitmaps_.size()) &&
        !from->bitmaps_[static_cast<size_t>(src.bitmapIndex)].picture.isNull()) {
        // Within one model, with sharing on, the copy points at the same slot and adds a
        // reference. Otherwise, as in CopyObjectsTo into another model, the picture goes into a
        // slot of its own, since share is false.
        if (from == this && shareBitmaps_) {
            o.bitmapIndex = src.bitmapIndex;
            ++bitmaps_[static_cast<size_t>(src.bitmapIndex)].refCount;
        } else {
            const QImage picture = from->bitmaps_[static_cast<size_t>(src.bitmapIndex)].picture;
            o.bitmapIndex = storeBitmap(picture, false);
        }
    }
    // Point-to-point kinds keep the rectangle as given because its corners are the two ends and
    // their direction matters; every other kind gets left <= right and top <= bottom.
    if (!IsPointToPointKind(o.kind)) o.rect = Ordered(o.rect);
    if (o.kind != iekPOLYLINE) {
        o.polyPoints.clear();
        o.polyMinX = o.polyMinY = o.polyMaxX = o.polyMaxY = 0;
        o.polylineClosed = false;
    }
    records_.push_back(std::move(o));
    // The new object is put last in drawing order.
    order_.push_back(h);
    return h;
}

int TImageEnVectModel::AddNewObject() {
    // A new object is a copy of the template, so it takes the template's kind, style, colours and
    // picture at that moment.
    const int h = appendCopy(template_, this);
    emit updateRequested();
    return h;
}

int TImageEnVectModel::AddObjectOfKind(TIEVObjectKind kind, const TIEVRect& rect, TColor penColor) {
    // Kind is set before the rectangle so that a text kind gets its font first. Each of the three
    // setters emits updateRequested on its own.
    const int h = appendCopy(template_, this);
    SetObjKind(h, kind);
    SetObjRect(h, rect);
    SetObjPenColor(h, penColor);
    return h;
}

// Owned data is emptied and the picture's reference released. The record itself stays in records_
// as a dead slot.
void TImageEnVectModel::freeOwned(TIEVObject& o) {
    o.text.clear();
    o.name.clear();
    o.font.reset();
    o.curvePoints.clear();
    o.memoCharIndexes.reset();
    o.memoAttributes.clear();
    o.polyPoints.clear();
    o.userData.clear();
    o.view = TIEVViewState{};
    releaseBitmap(o.bitmapIndex);
}

// h must be a valid index into records_; an already dead record is left alone.
void TImageEnVectModel::removeOne(int h) {
    TIEVObject& o = records_[static_cast<size_t>(h)];
    if (!o.alive) return;
    const auto sel = std::find(selection_.begin(), selection_.end(), h);
    if (sel != selection_.end()) {
        selection_.erase(sel);
        emit selectionChanged();
    }
    freeOwned(o);
    o.alive = false;
    // The erase assumes h is in order_, which holds for every live record.
    order_.erase(std::find(order_.begin(), order_.end(), h));
    // Only a trailing dead slot is popped. Slots in the middle stay dead, so the handles of later
    // objects do not shift; a popped number is handed out again by the next appendCopy.
    if (h == static_cast<int>(records_.size()) - 1) records_.pop_back();
    // NotifyChanged also commits a pending auto-undo state, so the state taken before the
    // interaction lands on the undo stack.
    NotifyChanged();
}

// Any interaction in progress is ended first. IEV_SELECTED_OBJECTS removes the whole selection;
// for any other handle a dead or unknown one does nothing, and no undo state is taken for it.
void TImageEnVectModel::RemoveObject(int hobj) {
    emit interactionEndRequested();
    if (hobj == IEV_SELECTED_OBJECTS) {
        if (selection_.empty()) return;
    } else if (!IsLiveObject(hobj)) {
        return;
    }
    // The undo state is taken before anything is removed, so undoing brings the objects back.
    if (autoUndo_) takeAutoStateNow();
    if (hobj == IEV_SELECTED_OBJECTS) {
        // removeOne erases each removed handle from selection_, so the loop shrinks the selection
        // by one each turn until it is empty.
        while (!selection_.empty())
            removeOne(selection_.front());
    } else {
        removeOne(resolve(hobj));
    }
    emit updateRequested();
}

// All objects, the selection and every picture are dropped, except that the template's picture is
// put back as slot 0 with one reference. Nothing is emitted here; callers send the signals.
void TImageEnVectModel::removeAll() {
    records_.clear();
    order_.clear();
    selection_.clear();
    QImage templatePicture;
    if (template_.bitmapIndex >= 0 && template_.bitmapIndex < static_cast<int>(bitmaps_.size()))
        templatePicture = bitmaps_[static_cast<size_t>(template_.bitmapIndex)].picture;
    bitmaps_.clear();
    template_.bitmapIndex = -1;
    if (!templatePicture.isNull()) {
        bitmaps_.push_back(TIEVSharedBitmap{templatePicture, 1});
        template_.bitmapIndex = 0;
    }
}

void TImageEnVectModel::RemoveAllObjects() {
    emit interactionEndRequested();
    removeAll();
    NotifyChanged();
    emit updateRequested();
}

// Handles are collected first, walking the drawing order from the end, because removeOne changes
// order_ while it runs.
void TImageEnVectModel::RemoveLayerObjects(int layer) {
    std::vector<int> doomed;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if (records_[static_cast<size_t>(*it)].layer == layer) doomed.push_back(*it);
    if (!doomed.empty()) {
        // One undo state for the whole layer: a state per object would keep only the last one.
        emit interactionEndRequested();
        if (autoUndo_) takeAutoStateNow();
        for (int h : doomed)
            removeOne(h);
        emit updateRequested();
    }
    // Layers above the removed one move down by one, and this runs even when no object was
    // removed: removing layer 1 turns layer 2 into 1 and layer 3 into 2.
    for (int h : order_) {
        TIEVObject& o = records_[static_cast<size_t>(h)];
        if (o.layer > layer) --o.layer;
    }
}

// ------------------------------------------------------------------ drawing order

int TImageEnVectModel::ObjectAtDrawIndex(int i) const {
    // i is a position in the drawing order, not a handle; positions out of range give -1.
    return i >= 0 && i < static_cast<int>(order_.size()) ? order_[static_cast<size_t>(i)] : -1;
}

// The inverse of ObjectAtDrawIndex: a dead or unknown handle gives -1.
int TImageEnVectModel::DrawIndexOfObject(int hobj) const {
    const int h = resolve(hobj);
    const auto it = std::find(order_.begin(), order_.end(), h);
    return it == order_.end() ? -1 : static_cast<int>(it - order_.begin());
}

// after is -2 to move each object one place later, -1 to move it to the end, or a handle to place
// it right behind. From [3, 1, 4], moving 3 behind handle 4 gives [1, 4, 3]. Handles not in the
// drawing order are skipped.
void TImageEnVectModel::MoveObjInDrawOrder(int hobj, int after) {
    // The selection is copied, so the moves work through a fixed list.
    const std::vector<int> moving =
        hobj == IEV_SELECTED_OBJECTS ? selection_ : std::vector<int>{resolve(hobj)};
    for (int h : moving) {
        const auto it = std::find(order_.begin(), order_.end(), h);
        if (it == order_.end()) continue;
        const auto pos = it - order_.begin();
        if (after == -2) {
            if (pos + 1 < static_cast<std::ptrdiff_t>(order_.size())) std::swap(order_[pos], order_[pos + 1]);
        } else if (after == -1) {
            order_.erase(it);
            order_.push_back(h);
        } else {
            // An object cannot be placed behind itself, and a target handle that is not in the
            // drawing order leaves it where it is.
            if (after == h || std::find(order_.begin(), order_.end(), after) == order_.end()) continue;
            order_.erase(it);
            order_.insert(std::find(order_.begin(), order_.end(), after) + 1, h);
        }
    }
    emit updateRequested();
}

// ------------------------------------------------------------------ selection

int TImageEnVectModel::SelObjects(int i) const {
    // i is a position in the selection, which keeps the order in which objects were selected. Out
    // of range it gives 0, which is also a valid handle, so callers compare i with the selection's
    // size.
    return i >= 0 && i < static_cast<int>(selection_.size()) ? selection_[static_cast<size_t>(i)] : 0;
}

bool TImageEnVectModel::IsObjSelected(int hobj) const {
    const int h = resolve(hobj);
    return std::find(selection_.begin(), selection_.end(), h) != selection_.end();
}

void TImageEnVectModel::SelectObj(int hobj) {
    if (!IsLiveObject(hobj)) return;
    const int h = resolve(hobj);
    // Objects without ievsSelectable are never selected, and an object already in the selection is
    // not added twice, so selectionChanged fires only when the selection grows.
    if (!(records_[static_cast<size_t>(h)].style & ievsSelectable) || IsObjSelected(h)) return;
    selection_.push_back(h);
    emit selectionChanged();
}

void TImageEnVectModel::DeselectObj(int hobj) {
    const int h = resolve(hobj);
    const auto it = std::find(selection_.begin(), selection_.end(), h);
    if (it == selection_.end()) return;
    selection_.erase(it);
    emit selectionChanged();
}

void TImageEnVectModel::DeselectAllObjs() {
    // The signals are sent even when nothing was selected.
    selection_.clear();
    emit selectionChanged();
    emit updateRequested();
}

// Objects are added to the current selection, which is not cleared first. An object counts only
// when its ordered rectangle lies wholly inside the area, edges included: with an area of
// (0,0)-(100,100), a rectangle (10,10)-(100,50) is taken and (10,10)-(101,50) is not.
void TImageEnVectModel::SelectObjsInRect(int hobj, int x1, int y1, int x2, int y2) {
    const TIEVRect area = Ordered(TIEVRect{x1, y1, x2, y2});
    const std::vector<int> candidates = hobj == IEV_ALL_OBJECTS ? order_ : std::vector<int>{resolve(hobj)};
    for (int h : candidates) {
        if (!IsLiveObject(h)) continue;
        const TIEVRect r = Ordered(records_[static_cast<size_t>(h)].rect);
        if (r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom &&
            !IsObjSelected(h))
            SelectObj(h);
    }
}

void TImageEnVectModel::SetObjectsHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    emit updateRequested();
}

// The result always starts at (0,0); right and bottom are one past the largest edge of any live
// object. A single object at (10,10)-(49,29) gives (0,0)-(50,30).
TIEVRect TImageEnVectModel::ObjectsBoundingRect() const {
    // Lines may run right to left: their larger end counts. A polyline without points keeps the
    // empty bounds (right and bottom far out) and has nothing to cover.
    TIEVRect r{0, 0, 0, 0};
    for (int h : order_) {
        const TIEVObject& obj = records_[static_cast<size_t>(h)];
        if (obj.kind == iekPOLYLINE && obj.polyPoints.empty()) continue;
        const TIEVRect o = Ordered(obj.rect);
        // The +1 is done in 64 bits and clamped, so an edge at the int32 maximum does not wrap.
        r.right = std::max(r.right, Clamp32(qint64(o.right) + 1));
        r.bottom = std::max(r.bottom, Clamp32(qint64(o.bottom) + 1));
    }
    return r;
}

void TImageEnVectModel::CopyObjectsTo(TImageEnVectModel& other) const {
    // The drawing order is copied before the loop, because when other is this model appendCopy
    // appends to order_ while the loop is running.
    const std::vector<int> order = order_;
    for (int h : order)
        other.appendCopy(records_[static_cast<size_t>(h)], this);
    emit other.updateRequested();
}

// Copying from itself does nothing, and a null source leaves the model empty. The measure scale
// comes along with the objects, but the unit and the undo stack do not.
void TImageEnVectModel::Assign(const TImageEnVectModel* source) {
    if (source == this) return;
    RemoveAllObjects();
    if (!source) return;
    source->CopyObjectsTo(*this);
    measureScale_ = source->measureScale_;
    emit measureSettingsChanged();
    NotifyChanged();
    emit updateRequested();
}

// ------------------------------------------------------------------ plain properties

#define IEV_PROPERTY(Name, Type, field, redraw)                                                              \
    Type TImageEnVectModel::Name(int hobj) const {                                                           \
        const TIEVObject* o = GetObjRecord(hobj);                                                            \
        return o ? Type(o->field) : Type{};                                                                  \
    }                                                                                                        \
    void TImageEnVectModel::Set##Name(int hobj, Type v) {                                                    \
        change(                                                                                              \
            hobj, [v](TIEVObject& o) { o.field = v; }, redraw);                                              \
    }

// Each line makes a getter and a setter. The getter reads through GetObjRecord, so it also answers
// for the template and for dead records, and gives a default value for an unknown handle. The
// setter goes through change, so only live records and the template are written; the fourth
// argument says whether a redraw is asked for.
IEV_PROPERTY(MyObjKind, TIEVMyObjectKind, myKind, true)
IEV_PROPERTY(ObjPenColor, TColor, penColor, true)
IEV_PROPERTY(ObjBrushColor, TColor, brushColor, true)
IEV_PROPERTY(ObjLabelBrushColor, TColor, labelBrushColor, true)
IEV_PROPERTY(ObjMemoBorderColor, TColor, memoBorderColor, true)
IEV_PROPERTY(ObjPenStyle, TPenStyle, penStyle, true)
IEV_PROPERTY(ObjMemoBorderStyle, TPenStyle, memoBorderStyle, true)
IEV_PROPERTY(ObjBrushStyle, TBrushStyle, brushStyle, true)
IEV_PROPERTY(ObjLabelBrushStyle, TBrushStyle, labelBrushStyle, true)
IEV_PROPERTY(ObjMemoCharsBrushStyle, TBrushStyle, memoCharsBrushStyle, true)
IEV_PROPERTY(ObjPenWidth, int, penWidth, true)
IEV_PROPERTY(ObjShapeWidth, int, shapeWidth, true)
IEV_PROPERTY(ObjShapeHeight, int, shapeHeight, true)
IEV_PROPERTY(ObjID, int, id, true)
IEV_PROPERTY(ObjLayer, int, layer, true)
IEV_PROPERTY(ObjTransparency, int, transparency, true)
IEV_PROPERTY(ObjMemoLineSpace, int, memoLineSpace, true)
IEV_PROPERTY(ObjMemoFixedHeight, int, memoFixedHeight, false)
IEV_PROPERTY(ObjBoxHighlight, bool, boxHighlight, true)
IEV_PROPERTY(ObjPolylineClosed, bool, polylineClosed, true)
IEV_PROPERTY(ObjFontLocked, bool, fontLocked, true)
IEV_PROPERTY(ObjMemoHasBitmap, bool, memoHasBitmap, true)
IEV_PROPERTY(ObjBitmapBorder, bool, bitmapBorder, true)
IEV_PROPERTY(ObjTextAutoSize, bool, textAutoSize, true)
IEV_PROPERTY(ObjTextEditable, bool, textEditable, true)
IEV_PROPERTY(ObjTextMaintainAlignmentOnRotate, bool, textMaintainAlignmentOnRotate, true)
IEV_PROPERTY(ObjAspectRatio, bool, aspectRatio, true)
IEV_PROPERTY(ObjBeginShape, TIEShape, beginShape, true)
IEV_PROPERTY(ObjEndShape, TIEShape, endShape, true)
IEV_PROPERTY(ObjLabelPosition, TIELabelPos, labelPosition, true)
IEV_PROPERTY(ObjLabelBorder, TIELabelBorder, labelBorder, true)
IEV_PROPERTY(ObjFontQuality, TIEFontQuality, fontQuality, true)
IEV_PROPERTY(ObjTextAlign, TIEAlignment, textAlign, true)
IEV_PROPERTY(ObjRulerUnit, TIEUnits, rulerUnit, true)
IEV_PROPERTY(ObjRulerType, TIEVRulerType, rulerType, true)
IEV_PROPERTY(ObjBlendOperation, TIERenderOperation, blendOperation, true)
IEV_PROPERTY(ObjArcStartingAngle, double, arcStartAngle, true)
IEV_PROPERTY(ObjArcEndingAngle, double, arcEndAngle, true)
IEV_PROPERTY(ObjMemoMarginLeft, double, memoMarginLeft, true)
IEV_PROPERTY(ObjMemoMarginTop, double, memoMarginTop, true)
IEV_PROPERTY(ObjMemoMarginRight, double, memoMarginRight, true)
IEV_PROPERTY(ObjMemoMarginBottom, double, memoMarginBottom, true)

#undef IEV_PROPERTY

// ------------------------------------------------------------------ properties with side effects

TIEVObjectKind TImageEnVectModel::ObjKind(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->kind : iekNONE;
}

void TImageEnVectModel::SetObjKind(int hobj, TIEVObjectKind kind) {
    // The template's font is copied out first, so the lambda reads the value from before the
    // change even when hobj is the template itself.
    const std::optional<TLogFontA> templateFont = template_.font;
    change(hobj, [&](TIEVObject& o) {
        o.kind = kind;
        // A font is added only where none exists, from the template. Switching to a kind without
        // text keeps the font; only appendCopy drops it.
        const bool wantsFont = IsTextKind(kind) || kind == iekRULER || kind == iekANGLE || kind == iekMEMO;
        if (wantsFont && !o.font) o.font = templateFont;
    });
}

TIEVStyle TImageEnVectModel::ObjStyle(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->style : TIEVStyle{0};
}

void TImageEnVectModel::SetObjStyle(int hobj, TIEVStyle v) {
    // An object that loses ievsSelectable is taken out of the selection first, so the selection
    // never holds an object that cannot be selected. Bits outside kAllStyleBits are masked off.
    if (!(v & ievsSelectable) && hobj != IEV_TEMPLATE && IsObjSelected(hobj)) DeselectObj(hobj);
    change(hobj, [v](TIEVObject& o) { o.style = v & kAllStyleBits; });
}

TIEVRect TImageEnVectModel::GetObjRect(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->rect : TIEVRect{};
}

void TImageEnVectModel::SetObjRect(int hobj, const TIEVRect& rect) {
    // The rectangle is stored as given, not ordered, so a reversed rectangle stays reversed here.
    change(hobj, [&](TIEVObject& o) { o.rect = rect; });
}

int TImageEnVectModel::ObjLeft(int hobj) const {
    return GetObjRect(hobj).left;
}
int TImageEnVectModel::ObjTop(int hobj) const {
    return GetObjRect(hobj).top;
}

void TImageEnVectModel::SetObjLeft(int hobj, int v) {
    // Moving the left edge keeps the width: left 10 and right 50 set to left 30 give right 70.
    change(hobj, [v](TIEVObject& o) {
        o.rect.right = Clamp32(qint64(o.rect.right) + (qint64(v) - o.rect.left));
        o.rect.left = v;
    });
}

void TImageEnVectModel::SetObjTop(int hobj, int v) {
    change(hobj, [v](TIEVObject& o) {
        o.rect.bottom = Clamp32(qint64(o.rect.bottom) + (qint64(v) - o.rect.top));
        o.rect.top = v;
    });
}

int TImageEnVectModel::ObjWidth(int hobj) const {
    const TIEVRect r = GetObjRect(hobj);
    // Width counts both edges and uses the absolute difference, so a line drawn right to left
    // still gets a positive width: left 10 with right 49, or left 49 with right 10, both give 40.
    return GetObjRecord(hobj) ? Clamp32(std::abs(qint64(r.right) - r.left) + 1) : 0;
}

int TImageEnVectModel::ObjHeight(int hobj) const {
    const TIEVRect r = GetObjRect(hobj);
    return GetObjRecord(hobj) ? Clamp32(std::abs(qint64(r.bottom) - r.top) + 1) : 0;
}

void TImageEnVectModel::SetObjWidth(int hobj, int v) {
    // The inverse of ObjWidth for a rectangle that is not reversed: width 40 with left 10 sets
    // right to 49. A width of 0 puts right one to the left of left.
    change(hobj, [v](TIEVObject& o) { o.rect.right = Clamp32(qint64(o.rect.left) + v - 1); });
}

void TImageEnVectModel::SetObjHeight(int hobj, int v) {
    change(hobj, [v](TIEVObject& o) { o.rect.bottom = Clamp32(qint64(o.rect.top) + v - 1); });
}

QByteArray TImageEnVectModel::ObjText(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->text : QByteArray();
}

void TImageEnVectModel::SetObjText(int hobj, const QByteArray& text) {
    // Carriage returns are dropped and line feeds kept, so CR LF line ends become LF.
    QByteArray plain = text;
    plain.replace('\r', QByteArray());
    change(hobj, [&](TIEVObject& o) {
        // The memo's character indexes and attributes refer to the old text, so they are cleared
        // along with it.
        o.memoCharIndexes.reset();
        o.memoAttributes.clear();
        o.text = plain;
    });
}

TImageEnVectModel::MemoContent TImageEnVectModel::ObjMemoContent(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    if (!o) return {};
    return MemoContent{o->text, o->memoCharIndexes, o->memoAttributes};
}

void TImageEnVectModel::SetObjMemoContent(int hobj, const MemoContent& content) {
    // Text, character indexes and attributes are set together so that they match one another.
    change(hobj, [&](TIEVObject& o) {
        o.text = content.text;
        o.memoCharIndexes = content.charIndexes;
        o.memoAttributes = content.attributes;
    });
}

QByteArray TImageEnVectModel::ObjName(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->name : QByteArray();
}

void TImageEnVectModel::SetObjName(int hobj, const QByteArray& name) {
    change(hobj, [&](TIEVObject& o) { o.name = name; });
}

double TImageEnVectModel::ObjFontAngle(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    // The font stores its angle in tenths of a degree: an escapement of 455 reads as 45.5.
    return o && o->font ? o->font->escapement / 10.0 : 0.0;
}

void TImageEnVectModel::SetObjFontAngle(int hobj, double degrees) {
    change(hobj, [degrees](TIEVObject& o) {
        // Objects without a font ignore this, like the other font setters below; 45.5 degrees is
        // stored as 455.
        if (o.font) o.font->escapement = RoundClamp(degrees * 10.0);
    });
}

int TImageEnVectModel::ObjFontHeight(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o && o->font ? o->font->height : 0;
}

void TImageEnVectModel::SetObjFontHeight(int hobj, int v) {
    change(hobj, [v](TIEVObject& o) {
        if (o.font) o.font->height = v;
    });
}

QByteArray TImageEnVectModel::ObjFontName(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o && o->font ? FaceName(*o->font) : QByteArray();
}

void TImageEnVectModel::SetObjFontName(int hobj, const QByteArray& name) {
    change(hobj, [&](TIEVObject& o) {
        if (o.font) SetFaceName(*o.font, name);
    });
}

TFontStyles TImageEnVectModel::ObjFontStyles(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    if (!o || !o->font) return 0;
    TFontStyles s = 0;
    // Any weight from 700 up counts as bold.
    if (o->font->weight >= 700) s |= fsBold;
    if (o->font->italic) s |= fsItalic;
    if (o->font->underline) s |= fsUnderline;
    if (o->font->strikeOut) s |= fsStrikeOut;
    return s;
}

void TImageEnVectModel::SetObjFontStyles(int hobj, TFontStyles v) {
    change(hobj, [v](TIEVObject& o) {
        if (!o.font) return;
        // Weights are written back as 700 or 400 only, so a weight such as 600 becomes 400 after
        // the styles are set again.
        o.font->weight = (v & fsBold) ? 700 : 400;
        o.font->italic = (v & fsItalic) ? 1 : 0;
        o.font->underline = (v & fsUnderline) ? 1 : 0;
        o.font->strikeOut = (v & fsStrikeOut) ? 1 : 0;
    });
}

double TImageEnVectModel::ObjTextCurveCharRot(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    // Stored in tenths of a degree, like the font angle.
    return o ? o->curveCharRot / 10.0 : 0.0;
}

void TImageEnVectModel::SetObjTextCurveCharRot(int hobj, double degrees) {
    change(hobj, [degrees](TIEVObject& o) { o.curveCharRot = RoundClamp(degrees * 10.0); });
}

// ------------------------------------------------------------------ pictures

int TImageEnVectModel::storeBitmap(const QImage& picture, bool share) {
    // With share on, a picture equal to one already stored adds a reference to that slot.
    // Otherwise the first empty slot is reused before the table grows, so the returned indexes
    // stay small.
    if (share)
        for (size_t i = 0; i < bitmaps_.size(); ++i)
            if (!bitmaps_[i].picture.isNull() && bitmaps_[i].picture == picture) {
                ++bitmaps_[i].refCount;
                return static_cast<int>(i);
            }
    for (size_t i = 0; i < bitmaps_.size(); ++i)
        if (bitmaps_[i].picture.isNull()) {
            bitmaps_[i] = TIEVSharedBitmap{picture, 1};
            return static_cast<int>(i);
        }
    bitmaps_.push_back(TIEVSharedBitmap{picture, 1});
    return static_cast<int>(bitmaps_.size()) - 1;
}

void TImageEnVectModel::releaseBitmap(qint32& index) {
    if (index >= 0 && index < static_cast<int>(bitmaps_.size())) {
        TIEVSharedBitmap& e = bitmaps_[static_cast<size_t>(index)];
        // A slot whose last reference goes is emptied rather than erased, so every other index
        // into bitmaps_ stays valid. The caller's index is always set to -1, even when it was out
        // of range.
        if (e.refCount <= 1) {
            e = TIEVSharedBitmap{};
        } else {
            --e.refCount;
        }
    }
    index = -1;
}

// Empty slots are squeezed out and each index is renumbered, dead records and the template
// included. From [A, empty, B], index 2 becomes 1; an index to an empty or missing slot becomes
// -1.
void TImageEnVectModel::compactBitmaps() {
    std::vector<int> renumber(bitmaps_.size(), -1);
    std::vector<TIEVSharedBitmap> kept;
    for (size_t i = 0; i < bitmaps_.size(); ++i)
        if (!bitmaps_[i].picture.isNull()) {
            renumber[i] = static_cast<int>(kept.size());
            kept.push_back(std::move(bitmaps_[i]));
        }
    const auto fix = [&](qint32& index) {
        if (index >= 0)
            index = index < static_cast<int>(renumber.size()) ? renumber[static_cast<size_t>(index)] : -1;
    };
    for (TIEVObject& o : records_)
        fix(o.bitmapIndex);
    fix(template_.bitmapIndex);
    bitmaps_ = std::move(kept);
}

QImage TImageEnVectModel::ObjBitmap(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    // An object without a picture, or with an index outside the table, gives a null image.
    if (!o || o->bitmapIndex < 0 || o->bitmapIndex >= static_cast<int>(bitmaps_.size())) return QImage();
    return bitmaps_[static_cast<size_t>(o->bitmapIndex)].picture;
}

void TImageEnVectModel::SetObjBitmap(int hobj, const QImage& picture) {
    change(hobj, [&](TIEVObject& o) {
        releaseBitmap(o.bitmapIndex);
        if (!picture.isNull()) o.bitmapIndex = storeBitmap(picture, shareBitmaps_);
    });
}

QImage TImageEnVectModel::ObjBitmapAlpha(int hobj) const {
    const QImage picture = ObjBitmap(hobj);
    if (picture.isNull()) return QImage();
    // The alpha becomes one grey byte per pixel; a picture without an alpha channel is wholly
    // opaque, so every byte is 255.
    QImage alpha(picture.size(), QImage::Format_Grayscale8);
    if (!picture.hasAlphaChannel()) {
        alpha.fill(255);
        return alpha;
    }
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* dst = alpha.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            dst[x] = static_cast<uchar>(qAlpha(src[x]));
    }
    return alpha;
}

// The alpha is written into the shared slot, so every object that shares this picture gets it too.
// A mask of a different size, or an object without a picture, leaves everything unchanged.
void TImageEnVectModel::SetObjBitmapAlpha(int hobj, const QImage& alpha) {
    change(hobj, [&](TIEVObject& o) {
        if (o.bitmapIndex < 0 || o.bitmapIndex >= static_cast<int>(bitmaps_.size())) return;
        QImage& picture = bitmaps_[static_cast<size_t>(o.bitmapIndex)].picture;
        if (picture.isNull() || alpha.size() != picture.size()) return;
        // The mask is turned into grey bytes first, so a mask in any format gives one alpha value
        // per pixel.
        const QImage grey = alpha.convertToFormat(QImage::Format_Grayscale8);
        QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            QRgb* dst = reinterpret_cast<QRgb*>(argb.scanLine(y));
            const uchar* a = grey.constScanLine(y);
            for (int x = 0; x < argb.width(); ++x)
                dst[x] = qRgba(qRed(dst[x]), qGreen(dst[x]), qBlue(dst[x]), a[x]);
        }
        picture = argb;
    });
}

// ------------------------------------------------------------------ user data, shadow, points

QByteArray TImageEnVectModel::ObjUserData(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->userData : QByteArray();
}

void TImageEnVectModel::SetObjUserData(int hobj, const QByteArray& data) {
    change(hobj, [&](TIEVObject& o) { o.userData = data; });
}

int TImageEnVectModel::ObjUserDataLength(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? static_cast<int>(o->userData.size()) : 0;
}

void TImageEnVectModel::SetObjUserDataLength(int hobj, int length) {
    change(hobj, [length](TIEVObject& o) {
        const qsizetype old = o.userData.size();
        // A negative length gives empty data, and bytes added by growing are set to zero on the
        // next line.
        o.userData.resize(std::max(0, length));
        if (o.userData.size() > old) std::fill(o.userData.begin() + old, o.userData.end(), '\0');
    });
}

// The pointer points into records_ and stays valid only until that vector reallocates or the
// record is popped. It is null for a dead or unknown handle.
TIEVSoftShadow* TImageEnVectModel::ObjSoftShadow(int hobj) {
    TIEVObject* o = liveRecord(hobj);
    return o ? &o->softShadow : nullptr;
}

TIEVViewState* TImageEnVectModel::ObjViewState(int hobj) {
    TIEVObject* o = liveRecord(hobj);
    return o ? &o->view : nullptr;
}

TIEVPoint TImageEnVectModel::ObjPolylinePoints(int hobj, int index) const {
    const TIEVObject* o = GetObjRecord(hobj);
    // Points are returned in bitmap coordinates, mapped through the object's rectangle; an index
    // out of range gives (-1, -1).
    if (!o || index < 0 || index >= static_cast<int>(o->polyPoints.size())) return TIEVPoint{-1, -1};
    return MapPolylinePoint(*o, o->polyPoints[static_cast<size_t>(index)]);
}

int TImageEnVectModel::ObjPolylinePointsCount(int hobj) const {
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? static_cast<int>(o->polyPoints.size()) : 0;
}

void TImageEnVectModel::SetObjPolylinePoints(int hobj, const std::vector<TIEVPoint>& points) {
    change(hobj, [&](TIEVObject& o) {
        o.polyPoints.clear();
        // The rectangle starts from kEmptyBounds so that the first point defines the bounds; an
        // empty list leaves those bounds in place.
        o.rect = kEmptyBounds;
        for (const TIEVPoint& p : points)
            AddPoint(o, p);
    });
}

void TImageEnVectModel::AddPolylinePoint(int hobj, TIEVPoint p) {
    change(hobj, [p](TIEVObject& o) { AddPoint(o, p); });
}

void TImageEnVectModel::MovePolylinePoint(int hobj, int index, int dx, int dy) {
    change(hobj, [=](TIEVObject& o) {
        // The point moves in stored coordinates. Refit then keeps every other point where it is on
        // screen and fits the rectangle and the stored bounds to the new shape.
        if (index < 0 || index >= static_cast<int>(o.polyPoints.size())) return;
        TIEVPoint& p = o.polyPoints[static_cast<size_t>(index)];
        p.x = Clamp32(qint64(p.x) + dx);
        p.y = Clamp32(qint64(p.y) + dy);
        Refit(o);
    });
}

void TImageEnVectModel::DeletePolylinePoint(int hobj, int index) {
    change(hobj, [=](TIEVObject& o) {
        // A polyline keeps at least two points: deleting from one with two or fewer does nothing.
        if (o.polyPoints.size() <= 2 || index < 0 || index >= static_cast<int>(o.polyPoints.size())) return;
        o.polyPoints.erase(o.polyPoints.begin() + index);
        Refit(o);
    });
}

// bitmapPoint is taken back into stored coordinates by inverting MapPolylinePoint. With left 10,
// minX 0 and a scale of 0.5, bitmap x 30 is stored as 40, which maps back to 30. A zero scale puts
// the point at the stored minimum.
void TImageEnVectModel::InsertPolylinePoint(int hobj, int after, TIEVPoint bitmapPoint) {
    change(hobj, [=](TIEVObject& o) {
        if (after < 0 || after >= static_cast<int>(o.polyPoints.size())) return;
        const double sx = ScaleX(o);
        const double sy = ScaleY(o);
        const TIEVPoint stored{
            RoundClamp(o.polyMinX + (sx != 0.0 ? (double(bitmapPoint.x) - o.rect.left) / sx : 0.0)),
            RoundClamp(o.polyMinY + (sy != 0.0 ? (double(bitmapPoint.y) - o.rect.top) / sy : 0.0))};
        o.polyPoints.insert(o.polyPoints.begin() + after + 1, stored);
        Refit(o);
    });
}

TIEVPoint TImageEnVectModel::ObjAnglePoints(int hobj, int index) const {
    // An angle has exactly three points, indexes 0 to 2; anything else throws before any record is
    // looked at.
    if (index < 0 || index > 2) throw std::out_of_range("Invalid index");
    const TIEVObject* o = GetObjRecord(hobj);
    return o ? o->anglePoints[static_cast<size_t>(index)] : TIEVPoint{};
}

void TImageEnVectModel::SetObjAnglePoint(int hobj, int index, TIEVPoint p) {
    if (index < 0 || index > 2) throw std::out_of_range("Invalid index");
    change(hobj, [=](TIEVObject& o) { o.anglePoints[static_cast<size_t>(index)] = p; });
}

// ------------------------------------------------------------------ measuring

void TImageEnVectModel::SetMUnit(TIEUnits unit) {
    mUnit_ = unit;
    // The template takes the unit too, so rulers created afterwards use it.
    template_.rulerUnit = unit;
    emit measureSettingsChanged();
}

void TImageEnVectModel::SetFloatDigits(int v) {
    floatDigits_ = v;
    emit measureSettingsChanged();
}

void TImageEnVectModel::SetFloatPrecision(int v) {
    floatPrecision_ = v;
    emit measureSettingsChanged();
}

void TImageEnVectModel::SetMeasureScale(double scale) {
    measureScale_ = scale;
    emit measureSettingsChanged();
    emit updateRequested();
}

void TImageEnVectModel::SetMeasureDpi(double dpiX, double dpiY) {
    dpiX_ = dpiX;
    dpiY_ = dpiY;
    emit measureSettingsChanged();
    emit updateRequested();
}

double TImageEnVectModel::UnitsPerPixelX(TIEUnits unit) const {
    // Both axes share the unit and the measure scale but have their own resolution.
    return iev::UnitsPerPixel(unit, dpiX_, measureScale_);
}
double TImageEnVectModel::UnitsPerPixelY(TIEUnits unit) const {
    return iev::UnitsPerPixel(unit, dpiY_, measureScale_);
}
double TImageEnVectModel::UnitsPerPixelX() const {
    return UnitsPerPixelX(mUnit_);
}
double TImageEnVectModel::UnitsPerPixelY() const {
    return UnitsPerPixelY(mUnit_);
}

double TImageEnVectModel::TakeMeasure(double value) {
    // A value of 0 means: reuse the last measurement. Anything else becomes the new last value.
    if (value == 0.0) value = lastMeasure_;
    lastMeasure_ = value;
    return value;
}

QString TImageEnVectModel::MeasureText(double value, TIEVValType type, const QLocale& locale) const {
    return iev::MeasureText(value, type, mUnit_, floatPrecision_, floatDigits_, locale);
}

QString TImageEnVectModel::PresentMeasure(double value, TIEVValType type, const QLocale& locale) {
    // The value is taken through TakeMeasure, so a 0 passed in shows the last measurement and both
    // signals carry that value.
    const double measured = TakeMeasure(value);
    const QString text = MeasureText(measured, type, locale);
    emit measureHint(text, measured);
    emit presentMeasure(text, measured, type);
    return text;
}

// ------------------------------------------------------------------ the stream

QByteArray TImageEnVectModel::ObjectsToStream() {
    // Compacting first makes the picture indexes the objects write dense and in step with the
    // picture list.
    compactBitmaps();
    std::vector<iev::PictureOut> pictures;
    pictures.reserve(bitmaps_.size());
    for (size_t i = 0; i < bitmaps_.size(); ++i) {
        // The template's own reference to a picture is left out, so the count written holds only
        // references from objects.
        const bool templateRefers = template_.bitmapIndex == static_cast<int>(i);
        pictures.push_back(
            iev::PictureOut{&bitmaps_[i].picture, bitmaps_[i].refCount - (templateRefers ? 1 : 0)});
    }
    std::vector<iev::ObjectOut> objects;
    objects.reserve(order_.size());
    // Objects are written in drawing order, each with its handle; dead records are never written.
    for (int h : order_)
        objects.push_back(iev::ObjectOut{h, &records_[static_cast<size_t>(h)]});
    return iev::EncodeObjectStream(measureScale_, pictures, objects);
}

void TImageEnVectModel::WriteObjectsToStream(QIODevice& stream) {
    const QByteArray data = ObjectsToStream();
    // A short write throws, with the device's error text in the message.
    if (stream.write(data) != data.size())
        throw std::runtime_error("the object stream could not be written: " +
                                 stream.errorString().toStdString());
}

iev::ParseDefaults TImageEnVectModel::parseDefaults() const {
    iev::ParseDefaults d;
    // Records from a stream start from a default record with the model's current unit and fall
    // back to the template's font, or to the default font when the template has none.
    d.base = TIEVObject{};
    d.base.rulerUnit = mUnit_;
    d.templateFont = template_.font.value_or(DefaultLogFont());
    return d;
}

bool TImageEnVectModel::ReadObjectsFromBytes(QByteArrayView data, bool append) {
    iev::ParsedStream parsed;
    // If parsing fails, ParseObjectStream fills lastError_ and the model is left untouched; the
    // old error is cleared only after a successful parse.
    if (!iev::ParseObjectStream(data, parseDefaults(), parsed, lastError_)) return false;
    lastError_ = iev::StreamError{};
    return commitParsed(parsed, append);
}

bool TImageEnVectModel::commitParsed(iev::ParsedStream& parsed, bool append) {
    // While reading_ is set, commitPendingUndo does nothing, so RemoveAllObjects below cannot push
    // the pending auto-undo state in the middle of a load or an undo.
    reading_ = true;
    const bool savedShare = shareBitmaps_;
    // Sharing is forced on so that objects of the stream that refer to the same picture share one
    // slot through appendCopy.
    shareBitmaps_ = true;
    QImage templatePicture;
    if (template_.bitmapIndex >= 0 && template_.bitmapIndex < static_cast<int>(bitmaps_.size()))
        templatePicture = bitmaps_[static_cast<size_t>(template_.bitmapIndex)].picture;
    // The template's picture is taken out and stored again at the end. With its index released
    // here, removeAll keeps no picture, so when not appending the stream's pictures start at slot
    // 0.
    releaseBitmap(template_.bitmapIndex);
    if (!append) RemoveAllObjects();

    measureScale_ = parsed.measureScale;
    const int base = static_cast<int>(bitmaps_.size());
    for (QImage& picture : parsed.pictures)
        bitmaps_.push_back(TIEVSharedBitmap{std::move(picture), 0});
    records_.reserve(records_.size() + parsed.objects.size());
    for (TIEVObject& o : parsed.objects) {
        // appendCopy clears user data, so it is moved aside and put back on the new record
        // afterwards.
        QByteArray userData = std::move(o.userData);
        // Picture indexes in the stream count from the stream's first picture, so they are moved
        // past the slots already in the table.
        if (o.bitmapIndex >= 0) o.bitmapIndex += base;
        const int h = appendCopy(o, this);
        records_[static_cast<size_t>(h)].userData = std::move(userData);
    }
    // Pictures that no object of the stream uses are not kept.
    for (size_t i = static_cast<size_t>(base); i < bitmaps_.size(); ++i)
        if (bitmaps_[i].refCount == 0) bitmaps_[i] = TIEVSharedBitmap{};

    shareBitmaps_ = savedShare;
    // The template's picture is stored again with the caller's sharing setting, so when sharing is
    // on it may reuse an equal picture from the stream.
    if (!templatePicture.isNull()) template_.bitmapIndex = storeBitmap(templatePicture, shareBitmaps_);
    reading_ = false;
    emit measureSettingsChanged();
    emit updateRequested();
    return true;
}

bool TImageEnVectModel::ReadObjectsFromStream(QIODevice& stream, bool append) {
    const qint64 start = stream.pos();
    // peek reads without moving the position, so a stream that is rejected here is left where it
    // was.
    const QByteArray head = stream.peek(8);
    if (!iev::LooksLikeObjectStream(head)) {
        lastError_ =
            iev::StreamError{0, false, QStringLiteral("not an IEV object stream of version 49 to 84")};
        return false;
    }
    if (head.size() < 8) {
        lastError_ =
            iev::StreamError{head.size(), false, QStringLiteral("the stream ends inside its header")};
        return false;
    }
    // Bytes 4 to 7 of the header hold the stream's total length as a little-endian int32, header
    // included, so anything below 8 cannot be right.
    const qint32 length = qFromLittleEndian<qint32>(head.constData() + 4);
    if (length < 8) {
        lastError_ = iev::StreamError{4, false, QStringLiteral("the stream claims %1 bytes").arg(length)};
        return false;
    }
    // Only a device with random access can report its size, so the claimed length is checked
    // against the bytes left only for such a device.
    if (!stream.isSequential() && length > stream.size() - start) {
        lastError_ = iev::StreamError{4, false,
                                      QStringLiteral("the stream claims %1 bytes, %2 are there")
                                          .arg(length)
                                          .arg(stream.size() - start)};
        return false;
    }
    // A sequential device cannot say how much is there: read it in pieces, so that a claimed
    // length of gigabytes costs no more memory than the bytes that really arrive.
    QByteArray data;
    // Pieces of 1 MiB at most. A device that ends early stops the loop, and the short data goes to
    // the parser, which reports the error.
    constexpr qint64 kPiece = qint64(1) << 20;
    while (data.size() < length) {
        const QByteArray piece = stream.read(std::min<qint64>(kPiece, length - data.size()));
        if (piece.isEmpty()) break;
        data.append(piece);
    }
    if (ReadObjectsFromBytes(data, append)) return true;
    // On failure a device with random access goes back to where the stream began; a sequential one
    // stays past the bytes it read.
    if (!stream.isSequential()) stream.seek(start);
    return false;
}

bool TImageEnVectModel::IsObjectStream(QIODevice& stream) {
    // peek leaves the stream's position unchanged.
    return iev::LooksLikeObjectStream(stream.peek(4));
}

files::Result TImageEnVectModel::SaveObjectsToFile(const QString& fileName) {
    // An empty file name writes nothing and still reports success.
    if (fileName.isEmpty()) return files::Result::success();
    return files::writeAtomic(fileName, ObjectsToStream());
}

bool TImageEnVectModel::LoadObjectsFromFile(const QString& fileName, bool append) {
    // Unlike saving, loading with an empty name fails and sets lastError_.
    if (fileName.isEmpty()) {
        lastError_ = iev::StreamError{0, false, QStringLiteral("no file name")};
        return false;
    }
    QByteArray data;
    const files::Result r = files::readAll(fileName, data);
    if (!r) {
        lastError_ = iev::StreamError{0, false, r.message};
        return false;
    }
    return ReadObjectsFromBytes(data, append);
}

// ------------------------------------------------------------------ undo and change notification

void TImageEnVectModel::pushUndoState(const QByteArray& state) {
    // With a limit of 0 or less no state is kept. Otherwise the oldest states go until there is
    // room for one more: with a limit of 3 and 3 states stored, the oldest is dropped and the
    // stack holds 3 again.
    if (undoLimit_ <= 0) return;
    while (!undo_.empty() && static_cast<int>(undo_.size()) >= undoLimit_)
        undo_.erase(undo_.begin());
    undo_.push_back(state);
    emit undoSaved();
}

void TImageEnVectModel::SaveObjectsState() {
    if (undoLimit_ <= 0) return;
    pushUndoState(ObjectsToStream());
}

void TImageEnVectModel::RestoreObjectsState(int n) {
    // n counts back from the newest state, so 0 restores the latest. The state stays on the stack.
    if (n < 0 || static_cast<int>(undo_.size()) <= n) return;
    // The pending auto-undo state is dropped first, so the restore cannot commit it to the stack.
    pendingUndo_.reset();
    const QByteArray state = undo_[undo_.size() - 1 - static_cast<size_t>(n)];
    ReadObjectsFromBytes(state, false);
}

void TImageEnVectModel::DiscardLastObjectsUndo() {
    if (!undo_.empty()) undo_.pop_back();
}

void TImageEnVectModel::ClearObjectsUndo() {
    undo_.clear();
    pendingUndo_.reset();
}

void TImageEnVectModel::takeAutoStateNow() {
    // A state taken when the interaction began is used before a fresh one, since it shows the
    // objects as they were before the interaction started. In shared mode the state is sent out by
    // signal instead of going on this model's stack.
    if (pendingUndo_) {
        commitPendingUndo();
    } else if (undoMode_ == ieumShared) {
        emit sharedUndoStateTaken(ObjectsToStream());
    } else {
        SaveObjectsState();
    }
}

void TImageEnVectModel::commitPendingUndo() {
    // Does nothing with no pending state, or while a stream is being read.
    if (!pendingUndo_ || reading_) return;
    const QByteArray state = std::move(*pendingUndo_);
    pendingUndo_.reset();
    if (undoMode_ == ieumShared) {
        emit sharedUndoStateTaken(state);
    } else {
        pushUndoState(state);
    }
}

void TImageEnVectModel::TakeAutoUndoState() {
    // Takes the snapshot at the start of an interaction. It is committed only if NotifyChanging or
    // NotifyChanged follows, and DropUnneededAutoUndoState discards it otherwise; without
    // auto-undo, or with a limit of 0 outside shared mode, no snapshot is taken.
    changed_ = false;
    pendingUndo_.reset();
    if (autoUndo_ && (undoMode_ == ieumShared || undoLimit_ > 0)) pendingUndo_ = ObjectsToStream();
}

void TImageEnVectModel::DropUnneededAutoUndoState() {
    // The snapshot is kept only when a change was recorded since TakeAutoUndoState.
    if (changed_) commitPendingUndo();
    pendingUndo_.reset();
}

void TImageEnVectModel::NotifyChanging() {
    commitPendingUndo();
    // vectorialChanged fires once per run of changes; NotifyChanged clears notified_, so the next
    // NotifyChanging fires it again.
    if (notified_) return;
    notified_ = true;
    emit vectorialChanged();
}

void TImageEnVectModel::NotifyChanged() {
    commitPendingUndo();
    // changed_ tells DropUnneededAutoUndoState that the snapshot is needed.
    changed_ = true;
    notified_ = false;
    emit vectorialChanged();
}

#include "moc_imageenvectmodel.cpp" // moc's code for imageenvectmodel.h, compiled with this file
