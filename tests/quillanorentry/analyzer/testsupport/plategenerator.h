// Generated plate pages with known content (frame, panels, figures, labels, specks) and their ground truth.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzertest {

struct PlateOptions {
    int dpi = 200;
    bool frame = true;
    bool panels = false; // a 2 x 2 division of the frame (needs the frame)
    int rows = 3;        // figure grid of the whole frame, or of each panel
    int columns = 3;
    double skewDegrees = 0;
    bool ring = true;          // one figure is a ring
    bool twoStrokes = true;    // one figure is drawn in two strokes with a small gap
    bool topFigure = true;     // a figure touching the page's top edge, never an image object
    bool specks = true;        // dots below the minimum area
    bool complexLabels = true; // in the bottom-right corner of each panel, or of the frame
    bool labelsBeside = true;  // labels of the last column in every other row stand right of their figure
    unsigned seed = 1;
};

enum class FigureKind { Ellipse, Star, Blob, Ring, TwoStrokes };

struct TruthFigure {
    QRectF box;      // the figure's box on the page (pixels)
    int number = 0;  // the number printed in its label; figures are numbered in reading order
    QRectF labelBox; // the number label's box
    bool labelBeside = false;
    int panel = 0; // sub-frame number (1-based in raster order of the panels' corners), 0 without panels
    FigureKind kind = FigureKind::Ellipse;
};

struct Plate {
    QImage page;                      // 8-bit grey, ink 0 on paper 255
    QRectF frame;                     // the frame line's outer box (empty without a frame)
    std::vector<QRectF> panels;       // the panels' inner boxes in sub-frame order
    std::vector<TruthFigure> figures; // in reading order
    std::vector<QRectF> complexLabels;
    QRectF topFigure; // empty when none
    int specks = 0;
    analyzer::AnalyzerParams params; // thresholds that fit the drawn sizes

    // The same page as a 1-bit image (black ink), and in colour (dark ink on cream paper).
    QImage mono() const {
        QImage m = page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
        return m;
    }
    QImage colour() const {
        QImage c(page.size(), QImage::Format_RGB32);
        for (int y = 0; y < page.height(); ++y) {
            const uchar* in = page.constScanLine(y);
            QRgb* out = reinterpret_cast<QRgb*>(c.scanLine(y));
            for (int x = 0; x < page.width(); ++x) {
                const int v = in[x];
                out[x] =
                    qRgb(25 + (245 - 25) * v / 255, 25 + (240 - 25) * v / 255, 40 + (225 - 40) * v / 255);
            }
        }
        return c;
    }
};

namespace detail {

// Seven-segment digits: one connected dark shape each.
inline std::vector<QRectF> digitSegments(int digit, double x, double y, double w, double h, double s) {
    const double half = h / 2;
    const QRectF a(x, y, w, s), b(x + w - s, y, s, half + s / 2),
        c(x + w - s, y + half - s / 2, s, half + s / 2), d(x, y + h - s, w, s),
        e(x, y + half - s / 2, s, half + s / 2), f(x, y, s, half + s / 2), g(x, y + half - s / 2, w, s);
    switch (digit) {
    case 0:
        return {a, b, c, d, e, f};
    case 1:
        return {b, c};
    case 2:
        return {a, b, g, e, d};
    case 3:
        return {a, b, g, c, d};
    case 4:
        return {f, g, b, c};
    case 5:
        return {a, f, g, c, d};
    case 6:
        return {a, f, g, e, d, c};
    case 7:
        return {a, b, c};
    case 8:
        return {a, b, c, d, e, f, g};
    default:
        return {a, b, c, d, f, g};
    }
}

class Painter {
public:
    Painter(QImage& image, const QTransform& skew) : painter_(&image), skew_(skew) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setPen(Qt::NoPen);
    }

    // Fills the polygon (page coordinates before the skew) and returns its box after the skew.
    QRectF fill(const QPolygonF& polygon, bool ink = true) {
        const QPolygonF p = skew_.map(polygon);
        painter_.setBrush(ink ? Qt::black : Qt::white);
        painter_.drawPolygon(p, Qt::WindingFill);
        return p.boundingRect();
    }
    QRectF fill(const QRectF& r, bool ink = true) { return fill(QPolygonF(r), ink); }
    // Fills without the skew (for what must touch the page's edge).
    QRectF fillUpright(const QPolygonF& polygon) {
        painter_.setBrush(Qt::black);
        painter_.drawPolygon(polygon, Qt::WindingFill);
        return polygon.boundingRect();
    }

private:
    QPainter painter_;
    QTransform skew_;
};

inline QPolygonF ellipse(const QRectF& r, int n = 96) {
    QPolygonF p;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        p << QPointF(r.center().x() + r.width() / 2 * std::cos(t),
                     r.center().y() + r.height() / 2 * std::sin(t));
    }
    return p;
}

inline QPolygonF star(const QRectF& r, int spikes, double inner, double turn = 0) {
    QPolygonF p;
    for (int i = 0; i < 2 * spikes; ++i) {
        const double t = std::numbers::pi * i / spikes - std::numbers::pi / 2 + turn;
        const double k = i % 2 ? inner : 1.0;
        p << QPointF(r.center().x() + k * r.width() / 2 * std::cos(t),
                     r.center().y() + k * r.height() / 2 * std::sin(t));
    }
    return p;
}

// Whether every edge keeps at least the given angle (degrees) away from both axes. Long edges close to
// an axis make an outline look like a frame line, which a figure should not.
inline bool edgesOffAxis(const QPolygonF& p, double degrees) {
    for (int i = 0; i < p.size(); ++i) {
        const QPointF d = p[(i + 1) % p.size()] - p[i];
        double a = std::fmod(std::fabs(std::atan2(d.y(), d.x())) * 180 / std::numbers::pi, 90.0);
        if (a < degrees || a > 90 - degrees) return false;
    }
    return true;
}

// A rounded irregular shape: an ellipse whose radius wobbles.
inline QPolygonF blob(const QRectF& r, std::mt19937& rng) {
    std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
    const double p1 = phase(rng), p2 = phase(rng);
    QPolygonF p;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * std::numbers::pi * i / 120;
        const double k = 0.85 + 0.1 * std::sin(3 * t + p1) + 0.05 * std::sin(5 * t + p2);
        p << QPointF(r.center().x() + k * r.width() / 2 * std::cos(t),
                     r.center().y() + k * r.height() / 2 * std::sin(t));
    }
    return p;
}

// A printed line from a to b (horizontal or vertical) that steps by one pixel every so often, as
// scanned rules do; returns nothing, draws pieces that overlap so the line stays one shape.
inline void rule(Painter& painter, QPointF a, QPointF b, double thickness, double stepLength) {
    const bool horizontal = std::fabs(b.y() - a.y()) < std::fabs(b.x() - a.x());
    const double length = horizontal ? b.x() - a.x() : b.y() - a.y();
    const int pieces = std::max(1, int(std::ceil(length / stepLength)));
    for (int k = 0; k < pieces; ++k) {
        const double from = k * length / pieces, to = std::min(length, (k + 1) * length / pieces + thickness);
        const double shift = k % 2;
        if (horizontal)
            painter.fill(QRectF(a.x() + from, a.y() + shift, to - from, thickness));
        else
            painter.fill(QRectF(a.x() + shift, a.y() + from, thickness, to - from));
    }
}

} // namespace detail

// Draws a plate. Figures stand in a grid of cells (per panel when there are panels), each with its
// number label below it or, in the last column of every other row, right of it at its foot.
inline Plate makePlate(const PlateOptions& o) {
    using namespace detail;
    const double dpi = o.dpi;
    const int width = int(std::lround(8.27 * dpi)), height = int(std::lround(11.69 * dpi));
    Plate plate;
    plate.page = QImage(width, height, QImage::Format_Grayscale8);
    plate.page.fill(255);
    std::mt19937 rng(o.seed);
    QTransform skew;
    skew.translate(width / 2.0, height / 2.0);
    skew.rotate(o.skewDegrees);
    skew.translate(-width / 2.0, -height / 2.0);
    Painter painter(plate.page, skew);

    // Sizes, all from the resolution.
    const double digitH = std::round(0.13 * dpi), digitW = std::round(0.6 * digitH);
    const double stroke = std::max(2.0, std::round(0.16 * digitH)), digitGap = std::round(0.3 * digitH);
    const double complexH = std::round(1.7 * digitH), complexW = std::round(0.6 * complexH);
    const double thickness = std::max(2.0, std::round(dpi / 150)), stepLength = 0.9 * dpi;
    const double strokeGap = std::round(0.04 * dpi);

    auto label = [&](int number, double x, double y, double h, double w) {
        QRectF box;
        const std::vector<int> digits =
            number >= 10 ? std::vector<int>{number / 10, number % 10} : std::vector<int>{number};
        for (std::size_t i = 0; i < digits.size(); ++i)
            for (const QRectF& seg :
                 digitSegments(digits[i], x + i * (w + digitGap * h / digitH), y, w, h, stroke * h / digitH))
                box = box.united(painter.fill(seg));
        return box;
    };
    auto labelWidth = [&](int number) { return number >= 10 ? 2 * digitW + digitGap : digitW; };

    // Frame and panels.
    const QRectF outer(0.7 * dpi, 0.9 * dpi, width - 1.4 * dpi, height - 1.8 * dpi);
    std::vector<QRectF> areas; // where figures go
    if (o.frame) {
        const double l = outer.left(), t = outer.top(), r = outer.right() - thickness,
                     b = outer.bottom() - thickness;
        rule(painter, {l, t}, {r + thickness, t}, thickness, stepLength);
        rule(painter, {l, b}, {r + thickness, b}, thickness, stepLength);
        rule(painter, {l, t}, {l, b + thickness}, thickness, stepLength);
        rule(painter, {r, t}, {r, b + thickness}, thickness, stepLength);
        plate.frame = skew.map(QPolygonF(outer)).boundingRect();
        const double il = l + thickness + 1, it = t + thickness + 1, ir = r - 1,
                     ib = b - 1; // inside the steps
        if (o.panels) {
            const double mx = std::round((l + r) / 2), my = std::round((t + b) / 2);
            rule(painter, {mx, t}, {mx, b + thickness}, thickness, stepLength);
            rule(painter, {l, my}, {r + thickness, my}, thickness, stepLength);
            areas = {QRectF(QPointF(il, it), QPointF(mx - 1, my - 1)),
                     QRectF(QPointF(mx + thickness + 1, it), QPointF(ir, my - 1)),
                     QRectF(QPointF(il, my + thickness + 1), QPointF(mx - 1, ib)),
                     QRectF(QPointF(mx + thickness + 1, my + thickness + 1), QPointF(ir, ib))};
        } else {
            areas = {QRectF(QPointF(il, it), QPointF(ir, ib))};
        }
    } else {
        areas = {outer};
    }
    // Sub-frames are numbered in raster order of their topmost, leftmost corner after the skew.
    std::vector<int> panelNumber(areas.size(), 0);
    if (o.panels && o.frame) {
        std::vector<std::pair<QPointF, int>> corners;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const QPolygonF p = skew.map(QPolygonF(areas[i]));
            QPointF best = p[0];
            for (const QPointF& q : p)
                if (q.y() < best.y() - 0.5 || (std::fabs(q.y() - best.y()) <= 0.5 && q.x() < best.x()))
                    best = q;
            corners.push_back({best, int(i)});
        }
        std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) {
            return a.first.y() < b.first.y() - 0.5 ||
                   (std::fabs(a.first.y() - b.first.y()) <= 0.5 && a.first.x() < b.first.x());
        });
        for (std::size_t k = 0; k < corners.size(); ++k)
            panelNumber[corners[k].second] = int(k) + 1;
        for (std::size_t k = 0; k < corners.size(); ++k)
            plate.panels.push_back(skew.map(QPolygonF(areas[corners[k].second])).boundingRect());
    }

    // Complex labels in the bottom-right corners.
    const double band = o.complexLabels ? complexH + 0.15 * dpi : 0.1 * dpi;
    if (o.complexLabels && o.frame) {
        int n = 1;
        for (const QRectF& a : areas) {
            const double x = a.right() - 0.25 * dpi - complexW, y = a.bottom() - 0.03 * dpi - complexH;
            plate.complexLabels.push_back(label(n++, x, y, complexH, complexW));
        }
    }

    // Figure cells: rows of cells across all areas in the same band of rows, read top-down, left-right.
    struct Cell {
        QRectF r;
        int area;
        int row;
    };
    std::vector<Cell> cells;
    for (std::size_t ai = 0; ai < areas.size(); ++ai) {
        const QRectF a = areas[ai].adjusted(0.25 * dpi, 0.25 * dpi, -0.25 * dpi, -band);
        const int areaRow = o.panels && o.frame ? int(ai / 2) : 0;
        for (int rr = 0; rr < o.rows; ++rr)
            for (int cc = 0; cc < o.columns; ++cc)
                cells.push_back(
                    {QRectF(a.left() + cc * a.width() / o.columns, a.top() + rr * a.height() / o.rows,
                            a.width() / o.columns, a.height() / o.rows),
                     int(ai), areaRow * o.rows + rr});
    }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row < b.row || (a.row == b.row && a.r.left() < b.r.left());
    });

    std::uniform_real_distribution<double> unit(0, 1);
    const int ringAt = o.ring ? 1 % int(cells.size()) : -1;
    const int twoAt = o.twoStrokes ? 2 % int(cells.size()) : -1;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        TruthFigure f;
        f.number = int(i) + 1;
        f.panel = panelNumber[cell.area];
        // Labels beside their figure only in the last column, where no figure stands to their right.
        const bool lastColumn = std::none_of(cells.begin(), cells.end(), [&](const Cell& c) {
            return c.row == cell.row && c.r.left() > cell.r.left();
        });
        f.labelBeside = o.labelsBeside && lastColumn && cell.row % 2 == 0;
        // The figure fills most of the cell, leaving room for its label below or right of it.
        const double roomRight = f.labelBeside ? labelWidth(f.number) + 0.2 * dpi : 0;
        const double roomBelow = f.labelBeside ? 0.05 * dpi : digitH + 0.25 * dpi;
        const double fw = (cell.r.width() - roomRight) * (0.6 + 0.2 * unit(rng));
        const double fh = (cell.r.height() - roomBelow) * (0.55 + 0.2 * unit(rng));
        const QRectF fr(cell.r.left() + (cell.r.width() - roomRight - fw) / 2, cell.r.top() + 0.05 * dpi, fw,
                        fh);
        if (int(i) == ringAt) {
            f.kind = FigureKind::Ring;
            f.box = painter.fill(ellipse(fr));
            painter.fill(ellipse(fr.adjusted(fw * 0.25, fh * 0.25, -fw * 0.25, -fh * 0.25)), false);
        } else if (int(i) == twoAt) {
            // An ellipse cut in two by a narrow vertical gap.
            f.kind = FigureKind::TwoStrokes;
            const double half = (fw - strokeGap) / 2;
            const QPolygonF whole = ellipse(fr);
            f.box = painter.fill(
                whole.intersected(QPolygonF(QRectF(fr.left() - 1, fr.top() - 1, half + 1, fh + 2))));
            f.box = f.box.united(painter.fill(whole.intersected(
                QPolygonF(QRectF(fr.left() + half + strokeGap, fr.top() - 1, half + 1, fh + 2)))));
        } else {
            const int k = int(unit(rng) * 3);
            f.kind = k == 0 ? FigureKind::Ellipse : k == 1 ? FigureKind::Star : FigureKind::Blob;
            QPolygonF shape = k == 0 ? ellipse(fr) : blob(fr, rng);
            if (k == 1) {
                // A star turned until none of its edges runs close to an axis.
                const int spikes = unit(rng) < 0.5 ? 5 : 7;
                for (double turn = 0; turn < 1; turn += 0.02) {
                    shape = star(fr, spikes, 0.55, turn);
                    if (edgesOffAxis(shape, 4)) break;
                }
            }
            f.box = painter.fill(shape);
        }
        if (f.labelBeside)
            f.labelBox = label(f.number, fr.right() + 0.12 * dpi, fr.bottom() - digitH, digitH, digitW);
        else
            f.labelBox = label(f.number, fr.center().x() - labelWidth(f.number) / 2, fr.bottom() + 0.12 * dpi,
                               digitH, digitW);
        plate.figures.push_back(f);
    }

    if (o.topFigure) {
        const QRectF r(width / 2.0 - 0.4 * dpi, -3, 0.8 * dpi, 0.35 * dpi);
        plate.topFigure = painter.fillUpright(ellipse(r));
    }

    if (o.specks) {
        // Tiny dots away from everything printed: inside the panels or outside the frame.
        std::uniform_real_distribution<double> fx(0.2 * dpi, width - 0.2 * dpi),
            fy(0.5 * dpi, height - 0.2 * dpi);
        const double keep = 0.08 * dpi;
        for (int n = 0; n < 60; ++n) {
            const QRectF dot(std::round(fx(rng)), std::round(fy(rng)), 2, 2);
            const QRectF zone =
                skew.inverted().map(QPolygonF(dot)).boundingRect().adjusted(-keep, -keep, keep, keep);
            bool clear = !o.frame || !outer.adjusted(-keep, -keep, keep, keep).intersects(zone);
            for (const QRectF& a : areas)
                clear = clear || a.adjusted(keep, keep, -keep, -keep).contains(zone);
            for (const TruthFigure& f : plate.figures)
                clear = clear && !f.box.adjusted(-keep, -keep, keep, keep).intersects(dot) &&
                        !f.labelBox.adjusted(-keep, -keep, keep, keep).intersects(dot);
            for (const QRectF& c : plate.complexLabels)
                clear = clear && !c.adjusted(-keep, -keep, keep, keep).intersects(dot);
            if (!plate.topFigure.isEmpty())
                clear = clear && !plate.topFigure.adjusted(-keep, -keep, keep, keep).intersects(dot);
            if (!clear) continue;
            painter.fill(dot);
            ++plate.specks;
        }
    }

    // Thresholds that fit these sizes.
    analyzer::AnalyzerParams& p = plate.params;
    const double scale = dpi / 200;
    p.MinArea = std::uint32_t(std::lround(60 * scale * scale));
    p.OCRCharYMin = std::uint32_t(0.75 * digitH);
    p.OCRCharYMax = std::uint32_t(1.3 * digitH);
    p.OCRCharXMin = std::uint32_t(std::max(1.0, stroke / 2));
    p.OCRCharXMax = std::uint32_t(digitW + 4);
    p.ComplexCharYMin = std::uint32_t(1.4 * digitH);
    p.ComplexCharYMax = std::uint32_t(2.2 * digitH);
    p.ComplexCharXMin = std::uint32_t(std::max(1.0, stroke / 2));
    p.ComplexCharXMax = std::uint32_t(complexW + 6);
    p.CharBoxXMax = std::uint32_t(3 * complexW);
    p.CharBoxYMax = std::uint32_t(2.5 * digitH);
    p.ComplexLabelPosition = analyzer::LabelPosition::RightBelow;
    p.ComplexLabelPosition2 = analyzer::LabelPosition::NoLabel;
    p.JoinDistance = std::uint32_t(3 * strokeGap);
    p.MaxRows = 4;
    p.LinkRule1 = analyzer::LabelPosition::Below;
    p.LinkRule2 = analyzer::LabelPosition::Right;
    p.LinkRule3 = analyzer::LabelPosition::NoLabel;
    return plate;
}

// Writes the plate as name.tif (1 bit), name.png (grey) and name.jpg (colour) with name.truth.json
// beside them; false when a file could not be written.
inline bool savePlate(const Plate& plate, const QString& folder, const QString& name) {
    imaging::IOParams io;
    io.dpiX = io.dpiY = int(std::lround(plate.page.width() / 8.27));
    io.jpegQuality = 90;
    const QString base = folder + "/" + name;
    if (!imaging::writeImageFile(base + ".tif", plate.mono(), io) ||
        !imaging::writeImageFile(base + ".png", plate.page, io) ||
        !imaging::writeImageFile(base + ".jpg", plate.colour(), io))
        return false;
    auto box = [](const QRectF& r) { return QJsonArray{r.left(), r.top(), r.right(), r.bottom()}; };
    QJsonArray figures;
    for (const TruthFigure& f : plate.figures)
        figures.append(QJsonObject{{"number", f.number},
                                   {"box", box(f.box)},
                                   {"label", box(f.labelBox)},
                                   {"panel", f.panel},
                                   {"kind", int(f.kind)}});
    QJsonArray panels, complexLabels;
    for (const QRectF& r : plate.panels)
        panels.append(box(r));
    for (const QRectF& r : plate.complexLabels)
        complexLabels.append(box(r));
    const QJsonObject truth{{"frame", box(plate.frame)},
                            {"panels", panels},
                            {"figures", figures},
                            {"complexLabels", complexLabels},
                            {"topFigure", box(plate.topFigure)},
                            {"specks", plate.specks}};
    QFile file(base + ".truth.json");
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(truth).toJson()) > 0;
}

} // namespace analyzertest
