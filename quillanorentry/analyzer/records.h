// The analyzer's records and lists: outlines, boxes, links, the analysis lists of one scan and the
// parameters.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "platform/geometry/geometry.h"

namespace analyzer {

using Real = geometry::Real;
using TPoint = geometry::Point;

// Farther than any two points of a page: the start of a search for the least distance.
inline constexpr Real kFar = 10000000;

// The kind of an analyzer item; the numbers are stored in files and must not change.
enum class ObjType : std::uint8_t {
    ImageObjectRect = 0,
    ImageObjectPoly = 1,
    OCRlabel = 2,
    Complexlabel = 3,
    OCRChar = 4,
    ComplexChar = 5,
    Frame = 6,
    subFramePoly = 7,
    SubFrame = 8,
    Header = 9,
    Footer = 10,
    Ruler = 11,
    Link = 12,
    Scale = 13,
};

// Where a label may stand, as the parameter workbook names it.
enum class LabelPosition : std::uint8_t {
    All = 0,
    Left = 1,
    Right = 2,
    Above = 3,
    Below = 4,
    LeftAbove = 5,
    RightAbove = 6,
    LeftBelow = 7,
    RightBelow = 8,
    NoLabel = 9,
    RightMiddle = 10,
};

// One outline. PointArr is 1-based: element 0 is unused and count points follow; the polygon closes
// from the last point to the first.
struct TPolyline {
    ObjType Typ = ObjType::ImageObjectRect;
    std::uint32_t Complex = 0;
    std::uint32_t oldNumber = 0;
    std::uint32_t count = 0;
    Real Area = 0;
    TPoint Centroid;
    std::uint32_t RectNr = 0;
    bool longest = false;
    bool largest = false;
    QString Name;
    bool Delete = false;
    std::uint32_t NextLabel = 0;
    Real LabelDistance = 0;
    std::vector<TPoint> PointArr = std::vector<TPoint>(1);
};

// One axis-parallel box.
struct TRectangle {
    ObjType Typ = ObjType::ImageObjectRect;
    std::uint32_t Complex = 0;
    std::uint32_t oldNumber = 0;
    Real Area = 0;
    Real left = 0, right = 0, top = 0, bottom = 0;
    Real MeanX = 0, MeanY = 0;
    Real MiddleX = 0, MiddleY = 0;
    std::uint32_t Row = 0;
    bool Delete = false;
    bool Joined = false;
    bool Used = false;
    QString Name;
    std::uint32_t NextLabel = 0;
    Real LabelDistance = 0;
};

// One link line from an image object to the centre of its number label.
struct TLink {
    ObjType Typ = ObjType::Link;
    std::uint32_t oldNumber = 0;
    Real Left = 0, Top = 0, Width = 0, Height = 0;
    std::uint32_t imageObject = 0;
    std::uint32_t OCRLabel = 0;
    bool Delete = false;
};

// A 1-based list: Arr holds count + 1 elements, element 0 unused.
template <typename T> struct TList {
    std::uint32_t count = 0;
    QString Name;
    std::vector<T> Arr = std::vector<T>(1);

    T& operator[](std::uint32_t i) { return Arr.at(i); }
    const T& operator[](std::uint32_t i) const { return Arr.at(i); }
    // Sets count and sizes Arr to match; new elements are fresh records.
    void resize(std::uint32_t n) {
        count = n;
        Arr.resize(std::size_t(n) + 1);
    }
    void append(const T& item) {
        Arr.resize(std::size_t(count) + 1);
        Arr.push_back(item);
        ++count;
    }
    void clear() { resize(0); }
};

using TPolylines = TList<TPolyline>;
using TRectangles = TList<TRectangle>;
using TLinks = TList<TLink>;

// A list of box lists, kept with the records; no analysis step fills it.
struct TConnectedRectangles {
    std::uint32_t count = 0;
    std::vector<TRectangles> Arr = std::vector<TRectangles>(1);
};

// Thresholds read from the parameter workbook. Integers are unsigned and compared as such.
struct AnalyzerParams {
    std::uint32_t MinArea = 0;
    std::uint32_t unused3 = 0, unused4 = 0, unused5 = 0;
    std::uint32_t ComplexCharXMax = 0;
    std::uint32_t ComplexCharXMin = 0;
    std::uint32_t ComplexCharYMax = 0;
    std::uint32_t ComplexCharYMin = 0;
    LabelPosition ComplexLabelPosition = LabelPosition::All;
    LabelPosition ComplexLabelPosition2 = LabelPosition::All;
    bool ShowDiagnostics = false;
    std::uint32_t CharBoxXMax = 0;
    std::uint32_t CharBoxYMax = 0;
    std::uint32_t unused15 = 0;
    std::uint32_t JoinDistance = 0;
    std::uint32_t MaxRows = 0;
    std::uint32_t OCRCharXMax = 0;
    std::uint32_t OCRCharXMin = 0;
    std::uint32_t OCRCharYMax = 0;
    std::uint32_t OCRCharYMin = 0;
    LabelPosition LinkRule1 = LabelPosition::All;
    LabelPosition LinkRule2 = LabelPosition::All;
    LabelPosition LinkRule3 = LabelPosition::All;
    double unused25 = 0;
    // The scan resolution (dpi) that the sizes above are given for; a scan of another resolution gets
    // them scaled to its own. 0: the sizes are pixels of every scan as they stand.
    std::uint32_t SizesDpi = 0;
};

// Value of AnalysisState once PrepareAnalyze has run.
inline constexpr std::uint8_t kAnalysisPrepared = 2;
inline constexpr Real kDefaultInitialLabelDistance = 500;

// The lists the analysis keeps for the scan that is open, with the header, footer and scale boxes
// that only the drawing side fills. One instance per analyzer window; the steps receive it.
struct AnalysisLists {
    TPolylines OutlinePolylines;
    TPolylines CandidatePolylines;
    TPolylines BoundingPolygons;
    TRectangles CandidateRects;
    TPolylines ImageObjectPolylines;
    TRectangles ImageObjectRects;
    TPolylines OCRCharPolylines;
    TRectangles OCRCharRects;
    TPolylines ComplexCharPolylines;
    TRectangles ComplexCharRects;
    TPolylines OCRLabelPolylines;
    TRectangles OCRLabelRects;
    TPolylines ComplexLabelPolylines;
    TRectangles ComplexLabelRects;
    TLinks Links;
    TPolylines FramePieces;
    TPolylines SubFramePolygons;
    TPolylines SubFramePolygonsDrawing; // the drawing's own copy of SubFramePolygons
    TRectangles SubFrameRects;
    TPolyline FramePolygon;
    TRectangle FrameRect;
    TRectangle CandidateBounds;
    std::vector<std::uint32_t> ImageObjectOrder = std::vector<std::uint32_t>(1); // 1-based
    std::vector<std::uint32_t> OCRLabelOrder = std::vector<std::uint32_t>(1);    // 1-based
    std::uint8_t AnalysisState = 0;
    TRectangles HeaderRects;
    TRectangles FooterRects;
    TRectangles ScaleRects;
    // The axes (two points each) of the rules that part the page: nothing is joined nor numbered
    // across one.
    TPolylines Rules;
};

} // namespace analyzer
