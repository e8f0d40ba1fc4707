// Painting of the vector objects and their mouse and key editing on the image view.
#include "vectorlayer/view/imageenvect.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QBitmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vectorlayer/measure.h"
#include "vectorlayer/memoattribute.h"

using namespace ievview;

namespace {

QColor ToQColor(TColor c, int alpha = 255) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), std::clamp(alpha, 0, 255));
}

Qt::PenStyle ToQtPen(TPenStyle s) {
    switch (s) {
    case psDash:
        return Qt::DashLine;
    case psDot:
    case psAlternate:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle ToQtBrush(TBrushStyle s) {
    switch (s) {
    case bsSolid:
        return Qt::SolidPattern;
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    default:
        return Qt::NoBrush;
    }
}

QString Text8(const QByteArray& b) {
    return QString::fromLatin1(b);
}

bool AngleSet(TIEVPoint p) {
    return p.x != kUnsetAnglePoint && p.y != kUnsetAnglePoint;
}

// Moves a point to the centre of its pixel, so that 1-pixel outlines cover whole pixels.
QPointF Centre(QPoint p) {
    return QPointF(p) + QPointF(0.5, 0.5);
}

// The blend operations by value: the platform's composition modes in this order; values past the
// table are drawn as normal.
const QPainter::CompositionMode kBlendModes[] = {
    QPainter::CompositionMode_SourceOver, // ielNormal
    QPainter::CompositionMode_Plus,
    QPainter::CompositionMode_Multiply,
    QPainter::CompositionMode_Screen,
    QPainter::CompositionMode_Overlay,
    QPainter::CompositionMode_Darken,
    QPainter::CompositionMode_Lighten,
    QPainter::CompositionMode_ColorDodge,
    QPainter::CompositionMode_ColorBurn,
    QPainter::CompositionMode_HardLight,
    QPainter::CompositionMode_SoftLight,
    QPainter::CompositionMode_Difference,
    QPainter::CompositionMode_Exclusion,
    QPainter::RasterOp_SourceOrDestination,
    QPainter::RasterOp_SourceAndDestination,
    QPainter::RasterOp_SourceXorDestination,
    QPainter::RasterOp_NotSourceAndNotDestination,
    QPainter::RasterOp_NotSourceOrNotDestination,
    QPainter::RasterOp_NotSourceXorDestination,
    QPainter::RasterOp_NotSource,
    QPainter::RasterOp_NotSourceAndDestination,
    QPainter::RasterOp_SourceAndNotDestination,
    QPainter::RasterOp_NotSourceOrDestination,
    QPainter::RasterOp_SourceOrNotDestination,
    QPainter::RasterOp_ClearDestination,
    QPainter::RasterOp_SetDestination,
    QPainter::RasterOp_NotDestination,
    QPainter::CompositionMode_Source,
    QPainter::CompositionMode_DestinationOver,
    QPainter::CompositionMode_SourceIn,
    QPainter::CompositionMode_DestinationIn,
    QPainter::CompositionMode_SourceOut,
    QPainter::CompositionMode_DestinationOut,
    QPainter::CompositionMode_SourceAtop,
    QPainter::CompositionMode_DestinationAtop,
    QPainter::CompositionMode_Xor,
    QPainter::CompositionMode_Clear,
    QPainter::CompositionMode_Destination,
};

QPainter::CompositionMode BlendMode(TIERenderOperation op) {
    return op < std::size(kBlendModes) ? kBlendModes[op] : QPainter::CompositionMode_SourceOver;
}

// One pass of a box blur of the given radius over an 8-bit plane, along rows (or columns).
void BoxBlur(std::vector<int>& plane, int w, int h, int radius, bool rows) {
    const int outer = rows ? h : w, inner = rows ? w : h;
    const auto at = [&](int o, int i) -> int& {
        return rows ? plane[size_t(o) * w + i] : plane[size_t(i) * w + o];
    };
    std::vector<int> line(static_cast<size_t>(inner), 0);
    const int span = 2 * radius + 1;
    for (int o = 0; o < outer; ++o) {
        for (int i = 0; i < inner; ++i)
            line[size_t(i)] = at(o, i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += i >= 0 && i < inner ? line[size_t(i)] : 0;
        for (int i = 0; i < inner; ++i) {
            at(o, i) = sum / span;
            const int leaving = i - radius, entering = i + radius + 1;
            sum +=
                (entering < inner ? line[size_t(entering)] : 0) - (leaving >= 0 ? line[size_t(leaving)] : 0);
        }
    }
}

// The shadow of a painted object: its coverage blurred over the radius (three box passes, close to a
// gaussian), in the shadow's colour at the intensity's share of that coverage.
QImage SoftShadowOf(const QImage& painted, int radius, int intensity, TColor colour) {
    const int w = painted.width(), h = painted.height();
    std::vector<int> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    const int box = std::max(1, radius / 2);
    if (radius > 0)
        for (int pass = 0; pass < 3; ++pass) {
            BoxBlur(alpha, w, h, box, true);
            BoxBlur(alpha, w, h, box, false);
        }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    const int share = std::clamp(intensity, 0, 100);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[size_t(y) * w + x] * share / 100;
            line[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
        }
    }
    return shadow;
}

const QColor kGripFill(255, 255, 186, 180);
const QColor kGripPen(0, 0, 0, 180);

} // namespace

TImageEnVect::TImageEnVect(QWidget* parent) : imageview::ImageView(parent) {
    connect(&model_, &TImageEnVectModel::updateRequested, this, [this] { viewport()->update(); });
    connect(&model_, &TImageEnVectModel::interactionEndRequested, this, &TImageEnVect::EndInteraction);
    connect(&model_, &TImageEnVectModel::selectionChanged, this, &TImageEnVect::selectObject);
    connect(&model_, &TImageEnVectModel::vectorialChanged, this, &TImageEnVect::vectorialChanged);
    connect(&model_, &TImageEnVectModel::sharedUndoStateTaken, this,
            [this](const QByteArray& state) { saveObjectsUndo(state); });
    connect(this, &ImageView::ioParamsChanged, this,
            [this] { model_.SetMeasureDpi(ioParams().dpiX, ioParams().dpiY); });
    // The hint follows the measure's settings and the selection it measures.
    connect(&model_, &TImageEnVectModel::measureSettingsChanged, this, [this] {
        if (hintVisible_ && (mouseVt_ & (miArea | miLineLen))) refreshMeasureHint(hintAt_);
    });
    connect(this, &ImageView::selectionChanged, this, [this] {
        if (hintVisible_ && (mouseVt_ & (miArea | miLineLen))) refreshMeasureHint(hintAt_);
    });
    fastTimer_.setInterval(50);
    fastTimer_.setSingleShot(true);
    connect(&fastTimer_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
            fastTimer_.start();
            return;
        }
        fastDrawing_ = false;
        viewport()->update();
    });
    setFocusPolicy(Qt::StrongFocus);

    lineEdit_ = new QLineEdit(viewport());
    lineEdit_->setFrame(false);
    lineEdit_->hide();
    lineEdit_->installEventFilter(this);
    connect(lineEdit_, &QLineEdit::textChanged, this, [this] { textEditorChanged(); });
    memoEdit_ = new QTextEdit(viewport());
    memoEdit_->setFrameShape(QFrame::NoFrame);
    memoEdit_->setAcceptRichText(false);
    memoEdit_->hide();
    memoEdit_->installEventFilter(this);
    connect(memoEdit_, &QTextEdit::cursorPositionChanged, this, [this] {
        if (editing_ >= 0 && !loadingEditor_) emit textEditCursorMoved();
    });
    connect(this, &ImageView::zoomChanged, this, [this] { placeTextEditor(); });
}

TImageEnVect::~TImageEnVect() {
    destroying_ = true;
    StopTextEdit();
}

void TImageEnVect::SetObjAntialias(bool v) {
    antialias_ = v;
    viewport()->update();
}
void TImageEnVect::SetZoomObjectsWidth(bool v) {
    zoomWidth_ = v;
    viewport()->update();
}
void TImageEnVect::SetBitmapResampleFilter(imaging::ResampleFilter f) {
    bitmapFilter_ = f;
    viewport()->update();
}
void TImageEnVect::SetObjGripImage(const QImage& picture) {
    gripImage_ = picture;
    viewport()->update();
}
void TImageEnVect::SetMoveByCenterGrip(bool v) {
    moveByCenterGrip_ = v;
    viewport()->update();
}

int TImageEnVect::ViewPenWidth(int width, double zoom) const {
    if (!zoomWidth_) return std::max(width, 0);
    return static_cast<int>(std::ceil(std::max(zoom * width, 1.0) - 1e-9));
}

// ---- mapping

double TImageEnVect::layerFactor(int layer) const {
    double f = viewGeometry().factor();
    if (layersInUse() && layer > 0 && layer < layerCount()) {
        const imageview::ViewLayer& l = layers().layer(layer);
        if (!l.image.isNull() && l.image.width() > 0) f *= double(l.size.width()) / l.image.width();
    }
    return f;
}

QPointF TImageEnVect::toViewF(int layer, QPointF b, const Target& t) const {
    if (t.intoBitmap) return (b + QPointF(t.offset)) * t.zoom;
    if (layersInUse() && layer > 0 && layer < layerCount()) return layerToView(layer, b);
    return bitmapToViewF(b);
}

QPoint TImageEnVect::toView(int layer, QPointF b, const Target& t) const {
    const QPointF v = toViewF(layer, b, t);
    return QPoint(static_cast<int>(std::ceil(v.x() - 1e-7)), static_cast<int>(std::ceil(v.y() - 1e-7)));
}

bool TImageEnVect::objectInView(int h) const {
    const TIEVRect r = model_.GetObjRecord(h)->rect;
    const int layer = model_.ObjLayer(h);
    Target t;
    const QRect v = QRect(toView(layer, QPointF(std::min(r.left, r.right), std::min(r.top, r.bottom)), t),
                          toView(layer, QPointF(std::max(r.left, r.right), std::max(r.top, r.bottom)), t));
    const int margin = model_.ObjPenWidth(h) * 2 + 40; // shapes, labels and ruler ticks reach beyond
    return v.adjusted(-margin, -margin, margin, margin).intersects(viewport()->rect());
}

// ---- painting

void TImageEnVect::paintOverLayer(QPainter& painter, int layer, const QRect& area) {
    if (!layersInUse()) return;
    Target t;
    paintObjects(painter, layer, false, t, area);
}

void TImageEnVect::paintOverImage(QPainter& painter, const QRect& area) {
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        fastDrawing_ = true;
        fastTimer_.start();
    }
    if (!layersInUse()) {
        Target t;
        paintObjects(painter, 0, true, t, area);
    }
    paintGrips(painter);
    paintRubberBand(painter);
    paintMeasureHint(painter);
    placeTextEditor();
}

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
        if (!t.intoBitmap && !objectInView(h)) continue;
        p.save();
        const bool aa = t.intoBitmap ? t.antialias : antialias_ && !fastDrawing_;
        p.setRenderHint(QPainter::Antialiasing, aa);
        p.setRenderHint(QPainter::TextAntialiasing, aa);
        bool handled = false;
        const QRect dest = t.intoBitmap ? QRect() : viewport()->rect();
        if (OnBeforeDrawObject) OnBeforeDrawObject(this, h, p, dest, t.intoBitmap, handled);
        if (!handled) {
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
    if (o.boxHighlight) penWidth = 1;
    const QColor penColor = ToQColor(o.penColor, o.transparency);
    QPen pen(penColor, penWidth, ToQtPen(o.penStyle), penWidth > 1 ? Qt::RoundCap : Qt::SquareCap,
             Qt::MiterJoin);
    if (penWidth == 0) pen.setStyle(Qt::NoPen);
    p.setPen(pen);
    p.setBrush(QBrush(ToQColor(o.brushColor, o.transparency), ToQtBrush(o.brushStyle)));

    const QPoint a = toView(layer, QPointF(o.rect.left, o.rect.top), t);
    const QPoint b = toView(layer, QPointF(o.rect.right, o.rect.bottom), t);
    const QRect ordered = QRect(a, b).normalized();
    const QRectF rf(Centre(ordered.topLeft()), Centre(ordered.bottomRight()));

    if (TIEVViewState* vs = model_.ObjViewState(h); vs && !t.intoBitmap) {
        vs->paintedArea = TIEVRect{ordered.left(), ordered.top(), ordered.right(), ordered.bottom()};
        vs->paintedMargin = penWidth;
    }

    switch (o.kind) {
    case iekLINE:
    case iekLINELABEL: {
        p.drawLine(Centre(a), Centre(b));
        const int sw = o.shapeWidth, sh = o.shapeHeight;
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
        const QRect target(ordered.topLeft(), far - QPoint(1, 1));
        p.save();
        p.setOpacity(o.transparency / 255.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform,
                        bitmapFilter_ != imaging::ResampleFilter::None && grip_ != gripMove);
        p.drawImage(target, pic);
        p.restore();
        if (o.bitmapBorder && penWidth > 0) {
            p.setBrush(Qt::NoBrush);
            const double inset = penWidth / 2.0;
            p.drawRect(QRectF(target).adjusted(inset, inset, -inset + 1, -inset + 1));
        }
        break;
    }
    case iekTEXT:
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
    if (!o.curvePoints.empty()) {
        // Characters at equal distances along the curve, each centred on its baseline point.
        QPolygonF curve;
        for (const TIEVPointF& c : o.curvePoints)
            curve << QPointF(r.left() + c.x * r.width(), r.top() + c.y * r.height());
        double total = 0;
        for (int i = 0; i + 1 < curve.size(); ++i)
            total += QLineF(curve[i], curve[i + 1]).length();
        if (text.isEmpty() || curve.size() < 2 || total <= 0) return;
        const double step = total / text.size();
        p.setPen(ToQColor(o.penColor, o.transparency));
        int seg = 0;
        double segStart = 0;
        for (int c = 0; c < text.size(); ++c) {
            const double at = step * c;
            while (seg + 2 < curve.size() && segStart + QLineF(curve[seg], curve[seg + 1]).length() < at) {
                segStart += QLineF(curve[seg], curve[seg + 1]).length();
                ++seg;
            }
            const QLineF s(curve[seg], curve[seg + 1]);
            const QPointF pt =
                s.pointAt(s.length() > 0 ? std::clamp((at - segStart) / s.length(), 0.0, 1.0) : 0);
            const double deg = o.curveCharRot == -10 ? -s.angle() : -o.curveCharRot / 10.0;
            p.save();
            p.translate(pt);
            p.rotate(deg);
            p.drawText(QPointF(-fm.horizontalAdvance(text[c]) / 2, 0), QString(text[c]));
            p.restore();
        }
        return;
    }
    const double angle = o.font ? o.font->escapement / 10.0 : 0.0;
    QRectF box = r;
    if (o.textAutoSize) {
        QTransform rot;
        rot.rotate(-angle);
        const QRectF need = rot.mapRect(QRectF(0, 0, fm.horizontalAdvance(text), fm.height()));
        box.setWidth(std::max(box.width(), need.width()));
        box.setHeight(std::max(box.height(), need.height()));
    }
    const bool clear = o.brushStyle == bsClear && o.penStyle == psClear;
    if (!clear) p.drawRect(box);
    p.setPen(ToQColor(o.penColor, o.transparency));
    const double pad = (outline.style() != Qt::NoPen && zoomWidth_) ? (o.penWidth + 1) * zoom : 0;
    const double tw = fm.horizontalAdvance(text);
    const double rad = angle * std::numbers::pi / 180;
    double x;
    switch (o.textAlign) {
    case iejLeft: {
        double off = fm.height() * std::sin(rad) + pad;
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
    QPen border(ToQColor(o.memoBorderColor, o.transparency), p.pen().widthF(), ToQtPen(o.memoBorderStyle));
    if (p.pen().style() == Qt::NoPen) border.setStyle(Qt::NoPen);
    p.setPen(border);
    const QImage pic = o.memoHasBitmap ? model_.ObjBitmap(h) : QImage();
    if (!pic.isNull()) p.drawImage(r, pic);
    p.drawRect(r);
    const QRectF inner = r.adjusted(o.memoMarginLeft * zoom, o.memoMarginTop * zoom,
                                    -o.memoMarginRight * zoom, -o.memoMarginBottom * zoom);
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
    for (qsizetype i = 0; i < text.size();) {
        qsizetype j = i + 1;
        while (j < text.size() && indexAt(j) == indexAt(i) && text[j] != u'\n' && text[j - 1] != u'\n')
            ++j;
        const int index = indexAt(i);
        QTextCharFormat format;
        format.setForeground(ToQColor(o.penColor, o.transparency));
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
    p.setClipRect(inner, Qt::IntersectClip);
    p.translate(inner.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, ToQColor(o.penColor, o.transparency));
    context.clip = QRectF(QPointF(0, 0), inner.size());
    doc.documentLayout()->draw(&p, context);
    p.restore();
}

bool TImageEnVect::needsEffects(const TIEVObject& o, const Target& t) const {
    if (fastDrawing_ && !t.intoBitmap) return false;
    // Box highlight mixes with the pixels below and keeps its own direct painting.
    if (o.boxHighlight) return false;
    return o.softShadow.enabled || o.blendOperation != ielNormal ||
           ((o.kind == iekTEXT || o.kind == iekMEMO) && o.transparency < 255) ||
           (t.intoBitmap && t.destinationAlpha);
}

QRect TImageEnVect::objectArea(int h, const Target& t) const {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const QPoint a = toView(o.layer, QPointF(o.rect.left, o.rect.top), t);
    const QPoint b = toView(o.layer, QPointF(o.rect.right, o.rect.bottom), t);
    QRect area = QRect(a, b).normalized();
    for (const TIEVPoint& q : o.anglePoints)
        if (AngleSet(q)) area |= QRect(toView(o.layer, QPointF(q.x, q.y), t), QSize(1, 1));
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    // Pens, arrow heads, labels and ruler texts reach beyond the rectangle; turned texts by up to half
    // their diagonal.
    int margin =
        int(std::ceil(o.penWidth * zoom)) * 2 + 40 + int(std::ceil((o.shapeWidth + o.shapeHeight) * zoom));
    if (o.kind == iekTEXT || o.kind == iekMEMO || o.kind == iekLINELABEL)
        margin += std::max(area.width(), area.height()) / 2 +
                  int(std::ceil(std::abs(o.font ? o.font->height : 0) * zoom));
    return area.adjusted(-margin, -margin, margin, margin);
}

void TImageEnVect::paintWithEffects(QPainter& p, int h, const Target& t, const QRect& bounds) {
    const TIEVObject& o = *model_.GetObjRecord(h);
    const double zoom = t.intoBitmap ? t.zoom : layerFactor(o.layer);
    const TIEVSoftShadow& shadow = o.softShadow;
    const int blur = shadow.enabled ? int(std::ceil(std::max(0.0, shadow.radius) * zoom)) : 0;
    const QPoint offset = shadow.enabled ? QPoint(int(std::lround(shadow.offsetX * zoom)),
                                                  int(std::lround(shadow.offsetY * zoom)))
                                         : QPoint();
    // What is painted: the object's area where it or its shadow can reach the destination.
    QRect reach = bounds | bounds.translated(-offset);
    reach.adjust(-3 * blur, -3 * blur, 3 * blur, 3 * blur);
    const QRect area = objectArea(h, t).adjusted(-3 * blur, -3 * blur, 3 * blur, 3 * blur) & reach;
    if (area.isEmpty()) return;
    QImage work(area.size(), QImage::Format_ARGB32_Premultiplied);
    work.fill(Qt::transparent);
    {
        QPainter wp(&work);
        wp.setRenderHints(p.renderHints());
        wp.translate(-area.topLeft());
        paintObject(wp, h, t);
    }
    if (shadow.enabled)
        p.drawImage(area.topLeft() + offset, SoftShadowOf(work, blur, shadow.intensity, shadow.color));
    p.save();
    const QPainter::CompositionMode mode = BlendMode(o.blendOperation);
    if (mode != QPainter::CompositionMode_SourceOver) {
        // Operations that touch pixels the object leaves transparent keep to what it covers.
        QRegion covered(QBitmap::fromImage(work.createAlphaMask()));
        p.setClipRegion(covered.translated(area.topLeft()), Qt::IntersectClip);
    }
    p.setCompositionMode(mode);
    p.drawImage(area.topLeft(), work);
    p.restore();
}

void TImageEnVect::paintRuler(QPainter& p, int h, const Target& t, const TIEVObject* shown) {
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
    const double tick = 9 * zoom / 2;
    p.drawLine(a - normal * tick, a + normal * tick);
    p.drawLine(b - normal * tick, b + normal * tick);
    const QString text = iev::MeasureText(units, ievtLENGTH, o.rulerUnit, model_.FloatPrecision(),
                                          model_.FloatDigits(), QLocale());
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
    for (const TIEVPoint& q : o.anglePoints)
        if (AngleSet(q)) legs << Centre(toView(o.layer, QPointF(q.x, q.y), t));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(legs);
    if (legs.size() != 3) return;
    const QPointF p0(o.anglePoints[0].x, o.anglePoints[0].y), p1(o.anglePoints[1].x, o.anglePoints[1].y),
        p2(o.anglePoints[2].x, o.anglePoints[2].y);
    const double deg = AngleAtVertex(p0, p1, p2);
    const QString text =
        iev::FormatFixed(deg, model_.FloatPrecision(), model_.FloatDigits(), QLocale()) + QStringLiteral("°");
    QFont font = objectFont(h, zoom, 0);
    font.setPixelSize(std::max(3, font.pixelSize()));
    p.setFont(font);
    p.drawText(legs[1], text);
    const double radius = std::min(QLineF(legs[1], legs[0]).length(), QLineF(legs[1], legs[2]).length()) / 4;
    if (radius <= 0) return;
    const double a0 = QLineF(legs[1], legs[0]).angle();
    const double a2 = QLineF(legs[1], legs[2]).angle();
    double span = std::fmod(a2 - a0 + 720.0, 360.0);
    if (span > 180) span -= 360; // between the legs
    p.drawArc(QRectF(legs[1].x() - radius, legs[1].y() - radius, 2 * radius, 2 * radius),
              static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void TImageEnVect::paintGrip(QPainter& p, QPointF c, bool diamond) {
    if (!gripImage_.isNull() && !diamond) {
        p.drawImage(QPointF(c.x() - gripImage_.width() / 2.0, c.y() - gripImage_.height() / 2.0), gripImage_);
        return;
    }
    const double g =
        gripImage_.isNull() ? kGripSize : std::max(gripImage_.width(), gripImage_.height()) / 2.0;
    p.setPen(QPen(kGripPen, 1));
    p.setBrush(kGripFill);
    if (diamond)
        p.drawPolygon(QPolygonF{QPointF(c.x(), c.y() - g), QPointF(c.x() + g, c.y()),
                                QPointF(c.x(), c.y() + g), QPointF(c.x() - g, c.y())});
    else
        p.drawEllipse(c, g, g);
}

void TImageEnVect::paintGrips(QPainter& p) {
    if (model_.ObjectsHidden()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, antialias_ && !fastDrawing_);
    const Target t;
    for (int i = 0; i < model_.SelectedCount(); ++i) {
        const int h = model_.SelObjects(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive || (o->style & ievsHideGrips) || !(o->style & ievsVisible) || !objectInView(h))
            continue;
        const auto at = [&](double x, double y) { return Centre(toView(o->layer, QPointF(x, y), t)); };
        if (o->style & ievsSelectable) {
            if (o->kind == iekANGLE) {
                for (const TIEVPoint& q : o->anglePoints)
                    if (AngleSet(q)) paintGrip(p, at(q.x, q.y), false);
            } else {
                const TIEVRect r = o->rect;
                paintGrip(p, at(r.left, r.top), false);
                paintGrip(p, at(r.right, r.bottom), false);
                if (o->kind != iekLINE && o->kind != iekRULER && o->kind != iekLINELABEL) {
                    const double mx = (r.left + r.right) / 2.0, my = (r.top + r.bottom) / 2.0;
                    for (const QPointF& q : {at(r.right, r.top), at(r.left, r.bottom), at(r.left, my),
                                             at(r.right, my), at(mx, r.top), at(mx, r.bottom)})
                        paintGrip(p, q, false);
                }
            }
        }
        if (moveByCenterGrip_) {
            const TIEVRect r = o->rect;
            paintGrip(p, at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0), true);
        }
    }
    // Point grips of the polyline being edited.
    if ((mouseVt_ & miEditPolyline) && model_.SelectedCount() == 1 &&
        model_.ObjKind(model_.SelObjects(0)) == iekPOLYLINE) {
        const TIEVViewState* vs = model_.ObjViewState(model_.SelObjects(0));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::red);
        if (vs)
            for (const TIEVPoint& q : vs->editPoints)
                p.drawEllipse(Centre(QPoint(q.x, q.y)), 3.0, 3.0);
    }
    p.restore();
}

void TImageEnVect::paintRubberBand(QPainter& p) {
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
    if (image().isNull()) return false;
    const bool fast = fastDrawing_;
    fastDrawing_ = false;
    for (int layer = 0; layer < layerCount(); ++layer) {
        const QImage& src = layers().layer(layer).image;
        if (src.isNull()) continue;
        if (!layersInUse() && layer > 0) break;
        bool any = false;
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

QByteArray TImageEnVect::captureObjectsState() const {
    return const_cast<TImageEnVectModel&>(model_).ObjectsToStream();
}

void TImageEnVect::restoreObjectsState(const QByteArray& state) {
    model_.ReadObjectsFromBytes(state, false);
}

// ---- the measure hint

void TImageEnVect::refreshMeasureHint(QPoint at) {
    const double ux = model_.UnitsPerPixelX(), uy = model_.UnitsPerPixelY();
    const imageview::Selection& sel = selection();
    double value = 0.0;
    TIEVValType type = ievtLENGTH;
    if (mouseVt_ & miArea) {
        type = ievtAREA;
        std::vector<std::vector<QPointF>> polygons;
        for (const QPolygon& poly : sel.polygons()) {
            polygons.emplace_back();
            for (const QPoint& q : poly)
                polygons.back().emplace_back(q);
        }
        std::optional<qint64> mask;
        if (!sel.isEmpty()) mask = sel.selectedCount();
        value = iev::SelectionArea(polygons, mask, ux, uy);
    } else if (mouseVt_ & miLineLen) {
        const QPolygon& drawing = polygonInProgress();
        std::vector<QPointF> points;
        if (!drawing.isEmpty()) {
            for (const QPoint& q : drawing)
                points.emplace_back(q);
            value = iev::PolylineLength(points, false, QPointF(bitmapAt(at)), ux, uy);
        } else if (!sel.polygons().empty()) {
            for (const QPoint& q : sel.polygons().back())
                points.emplace_back(q);
            value = iev::PolylineLength(points, true, std::nullopt, ux, uy);
        }
    }
    hintText_ = model_.PresentMeasure(value, type);
    hintAt_ = at;
    viewport()->update();
}

QRect TImageEnVect::MeasureHintRect() const {
    if (!hintVisible_ || hintText_.isEmpty()) return {};
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const QSize box(fm.horizontalAdvance(hintText_) + 12, fm.height() + 12);
    // At the mouse, moved so that the whole box stays inside the view.
    const QRect view = viewport()->rect();
    const int x = std::clamp(hintAt_.x(), view.left(), std::max(view.left(), view.right() + 1 - box.width()));
    const int y = std::clamp(hintAt_.y(), view.top(), std::max(view.top(), view.bottom() + 1 - box.height()));
    return QRect(QPoint(x, y), box);
}

void TImageEnVect::paintMeasureHint(QPainter& p) {
    const QRect box = MeasureHintRect();
    if (box.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(box, QColor(255, 255, 96));
    // A raised frame: light above and left, grey below and right.
    p.setPen(Qt::white);
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(Qt::gray);
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(box.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop, hintText_);
    p.restore();
}

// ---- hit tests

int TImageEnVect::FindObjectAt(QPoint viewPoint, bool selectableOnly) const {
    int best = IEV_ALL_OBJECTS;
    double bestDistance = std::numeric_limits<double>::max();
    const int mouseLayer = layersInUse() ? layers().layerAt(viewToBitmapF(viewPoint)) : 0;
    for (int i = model_.ObjectCount() - 1; i >= 0; --i) {
        const int h = model_.ObjectAtDrawIndex(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive || !(o->style & ievsVisible)) continue;
        if (selectableOnly && !(o->style & ievsSelectable)) continue;
        if (layersInUse() && o->layer != mouseLayer) continue;
        if (!objectInView(h)) continue;
        const QPointF b = layersInUse() ? viewToLayer(o->layer, viewPoint) : viewToBitmapF(viewPoint);
        const double d = ObjectDistance(model_, h, QPointF(std::floor(b.x()), std::floor(b.y())));
        if (d < bestDistance) { // the top one wins a tie, as it is seen first
            bestDistance = d;
            best = h;
        }
    }
    return best;
}

int TImageEnVect::FindGripAt(QPoint v, int& hobj) const {
    hobj = IEV_NO_OBJECT;
    const Target t;
    const double g =
        gripImage_.isNull() ? kGripSize : std::max(gripImage_.width(), gripImage_.height()) / 2.0;
    const QPointF pv = Centre(v);
    for (int i = 0; i < model_.SelectedCount(); ++i) {
        const int h = model_.SelObjects(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive || !objectInView(h)) continue;
        const auto near = [&](double x, double y) {
            const QPointF c = Centre(toView(o->layer, QPointF(x, y), t));
            return std::abs(c.x() - pv.x()) <= g && std::abs(c.y() - pv.y()) <= g;
        };
        const TIEVRect r = o->rect;
        const double mx = (r.left + r.right) / 2.0, my = (r.top + r.bottom) / 2.0;
        int grip = gripNone;
        if (near(r.left, r.top))
            grip = gripStart;
        else if (near(r.right, r.bottom))
            grip = gripEnd;
        else if (moveByCenterGrip_ ? near(mx, my) : [&] {
                     const QPointF b = layersInUse() ? viewToLayer(o->layer, v) : viewToBitmapF(v);
                     return ObjectDistance(model_, h, QPointF(std::floor(b.x()), std::floor(b.y()))) < 1.0;
                 }())
            grip = gripMove;
        if (o->kind != iekLINE && o->kind != iekRULER && o->kind != iekLINELABEL) {
            if (near(r.right, r.top))
                grip = gripRightTop;
            else if (near(r.left, r.bottom))
                grip = gripLeftBottom;
            else if (near(r.left, my))
                grip = gripLeft;
            else if (near(r.right, my))
                grip = gripRight;
            else if (near(mx, r.top))
                grip = gripTop;
            else if (near(mx, r.bottom))
                grip = gripBottom;
        }
        if (o->kind == iekANGLE) {
            grip = grip != gripNone ? gripMove : gripNone;
            for (int k = 0; k < 3; ++k)
                if (AngleSet(o->anglePoints[size_t(k)]) &&
                    near(o->anglePoints[size_t(k)].x, o->anglePoints[size_t(k)].y)) {
                    grip = gripAngle0 + k;
                    break;
                }
        }
        if (o->kind == iekLINELABEL) {
            const QPointF b = viewToBitmapF(v);
            const QRectF lr = OrderedRectF(o->view.labelRect);
            if (o->view.labelRect.right > o->view.labelRect.left && lr.contains(b)) grip = gripEnd;
        }
        if (grip != gripNone && !(o->style & ievsSizeable)) grip = gripMove;
        if (grip != gripNone) {
            hobj = h;
            return grip;
        }
    }
    return gripNone;
}

// ---- modes

void TImageEnVect::SetMouseInteractVt(TIEMouseInteractVt value) {
    if (value == mouseVt_) return;
    EndInteraction();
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

void TImageEnVect::setMouseInteract(imageview::MouseInteract modes) {
    if (modes) {
        EndInteraction();
        mouseVt_ &= (miArea | miLineLen | miUnStampMode);
    }
    ImageView::setMouseInteract(modes);
}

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
    if (drawing_ || grip_ || editing_ >= 0) EndInteraction();
}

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

// ---- mouse

QPoint TImageEnVect::heldInImage(QPoint b) const {
    const QImage& img = layers().layer(0).image;
    if (img.isNull()) return b;
    return QPoint(std::clamp(b.x(), 0, img.width() - 1), std::clamp(b.y(), 0, img.height() - 1));
}

QPoint TImageEnVect::bitmapAt(QPoint v) const {
    return heldInImage(viewToBitmap(v));
}

void TImageEnVect::deselectOthers(int keep) {
    std::vector<int> others;
    for (int i = 0; i < model_.SelectedCount(); ++i)
        if (model_.SelObjects(i) != keep) others.push_back(model_.SelObjects(i));
    for (int h : others) {
        emit userDeselectObject(h);
        model_.DeselectObj(h);
    }
}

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

void TImageEnVect::startGripDrag() {
    for (int i = 0; i < model_.SelectedCount(); ++i)
        if (TIEVViewState* vs = model_.ObjViewState(model_.SelObjects(i)))
            vs->mouseDownRect = model_.GetObjRecord(model_.SelObjects(i))->rect;
}

void TImageEnVect::mousePressEvent(QMouseEvent* event) {
    ImageView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    dragStart_ = event->position().toPoint();
    currentEnd_ = dragStart_;
    applied_ = QPoint();
    mouseMoved_ = false;
    objectsMoved_ = false;
    dragNotified_ = false;
    deferSelect_ = false;
    buttonDown_ = true;
    StopTextEdit();
    if (drawing_ != iekPOLYLINE && drawing_ != iekANGLE) model_.TakeAutoUndoState();
    const QPoint b = bitmapAt(dragStart_);

    if (const int kind = drawingKindOfMode()) {
        drawing_ = kind;
        return;
    }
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
        if ((grip_ == gripNone || (grip_ == gripMove && !moveByCenterGrip_)) && selectOnMouseDown_) {
            clickSelect(shift, true);
            grip_ = FindGripAt(dragStart_, gripObject_);
        }
        if (grip_ != gripNone) startGripDrag();
    }
}

void TImageEnVect::mouseDoubleClickEvent(QMouseEvent* event) {
    ignoreNextMove_ = true;
    mousePressEvent(event);
}

void TImageEnVect::finishPolyline() {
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
    if (pos == lastMove_) return;
    lastMove_ = pos;
    if (mouseVt_ & (miArea | miLineLen)) refreshMeasureHint(pos);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool held = event->buttons() & Qt::LeftButton;
    if (held && pos != dragStart_) mouseMoved_ = true;
    currentEnd_ = bitmapToView(bitmapAt(pos));
    if (held && drawing_ && drawing_ != iekPOLYLINE && drawing_ != iekANGLE) {
        if (ctrl && (drawing_ == iekLINE || drawing_ == iekLINELABEL || drawing_ == iekRULER))
            currentEnd_ = bitmapToView(ConstrainAngle(bitmapAt(pos), bitmapAt(dragStart_)));
        if (ctrl && drawing_ == iekELLIPSE) {
            const QPoint d = currentEnd_ - dragStart_;
            const int m = std::max(std::abs(d.x()), std::abs(d.y()));
            currentEnd_ = dragStart_ + QPoint(d.x() < 0 ? -m : m, d.y() < 0 ? -m : m);
        }
        if (mouseVt_ & miDragLen) {
            const double ux = model_.UnitsPerPixelX() / viewGeometry().factor();
            const double uy = model_.UnitsPerPixelY() / viewGeometry().factor();
            hintText_ = model_.PresentMeasure(iev::DragLength(dragStart_, currentEnd_, ux, uy), ievtLENGTH);
            hintAt_ = pos;
            hintVisible_ = true;
        }
        viewport()->update();
        return;
    }
    if (held && drawing_ == iekPOLYLINE) {
        model_.AddPolylinePoint(building_, TIEVPoint{bitmapAt(pos).x(), bitmapAt(pos).y()});
        return;
    }
    if (held && grip_ != gripNone) {
        if (!dragNotified_) {
            model_.NotifyChanging();
            dragNotified_ = true;
        }
        const double f = viewGeometry().factor();
        QPoint end = pos;
        const TIEVObject* go = model_.GetObjRecord(gripObject_);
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
            if (OnObjectMoveResize) OnObjectMoveResize(this, h, grip_, dx, dy);
            const TIEVStyle style = model_.ObjStyle(h);
            if ((style & ievsSizeable) && grip_ >= gripStart && grip_ <= gripAngle2 && grip_ != gripMove) {
                if (grip_ >= gripAngle0) {
                    const TIEVPoint q = model_.ObjAnglePoints(h, grip_ - gripAngle0);
                    if (AngleSet(q))
                        model_.SetObjAnglePoint(h, grip_ - gripAngle0, TIEVPoint{q.x + dx, q.y + dy});
                } else {
                    const TIEVViewState* vs = model_.ObjViewState(h);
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
    if (held && (mouseVt_ & miObjectSelect) && grip_ == gripNone) {
        areaSelecting_ = true;
        if (!(event->modifiers() & Qt::ShiftModifier)) model_.DeselectAllObjs();
        const QPoint a = viewToBitmap(dragStart_), b = viewToBitmap(pos);
        model_.SelectObjsInRect(IEV_ALL_OBJECTS, a.x(), a.y(), b.x(), b.y());
        emit selectObject();
        viewport()->update();
        return;
    }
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
    if (drawing_ == iekPOLYLINE || drawing_ == iekANGLE) return;
    if (drawing_) {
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
    if (!mouseMoved_ && (mouseVt_ & (miObjectSelect | miEditPolyline)) &&
        (deferSelect_ || !selectOnMouseDown_) && !(mouseVt_ & miEditPolyline && polyPoint_ >= 0)) {
        clickSelect(event->modifiers() & Qt::ShiftModifier, false);
    }
    if ((mouseVt_ & miEditPolyline) && model_.SelectedCount() == 1) {
        const int h = model_.SelObjects(0);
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
    if (mouseVt_ & miObjectSelect) {
        const int h = FindObjectAt(pos, false);
        if (h >= 0) emit objectClick(h);
    }
    model_.DropUnneededAutoUndoState();
    viewport()->update();
}

void TImageEnVect::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && drawing_ == iekPOLYLINE) {
        finishPolyline();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && editing_ >= 0) {
        StopTextEdit();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F2 && model_.SelectedCount() > 0) {
        const int h = model_.SelObjects(0);
        if (model_.ObjKind(h) == iekTEXT || model_.ObjKind(h) == iekMEMO) {
            StartTextEdit(h);
            event->accept();
            return;
        }
    }
    ImageView::keyPressEvent(event);
}
