// Links between image objects and number labels.
#include "quillanorentry/analyzer/links.h"

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/lists.h"

namespace analyzer {

namespace {

constexpr Real kFar = 10000000;
constexpr Real kLabelMargin = 40;

} // namespace

Real outlineDistance(const TPolyline& object, const TPoint& c, TPoint& start) {
    Real best = kFar;
    TPoint closest;
    for (std::uint32_t m = 1; m + 1 <= object.count; ++m) {
        const geometry::SegmentProjection s =
            geometry::pointToSegment(c, object.PointArr[m], object.PointArr[m + 1]);
        if (s.distance < best) {
            best = s.distance;
            closest = s.closest;
        }
    }
    start = {(closest.x + object.Centroid.x) / 2, (closest.y + object.Centroid.y) / 2};
    return best;
}

bool ruleAccepts(LabelPosition rule, const TRectangle& o, const TRectangle& l, int q) {
    switch (rule) {
    case LabelPosition::All:
        return true;
    case LabelPosition::Left:
        return l.right < o.left;
    case LabelPosition::Right:
        return l.left > o.right;
    case LabelPosition::Above:
        return l.bottom < o.top;
    case LabelPosition::Below:
        return l.top > o.bottom;
    case LabelPosition::LeftAbove:
        return q == 3;
    case LabelPosition::RightAbove:
        return q == 4;
    case LabelPosition::LeftBelow:
        return q == 2;
    case LabelPosition::RightBelow:
        return q == 1;
    case LabelPosition::NoLabel:
    case LabelPosition::RightMiddle:
        return false;
    }
    return false;
}

void linkObjectsToLabels(AnalysisLists& l, const AnalyzerParams& p, Real initialLabelDistance) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    l.Links.resize(objects);
    std::uint32_t counter = 0;
    const bool subFrames = l.FramePieces.count > 0;
    for (std::uint32_t i = 1; i <= objects; ++i) {
        TPolyline& object = l.ImageObjectPolylines[i];
        TRectangle& box = l.ImageObjectRects[i];
        box.LabelDistance = initialLabelDistance;
        for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
            TRectangle& label = l.OCRLabelRects[k];
            if (subFrames && (object.Complex != label.Complex || object.Complex == 0)) continue;
            const TPoint c{label.MeanX, label.MeanY};
            TPoint s;
            const Real d = outlineDistance(object, c, s);
            const int q = geometry::quadrant(c.x - s.x, c.y - s.y);
            if (!ruleAccepts(p.LinkRule1, box, label, q) && !ruleAccepts(p.LinkRule2, box, label, q) &&
                !ruleAccepts(p.LinkRule3, box, label, q))
                continue;
            if (!(d < box.LabelDistance)) continue;
            if (box.LabelDistance == initialLabelDistance) ++counter;
            label.NextLabel = i;
            box.NextLabel = k;
            box.LabelDistance = d;
            object.NextLabel = k;
            object.LabelDistance = d;
            TLink& link = l.Links[counter];
            link.Left = s.x;
            link.Top = s.y;
            link.Width = c.x - s.x;
            link.Height = c.y - s.y;
            link.OCRLabel = k;
            link.imageObject = i;
            link.Typ = ObjType::Link;
        }
    }
    l.Links.resize(counter);
}

void AssignLinks2OCRLabelsAndImageObjects(AnalysisLists& l) {
    std::vector<geometry::Polygon> objects(l.ImageObjectPolylines.count + 1);
    for (std::uint32_t j = 1; j <= l.ImageObjectPolylines.count; ++j)
        objects[j] = polygonOf(l.ImageObjectPolylines[j]);
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        TLink& link = l.Links[i];
        const TPoint start{link.Left, link.Top};
        const TPoint end{link.Left + link.Width, link.Top + link.Height};
        bool attached = false;
        for (std::uint32_t j = 1; j <= l.ImageObjectPolylines.count && !attached; ++j) {
            if (!geometry::pointInPolygon(start, objects[j])) continue;
            link.imageObject = j;
            for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
                TRectangle& label = l.OCRLabelRects[k];
                if (end.x < label.left - kLabelMargin || end.x > label.right + kLabelMargin ||
                    end.y < label.top - kLabelMargin || end.y > label.bottom + kLabelMargin)
                    continue;
                const TPoint c{label.MeanX, label.MeanY};
                TPoint s;
                outlineDistance(l.ImageObjectPolylines[j], c, s);
                link.OCRLabel = k;
                label.NextLabel = j;
                l.ImageObjectPolylines[j].NextLabel = k;
                link.Left = s.x;
                link.Top = s.y;
                link.Width = c.x - s.x;
                link.Height = c.y - s.y;
                attached = true;
                break;
            }
        }
    }
    // Only the first link of an object stays. Links that lie on no object carry object 0 and are no
    // duplicates of each other: the user's lines are kept.
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        if (l.Links[i].imageObject == 0) continue;
        for (std::uint32_t k = 1; k < i; ++k)
            if (l.Links[k].imageObject == l.Links[i].imageObject && !l.Links[k].Delete) {
                l.Links[i].Delete = true;
                break;
            }
    }
    compact(l.Links);
}

} // namespace analyzer
