// The vector view's effect path: an object painted apart, its soft shadow laid under it, the whole
// blended into the destination with its blend operation.
#include "vectorlayer/view/imageenvect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QBitmap>
#include <QPainter>
#include <QRegion>

#include "vectorlayer/view/imageenvectdraw.h"

using namespace ievview;

namespace {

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

} // namespace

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
