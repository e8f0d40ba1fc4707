// The analyzer's vector view with the traced outlines over the scan.
#include "quillanorentry/analyzer/widgets/analyzervect.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"

namespace analyzer::widgets {

void AnalyzerVect::showOutlines(const TPolylines* outlines) {
    outlines_ = outlines;
    viewport()->update();
}

void AnalyzerVect::paintOverLayer(QPainter& painter, int layer, const QRect& area) {
    if (layer == 0 && outlines_) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        const QRectF visible = QRectF(area).adjusted(-2, -2, 2, 2);
        // Each outline from its first point to its last (not closed), one pixel up and left, its number
        // at the last point, in the colour of its index.
        for (std::uint32_t i = 1; i <= outlines_->count; ++i) {
            const TPolyline& p = (*outlines_)[i];
            if (p.count == 0) continue;
            QPainterPath path;
            for (std::uint32_t k = 1; k <= p.count; ++k) {
                const QPointF at = bitmapToViewF(
                    QPointF(std::trunc(double(p.PointArr[k].x) - 1), std::trunc(double(p.PointArr[k].y) - 1)));
                if (k == 1)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            if (!path.boundingRect().adjusted(-20, -20, 20, 20).intersects(visible)) continue;
            const QColor colour(vectview::toRgb(ColorByIndex(i)));
            painter.setPen(colour);
            painter.drawPath(path);
            const TPoint& last = p.PointArr[p.count];
            painter.drawText(bitmapToViewF(QPointF(std::trunc(double(last.x)), std::trunc(double(last.y)))),
                             QString::number(i));
        }
        painter.restore();
    }
    TImageEnVect::paintOverLayer(painter, layer, area);
}

} // namespace analyzer::widgets

#include "moc_analyzervect.cpp" // moc's code for analyzervect.h, compiled with this file
