// Characters, labels and image objects.
#include "quillanorentry/analyzer/labels.h"

#include <cmath>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/frame.h"
#include "quillanorentry/analyzer/lists.h"

namespace analyzer {

namespace {

constexpr Real kCornerWidth = 300;
constexpr Real kCornerHeight = 100;
constexpr Real kGapFactor = 1.5;
constexpr Real kCentreOffset = 5;
constexpr long long kHeightTolerance = 2;

Real width(const TRectangle& b) {
    return b.right - b.left;
}
Real height(const TRectangle& b) {
    return b.bottom - b.top;
}

// Fits one or two characters of the given size range; products taken wide, never wrapped.
bool fitsCharacterSize(const TRectangle& box, std::uint32_t xMin, std::uint32_t xMax, std::uint32_t yMin,
                       std::uint32_t yMax) {
    const Real w = width(box), h = height(box);
    for (int n = 1; n <= 2; ++n)
        if (Real(yMin) <= h && h <= Real(yMax) && Real(n * (long long)xMin) <= w &&
            w <= Real(n * (long long)xMax))
            return true;
    return false;
}

bool cornersInside(const TRectangle& box, const geometry::Polygon& polygon) {
    const Real l = std::trunc(box.left), t = std::trunc(box.top), r = std::trunc(box.right),
               b = std::trunc(box.bottom);
    return geometry::pointInPolygon({l, t}, polygon) && geometry::pointInPolygon({r, t}, polygon) &&
           geometry::pointInPolygon({r, b}, polygon) && geometry::pointInPolygon({l, b}, polygon);
}

// The neighbour test, tried both ways: A's right edge near B's left edge and the centres level.
bool neighboursOneWay(const TRectangle& a, const TRectangle& b, std::uint32_t xMax) {
    return std::fabs(a.right - b.left) <= kGapFactor * xMax && std::fabs(a.MeanY - b.MeanY) <= kCentreOffset;
}
bool neighbours(const TRectangle& a, const TRectangle& b, std::uint32_t xMax) {
    return neighboursOneWay(a, b, xMax) || neighboursOneWay(b, a, xMax);
}

void addPoints(TPolyline& target, const TPolyline& source) {
    geometry::Polygon all = polygonOf(target);
    const geometry::Polygon more = polygonOf(source);
    all.insert(all.end(), more.begin(), more.end());
    setPolygon(target, geometry::convexHull(all));
}

} // namespace

bool isNumberCharacter(const TRectangle& box, const AnalyzerParams& p) {
    return fitsCharacterSize(box, p.OCRCharXMin, p.OCRCharXMax, p.OCRCharYMin, p.OCRCharYMax);
}

bool isComplexCharacter(const TRectangle& box, const AnalysisLists& l, const AnalyzerParams& p) {
    if (!fitsCharacterSize(box, p.ComplexCharXMin, p.ComplexCharXMax, p.ComplexCharYMin, p.ComplexCharYMax))
        return false;
    if (p.ComplexLabelPosition == LabelPosition::All) return true;
    const Real meanX = (box.left + box.right) / 2, meanY = (box.top + box.bottom) / 2;
    if (l.SubFrameRects.count > 0) {
        const std::uint32_t pieces = std::min(l.SubFrameRects.count, l.FramePieces.count);
        if (p.ComplexLabelPosition == LabelPosition::RightBelow)
            for (std::uint32_t k = 1; k <= pieces; ++k) {
                const TRectangle& s = l.SubFrameRects[k];
                if (cornersInside(box, polygonOf(l.FramePieces[k])) && s.right - kCornerWidth < meanX &&
                    meanX < s.right && s.bottom - kCornerHeight < meanY && meanY < s.bottom)
                    return true;
            }
        if (p.ComplexLabelPosition2 == LabelPosition::RightMiddle)
            for (std::uint32_t k = 1; k <= pieces; ++k) {
                const TRectangle& s = l.SubFrameRects[k];
                if (s.MiddleY != 0 && cornersInside(box, polygonOf(l.FramePieces[k])) &&
                    s.right - kCornerWidth < meanX && meanX < s.right && s.MiddleY - kCornerHeight < meanY &&
                    meanY < s.bottom)
                    return true;
            }
        return false;
    }
    if (p.ComplexLabelPosition == LabelPosition::RightBelow) {
        const TRectangle& f = l.FrameRect;
        return cornersInside(box, polygonOf(l.FramePolygon)) && f.right - kCornerWidth < meanX &&
               meanX < f.right && f.bottom - kCornerHeight < meanY && meanY < f.bottom;
    }
    return false;
}

void sortCandidatesIntoCharacters(AnalysisLists& l, const AnalyzerParams& p) {
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        TRectangle& box = l.CandidateRects[i];
        if (height(box) > Real(p.CharBoxYMax) || width(box) > Real(p.CharBoxXMax)) continue;
        ObjType typ;
        if (isNumberCharacter(box, p))
            typ = ObjType::OCRChar;
        else if (isComplexCharacter(box, l, p))
            typ = ObjType::ComplexChar;
        else
            continue;
        box.Typ = typ;
        l.CandidatePolylines[i].Typ = typ;
    }
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        const ObjType typ = l.CandidatePolylines[i].Typ;
        if (typ == ObjType::OCRChar) {
            l.OCRCharPolylines.append(l.CandidatePolylines[i]);
            l.OCRCharRects.append(l.CandidateRects[i]);
        } else if (typ == ObjType::ComplexChar) {
            l.ComplexCharPolylines.append(l.CandidatePolylines[i]);
            l.ComplexCharRects.append(l.CandidateRects[i]);
        } else {
            continue;
        }
        flagCandidate(l, i);
    }
    compactCandidates(l);
    l.OCRCharPolylines.Name = l.OCRCharRects.Name = "OCRChar";
    l.ComplexCharPolylines.Name = l.ComplexCharRects.Name = "ComplexChar";
    boundingBoxes(l.OCRCharPolylines, l.OCRCharRects);
    boundingBoxes(l.ComplexCharPolylines, l.ComplexCharRects);
}

void removeCharactersInsideCandidates(AnalysisLists& l) {
    TRectangles candidateBoxes;
    boundingBoxes(l.CandidatePolylines, candidateBoxes);
    std::vector<geometry::Polygon> candidates(l.CandidatePolylines.count + 1);
    for (std::uint32_t c = 1; c <= l.CandidatePolylines.count; ++c)
        candidates[c] = polygonOf(l.CandidatePolylines[c]);
    for (auto [polys, rects] : {std::pair{&l.OCRCharPolylines, &l.OCRCharRects},
                                std::pair{&l.ComplexCharPolylines, &l.ComplexCharRects}}) {
        TRectangles charBoxes;
        boundingBoxes(*polys, charBoxes);
        for (std::uint32_t i = 1; i <= polys->count; ++i) {
            const TPolyline& ch = (*polys)[i];
            const TRectangle& cb = charBoxes[i];
            for (std::uint32_t c = 1; c <= l.CandidatePolylines.count; ++c) {
                const TRectangle& box = candidateBoxes[c];
                // A point inside an outline lies within its box.
                if (ch.count > 0 && (cb.left < box.left || cb.right > box.right || cb.top < box.top ||
                                     cb.bottom > box.bottom))
                    continue;
                bool inside = true;
                for (std::uint32_t k = 1; k <= ch.count && inside; ++k)
                    inside = geometry::pointInPolygon(ch.PointArr[k], candidates[c]);
                if (inside) {
                    (*polys)[i].Delete = true;
                    (*rects)[i].Delete = true;
                    break;
                }
            }
        }
        compact(*polys);
        compact(*rects);
    }
}

void uniteCharactersIntoLabels(AnalysisLists& l, const AnalyzerParams& p, LabelKind kind) {
    const bool number = kind == LabelKind::Number;
    TPolylines& chars = number ? l.OCRCharPolylines : l.ComplexCharPolylines;
    TRectangles& boxes = number ? l.OCRCharRects : l.ComplexCharRects;
    const std::uint32_t xMax = number ? p.OCRCharXMax : p.ComplexCharXMax;
    const long long yMin = number ? p.OCRCharYMin : p.ComplexCharYMin;
    const long long yMax = number ? p.OCRCharYMax : p.ComplexCharYMax;

    for (bool united = true; united;) {
        united = false;
        for (std::uint32_t i = 1; i <= chars.count; ++i) {
            if (boxes[i].Delete) continue;
            for (std::uint32_t j = 1; j <= chars.count; ++j) {
                if (j == i || boxes[j].Delete || boxes[i].Delete) continue;
                if (!neighbours(boxes[i], boxes[j], xMax)) continue;
                uniteBoxes(boxes[i], boxes[j]);
                addPoints(chars[i], chars[j]);
                setPolygon(chars[j], {});
                chars[j].Delete = true;
                united = true;
            }
        }
        if (united) {
            compact(chars);
            compact(boxes);
        }
    }

    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t i = 1; i <= chars.count; ++i) {
            for (std::uint32_t j = 1; j <= l.CandidatePolylines.count; ++j) {
                if (boxes[i].Delete) break;
                TRectangle& cand = l.CandidateRects[j];
                if (cand.Delete || !neighbours(boxes[i], cand, xMax)) continue;
                // Heights on signed integers: a minimum below 2 must not wrap round.
                const long long h = static_cast<long long>(height(cand));
                if (h > yMax + kHeightTolerance || h < yMin - kHeightTolerance) {
                    uniteBoxes(cand, boxes[i]);
                    addPoints(l.BoundingPolygons[j], chars[i]);
                    chars[i].Delete = true;
                } else {
                    uniteBoxes(boxes[i], cand);
                    addPoints(chars[i], l.BoundingPolygons[j]);
                    flagCandidate(l, j);
                }
                changed = true;
            }
        }
        compact(chars);
        compact(boxes);
        compactCandidates(l);
    }

    TPolylines& labels = number ? l.OCRLabelPolylines : l.ComplexLabelPolylines;
    TRectangles& labelBoxes = number ? l.OCRLabelRects : l.ComplexLabelRects;
    for (std::uint32_t i = 1; i <= chars.count; ++i) {
        TPolyline label = chars[i];
        label.Typ = number ? ObjType::OCRlabel : ObjType::Complexlabel;
        labels.append(label);
    }
    boundingBoxes(labels, labelBoxes);
}

void AnalyzePolygons(AnalysisLists& l) {
    const std::uint32_t n = l.CandidatePolylines.count;
    l.ImageObjectPolylines.resize(n);
    l.ImageObjectRects.resize(n);
    l.ImageObjectPolylines.Name = "ImageObjectRectangles";
    for (std::uint32_t k = 1; k <= n; ++k) {
        TPolyline& cand = l.CandidatePolylines[k];
        cand.Typ = ObjType::ImageObjectPoly;
        l.CandidateRects[k].Typ = ObjType::ImageObjectPoly;
        // A contour that closes itself is simple when its points without the repeated one are.
        TPolyline object = geometry::isSimplePolygon(openPolygonOf(cand)) ? cand : l.BoundingPolygons[k];
        object.Typ = ObjType::ImageObjectPoly;
        l.ImageObjectPolylines[k] = object;
        l.ImageObjectRects[k] = l.CandidateRects[k];
    }
}

} // namespace analyzer
