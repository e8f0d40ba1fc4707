// The vector view's mouse: its modes and the state machine that creates, selects, moves and
// resizes objects and edits polylines.
#include "vectorlayer/view/imageenvect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QMouseEvent>

#include "vectorlayer/measure.h"
#include "vectorlayer/view/imageenvectdraw.h"

using namespace ievview;

// ---- modes

void TImageEnVect::SetMouseInteractVt(TIEMouseInteractVt value) {
    // Setting the same value again returns early, so no interaction is ended and the hint is not
    // reset.
    if (value == mouseVt_) return;
    // Any half-built polyline or angle, drag or text edit is ended before the mode changes.
    EndInteraction();
    // Of the items that value adds to the old mode, the first in this list becomes the only mode,
    // with only the unstamp flag carried over. Example: old miObjectSelect, new miObjectSelect |
    // miPutBox gives miPutBox. If value adds nothing new, it is stored as given.
    static constexpr TIEMouseInteractVtItem kOrder[] = {
        miArea,        miLineLen,  miPutLine,           miPutLineLabel, miPutBox,  miPutEllipse,
        miPutBitmap,   miPutText,  miPutMemo,           miObjectSelect, miDragLen, miPutRuler,
        miPutPolyLine, miPutAngle, miPutExtendedObject, miEditPolyline};
    const TIEMouseInteractVt old = mouseVt_;
    unsigned found = 0;
    for (TIEMouseInteractVtItem item : kOrder)
        if ((value & item) && !(old & item)) {
            found = item;
            break;
        }
    mouseVt_ = found ? (found | (value & miUnStampMode)) : value;
    // A vector drawing or selecting mode clears the base view's mouse modes; the two measure modes
    // leave them on.
    if (found && found != miArea && found != miLineLen) ImageView::setMouseInteract({});
    model_.ResetLastMeasure();
    // Measuring an area or a line length shows its hint at once, in the middle of the view.
    hintVisible_ = mouseVt_ & (miArea | miLineLen);
    if (hintVisible_)
        refreshMeasureHint(viewport()->rect().center());
    else
        viewport()->update();
    if ((old & miEditPolyline) || found == miEditPolyline) viewport()->update();
}

// A non-empty base mode ends any vector interaction and keeps only the measure and unstamp flags,
// so vector modes and base modes do not both act on the mouse. An empty mode set leaves mouseVt_
// as it is.
void TImageEnVect::setMouseInteract(imageview::MouseInteract modes) {
    if (modes) {
        EndInteraction();
        mouseVt_ &= (miArea | miLineLen | miUnStampMode);
    }
    ImageView::setMouseInteract(modes);
}

// Stops a text edit and clears all press and drag state. For a polyline or angle under
// construction, only the handle is dropped; the object added at its first click is not removed
// here.
void TImageEnVect::EndInteraction() {
    StopTextEdit();
    if (drawing_ == iekPOLYLINE || drawing_ == iekANGLE) building_ = IEV_NO_OBJECT;
    drawing_ = 0;
    grip_ = gripNone;
    buttonDown_ = false;
    areaSelecting_ = false;
    anglePoint_ = 0;
    viewport()->update();
}

void TImageEnVect::resizeEvent(QResizeEvent* event) {
    ImageView::resizeEvent(event);
    // A drag, grip or text edit is ended on resize, because its stored view positions no longer
    // match the image.
    if (drawing_ || grip_ || editing_ >= 0) EndInteraction();
}

// The order of tests decides when several flags are set. miDragLen maps to a line so it shares the
// rubber-band path. 0 means no drag-created kind, which leaves polylines, angles, selection and
// polyline editing to their own branches.
int TImageEnVect::drawingKindOfMode() const {
    if (mouseVt_ & miPutLine) return iekLINE;
    if (mouseVt_ & miPutLineLabel) return iekLINELABEL;
    if (mouseVt_ & miPutRuler) return iekRULER;
    if (mouseVt_ & miPutBox) return iekBOX;
    if (mouseVt_ & miPutEllipse) return iekELLIPSE;
    if (mouseVt_ & miPutBitmap) return iekBITMAP;
    if (mouseVt_ & miPutText) return iekTEXT;
    if (mouseVt_ & miPutMemo) return iekMEMO;
    if (mouseVt_ & miDragLen) return iekLINE;
    if (mouseVt_ & miPutExtendedObject) return iekEXTENDED;
    return 0;
}

// ---- hit tests

int TImageEnVect::FindObjectAt(QPoint viewPoint, bool selectableOnly) const {
    // Walks from the top of the drawing order down and keeps the smallest ObjectDistance. No
    // distance limit is applied here. IEV_ALL_OBJECTS is returned when no object passes the
    // filters.
    int best = IEV_ALL_OBJECTS;
    double bestDistance = std::numeric_limits<double>::max();
    // With layers in use, only objects on the layer under the mouse can be hit.
    const int mouseLayer = layersInUse() ? layers().layerAt(viewToBitmapF(viewPoint)) : 0;
    for (int i = model_.ObjectCount() - 1; i >= 0; --i) {
        const int h = model_.ObjectAtDrawIndex(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive || !(o->style & ievsVisible)) continue;
        if (selectableOnly && !(o->style & ievsSelectable)) continue;
        if (layersInUse() && o->layer != mouseLayer) continue;
        if (!objectInView(h)) continue;
        const QPointF b = layersInUse() ? viewToLayer(o->layer, viewPoint) : viewToBitmapF(viewPoint);
        // The view point is taken to a whole image pixel before measuring.
        const double d = ObjectDistance(model_, h, QPointF(std::floor(b.x()), std::floor(b.y())));
        if (d < bestDistance) { // the top one wins a tie, as it is seen first
            bestDistance = d;
            best = h;
        }
    }
    return best;
}

// ---- mouse

QPoint TImageEnVect::heldInImage(QPoint b) const {
    // Clamps a bitmap point into layer 0's image. Example: in a 640 by 480 image, (700, -5)
    // becomes (639, 0). A null image leaves the point unchanged.
    const QImage& img = layers().layer(0).image;
    if (img.isNull()) return b;
    return QPoint(std::clamp(b.x(), 0, img.width() - 1), std::clamp(b.y(), 0, img.height() - 1));
}

QPoint TImageEnVect::bitmapAt(QPoint v) const {
    return heldInImage(viewToBitmap(v));
}

void TImageEnVect::deselectOthers(int keep) {
    // The handles are collected first, because DeselectObj changes the list that SelectedCount and
    // SelObjects walk. Passing IEV_NO_OBJECT as keep deselects every object.
    std::vector<int> others;
    for (int i = 0; i < model_.SelectedCount(); ++i)
        if (model_.SelObjects(i) != keep) others.push_back(model_.SelObjects(i));
    for (int h : others) {
        emit userDeselectObject(h);
        model_.DeselectObj(h);
    }
}

// With no hit, the selection is cleared unless Shift is held. On an already selected object, with
// deferring asked for, the choice waits for the release so a drag can move the whole selection.
// Otherwise the hit is selected (alone unless Shift), or toggled off with Shift, or kept as the
// only selection.
void TImageEnVect::clickSelect(bool shift, bool deferIfSelected) {
    const int h = FindObjectAt(dragStart_, true);
    if (h < 0) {
        if (!shift) deselectOthers(IEV_NO_OBJECT);
        return;
    }
    if (model_.IsObjSelected(h) && deferIfSelected) {
        deferSelect_ = true;
        return;
    }
    if (!model_.IsObjSelected(h)) {
        if (!shift) deselectOthers(IEV_NO_OBJECT);
        model_.SelectObj(h);
        emit userSelectObject(h);
    } else if (shift) {
        emit userDeselectObject(h);
        model_.DeselectObj(h);
    } else {
        deselectOthers(h);
    }
}

// Each selected object's rectangle at the press is kept; resizing and the Ctrl line constraint
// measure from it rather than from the shape changed by the drag.
void TImageEnVect::startGripDrag() {
    for (int i = 0; i < model_.SelectedCount(); ++i)
        if (TIEVViewState* vs = model_.ObjViewState(model_.SelObjects(i)))
            vs->mouseDownRect = model_.GetObjRecord(model_.SelObjects(i))->rect;
}

void TImageEnVect::mousePressEvent(QMouseEvent* event) {
    // The base view sees every button first; only the left button drives vector editing.
    ImageView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Per-press state is reset here; mouseMoved_, objectsMoved_ and deferSelect_ are read again on
    // release.
    dragStart_ = event->position().toPoint();
    currentEnd_ = dragStart_;
    applied_ = QPoint();
    mouseMoved_ = false;
    objectsMoved_ = false;
    dragNotified_ = false;
    deferSelect_ = false;
    buttonDown_ = true;
    StopTextEdit();
    // The undo state is taken at each press except those adding points to a polyline or angle
    // under construction, so the whole shape stays one undo step.
    if (drawing_ != iekPOLYLINE && drawing_ != iekANGLE) model_.TakeAutoUndoState();
    const QPoint b = bitmapAt(dragStart_);

    // Kinds created by dragging only remember their kind here; finishCreation makes the object on
    // release.
    if (const int kind = drawingKindOfMode()) {
        drawing_ = kind;
        return;
    }
    // An angle takes three clicks. The first adds the object from the template, with points 1 and
    // 2 unset, and turns on tracking so the rubber band follows the mouse. Each later click fills
    // the next point; Ctrl constrains it against the previous point. Double-clicks are ignored in
    // this mode.
    if ((mouseVt_ & miPutAngle) && !dbl) {
        if (drawing_ != iekANGLE) {
            model_.SetObjKind(IEV_TEMPLATE, iekANGLE);
            model_.SetObjAnglePoint(IEV_TEMPLATE, 0, TIEVPoint{b.x(), b.y()});
            model_.SetObjAnglePoint(IEV_TEMPLATE, 1, TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint});
            model_.SetObjAnglePoint(IEV_TEMPLATE, 2, TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint});
            building_ = model_.AddNewObject();
            model_.DeselectAllObjs();
            drawing_ = iekANGLE;
            anglePoint_ = 1;
            viewport()->setMouseTracking(true);
            return;
        }
        const TIEVPoint prev = model_.ObjAnglePoints(building_, anglePoint_ - 1);
        const QPoint q = ctrl ? ConstrainAngle(b, QPoint(prev.x, prev.y)) : b;
        model_.SetObjAnglePoint(building_, anglePoint_, TIEVPoint{q.x(), q.y()});
        if (anglePoint_ == 1) {
            anglePoint_ = 2;
            return;
        }
        const TIEVPoint p0 = model_.ObjAnglePoints(building_, 0), p1 = model_.ObjAnglePoints(building_, 1),
                        p2 = model_.ObjAnglePoints(building_, 2);
        // Half-sizes run from the vertex p1 to the larger x and y of the other two points.
        // Example: p0 (10,50), p1 (30,20), p2 (60,40) give hw 30 and hh 30, so the rectangle is
        // (0,-10,60,50).
        const int hw = std::abs(std::max(p0.x, p2.x) - p1.x), hh = std::abs(std::max(p0.y, p2.y) - p1.y);
        const TIEVRect r{p1.x - hw, p1.y - hh, p1.x + hw, p1.y + hh};
        model_.SetObjRect(building_, r);
        model_.SetObjRect(IEV_TEMPLATE, r);
        model_.SelectObj(building_);
        model_.NotifyChanged();
        emit newObject(building_);
        building_ = IEV_NO_OBJECT;
        drawing_ = 0;
        anglePoint_ = 0;
        viewport()->setMouseTracking(false);
        return;
    }
    // The first click adds a polyline with one point. Later clicks append points, constrained by
    // Ctrl against the last one. A double-click reaches here again through mouseDoubleClickEvent,
    // appends its point and finishes.
    if (mouseVt_ & miPutPolyLine) {
        if (drawing_ != iekPOLYLINE) {
            drawing_ = iekPOLYLINE;
            model_.SetObjPolylinePoints(IEV_TEMPLATE, {});
            model_.SetObjKind(IEV_TEMPLATE, iekPOLYLINE);
            building_ = model_.AddNewObject();
            model_.AddPolylinePoint(building_, TIEVPoint{b.x(), b.y()});
            model_.DeselectAllObjs();
            viewport()->setMouseTracking(true);
        } else {
            const int n = model_.ObjPolylinePointsCount(building_);
            const TIEVPoint last = model_.ObjPolylinePoints(building_, n - 1);
            const QPoint q = ctrl ? ConstrainAngle(b, QPoint(last.x, last.y)) : b;
            model_.AddPolylinePoint(building_, TIEVPoint{q.x(), q.y()});
            if (dbl) finishPolyline();
        }
        return;
    }
    // Hit tests run in view coordinates against the editPoints that paintObject stores: first a
    // vertex within 3 pixels on both axes, else a segment closer than 1.5 pixels.
    if (mouseVt_ & miEditPolyline) {
        polyPoint_ = polySegment_ = -1;
        if (model_.SelectedCount() == 1 && model_.ObjKind(model_.SelObjects(0)) == iekPOLYLINE) {
            const int h = model_.SelObjects(0);
            const TIEVViewState* vs = model_.ObjViewState(h);
            const std::vector<TIEVPoint> pts = vs ? vs->editPoints : std::vector<TIEVPoint>{};
            for (size_t i = 0; i < pts.size() && polyPoint_ < 0; ++i)
                if (std::abs(pts[i].x - dragStart_.x()) <= 3 && std::abs(pts[i].y - dragStart_.y()) <= 3)
                    polyPoint_ = static_cast<int>(i);
            if (polyPoint_ < 0) {
                const size_t n = pts.size();
                // A closed polyline of more than two points also tests the wrap-around segment: 4
                // points give 4 segments closed and 3 open. With no points, the count is 0, which
                // keeps n - 1 from wrapping around as size_t.
                const size_t segs = model_.ObjPolylineClosed(h) && n > 2 ? n : (n > 0 ? n - 1 : 0);
                for (size_t i = 0; i < segs && polySegment_ < 0; ++i) {
                    const TIEVPoint s = pts[i], e = pts[(i + 1) % n];
                    if (DistanceToSegment(dragStart_, QPointF(s.x, s.y), QPointF(e.x, e.y)) < 1.5)
                        polySegment_ = static_cast<int>(i);
                }
            }
        }
        return;
    }
    if (mouseVt_ & miObjectSelect) {
        // Double-click reports the topmost selectable object, and starts a text edit only when the
        // click lies inside a text or memo (distance 0).
        if (dbl) {
            const int h = FindObjectAt(dragStart_, true);
            if (h < 0) return;
            emit objectDblClick(h);
            const TIEVObjectKind kind = model_.ObjKind(h);
            if ((kind == iekTEXT || kind == iekMEMO) && ObjectDistance(model_, h, QPointF(b)) == 0) {
                deselectOthers(h);
                if (!model_.IsObjSelected(h)) {
                    model_.SelectObj(h);
                    emit userSelectObject(h);
                }
                StartTextEdit(h);
            }
            return;
        }
        grip_ = FindGripAt(dragStart_, gripObject_);
        // With no grip, or a plain move grip that is not the centre grip, the press also selects
        // when selectOnMouseDown_ is set. The grip is looked up again because the selection, and
        // so its grips, may have changed.
        if ((grip_ == gripNone || (grip_ == gripMove && !moveByCenterGrip_)) && selectOnMouseDown_) {
            clickSelect(shift, true);
            grip_ = FindGripAt(dragStart_, gripObject_);
        }
        if (grip_ != gripNone) startGripDrag();
    }
}

void TImageEnVect::mouseDoubleClickEvent(QMouseEvent* event) {
    // The next move event is dropped; the press itself runs as a double-click press.
    ignoreNextMove_ = true;
    mousePressEvent(event);
}

void TImageEnVect::finishPolyline() {
    // Does nothing unless a polyline is under construction. The state is cleared before newObject
    // is emitted, so handlers see no drawing in progress.
    if (building_ < 0) return;
    model_.SetObjRect(IEV_TEMPLATE, model_.GetObjRect(building_));
    model_.SelectObj(building_);
    model_.NotifyChanged();
    const int h = building_;
    building_ = IEV_NO_OBJECT;
    drawing_ = 0;
    viewport()->setMouseTracking(false);
    emit newObject(h);
}

void TImageEnVect::mouseMoveEvent(QMouseEvent* event) {
    ImageView::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    if (ignoreNextMove_) {
        ignoreNextMove_ = false;
        return;
    }
    // Repeated events at the same position are skipped.
    if (pos == lastMove_) return;
    lastMove_ = pos;
    if (mouseVt_ & (miArea | miLineLen)) refreshMeasureHint(pos);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool held = event->buttons() & Qt::LeftButton;
    // mouseMoved_ is set by any held move away from the press point and is cleared only at the
    // next press.
    if (held && pos != dragStart_) mouseMoved_ = true;
    // The end is clamped into the image and mapped back, so rubber bands stop at the image edge.
    currentEnd_ = bitmapToView(bitmapAt(pos));
    if (held && drawing_ && drawing_ != iekPOLYLINE && drawing_ != iekANGLE) {
        if (ctrl && (drawing_ == iekLINE || drawing_ == iekLINELABEL || drawing_ == iekRULER))
            currentEnd_ = bitmapToView(ConstrainAngle(bitmapAt(pos), bitmapAt(dragStart_)));
        // Ctrl makes the ellipse a circle on the larger offset. Example: an offset of (30,-12)
        // becomes (30,-30).
        if (ctrl && drawing_ == iekELLIPSE) {
            const QPoint d = currentEnd_ - dragStart_;
            const int m = std::max(std::abs(d.x()), std::abs(d.y()));
            currentEnd_ = dragStart_ + QPoint(d.x() < 0 ? -m : m, d.y() < 0 ? -m : m);
        }
        if (mouseVt_ & miDragLen) {
            // Dividing by the zoom gives units per view pixel, because DragLength works on view
            // points. Example: 0.5 units per image pixel at zoom 2 gives 0.25.
            const double ux = model_.UnitsPerPixelX() / viewGeometry().factor();
            const double uy = model_.UnitsPerPixelY() / viewGeometry().factor();
            hintText_ = model_.PresentMeasure(iev::DragLength(dragStart_, currentEnd_, ux, uy), ievtLENGTH);
            hintAt_ = pos;
            hintVisible_ = true;
        }
        viewport()->update();
        return;
    }
    // Dragging with the button held in polyline mode adds a point at every move, drawing freehand.
    if (held && drawing_ == iekPOLYLINE) {
        model_.AddPolylinePoint(building_, TIEVPoint{bitmapAt(pos).x(), bitmapAt(pos).y()});
        return;
    }
    if (held && grip_ != gripNone) {
        // NotifyChanging is sent once per drag, on its first move.
        if (!dragNotified_) {
            model_.NotifyChanging();
            dragNotified_ = true;
        }
        const double f = viewGeometry().factor();
        QPoint end = pos;
        const TIEVObject* go = model_.GetObjRecord(gripObject_);
        // With Ctrl on a line, ruler or labelled line end grip, the mouse position is replaced by
        // one taken from ConstrainAngle around the opposite end's position at the press.
        if (ctrl && go && (go->kind == iekLINE || go->kind == iekRULER || go->kind == iekLINELABEL) &&
            (grip_ == gripStart || grip_ == gripEnd)) {
            const TIEVRect r = go->view.mouseDownRect;
            const QPoint anchor = grip_ == gripStart ? QPoint(r.right, r.bottom) : QPoint(r.left, r.top);
            const QPoint moved = (grip_ == gripStart ? QPoint(r.left, r.top) : QPoint(r.right, r.bottom)) +
                                 QPoint(int(std::lround((pos.x() - dragStart_.x()) / f)),
                                        int(std::lround((pos.y() - dragStart_.y()) / f)));
            const QPoint c = ConstrainAngle(moved, anchor) -
                             (moved - QPoint(int(std::lround((pos.x() - dragStart_.x()) / f)),
                                             int(std::lround((pos.y() - dragStart_.y()) / f))));
            end =
                dragStart_ + QPoint(int(std::lround((c.x() - (grip_ == gripStart ? r.left : r.right)) * f)),
                                    int(std::lround((c.y() - (grip_ == gripStart ? r.top : r.bottom)) * f)));
        }
        // The whole offset since the press is rounded to image pixels, and only what has not yet
        // been applied is used. This keeps rounding from drifting. Example at zoom 2: moves of +3
        // and then +5 view pixels give totals of 2 and 3 (lround rounds halves away from zero), so
        // the steps are 2 and then 1.
        const QPoint total(int(std::lround((end.x() - dragStart_.x()) / f)),
                           int(std::lround((end.y() - dragStart_.y()) / f)));
        const QPoint step = total - applied_;
        applied_ = total;
        if (step.isNull()) return;
        std::vector<int> selected;
        for (int i = 0; i < model_.SelectedCount(); ++i)
            selected.push_back(model_.SelObjects(i));
        for (int h : selected) {
            int dx = step.x(), dy = step.y();
            // The callback receives each object's grip and step before the change is made.
            if (OnObjectMoveResize) OnObjectMoveResize(this, h, grip_, dx, dy);
            const TIEVStyle style = model_.ObjStyle(h);
            // Only sizeable objects respond to the resize and angle grips between gripStart and
            // gripAngle2. An angle-point grip moves just that point, and only if it is set.
            if ((style & ievsSizeable) && grip_ >= gripStart && grip_ <= gripAngle2 && grip_ != gripMove) {
                if (grip_ >= gripAngle0) {
                    const TIEVPoint q = model_.ObjAnglePoints(h, grip_ - gripAngle0);
                    if (AngleSet(q))
                        model_.SetObjAnglePoint(h, grip_ - gripAngle0, TIEVPoint{q.x + dx, q.y + dy});
                } else {
                    const TIEVViewState* vs = model_.ObjViewState(h);
                    // The aspect ratio is kept when the object asks for it or Alt is held.
                    const bool keep = model_.ObjAspectRatio(h) || (event->modifiers() & Qt::AltModifier);
                    // Resizing works on the rectangle as given, so that a line's ends stay its ends.
                    TIEVObject copy = *model_.GetObjRecord(h);
                    model_.SetObjRect(
                        h, ResizeByGrip(copy.rect, grip_, dx, dy, keep, vs ? vs->mouseDownRect : copy.rect));
                }
                objectsMoved_ = true;
            } else if ((style & ievsMoveable) && grip_ == gripMove) {
                TIEVRect r = model_.GetObjRect(h);
                model_.SetObjRect(h, TIEVRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
                if (model_.ObjKind(h) == iekANGLE)
                    for (int k = 0; k < 3; ++k) {
                        const TIEVPoint q = model_.ObjAnglePoints(h, k);
                        if (AngleSet(q)) model_.SetObjAnglePoint(h, k, TIEVPoint{q.x + dx, q.y + dy});
                    }
                objectsMoved_ = true;
            }
        }
        viewport()->update();
        return;
    }
    // Dragging a polyline vertex uses the same rounded, incremental step as grip drags.
    if (held && (mouseVt_ & miEditPolyline) && polyPoint_ >= 0 && model_.SelectedCount() == 1) {
        const double f = viewGeometry().factor();
        const QPoint total(int(std::lround((pos.x() - dragStart_.x()) / f)),
                           int(std::lround((pos.y() - dragStart_.y()) / f)));
        const QPoint step = total - applied_;
        applied_ = total;
        if (!step.isNull()) {
            if (!dragNotified_) {
                model_.NotifyChanging();
                dragNotified_ = true;
            }
            model_.MovePolylinePoint(model_.SelObjects(0), polyPoint_, step.x(), step.y());
            objectsMoved_ = true;
        }
        return;
    }
    // Rubber-band selection. Without Shift, the selection is cleared and rebuilt at every move, so
    // shrinking the band drops objects; with Shift it only grows.
    if (held && (mouseVt_ & miObjectSelect) && grip_ == gripNone) {
        areaSelecting_ = true;
        if (!(event->modifiers() & Qt::ShiftModifier)) model_.DeselectAllObjs();
        const QPoint a = viewToBitmap(dragStart_), b = viewToBitmap(pos);
        model_.SelectObjsInRect(IEV_ALL_OBJECTS, a.x(), a.y(), b.x(), b.y());
        emit selectObject();
        viewport()->update();
        return;
    }
    // Without a button held, a polyline or angle under construction repaints its rubber line.
    // Otherwise the hover callback gets the object under the mouse, and the cursor follows any
    // grip there.
    if (!held) {
        if (drawing_ == iekPOLYLINE || drawing_ == iekANGLE) {
            viewport()->update();
            return;
        }
        if (OnObjectOver) OnObjectOver(this, FindObjectAt(pos, false));
        int h = IEV_NO_OBJECT;
        const int g = (mouseVt_ & miObjectSelect) ? FindGripAt(pos, h) : gripNone;
        switch (g) {
        case gripStart:
        case gripEnd:
            viewport()->setCursor(Qt::SizeFDiagCursor);
            break;
        case gripRightTop:
        case gripLeftBottom:
        case gripAngle0:
        case gripAngle1:
        case gripAngle2:
            viewport()->setCursor(Qt::SizeBDiagCursor);
            break;
        case gripLeft:
        case gripRight:
            viewport()->setCursor(Qt::SizeHorCursor);
            break;
        case gripTop:
        case gripBottom:
            viewport()->setCursor(Qt::SizeVerCursor);
            break;
        case gripMove:
            viewport()->setCursor(Qt::SizeAllCursor);
            break;
        default:
            viewport()->unsetCursor();
            break;
        }
    }
}

void TImageEnVect::finishCreation(QPoint viewEnd, bool movedMouse) {
    const int kind = drawing_;
    // In unstamp mode a click without a drag creates nothing.
    if ((mouseVt_ & miUnStampMode) && !movedMouse) return;
    const QPoint a = bitmapAt(dragStart_);
    TIEVRect r;
    if (movedMouse) {
        const QPoint b = bitmapAt(viewEnd);
        r = TIEVRect{a.x(), a.y(), b.x(), b.y()};
    } else {
        const TIEVRect t = model_.GetObjRect(IEV_TEMPLATE);
        r = TIEVRect{a.x(), a.y(), a.x() + (t.right - t.left), a.y() + (t.bottom - t.top)};
    }
    if (mouseVt_ & miDragLen) {
        // The length to where the button came up (one pixel diagonal for a click); the hint goes.
        const double ux = model_.UnitsPerPixelX() / viewGeometry().factor();
        const double uy = model_.UnitsPerPixelY() / viewGeometry().factor();
        model_.PresentMeasure(iev::DragLength(dragStart_, movedMouse ? viewEnd : dragStart_, ux, uy),
                              ievtLENGTH);
        hintVisible_ = false;
        viewport()->update();
        emit dragLenEnd(model_.LastMeasuredValue());
        return;
    }
    // The object is built from the template, which takes the kind and rectangle first.
    model_.SetObjKind(IEV_TEMPLATE, static_cast<TIEVObjectKind>(kind));
    model_.SetObjRect(IEV_TEMPLATE, r);
    model_.NotifyChanging();
    const int h = model_.AddNewObject();
    model_.DeselectAllObjs();
    emit newObject(h);
    model_.SelectObj(h);
    if (kind == iekTEXT || kind == iekMEMO)
        StartTextEdit(h); // its end sends the change notification
    else
        model_.NotifyChanged();
}

void TImageEnVect::mouseReleaseEvent(QMouseEvent* event) {
    ImageView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    buttonDown_ = false;
    if (mouseVt_ & (miArea | miLineLen)) refreshMeasureHint(pos);
    // Polylines and angles stay under construction across releases.
    if (drawing_ == iekPOLYLINE || drawing_ == iekANGLE) return;
    if (drawing_) {
        // After a drag, currentEnd_ already holds the clamped, constrained end.
        finishCreation(mouseMoved_ ? currentEnd_ : pos, mouseMoved_);
    } else if (grip_ != gripNone && !(grip_ == gripMove && !mouseMoved_)) {
        for (int i = 0; i < model_.SelectedCount(); ++i) {
            const int h = model_.SelObjects(i);
            if (!IsPointToPointKind(model_.ObjKind(h))) {
                const TIEVRect r = model_.GetObjRect(h);
                model_.SetObjRect(h, TIEVRect{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                              std::max(r.left, r.right), std::max(r.top, r.bottom)});
            }
        }
        if (objectsMoved_) model_.NotifyChanged();
    }
    // A click without a drag selects on release when the press deferred it or selection on mouse
    // down is off. A click on a polyline vertex does not select.
    if (!mouseMoved_ && (mouseVt_ & (miObjectSelect | miEditPolyline)) &&
        (deferSelect_ || !selectOnMouseDown_) && !(mouseVt_ & miEditPolyline && polyPoint_ >= 0)) {
        clickSelect(event->modifiers() & Qt::ShiftModifier, false);
    }
    if ((mouseVt_ & miEditPolyline) && model_.SelectedCount() == 1) {
        const int h = model_.SelObjects(0);
        // Ctrl-click on a vertex deletes it while more than two points exist. A click on a segment
        // inserts a point there at the clamped image position.
        if (ctrl && polyPoint_ >= 0 && !mouseMoved_ && model_.ObjPolylinePointsCount(h) > 2) {
            model_.NotifyChanging();
            model_.DeletePolylinePoint(h, polyPoint_);
            model_.NotifyChanged();
        } else if (polySegment_ >= 0 && !mouseMoved_) {
            const QPoint b = bitmapAt(pos);
            model_.NotifyChanging();
            model_.InsertPolylinePoint(h, polySegment_, TIEVPoint{b.x(), b.y()});
            model_.NotifyChanged();
        } else if (objectsMoved_) {
            model_.NotifyChanged();
        }
    }
    drawing_ = 0;
    grip_ = gripNone;
    areaSelecting_ = false;
    polyPoint_ = polySegment_ = -1;
    // objectClick is emitted for any visible object under the mouse, selectable or not.
    if (mouseVt_ & miObjectSelect) {
        const int h = FindObjectAt(pos, false);
        if (h >= 0) emit objectClick(h);
    }
    // Pairs with the TakeAutoUndoState call at the press.
    model_.DropUnneededAutoUndoState();
    viewport()->update();
}
