// Plate pages drawn like real publications (pottery profiles, sherds, metal finds, beads, rings, stone
// tools; number labels in varied fonts; running header, caption, page number, scale bar, body text;
// frames and panels; skew and speckle) with their ground truth. Header-only: tests and benchmark use it.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTransform>

#include "platform/imaging/imageio.h"

namespace analyzertest {

// Text rendering needs a Gui application; tests and benchmarks without one get an offscreen one.
inline void ensureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "pagegenerator";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

enum class PageLayout { Plain, Frame, Panels };
// RightTop and AboveRight (numbers set top right of their figures) come only on pages from 400 on.
enum class LabelPlace {
    Below,
    BelowLeft,
    Left,
    LeftTop,
    Right,
    RightBottom,
    AboveLeft,
    RightTop,
    AboveRight
};
enum class ScanFormat { Grey, Mono, Colour };
// Plan, Section, Lithic and Reconstruction come only on catalogue pages (from 800 on).
enum class FigureType {
    Vessel,
    Sherd,
    Fibula,
    Bead,
    Ring,
    Stone,
    Metal,
    Photo,
    Plan,
    Section,
    Lithic,
    Reconstruction
};

inline const char* figureTypeName(FigureType t) {
    switch (t) {
    case FigureType::Vessel:
        return "vessel";
    case FigureType::Sherd:
        return "sherd";
    case FigureType::Fibula:
        return "fibula";
    case FigureType::Bead:
        return "bead";
    case FigureType::Ring:
        return "ring";
    case FigureType::Stone:
        return "stone";
    case FigureType::Metal:
        return "metal";
    case FigureType::Photo:
        return "photo";
    case FigureType::Plan:
        return "plan";
    case FigureType::Section:
        return "section";
    case FigureType::Lithic:
        return "lithic";
    case FigureType::Reconstruction:
        return "reconstruction";
    }
    return "?";
}

// Everything that varies between pages; pageRecipe(i) draws one from the set's fixed seed.
struct PageRecipe {
    unsigned seed = 1;
    int dpi = 300;
    double widthMm = 210, heightMm = 297;
    PageLayout layout = PageLayout::Plain;
    double skewDegrees = 0;
    double speckle = 0.5; // density of specks, 0 none
    int dust = 1;         // specks of dust larger than the smallest figure part
    QString labelFamily = "Liberation Sans";
    bool labelBold = false;
    double labelPt = 10;
    QString textFamily = "Liberation Serif";
    double textPt = 9;
    LabelPlace labelPlace = LabelPlace::Below;
    bool mixedPlaces = false; // each figure picks its own place
    bool letters = false;     // some figures come in pairs "7a", "7b"
    bool header = true, caption = true, pageNumber = true, scaleBar = true, bodyText = false;
    int rowAlign = 0;         // figures of a row: 0 top, 1 centre, 2 bottom aligned
    double frameLineMm = 0.3; // frame and panel lines
    double penMm = 0.3;       // drawing lines
    int firstNumber = 1;
    ScanFormat format = ScanFormat::Grey;
    double gutterMm = 9;       // least room between figures of neighbouring cells
    bool stacks = false;       // a row may hold two small figures stacked beside a tall one
    bool headings = false;     // group headings ("Grab 12") between rows
    bool panelLetters = false; // a letter in a corner of each panel
    int jpegQuality = 0;       // grey and colour scans once through JPEG at this quality; 0 not
    double noise = 0;          // grey noise of the paper and ink (standard deviation, grey levels)
    int border = -1;           // a dark strip of the scanner along this edge (0 left .. 3 bottom); -1 none
    bool headerRule = false;   // a rule across the page under the running header
    bool views = false;        // flint tools, metal finds and brooches may come in two or three views
    double bleed = 0;          // the reverse page showing through, as a share of its ink; 0 none
    int shadow = -1;           // the shadow of the book's fold along this side (0 left, 2 right); -1 none
    // Older and cheaper prints (pages from 240 on): stippled surfaces, reconstructed parts of vessels in
    // dashes, labels "3." or in italics, faded ink on yellowed paper, photographs of finds (a coarse
    // halftone screen in 1-bit scans).
    bool stipple = false;       // sherds and the outside of vessels shaded with dots
    bool reconstructed = false; // vessels often preserved in part, the rest of the profile dashed
    bool labelStop = false;     // labels end in a full stop
    bool labelItalic = false;
    int inkGrey = 0;        // the darkest the print gets (0 black)
    int paperGrey = 255;    // the paper's own tone
    double photos = 0;      // share of figures that are photographs
    double halftoneLpi = 0; // screen of the photographs in 1-bit scans (lines per inch)
    // Real scans (pages from 400 on): two-page spreads, coarse scans, numbers under an empty corner of
    // their figure or top right of it, one-word running headers in italics, images cut to the print or
    // with the scanner's bed around the page.
    bool spread = false; // two pages side by side in one image (widthMm is one page's)
    PageLayout secondLayout = PageLayout::Plain; // the right page's layout
    double secondSkew = 0;                       // the right page lies askew by its own angle
    int secondFirstNumber = 1;                   // the right page's first figure number
    double foldReachMm = 0;         // the fold's shadow fades over this on either side; 0 an empty gutter
    double foldDepth = 0;           // its darkness at the fold, a share of the paper
    bool foldLine = false;          // a thin dark line where the pages meet
    bool cornerNumbers = false;     // numbers under an empty corner of their figure's box
    bool italicHeader = false;      // a one-word running header in italics
    int captionLines = 0;           // lines of the caption; 0 one to three
    double bedMm[4] = {0, 0, 0, 0}; // beyond the page (left, top, right, bottom): > 0 the scanner's
                                    // bed, < 0 the page cut off
    int bedGrey = 255;              // the bed's tone
    int textPage = -1;              // spreads: the page (0 left, 1 right) that holds only text
    // Pages from 600 on: further faces, numbers and papers of real publications and scans.
    bool faces = false;       // faces beyond the usual (narrow, monospaced, book faces), 6 to 20 pt
    int letterStyle = 0;      // the pairs' numbers "7a" (0), "7 a" (1) or "7A" (2)
    bool romanPlates = false; // the plate's number in roman numerals in header and caption
    double paperTone = 0;     // uneven paper: the depth of its light and dark patches; foxing
    double backPage = 0;      // the page on the back showing through, a share of its ink
    int pencil = 0;           // pencil marks: ticks, strokes, a circled number, notes in the margin
    bool screened = false;    // photographs printed through a halftone screen, in every format
    double secondWidthMm = 0; // spreads: the right page's size when it differs from the left's
    double secondHeightMm = 0;
    double secondDropMm = 0; // spreads: the right page lies lower by this
    int cutFrame = -1;       // the scan cut through the frame on this side (0 left .. 3 bottom)
    // Catalogue pages (from 800 on): finds in blocks under object headings ("Obj. 5432") instead of rows
    // of cells, each page one kind by its number and now and then others.
    bool catalogue = false;
    bool objectHeadings = false; // a heading over each block of finds
    int graves = 0;              // grave plans (bones, numbers and letters inside) with their sections
    double codes = 0;            // share of finds named by a code ("M5-11544") instead of a number
    bool dashedVessels = false;  // vessels reconstructed in dashes round the few sherds preserved
    int rules = 0;               // rules between the blocks: 1 straight across, 2 also stepped and slanted
    bool lithics = false;        // a dense plate of small lithics, views and section of each close together
    int cards = 0;               // handwritten find cards lying beside the finds
};

struct PageFigure {
    QRectF box;      // of all its parts on the page (pixels)
    QString label;   // "3", "12", "3a"
    QRectF labelBox; // pixels
    int panel = 0;   // 1-based panel in reading order, 0 without panels
    FigureType type = FigureType::Vessel;
    int parts = 1;          // pieces drawn apart from each other
    bool codeLabel = false; // the label is a code ("M5-11544", "Obj. 2633/1"), not a number
    // A figure without a label (a grave plan, a section drawn apart) has an empty label and labelBox.
    bool labelled() const { return !label.isEmpty(); }
};

// What a mark that is no figure is, as the truth of real pages names it: "heading", "caption",
// "page number", "scale bar", "north arrow", "table rule", "text", "card", "code".
struct NotFigure {
    QRectF box; // pixels
    QString what;
};

// A photograph on the page: its box in pixels, screened in 1-bit scans.
struct PagePhoto {
    QRectF box;
};

struct PublicationPage {
    PageRecipe recipe;
    bool frameCut = false;           // the scan cuts through the frame: neither frame nor panels are whole
    QImage image;                    // in recipe.format
    QRectF frame;                    // outer box of the frame line (pixels); empty without a frame
                                     // (and on spreads, whose frames are listed in frames)
    std::vector<QRectF> panels;      // inner boxes of the panels in reading order; on spreads the
                                     // parts each page is read in: its panels, its frame or the page
    std::vector<bool> loosePanels;   // on spreads: the part is a page without a frame, whose box the
                                     // analysis can only tell by what it holds
    std::vector<QRectF> frames;      // spreads: the outer box of each page's frame line
    std::vector<QRectF> pages;       // spreads: the box of each page (pixels)
    std::vector<PageFigure> figures; // in reading order (within each panel, panels in order)
    std::vector<QRectF> texts;       // header, caption, page number, body text, scale texts
    std::vector<QRectF> marks;       // pencil marks
    QRectF scaleBar;                 // empty without one
    std::vector<NotFigure> notFigures; // every mark that is no figure, by what it is (texts, rules, bars)
    bool ordered = true;               // the figures are listed in the order they are read
};

namespace pagedetail {

class Rng {
public:
    explicit Rng(unsigned seed) : engine_(seed) {}
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(engine_); }
    int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(engine_); }
    bool chance(double p) { return uniform(0, 1) < p; }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[std::size_t(integer(0, int(items.size()) - 1))];
    }

private:
    std::mt19937 engine_;
};

// Paints in millimetres of the page; the skew turns the whole page about its centre. Boxes come back
// in pixels of the scan.
class Sheet {
public:
    // A sheet of one page, or of two pages side by side (a spread).
    Sheet(const PageRecipe& recipe)
        : recipe_(recipe), k_(recipe.dpi / 25.4),
          image_(
              int(std::lround(
                  (recipe.widthMm * (recipe.spread ? 2 : 1) +
                   (recipe.spread && recipe.secondWidthMm > 0 ? recipe.secondWidthMm - recipe.widthMm : 0)) *
                  k_)),
              int(std::lround(std::max(recipe.heightMm, recipe.spread && recipe.secondHeightMm > 0
                                                            ? recipe.secondHeightMm + recipe.secondDropMm
                                                            : 0.0) *
                              k_)),
              QImage::Format_RGB32) {
        image_.fill(Qt::white);
        rotation_.translate(image_.width() / 2.0, image_.height() / 2.0);
        rotation_.rotate(recipe.skewDegrees);
        rotation_.translate(-image_.width() / 2.0, -image_.height() / 2.0);
        toPixels_ = QTransform::fromScale(k_, k_) * rotation_;
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
    }
    ~Sheet() {
        if (painter_.isActive()) painter_.end();
    }

    // Paints from now on into the page whose top-left corner lies at originMm of the sheet, turned by
    // its own skew about its centre (each page of a book lies on the scanner a little differently).
    void setPage(QPointF originMm, double skewDegrees, QSizeF sizeMm = {}) {
        origin_ = originMm;
        if (sizeMm.isEmpty()) sizeMm = QSizeF(recipe_.widthMm, recipe_.heightMm);
        const QPointF centre = (originMm + QPointF(sizeMm.width(), sizeMm.height()) / 2) * k_;
        rotation_ = QTransform();
        rotation_.translate(centre.x(), centre.y());
        rotation_.rotate(skewDegrees);
        rotation_.translate(-centre.x(), -centre.y());
        toPixels_ =
            QTransform::fromTranslate(originMm.x(), originMm.y()) * QTransform::fromScale(k_, k_) * rotation_;
    }

    double k() const { return k_; }
    const PageRecipe& recipe() const { return recipe_; }
    QImage& image() { return image_; }
    // Boxes (pixels) of the photographs drawn, for the screen of 1-bit scans.
    std::vector<QRectF>& photos() { return photos_; }
    void finish() { painter_.end(); }

    // Maps a box in pixels back to millimetres of the current page (the box of its turned corners).
    QRectF millimetres(const QRectF& px) const {
        return toPixels_.inverted().map(QPolygonF(px)).boundingRect();
    }
    // Maps a box in millimetres to the box of its turned corners in pixels.
    QRectF pixels(const QRectF& mm) const { return toPixels_.map(QPolygonF(mm)).boundingRect(); }

    QRectF fill(const QPainterPath& path, bool ink = true) {
        painter_.setTransform(toPixels_);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(ink ? Qt::black : Qt::white);
        painter_.drawPath(path);
        return toPixels_.map(path).boundingRect();
    }
    QRectF fill(const QPainterPath& path, const QBrush& brush) {
        painter_.setTransform(toPixels_);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(brush);
        painter_.drawPath(path);
        return toPixels_.map(path).boundingRect();
    }
    // Dashes and gaps in millimetres, when given.
    QRectF stroke(const QPainterPath& path, double widthMm, Qt::PenCapStyle cap = Qt::RoundCap,
                  double dashMm = 0, double gapMm = 0) {
        painter_.setTransform(toPixels_);
        QPen pen(Qt::black, widthMm, Qt::SolidLine, cap, Qt::RoundJoin);
        if (dashMm > 0) pen.setDashPattern({dashMm / widthMm, gapMm / widthMm});
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(path);
        QPainterPathStroker stroker(pen);
        return toPixels_.map(stroker.createStroke(path)).boundingRect();
    }
    QRectF line(QPointF a, QPointF b, double widthMm) {
        QPainterPath p;
        p.moveTo(a);
        p.lineTo(b);
        return stroke(p, widthMm, Qt::FlatCap);
    }
    // Parallel lines at the angle and spacing, clipped to the path.
    QRectF hatch(const QPainterPath& clip, double spacingMm, double widthMm, double degrees) {
        const QRectF b = clip.boundingRect();
        const double d = std::hypot(b.width(), b.height());
        QPainterPath lines;
        const double a = degrees * std::numbers::pi / 180;
        const QPointF dir(std::cos(a), std::sin(a)), normal(-dir.y(), dir.x());
        for (double s = -d / 2; s <= d / 2; s += spacingMm) {
            const QPointF c = b.center() + normal * s;
            lines.moveTo(c - dir * d);
            lines.lineTo(c + dir * d);
        }
        painter_.save();
        painter_.setTransform(toPixels_);
        painter_.setClipPath(clip);
        painter_.setPen(QPen(Qt::black, widthMm, Qt::SolidLine, Qt::FlatCap));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(lines);
        painter_.restore();
        return toPixels_.map(clip).boundingRect();
    }

    // A stroke of pencil: grey, a little uneven.
    QRectF pencil(const QPainterPath& path, double widthMm, int grey) {
        painter_.setTransform(toPixels_);
        QPen pen(QColor(grey, grey, grey), widthMm, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(path);
        return toPixels_.map(QPainterPathStroker(pen).createStroke(path)).boundingRect();
    }
    // Text in ink or a grey, its inked box's top-left corner at the point (millimetres), turned by degrees.
    QRectF turnedText(const QString& s, const QFont& f, QPointF topLeftMm, double degrees, int grey = 0) {
        return pencilText(s, f, topLeftMm, grey, degrees);
    }
    // Text in pencil, its inked box's top-left corner at the point (millimetres), turned by degrees.
    QRectF pencilText(const QString& s, const QFont& f, QPointF topLeftMm, int grey, double degrees) {
        const QRectF ink = QFontMetricsF(f).tightBoundingRect(s);
        const QPointF at = (origin_.isNull() ? topLeftMm : topLeftMm + origin_) * k_;
        QTransform t = QTransform::fromTranslate(at.x(), at.y());
        t.rotate(degrees);
        t.translate(-ink.left(), -ink.top());
        painter_.setTransform(t * rotation_);
        painter_.setFont(f);
        painter_.setPen(QColor(grey, grey, grey));
        painter_.drawText(QPointF(0, 0), s);
        return (t * rotation_).map(QPolygonF(ink)).boundingRect();
    }

    QFont font(const QString& family, double pt, bool bold) const {
        QFont f(family);
        f.setPixelSize(std::max(4, int(std::lround(pt / 72.0 * recipe_.dpi))));
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }
    // The size of the text's inked box in millimetres.
    QSizeF textSize(const QString& text, const QFont& f) const {
        const QRectF r = QFontMetricsF(f).tightBoundingRect(text);
        return QSizeF(r.width() / k_, r.height() / k_);
    }
    // Draws the text so that its inked box has its top-left corner at the point (millimetres) and
    // returns that box in pixels.
    QRectF text(const QString& s, const QFont& f, QPointF topLeftMm) {
        const QRectF ink = QFontMetricsF(f).tightBoundingRect(s);
        const QPointF origin = (origin_.isNull() ? topLeftMm : topLeftMm + origin_) * k_ - ink.topLeft();
        painter_.setTransform(rotation_);
        painter_.setFont(f);
        painter_.setPen(Qt::black);
        painter_.drawText(origin, s);
        return rotation_.map(QPolygonF(ink.translated(origin))).boundingRect();
    }

private:
    PageRecipe recipe_;
    double k_;
    QImage image_;
    QPointF origin_;
    QTransform rotation_, toPixels_;
    QPainter painter_;
    std::vector<QRectF> photos_;
};

inline QPainterPath polygonPath(const QPolygonF& p) {
    QPainterPath path;
    path.addPolygon(p);
    path.closeSubpath();
    return path;
}

inline QPainterPath ellipsePath(const QRectF& r) {
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

inline QPolygonF reversed(QPolygonF p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// A closed outline that wobbles around an ellipse inscribed in the box; broken edges when jagged.
inline QPolygonF wobblyOutline(const QRectF& r, Rng& rng, double wobble, bool jagged, int n = 90) {
    const double p1 = rng.uniform(0, 6.3), p2 = rng.uniform(0, 6.3), a2 = rng.uniform(0.02, 0.08);
    QPolygonF p;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        double k = 1 - wobble * (0.5 + 0.5 * std::sin(2 * t + p1)) - a2 * std::sin(5 * t + p2);
        if (jagged && i % 7 == 0) k -= rng.uniform(0.0, 0.08);
        p << QPointF(r.center().x() + k * r.width() / 2 * std::cos(t),
                     r.center().y() + k * r.height() / 2 * std::sin(t));
    }
    // Scale to fill the box again.
    const QRectF b = p.boundingRect();
    QTransform fit;
    fit.translate(r.left(), r.top());
    fit.scale(r.width() / b.width(), r.height() / b.height());
    fit.translate(-b.left(), -b.top());
    return fit.map(p);
}

// Half-widths of a vessel from rim (t = 0) to base (t = 1) as shares of the largest half-width.
inline std::vector<QPointF> vesselShape(int type, Rng& rng) {
    std::vector<QPointF> s;
    switch (type) {
    case 0: // bowl
        s = {{0, 1.0}, {0.45, 0.93}, {0.8, 0.65}, {1, rng.uniform(0.3, 0.5)}};
        break;
    case 1: // beaker with straight walls
        s = {{0, rng.uniform(0.85, 1.0)}, {1, rng.uniform(0.7, 0.9)}};
        break;
    case 2: // jar with neck and shoulder
        s = {{0, 0.62}, {0.12, 0.55}, {0.3, 0.85}, {0.5, 1.0}, {0.8, 0.78}, {1, rng.uniform(0.4, 0.55)}};
        break;
    case 3: // carinated
        s = {{0, 0.85}, {0.35, 0.92}, {0.45, 1.0}, {0.6, 0.75}, {1, rng.uniform(0.35, 0.5)}};
        break;
    default: // flaring cup
        s = {{0, 1.0}, {0.5, 0.7}, {0.85, 0.55}, {1, 0.5}};
        break;
    }
    for (QPointF& p : s)
        p.setY(p.y() * rng.uniform(0.96, 1.04));
    double top = 0;
    for (const QPointF& p : s)
        top = std::max(top, p.y());
    for (QPointF& p : s)
        p.setY(p.y() / top);
    return s;
}

inline double shapeAt(const std::vector<QPointF>& s, double t) {
    for (std::size_t i = 1; i < s.size(); ++i)
        if (t <= s[i].x()) {
            const double u = (t - s[i - 1].x()) / (s[i].x() - s[i - 1].x());
            const double w = (1 - std::cos(u * std::numbers::pi)) / 2; // smooth between the points
            return s[i - 1].y() + (s[i].y() - s[i - 1].y()) * w;
        }
    return s.back().y();
}

struct Drawn {
    QRectF box; // pixels
    int parts = 1;
};

// Stippling as drawings shade a surface: fine dots inside the outline and clear of it, denser towards
// the shaded side.
inline void stippleInside(Sheet& s, const QPainterPath& region, Rng& rng, bool shadeRight) {
    const QRectF b = region.boundingRect();
    const double dot = rng.uniform(0.15, 0.3);
    const int n = std::min(6000, int(b.width() * b.height() * rng.uniform(0.4, 1.2)));
    for (int i = 0; i < n; ++i) {
        const QPointF c(rng.uniform(b.left(), b.right()), rng.uniform(b.top(), b.bottom()));
        const double u = (c.x() - b.left()) / b.width(), shade = shadeRight ? u : 1 - u;
        if (!rng.chance(0.1 + 0.9 * shade * shade)) continue;
        const QRectF box(c.x() - dot / 2, c.y() - dot / 2, dot, dot);
        if (region.contains(box.adjusted(-0.4, -0.4, 0.4, 0.4))) s.fill(ellipsePath(box));
    }
}

// A pot drawn the usual way: centre axis, section on the left (filled or hatched), outside view on the
// right with decoration, rim and base lines; sometimes a handle whose section stands apart.
inline Drawn drawVessel(Sheet& s, const QRectF& r, Rng& rng, double pen) {
    Drawn d;
    const bool handle = rng.chance(0.25) && r.width() > 25;
    const double handleRoom = handle ? r.width() * 0.22 : 0;
    // The axis may reach a little beyond rim and base; all of it stays inside the box.
    const double reach = rng.chance(0.5) ? std::min(rng.uniform(0.5, 2.5), r.height() * 0.05) : 0;
    const double R = (r.width() - handleRoom) / 2, cx = r.left() + R, top = r.top() + reach,
                 H = r.height() - 2 * reach;
    const std::vector<QPointF> shape = vesselShape(rng.integer(0, 4), rng);
    const double wall = std::clamp(0.06 * R, 1.0, 3.5), base = wall * rng.uniform(1.0, 1.5);
    const int n = 40;
    auto radius = [&](double t) { return R * shapeAt(shape, t); };
    QPolygonF outerLeft, innerLeft, outerRight;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n, y = top + t * H;
        outerLeft << QPointF(cx - radius(t), y);
        outerRight << QPointF(cx + radius(t), y);
        if (y <= top + H - base) innerLeft << QPointF(cx - radius(t) + wall, y);
    }
    innerLeft << QPointF(cx - radius(1) + wall, top + H - base);
    // Often only the upper part is preserved: section and profile end at the break, and the rest of
    // the vessel is reconstructed in dashes.
    const int broken = s.recipe().reconstructed && rng.chance(0.6) ? int(n * rng.uniform(0.3, 0.7)) : n;
    // Section: outer profile down, base to the axis, inner bottom, inner profile up.
    QPolygonF section = outerLeft;
    if (broken < n) {
        const double dash = pen * rng.uniform(5, 10), dashGap = pen * rng.uniform(3, 6);
        section = outerLeft.mid(0, broken + 1);
        section += reversed(innerLeft.mid(0, broken + 1));
        QPainterPath rest;
        rest.addPolygon(outerLeft.mid(broken));
        rest.lineTo(cx + radius(1), top + H);
        rest.addPolygon(reversed(outerRight.mid(broken)));
        d.box |= s.stroke(rest, pen, Qt::FlatCap, dash, dashGap);
        QPainterPath inside;
        inside.addPolygon(innerLeft.mid(broken));
        s.stroke(inside, pen * 0.8, Qt::FlatCap, dash, dashGap);
        outerRight = outerRight.mid(0, broken + 1);
    } else {
        section << QPointF(cx, top + H) << QPointF(cx, top + H - base);
        section += reversed(innerLeft);
    }
    const QPainterPath sectionPath = polygonPath(section);
    if (rng.chance(0.6)) {
        d.box = s.fill(sectionPath);
    } else {
        d.box = s.stroke(sectionPath, pen);
        s.hatch(sectionPath, rng.uniform(0.7, 1.4), pen * 0.6, rng.chance(0.5) ? 45 : -45);
    }
    QPainterPath right;
    right.addPolygon(outerRight);
    d.box |= s.stroke(right, pen);
    d.box |= s.line({cx - radius(0), top}, {cx + radius(0), top}, pen);
    if (broken == n) d.box |= s.line({cx - radius(1), top + H}, {cx + radius(1), top + H}, pen);
    if (s.recipe().stipple && rng.chance(0.5)) {
        QPolygonF outside = outerRight;
        outside << QPointF(cx, outerRight.back().y()) << QPointF(cx, top);
        stippleInside(s, polygonPath(outside), rng, true);
    }
    if (rng.chance(0.2)) {
        for (double y = top - reach; y < top + H + reach; y += 4)
            s.line({cx, y}, {cx, std::min(y + 2.5, top + H + reach)}, pen * 0.7);
        d.box |= s.pixels(QRectF(cx - pen, top - reach, 2 * pen, H + 2 * reach));
    } else {
        d.box |= s.line({cx, top - reach}, {cx, top + H + reach}, pen * rng.uniform(0.6, 1.0));
    }
    // Decoration on the outside view.
    const int deco = rng.integer(0, 3);
    if (deco == 1) { // grooves from the axis to the profile
        const int grooves = rng.integer(1, 4);
        const double t0 = rng.uniform(0.1, 0.4);
        for (int g = 0; g < grooves; ++g) {
            const double t = t0 + g * 0.06;
            s.line({cx, top + t * H}, {cx + radius(t), top + t * H}, pen * 0.8);
        }
    } else if (deco == 2) { // a zigzag band clear of the lines
        const double t0 = rng.uniform(0.15, 0.45), t1 = t0 + 0.12;
        QPainterPath z;
        const double x0 = cx + 0.15 * R, x1 = cx + 0.75 * std::min(radius(t0), radius(t1));
        const int teeth = 5;
        for (int i = 0; i <= 2 * teeth; ++i) {
            const QPointF p(x0 + (x1 - x0) * i / (2 * teeth), top + (i % 2 ? t1 : t0) * H);
            if (i == 0)
                z.moveTo(p);
            else
                z.lineTo(p);
        }
        s.stroke(z, pen * 0.8);
    } else if (deco == 3) { // impressed dots
        const double t = rng.uniform(0.2, 0.6), dot = std::max(0.5, pen * 2);
        for (double x = cx + 0.15 * R; x < cx + 0.8 * radius(t); x += dot * 2.5)
            s.fill(ellipsePath(QRectF(x, top + t * H, dot, dot)));
    }
    if (handle) {
        const double t1 = rng.uniform(0.1, 0.3), t2 = t1 + rng.uniform(0.25, 0.4);
        const QPointF a(cx + radius(t1) - 0.5, top + t1 * H), b(cx + radius(t2) - 0.5, top + t2 * H);
        const double bulge = handleRoom * 0.55;
        QPainterPath h;
        h.moveTo(a);
        h.cubicTo(a + QPointF(bulge * 1.2, -1), b + QPointF(bulge * 1.2, 1), b);
        const double thick = std::max(1.2, 0.05 * H);
        d.box |= s.stroke(h, thick, Qt::FlatCap);
        // The handle's section, drawn apart beside it.
        const double gap = rng.uniform(1.2, 3.0);
        const QRectF sec(std::max(a.x(), b.x()) + bulge * 0.9 + thick / 2 + gap, (a.y() + b.y()) / 2 - thick,
                         thick * 1.4, thick * 2);
        d.box |= s.fill(ellipsePath(sec));
        d.parts = 2;
    }
    return d;
}

// A rim sherd: outside view with decoration and its section drawn apart to the left.
inline Drawn drawSherd(Sheet& s, const QRectF& r, Rng& rng, double pen) {
    Drawn d;
    const double secW = std::clamp(r.width() * 0.12, 2.0, 5.0), gap = rng.uniform(1.2, 3.0);
    const QRectF view(r.left() + secW + gap, r.top(), r.width() - secW - gap, r.height());
    QPolygonF outline = wobblyOutline(view, rng, 0.15, true, 60);
    // A straight rim along the top.
    for (QPointF& p : outline)
        p.setY(std::max(p.y(), view.top() + view.height() * 0.02));
    const QPainterPath path = polygonPath(outline);
    d.box = s.stroke(path, pen);
    if (rng.chance(0.7)) {
        const double t = rng.uniform(0.2, 0.5);
        for (int g = 0; g < rng.integer(1, 3); ++g) {
            const double y = view.top() + (t + g * 0.08) * view.height();
            s.line({view.left() + view.width() * 0.2, y}, {view.right() - view.width() * 0.2, y}, pen * 0.8);
        }
    }
    if (rng.chance(0.4)) s.hatch(path, rng.uniform(1.5, 3.0), pen * 0.5, rng.uniform(-60, 60));
    if (s.recipe().stipple && rng.chance(0.6)) stippleInside(s, path, rng, rng.chance(0.5));
    // Section: a narrow curved strip.
    QPolygonF sec;
    const int n = 20;
    const double bend = rng.uniform(-1.5, 1.5);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        sec << QPointF(r.left() + bend * std::sin(t * std::numbers::pi), r.top() + t * r.height() * 0.95);
    }
    for (int i = n; i >= 0; --i) {
        const double t = double(i) / n;
        const double w = secW * (0.5 + 0.5 * std::sin(0.3 + t * 2.5));
        sec << QPointF(r.left() + w + bend * std::sin(t * std::numbers::pi), r.top() + t * r.height() * 0.95);
    }
    d.box |= s.fill(polygonPath(sec));
    d.parts = 2;
    return d;
}

// A brooch: coiled spring on the left, arched bow, catch plate and the pin below.
inline Drawn drawFibula(Sheet& s, const QRectF& r, Rng& rng, double pen) {
    Drawn d;
    const double coil = r.height() * 0.18;
    const int loops = rng.integer(3, 6);
    QPainterPath spring;
    for (int i = 0; i < loops; ++i)
        spring.addEllipse(QRectF(r.left() + i * coil * 0.5, r.bottom() - coil * 1.6, coil * 0.9, coil * 1.4));
    d.box = s.stroke(spring, pen * 1.2);
    const QPointF start(r.left() + loops * coil * 0.5, r.bottom() - coil * 1.2);
    const QPointF end(r.right() - r.width() * 0.12, r.bottom() - coil * 0.6);
    QPainterPath bow;
    bow.moveTo(start);
    bow.cubicTo(QPointF(start.x() + r.width() * 0.15, r.top()), QPointF(end.x() - r.width() * 0.25, r.top()),
                end);
    const double thick = std::max(pen * 2, r.height() * rng.uniform(0.05, 0.12));
    d.box |= s.stroke(bow, thick);
    QPolygonF foot;
    foot << QPointF(end.x() - r.width() * 0.05, end.y() - coil * 0.3)
         << QPointF(r.right(), end.y() - coil * 0.2) << QPointF(r.right(), r.bottom())
         << QPointF(end.x() - r.width() * 0.12, r.bottom());
    d.box |= s.fill(polygonPath(foot));
    d.box |= s.line(QPointF(r.left() + coil * 0.4, r.bottom() - coil * 0.3),
                    QPointF(r.right() - r.width() * 0.05, r.bottom() - coil * 0.2), std::max(0.35, pen));
    return d;
}

// A bead seen from above (a ring) and, often, from the side beside it.
inline Drawn drawBead(Sheet& s, const QRectF& r, Rng& rng, double pen) {
    Drawn d;
    const bool side = rng.chance(0.6) && r.width() > r.height() * 1.6;
    const double D = side ? std::min(r.height(), r.width() * 0.55) : std::min(r.width(), r.height());
    const QRectF top(r.left(), r.top() + (r.height() - D) / 2, D, D);
    const double hole = D * rng.uniform(0.25, 0.45);
    const QRectF inner(top.center().x() - hole / 2, top.center().y() - hole / 2, hole, hole);
    if (rng.chance(0.5)) {
        QPainterPath ring = ellipsePath(top);
        ring.addEllipse(inner);
        d.box = s.fill(ring);
    } else {
        d.box = s.stroke(ellipsePath(top), pen);
        s.stroke(ellipsePath(inner), pen);
    }
    if (side) {
        const double gap = rng.uniform(1.5, 3.5), w = std::min(r.width() - D - gap, D * 0.6);
        const QRectF view(top.right() + gap, top.top() + D * 0.05, w, D * 0.9);
        QPainterPath barrel;
        barrel.addRoundedRect(view, w * 0.3, w * 0.3);
        d.box |= s.stroke(barrel, pen);
        s.line({view.left() + w * 0.1, view.center().y() - hole / 2},
               {view.right() - w * 0.1, view.center().y() - hole / 2}, pen * 0.6);
        s.line({view.left() + w * 0.1, view.center().y() + hole / 2},
               {view.right() - w * 0.1, view.center().y() + hole / 2}, pen * 0.6);
        d.parts = 2;
    }
    return d;
}

// A finger ring or bracelet: a band, filled or drawn as two circles, sometimes with its section apart.
inline Drawn drawRing(Sheet& s, const QRectF& r, Rng& rng, double pen) {
    Drawn d;
    const bool section = rng.chance(0.3) && r.width() > r.height() * 1.3;
    const double D = section ? std::min(r.height(), r.width() * 0.75) : std::min(r.width(), r.height());
    const QRectF outer(r.left(), r.top() + (r.height() - D) / 2, D, D * rng.uniform(0.9, 1.0));
    const double band = std::clamp(D * rng.uniform(0.06, 0.15), 1.0, 5.0);
    const QRectF inner = outer.adjusted(band, band, -band, -band);
    if (rng.chance(0.6)) {
        QPainterPath p = ellipsePath(outer);
        p.addEllipse(inner);
        d.box = s.fill(p);
    } else {
        d.box = s.stroke(ellipsePath(outer), pen);
        s.stroke(ellipsePath(inner), pen);
        QPainterPath p = ellipsePath(outer);
        p.addEllipse(inner);
        if (rng.chance(0.5)) s.hatch(p, rng.uniform(0.8, 1.5), pen * 0.6, 45);
    }
    if (section) {
        const double gap = rng.uniform(1.5, 3.5);
        d.box |=
            s.fill(ellipsePath(QRectF(outer.right() + gap, outer.center().y() - band, band * 1.3, band * 2)));
        d.parts = 2;
    }
    return d;
}

// A flint blade or axe: outline with flake scar ridges.
inline Drawn drawStone(Sheet& s, const QRectF& r, Rng& rng, double pen) {
    Drawn d;
    const QPolygonF outline = wobblyOutline(r, rng, 0.25, false, 70);
    d.box = s.stroke(polygonPath(outline), pen);
    if (rng.chance(0.3)) { // stippled: dots inside the outline, clear of it
        const QPainterPath inside = polygonPath(outline);
        const double dot = rng.uniform(0.2, 0.35);
        for (int i = 0; i < 120; ++i) {
            const QPointF c(rng.uniform(r.left(), r.right()), rng.uniform(r.top(), r.bottom()));
            const QRectF box(c.x() - dot, c.y() - dot, 2 * dot, 2 * dot);
            if (inside.contains(box.adjusted(-1, -1, 1, 1))) s.fill(ellipsePath(box));
        }
        return d;
    }
    const int scars = rng.integer(3, 8);
    for (int i = 0; i < scars; ++i) {
        const QPointF a = outline[rng.integer(0, int(outline.size()) - 1)];
        const QPointF c =
            r.center() + QPointF(rng.uniform(-0.2, 0.2) * r.width(), rng.uniform(-0.2, 0.2) * r.height());
        QPainterPath arc;
        arc.moveTo(a);
        arc.quadTo((a + c) / 2 + QPointF(rng.uniform(-3, 3), rng.uniform(-3, 3)), c);
        s.stroke(arc, pen * 0.6);
    }
    return d;
}

// A metal find drawn as a black silhouette: knife, pin or axe.
inline Drawn drawMetal(Sheet& s, const QRectF& r, Rng& rng, double) {
    Drawn d;
    const int type = rng.integer(0, 1) * 2;
    QPolygonF p;
    if (type == 0 && r.width() >= r.height()) { // knife lying
        const double h = r.height();
        p << QPointF(r.left(), r.top() + h * 0.45) << QPointF(r.left() + r.width() * 0.3, r.top() + h * 0.35)
          << QPointF(r.left() + r.width() * 0.3, r.top())
          << QPointF(r.right() - r.width() * 0.1, r.top() + h * 0.1) << QPointF(r.right(), r.top() + h * 0.6)
          << QPointF(r.left() + r.width() * 0.3, r.bottom())
          << QPointF(r.left() + r.width() * 0.3, r.top() + h * 0.6) << QPointF(r.left(), r.top() + h * 0.55);
    } else if (r.height() > r.width() * 2) { // pin standing, with a head
        const double w = r.width(), cx = r.center().x();
        const double shaft = std::max(0.8, w * 0.18);
        p << QPointF(cx - shaft / 2, r.top() + w * 0.8) << QPointF(cx + shaft / 2, r.top() + w * 0.8)
          << QPointF(cx + shaft * 0.2, r.bottom()) << QPointF(cx - shaft * 0.2, r.bottom());
        d.box = s.fill(ellipsePath(QRectF(cx - w / 2, r.top(), w, w * 0.9)));
        d.box |= s.fill(polygonPath(p));
        return d;
    } else { // axe
        p << QPointF(r.left() + r.width() * 0.3, r.top()) << QPointF(r.right() - r.width() * 0.3, r.top())
          << QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.6)
          << QPointF(r.right(), r.bottom()) << QPointF(r.left(), r.bottom())
          << QPointF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6);
    }
    d.box = s.fill(polygonPath(p));
    return d;
}

// A photograph of a find in shades of grey, lit from one corner: cut out, or on the photograph's own
// grey ground (then the whole photograph is the figure).
inline Drawn drawPhoto(Sheet& s, const QRectF& r, Rng& rng) {
    Drawn d;
    const bool ground = rng.chance(0.5);
    QRectF find = r;
    if (ground) {
        const int g = rng.integer(150, 215);
        d.box = s.fill(polygonPath(QPolygonF(r)), QBrush(QColor(g, g, g)));
        const double m = std::min(r.width(), r.height()) * rng.uniform(0.08, 0.18);
        find = r.adjusted(m, m, -m, -m);
    }
    const QPainterPath path = polygonPath(wobblyOutline(find, rng, 0.2, rng.chance(0.5), 80));
    QLinearGradient light(find.topLeft(), find.bottomRight());
    const int bright = rng.integer(110, 170), dark = rng.integer(25, 80);
    light.setColorAt(0, QColor(bright, bright, bright));
    light.setColorAt(1, QColor(dark, dark, dark));
    const QRectF drawn = s.fill(path, QBrush(light));
    if (!ground) d.box = drawn;
    // Patches of the surface, darker or lighter, within the find.
    for (int i = rng.integer(3, 9); i > 0; --i) {
        const double w = find.width() * rng.uniform(0.08, 0.25), h = find.height() * rng.uniform(0.08, 0.25);
        const QRectF patch(rng.uniform(find.left(), find.right() - w),
                           rng.uniform(find.top(), find.bottom() - h), w, h);
        const int g = rng.integer(20, 160);
        s.fill(ellipsePath(patch).intersected(path), QBrush(QColor(g, g, g)));
    }
    s.photos().push_back(d.box);
    return d;
}

// Width over height of each kind's drawing, as a range.
inline double aspectFor(FigureType t, Rng& rng) {
    switch (t) {
    case FigureType::Vessel:
        return rng.chance(0.15) ? rng.uniform(1.8, 2.8) : rng.uniform(0.7, 1.6);
    case FigureType::Sherd:
        return rng.uniform(0.7, 1.3);
    case FigureType::Fibula:
        return rng.uniform(1.6, 2.6);
    case FigureType::Bead:
        return rng.uniform(1.0, 2.0);
    case FigureType::Ring:
        return rng.uniform(1.0, 1.6);
    case FigureType::Stone:
        return rng.uniform(0.4, 0.9);
    case FigureType::Metal:
        return rng.chance(0.5) ? rng.uniform(0.15, 0.3) : rng.uniform(1.5, 3.0);
    case FigureType::Photo:
        return rng.uniform(0.7, 1.5);
    case FigureType::Plan:
    case FigureType::Section:
    case FigureType::Lithic:
    case FigureType::Reconstruction:
        break; // catalogue pages size these themselves
    }
    return 1;
}

// Largest and smallest size (mm, of the larger side) of each kind at the usual drawing scales.
inline void sizeRange(FigureType t, double& lo, double& hi) {
    switch (t) {
    case FigureType::Vessel:
        lo = 30, hi = 110;
        break;
    case FigureType::Sherd:
        lo = 18, hi = 55;
        break;
    case FigureType::Fibula:
        lo = 25, hi = 70;
        break;
    case FigureType::Bead:
        lo = 5, hi = 28;
        break;
    case FigureType::Ring:
        lo = 15, hi = 45;
        break;
    case FigureType::Stone:
        lo = 25, hi = 80;
        break;
    case FigureType::Metal:
    case FigureType::Photo:
        lo = 25, hi = 90;
        break;
    case FigureType::Lithic:
        lo = 15, hi = 50;
        break;
    case FigureType::Plan:
    case FigureType::Section:
    case FigureType::Reconstruction:
        lo = 30, hi = 120;
        break;
    }
}

inline Drawn drawFigure(Sheet& s, FigureType t, const QRectF& r, Rng& rng, double pen) {
    switch (t) {
    case FigureType::Vessel:
        return drawVessel(s, r, rng, pen);
    case FigureType::Sherd:
        return drawSherd(s, r, rng, pen);
    case FigureType::Fibula:
        return drawFibula(s, r, rng, pen);
    case FigureType::Bead:
        return drawBead(s, r, rng, pen);
    case FigureType::Ring:
        return drawRing(s, r, rng, pen);
    case FigureType::Stone:
        return drawStone(s, r, rng, pen);
    case FigureType::Metal:
        return drawMetal(s, r, rng, pen);
    case FigureType::Photo:
        return drawPhoto(s, r, rng);
    case FigureType::Plan:
    case FigureType::Section:
    case FigureType::Lithic:
    case FigureType::Reconstruction:
        break; // drawn by the catalogue pages' own functions
    }
    return {};
}

// A find in several views side by side (front, back and profile), as flint tools and metal finds are
// drawn: the main views alike, the profile narrow, a few millimetres apart.
inline Drawn drawViews(Sheet& s, FigureType t, const QRectF& r, Rng& rng, double pen, int views) {
    constexpr double profile = 0.35;
    const double gap = rng.uniform(1.5, 4.0);
    const double main = (r.width() - gap * (views - 1)) / (views - 1 + profile);
    // Finds drawn in views are drawn large enough to show their sides: a centimetre at least.
    if (main < 6 || main * profile < 2 || r.height() < 10) return drawFigure(s, t, r, rng, pen);
    Drawn d;
    double x = r.left();
    for (int v = 0; v < views; ++v) {
        const bool side = v == views - 1;
        const QRectF box(x, r.top(), side ? main * profile : main, r.height());
        QRectF drawn;
        if (side) {
            const QPainterPath outline = polygonPath(wobblyOutline(box, rng, 0.1, false, 40));
            drawn = t == FigureType::Metal ? s.fill(outline) : s.stroke(outline, pen);
        } else {
            drawn = drawFigure(s, t, box, rng, pen).box;
        }
        d.box = v == 0 ? drawn : d.box.united(drawn);
        x += box.width() + gap;
    }
    d.parts = views;
    return d;
}

inline const std::vector<QString>& captionWords() {
    static const std::vector<QString> w = {"Grab",    "Keramik", "Bronze",   "Eisen", "Bernstein", "Glas",
                                           "Befund",  "Fundort", "Siedlung", "Grube", "Streufund", "Knochen",
                                           "Scherbe", "Fibel",   "Perle",    "Ring",  "Messer",    "Nadel",
                                           "pottery", "grave",   "feature",  "layer", "trench",    "finds"};
    return w;
}

inline QString romanNumeral(int n) {
    static const std::vector<std::pair<int, const char*>> digits = {
        {100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    QString s;
    for (const auto& [value, letters] : digits)
        for (; n >= value; n -= value)
            s += letters;
    return s;
}

// A line of a caption; with roman, the plate's number and now and then a grave's in roman numerals.
inline QString captionLine(Rng& rng, int plate, bool first, bool roman = false) {
    QString s;
    if (first)
        s = (rng.chance(0.5) ? QString("Taf. %1. ") : QString("Abb. %1. "))
                .arg(roman ? romanNumeral(plate) : QString::number(plate));
    const int words = rng.integer(5, 11);
    for (int i = 0; i < words; ++i) {
        if (roman && rng.chance(0.15))
            s += rng.pick(std::vector<QString>{"Grab", "Haus", "Taf.", "Periode"}) + " " +
                 romanNumeral(rng.integer(1, 40));
        else if (rng.chance(0.25))
            s += QString::number(rng.integer(1, 24)) +
                 (rng.chance(0.5) ? "–" + QString::number(rng.integer(2, 30)) : "");
        else
            s += rng.pick(captionWords());
        s += rng.chance(0.2) ? (rng.chance(0.5) ? "; " : ". ") : " ";
    }
    if (first && rng.chance(0.6)) s += QString("M. 1:%1").arg(rng.pick(std::vector<int>{1, 2, 3, 4}));
    return s.trimmed();
}

} // namespace pagedetail

// The recipe of page i of the set: every property drawn from a generator seeded with i.
inline PageRecipe pageRecipe(unsigned index) {
    pagedetail::Rng rng(0x5eed0000u + index * 7919u);
    PageRecipe p;
    p.seed = 0xa11ce000u + index * 104729u;
    const double dpiDraw = rng.uniform(0, 1);
    p.dpi = dpiDraw < 0.5 ? 300 : dpiDraw < 0.8 ? 600 : dpiDraw < 0.87 ? 400 : dpiDraw < 0.94 ? 200 : 150;
    const int size = rng.integer(0, 2);
    p.widthMm = size == 0 ? 210 : size == 1 ? 170 : 190;
    p.heightMm = size == 0 ? 297 : size == 1 ? 240 : 265;
    const double layout = rng.uniform(0, 1);
    p.layout = layout < 0.45 ? PageLayout::Plain : layout < 0.8 ? PageLayout::Frame : PageLayout::Panels;
    p.skewDegrees = rng.chance(0.25) ? 0 : rng.uniform(-2, 2);
    p.speckle = rng.chance(0.3) ? 0 : rng.uniform(0.2, 1.0);
    p.dust = rng.integer(0, 3);
    const std::vector<QString> families = {"Liberation Sans", "Liberation Serif", "DejaVu Sans",
                                           "DejaVu Serif", "DejaVu Sans Condensed"};
    p.labelFamily = rng.pick(families);
    p.labelBold = rng.chance(0.4);
    p.labelPt = rng.uniform(7, 16);
    p.textFamily = rng.pick(families);
    p.textPt = rng.uniform(7.5, 10.5);
    p.labelPlace = LabelPlace(rng.integer(0, 6));
    p.mixedPlaces = rng.chance(0.15);
    p.letters = rng.chance(0.3);
    p.header = rng.chance(0.7);
    p.caption = rng.chance(0.55);
    p.pageNumber = rng.chance(0.75);
    p.scaleBar = rng.chance(0.5);
    p.bodyText = rng.chance(0.15);
    p.rowAlign = rng.integer(0, 2);
    p.frameLineMm = rng.uniform(0.15, 0.6);
    p.penMm = rng.uniform(0.18, 0.45);
    p.firstNumber = rng.chance(0.7) ? 1 : rng.integer(2, 40);
    const double format = rng.uniform(0, 1);
    p.format = format < 0.4 ? ScanFormat::Mono : format < 0.8 ? ScanFormat::Grey : ScanFormat::Colour;
    p.gutterMm = rng.uniform(4.5, 12);
    p.stacks = rng.chance(0.25);
    p.headings = rng.chance(0.12);
    p.panelLetters = p.layout == PageLayout::Panels && rng.chance(0.5);
    p.jpegQuality = p.format != ScanFormat::Mono && rng.chance(0.4) ? rng.integer(45, 90) : 0;
    p.noise = p.format != ScanFormat::Mono && rng.chance(0.4) ? rng.uniform(3, 14) : 0;
    p.border = rng.chance(0.15) ? rng.integer(0, 3) : -1;
    p.headerRule = p.header && rng.chance(0.4);
    p.views = rng.chance(0.35);
    p.bleed = p.format != ScanFormat::Mono && rng.chance(0.15) ? rng.uniform(0.06, 0.15) : 0;
    p.shadow = p.format != ScanFormat::Mono && rng.chance(0.12) ? (rng.chance(0.5) ? 0 : 2) : -1;
    // Pages from 240 on also show what older and cheaper prints do; drawn after everything above so
    // that the earlier pages stay as they were.
    if (index >= 240 && index < 400) {
        p.stipple = rng.chance(0.4);
        p.reconstructed = rng.chance(0.4);
        p.labelStop = rng.chance(0.25);
        p.labelItalic = rng.chance(0.2);
        if (rng.chance(0.25)) {
            p.inkGrey = rng.integer(40, p.format == ScanFormat::Mono ? 70 : 110);
            p.paperGrey = rng.integer(205, 240);
        }
        // Thin lines, which break into pieces in a 1-bit scan.
        if (p.dpi >= 300 && rng.chance(0.25)) p.penMm = rng.uniform(0.08, 0.14);
        p.photos = rng.chance(0.25) ? rng.uniform(0.2, 0.6) : 0;
        p.halftoneLpi = rng.uniform(45, 85);
    }
    // Pages from 400 on are what real scans bring: each page shows one kind by its number (a spread,
    // a coarse scan, numbers under an empty corner, a one-word header in italics, numbers top right),
    // and now and then the others too; drawn after everything above.
    if (index >= 400) {
        // From 600 on the kinds below come by chance only; those pages show kinds of their own.
        const int kind = index < 600 ? int(index % 5) : -1;
        const bool unequal = index >= 600 && index < 800 && index % 8 == 6;
        p.spread = kind == 0 || unequal || rng.chance(0.1);
        const bool coarse = kind == 1 || rng.chance(0.25);
        const bool topRight = kind == 4 || rng.chance(0.1);
        p.cornerNumbers = !topRight && (kind == 2 || rng.chance(0.15));
        p.italicHeader = kind == 3 || rng.chance(0.15);
        if (coarse) {
            // Grey or colour, through JPEG, often grainy; 1-bit only where the type still holds.
            p.dpi = rng.integer(75, 150);
            const double f = rng.uniform(0, 1);
            p.format = f < 0.7                  ? ScanFormat::Grey
                       : f < 0.9 || p.dpi < 120 ? ScanFormat::Colour
                                                : ScanFormat::Mono;
            p.jpegQuality = p.format == ScanFormat::Mono ? 0 : rng.integer(30, 92);
            p.noise = p.format == ScanFormat::Mono || rng.chance(0.3) ? 0 : rng.uniform(2, 10);
        } else if (p.spread) {
            p.dpi = std::min(p.dpi, 400);
        }
        if (p.spread) {
            p.secondLayout = rng.chance(0.6) ? p.layout : PageLayout(rng.integer(0, 2));
            p.secondSkew = std::clamp(p.skewDegrees + rng.uniform(-0.8, 0.8), -2.0, 2.0);
            p.secondFirstNumber = rng.chance(0.5) ? 1 : rng.chance(0.5) ? 0 : rng.integer(2, 60);
            p.caption = rng.chance(0.85);
            p.foldReachMm = rng.chance(0.4) ? 0 : rng.uniform(1.5, 16);
            p.foldDepth = rng.uniform(0.15, 0.6);
            p.foldLine = rng.chance(0.3);
            p.textPage = rng.chance(0.15) ? rng.integer(0, 1) : -1;
            p.shadow = -1;
        }
        if (p.italicHeader) p.header = true;
        if (topRight) {
            p.labelPlace = rng.chance(0.6) ? LabelPlace::RightTop : LabelPlace::AboveRight;
            p.mixedPlaces = false;
        } else if (p.cornerNumbers) {
            p.labelPlace = rng.chance(0.8) ? LabelPlace::Below : LabelPlace::BelowLeft;
            p.mixedPlaces = false;
        }
        if (rng.chance(0.3)) p.captionLines = rng.integer(3, 5);
        // Cut to the print, or with the bed around it: the image's size tells little of the page.
        if (rng.chance(0.4)) {
            for (double& m : p.bedMm)
                m = rng.chance(0.5) ? -rng.uniform(0, 8) : rng.uniform(0, 25);
            p.bedGrey = rng.chance(0.8) ? rng.integer(225, 255) : rng.integer(20, 70);
            p.skewDegrees = std::clamp(p.skewDegrees, -1.0, 1.0);
        }
    }
    // Pages from 600 on: each shows one kind by its number (faces and sizes beyond the usual, roman
    // plate numbers, uneven paper, the back page showing through, pencil marks, screened photographs,
    // spreads of unequal pages, scans cut through the frame), now and then others too; many lie askew.
    if (index >= 600) {
        // From 800 on the kinds below come by chance only; those pages show kinds of their own.
        const int kind = index < 800 ? int(index % 8) : -1;
        p.faces = kind == 0 || rng.chance(0.2);
        if (p.faces) {
            const std::vector<QString> more = {"Liberation Sans",
                                               "Liberation Serif",
                                               "DejaVu Sans",
                                               "DejaVu Serif",
                                               "DejaVu Sans Condensed",
                                               "DejaVu Serif Condensed",
                                               "DejaVu Sans Mono",
                                               "Liberation Mono",
                                               "Nimbus Sans Narrow",
                                               "Nimbus Roman",
                                               "C059",
                                               "P052",
                                               "URW Bookman",
                                               "URW Gothic"};
            p.labelFamily = rng.pick(more);
            p.textFamily = rng.pick(more);
            p.labelPt = rng.uniform(6, 20);
            p.textPt = rng.uniform(6.5, 12);
            p.labelBold = rng.chance(0.4);
            p.labelItalic = rng.chance(0.15);
            p.letters = rng.chance(0.6);
        }
        p.letterStyle = rng.integer(0, 2);
        p.romanPlates = kind == 1 || rng.chance(0.2);
        if (p.romanPlates) p.caption = p.header = true;
        p.paperTone = kind == 2 || rng.chance(0.15) ? rng.uniform(0.05, 0.2) : 0;
        p.backPage = kind == 3 || rng.chance(0.15) ? rng.uniform(0.06, 0.3) : 0;
        p.pencil = kind == 4 || rng.chance(0.15) ? rng.integer(2, 7) : 0;
        p.screened = kind == 5 || rng.chance(0.1);
        if (p.screened) {
            p.photos = rng.uniform(0.3, 0.7);
            p.halftoneLpi = rng.uniform(50, 150);
        }
        if (p.spread && (kind == 6 || rng.chance(0.3))) {
            // One page narrower or shorter (a plate tipped in, a page cut smaller), or lying lower.
            p.secondWidthMm = p.widthMm * rng.uniform(0.85, 1.0);
            p.secondHeightMm = p.heightMm * rng.uniform(0.9, 1.0);
            p.secondDropMm = rng.uniform(0, p.heightMm - p.secondHeightMm + 6);
        }
        if (kind == 7) {
            // Cut through the frame, on a page of its own.
            p.spread = false;
            if (p.layout == PageLayout::Plain)
                p.layout = rng.chance(0.6) ? PageLayout::Frame : PageLayout::Panels;
            p.cutFrame = rng.integer(0, 3);
            p.bedMm[p.cutFrame] = 0;
        }
        if (rng.chance(0.6)) p.skewDegrees = (rng.chance(0.5) ? -1 : 1) * rng.uniform(0.5, 2);
        // A cut through a frame lying much askew would cut into the figures at one end.
        if (p.cutFrame >= 0) p.skewDegrees = std::clamp(p.skewDegrees, -0.5, 0.5);
    }
    // Catalogue pages (from 800 on): finds in blocks under object headings, each page one kind by its
    // number (headings, grave plans, codes, vessels reconstructed in dashes, rules between the blocks,
    // a dense plate of lithics, find cards, all of them together) and now and then others too.
    if (index >= 800) {
        const int kind = int(index % 8);
        p.catalogue = true;
        p.objectHeadings = kind == 0 || kind == 1 || kind == 7 || rng.chance(0.4);
        p.graves = kind == 1 || kind == 7 ? rng.integer(1, 3) : rng.chance(0.15) ? 1 : 0;
        p.codes = kind == 2 ? rng.uniform(0.5, 1.0) : rng.chance(0.15) ? rng.uniform(0.2, 0.6) : 0;
        p.dashedVessels = kind == 3 || kind == 7 || rng.chance(0.2);
        p.rules = kind == 4 || kind == 7 ? rng.integer(1, 2) : rng.chance(0.25) ? 1 : 0;
        p.lithics = kind == 5 || (kind != 1 && rng.chance(0.15));
        p.cards = kind == 6 ? rng.integer(1, 4) : rng.chance(0.1) ? 1 : 0;
        // Many such pages come from coarse scans of old reports.
        if (rng.chance(0.25)) {
            p.dpi = rng.integer(72, 160);
            p.format = rng.chance(0.75) ? ScanFormat::Grey : ScanFormat::Colour;
            p.jpegQuality = rng.integer(35, 90);
        }
        // A plate of lithics often lies across the page.
        if (kind == 5 && rng.chance(0.4)) {
            std::swap(p.widthMm, p.heightMm);
            p.spread = false;
        }
        // Rules between the blocks stand without a frame (with one they would close panels).
        if (p.layout == PageLayout::Panels || p.rules > 0) p.layout = PageLayout::Plain;
        if (p.secondLayout == PageLayout::Panels || p.rules > 0) p.secondLayout = PageLayout::Plain;
    }
    return p;
}

namespace pagedetail {

inline const std::vector<QString>& headerWords() {
    static const std::vector<QString> w = {"Grabfunde", "Siedlungsfunde", "Einzelfunde",  "Kleinfunde",
                                           "Befunde",   "Lesefunde",      "Fundmaterial", "Tafelteil",
                                           "Tafeln",    "Katalog",        "Streufunde",   "Grabinventare",
                                           "Keramik",   "finds",          "Plates"};
    return w;
}

// Notes a mark that is no figure and whose characters are no labels.
inline QRectF noted(PublicationPage& page, const QRectF& box, const char* what) {
    page.texts.push_back(box);
    page.notFigures.push_back({box, what});
    return box;
}

// Whether the box (pixels) holds ink already drawn.
inline bool inkIn(Sheet& s, const QRectF& box) {
    const QRect r = box.toAlignedRect().intersected(s.image().rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(s.image().constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(line[x]) < 200) return true;
    }
    return false;
}

// Draws one page into the sheet's current page: running header, page number, caption and body text,
// frame or panels, scale bar, figures with their numbers, specks and dust. side is -1 for a page
// alone, 0 and 1 for the left and right page of a spread.
inline void drawPlatePage(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page, int side) {
    const double W = recipe.widthMm, H = recipe.heightMm;
    const double ml = rng.uniform(14, 22), mr = rng.uniform(14, 22), mt = rng.uniform(14, 20),
                 mb = rng.uniform(15, 22);
    const QFont textFont = s.font(recipe.textFamily, recipe.textPt, false);
    QFont labelFont = s.font(recipe.labelFamily, recipe.labelPt, recipe.labelBold);
    if (recipe.labelItalic) labelFont.setItalic(true);
    const double lineGap = recipe.textPt * 0.3528 * 1.35; // line spacing in mm
    const int plateNumber = rng.integer(1, 120);

    // Running header and page number above the content.
    double contentTop = mt, contentBottom = H - mb;
    const bool numberOnTop = recipe.pageNumber && rng.chance(0.5);
    const QString pageNumber = QString::number(rng.integer(3, 480));
    if (recipe.header) {
        QString head = rng.chance(0.4)   ? QString("Tafel %1").arg(plateNumber)
                       : rng.chance(0.5) ? QString("H. Berger, Das Gräberfeld von Unterwald")
                                         : QString("Funde aus Siedlung und Gräberfeld");
        if (recipe.romanPlates) head = QString("Tafel %1").arg(romanNumeral(plateNumber));
        QFont headFont = textFont;
        bool right = false;
        if (recipe.italicHeader) {
            // One word in italics, often larger than the text: its "f" reaches far up and down.
            head = rng.pick(headerWords());
            headFont = s.font(rng.chance(0.5) ? recipe.textFamily : recipe.labelFamily,
                              recipe.textPt * rng.uniform(1.0, 1.7), rng.chance(0.25));
            headFont.setItalic(true);
            right = rng.chance(0.3);
        }
        const QSizeF size = s.textSize(head, headFont);
        const double x = rng.chance(0.5) ? (W - size.width()) / 2 : right ? W - mr - size.width() : ml;
        noted(page, s.text(head, headFont, {x, mt}), "heading");
        contentTop = mt + size.height() + rng.uniform(5, 9);
        if (recipe.headerRule) {
            const double y = mt + size.height() + 1.5;
            noted(page, s.line({ml, y}, {W - mr, y}, std::max(0.15, recipe.penMm)), "table rule");
        }
    }
    if (numberOnTop) {
        const QSizeF size = s.textSize(pageNumber, textFont);
        noted(page, s.text(pageNumber, textFont, {W - mr - size.width(), mt}), "page number");
        contentTop = std::max(contentTop, mt + size.height() + rng.uniform(5, 9));
    } else if (recipe.pageNumber) {
        const QSizeF size = s.textSize(pageNumber, textFont);
        noted(page, s.text(pageNumber, textFont, {(W - size.width()) / 2, H - mb - size.height()}),
              "page number");
        contentBottom = H - mb - size.height() - rng.uniform(5, 8);
    }
    // Caption below the content: one to three lines.
    if (recipe.caption) {
        const int lines = recipe.captionLines > 0 ? recipe.captionLines : rng.integer(1, 3);
        double y = contentBottom - lines * lineGap;
        for (int i = 0; i < lines; ++i) {
            const QString text = captionLine(rng, plateNumber, i == 0, recipe.romanPlates);
            // Cut to the width of the text column.
            QString fitted = text;
            while (fitted.size() > 8 && s.textSize(fitted, textFont).width() > W - ml - mr)
                fitted.chop(1);
            noted(page, s.text(fitted.trimmed(), textFont, {ml, y + i * lineGap}), "caption");
        }
        contentBottom = y - rng.uniform(4, 8);
    }
    // A block of body text above the caption.
    if (recipe.bodyText) {
        const int lines = rng.integer(3, 7);
        double y = contentBottom - lines * lineGap;
        for (int i = 0; i < lines; ++i) {
            QString text = captionLine(rng, plateNumber, false, recipe.romanPlates) + " " +
                           captionLine(rng, plateNumber, false, recipe.romanPlates);
            while (text.size() > 8 && s.textSize(text, textFont).width() > W - ml - mr)
                text.chop(1);
            noted(page, s.text(text.trimmed(), textFont, {ml, y + i * lineGap}), "text");
        }
        contentBottom = y - rng.uniform(5, 9);
    }

    QRectF content(ml, contentTop, W - ml - mr, contentBottom - contentTop);
    std::vector<QRectF> areas;
    if (recipe.layout != PageLayout::Plain) {
        const double t = recipe.frameLineMm;
        QPainterPath frame;
        frame.addRect(content);
        frame.addRect(content.adjusted(t, t, -t, -t));
        frame.setFillRule(Qt::OddEvenFill);
        QRectF inner = content.adjusted(t, t, -t, -t);
        if (recipe.layout == PageLayout::Panels) {
            const double mx = content.left() + content.width() * rng.uniform(0.42, 0.58);
            const double my = content.top() + content.height() * rng.uniform(0.42, 0.58);
            QPainterPath cross;
            cross.addRect(QRectF(mx - t / 2, content.top(), t, content.height()));
            cross.addRect(QRectF(content.left(), my - t / 2, content.width(), t));
            s.fill(cross);
            areas = {QRectF(QPointF(inner.left(), inner.top()), QPointF(mx - t / 2, my - t / 2)),
                     QRectF(QPointF(mx + t / 2, inner.top()), QPointF(inner.right(), my - t / 2)),
                     QRectF(QPointF(inner.left(), my + t / 2), QPointF(mx - t / 2, inner.bottom())),
                     QRectF(QPointF(mx + t / 2, my + t / 2), QPointF(inner.right(), inner.bottom()))};
            for (const QRectF& a : areas) {
                page.panels.push_back(s.pixels(a));
                if (side >= 0) page.loosePanels.push_back(false);
            }
        } else {
            areas = {inner};
        }
        s.fill(frame);
        if (side < 0) {
            page.frame = s.pixels(content);
        } else {
            page.frames.push_back(s.pixels(content));
            if (recipe.layout == PageLayout::Frame) {
                page.panels.push_back(s.pixels(inner));
                page.loosePanels.push_back(false);
            }
        }
    } else {
        areas = {content};
        if (side >= 0) {
            page.panels.push_back(s.pixels(QRectF(0, 0, W, H)));
            page.loosePanels.push_back(true);
        }
    }
    // The first part of this page among the parts the spread is read in.
    const int firstPart =
        side < 0 ? 0 : int(page.panels.size()) - (recipe.layout == PageLayout::Panels ? 4 : 1);

    // Scale bar in the bottom band of the last area.
    if (recipe.scaleBar) {
        QRectF& a = areas.back();
        const double len = rng.pick(std::vector<double>{20, 25, 30, 40, 50});
        const double barH = rng.uniform(1.2, 3.0);
        const double pad = recipe.layout == PageLayout::Plain ? 0 : 5;
        const double x = rng.chance(0.6) ? a.right() - pad - len - 4 : a.left() + pad + 4;
        const double y = a.bottom() - pad - barH - rng.uniform(6, 9);
        const int style = rng.integer(0, 2);
        QRectF bar(x, y, len, barH);
        if (style == 0) {
            page.scaleBar = s.fill(polygonPath(QPolygonF(bar)));
        } else if (style == 1) {
            page.scaleBar = s.stroke(polygonPath(QPolygonF(bar)), std::max(0.15, barH * 0.12));
            const int segs = 5;
            for (int i = 0; i < segs; i += 2)
                s.fill(polygonPath(QPolygonF(QRectF(x + i * len / segs, y, len / segs, barH))));
        } else {
            bar = QRectF(x, y + barH / 2 - 0.2, len, 0.4);
            page.scaleBar = s.fill(polygonPath(QPolygonF(bar)));
            for (int i = 0; i <= 5; ++i)
                page.scaleBar |= s.line({x + i * len / 5, y - 0.5}, {x + i * len / 5, y + barH}, 0.3);
        }
        const QFont scaleFont = s.font(recipe.textFamily, recipe.textPt * rng.uniform(0.85, 1.1), false);
        const QString unit = rng.chance(0.7)
                                 ? QString("%1 cm").arg(int(len / 10 / (rng.chance(0.5) ? 1 : 0.5)))
                                 : QString("%1 mm").arg(int(len));
        const bool below = rng.chance(0.7);
        QRectF scaleBox = page.scaleBar;
        auto place = [&](const QString& t, double cx) {
            const QSizeF sz = s.textSize(t, scaleFont);
            const double ty = below ? y + barH + 1.0 : y - 1.0 - sz.height();
            const QRectF box = s.text(t, scaleFont, {cx - sz.width() / 2, ty});
            page.texts.push_back(box);
            scaleBox |= box;
        };
        place("0", x);
        if (style == 2 && rng.chance(0.5)) {
            for (int i = 1; i < 5; ++i)
                place(QString::number(i), x + i * len / 5);
        }
        const QSizeF usz = s.textSize(unit, scaleFont);
        place(unit, x + len + usz.width() / 2 - s.textSize("0", scaleFont).width() / 2);
        page.notFigures.push_back({scaleBox, "scale bar"});
        a.setBottom(y - (below ? 3 : 3 + usz.height()) - 2);
    }

    // Figures: rows of cells in every area, numbered in reading order.
    int number = recipe.firstNumber;
    // A pair's numbers: "7a", "7 a" or "7A".
    auto pairLabel = [&](int n, int k) {
        return QString::number(n) + (recipe.letterStyle == 1 ? " " : "") +
               QChar((recipe.letterStyle == 2 ? 'A' : 'a') + k);
    };
    std::vector<QRectF> labelsMm; // where this page's numbers stand
    const std::vector<FigureType> types = {
        FigureType::Vessel, FigureType::Vessel, FigureType::Vessel, FigureType::Sherd, FigureType::Sherd,
        FigureType::Fibula, FigureType::Bead,   FigureType::Ring,   FigureType::Stone, FigureType::Metal};
    const double gutter = recipe.gutterMm;
    const QFont headingFont = s.font(recipe.textFamily, recipe.textPt * 1.1, true);
    const QFont panelFont = s.font(recipe.labelFamily, recipe.labelPt * rng.uniform(1.0, 1.6), true);
    for (std::size_t ai = 0; ai < areas.size(); ++ai) {
        QRectF area = recipe.layout == PageLayout::Plain ? areas[ai] : areas[ai].adjusted(4, 4, -4, -4);
        if (recipe.panelLetters) {
            const QString letter(QChar('A' + int(ai)));
            noted(page, s.text(letter, panelFont, area.topLeft()), "text");
            area.setTop(area.top() + s.textSize(letter, panelFont).height() + 2);
        }
        const int rows = std::clamp(int(area.height() / rng.uniform(25, 75)), 1, 6);
        std::vector<double> heights(rows);
        double sum = 0;
        for (double& h : heights)
            sum += h = rng.uniform(0.7, 1.3);
        double y = area.top();
        for (int row = 0; row < rows; ++row) {
            double rowH = area.height() * heights[row] / sum;
            const double rowBottom = y + rowH;
            // A heading over a group of figures.
            if (recipe.headings && rng.chance(0.5)) {
                const QString heading =
                    rng.pick(std::vector<QString>{"Grab", "Befund", "Grube", "Haus", "Feature"}) + " " +
                    QString::number(rng.integer(1, 240)) + (rng.chance(0.5) ? ":" : "");
                noted(page, s.text(heading, headingFont, {area.left() + gutter / 2, y + 1}), "heading");
                y += s.textSize(heading, headingFont).height() + 2;
                rowH = rowBottom - y;
            }
            const int cols = std::clamp(int(area.width() / rng.uniform(22, 70)), 1, 5);
            std::vector<double> widths(cols);
            double wsum = 0;
            for (double& w : widths)
                wsum += w = rng.uniform(0.7, 1.3);
            double x = area.left();
            // Letters: one cell of the row may hold a pair "na", "nb"; another may hold two figures one
            // above the other beside the row's tall ones.
            const int pairAt = recipe.letters && cols >= 2 && rng.chance(0.5) ? rng.integer(0, cols - 1) : -1;
            int stackAt =
                recipe.stacks && cols >= 2 && rowH > 45 && rng.chance(0.5) ? rng.integer(0, cols - 1) : -1;
            if (stackAt == pairAt) stackAt = -1;
            struct Cell {
                QRectF r;
                QString label;
                bool stacked;
            };
            std::vector<Cell> cells;
            for (int c = 0; c < cols; ++c) {
                const double cw = area.width() * widths[c] / wsum;
                const QRectF cell(x, y, cw, rowH);
                x += cw;
                if (c == pairAt) {
                    cells.push_back(
                        {QRectF(cell.left(), cell.top(), cw / 2, rowH), pairLabel(number, 0), false});
                    cells.push_back({QRectF(cell.left() + cw / 2, cell.top(), cw / 2, rowH),
                                     pairLabel(number, 1), false});
                } else if (c == stackAt) {
                    cells.push_back(
                        {QRectF(cell.left(), cell.top(), cw, rowH / 2), QString::number(number), true});
                    cells.push_back({QRectF(cell.left(), cell.top() + rowH / 2, cw, rowH / 2),
                                     QString::number(++number), true});
                } else {
                    cells.push_back({cell, QString::number(number), false});
                }
                ++number;
            }
            const FigureType pairType = rng.pick(types);
            for (const Cell& cell : cells) {
                const QString& label = cell.label;
                const QString printed = recipe.labelStop ? label + "." : label;
                const LabelPlace place =
                    recipe.mixedPlaces ? LabelPlace(rng.integer(0, 6)) : recipe.labelPlace;
                const QSizeF ls = s.textSize(printed, labelFont);
                const double lgap = rng.uniform(0.8, 4.5);
                const bool beside = place == LabelPlace::Left || place == LabelPlace::LeftTop ||
                                    place == LabelPlace::Right || place == LabelPlace::RightBottom ||
                                    place == LabelPlace::RightTop;
                // Room for the figure inside the cell, clear of the gutter and of its label.
                QRectF room = cell.r.adjusted(gutter / 2, gutter / 2, -gutter / 2, -gutter / 2);
                if (beside)
                    room.setWidth(room.width() - ls.width() - lgap);
                else
                    room.setHeight(room.height() - ls.height() - lgap);
                if (place == LabelPlace::Left || place == LabelPlace::LeftTop)
                    room.moveLeft(room.left() + ls.width() + lgap);
                if (place == LabelPlace::AboveLeft || place == LabelPlace::AboveRight)
                    room.moveTop(room.top() + ls.height() + lgap);
                if (room.width() < 5 || room.height() < 5) continue;
                // Beside a stack the figures stand tall.
                const bool tall = stackAt >= 0 && !cell.stacked;
                FigureType type = tall ? rng.pick(std::vector<FigureType>{
                                             FigureType::Vessel, FigureType::Stone, FigureType::Sherd})
                                  : label.endsWith('b') || label.endsWith('B') ? pairType
                                                                               : rng.pick(types);
                if (recipe.photos > 0 && !tall && rng.chance(recipe.photos)) type = FigureType::Photo;
                double lo = 10, hi = 100;
                sizeRange(type, lo, hi);
                const bool viewed =
                    type == FigureType::Stone || type == FigureType::Metal || type == FigureType::Fibula;
                const int views = recipe.views && !tall && viewed && rng.chance(0.6) ? rng.integer(2, 3) : 1;
                double aspect = tall ? std::min(aspectFor(type, rng), 0.6) : aspectFor(type, rng);
                if (views > 1) aspect *= views - 0.55;
                double fh =
                    std::min(room.height(), room.width() / aspect) * (tall ? 1.0 : rng.uniform(0.6, 1.0));
                double fw = fh * aspect;
                const double largest = std::max(fw, fh);
                if (!tall && largest > hi) fw *= hi / largest, fh *= hi / largest;
                if (std::max(fw, fh) < lo * 0.5) continue;
                const double fx = room.left() + (room.width() - fw) * rng.uniform(0.3, 0.7);
                const double fy = recipe.rowAlign == 0   ? room.top()
                                  : recipe.rowAlign == 1 ? room.top() + (room.height() - fh) / 2
                                                         : room.bottom() - fh;
                const QRectF fr(fx, fy, fw, fh);
                const Drawn d = views > 1 ? drawViews(s, type, fr, rng, recipe.penMm, views)
                                          : drawFigure(s, type, fr, rng, recipe.penMm);
                QPointF at;
                switch (place) {
                case LabelPlace::Below:
                    at = {fr.center().x() - ls.width() / 2, fr.bottom() + lgap};
                    break;
                case LabelPlace::BelowLeft:
                    at = {fr.left(), fr.bottom() + lgap};
                    break;
                case LabelPlace::Left:
                    at = {fr.left() - lgap - ls.width(), fr.center().y() - ls.height() / 2};
                    break;
                case LabelPlace::LeftTop:
                    at = {fr.left() - lgap - ls.width(), fr.top()};
                    break;
                case LabelPlace::Right:
                    at = {fr.right() + lgap, fr.center().y() - ls.height() / 2};
                    break;
                case LabelPlace::RightBottom:
                    at = {fr.right() + lgap, fr.bottom() - ls.height()};
                    break;
                case LabelPlace::AboveLeft:
                    at = {fr.left(), fr.top() - lgap - ls.height()};
                    break;
                case LabelPlace::RightTop:
                    at = {fr.right() + lgap, fr.top()};
                    break;
                case LabelPlace::AboveRight:
                    at = {fr.right() - ls.width(), fr.top() - lgap - ls.height()};
                    break;
                }
                // A number set under an empty corner of its figure's box (under a handle, most often on
                // the right) or in that corner beside a narrow foot, where the figure leaves room.
                if (recipe.cornerNumbers && (place == LabelPlace::Below || place == LabelPlace::BelowLeft)) {
                    const bool rightCorner = rng.chance(0.7);
                    const double x = rightCorner ? fr.right() - ls.width() : fr.left();
                    const QPointF beside(x, fr.bottom() - ls.height());
                    const double clear = std::max(1.0, lgap);
                    if (rng.chance(0.4) &&
                        !inkIn(s, s.pixels(QRectF(beside, ls).adjusted(-clear, -clear, clear, 0))))
                        at = beside;
                    else
                        at = {x, fr.bottom() + lgap};
                }
                PageFigure f;
                f.box = d.box;
                f.parts = d.parts;
                f.type = type;
                f.label = label;
                f.labelBox = s.text(printed, labelFont, at);
                labelsMm.push_back(QRectF(at, ls));
                f.panel = side >= 0                             ? firstPart + int(ai) + 1
                          : recipe.layout == PageLayout::Panels ? int(ai) + 1
                                                                : 0;
                page.figures.push_back(f);
            }
            y = rowBottom;
        }
    }

    // A reader's pencil: a tick beside a number, a number circled or underlined, a stroke in the side
    // margin beside a row, a note in a margin.
    for (int i = 0; i < recipe.pencil; ++i) {
        const int grey = rng.integer(90, 170);
        const double pen = rng.uniform(0.15, 0.4);
        const int what = labelsMm.empty() ? rng.integer(3, 4) : rng.integer(0, 4);
        for (int attempt = 0; attempt < 10; ++attempt) {
            QPainterPath path;
            QRectF clearOf; // millimetres that must hold no ink yet
            if (what <= 2) {
                const QRectF l = labelsMm[std::size_t(rng.integer(0, int(labelsMm.size()) - 1))];
                if (what == 0) {
                    const double size = l.height() * rng.uniform(0.8, 1.4), x = l.right() + rng.uniform(1, 3);
                    path.moveTo(x, l.top() + l.height() * 0.5);
                    path.lineTo(x + size * 0.35, l.top() + size);
                    path.lineTo(x + size, l.top() - size * 0.2);
                    clearOf = path.boundingRect().adjusted(-0.8, -0.8, 0.8, 0.8);
                } else if (what == 1) {
                    const double m = rng.uniform(1.0, 2.2);
                    path.addEllipse(l.adjusted(-m, -m * 0.8, m, m * 0.8));
                } else {
                    const double y = l.bottom() + rng.uniform(0.6, 1.2);
                    path.moveTo(l.left() - rng.uniform(0, 1.5), y);
                    path.quadTo(l.center().x(), y + rng.uniform(-0.4, 0.4), l.right() + rng.uniform(0, 1.5),
                                y);
                }
            } else if (what == 3) {
                const double x =
                    rng.chance(0.5) ? ml * rng.uniform(0.3, 0.7) : W - mr * rng.uniform(0.3, 0.7);
                const double y0 = rng.uniform(mt + 20, H - mb - 70), len = rng.uniform(15, 60);
                path.moveTo(x, y0);
                path.cubicTo(x + rng.uniform(-1.5, 1.5), y0 + len / 3, x + rng.uniform(-1.5, 1.5),
                             y0 + 2 * len / 3, x + rng.uniform(-1, 1), y0 + len);
                clearOf = path.boundingRect().adjusted(-1, -1, 1, 1);
            } else {
                QFont hand = s.font(rng.chance(0.5) ? "Z003" : "URW Chancery L", rng.uniform(9, 14), false);
                hand.setItalic(true);
                const QString note = rng.pick(std::vector<QString>{
                    "vgl. " + QString::number(rng.integer(1, 60)), "?",
                    "s. S. " + QString::number(rng.integer(3, 400)), QString::number(rng.integer(1, 99)),
                    "fehlt", "Inv. " + QString::number(rng.integer(100, 9999))});
                const QSizeF size = s.textSize(note, hand);
                const bool side = rng.chance(0.5);
                const QPointF at = side ? QPointF(rng.chance(0.5) ? 1.5 : W - mr + 1.5,
                                                  rng.uniform(mt, H - mb - size.height()))
                                        : QPointF(rng.uniform(ml, W - mr - size.width()),
                                                  rng.chance(0.5) ? mt * rng.uniform(0.15, 0.5)
                                                                  : H - mb * rng.uniform(0.3, 0.7));
                const QRectF box(at, size);
                if (box.right() > W || inkIn(s, s.pixels(box.adjusted(-2, -2, 2, 2)))) continue;
                page.marks.push_back(s.pencilText(note, hand, at, grey, rng.uniform(-8, 8)));
                break;
            }
            if (!clearOf.isEmpty() && inkIn(s, s.pixels(clearOf))) continue;
            page.marks.push_back(s.pencil(path, pen, grey));
            break;
        }
    }

    // Specks of toner and dust.
    if (recipe.speckle > 0) {
        const int specks = int(recipe.speckle * W * H / 120);
        for (int i = 0; i < specks; ++i) {
            const double r = rng.uniform(0.02, 0.12);
            s.fill(ellipsePath(QRectF(rng.uniform(0, W), rng.uniform(0, H), r * rng.uniform(0.6, 1.6), r)));
        }
    }
    for (int i = 0; i < recipe.dust; ++i) {
        // Somewhere clear of everything drawn.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const double r = rng.uniform(0.3, 0.6);
            const QRectF dot(rng.uniform(ml, W - mr), rng.uniform(mt, H - mb), r, r * rng.uniform(0.7, 1.3));
            const QRectF px = s.pixels(dot).adjusted(-3 * s.k(), -3 * s.k(), 3 * s.k(), 3 * s.k());
            bool clear = !page.scaleBar.intersects(px) && !page.frame.adjusted(-2, -2, 2, 2).intersects(px);
            if (page.frame.contains(px)) clear = true;
            for (const QRectF& p : page.panels)
                clear = clear && (p.adjusted(3 * s.k(), 3 * s.k(), -3 * s.k(), -3 * s.k()).contains(px) ||
                                  !p.intersects(px));
            for (const PageFigure& f : page.figures)
                clear = clear && !f.box.intersects(px) && !f.labelBox.intersects(px);
            for (const QRectF& t : page.texts)
                clear = clear && !t.intersects(px);
            if (!clear) continue;
            s.fill(ellipsePath(dot));
            break;
        }
    }
}

// A page of text facing a plate: running header, page number and the text in one or two columns.
inline void drawTextPage(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page) {
    const double W = recipe.widthMm, H = recipe.heightMm;
    const double ml = rng.uniform(14, 22), mr = rng.uniform(14, 22), mt = rng.uniform(14, 20),
                 mb = rng.uniform(15, 22);
    const QFont textFont = s.font(recipe.textFamily, recipe.textPt, false);
    const double lineGap = recipe.textPt * 0.3528 * rng.uniform(1.2, 1.5);
    double top = mt;
    if (recipe.header) {
        QFont headFont = textFont;
        headFont.setItalic(recipe.italicHeader);
        const QString head = recipe.italicHeader ? rng.pick(headerWords()) : QString("Katalog der Funde");
        noted(page, s.text(head, headFont, {ml, mt}), "heading");
        top += s.textSize(head, headFont).height() + rng.uniform(5, 9);
    }
    const int columns = rng.chance(0.4) ? 2 : 1;
    const double gap = 6, colW = (W - ml - mr - (columns - 1) * gap) / columns;
    for (int c = 0; c < columns; ++c)
        for (double y = top; y < H - mb - lineGap; y += lineGap) {
            QString text;
            while (s.textSize(text, textFont).width() < colW)
                text += captionLine(rng, 1, false) + " ";
            while (text.size() > 8 && s.textSize(text, textFont).width() > colW)
                text.chop(1);
            // A paragraph ends short now and then.
            if (rng.chance(0.1)) text.truncate(int(text.size() * rng.uniform(0.3, 0.8)));
            if (!text.trimmed().isEmpty())
                noted(page, s.text(text.trimmed(), textFont, {ml + c * (colW + gap), y}), "text");
        }
    if (recipe.pageNumber) {
        const QString number = QString::number(rng.integer(3, 480));
        const QSizeF size = s.textSize(number, textFont);
        noted(page, s.text(number, textFont, {(W - size.width()) / 2, H - mb + 2}), "page number");
    }
}

// A catalogue page (from 800 on): cataloguepage.h.
inline void drawCataloguePage(Sheet& s, Rng& rng, const PageRecipe& recipe, PublicationPage& page, int side);

} // namespace pagedetail

// Draws the page the recipe describes.
inline PublicationPage makePage(const PageRecipe& recipe) {
    using namespace pagedetail;
    ensureGuiApplication();
    Rng rng(recipe.seed);
    PublicationPage page;
    page.recipe = recipe;
    Sheet s(recipe);
    page.ordered = !recipe.catalogue;
    if (!recipe.spread) {
        if (recipe.catalogue)
            drawCataloguePage(s, rng, recipe, page, -1);
        else
            drawPlatePage(s, rng, recipe, page, -1);
    } else {
        for (int side = 0; side < 2; ++side) {
            PageRecipe own = recipe;
            if (side == 1) {
                own.layout = recipe.secondLayout;
                own.skewDegrees = recipe.secondSkew;
                // Numbers go on from the left page's, or start again.
                int last = 0;
                for (const PageFigure& f : page.figures)
                    last = std::max(last, QString(f.label).remove(QRegularExpression("[^0-9]")).toInt());
                own.firstNumber = recipe.secondFirstNumber > 0 ? recipe.secondFirstNumber : last + 1;
            }
            own.panelLetters = own.panelLetters && own.layout == PageLayout::Panels;
            if (side == 1 && recipe.secondWidthMm > 0) {
                own.widthMm = recipe.secondWidthMm;
                own.heightMm = recipe.secondHeightMm;
            }
            s.setPage({side * recipe.widthMm, side == 1 ? recipe.secondDropMm : 0}, own.skewDegrees,
                      QSizeF(own.widthMm, own.heightMm));
            page.pages.push_back(s.pixels(QRectF(0, 0, own.widthMm, own.heightMm)));
            if (side == recipe.textPage)
                drawTextPage(s, rng, own, page);
            else if (recipe.catalogue)
                drawCataloguePage(s, rng, own, page, side);
            else
                drawPlatePage(s, rng, own, page, side);
        }
    }
    s.finish();

    QImage grey = s.image().convertToFormat(QImage::Format_Grayscale8);
    // Photographs printed through a screen: round dots at 45 degrees that grow with the grey. A grey or
    // colour scan sees the dots a little blurred.
    if ((recipe.format == ScanFormat::Mono || recipe.screened) && recipe.halftoneLpi > 0) {
        const double cell = recipe.dpi / recipe.halftoneLpi;
        for (const QRectF& box : s.photos()) {
            const QRect px = box.toAlignedRect().intersected(grey.rect());
            for (int y = px.top(); y <= px.bottom(); ++y) {
                uchar* line = grey.scanLine(y);
                for (int x = px.left(); x <= px.right(); ++x) {
                    const double u = (x + y) / (cell * std::numbers::sqrt2),
                                 v = (x - y) / (cell * std::numbers::sqrt2);
                    const double du = u - std::floor(u) - 0.5, dv = v - std::floor(v) - 0.5;
                    const double darkness = (255.0 - line[x]) / 255;
                    line[x] = du * du + dv * dv < darkness / std::numbers::pi ? 0 : 255;
                }
            }
            if (recipe.format == ScanFormat::Mono) continue;
            const QImage sharp = grey.copy(px);
            for (int y = px.top() + 1; y < px.bottom(); ++y) {
                uchar* line = grey.scanLine(y);
                for (int x = px.left() + 1; x < px.right(); ++x) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += sharp.constScanLine(y + dy - px.top())[x + dx - px.left()];
                    line[x] = uchar(sum / 9);
                }
            }
        }
    }
    // Faded ink on yellowed paper: the page's whole range of greys squeezed between the two.
    if (recipe.inkGrey > 0 || recipe.paperGrey < 255) {
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                line[x] = uchar(recipe.inkGrey + (recipe.paperGrey - recipe.inkGrey) * line[x] / 255);
        }
    }
    // Uneven paper: broad lighter and darker patches, a tone falling off towards one side, and foxing
    // (small soft brown spots); the ink darkens with the paper.
    if (recipe.paperTone > 0) {
        std::mt19937 engine(recipe.seed ^ 0x70e5u);
        std::uniform_real_distribution<double> u(0, 1);
        const int w = grey.width(), h = grey.height();
        std::vector<double> across(static_cast<std::size_t>(w)), down(static_cast<std::size_t>(h));
        const double fx = 1 + 3 * u(engine), fy = 1 + 3 * u(engine), px = 6.3 * u(engine),
                     py = 6.3 * u(engine);
        const double slope = u(engine) - 0.5;
        for (int x = 0; x < w; ++x)
            across[std::size_t(x)] =
                0.5 + 0.3 * std::sin(fx * 6.3 * x / w + px) + 0.2 * slope * (2.0 * x / w - 1);
        for (int y = 0; y < h; ++y)
            down[std::size_t(y)] = 0.5 + 0.5 * std::sin(fy * 6.3 * y / h + py);
        struct Spot {
            double x, y, r, depth;
        };
        std::vector<Spot> spots;
        for (int i = int(u(engine) * 25); i > 0; --i)
            spots.push_back(
                {u(engine) * w, u(engine) * h, (0.4 + 2 * u(engine)) * s.k(), 0.06 + 0.14 * u(engine)});
        for (int y = 0; y < h; ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < w; ++x) {
                double keep = 1 - recipe.paperTone * across[std::size_t(x)] * down[std::size_t(y)];
                line[x] = uchar(std::lround(line[x] * keep));
            }
        }
        for (const Spot& spot : spots) {
            const QRect r = QRectF(spot.x - 2 * spot.r, spot.y - 2 * spot.r, 4 * spot.r, 4 * spot.r)
                                .toAlignedRect()
                                .intersected(grey.rect());
            for (int y = r.top(); y <= r.bottom(); ++y) {
                uchar* line = grey.scanLine(y);
                for (int x = r.left(); x <= r.right(); ++x) {
                    const double d = std::hypot(x - spot.x, y - spot.y) / spot.r;
                    line[x] = uchar(std::lround(line[x] * (1 - spot.depth * std::exp(-d * d))));
                }
            }
        }
    }
    // The page printed on the back showing through: another page, mirrored and faint.
    if (recipe.backPage > 0) {
        PageRecipe back = recipe;
        back.seed = recipe.seed ^ 0xbac6u;
        back.format = ScanFormat::Grey;
        back.backPage = back.paperTone = back.bleed = back.noise = 0;
        back.pencil = back.jpegQuality = 0;
        back.inkGrey = 0;
        back.paperGrey = 255;
        back.shadow = back.border = back.cutFrame = -1;
        back.foldReachMm = 0;
        back.foldLine = false;
        for (double& m : back.bedMm)
            m = 0;
        const QImage reverse =
            makePage(back).image.convertToFormat(QImage::Format_Grayscale8).mirrored(true, false);
        const int w = std::min(grey.width(), reverse.width()), h = std::min(grey.height(), reverse.height());
        for (int y = 0; y < h; ++y) {
            uchar* line = grey.scanLine(y);
            const uchar* from = reverse.constScanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = uchar(std::min<int>(line[x], 255 - int((255 - from[x]) * recipe.backPage)));
        }
    }
    // The reverse page showing through the paper: this page's own ink, mirrored and faint.
    if (recipe.bleed > 0) {
        const QImage reverse = grey.mirrored(true, false);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            const uchar* back = reverse.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                line[x] = uchar(std::min<int>(line[x], 255 - int((255 - back[x]) * recipe.bleed)));
        }
    }
    // The shadow of the book's fold, darkest at the edge and gone a centimetre or two in.
    if (recipe.shadow >= 0) {
        std::mt19937 engine(recipe.seed ^ 0x5ad0u);
        const double depth = std::uniform_real_distribution<double>(0.25, 0.55)(engine);
        const double reach = std::uniform_real_distribution<double>(3, 8)(engine) * s.k();
        const int w = grey.width();
        std::vector<double> keep(std::size_t(w), 1.0);
        for (int x = 0; x < w; ++x)
            keep[std::size_t(x)] = 1 - depth * std::exp(-(recipe.shadow == 0 ? x : w - 1 - x) / reach);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = uchar(std::lround(line[x] * keep[std::size_t(x)]));
        }
    }
    // The scanner's dark strip along one edge, fading into the paper.
    if (recipe.border >= 0) {
        const int strip = int(rng.uniform(4, 11) * s.k()), fade = int(rng.uniform(2, 7) * s.k());
        const int dark = rng.integer(25, 90);
        const int w = grey.width(), h = grey.height();
        for (int y = 0; y < h; ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const int d = recipe.border == 0   ? x
                              : recipe.border == 1 ? y
                              : recipe.border == 2 ? w - 1 - x
                                                   : h - 1 - y;
                if (d >= strip + fade) continue;
                const int v = d < strip ? dark : dark + (line[x] - dark) * (d - strip) / fade;
                line[x] = uchar(std::min<int>(line[x], v));
            }
        }
    }
    // The fold of a spread: its shadow, darkest where the pages meet and fading into each page over its
    // own reach, deeper towards one end of the fold; a thin dark line where the pages touch.
    if (recipe.spread && (recipe.foldReachMm > 0 || recipe.foldLine)) {
        std::mt19937 engine(recipe.seed ^ 0xf01du);
        std::uniform_real_distribution<double> u(0, 1);
        const double fold = recipe.widthMm * s.k() + (u(engine) - 0.5) * 2 * s.k();
        const double reachLeft = recipe.foldReachMm * (0.6 + 0.8 * u(engine)) * s.k();
        const double reachRight = recipe.foldReachMm * (0.6 + 0.8 * u(engine)) * s.k();
        const double tilt = (u(engine) - 0.5) * 0.6;
        const int w = grey.width(), h = grey.height();
        std::vector<double> shade(std::size_t(w), 0.0);
        if (recipe.foldReachMm > 0)
            for (int x = 0; x < w; ++x) {
                const double d = x - fold;
                shade[std::size_t(x)] = std::exp(-std::fabs(d) / (d < 0 ? reachLeft : reachRight));
            }
        const int lineGrey = int(60 + 80 * u(engine));
        const double lineWidth = std::max(1.0, (0.1 + 0.3 * u(engine)) * s.k());
        for (int y = 0; y < h; ++y) {
            uchar* line = grey.scanLine(y);
            const double depth = recipe.foldDepth * (1 + tilt * (2.0 * y / h - 1));
            for (int x = 0; x < w; ++x) {
                double v = line[x] * (1 - depth * shade[std::size_t(x)]);
                if (recipe.foldLine && std::fabs(x - fold) < lineWidth / 2) v = std::min<double>(v, lineGrey);
                line[x] = uchar(std::lround(v));
            }
        }
    }
    // The scan reaches beyond the page onto the scanner's bed, or was cut into the page's margins.
    double bedMm[4] = {recipe.bedMm[0], recipe.bedMm[1], recipe.bedMm[2], recipe.bedMm[3]};
    // Cut through the frame: its line on that side is gone, or a sliver of it is left.
    if (recipe.cutFrame >= 0 && !page.frame.isEmpty()) {
        std::mt19937 engine(recipe.seed ^ 0xc07u);
        const double into = (recipe.frameLineMm * std::uniform_real_distribution<double>(0.3, 1.0)(engine) +
                             std::uniform_real_distribution<double>(0, 2.5)(engine)) *
                            s.k();
        const QRectF f = page.frame;
        const double cut = recipe.cutFrame == 0   ? f.left() + into
                           : recipe.cutFrame == 1 ? f.top() + into
                           : recipe.cutFrame == 2 ? grey.width() - (f.right() - into)
                                                  : grey.height() - (f.bottom() - into);
        bedMm[recipe.cutFrame] = -cut / s.k();
        page.frameCut = true;
    }
    if (bedMm[0] != 0 || bedMm[1] != 0 || bedMm[2] != 0 || bedMm[3] != 0) {
        const int left = int(std::lround(bedMm[0] * s.k())), top = int(std::lround(bedMm[1] * s.k()));
        const int width = grey.width() + left + int(std::lround(bedMm[2] * s.k()));
        const int height = grey.height() + top + int(std::lround(bedMm[3] * s.k()));
        QImage bed(width, height, QImage::Format_Grayscale8);
        bed.fill(recipe.bedGrey);
        for (int y = std::max(0, top); y < std::min(height, grey.height() + top); ++y) {
            const uchar* from = grey.constScanLine(y - top);
            uchar* to = bed.scanLine(y);
            for (int x = std::max(0, left); x < std::min(width, grey.width() + left); ++x)
                to[x] = from[x - left];
        }
        grey = bed;
        const QPointF by(left, top);
        for (PageFigure& f : page.figures) {
            f.box.translate(by);
            if (f.labelled()) f.labelBox.translate(by);
        }
        for (std::vector<QRectF>* boxes : {&page.panels, &page.texts, &page.marks, &page.frames, &page.pages})
            for (QRectF& r : *boxes)
                r.translate(by);
        for (NotFigure& n : page.notFigures)
            n.box.translate(by);
        if (!page.frame.isEmpty()) page.frame.translate(by);
        if (!page.scaleBar.isEmpty()) page.scaleBar.translate(by);
    }
    // Whatever the scan cut off is gone from the marks that are no figures.
    for (NotFigure& n : page.notFigures)
        n.box = n.box.intersected(QRectF(QPointF(0, 0), QSizeF(grey.size())));
    if (recipe.noise > 0 && recipe.catalogue) {
        // The grain drawn once into a table and read at random: a draw per pixel costs seconds on a
        // 600-dpi page.
        std::normal_distribution<double> n(0, recipe.noise);
        std::mt19937 engine(recipe.seed ^ 0x9e3779b9u);
        std::vector<int> grain(1 << 16);
        for (int& g : grain)
            g = int(std::lround(n(engine)));
        std::uint32_t state = recipe.seed | 1u;
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                line[x] = uchar(std::clamp(line[x] + grain[state & 0xffffu], 0, 255));
            }
        }
    } else if (recipe.noise > 0) {
        std::normal_distribution<double> n(0, recipe.noise);
        std::mt19937 engine(recipe.seed ^ 0x9e3779b9u);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* line = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                line[x] = uchar(std::clamp(int(std::lround(line[x] + n(engine))), 0, 255));
        }
    }
    switch (recipe.format) {
    case ScanFormat::Grey:
        page.image = grey;
        break;
    case ScanFormat::Mono:
        page.image = grey.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
        break;
    case ScanFormat::Colour: {
        QImage c(grey.size(), QImage::Format_RGB32);
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* in = grey.constScanLine(y);
            QRgb* out = reinterpret_cast<QRgb*>(c.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                const int v = in[x];
                out[x] =
                    qRgb(30 + (242 - 30) * v / 255, 28 + (236 - 28) * v / 255, 35 + (220 - 35) * v / 255);
            }
        }
        page.image = c;
        break;
    }
    }
    if (recipe.jpegQuality > 0 && recipe.format != ScanFormat::Mono) {
        imaging::IOParams io;
        io.jpegQuality = recipe.jpegQuality;
        QByteArray bytes;
        QImage back;
        if (imaging::encodeImage(page.image, imaging::FileType::Jpeg, io, bytes) &&
            imaging::decodeImage(bytes, back, io))
            page.image = back;
    }
    return page;
}

} // namespace analyzertest

#include "cataloguepage.h"
