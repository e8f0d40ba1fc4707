// Catalogue pages of the page generator (pages from 800 on), as excavation reports print them: finds in
// blocks under object headings ("Obj. 5432"), grave plans with bones, find spots and section markers and
// their sections below, finds named by codes ("M5-11544"), vessels reconstructed in dashes round the
// sherds preserved, rules between the blocks that close no panel, dense plates of small lithics in
// several views with their sections, handwritten find cards. The truth says what real pages' truth says:
// a figure is one find with all its views and sections, its label a number, a code or none, and every
// other mark (heading, caption, page number, scale bar, north arrow, rule, card, code, text) is noted as
// what it is. Part of pagegenerator.h, which includes it at its end.
#pragma once

#include <functional>

#include "pagegenerator.h"

namespace analyzertest::pagedetail {

// The choices one catalogue page keeps for all its blocks.
struct CatalogueStyle {
    QFont text, label, small, code, heading, hand;
    double pen = 0.3;
    int place = 0; // labels: 0 below centred, 1 below left, 2 right of the foot, 3 left of the foot
    bool mixedPlaces = false;
    int shading = 0;     // lithics: 0 dense hatching, 1 stippling, 2 a few scars
    bool restart = true; // numbers start again in every block
    int number = 1;      // the next number when they run on
    double gap = 5;      // least room between finds (mm)
    int part = 0;        // the figures' part of the page (panel), 0 on a page alone
    int grey = 190;      // bones and neighbouring features
};

// A find to be placed: its drawing's size and what stands beside it.
struct FindPlan {
    QSizeF size;       // of the drawing (mm)
    QString label;     // its number or code; empty: none
    bool code = false; // the label is a code
    QString inventory; // a code set under a numbered find, no label
    int place = 0;     // as CatalogueStyle::place
    double lgap = 1.5; // from the drawing to its label (mm)
    QSizeF labelSize, inventorySize;

    QSizeF footprint() const {
        double w = size.width(), h = size.height();
        if (!label.isEmpty()) {
            if (place <= 1) {
                w = std::max(w, labelSize.width());
                h += lgap + labelSize.height();
            } else {
                w += lgap + labelSize.width();
            }
        }
        if (!inventory.isEmpty()) {
            w = std::max(w, inventorySize.width());
            h += lgap + inventorySize.height();
        }
        return {w, h};
    }
    // The drawing's box within the footprint placed at the point: right of a label on its left, centred
    // over a label or code below it, else at the left.
    QRectF drawing(QPointF at) const {
        double x = at.x();
        if (!label.isEmpty() && place == 3)
            x += labelSize.width() + lgap;
        else if (label.isEmpty() || place == 0)
            x += (footprint().width() - size.width()) / 2;
        return QRectF(QPointF(x, at.y()), size);
    }
};

// Places boxes left to right in rows within an area, a row below the last when one is full.
class Shelf {
public:
    Shelf(const QRectF& area, double gapX, double gapY) : area_(area), gx_(gapX), gy_(gapY) {
        x_ = area.left(), y_ = area.top();
    }
    // The box's top-left corner, or false when it fits nowhere left.
    bool place(QSizeF size, QPointF& at, double extraGap = 0) {
        if (size.width() > area_.width()) return false;
        if (x_ > area_.left() && x_ + size.width() > area_.right()) {
            x_ = area_.left();
            y_ += rowH_ + gy_;
            rowH_ = 0;
        }
        if (y_ + size.height() > area_.bottom()) return false;
        at = QPointF(x_, y_);
        x_ += size.width() + gx_ + extraGap;
        rowH_ = std::max(rowH_, size.height());
        return true;
    }
    double roomLeft() const { return area_.bottom() - y_; }
    double rowWidthLeft() const { return area_.right() - x_; }
    double bottom() const { return y_ + rowH_; }

private:
    QRectF area_;
    double gx_, gy_, x_ = 0, y_ = 0, rowH_ = 0;
};

inline QPointF along(QPointF a, double degrees, double length) {
    const double r = degrees * std::numbers::pi / 180;
    return a + QPointF(std::cos(r), std::sin(r)) * length;
}

// A line as drawings mark a section's ends: dash, dot, dash.
inline QRectF dashDot(Sheet& s, QPointF a, QPointF b, double pen) {
    const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (len <= 0) return {};
    const QPointF d = (b - a) / len;
    QRectF box;
    for (double t = 0; t < len; t += 3.2) {
        box |= s.line(a + d * t, a + d * std::min(len, t + 1.6), pen);
        if (t + 2.2 < len)
            box |=
                s.fill(ellipsePath(QRectF(a + d * (t + 2.4) - QPointF(pen, pen), QSizeF(2 * pen, 2 * pen))));
    }
    return box;
}

// A small cross "+" where a section's line ends.
inline QRectF cross(Sheet& s, QPointF c, double arm, double pen) {
    return s.line(c - QPointF(arm, 0), c + QPointF(arm, 0), pen) |
           s.line(c - QPointF(0, arm), c + QPointF(0, arm), pen);
}

// A bone as a plan draws it: a shaft with knobbed ends, filled grey and outlined.
inline QPainterPath bonePath(QPointF a, QPointF b, double width) {
    QPainterPath line;
    line.moveTo(a);
    line.lineTo(b);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath p = stroker.createStroke(line);
    const double k = width * 0.75;
    p.addEllipse(a, k, k);
    p.addEllipse(b, k, k);
    p.setFillRule(Qt::WindingFill);
    return p.simplified();
}

// A superellipse round the box's centre, from an oval (2) to a rounded rectangle (5), with a slow wobble
// and now and then a dent; inset shrinks it by that much (mm) on every side, along the same wobble.
inline QPolygonF pitOutline(const QRectF& r, double n, const double wobble[4], double inset) {
    QPolygonF p;
    const int points = 120;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * std::numbers::pi * i / points;
        const double c = std::cos(t), sn = std::sin(t);
        const double k =
            1 + wobble[0] * std::sin(2 * t + wobble[1]) + wobble[2] * std::sin(3 * t + wobble[3]);
        const double a = (r.width() / 2) * k - inset, b = (r.height() / 2) * k - inset;
        p << QPointF(r.center().x() + a * (c < 0 ? -1 : 1) * std::pow(std::fabs(c), 2 / n),
                     r.center().y() + b * (sn < 0 ? -1 : 1) * std::pow(std::fabs(sn), 2 / n));
    }
    return p;
}

// A skeleton lying crouched (or stretched out), or the scattered bones of a disturbed grave, within the
// box; bones filled grey and outlined.
inline QRectF drawBones(Sheet& s, Rng& rng, const QRectF& inside, int grey, double pen) {
    std::vector<QPainterPath> bones; // in a body's length of 1, head at the origin, lying along x
    auto bone = [&](QPointF a, QPointF b, double w) { bones.push_back(bonePath(a, b, w)); };
    auto dir = [](double degrees, double len) { return along({0, 0}, degrees, len); };
    const bool scattered = rng.chance(0.3);
    if (scattered) {
        for (int i = rng.integer(8, 26); i > 0; --i) {
            const QPointF a(rng.uniform(0, 1), rng.uniform(-0.3, 0.3));
            bone(a, a + dir(rng.uniform(0, 360), rng.uniform(0.03, 0.25)), rng.uniform(0.012, 0.03));
        }
        if (rng.chance(0.5)) {
            QPainterPath skull;
            skull.addEllipse(QPointF(rng.uniform(0.1, 0.9), rng.uniform(-0.2, 0.2)), 0.07, 0.06);
            bones.push_back(skull);
        }
    } else {
        QPainterPath skull;
        skull.addEllipse(QPointF(0.07, 0), 0.075, 0.065);
        bones.push_back(skull);
        bone({0.1, 0.05}, {0.14, 0.02}, 0.02); // the jaw
        const double bend = rng.uniform(-0.06, 0.06);
        for (int v = 0; v < 14; ++v) {
            const double x = 0.16 + v * 0.027;
            QPainterPath vertebra;
            vertebra.addRoundedRect(QRectF(x, bend * std::sin(v * 0.3) - 0.012, 0.02, 0.024), 0.005, 0.005);
            bones.push_back(vertebra);
        }
        for (int r = 0; r < 7; ++r) {
            const double x = 0.2 + r * 0.025;
            QPainterPath rib;
            rib.moveTo(x, 0);
            rib.quadTo(x + 0.03, -0.06, x + 0.05, -0.09);
            QPainterPathStroker stroker;
            stroker.setWidth(0.008);
            bones.push_back(stroker.createStroke(rib));
        }
        QPainterPath pelvis;
        pelvis.addEllipse(QPointF(0.56, -0.04), 0.045, 0.035);
        pelvis.addEllipse(QPointF(0.56, 0.04), 0.045, 0.035);
        bones.push_back(pelvis.simplified());
        const bool crouched = rng.chance(0.7);
        const double thigh =
            crouched ? rng.uniform(40, 110) * (rng.chance(0.5) ? 1 : -1) : rng.uniform(-10, 10);
        const double fold =
            crouched ? thigh + (thigh > 0 ? 1 : -1) * rng.uniform(100, 160) : thigh + rng.uniform(-10, 10);
        for (int leg = 0; leg < 2; ++leg) {
            const QPointF hip(0.58, leg ? 0.03 : -0.03), knee = hip + dir(thigh + leg * 8, 0.24);
            const QPointF ankle = knee + dir(fold + leg * 6, 0.21);
            bone(hip, knee, 0.03);
            bone(knee, ankle, 0.024);
            bone(knee + QPointF(0.01, 0.015), ankle + QPointF(0.01, 0.015), 0.01);
            for (int toe = 0; toe < 3; ++toe)
                bone(ankle + dir(fold + toe * 15, 0.02), ankle + dir(fold + toe * 15, 0.05), 0.008);
        }
        const double arm = rng.uniform(30, 150) * (rng.chance(0.5) ? 1 : -1),
                     fore = arm + rng.uniform(-150, 150);
        for (int side = 0; side < 2; ++side) {
            const QPointF shoulder(0.19, side ? 0.07 : -0.07), elbow = shoulder + dir(arm + side * 12, 0.17);
            bone(shoulder, elbow, 0.022);
            bone(elbow, elbow + dir(fore + side * 10, 0.14), 0.014);
        }
    }
    QRectF model;
    for (const QPainterPath& b : bones)
        model |= b.boundingRect();
    // Along the box's long side, a little turned, as large as fits.
    const bool upright = inside.height() > inside.width();
    QTransform turn;
    turn.rotate((upright ? 90 : 0) + rng.uniform(-20, 20) + (rng.chance(0.5) ? 180 : 0));
    const QRectF turned = turn.mapRect(model);
    const double scale =
        std::min(inside.width() / turned.width(), inside.height() / turned.height()) * rng.uniform(0.8, 1.0);
    const QTransform map = QTransform::fromTranslate(-turned.center().x(), -turned.center().y()) *
                           QTransform::fromScale(scale, scale) *
                           QTransform::fromTranslate(inside.center().x(), inside.center().y());
    QRectF box;
    for (const QPainterPath& b : bones) {
        const QPainterPath path = map.map(turn.map(b));
        box |= s.fill(path, QBrush(QColor(grey, grey, grey)));
        s.stroke(path, pen);
    }
    return box;
}

// A small number or letter inside a plan or section: no label.
inline QRectF smallText(Sheet& s, PublicationPage& page, const QString& t, const QFont& f, QPointF centre) {
    const QSizeF size = s.textSize(t, f);
    return noted(page, s.text(t, f, centre - QPointF(size.width() / 2, size.height() / 2)), "text");
}

// A north arrow: a shaft with a full or half head, now and then an "N" at its tip.
inline void drawNorthArrow(Sheet& s, Rng& rng, PublicationPage& page, QPointF foot, double length,
                           double degrees, const QFont& f, double pen) {
    const QPointF tip = along(foot, degrees, length);
    QRectF box = s.line(foot, tip, std::max(0.15, pen * 0.8));
    const double head = std::max(1.2, length * 0.22);
    QPolygonF h;
    h << tip << along(tip, degrees + 160, head) << along(tip, degrees + 180, head * 0.7);
    if (rng.chance(0.6)) h << along(tip, degrees - 160, head);
    box |= s.fill(polygonPath(h));
    if (rng.chance(0.4)) {
        const QSizeF n = s.textSize("N", f);
        box |= s.text("N", f,
                      along(tip, degrees, n.height() * 0.6 + 1) - QPointF(n.width() / 2, n.height() / 2));
    }
    page.notFigures.push_back({box, "north arrow"});
}

// A scale bar with its numbers ("0", "50 cm"): a line with end ticks, a filled bar or alternate fields;
// lying, or standing with its text turned. Now and then the numbers of the finds it measures stand over
// it ("1-2"). Returns its height (or width, standing) in millimetres.
inline QRectF drawScale(Sheet& s, Rng& rng, PublicationPage& page, QPointF at, double len,
                        const QString& unit, const QFont& f, double pen, const QString& over = {},
                        bool standing = false) {
    QRectF box;
    const int style = rng.integer(0, 2);
    const double barH = style == 0 ? 0 : rng.uniform(0.8, 1.8);
    const QSizeF zero = s.textSize("0", f), us = s.textSize(unit, f);
    if (standing) {
        const double x = at.x(), y = at.y();
        box |= s.line({x, y}, {x, y + len}, std::max(0.15, pen));
        for (int i = 0; i <= 5; ++i)
            box |= s.line({x, y + i * len / 5}, {x + 1.2, y + i * len / 5}, std::max(0.15, pen));
        box |= s.turnedText(unit, f, {x - 1.2 - us.height(), y + us.width()}, -90);
        page.texts.push_back(box);
        page.notFigures.push_back({box, "scale bar"});
        return box;
    }
    const double textY = at.y(), barY = textY + std::max(zero.height(), us.height()) + 1.0;
    if (style == 0) {
        box |= s.line({at.x(), barY}, {at.x() + len, barY}, std::max(0.15, pen));
        box |= s.line({at.x(), barY - 1}, {at.x(), barY + 0.3}, std::max(0.15, pen));
        box |= s.line({at.x() + len, barY - 1}, {at.x() + len, barY + 0.3}, std::max(0.15, pen));
        if (rng.chance(0.5))
            box |= s.line({at.x() + len / 2, barY - 0.6}, {at.x() + len / 2, barY}, std::max(0.15, pen));
    } else if (style == 1) {
        box |= s.fill(polygonPath(QPolygonF(QRectF(at.x(), barY, len, barH))));
    } else {
        box |= s.stroke(polygonPath(QPolygonF(QRectF(at.x(), barY, len, barH))), std::max(0.15, barH * 0.15));
        for (int i = 0; i < 4; i += 2)
            s.fill(polygonPath(QPolygonF(QRectF(at.x() + i * len / 4, barY, len / 4, barH))));
    }
    page.texts.push_back(s.text("0", f, {at.x() - zero.width() / 2, textY}));
    box |= page.texts.back();
    page.texts.push_back(s.text(unit, f, {at.x() + len - zero.width() / 2, textY}));
    box |= page.texts.back();
    if (!over.isEmpty()) {
        const QSizeF os = s.textSize(over, f);
        page.texts.push_back(s.text(over, f, {at.x() + (len - os.width()) / 2, textY - 0.3}));
        box |= page.texts.back();
    }
    page.notFigures.push_back({box, "scale bar"});
    return box;
}

// A flake's outline: a polygon of few corners with a retouched, toothed edge, fitted to the box.
inline QPolygonF flakeOutline(const QRectF& r, Rng& rng) {
    const int corners = rng.integer(7, 12);
    QPolygonF coarse;
    for (int i = 0; i < corners; ++i) {
        const double t = 2 * std::numbers::pi * (i + rng.uniform(-0.3, 0.3)) / corners;
        const double k = rng.uniform(0.7, 1.0);
        coarse << QPointF(std::cos(t) * k, std::sin(t) * k);
    }
    QPolygonF p;
    const double tooth = rng.chance(0.5) ? rng.uniform(0.01, 0.03) : 0;
    for (int i = 0; i < corners; ++i) {
        const QPointF a = coarse[i], b = coarse[(i + 1) % corners];
        for (int k = 0; k < 6; ++k) {
            const QPointF q = a + (b - a) * (k / 6.0);
            const QPointF n(-(b - a).y(), (b - a).x());
            p << q + n * (k % 2 ? tooth : 0) + QPointF(rng.uniform(-0.01, 0.01), rng.uniform(-0.01, 0.01));
        }
    }
    const QRectF b = p.boundingRect();
    QTransform fit;
    fit.translate(r.left(), r.top());
    fit.scale(r.width() / b.width(), r.height() / b.height());
    fit.translate(-b.left(), -b.top());
    return fit.map(p);
}

// A view of a worked stone shaded as its page shades them: facets of dense hatching, stippling or a few
// scar ridges.
inline QRectF drawFlakeView(Sheet& s, Rng& rng, const QRectF& r, int shading, double pen) {
    const QPolygonF outline = flakeOutline(r, rng);
    const QPainterPath path = polygonPath(outline);
    const QRectF box = s.stroke(path, pen);
    if (shading == 0) {
        // Ridges across the face part it into facets, each hatched at its own angle; now and then one
        // is left blank.
        const int ridges = rng.integer(1, 3);
        std::vector<std::pair<QPointF, QPointF>> lines;
        const double reach = r.width() + r.height();
        for (int k = 0; k < ridges; ++k) {
            const QPointF c(rng.uniform(r.left() + r.width() * 0.25, r.right() - r.width() * 0.25),
                            rng.uniform(r.top() + r.height() * 0.25, r.bottom() - r.height() * 0.25));
            const double a = rng.uniform(0, 180);
            lines.push_back({along(c, a, -reach), along(c, a, reach)});
        }
        for (int signs = 0; signs < (1 << ridges); ++signs) {
            QPainterPath facet = path;
            for (int k = 0; k < ridges; ++k) {
                const auto& [a, b] = lines[std::size_t(k)];
                const QPointF n = QPointF(-(b - a).y(), (b - a).x()) * ((signs >> k & 1) ? 1 : -1);
                QPolygonF half;
                half << a << b << b + n << a + n;
                facet = facet.intersected(polygonPath(half));
            }
            if (facet.isEmpty() || rng.chance(0.15)) continue;
            s.hatch(facet, rng.uniform(0.3, 0.7), pen * 0.45, rng.uniform(-80, 80));
        }
        for (const auto& [a, b] : lines) {
            QPainterPath ridge;
            ridge.moveTo(a);
            ridge.lineTo(b);
            QPainterPathStroker stroker;
            stroker.setWidth(pen * 0.6);
            s.fill(stroker.createStroke(ridge).intersected(path));
        }
    } else if (shading == 1) {
        stippleInside(s, path, rng, rng.chance(0.5));
    } else {
        for (int i = rng.integer(3, 7); i > 0; --i) {
            const QPointF a = outline[rng.integer(0, int(outline.size()) - 1)];
            const QPointF c = r.center() + QPointF(rng.uniform(-0.25, 0.25) * r.width(),
                                                   rng.uniform(-0.25, 0.25) * r.height());
            QPainterPath arc;
            arc.moveTo(a);
            arc.quadTo((a + c) / 2 + QPointF(rng.uniform(-2, 2), rng.uniform(-2, 2)), c);
            s.stroke(arc, pen * 0.6);
        }
    }
    return box;
}

// A lithic find drawn in two to four views side by side (the narrow ones its sides) with its section
// below, tied by dotted lines and marked by short ticks at the views' middles, as dense plates draw them.
inline Drawn drawLithic(Sheet& s, Rng& rng, const QRectF& r, int views, bool section, int shading,
                        double pen) {
    Drawn d;
    const double gap = rng.uniform(1.0, 3.5);
    std::vector<double> widths;
    double units = 0;
    for (int v = 0; v < views; ++v) {
        widths.push_back(v == 0 || (v == 2 && rng.chance(0.5)) ? 1.0 : rng.uniform(0.3, 0.55));
        units += widths.back();
    }
    const double sectionRoom = section ? r.height() * rng.uniform(0.18, 0.3) : 0;
    const double sectionGap = section ? rng.uniform(1.2, 4.0) : 0;
    const double viewH = r.height() - sectionRoom - sectionGap;
    const double unit = (r.width() - gap * (views - 1)) / units;
    double x = r.left();
    std::vector<QRectF> drawn;
    for (int v = 0; v < views; ++v) {
        const double h = v == 0 ? viewH : viewH * rng.uniform(0.85, 1.0);
        const QRectF box(x, r.top() + (viewH - h) / 2, unit * widths[std::size_t(v)], h);
        drawn.push_back(
            drawFlakeView(s, rng, box, widths[std::size_t(v)] < 0.6 ? std::min(shading, 1) : shading, pen));
        d.box |= drawn.back();
        x += box.width() + gap;
    }
    if (section) {
        const QRectF under = QRectF(r.left(), r.top(), unit * widths[0], viewH);
        const double sw = std::min(r.width(), under.width() * rng.uniform(0.7, 1.3));
        const double sx = std::clamp(under.center().x() - sw / 2, r.left(), r.right() - sw);
        const QRectF sec(sx, r.bottom() - sectionRoom, sw, sectionRoom);
        QPolygonF p;
        const int shape = rng.integer(0, 2);
        if (shape == 0) // a triangle
            p << QPointF(sec.left(), sec.bottom())
              << QPointF(sec.left() + sec.width() * rng.uniform(0.3, 0.8), sec.top()) << sec.bottomRight();
        else if (shape == 1) // a lens
            for (int i = 0; i < 24; ++i) {
                const double t = 2 * std::numbers::pi * i / 24;
                p << QPointF(sec.center().x() + sec.width() / 2 * std::cos(t),
                             sec.center().y() + sec.height() / 2 * std::sin(t) * (std::sin(t) < 0 ? 1 : 0.5));
            }
        else // a trapezoid
            p << QPointF(sec.left(), sec.bottom()) << QPointF(sec.left() + sec.width() * 0.2, sec.top())
              << QPointF(sec.right() - sec.width() * 0.1, sec.top() + sec.height() * 0.2)
              << sec.bottomRight();
        const QPainterPath sp = polygonPath(p);
        if (rng.chance(0.75)) {
            d.box |= s.stroke(sp, pen);
            s.hatch(sp, rng.uniform(0.5, 1.0), pen * 0.6, 45);
        } else {
            d.box |= s.fill(sp);
        }
        // Dashed lines from the view down to its section now and then.
        if (rng.chance(0.25))
            for (double lx : {sec.left(), sec.right()}) {
                QPainterPath tie;
                tie.moveTo(lx, r.top() + viewH * 0.9);
                tie.lineTo(lx, sec.bottom());
                d.box |= s.stroke(tie, pen * 0.6, Qt::FlatCap, 0.8, 0.8);
            }
    }
    // A dotted line tying the feet of the first two views.
    if (views >= 2 && rng.chance(0.5)) {
        const double y = r.top() + viewH * rng.uniform(0.9, 1.0);
        QPainterPath tie;
        tie.moveTo(r.left() + unit * widths[0] * 0.5, y);
        tie.lineTo(r.left() + unit * widths[0] + gap + unit * widths[1] * 0.5, y);
        s.stroke(tie, pen * 0.6, Qt::FlatCap, 0.6, 0.6);
    }
    // Short ticks beside the views where their sides are measured.
    if (rng.chance(0.5)) {
        const double y = r.top() + viewH * rng.uniform(0.35, 0.6), len = rng.uniform(1.0, 2.2);
        d.box |= s.line({r.left() - 0.8 - len, y}, {r.left() - 0.8, y}, pen);
        d.box |= s.line({x - gap + 0.8, y}, {x - gap + 0.8 + len, y}, pen);
    }
    d.parts = views + (section ? 1 : 0);
    return d;
}

// A vessel reconstructed in dashes round the sherds preserved of it: the outline in dashes or dots, a
// few pieces drawn whole (stippled, decorated), the section of one at the profile, now and then a sherd
// drawn apart beside it.
inline Drawn drawReconstruction(Sheet& s, Rng& rng, const QRectF& r, double pen) {
    Drawn d;
    const bool apart = rng.chance(0.3) && r.width() > 40;
    const QRectF body = apart ? r.adjusted(0, r.height() * 0.12, -r.width() * 0.14, 0) : r;
    const std::vector<QPointF> shape = vesselShape(rng.integer(0, 4), rng);
    const double R = body.width() / 2, cx = body.center().x(), top = body.top(), H = body.height();
    const int n = 40;
    QPolygonF left, right;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        left << QPointF(cx - R * shapeAt(shape, t), top + t * H);
        right << QPointF(cx + R * shapeAt(shape, t), top + t * H);
    }
    QPolygonF outline = left;
    outline += reversed(right);
    const QPainterPath whole = polygonPath(outline);
    const bool dots = rng.chance(0.25);
    const double dash = dots ? pen * 1.2 : rng.uniform(1.0, 4.0),
                 gap = dots ? rng.uniform(0.6, 1.2) : rng.uniform(0.7, 2.5);
    d.box = s.stroke(whole, dots ? pen * 1.3 : pen, dots ? Qt::RoundCap : Qt::FlatCap, dash, gap);
    // The pieces preserved: bands of the wall, a broken edge above and below unless at the rim.
    const int pieces = rng.integer(1, 3);
    for (int k = 0; k < pieces; ++k) {
        const double t0 = k == 0 && rng.chance(0.6) ? 0 : rng.uniform(0.05, 0.6),
                     t1 = std::min(1.0, t0 + rng.uniform(0.12, 0.4));
        const double x0 = rng.chance(0.5) ? body.left() - 1 : cx - R * rng.uniform(0.1, 0.7);
        const double x1 = std::min(body.right() + 1, x0 + R * rng.uniform(0.4, 1.4));
        QPolygonF cut;
        cut << QPointF(x0, top + t0 * H);
        for (double x = x0; x < x1; x += rng.uniform(1.5, 4))
            cut << QPointF(x, top + t0 * H + (t0 > 0 ? rng.uniform(-1.5, 1.5) : -1));
        cut << QPointF(x1, top + t0 * H);
        for (double y = top + t0 * H; y < top + t1 * H; y += rng.uniform(1.5, 4))
            cut << QPointF(x1 + rng.uniform(-1.5, 1.5), y);
        cut << QPointF(x1, top + t1 * H);
        for (double x = x1; x > x0; x -= rng.uniform(1.5, 4))
            cut << QPointF(x, top + t1 * H + rng.uniform(-1.5, 1.5));
        cut << QPointF(x0, top + t1 * H);
        const QPainterPath piece = whole.intersected(polygonPath(cut));
        if (piece.isEmpty()) continue;
        s.fill(piece, false);
        d.box |= s.stroke(piece, pen);
        if (rng.chance(0.5)) stippleInside(s, piece, rng, rng.chance(0.5));
        if (rng.chance(0.4)) { // a row of impressions
            const double y = top + (t0 + (t1 - t0) * 0.3) * H, dot = std::max(0.5, pen * 2.5);
            for (double x = x0 + 2; x < x1 - 2; x += dot * 2.2)
                if (piece.contains(QRectF(x, y, dot, dot * 1.6).adjusted(-0.3, -0.3, 0.3, 0.3)))
                    s.fill(ellipsePath(QRectF(x, y, dot, dot * 1.6)));
        }
        // The section of a piece at the left profile, filled.
        if (x0 < body.left()) {
            QPolygonF sec;
            const double wall = std::clamp(R * 0.05, 0.8, 3.0);
            const int i0 = int(t0 * n), i1 = std::max(i0 + 1, int(t1 * n));
            for (int i = i0; i <= i1; ++i)
                sec << left[i];
            for (int i = i1; i >= i0; --i)
                sec << left[i] + QPointF(wall, 0);
            d.box |= s.fill(polygonPath(sec));
        }
    }
    if (apart) {
        const QRectF sherd(body.right() + rng.uniform(2, 5), r.top(), r.right() - body.right() - 2,
                           r.height() * 0.16);
        if (sherd.width() > 4) {
            const QPainterPath p = polygonPath(wobblyOutline(sherd, rng, 0.2, true, 30));
            d.box |= s.stroke(p, pen);
            if (rng.chance(0.5)) s.hatch(p, 1.0, pen * 0.5, 30);
            d.parts = 2;
        }
    }
    // Now and then a dotted line inside: the reconstructed edge of a decoration.
    if (rng.chance(0.3)) {
        QPainterPath inner;
        inner.addEllipse(QRectF(cx - R * 0.4, top + H * 0.35, R * 0.7, H * 0.3));
        s.stroke(inner, pen * 0.5, Qt::RoundCap, pen * 0.5, 0.8);
    }
    return d;
}

inline const std::vector<QString>& objectWords() {
    static const std::vector<QString> w = {"Obj.", "Grab",    "Befund", "Obj.",
                                           "Hrob", "Feature", "Fst.",   "Obj."};
    return w;
}

// A code a find is named by: an inventory or find number.
inline QString findCode(Rng& rng, int object) {
    switch (rng.integer(0, 4)) {
    case 0:
        return QString("M%1-%2").arg(rng.integer(1, 9)).arg(rng.integer(1000, 19999));
    case 1:
        return QString("Obj. %1/%2").arg(object).arg(rng.integer(1, 12));
    case 2:
        return QString("Inv. %1").arg(rng.integer(100, 9999));
    case 3:
        return QString("%1/%2").arg(object).arg(rng.integer(1, 30));
    default:
        return QString("F %1").arg(rng.integer(100, 4999));
    }
}

// A find card written by hand: a box of hand-drawn lines with a number and a few words.
inline void drawCard(Sheet& s, Rng& rng, PublicationPage& page, const QRectF& r, const CatalogueStyle& c,
                     int object) {
    const int ink = rng.chance(0.6) ? 0 : rng.integer(40, 110);
    const double pen = rng.uniform(0.2, 0.45);
    QRectF box;
    const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        QPainterPath side;
        const QPointF a = corners[i] + QPointF(rng.uniform(-0.6, 0.6), rng.uniform(-0.6, 0.6));
        const QPointF b = corners[(i + 1) % 4] + QPointF(rng.uniform(-0.6, 0.6), rng.uniform(-0.6, 0.6));
        side.moveTo(a);
        side.quadTo((a + b) / 2 + QPointF(rng.uniform(-0.5, 0.5), rng.uniform(-0.5, 0.5)), b);
        box |= s.pencil(side, pen, ink);
    }
    const QStringList lines = {
        rng.pick(std::vector<QString>{"Fd. Nr. ", "Nr. ", "Fund ", "", "Kat. "}) +
            QString::number(rng.integer(1, 999)),
        rng.pick(std::vector<QString>{QString("Obj. %1").arg(object),
                                      QString("Grab %1").arg(rng.integer(1, 90)), findCode(rng, object),
                                      QString("Schnitt %1").arg(rng.integer(1, 12))}),
        rng.pick(std::vector<QString>{
            "Keramik", "Silex", "Bronze", "Knochen", "Scherbe",
            QString("%1.%2.19%3").arg(rng.integer(1, 28)).arg(rng.integer(1, 12)).arg(rng.integer(50, 99))})};
    const int count = rng.integer(2, 3);
    double y = r.top() + r.height() * 0.12;
    const double step = r.height() * 0.78 / count;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = s.textSize(lines[i], c.hand);
        if (size.width() > r.width() * 0.92 || y + size.height() > r.bottom()) break;
        box |= s.turnedText(lines[i], c.hand, {r.left() + r.width() * rng.uniform(0.04, 0.1), y},
                            rng.uniform(-3, 3), ink);
        y += step;
    }
    noted(page, box, "card");
}

// Draws a find's label (number or code) and the code set under it, and lists the find.
inline void listFind(Sheet& s, PublicationPage& page, const CatalogueStyle& c, const FindPlan& plan,
                     const QRectF& fr, const Drawn& d, FigureType type) {
    PageFigure f;
    f.box = d.box;
    f.parts = d.parts;
    f.type = type;
    f.panel = c.part;
    // Set beside the ink: a ring or bead drawn round fills only part of the room it was given.
    const QRectF inkMm = s.millimetres(d.box).intersected(fr);
    const QRectF& ink = inkMm.isValid() && !inkMm.isEmpty() ? inkMm : fr;
    double bottom = ink.bottom();
    if (!plan.label.isEmpty()) {
        const QSizeF& ls = plan.labelSize;
        QPointF at;
        switch (plan.place) {
        case 0:
            at = {ink.center().x() - ls.width() / 2, ink.bottom() + plan.lgap};
            break;
        case 1:
            at = {ink.left(), ink.bottom() + plan.lgap};
            break;
        case 2:
            at = {ink.right() + plan.lgap, ink.bottom() - ls.height()};
            break;
        default:
            at = {ink.left() - plan.lgap - ls.width(), ink.bottom() - ls.height()};
            break;
        }
        f.label = plan.label;
        f.codeLabel = plan.code;
        f.labelBox = s.text(plan.label, plan.code ? c.code : c.label, at);
        if (plan.place <= 1) bottom = at.y() + ls.height();
    }
    if (!plan.inventory.isEmpty()) {
        const QSizeF& is = plan.inventorySize;
        noted(page, s.text(plan.inventory, c.code, {ink.center().x() - is.width() / 2, bottom + plan.lgap}),
              "code");
    }
    page.figures.push_back(f);
}

// The label a find gets on this page: its number, a code, or both (the code under it, no label).
inline FindPlan planFind(Sheet& s, Rng& rng, const PageRecipe& recipe, CatalogueStyle& c, QSizeF size,
                         int& number, int object, bool lithic = false) {
    FindPlan p;
    p.size = size;
    p.place = c.mixedPlaces ? rng.integer(0, 3) : c.place;
    p.lgap = rng.uniform(0.8, lithic ? 2.5 : 4);
    if (recipe.codes > 0 && rng.chance(recipe.codes)) {
        p.label = findCode(rng, object);
        p.code = true;
        p.place = rng.chance(0.8) ? 0 : 1;
        p.labelSize = s.textSize(p.label, c.code);
    } else {
        p.label = QString::number(number++);
        p.labelSize = s.textSize(p.label, c.label);
        if (recipe.codes > 0 && rng.chance(0.3)) {
            p.inventory = findCode(rng, object);
            p.inventorySize = s.textSize(p.inventory, c.code);
        }
    }
    return p;
}

// The ordinary finds of a block (vessels, sherds, brooches, beads, rings, stone and metal finds,
// photographs), each with its label, and now and then a find card among them.
inline void drawFinds(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page, CatalogueStyle& c,
                      Shelf& shelf, const QRectF& area, int count, int& number, int object, int& cards) {
    static const std::vector<FigureType> types = {FigureType::Vessel, FigureType::Vessel, FigureType::Sherd,
                                                  FigureType::Sherd,  FigureType::Fibula, FigureType::Bead,
                                                  FigureType::Ring,   FigureType::Metal,  FigureType::Lithic};
    const double rowH = std::clamp(area.height() / rng.uniform(1.3, 3.5), 15.0, 60.0);
    for (int i = 0; i < count; ++i) {
        if (cards > 0 && rng.chance(0.35)) {
            const QSizeF size(rng.uniform(24, 45), rng.uniform(12, 22));
            QPointF at;
            if (shelf.place(size, at, rng.uniform(0, c.gap))) {
                drawCard(s, rng, page, QRectF(at, size), c, object);
                --cards;
            }
        }
        FigureType type = rng.pick(types);
        if (recipe.photos > 0 && rng.chance(recipe.photos)) type = FigureType::Photo;
        double lo = 10, hi = 100;
        sizeRange(type, lo, hi);
        const double aspect = type == FigureType::Lithic ? rng.uniform(1.2, 2.2) : aspectFor(type, rng);
        double h = std::min(rowH * rng.uniform(0.55, 0.9), hi / std::max(1.0, aspect));
        double w = h * aspect;
        if (w > area.width() * 0.9) w = area.width() * 0.9, h = w / aspect;
        if (std::max(w, h) < lo * 0.5) continue;
        const FindPlan plan =
            planFind(s, rng, recipe, c, QSizeF(w, h), number, object, type == FigureType::Lithic);
        QPointF at;
        if (!shelf.place(plan.footprint(), at, rng.uniform(0, c.gap))) break;
        const QRectF fr = plan.drawing(at);
        const Drawn d = type == FigureType::Lithic
                            ? drawLithic(s, rng, fr, rng.integer(2, 3), true, c.shading, c.pen)
                            : drawFigure(s, type, fr, rng, c.pen);
        listFind(s, page, c, plan, fr, d, type);
    }
}

// A grave: its plan (rim ticked or hatched, bones, the finds' spots with their numbers, letters, a grey
// neighbouring feature with its number, section markers, a north arrow), its section below (one figure
// with the plan) or apart (a figure of its own), its finds numbered beside it and the scale bars.
inline void drawGrave(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page, CatalogueStyle& c,
                      const QRectF& area, int object, int& number, int& cards) {
    const bool wide = area.width() > area.height() * 1.2;
    const int finds = rng.integer(1, 3);
    const QFont& tf = c.small;
    const double letterH = s.textSize("A", tf).height();
    const bool letters = rng.chance(0.5);
    // The section's crosses stand off the plan, the dash-dot from them reaching in part of the way or all.
    const double far = rng.uniform(1.5, 5.0), reach = rng.uniform(0.3, 1.0);
    const double markerRoom = far + 3.5 + (letters ? letterH + 1 : 0);
    // The section below the plan, or apart among the finds (without room there, none is drawn).
    const bool sectionBelow = rng.chance(0.7);
    const double sectionH = rng.uniform(7, 18), sectionGap = rng.uniform(1, 6);
    const double under = 8 + (sectionBelow ? sectionH + sectionGap + 2 : 0); // its scale bar and section
    const double aspect = rng.uniform(0.5, 0.85);
    // The plan's column, the finds beside it (below it in an upright block, the plan lying across the
    // column as tall as its width asks); a plan standing upright takes a narrow column.
    const bool standing = rng.chance(0.35);
    const double planShare = standing ? rng.uniform(0.3, 0.45) : rng.uniform(0.5, 0.72);
    const bool planRight = rng.chance(0.5);
    const double planW = area.width() * (wide ? planShare : 1.0);
    const double planColH = wide || standing
                                ? area.height()
                                : std::min(area.height() * 0.88, (planW - 2 * markerRoom) * aspect + 4 +
                                                                     under + rng.uniform(0, 10));
    const QRectF planColumn(planRight && wide ? area.right() - planW : area.left(), area.top(), planW,
                            planColH);
    const QRectF findsArea = wide ? QRectF(planRight ? area.left() : planColumn.right() + c.gap, area.top(),
                                           area.width() - planW - c.gap, area.height())
                                  : QRectF(area.left(), planColumn.bottom() + c.gap, area.width(),
                                           area.bottom() - planColumn.bottom() - c.gap);
    // Room for the plan: the section markers beyond its ends, the section and its scale below.
    double planH = planColumn.height() - under;
    const bool verticalAxis = standing && planH > planColumn.width() * 0.9;
    QRectF outline(planColumn.left() + (verticalAxis ? 3 : markerRoom),
                   planColumn.top() + (verticalAxis ? markerRoom : 2),
                   planColumn.width() - (verticalAxis ? 6 : 2 * markerRoom),
                   planH - (verticalAxis ? 2 * markerRoom : 4));
    if (verticalAxis) {
        if (outline.width() > outline.height() * aspect) outline.setWidth(outline.height() * aspect);
    } else if (outline.height() > outline.width() * aspect) {
        outline.setHeight(outline.width() * aspect);
    }
    if (outline.width() < 25 || outline.height() < 18) {
        Shelf shelf(area, c.gap, c.gap);
        drawFinds(s, rng, recipe, page, c, shelf, area, finds, number, object, cards);
        return;
    }
    Drawn plan;
    // The rim: an outer and an inner line with ticks across, or hatched between them.
    const double n = rng.uniform(2.2, 5.0);
    const double wobble[4] = {rng.uniform(0, 0.05), rng.uniform(0, 6.3), rng.uniform(0, 0.04),
                              rng.uniform(0, 6.3)};
    const double rim =
        std::clamp(std::min(outline.width(), outline.height()) * rng.uniform(0.06, 0.14), 2.5, 12.0);
    const QRectF core = outline.adjusted(outline.width() * 0.03, outline.height() * 0.03,
                                         -outline.width() * 0.03, -outline.height() * 0.03);
    const QPolygonF outer = pitOutline(core, n, wobble, 0), inner = pitOutline(core, n, wobble, rim);
    plan.box = s.stroke(polygonPath(outer), c.pen);
    s.stroke(polygonPath(inner), c.pen);
    if (rng.chance(0.7)) {
        // A tick every 2.5 to 6 mm round the rim (its outline has 120 points).
        const double perimeter = std::numbers::pi * (core.width() + core.height()) / 2;
        const int every = std::max(2, int(std::lround(rng.uniform(2.5, 6.0) * 120 / perimeter)));
        for (int i = 0; i < outer.size(); i += every)
            s.line(outer[i], inner[i], c.pen * 0.8);
    } else {
        QPainterPath ring = polygonPath(outer);
        ring.addPolygon(inner);
        ring.closeSubpath();
        ring.setFillRule(Qt::OddEvenFill);
        s.hatch(ring, rng.uniform(0.8, 1.6), c.pen * 0.6, rng.uniform(20, 70));
    }
    // The grave's content.
    const QRectF inside = inner.boundingRect().adjusted(rim * 0.4, rim * 0.4, -rim * 0.4, -rim * 0.4);
    if (rng.chance(0.85)) drawBones(s, rng, inside, c.grey, c.pen * 0.6);
    for (int k = 0; k < finds; ++k) {
        const QPointF spot(rng.uniform(inside.left() + 3, inside.right() - 6),
                           rng.uniform(inside.top() + 3, inside.bottom() - 6));
        if (rng.chance(0.5)) { // a pot seen from above
            const double d = rng.uniform(3, 7);
            QPainterPath pot = ellipsePath(QRectF(spot, QSizeF(d, d)));
            s.fill(pot, QBrush(QColor(60, 60, 60)));
            s.stroke(ellipsePath(QRectF(spot + QPointF(d * 0.25, d * 0.25), QSizeF(d * 0.5, d * 0.5))),
                     c.pen * 0.7);
        } else {
            s.fill(ellipsePath(QRectF(spot, QSizeF(rng.uniform(0.8, 2), rng.uniform(0.8, 2)))));
        }
        smallText(s, page, QString::number(k + 1), tf, spot + QPointF(rng.uniform(5, 8), rng.uniform(-2, 4)));
    }
    if (rng.chance(0.4))
        smallText(s, page, QString("%1%2").arg(object).arg(rng.chance(0.5) ? " A" : ""), tf,
                  QPointF(inside.center().x(), inside.bottom() - letterH));
    if (rng.chance(0.3)) {
        smallText(s, page, "A", tf,
                  QPointF(inside.left() + inside.width() * 0.3, inside.top() + inside.height() * 0.3));
        smallText(s, page, "B", tf,
                  QPointF(inside.left() + inside.width() * 0.7, inside.top() + inside.height() * 0.7));
    }
    // A neighbouring feature cut by the grave: grey, its number written in it.
    if (rng.chance(0.35)) {
        const double w = outline.width() * rng.uniform(0.25, 0.4),
                     h = outline.height() * rng.uniform(0.25, 0.4);
        // In a corner the north arrow leaves free: it stands at the upper right of a lying plan.
        const int corner = verticalAxis ? rng.integer(0, 3) : rng.pick(std::vector<int>{0, 2, 3});
        const QRectF grey(corner == 0 || corner == 3 ? outline.left() - w * 0.2 : outline.right() - w * 0.8,
                          corner <= 1 ? outline.top() - 1 : outline.bottom() - h + 1, w, h);
        QPainterPath feature;
        feature.addRoundedRect(grey, w * 0.2, h * 0.2);
        const int g = rng.integer(195, 225);
        plan.box |= s.fill(feature, QBrush(QColor(g, g, g)));
        s.stroke(feature, c.pen * 0.8);
        const QString name = QString::number(object + rng.integer(1, 30)) + (rng.chance(0.4) ? " (únk)" : "");
        if (s.textSize(name, tf).width() < w * 0.9) smallText(s, page, name, tf, grey.center());
    }
    // The section's markers at both ends of its line across the plan.
    const QPointF ends[2] = {verticalAxis ? QPointF(core.center().x(), core.top() - 2.5)
                                          : QPointF(core.left() - 2.5, core.center().y()),
                             verticalAxis ? QPointF(core.center().x(), core.bottom() + 2.5)
                                          : QPointF(core.right() + 2.5, core.center().y())};
    for (int e = 0; e < 2; ++e) {
        const QPointF outwards = verticalAxis ? QPointF(0, e ? 1 : -1) : QPointF(e ? 1 : -1, 0);
        const QPointF out = ends[e] + outwards * far;
        plan.box |= cross(s, out, 0.9, c.pen * 0.7);
        plan.box |=
            dashDot(s, out - outwards * 1.2, out - outwards * (1.2 + (far + 1.3) * reach), c.pen * 0.6);
        if (letters) {
            const QSizeF ls = s.textSize(e ? "B" : "A", tf);
            const QPointF at = verticalAxis ? out + QPointF(-ls.width() / 2, e ? 1.5 : -1.5 - ls.height())
                                            : out + QPointF(-ls.width() / 2, -1.2 - ls.height());
            noted(page, s.text(e ? "B" : "A", tf, at), "text");
        }
    }
    // A north arrow beside the plan's upper corner, or lying over its upper end.
    if (verticalAxis) {
        const double len = std::clamp(core.width() * rng.uniform(0.2, 0.3), 5.0, 12.0);
        drawNorthArrow(s, rng, page, {core.left() + core.width() * 0.1, core.top() - markerRoom * 0.7}, len,
                       rng.uniform(5, 30), tf, c.pen);
    } else {
        const double len = std::clamp(core.height() * rng.uniform(0.2, 0.35), 5.0, 14.0);
        drawNorthArrow(s, rng, page, {core.right() + 1.5, core.top() + len}, len, rng.uniform(-105, -75), tf,
                       c.pen);
    }
    // The plan's scale bar, under it.
    const QString metres = rng.chance(0.7) ? "50 cm" : "1 m";
    const double scaleLen = std::min(planColumn.width() * 0.35, rng.uniform(18, 30));
    // Close under the plan, between it and its section, or under the section.
    double below = core.bottom() + (verticalAxis ? markerRoom : rng.uniform(1, 3));
    const bool scaleBetween = !sectionBelow || rng.chance(0.65);
    if (scaleBetween) {
        drawScale(s, rng, page, {core.right() - scaleLen - 2, below}, scaleLen, metres, tf, c.pen);
        below += s.textSize(metres, tf).height() + 2.5;
    }
    // The section: its surface line between crosses and dash-dots, the pit below with its layers.
    auto drawSection = [&](const QRectF& r, Drawn& into) {
        const double y0 = r.top(), depth = r.height();
        into.box |= cross(s, {r.left(), y0}, 0.9, c.pen * 0.7);
        into.box |= cross(s, {r.right(), y0}, 0.9, c.pen * 0.7);
        const double pitL = r.left() + rng.uniform(3, 6), pitR = r.right() - rng.uniform(3, 6);
        into.box |= dashDot(s, {r.left() + 1.2, y0}, {pitL, y0}, c.pen * 0.6);
        into.box |= dashDot(s, {pitR, y0}, {r.right() - 1.2, y0}, c.pen * 0.6);
        const double k = rng.uniform(0.05, 0.35), pw = rng.uniform(1.5, 4);
        const double cx = (pitL + pitR) / 2, hw0 = (pitR - pitL) / 2;
        auto halfWidth = [&](double u) { return hw0 * (1 - k * std::pow(u, pw)); };
        QPolygonF pit;
        for (int i = 0; i <= 20; ++i)
            pit << QPointF(cx - halfWidth(i / 20.0), y0 + depth * i / 20.0);
        for (int i = 0; i <= 10; ++i)
            pit << QPointF(cx - halfWidth(1) + 2 * halfWidth(1) * i / 10.0,
                           y0 + depth + 0.8 * std::sin(i / 10.0 * std::numbers::pi));
        for (int i = 20; i >= 0; --i)
            pit << QPointF(cx + halfWidth(i / 20.0), y0 + depth * i / 20.0);
        into.box |= s.stroke(polygonPath(pit), c.pen);
        const int layers = rng.chance(0.5) ? rng.integer(1, 3) : 0;
        for (int l = 1; l <= layers; ++l) {
            const double u = double(l) / (layers + 1), hw = halfWidth(u), y = y0 + depth * u;
            const double amp = depth * std::min(u, 1 - u) * 0.4, phase = rng.uniform(0, 6.3);
            QPainterPath line;
            for (int i = 0; i <= 30; ++i) {
                const double v = -1 + 2.0 * i / 30;
                const QPointF p(cx + v * hw, y + amp * std::sin(phase + v * 3) * (1 - v * v));
                if (i == 0)
                    line.moveTo(p);
                else
                    line.lineTo(p);
            }
            s.stroke(line, c.pen * 0.7);
        }
        if (layers > 0 || rng.chance(0.3))
            for (int l = 0; l <= layers; ++l) {
                const double u = (l + 0.5) / (layers + 1);
                smallText(s, page, QString::number(l + 1), tf,
                          QPointF(cx + halfWidth(u) * rng.uniform(-0.5, 0.5), y0 + depth * u));
            }
        into.parts += 1;
    };
    const double sectionW = core.width() * rng.uniform(0.85, 1.1) + 10;
    if (sectionBelow) {
        const QRectF r(std::max(planColumn.left(), core.center().x() - sectionW / 2), below + sectionGap,
                       std::min(sectionW, planColumn.width()), sectionH);
        drawSection(r, plan);
        if (!scaleBetween)
            drawScale(s, rng, page, {r.right() - scaleLen - 2, r.bottom() + 3}, scaleLen, metres, tf, c.pen);
    }
    PageFigure f;
    f.box = plan.box;
    f.parts = plan.parts;
    f.type = FigureType::Plan;
    f.panel = c.part;
    page.figures.push_back(f);
    // The finds beside the plan (with the section when it stands apart), their scale bar last.
    Shelf shelf(findsArea, c.gap, c.gap);
    if (!sectionBelow) {
        const QSizeF size(std::min(findsArea.width(), sectionW), sectionH + 2);
        QPointF at;
        if (shelf.place(size, at)) {
            Drawn section;
            section.parts = 0;
            drawSection(QRectF(at + QPointF(0, 1), QSizeF(size.width(), sectionH)), section);
            PageFigure sf;
            sf.box = section.box;
            sf.type = FigureType::Section;
            sf.panel = c.part;
            page.figures.push_back(sf);
        }
    }
    int own = 1;
    drawFinds(s, rng, recipe, page, c, shelf, findsArea, finds, c.restart ? own : number, object, cards);
    const double findScale = rng.uniform(15, 25);
    QPointF at;
    if (shelf.place(QSizeF(findScale + 6, 8), at))
        drawScale(s, rng, page, at + QPointF(2, 1), findScale, "5 cm", tf, c.pen);
}

// A dense plate of small lithics: rows of finds in two to four views with their sections, close
// together, a number under each, numbers running on.
inline void drawLithicPlate(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page,
                            CatalogueStyle& c, const QRectF& area, int& number, int& cards) {
    const int rows = std::max(2, int(area.height() / rng.uniform(28, 55)));
    const double rowH = area.height() / rows;
    // Finds stand further apart than the views and section of one find.
    Shelf shelf(area, rng.uniform(3.5, 8), rng.uniform(3, 6));
    for (int guard = 0, misses = 0; guard < 80 && misses < 3; ++guard) {
        if (cards > 0 && rng.chance(0.15)) {
            const QSizeF size(rng.uniform(24, 40), rng.uniform(12, 20));
            QPointF at;
            if (shelf.place(size, at, rng.uniform(0, c.gap))) {
                drawCard(s, rng, page, QRectF(at, size), c, rng.integer(100, 9999));
                --cards;
            }
        }
        const int views = rng.integer(2, 4);
        const double h = std::clamp(rowH * rng.uniform(0.5, 0.8), 12.0, 45.0);
        const double w = h * (0.5 + 0.35 * (views - 1)) * rng.uniform(0.8, 1.2);
        const int before = number;
        FindPlan plan = planFind(s, rng, recipe, c, QSizeF(std::min(w, area.width()), h), number,
                                 rng.integer(100, 9999), true);
        QPointF at;
        if (!shelf.place(plan.footprint(), at, rng.uniform(0, c.gap))) {
            number = before; // the number goes to the next find that fits
            ++misses;
            continue;
        }
        const QRectF fr = plan.drawing(at);
        const Drawn d = drawLithic(s, rng, fr, views, rng.chance(0.85), c.shading, c.pen);
        listFind(s, page, c, plan, fr, d, FigureType::Lithic);
    }
}

// A catalogue page: running header with its rule and page number, blocks of finds under object
// headings (graves, ordinary finds, reconstructed vessels, lithics) with rules between them that close
// no panel, a caption.
inline void drawCataloguePage(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page, int side) {
    const double W = recipe.widthMm, H = recipe.heightMm;
    const double ml = rng.uniform(12, 22), mr = rng.uniform(12, 22), mt = rng.uniform(10, 20),
                 mb = rng.uniform(12, 22);
    CatalogueStyle c;
    c.text = s.font(recipe.textFamily, recipe.textPt, false);
    c.label = s.font(recipe.labelFamily, recipe.labelPt, recipe.labelBold);
    c.label.setItalic(recipe.labelItalic);
    const QString sans =
        rng.pick(std::vector<QString>{"Liberation Sans", "DejaVu Sans", "Nimbus Sans", recipe.labelFamily});
    c.small =
        s.font(rng.chance(0.6) ? sans : recipe.labelFamily, recipe.labelPt * rng.uniform(0.6, 0.9), false);
    c.code = s.font(rng.chance(0.5) ? recipe.labelFamily : recipe.textFamily,
                    recipe.labelPt * rng.uniform(0.7, 1.0), rng.chance(0.2));
    c.heading = s.font(sans, rng.uniform(9, 15), rng.chance(0.3));
    c.hand = s.font(rng.chance(0.7) ? "Z003" : "DejaVu Serif", rng.uniform(8, 13), false);
    c.hand.setItalic(true);
    c.pen = recipe.penMm;
    c.place = rng.integer(0, 3);
    c.mixedPlaces = rng.chance(0.15);
    c.shading = rng.integer(0, 2);
    c.restart = !recipe.lithics && rng.chance(0.6);
    c.number = recipe.firstNumber;
    c.gap = recipe.lithics ? rng.uniform(2.5, 6) : rng.uniform(4, 9);
    c.grey = rng.integer(150, 215);
    const double rulePen = rng.uniform(0.15, 0.7);

    // Running header: a rule across the page ending in the page number ("63 —"), a header line with the
    // number, or the number at the foot.
    double top = mt, bottom = H - mb;
    const QString pageNumber = QString::number(rng.integer(3, 480));
    const QSizeF ns = s.textSize(pageNumber, c.text);
    const int headStyle = rng.integer(0, 2);
    const bool outsideRight = side == 0 ? false : side == 1 ? true : rng.chance(0.6);
    if (headStyle == 0) {
        const double y = mt + ns.height() / 2, dash = rng.chance(0.6) ? 3.5 : 0;
        const double nx = outsideRight ? W - mr - ns.width() - (dash > 0 ? dash + 1.5 : 0)
                                       : ml + (dash > 0 ? dash + 1.5 : 0);
        QRectF number = s.text(pageNumber, c.text, {nx, mt});
        if (dash > 0)
            number |= outsideRight
                          ? s.line({nx + ns.width() + 1.5, y}, {nx + ns.width() + 1.5 + dash, y}, 0.2)
                          : s.line({ml, y}, {ml + dash, y}, 0.2);
        noted(page, number, "page number");
        const double from = outsideRight ? (rng.chance(0.4) ? 0.0 : ml) : nx + ns.width() + 3;
        const double to = outsideRight ? nx - 3 : (rng.chance(0.4) ? W : W - mr);
        noted(page, s.line({from, y}, {to, y}, rng.uniform(0.15, 0.4)), "table rule");
        top = mt + ns.height() + rng.uniform(6, 12);
    } else if (headStyle == 1) {
        const QString head = rng.pick(std::vector<QString>{
            "Katalog", "Catalogue of finds", "Vliněves – Gräberfeld", "Die Funde", "Tafelteil"});
        const QSizeF hs = s.textSize(head, c.text);
        noted(page, s.text(head, c.text, {outsideRight ? ml : W - mr - hs.width(), mt}), "heading");
        noted(page, s.text(pageNumber, c.text, {outsideRight ? W - mr - ns.width() : ml, mt}), "page number");
        top = mt + std::max(hs.height(), ns.height()) + 1.5;
        if (rng.chance(0.6)) {
            noted(page, s.line({ml, top}, {W - mr, top}, rng.uniform(0.15, 0.4)), "table rule");
            top += 1;
        }
        top += rng.uniform(5, 10);
    } else if (recipe.pageNumber) {
        noted(page, s.text(pageNumber, c.text, {(W - ns.width()) / 2, H - mb - ns.height()}), "page number");
        bottom = H - mb - ns.height() - rng.uniform(5, 8);
    }
    if (recipe.caption) {
        const int lines = recipe.captionLines > 0 ? recipe.captionLines : rng.integer(1, 4);
        const double lineGap = recipe.textPt * 0.3528 * 1.3;
        const double y = bottom - lines * lineGap;
        const int plate = rng.integer(1, 90);
        for (int i = 0; i < lines; ++i) {
            QString text = captionLine(rng, plate, i == 0, recipe.romanPlates);
            if (i == 0 && rng.chance(0.5))
                text.replace(QRegularExpression("^(Taf|Abb)\\."), rng.chance(0.5) ? "Obr." : "Fig.");
            while (text.size() > 8 && s.textSize(text, c.text).width() > W - ml - mr)
                text.chop(1);
            noted(page, s.text(text.trimmed(), c.text, {ml, y + i * lineGap}), "caption");
        }
        bottom = y - rng.uniform(3, 7);
    }
    QRectF content(ml, top, W - ml - mr, bottom - top);
    if (recipe.layout == PageLayout::Frame) {
        const double t = recipe.frameLineMm;
        QPainterPath frame;
        frame.addRect(content);
        frame.addRect(content.adjusted(t, t, -t, -t));
        frame.setFillRule(Qt::OddEvenFill);
        s.fill(frame);
        if (side < 0) {
            page.frame = s.pixels(content);
        } else {
            page.frames.push_back(s.pixels(content));
            page.panels.push_back(s.pixels(content.adjusted(t, t, -t, -t)));
            page.loosePanels.push_back(false);
        }
        content.adjust(5, 5, -5, -5);
    } else if (side >= 0) {
        page.panels.push_back(s.pixels(QRectF(0, 0, W, H)));
        page.loosePanels.push_back(true);
    }
    c.part = side < 0 ? 0 : int(page.panels.size());

    // Blocks: bands down the page, each of one or two columns; a dense plate of lithics fills the page.
    struct Block {
        QRectF area;
        int type; // 0 finds, 1 grave, 2 reconstructed vessels, 3 lithics
    };
    std::vector<Block> blocks;
    int cards = recipe.cards;
    if (recipe.lithics && recipe.graves == 0 && rng.chance(0.7)) {
        blocks.push_back({content, 3});
    } else {
        const int bands = std::clamp(recipe.graves > 1 ? std::max(2, rng.integer(1, 3)) : rng.integer(1, 3),
                                     1, int(content.height() / 45));
        std::vector<double> heights(std::size_t(std::max(1, bands)));
        double sum = 0;
        for (double& h : heights)
            sum += h = rng.uniform(0.7, 1.3);
        double y = content.top();
        double lastSplit = -1;
        const double pad = recipe.rules > 0 ? rng.uniform(2.5, 5) : 0;
        for (std::size_t b = 0; b < heights.size(); ++b) {
            const double h = content.height() * heights[b] / sum;
            const QRectF band(content.left(), y, content.width(), h);
            const bool split = band.width() > 110 && rng.chance(0.55);
            const double x = content.left() + content.width() * rng.uniform(0.42, 0.6);
            if (b > 0 && recipe.rules > 0) {
                // A rule across the page, or under one column only, or a slanted step from the column
                // rule above to the one below.
                const int how =
                    recipe.rules == 2 && split && lastSplit > 0 && rng.chance(0.5) ? 2 : rng.integer(0, 1);
                if (how == 2) {
                    noted(page, s.line({lastSplit, y - h * 0.1}, {x, y + 4}, rulePen), "table rule");
                } else {
                    const double from = how == 0 ? (rng.chance(0.3) ? 0.0 : content.left())
                                                 : content.left() - (rng.chance(0.5) ? ml : 0);
                    const double to = how == 0 ? content.right() : (lastSplit > 0 ? lastSplit : x);
                    noted(page, s.line({from, y}, {to, y}, rulePen), "table rule");
                }
            }
            if (split) {
                if (recipe.rules > 0)
                    noted(page,
                          s.line({x, y + (b == 0 ? 0 : 4)},
                                 {x, y + h - (b + 1 < heights.size() ? h * 0.1 : 0)}, rulePen),
                          "table rule");
                blocks.push_back(
                    {QRectF(band.left(), band.top() + pad, x - band.left() - pad * 2 - 2, h - 2 * pad), 0});
                blocks.push_back(
                    {QRectF(x + pad + 2, band.top() + pad, band.right() - x - pad - 2, h - 2 * pad), 0});
            } else {
                blocks.push_back({band.adjusted(0, pad, 0, -pad), 0});
            }
            lastSplit = split ? x : -1;
            y += h;
        }
        // Kinds of the blocks: the graves first where they fit, a reconstructed vessel, lithics.
        std::vector<std::size_t> order(blocks.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[std::size_t(rng.integer(0, int(i) - 1))]);
        int graves = recipe.graves;
        bool dashed = recipe.dashedVessels, lithics = recipe.lithics;
        for (std::size_t i : order) {
            Block& b = blocks[i];
            if (graves > 0 && b.area.width() > 70 && b.area.height() > 55) {
                b.type = 1;
                --graves;
            } else if (dashed && b.area.height() > 35) {
                b.type = 2;
                dashed = false;
            } else if (lithics) {
                b.type = 3;
                lithics = false;
            }
        }
    }
    for (const Block& b : blocks) {
        QRectF area = b.area;
        const int object = rng.integer(100, 9999);
        int own = 1;
        int& number = c.restart ? own : c.number;
        if ((recipe.objectHeadings || b.type == 1) && area.height() > 30) {
            const QString heading = QString("%1 %2").arg(rng.pick(objectWords())).arg(object);
            const QRectF box = noted(page, s.text(heading, c.heading, area.topLeft()), "heading");
            area.setTop(area.top() + box.height() / s.k() + rng.uniform(1.5, 5));
        }
        if (b.type == 1) {
            drawGrave(s, rng, recipe, page, c, area, object, number, cards);
            continue;
        }
        if (b.type == 3) {
            drawLithicPlate(s, rng, recipe, page, c, area, number, cards);
            continue;
        }
        Shelf shelf(area, c.gap, c.gap);
        if (b.type == 2) {
            const double h = std::min(area.height() * rng.uniform(0.55, 0.9), 110.0);
            const double w = std::min(area.width() * 0.95, h * rng.uniform(0.9, 2.2));
            const FindPlan plan = planFind(s, rng, recipe, c, QSizeF(w, h), number, object);
            QPointF at;
            if (shelf.place(plan.footprint(), at, rng.uniform(0, c.gap))) {
                const QRectF fr = plan.drawing(at);
                listFind(s, page, c, plan, fr, drawReconstruction(s, rng, fr, c.pen),
                         FigureType::Reconstruction);
            }
        }
        drawFinds(s, rng, recipe, page, c, shelf, area, rng.integer(1, 6), number, object, cards);
        // Finds named but not drawn: "(5)", "(1 - 2)".
        if (rng.chance(0.2)) {
            const QString t = rng.chance(0.5)
                                  ? QString("(%1)").arg(rng.integer(1, 9))
                                  : QString("(%1 - %2)").arg(rng.integer(1, 4)).arg(rng.integer(5, 9));
            QPointF at;
            if (shelf.place(s.textSize(t, c.label) + QSizeF(2, 2), at))
                noted(page, s.text(t, c.label, at + QPointF(1, 1)), "text");
        }
        if (rng.chance(0.5)) {
            const double len = rng.uniform(15, 30);
            QPointF at;
            if (shelf.place(QSizeF(len + 8, 9), at))
                drawScale(s, rng, page, at + QPointF(3, 1), len, "5 cm", c.small, c.pen,
                          rng.chance(0.3) ? QString("1-%1").arg(rng.integer(2, 6)) : QString());
        }
    }
    // A standing scale bar at the side of a plate of lithics.
    if (recipe.lithics && blocks.size() == 1 && content.width() > 150 && rng.chance(0.5)) {
        const double len = rng.uniform(25, 50);
        const QRectF spot(content.right() - 6, content.bottom() - len - 2, 6, len + 2);
        if (!inkIn(s, s.pixels(spot.adjusted(-2, -2, 1, 1))))
            drawScale(s, rng, page, {content.right() - 2, content.bottom() - len}, len, "5 cm", c.small,
                      c.pen, {}, true);
    }
    // Specks of toner and dust.
    if (recipe.speckle > 0)
        for (int i = int(recipe.speckle * W * H / 120); i > 0; --i) {
            const double r = rng.uniform(0.02, 0.12);
            s.fill(ellipsePath(QRectF(rng.uniform(0, W), rng.uniform(0, H), r * rng.uniform(0.6, 1.6), r)));
        }
}

} // namespace analyzertest::pagedetail
