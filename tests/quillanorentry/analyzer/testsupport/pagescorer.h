// Scores an analysis of a generated publication page against its truth: figures and labels matched by
// IoU >= 0.5, links to the figure's own label, reading order, frame and panels; draws the comparison.
#pragma once

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "quillanorentry/analyzer/records.h"
#include "tests/quillanorentry/analyzer/testsupport/pagegenerator.h"

namespace analyzertest {

// Builds the box from its two corners, so width is right minus left and height bottom minus top;
// no pixel is added for inclusive edges.
inline QRectF rectOf(const analyzer::TRectangle& r) {
    return QRectF(QPointF(double(r.left), double(r.top)), QPointF(double(r.right), double(r.bottom)));
}

// Intersection over union of two boxes, from 0 to 1. A pair with no overlap gets 0. A union of
// zero area (two empty boxes) also returns 0, which avoids a division by zero.
inline double iou(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    const double inter = i.isValid() ? i.width() * i.height() : 0;
    const double u = a.width() * a.height() + b.width() * b.height() - inter;
    return u > 0 ? inter / u : 0;
}

// Whether a found box lies on a truth box, as the real plates' scorer judges it: overlapping by a third,
// or its centre within the box grown by 3 pixels and itself no more than four times as large.
inline bool liesOn(const QRectF& found, const QRectF& truth) {
    // The first test alone decides most overlapping cases. The centre test catches small found
    // boxes that sit inside a truth box but cover too little of it to reach 0.3.
    if (iou(found, truth) >= 0.3) return true;
    const QPointF c = found.center();
    // The area bound uses at least 1 for the truth area, so a truth box of zero area still accepts
    // a found box of up to 4 square pixels.
    return truth.adjusted(-3, -3, 3, 3).contains(c) &&
           found.width() * found.height() <= 4 * std::max(1.0, truth.width() * truth.height());
}

// One-to-one matching of found boxes to truth boxes, best overlaps first, each pair at IoU >= 0.5.
// Returns for each truth box the index of its found box, or -1.
inline std::vector<int> matchBoxes(const std::vector<QRectF>& truth, const std::vector<QRectF>& found) {
    // A candidate pairing: its IoU and the indices of the truth and found boxes.
    struct Pair {
        double overlap;
        int t, f;
    };
    std::vector<Pair> pairs;
    // Every truth–found pair is tried. The intersects test only skips the IoU for boxes that do
    // not touch, which would score 0 anyway.
    for (int t = 0; t < int(truth.size()); ++t)
        for (int f = 0; f < int(found.size()); ++f)
            if (truth[t].intersects(found[f])) {
                const double o = iou(truth[t], found[f]);
                if (o >= 0.5) pairs.push_back({o, t, f});
            }
    // Highest overlap first makes the matching greedy. With A–X 0.9, A–Y 0.6 and B–X 0.7, A takes
    // X first, the B–X pair is then refused because X is used, and B stays unmatched. Equal
    // overlaps may come in any order.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.overlap > b.overlap; });
    std::vector<int> forTruth(truth.size(), -1);
    std::vector<bool> used(found.size(), false);
    // A pair is taken only if neither its truth box nor its found box has a partner yet, so each
    // box is matched at most once.
    for (const Pair& p : pairs)
        if (forTruth[p.t] < 0 && !used[p.f]) {
            forTruth[p.t] = p.f;
            used[p.f] = true;
        }
    return forTruth;
}

// Result of scorePage for one page. The counts feed perfect() and SetScore::add, and faults holds
// one readable line per problem found.
struct PageScore {
    int truthFigures = 0, foundFigures = 0, matchedFigures = 0;
    int truthLabels = 0, foundLabels = 0, matchedLabels = 0; // labels of the figures that have one
    int truthCodes = 0, matchedCodes = 0;                    // of them the codes ("M5-11544")
    int linked = 0;                                          // figures found and linked to their own label
    int falseLinks = 0;                                      // figures without a label linked to one
    // What the figures and labels found but not true lie on: a mark that is no figure (by what it is),
    // a true label ("label"), a piece of a true figure ("piece"; for labels, "figure"), pencil, "other".
    std::map<QString, int> falseFigures, falseLabels;
    // Starts true and is cleared by the first figure read out of turn.
    bool orderRight = true;
    bool framed = false, frameFound = false, frameReported = false;
    bool frameCut = false; // the scan cuts through the frame: no frame nor panels asked for, none false
    int truthPanels = 0, foundPanels = 0;
    int textAsLabel = 0, textAsFigure = 0;
    int pencilAsLabel = 0, pencilAsFigure = 0;
    bool spread = false;
    QStringList faults;
    // A page is perfect only when there are no missed or extra figures or labels, every label is
    // linked, no unlabelled figure is linked, the order is right, the frame is found exactly when
    // there is one, and the panels are all right. A reported frame is tolerated on framed pages,
    // spreads and cut pages, but not on a single page without a frame.
    bool perfect() const {
        return matchedFigures == truthFigures && foundFigures == truthFigures &&
               matchedLabels == truthLabels && foundLabels == truthLabels && linked == truthLabels &&
               falseLinks == 0 && orderRight && frameFound == framed &&
               (framed || spread || frameCut || !frameReported) && foundPanels == truthPanels;
    }
};

// What a found box that matches nothing true lies on (see PageScore::falseFigures).
inline QString falseKind(const PublicationPage& page, const QRectF& found, bool figure) {
    // Among the non-figures the found box lies on, the one with the highest IoU wins.
    QString kind;
    double best = 0;
    for (const NotFigure& n : page.notFigures)
        if (liesOn(found, n.box) && iou(found, n.box) + 0.001 > best) {
            best = iou(found, n.box) + 0.001;
            kind = n.what;
        }
    if (!kind.isEmpty()) return kind;
    // Only found figures are checked against true labels. Found labels go on to the figure-piece
    // test.
    if (figure)
        for (const PageFigure& f : page.figures)
            if (f.labelled() && liesOn(found, f.labelBox)) return "label";
    // The found box is taken as part of a true figure when at least 80% of its own area lies
    // inside that figure's box. A found box of zero area never counts.
    const double area = found.width() * found.height();
    for (const PageFigure& f : page.figures) {
        const QRectF i = f.box.intersected(found);
        if (area > 0 && i.isValid() && i.width() * i.height() >= 0.8 * area)
            return figure ? "piece" : "figure";
    }
    for (const QRectF& m : page.marks)
        if (liesOn(found, m)) return "pencil";
    return "other";
}

// Matches found figures and labels one-to-one against the truth. It then checks each matched
// figure's link, classifies the extras, checks the reading order, and last judges the frame and
// panels. Single pages, spreads and pages whose frame is cut are each judged in their own way.
inline PageScore scorePage(const PublicationPage& page, const analyzer::AnalysisLists& l) {
    PageScore s;
    std::vector<QRectF> truthFigures, truthLabels, found, labels;
    // Truth labels hold only labelled figures, so their indices differ from the figure indices.
    // This table converts one to the other.
    std::vector<int> labelOf; // each figure's index among the truth labels, -1 without one
    for (const PageFigure& f : page.figures) {
        truthFigures.push_back(f.box);
        labelOf.push_back(f.labelled() ? int(truthLabels.size()) : -1);
        if (f.labelled()) truthLabels.push_back(f.labelBox);
        // The bool sum counts figures whose label is a code.
        s.truthCodes += f.labelled() && f.codeLabel;
    }
    // The analysis lists are read from 1 to count. found[i] and labels[i] hold entry i+1, which
    // the link and order checks must add back.
    for (std::uint32_t i = 1; i <= l.ImageObjectRects.count; ++i)
        found.push_back(rectOf(l.ImageObjectRects[i]));
    for (std::uint32_t i = 1; i <= l.OCRLabelRects.count; ++i)
        labels.push_back(rectOf(l.OCRLabelRects[i]));
    const std::vector<int> figureMatch = matchBoxes(truthFigures, found);
    const std::vector<int> labelMatch = matchBoxes(truthLabels, labels);
    s.truthFigures = int(truthFigures.size());
    s.foundFigures = int(found.size());
    s.truthLabels = int(truthLabels.size());
    s.foundLabels = int(labels.size());
    // Inverse of figureMatch: the truth figure of each found object, or -1. The extra-figure and
    // reading-order checks rely on it.
    std::vector<int> truthOfObject(found.size(), -1);
    for (std::size_t t = 0; t < figureMatch.size(); ++t) {
        const PageFigure& f = page.figures[t];
        if (figureMatch[t] < 0) {
            s.faults << QString("figure %1 (%2) missed at %3,%4 %5x%6")
                            .arg(f.labelled() ? f.label : QString("-"), figureTypeName(f.type))
                            .arg(int(f.box.left()))
                            .arg(int(f.box.top()))
                            .arg(int(f.box.width()))
                            .arg(int(f.box.height()));
            continue;
        }
        ++s.matchedFigures;
        truthOfObject[std::size_t(figureMatch[t])] = int(t);
        // NextLabel of the matched object. The checks below treat it as 1-based in OCRLabelRects,
        // with 0 meaning no link.
        const std::uint32_t k = l.ImageObjectRects[std::uint32_t(figureMatch[t]) + 1].NextLabel;
        // The 0-based index of the found label that matched this figure's own truth label, or -1
        // when the figure has no label or its label was missed.
        const int own = labelOf[t] >= 0 ? labelMatch[std::size_t(labelOf[t])] : -1;
        if (!f.labelled()) {
            if (k >= 1) {
                ++s.falseLinks;
                s.faults << QString("figure without a label (%1) linked to one").arg(figureTypeName(f.type));
            }
        } else if (k >= 1 && own >= 0 && int(k) == own + 1) {
            ++s.linked;
        } else {
            s.faults << QString("figure %1 not linked to its label").arg(f.label);
        }
    }
    // Walks figures rather than truth labels so each missed label can be reported with its text
    // and box.
    for (std::size_t t = 0; t < page.figures.size(); ++t) {
        if (labelOf[t] < 0) continue;
        if (labelMatch[std::size_t(labelOf[t])] >= 0) {
            ++s.matchedLabels;
            s.matchedCodes += page.figures[t].codeLabel;
        } else {
            const QRectF& b = page.figures[t].labelBox;
            s.faults << QString("label %1 missed at %2,%3 %4x%5")
                            .arg(page.figures[t].label)
                            .arg(int(b.left()))
                            .arg(int(b.top()))
                            .arg(int(b.width()))
                            .arg(int(b.height()));
        }
    }
    // Each found object with no truth figure is an extra. It is counted once in falseFigures and
    // may also be tallied as text or pencil.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (truthOfObject[i] < 0) {
            bool text = false;
            // Counts as text when some text box covers more than half of the found box's area.
            for (const QRectF& t : page.texts)
                text = text || t.intersected(found[i]).width() * t.intersected(found[i]).height() >
                                   0.5 * found[i].width() * found[i].height();
            s.textAsFigure += text;
            bool pencil = false;
            for (const QRectF& m : page.marks)
                pencil = pencil || m.intersected(found[i]).width() * m.intersected(found[i]).height() >
                                       0.5 * found[i].width() * found[i].height();
            // Pencil is tallied only when the box was not already taken as text, so an extra adds
            // to at most one of the two counts.
            s.pencilAsFigure += pencil && !text;
            ++s.falseFigures[falseKind(page, found[i], true)];
            s.faults << QString("extra figure at %1,%2 %3x%4%5")
                            .arg(int(found[i].left()))
                            .arg(int(found[i].top()))
                            .arg(int(found[i].width()))
                            .arg(int(found[i].height()))
                            .arg(text     ? " (text)"
                                 : pencil ? " (pencil)"
                                          : "");
        }
    // The found labels that some truth label matched. Every other found label is false and is
    // classified once.
    std::vector<bool> labelMatched(labels.size(), false);
    for (int m : labelMatch)
        if (m >= 0) labelMatched[std::size_t(m)] = true;
    for (std::size_t k = 0; k < labels.size(); ++k)
        if (!labelMatched[k]) ++s.falseLabels[falseKind(page, labels[k], false)];
    // Only unmatched labels are checked against pencil marks. The break stops at the first mark,
    // so each label adds at most one.
    for (std::size_t k = 0; k < labels.size(); ++k)
        for (const QRectF& m : page.marks)
            if (!labelMatched[k] && m.intersects(labels[k]) &&
                m.intersected(labels[k]).width() * m.intersected(labels[k]).height() >
                    0.5 * labels[k].width() * labels[k].height()) {
                ++s.pencilAsLabel;
                s.faults << QString("pencil taken as label at %1,%2 %3x%4")
                                .arg(int(labels[k].left()))
                                .arg(int(labels[k].top()))
                                .arg(int(labels[k].width()))
                                .arg(int(labels[k].height()));
                break;
            }
    // Unlike the pencil check, this loop also looks at matched labels. Each label is counted once
    // at most, on the first text box covering over half of it.
    for (const QRectF& label : labels)
        for (const QRectF& t : page.texts)
            if (t.intersects(label) && t.intersected(label).width() * t.intersected(label).height() >
                                           0.5 * label.width() * label.height()) {
                ++s.textAsLabel;
                s.faults << QString("text taken as label at %1,%2 %3x%4 (text %5x%6)")
                                .arg(int(label.left()))
                                .arg(int(label.top()))
                                .arg(int(label.width()))
                                .arg(int(label.height()))
                                .arg(int(t.width()))
                                .arg(int(t.height()));
                break;
            }
    // Reading order: within each panel (or the page) the figures found follow their numbers.
    int parts = int(page.panels.size());
    for (const PageFigure& f : page.figures)
        parts = std::max(parts, f.panel);
    // For each panel, the highest truth index read so far, or -1 before any.
    std::vector<int> lastOfPanel(std::size_t(parts) + 1, -1);
    // Catalogue pages number their finds block by block: no order of the page to follow.
    for (std::size_t k = 1; page.ordered && k < l.ImageObjectOrder.size(); ++k) {
        const std::uint32_t i = l.ImageObjectOrder[k];
        if (i < 1 || i > found.size()) continue;
        const int t = truthOfObject[i - 1];
        if (t < 0) continue;
        int& last = lastOfPanel[std::size_t(page.figures[std::size_t(t)].panel)];
        // Truth figures are numbered in reading order, so a lower index after a higher one in the
        // same panel is out of order. Reading 0, 2, 1 flags figure 1 read after 2, and last stays
        // 2.
        if (t < last) {
            s.orderRight = false;
            s.faults << QString("figure %1 read after %2")
                            .arg(page.figures[std::size_t(t)].label, page.figures[std::size_t(last)].label);
        }
        last = std::max(last, t);
    }
    std::vector<QRectF> panelBoxes;
    // Each panel's box is the union of tiny boxes at its polygon's points, giving the polygon's
    // bounding box.
    for (std::uint32_t i = 1; i <= l.SubFramePolygons.count; ++i) {
        QRectF b;
        const analyzer::TPolyline& p = l.SubFramePolygons[i];
        for (std::uint32_t k = 1; k <= p.count; ++k)
            b |= QRectF(double(p.PointArr[k].x), double(p.PointArr[k].y), 0.01, 0.01);
        panelBoxes.push_back(b);
    }
    // Recorded before the frame-cut return so SetScore can still see it. It is excused there.
    s.frameReported = l.FramePolygon.count > 0;
    // A cut frame asks for no frame and no panels. framed, frameFound and the panel counts stay at
    // their defaults.
    if (page.frameCut) {
        s.frameCut = true;
        return s;
    }
    if (page.pages.empty()) {
        s.framed = !page.frame.isEmpty();
        // The reported frame must overlap the true frame at IoU 0.8 or more. This is stricter than
        // the 0.5 used for figures.
        s.frameFound = s.framed && s.frameReported && iou(page.frame, rectOf(l.FrameRect)) >= 0.8;
        if (s.framed && !s.frameFound) s.faults << "frame missed";
        if (!s.framed && s.frameReported) s.faults << "frame reported on a page without one";
        s.truthPanels = int(page.panels.size());
        // Panels use the same one-to-one IoU matching as figures. Extra found panels only show up
        // in the fault through the size comparison.
        const std::vector<int> panelMatch = matchBoxes(page.panels, panelBoxes);
        s.foundPanels =
            int(std::count_if(panelMatch.begin(), panelMatch.end(), [](int m) { return m >= 0; }));
        if (panelBoxes.size() != page.panels.size() || s.foundPanels != s.truthPanels)
            s.faults << QString("panels: %1 found, %2 right of %3")
                            .arg(panelBoxes.size())
                            .arg(s.foundPanels)
                            .arg(s.truthPanels);
        return s;
    }
    // A spread: every page's frame is found, as the parts read within it (its panels or its inner
    // boundary) or as the one frame; the parts of the pages are found, and none reaches over the fold.
    s.spread = true;
    // Starts found and is cleared by any frame that is missed. A spread with no frames counts as
    // unframed and found.
    s.framed = !page.frames.empty();
    s.frameFound = s.framed;
    for (const QRectF& frame : page.frames) {
        QRectF within;
        for (const QRectF& b : panelBoxes)
            if (frame.contains(b.center())) within |= b;
        const bool found = (!within.isEmpty() && iou(frame, within) >= 0.8) ||
                           (s.frameReported && iou(frame, rectOf(l.FrameRect)) >= 0.8);
        if (!found) {
            s.frameFound = false;
            s.faults << QString("frame at %1,%2 missed").arg(int(frame.left())).arg(int(frame.top()));
        }
    }
    // Only panels not marked loose are matched by box. truthPanels still counts all of them, so
    // each loose panel must be found by the test below.
    std::vector<QRectF> strict;
    for (std::size_t i = 0; i < page.panels.size(); ++i)
        if (!page.loosePanels[i]) strict.push_back(page.panels[i]);
    const std::vector<int> panelMatch = matchBoxes(strict, panelBoxes);
    s.truthPanels = int(page.panels.size());
    s.foundPanels = int(std::count_if(panelMatch.begin(), panelMatch.end(), [](int m) { return m >= 0; }));
    // A page without a frame is read as one part: one found part holds all its figures.
    for (std::size_t i = 0; i < page.panels.size(); ++i) {
        if (!page.loosePanels[i]) continue;
        QRectF figures;
        for (const PageFigure& f : page.figures)
            if (f.panel == int(i) + 1) figures |= f.box;
        bool found = false;
        for (const QRectF& b : panelBoxes)
            found =
                found || (page.panels[i].contains(b.center()) && b.adjusted(-2, -2, 2, 2).contains(figures));
        s.foundPanels += found;
    }
    // The fold is taken as halfway between the two page centres. With fewer or more than two pages
    // it is not used.
    const double fold =
        page.pages.size() == 2 ? (page.pages[0].center().x() + page.pages[1].center().x()) / 2 : 0;
    for (const QRectF& b : panelBoxes)
        if (page.pages.size() == 2 && b.left() < fold - 0.02 * b.width() &&
            b.right() > fold + 0.02 * b.width()) {
            // -1 can never equal truthPanels, so a part across the fold makes the panels wrong
            // whatever else matched.
            s.foundPanels = -1;
            s.faults << "a part reaches over the fold";
            break;
        }
    if (s.foundPanels != s.truthPanels)
        s.faults << QString("parts of the pages: %1 found, %2 right of %3")
                        .arg(panelBoxes.size())
                        .arg(std::max(0, s.foundPanels))
                        .arg(s.truthPanels);
    return s;
}

// Totals of PageScore over many pages. Most fields are sums, and the boolean ones count the pages
// on which they held.
struct SetScore {
    int pages = 0;
    int truthFigures = 0, foundFigures = 0, matchedFigures = 0;
    int truthLabels = 0, foundLabels = 0, matchedLabels = 0;
    int linked = 0, orderRight = 0;
    int framedPages = 0, framesFound = 0, falseFrames = 0;
    int panelPages = 0, panelsRight = 0;
    int textAsLabel = 0, textAsFigure = 0;
    int pencilAsLabel = 0, pencilAsFigure = 0;
    int spreads = 0, spreadsRight = 0; // spreads whose frames and every figure of both pages were found
    int truthCodes = 0, matchedCodes = 0, falseLinks = 0;
    std::map<QString, int> falseFigures, falseLabels;

    void add(const PageScore& s) {
        truthCodes += s.truthCodes;
        matchedCodes += s.matchedCodes;
        falseLinks += s.falseLinks;
        for (const auto& [kind, n] : s.falseFigures)
            falseFigures[kind] += n;
        for (const auto& [kind, n] : s.falseLabels)
            falseLabels[kind] += n;
        ++pages;
        truthFigures += s.truthFigures;
        foundFigures += s.foundFigures;
        matchedFigures += s.matchedFigures;
        truthLabels += s.truthLabels;
        foundLabels += s.foundLabels;
        matchedLabels += s.matchedLabels;
        linked += s.linked;
        orderRight += s.orderRight;
        framedPages += s.framed;
        framesFound += s.frameFound;
        // A reported frame is false only on a single page without a frame. This is the same case
        // that perfect() refuses.
        falseFrames += !s.framed && !s.spread && !s.frameCut && s.frameReported;
        spreads += s.spread;
        // A spread is right when its frames are found and all its figures matched. Extra figures,
        // labels and panels do not count against it.
        spreadsRight += s.spread && s.frameFound == s.framed && s.matchedFigures == s.truthFigures;
        // Only pages with truth panels are counted here, so panelsRight is a share of pages that
        // have panels.
        panelPages += s.truthPanels > 0;
        panelsRight += s.truthPanels > 0 && s.foundPanels == s.truthPanels;
        textAsLabel += s.textAsLabel;
        textAsFigure += s.textAsFigure;
        pencilAsLabel += s.pencilAsLabel;
        pencilAsFigure += s.pencilAsFigure;
    }
    // An empty denominator gives 1.0. A set with no found figures has a figure precision of 1, and
    // one with no truth labels has a link share of 1.
    static double ratio(int a, int b) { return b > 0 ? double(a) / b : 1.0; }
    double figurePrecision() const { return ratio(matchedFigures, foundFigures); }
    double figureRecall() const { return ratio(matchedFigures, truthFigures); }
    double labelPrecision() const { return ratio(matchedLabels, foundLabels); }
    double labelRecall() const { return ratio(matchedLabels, truthLabels); }
    double linkShare() const { return ratio(linked, truthLabels); }
    double orderShare() const { return ratio(orderRight, pages); }
    // The optional parts for spreads, pencil, codes, false links and the false kinds are added
    // only when they have something to report.
    QString summary() const {
        return QString("pages %1: figures precision %2 recall %3 (%4 of %5, %6 found); labels recall %7 "
                       "precision %8; linked %9; order %10; frames %11 of %12, false %13; panels %14 of %15; "
                       "text as label %16, as figure %17")
                   .arg(pages)
                   .arg(figurePrecision(), 0, 'f', 3)
                   .arg(figureRecall(), 0, 'f', 3)
                   .arg(matchedFigures)
                   .arg(truthFigures)
                   .arg(foundFigures)
                   .arg(labelRecall(), 0, 'f', 3)
                   .arg(labelPrecision(), 0, 'f', 3)
                   .arg(linkShare(), 0, 'f', 3)
                   .arg(orderShare(), 0, 'f', 3)
                   .arg(framesFound)
                   .arg(framedPages)
                   .arg(falseFrames)
                   .arg(panelsRight)
                   .arg(panelPages)
                   .arg(textAsLabel)
                   .arg(textAsFigure) +
               (spreads > 0
                    ? QString("; spreads %1 of %2 with every frame and figure").arg(spreadsRight).arg(spreads)
                    : QString()) +
               (pencilAsLabel + pencilAsFigure > 0
                    ? QString("; pencil as label %1, as figure %2").arg(pencilAsLabel).arg(pencilAsFigure)
                    : QString()) +
               (truthCodes > 0 ? QString("; codes %1 of %2").arg(matchedCodes).arg(truthCodes) : QString()) +
               (falseLinks > 0 ? QString("; figures without a label linked %1").arg(falseLinks) : QString()) +
               kinds("false figures on", falseFigures) + kinds("false labels on", falseLabels);
    }
    // "; false figures on: piece 3, heading 1", most first.
    static QString kinds(const char* what, const std::map<QString, int>& counts) {
        // Counts are stored negated so the ascending sort puts the largest first. Equal counts
        // follow in alphabetical order of kind.
        std::vector<std::pair<int, QString>> sorted;
        for (const auto& [kind, n] : counts)
            sorted.push_back({-n, kind});
        std::sort(sorted.begin(), sorted.end());
        QStringList parts;
        for (const auto& [n, kind] : sorted)
            parts << QString("%1 %2").arg(kind).arg(-n);
        return parts.isEmpty() ? QString() : QString("; %1: %2").arg(what, parts.join(", "));
    }
};

// The page's truth in the format of the real plates' truth files (boxes [left, top, right, bottom] in
// pixels, right and bottom exclusive), so the real plates' scorer judges an analysis of it as it
// judges the real pages.
inline QByteArray truthJson(const PublicationPage& page, const QString& name) {
    // Left and top are rounded down and right and bottom rounded up, so the integer box covers the
    // whole float box. A box from 10.4 to 20.2 becomes [10, …, 21].
    auto box = [](const QRectF& r) {
        return QJsonArray{int(std::floor(r.left())), int(std::floor(r.top())), int(std::ceil(r.right())),
                          int(std::ceil(r.bottom()))};
    };
    QJsonArray figures, notFigures, frames;
    for (const PageFigure& f : page.figures) {
        QJsonObject o{{"box", box(f.box)}, {"note", figureTypeName(f.type)}};
        // An unlabelled figure gets a null label. A labelled one records its kind as "code" or
        // "number".
        o["label"] = f.labelled() ? QJsonValue(QJsonObject{{"box", box(f.labelBox)},
                                                           {"text", f.label},
                                                           {"kind", f.codeLabel ? "code" : "number"}})
                                  : QJsonValue();
        figures.append(o);
    }
    for (const NotFigure& n : page.notFigures)
        if (!n.box.isEmpty()) notFigures.append(QJsonObject{{"box", box(n.box)}, {"what", n.what}});
    // A cut frame writes no frames at all. Otherwise the single page's frame, if any, comes first,
    // then each spread page's frame.
    if (!page.frameCut) {
        if (!page.frame.isEmpty()) frames.append(box(page.frame));
        for (const QRectF& f : page.frames)
            frames.append(box(f));
    }
    const QJsonObject truth{{"page", name},
                            {"size", QJsonArray{page.image.width(), page.image.height()}},
                            {"frames", frames},
                            {"figures", figures},
                            {"not_figures", notFigures}};
    return QJsonDocument(truth).toJson(QJsonDocument::Indented);
}

// The page with the truth (green figures, blue labels, grey texts) and the analysis (red objects in
// reading order, magenta labels, orange links, the frame and panels in cyan), scaled to the height.
inline QImage drawComparison(const PublicationPage& page, const analyzer::AnalysisLists& l,
                             int height = 1600) {
    // One scale factor for both axes, taken from the height. The width follows it, so the page
    // keeps its proportions.
    const double f = double(height) / page.image.height();
    QImage out =
        page.image.convertToFormat(QImage::Format_RGB32)
            .scaled(int(page.image.width() * f), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&out);
    // Drawing is done in page coordinates from here on. Pen widths and text sizes are divided by f
    // so they keep the same size in the output image.
    p.scale(f, f);
    auto box = [&](const QRectF& r, QColor c, double w) {
        p.setPen(QPen(c, w / f));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    };
    // The truth is drawn first and the analysis over it, so the analysis stays visible where the
    // two coincide.
    for (const QRectF& t : page.texts)
        box(t, QColor(150, 150, 150), 1);
    for (const NotFigure& n : page.notFigures)
        box(n.box, QColor(150, 150, 150), 1);
    for (const QRectF& m : page.marks)
        box(m, QColor(200, 160, 60), 1);
    for (const PageFigure& fig : page.figures) {
        // Truth figure and label boxes are grown by a few pixels so they stay visible beside found
        // boxes that match them.
        box(fig.box.adjusted(-4, -4, 4, 4), QColor(0, 170, 0), 2);
        if (fig.labelled()) box(fig.labelBox.adjusted(-3, -3, 3, 3), QColor(0, 0, 220), 2);
    }
    for (std::uint32_t i = 1; i <= l.SubFramePolygons.count; ++i) {
        QPolygonF poly;
        for (std::uint32_t k = 1; k <= l.SubFramePolygons[i].count; ++k)
            poly << QPointF(double(l.SubFramePolygons[i].PointArr[k].x),
                            double(l.SubFramePolygons[i].PointArr[k].y));
        p.setPen(QPen(QColor(0, 200, 200), 3 / f));
        p.drawPolygon(poly);
    }
    if (l.FramePolygon.count > 0) box(rectOf(l.FrameRect), QColor(0, 200, 200), 3);
    for (std::uint32_t i = 1; i <= l.ImageObjectPolylines.count; ++i) {
        QPolygonF poly;
        const analyzer::TPolyline& o = l.ImageObjectPolylines[i];
        for (std::uint32_t k = 1; k <= o.count; ++k)
            poly << QPointF(double(o.PointArr[k].x), double(o.PointArr[k].y));
        p.setPen(QPen(QColor(230, 0, 0), 1.5 / f));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(poly);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(int(16 / f));
    p.setFont(font);
    // Each object is labelled with its position in the reading order, not its list index. Entries
    // out of range are skipped, as in scorePage.
    for (std::size_t k = 1; k < l.ImageObjectOrder.size(); ++k) {
        const std::uint32_t i = l.ImageObjectOrder[k];
        if (i < 1 || i > l.ImageObjectRects.count) continue;
        const QRectF r = rectOf(l.ImageObjectRects[i]);
        box(r, QColor(230, 0, 0), 1);
        p.setPen(QColor(230, 0, 0));
        p.drawText(r.topLeft() + QPointF(4 / f, 18 / f), QString("#%1").arg(k));
    }
    for (std::uint32_t i = 1; i <= l.OCRLabelRects.count; ++i)
        box(rectOf(l.OCRLabelRects[i]).adjusted(-1, -1, 1, 1), QColor(220, 0, 220), 2);
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        const analyzer::TLink& k = l.Links[i];
        p.setPen(QPen(QColor(255, 140, 0), 2 / f));
        // Each link is drawn as the diagonal of its box, from its top-left to its bottom-right.
        p.drawLine(QPointF(double(k.Left), double(k.Top)),
                   QPointF(double(k.Left + k.Width), double(k.Top + k.Height)));
    }
    return out;
}

} // namespace analyzertest
