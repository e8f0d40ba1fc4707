// What the vector view's files share for drawing: our colours, pens and brushes as Qt's, a text's
// characters, set angle points, the centre of a pixel.
#pragma once

#include <algorithm>

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QString>

#include "vectorlayer/imageenvectmodel.h"

namespace ievview {

inline QColor ToQColor(TColor c, int alpha = 255) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), std::clamp(alpha, 0, 255));
}

inline Qt::PenStyle ToQtPen(TPenStyle s) {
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

inline Qt::BrushStyle ToQtBrush(TBrushStyle s) {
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

inline QString Text8(const QByteArray& b) {
    return QString::fromLatin1(b);
}

inline bool AngleSet(TIEVPoint p) {
    return p.x != kUnsetAnglePoint && p.y != kUnsetAnglePoint;
}

// Moves a point to the centre of its pixel, so that 1-pixel outlines cover whole pixels.
inline QPointF Centre(QPoint p) {
    return QPointF(p) + QPointF(0.5, 0.5);
}

} // namespace ievview
