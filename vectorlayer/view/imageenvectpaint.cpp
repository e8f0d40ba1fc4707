// The vector view's painting: every kind of object over the image or into it, the rubber bands.
#include "vectorlayer/view/imageenvect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "vectorlayer/measure.h"
#include "vectorlayer/memoattribute.h"
#include "vectorlayer/view/imageenvectdraw.h"

using namespace ievview;

void TImageEnVect::paintOverLayer(QPainter& painter, int layer, const QRect& area) {
    // Without layers, every object is painted in paintOverImage instead.
    if (!layersInUse()) return;
    Target t;
    paintObjects(painter, layer, false, t, area);
}

void TImageEnVect::paintOverImage(QPainter& painter, const QRect& area) {
    // While the left button is down, fastDrawing_ is set and the timer restarted; paintObjects
    // draws without antialiasing while it is set.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        fastDrawing_ = true;
        fastTimer_.start();
    }
    // The order sets the stacking: objects, then grips, rubber band and measure hint on top. The
    // text editor is placed last.
    if (!layersInUse()) {
        Target t;
        paintObjects(painter, 0, true, t, area);
    }
    paintGrips(painter);
    paintRubberBand(painter);
    paintMeasureHint(painter);
    placeTextEditor();
}

// Draws in ascending draw index, so later objects cover earlier ones, the reverse of
// FindObjectAt's search. Each object gets its own save and restore. OnBeforeDrawObject can set
// handled to replace the built-in painting. OnAfterDrawObject is always called, and the flag it
// sets is not read.
void TImageEnVect::paintObjects(QPainter& p, int layer, bool allLayers, const Target& t,
                                const QRect& visible) {
    if (model_.ObjectsHidden()) return;
    Q_UNUSED(visible);
    for (int i = 0; i < model_.ObjectCount(); ++i) {
        const int h = model_.ObjectAtDrawIndex(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive) continue;
        if (!allLayers && o->layer != layer) continue;
        if (!(o->style & ievsVisible)) continue;
        // On screen, objects outside the view are skipped; into a bitmap, every object is drawn.
        if (!t.intoBitmap && !objectInView(h)) continue;
        p.save();
        // Into a bitmap the target's flag decides; on screen it is the view's setting, turned off
        // while fastDrawing_ is set.
        const bool aa = t.intoBitmap ? t.antialias : antialias_ && !fastDrawing_;
        p.setRenderHint(QPainter::Antialiasing, aa);
        p.setRenderHint(QPainter::TextAntialiasing, aa);
        bool handled = false;
        const QRect dest = t.intoBitmap ? QRect() : viewport()->rect();
        if (OnBeforeDrawObject) OnBeforeDrawObject(this, h, p, dest, t.intoBitmap, handled);
        if (!handled) {
            // The effects path gets the whole target device when drawing into a bitmap, and the
            // viewport on screen.
            if (needsEffects(*o, t))
                paintWithEffects(p, h, t,
                                 t.intoBitmap
                                     ? QRect(QPoint(), QSize(p.device()->width(), p.device()->height()))
                                     : viewport()->rect());
            else
                paintObject(p, h, t);
        }
        if (OnAfterDrawObject) {
            bool after = false;
            OnAfterDrawObject(this, h, p, dest, t.intoBitmap, after);
        }
        p.restore();
    }
}

void TImageEnVect::paintObject(QPainter& p, int h, const Target& t) {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const int layer = o.layer;
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(layer);
    int penWidth = ViewPenWidth(o.penWidth, zoom);
    // A highlighting box always gets a one-pixel outline.
    if (o.boxHighlight) penWidth = 1;
    const QColor penColor = ToQColor(o.penColor, o.transparency);
    // Pens wider than one pixel get round caps; a width of 0 means no outline at all.
    QPen pen(penColor, penWidth, ToQtPen(o.penStyle), penWidth > 1 ? Qt::RoundCap : Qt::SquareCap,
             Qt::MiterJoin);
    if (penWidth == 0) pen.setStyle(Qt::NoPen);
    p.setPen(pen);
    p.setBrush(QBrush(ToQColor(o.brushColor, o.transparency), ToQtBrush(o.brushStyle)));

    const QPoint a = toView(layer, QPointF(o.rect.left, o.rect.top), t);
    const QPoint b = toView(layer, QPointF(o.rect.right, o.rect.bottom), t);
    // The two corners may come in any order; the ordered rectangle serves box-like drawing, while
    // lines use a and b as they are.
    const QRect ordered = QRect(a, b).normalized();
    const QRectF rf(Centre(ordered.topLeft()), Centre(ordered.bottomRight()));

    // Only screen paints record the painted area and pen margin in view coordinates; bitmap paints
    // leave the view state alone.
    if (TIEVViewState* vs = model_.ObjViewState(h); vs && !t.intoBitmap) {
        vs->paintedArea = TIEVRect{ordered.left(), ordered.top(), ordered.right(), ordered.bottom()};
        vs->paintedMargin = penWidth;
    }

    switch (o.kind) {
    case iekLINE:
    case iekLINELABEL: {
        p.drawLine(Centre(a), Centre(b));
        const int sw = o.shapeWidth, sh = o.shapeHeight;
        // Each end shape gets its tip first and the other end second, so it points outward at both
        // ends.
        paintLineShape(p, Centre(a), Centre(b), o.beginShape, sw, sh, zoom);
        paintLineShape(p, Centre(b), Centre(a), o.endShape, sw, sh, zoom);
        if (o.kind == iekLINELABEL) {
            if (o.labelPosition == ielBegin)
                paintLineLabel(p, h, Centre(a), Centre(b), t);
            else
                paintLineLabel(p, h, Centre(b), Centre(a), t);
        }
        break;
    }
    case iekBOX:
        if (o.boxHighlight) {
            // Highlighting keeps only the brush colour's share of each channel below.
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(ToQColor(o.brushColor));
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.drawRect(QRect(ordered.topLeft(), ordered.bottomRight() + QPoint(1, 1)).adjusted(0, 0, -1, -1));
            p.restore();
            p.setBrush(Qt::NoBrush);
        }
        p.drawRect(rf);
        break;
    case iekELLIPSE:
        p.drawEllipse(rf);
        break;
    // Angles are radians. The span s - e is brought into [0, 2π) unless the arc covers a full
    // turn. Example: s 0 and e π/2 give -π/2, then 3π/2, which is 4320 sixteenths of a degree.
    case iekARC: {
        // The arc's points follow y downwards; Qt counts angles counter-clockwise with y upwards.
        const double s = o.arcStartAngle, e = o.arcEndAngle;
        double span = s - e;
        if (std::abs(e - s) >= 2 * std::numbers::pi - 1e-12)
            span = 2 * std::numbers::pi;
        else
            span =
                std::fmod(std::fmod(span, 2 * std::numbers::pi) + 2 * std::numbers::pi, 2 * std::numbers::pi);
        const auto sixteenths = [](double rad) {
            return static_cast<int>(std::lround(rad * 180 / std::numbers::pi * 16));
        };
        p.drawArc(rf, sixteenths(-s), sixteenths(span));
        break;
    }
    case iekBITMAP: {
        const QImage pic = model_.ObjBitmap(h);
        // A missing picture is shown as its frame crossed by both diagonals.
        if (pic.isNull()) {
            p.drawRect(rf);
            p.drawLine(rf.topLeft(), rf.bottomRight());
            p.drawLine(rf.topRight(), rf.bottomLeft());
            break;
        }
        // Stretched to whole view pixels: the far edge is where the next bitmap pixel starts.
        const QPoint far = toView(layer,
                                  QPointF(ordered.isValid() ? std::max(o.rect.right, o.rect.left) + 1 : 0,
                                          std::max(o.rect.bottom, o.rect.top) + 1),
                                  t);
        // Example: at zoom 2, a picture over image pixels 10 to 19 has its far edge at image pixel
        // 20, so it spans view pixels 20 to 39.
        const QRect target(ordered.topLeft(), far - QPoint(1, 1));
        p.save();
        // The transparency value 0 to 255 is used as opacity, so 255 is fully opaque.
        p.setOpacity(o.transparency / 255.0);
        // Smoothing is off with no resample filter and while objects are being moved.
        p.setRenderHint(QPainter::SmoothPixmapTransform,
                        bitmapFilter_ != imaging::ResampleFilter::None && grip_ != gripMove);
        p.drawImage(target, pic);
        p.restore();
        if (o.bitmapBorder && penWidth > 0) {
            p.setBrush(Qt::NoBrush);
            // The border is inset by half the pen width, so its stroke stays over the picture.
            const double inset = penWidth / 2.0;
            p.drawRect(QRectF(target).adjusted(inset, inset, -inset + 1, -inset + 1));
        }
        break;
    }
    case iekTEXT:
        // While a text is edited on screen, only its frame is drawn; an edited memo is skipped
        // entirely.
        if (h == editing_ && !t.intoBitmap) {
            // The editor lies on top and shows the text.
            p.setBrush(Qt::NoBrush);
            p.drawRect(rf);
        } else {
            paintText(p, h, rf, t);
        }
        break;
    case iekMEMO:
        if (h != editing_ || t.intoBitmap) paintMemo(p, h, rf, t);
        break;
    case iekRULER:
        paintRuler(p, h, t);
        break;
    case iekPOLYLINE: {
        TIEVViewState* vs = model_.ObjViewState(h);
        // editPoints are rebuilt in view coordinates at every screen paint; polyline editing and
        // the rubber band read them. An inverted rectangle leaves them empty and draws nothing.
        if (vs && !t.intoBitmap) vs->editPoints.clear();
        if (o.rect.left > o.rect.right || o.rect.top > o.rect.bottom) break;
        QPolygonF poly;
        for (int i = 0; i < model_.ObjPolylinePointsCount(h); ++i) {
            const TIEVPoint q = model_.ObjPolylinePoints(h, i);
            const QPoint v = toView(layer, QPointF(q.x, q.y), t);
            if (vs && !t.intoBitmap) vs->editPoints.push_back(TIEVPoint{v.x(), v.y()});
            poly << Centre(v);
        }
        if (o.polylineClosed)
            p.drawPolygon(poly);
        else
            p.drawPolyline(poly);
        break;
    }
    case iekANGLE:
        paintAngle(p, h, t);
        break;
    default:
        break; // no self-painting objects exist here
    }
}

// len runs along the line and half across it, both scaled by zoom. An out arrow has its point at
// the end and its base inside the line; other shapes put the point inside the line and the base at
// the end. A zero-length line draws no shape.
void TImageEnVect::paintLineShape(QPainter& p, QPointF tip, QPointF from, TIEShape shape, int w, int h,
                                  double zoom) {
    if (shape == iesNONE) return;
    const QLineF line(tip, from);
    if (line.length() <= 0) return;
    const QPointF dir = (from - tip) / line.length(); // from the end into the line
    const QPointF normal(-dir.y(), dir.x());
    const double len = h * zoom, half = w * zoom / 2;
    QPolygonF tri;
    if (shape == iesOUTARROW) {
        const QPointF base = tip + dir * len;
        tri << tip << base + normal * half << base - normal * half;
    } else {
        tri << tip + dir * len << tip + normal * half << tip - normal * half;
    }
    p.drawPolygon(tri);
}

// A font height of 0 follows the rectangle height; otherwise the absolute height is scaled.
// Example: height -12 at zoom 1.5 gives 18 pixels. The size is at least 1 pixel, and weight 0
// means 400, clamped to QFont's 1 to 1000.
QFont TImageEnVect::objectFont(int h, double zoomY, double rectHeight) const {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const TLogFontA lf = o.font ? *o.font : DefaultLogFont();
    QFont f(QString::fromLatin1(FaceName(lf)));
    const double px = lf.height == 0 ? rectHeight : std::abs(lf.height) * zoomY;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? 400 : int(lf.weight), 1, 1000)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    switch (o.fontQuality) {
    case iefqNonAntialiased:
    case iefqDraft:
        f.setStyleStrategy(QFont::NoAntialias);
        break;
    case iefqDefault:
        break;
    default:
        f.setStyleStrategy(QFont::PreferAntialias);
        break;
    }
    return f;
}

void TImageEnVect::paintLineLabel(QPainter& p, int h, QPointF at, QPointF other, const Target& t) {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    const QFont font = objectFont(h, zoom, 0);
    const QFontMetricsF fm(font);
    const QString text = Text8(o.text);
    QSizeF size(fm.horizontalAdvance(text) + 4, fm.height() + 2);
    // The box lies on the side of the point away from the other end.
    QPointF topLeft(other.x() <= at.x() ? at.x() : at.x() - size.width(),
                    other.y() <= at.y() ? at.y() : at.y() - size.height());
    QRectF box(topLeft, size);
    p.save();
    p.setBrush(QBrush(ToQColor(o.labelBrushColor, o.transparency), ToQtBrush(o.labelBrushStyle)));
    // Only ielNone removes the outline; other borders keep the object's pen.
    if (o.labelBorder == ielNone) p.setPen(Qt::NoPen);
    if (o.labelBorder == ielRoundRect)
        p.drawRoundedRect(box, 10, 10);
    else if (o.labelBorder == ielEllipse)
        p.drawEllipse(box.adjusted(-size.height(), -size.height(), size.height(), size.height()));
    else
        p.drawRect(box);
    p.setFont(font);
    p.setPen(ToQColor(o.penColor, o.transparency));
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
    // The label rectangle is stored in layer coordinates, floored to whole pixels.
    if (TIEVViewState* vs = model_.ObjViewState(h); vs && !t.intoBitmap) {
        const QPointF b0 = viewToLayer(layersInUse() ? o.layer : 0, box.topLeft());
        const QPointF b1 = viewToLayer(layersInUse() ? o.layer : 0, box.bottomRight());
        vs->labelRect = TIEVRect{int(std::floor(b0.x())), int(std::floor(b0.y())), int(std::floor(b1.x())),
                                 int(std::floor(b1.y()))};
    }
}

void TImageEnVect::paintText(QPainter& p, int h, const QRectF& r, const Target& t) {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    const QFont font = objectFont(h, zoom, r.height() + 1);
    const QFontMetricsF fm(font);
    const QString text = Text8(o.text);
    const QPen outline = p.pen();
    p.setFont(font);
    // Curve points are fractions of the rectangle, 0 to 1 on each axis.
    if (!o.curvePoints.empty()) {
        // Characters at equal distances along the curve, each centred on its baseline point.
        QPolygonF curve;
        for (const TIEVPointF& c : o.curvePoints)
            curve << QPointF(r.left() + c.x * r.width(), r.top() + c.y * r.height());
        double total = 0;
        for (int i = 0; i + 1 < curve.size(); ++i)
            total += QLineF(curve[i], curve[i + 1]).length();
        if (text.isEmpty() || curve.size() < 2 || total <= 0) return;
        // Example: a curve 100 long and a text of 5 characters place characters at 0, 20, 40, 60
        // and 80.
        const double step = total / text.size();
        p.setPen(ToQColor(o.penColor, o.transparency));
        int seg = 0;
        double segStart = 0;
        for (int c = 0; c < text.size(); ++c) {
            const double at = step * c;
            // The loop moves to the segment holding the distance but never past the last one, so
            // the final characters clamp onto it.
            while (seg + 2 < curve.size() && segStart + QLineF(curve[seg], curve[seg + 1]).length() < at) {
                segStart += QLineF(curve[seg], curve[seg + 1]).length();
                ++seg;
            }
            const QLineF s(curve[seg], curve[seg + 1]);
            const QPointF pt =
                s.pointAt(s.length() > 0 ? std::clamp((at - segStart) / s.length(), 0.0, 1.0) : 0);
            // A value of -10 turns each character along its segment; any other value is tenths of
            // a degree.
            const double deg = o.curveCharRot == -10 ? -s.angle() : -o.curveCharRot / 10.0;
            p.save();
            p.translate(pt);
            p.rotate(deg);
            p.drawText(QPointF(-fm.horizontalAdvance(text[c]) / 2, 0), QString(text[c]));
            p.restore();
        }
        return;
    }
    // The escapement is in tenths of a degree.
    const double angle = o.font ? o.font->escapement / 10.0 : 0.0;
    QRectF box = r;
    // Auto size only grows the box, to the bounding box of the rotated text.
    if (o.textAutoSize) {
        QTransform rot;
        rot.rotate(-angle);
        const QRectF need = rot.mapRect(QRectF(0, 0, fm.horizontalAdvance(text), fm.height()));
        box.setWidth(std::max(box.width(), need.width()));
        box.setHeight(std::max(box.height(), need.height()));
    }
    // When both brush and pen are clear, no rectangle is drawn.
    const bool clear = o.brushStyle == bsClear && o.penStyle == psClear;
    if (!clear) p.drawRect(box);
    p.setPen(ToQColor(o.penColor, o.transparency));
    // With an outline and pen zooming on, text keeps clear of the border by the scaled pen width
    // plus one.
    const double pad = (outline.style() != Qt::NoPen && zoomWidth_) ? (o.penWidth + 1) * zoom : 0;
    const double tw = fm.horizontalAdvance(text);
    const double rad = angle * std::numbers::pi / 180;
    double x;
    switch (o.textAlign) {
    case iejLeft: {
        double off = fm.height() * std::sin(rad) + pad;
        // With alignment kept on rotation, left text turned 180 degrees is placed from the other
        // side, so it still reads from the left.
        if (o.textMaintainAlignmentOnRotate && std::abs(angle - 180) < 1e-9) off = box.width() - off - tw;
        x = off;
        break;
    }
    case iejRight:
        x = box.width() - tw - pad;
        break;
    default:
        x = (box.width() - tw) / 2;
        break;
    }
    p.save();
    p.translate(box.topLeft());
    const QPointF mid(box.width() / 2, box.height() / 2);
    // The rotation turns about the box centre, and the baseline centres the text's height in the
    // box.
    p.translate(mid);
    p.rotate(-angle);
    p.translate(-mid);
    const double baseline = (box.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPointF(x, baseline), text);
    p.restore();
}

void TImageEnVect::paintMemo(QPainter& p, int h, const QRectF& r, const Target& t) {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    // The memo border keeps the pen width given by paintObject, and stays hidden when the pen is
    // off.
    QPen border(ToQColor(o.memoBorderColor, o.transparency), p.pen().widthF(), ToQtPen(o.memoBorderStyle));
    if (p.pen().style() == Qt::NoPen) border.setStyle(Qt::NoPen);
    p.setPen(border);
    const QImage pic = o.memoHasBitmap ? model_.ObjBitmap(h) : QImage();
    if (!pic.isNull()) p.drawImage(r, pic);
    p.drawRect(r);
    const QRectF inner = r.adjusted(o.memoMarginLeft * zoom, o.memoMarginTop * zoom,
                                    -o.memoMarginRight * zoom, -o.memoMarginBottom * zoom);
    // Margins that leave no room draw only the border and picture.
    if (inner.width() <= 0 || inner.height() <= 0) return;

    // The text laid out as the editor lays it out: runs of characters with their own attributes, lines
    // of a fixed height or spaced apart.
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(objectFont(h, zoom, 0));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(o.textAlign == iejRight     ? Qt::AlignRight
                        : o.textAlign == iejCenter  ? Qt::AlignHCenter
                        : o.textAlign == iejJustify ? Qt::AlignJustify
                                                    : Qt::AlignLeft);
    doc.setDefaultTextOption(option);
    doc.setTextWidth(inner.width());
    QTextBlockFormat lines;
    if (o.memoFixedHeight > 0)
        lines.setLineHeight(o.memoFixedHeight * zoom, QTextBlockFormat::FixedHeight);
    else if (o.memoLineSpace != 0)
        lines.setLineHeight(o.memoLineSpace * zoom, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(lines);
    const QString text = Text8(o.text);
    const auto indexAt = [&o](qsizetype k) {
        return o.memoCharIndexes && k < qsizetype(o.memoCharIndexes->size()) ? (*o.memoCharIndexes)[size_t(k)]
                                                                             : -1;
    };
    // Characters are grouped into runs sharing one attribute index, and each newline forms a run
    // of its own. Example: "ab\ncd" with indexes 0,0,0,1,1 gives "ab", "\n" and "cd"; the newline
    // starts a new block.
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i + 1;
        while (j < text.size() && indexAt(j) == indexAt(i) && text[j] != u'\n' && text[j - 1] != u'\n')
            ++j;
        const int index = indexAt(i);
        QTextCharFormat format;
        format.setForeground(ToQColor(o.penColor, o.transparency));
        // Without a valid attribute index, a run keeps the default font and the pen colour.
        if (index >= 0 && size_t(index) < o.memoAttributes.size()) {
            const iev::MemoCharAttribute a = iev::DecodeMemoAttribute(o.memoAttributes[size_t(index)]);
            format.setFont(iev::MemoAttributeFont(a, zoom));
            format.setForeground(ToQColor(a.color, o.transparency));
            if (a.backStyle != bsClear)
                format.setBackground(QBrush(ToQColor(a.backColor, o.transparency), ToQtBrush(a.backStyle)));
        }
        const QString run = text.mid(i, j - i);
        if (run == u"\n")
            cursor.insertBlock(lines, format);
        else
            cursor.insertText(run, format);
        i = j;
    }
    p.save();
    // The text is clipped to the inner rectangle and laid out from its top left.
    p.setClipRect(inner, Qt::IntersectClip);
    p.translate(inner.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, ToQColor(o.penColor, o.transparency));
    context.clip = QRectF(QPointF(0, 0), inner.size());
    doc.documentLayout()->draw(&p, context);
    p.restore();
}

void TImageEnVect::paintRuler(QPainter& p, int h, const Target& t, const TIEVObject* shown) {
    // shown replaces the stored record; the rubber band passes an unsaved ruler this way.
    const TIEVObject& o = shown ? *shown : *model_.GetObjRecord(h);
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    const QPointF a = Centre(toView(o.layer, QPointF(o.rect.left, o.rect.top), t));
    const QPointF b = Centre(toView(o.layer, QPointF(o.rect.right, o.rect.bottom), t));
    p.drawLine(a, b);
    QFont font = objectFont(h, zoom, 0);
    font.setPixelSize(std::max(3, font.pixelSize()));
    p.setFont(font);
    const QLineF line(a, b);
    const double len = line.length();
    const QPointF dir = len > 0 ? (b - a) / len : QPointF(1, 0);
    const QPointF normal(-dir.y(), dir.x());
    const double ux = model_.UnitsPerPixelX(o.rulerUnit), uy = model_.UnitsPerPixelY(o.rulerUnit);
    const double dx = std::abs(double(o.rect.right) - o.rect.left),
                 dy = std::abs(double(o.rect.bottom) - o.rect.top);
    // The length in ruler units is Euclidean. Example: dx 30 and dy 40 at 0.1 units per pixel give
    // 5.
    const double units = std::sqrt(dx * ux * dx * ux + dy * uy * dy * uy);
    if (o.rulerType == iertRULER) {
        if (units <= 0 || len <= 0) return;
        // One tick every tenth of a unit along the line, in view pixels.
        const double step = len / (units * 10);
        if (step < 1e-3) return;
        for (int k = 0; k * step <= len + 1e-9; ++k) {
            const QPointF at = a + dir * (k * step);
            const double tick = (k % 10 == 0 ? 12 : k % 5 == 0 ? 8 : 6) * zoom;
            p.drawLine(at, at + normal * tick);
            if (k % 10 == 0) p.drawText(at + normal * (tick + font.pixelSize()), QString::number(k / 10));
        }
        return;
    }
    // The end ticks reach 4.5 pixels, scaled by zoom, to each side of the line.
    const double tick = 9 * zoom / 2;
    p.drawLine(a - normal * tick, a + normal * tick);
    p.drawLine(b - normal * tick, b + normal * tick);
    const QString text = iev::MeasureText(units, ievtLENGTH, o.rulerUnit, model_.FloatPrecision(),
                                          model_.FloatDigits(), QLocale());
    // The measure is announced at every paint of a quote ruler.
    emit model_.presentMeasure(text, units, ievtLENGTH);
    double deg = -line.angle(); // Qt's angle counts upwards
    const double up = line.angle();
    if (up > 90 && up < 270) deg += 180; // keep the text readable
    const QString label = o.rulerType == iertQUOTEBEGIN ? QStringLiteral(" ") + text
                          : o.rulerType == iertQUOTEEND ? text + QStringLiteral(" ")
                                                        : text;
    const QFontMetricsF fm(font);
    const double tw = fm.horizontalAdvance(label);
    const bool flipped = up > 90 && up < 270;
    const QPointF anchor = o.rulerType == iertQUOTEBEGIN ? a
                           : o.rulerType == iertQUOTEEND ? b
                                                         : line.center();
    p.save();
    p.translate(anchor);
    p.rotate(deg);
    // A centred quote is centred on its anchor. A begin quote starts at its anchor and an end
    // quote ends there; both swap when the text is flipped. The text sits just above the line.
    const double x = o.rulerType == iertQUOTECENTER               ? -tw / 2
                     : (o.rulerType == iertQUOTEBEGIN) != flipped ? 0
                                                                  : -tw;
    p.drawText(QPointF(x, -fm.descent() - 1), label);
    p.restore();
}

void TImageEnVect::paintAngle(QPainter& p, int h, const Target& t, const TIEVObject* shown) {
    const TIEVObject& o = shown ? *shown : *model_.GetObjRecord(h);
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    QPolygonF legs;
    // Only set points are drawn, so a partly built angle shows its finished legs; the label and
    // arc need all three points.
    for (const TIEVPoint& q : o.anglePoints)
        if (AngleSet(q)) legs << Centre(toView(o.layer, QPointF(q.x, q.y), t));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(legs);
    if (legs.size() != 3) return;
    const QPointF p0(o.anglePoints[0].x, o.anglePoints[0].y), p1(o.anglePoints[1].x, o.anglePoints[1].y),
        p2(o.anglePoints[2].x, o.anglePoints[2].y);
    // The angle is computed from image coordinates, not view ones.
    const double deg = AngleAtVertex(p0, p1, p2);
    const QString text =
        iev::FormatFixed(deg, model_.FloatPrecision(), model_.FloatDigits(), QLocale()) + QStringLiteral("°");
    QFont font = objectFont(h, zoom, 0);
    font.setPixelSize(std::max(3, font.pixelSize()));
    p.setFont(font);
    p.drawText(legs[1], text);
    // The arc's radius is a quarter of the shorter leg.
    const double radius = std::min(QLineF(legs[1], legs[0]).length(), QLineF(legs[1], legs[2]).length()) / 4;
    if (radius <= 0) return;
    const double a0 = QLineF(legs[1], legs[0]).angle();
    const double a2 = QLineF(legs[1], legs[2]).angle();
    // The span is kept between -180 and 180 degrees, so the arc runs the short way between the
    // legs. Example: a0 350 and a2 10 give 20; a0 10 and a2 350 give -20.
    double span = std::fmod(a2 - a0 + 720.0, 360.0);
    if (span > 180) span -= 360; // between the legs
    p.drawArc(QRectF(legs[1].x() - radius, legs[1].y() - radius, 2 * radius, 2 * radius),
              static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void TImageEnVect::paintRubberBand(QPainter& p) {
    // Drawn only while the button is down, or while a polyline or angle is built between clicks.
    if (!buttonDown_ && drawing_ != iekPOLYLINE && drawing_ != iekANGLE) return;
    const QPointF a = Centre(dragStart_), b = Centre(currentEnd_);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Inverting: each pixel below turns to its complement.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    if (areaSelecting_) {
        p.drawRect(QRectF(a, b).normalized());
    } else {
        // Kinds without a case of their own get a box.
        switch (drawing_) {
        case iekLINE:
        case iekLINELABEL:
            p.drawLine(a, b);
            break;
        case iekRULER: {
            // Drawn as the ruler that the template will make, its ticks and length included.
            TIEVObject ruler = *model_.GetObjRecord(IEV_TEMPLATE);
            const QPoint s = bitmapAt(dragStart_), e = bitmapAt(currentEnd_);
            ruler.rect = TIEVRect{s.x(), s.y(), e.x(), e.y()};
            // Layer 0 matches bitmapAt, which maps through layer 0's image.
            ruler.layer = 0;
            p.setCompositionMode(QPainter::CompositionMode_SourceOver); // repainted each move, not inverted
            p.setPen(QPen(ToQColor(ruler.penColor), ViewPenWidth(ruler.penWidth, viewGeometry().factor()),
                          ToQtPen(ruler.penStyle)));
            paintRuler(p, IEV_TEMPLATE, Target{}, &ruler);
            break;
        }
        case iekELLIPSE:
            p.drawEllipse(QRectF(a, b).normalized());
            break;
        case iekPOLYLINE: {
            const TIEVViewState* vs = model_.ObjViewState(building_);
            // The polyline's rubber line runs from its last painted point to the mouse.
            if (vs && !vs->editPoints.empty())
                p.drawLine(Centre(QPoint(vs->editPoints.back().x, vs->editPoints.back().y)), b);
            break;
        }
        case iekANGLE: {
            // The angle as it will be, its unset points following the mouse.
            const TIEVObject* o = model_.GetObjRecord(building_);
            if (o && anglePoint_ > 0) {
                TIEVObject angle = *o;
                const QPoint m = bitmapAt(currentEnd_);
                // Points not yet set are drawn at the mouse position.
                for (TIEVPoint& q : angle.anglePoints)
                    if (!AngleSet(q)) q = TIEVPoint{m.x(), m.y()};
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                p.setPen(QPen(ToQColor(angle.penColor), ViewPenWidth(angle.penWidth, viewGeometry().factor()),
                              ToQtPen(angle.penStyle)));
                paintAngle(p, building_, Target{}, &angle);
            }
            break;
        }
        case 0:
            break;
        default:
            p.drawRect(QRectF(a, b).normalized());
            break;
        }
    }
    p.restore();
}

bool TImageEnVect::DrawObjectsIntoBitmap(bool antialias, bool withAlpha, bool adaptPixelFormat) {
    // Returns false with no image; otherwise true, even when no layer changed.
    if (image().isNull()) return false;
    // fastDrawing_ is cleared for the duration and restored after.
    const bool fast = fastDrawing_;
    fastDrawing_ = false;
    for (int layer = 0; layer < layerCount(); ++layer) {
        const QImage& src = layers().layer(layer).image;
        if (src.isNull()) continue;
        // Without layers, only layer 0 is drawn, and it gets every object.
        if (!layersInUse() && layer > 0) break;
        bool any = false;
        // A layer with no objects is skipped. Without layers, any object at all counts.
        for (int i = 0; i < model_.ObjectCount() && !any; ++i)
            any = !layersInUse() || model_.ObjLayer(model_.ObjectAtDrawIndex(i)) == layer;
        if (!any || model_.ObjectsHidden()) continue;
        // A work image that the painter can draw on; the objects' coverage reaches the alpha channel
        // only when asked.
        QImage work =
            src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        {
            QPainter p(&work);
            Target t;
            t.intoBitmap = true;
            t.zoom = 1.0;
            t.antialias = antialias;
            t.destinationAlpha = work.hasAlphaChannel() && withAlpha;
            paintObjects(p, layer, !layersInUse(), t, work.rect());
        }
        // When alpha was not asked for, each pixel gets its source alpha back, so objects change
        // colours but not transparency.
        if (src.hasAlphaChannel() && !withAlpha) {
            const QImage alpha = src.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < work.height(); ++y) {
                QRgb* w = reinterpret_cast<QRgb*>(work.scanLine(y));
                const QRgb* s = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
                for (int x = 0; x < work.width(); ++x)
                    w[x] = qRgba(qRed(w[x]), qGreen(w[x]), qBlue(w[x]), qAlpha(s[x]));
            }
        }
        QImage result;
        // adaptPixelFormat always gives 24-bit RGB; indexed and one-bit sources keep their colour
        // table; other sources get their own format back.
        if (adaptPixelFormat)
            result = work.convertToFormat(QImage::Format_RGB888);
        else if (src.format() == QImage::Format_Indexed8 || src.format() == QImage::Format_Mono ||
                 src.format() == QImage::Format_MonoLSB)
            result = work.convertToFormat(src.format(), src.colorTable());
        else
            result = work.convertToFormat(src.format());
        setLayerImage(layer, result);
    }
    fastDrawing_ = fast;
    viewport()->update();
    return true;
}
