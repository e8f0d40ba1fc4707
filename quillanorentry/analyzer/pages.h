// The pages a scan holds and its resolution: the fold's shadow lifted, a spread told from one page,
// the resolution judged from the page's size and its type.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <QImage>

#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// The shadow of a book's fold (or of a page's edge) on a scan: columns whose paper is darker than the
// page's, brightened by the paper's share, band by band down the page (the shadow deepens towards one
// end of the fold), so that only the print stays dark. Empty for a 1-bit scan and where no column is
// shaded. A row is lifted as the mask reads it: a copy of a colour page (150 MB at 600 dpi) cost more
// than the rest of making the mask.
class ShadowLift {
public:
    bool empty() const { return runs_.empty(); }
    // The shaded columns of row y lifted in place: line holds the row's pixels in the lifted image's
    // format (32-bit RGB for a 32-bit scan, else 8-bit grey).
    void liftRow(int y, uchar* line);
    // The shaded columns lie within first .. end - 1.
    int firstColumn() const { return runs_.empty() ? 0 : runs_.front().x; }
    int endColumn() const { return runs_.empty() ? 0 : runs_.back().x + int(runs_.back().length); }

private:
    friend ShadowLift shadowLift(const QImage& scan);
    void liftsAt(int y);

    // The shaded columns side by side (a shadow is many columns wide): each run's first column, its first
    // place in the lists of shaded columns, and its length.
    struct Run {
        int x;
        std::size_t k, length;
    };
    std::vector<Run> runs_;
    int height_ = 0, bands_ = 1, page_ = 0;
    bool rgb32_ = false;
    std::vector<int> lowest_;                     // per shaded column: the darkest paper taken
    std::vector<std::vector<double>> bandLevels_; // per band, per shaded column: its paper's level
    std::array<int, 256> liftOf_{};               // a paper's lift to the page's, in 256ths
    // The lift of each shaded column at the row last asked for. The columns whose two bands around it
    // differ (the rest keep theirs between the pair of bands) change their level a few times between
    // the bands' middles, not every row: each such column is read again at the row its level may change
    // at first, rows being asked for one after the other (a list of the columns due, per row).
    std::vector<int> rowLift_;
    void readLevel(std::size_t i, int y, double f);
    std::vector<std::size_t> varying_;
    std::vector<double> varyingFrom_, varyingTo_, varyingStep_;
    std::vector<int> varyingLowest_;
    std::vector<int> due_, nextDue_;
    int pair_ = -1, lastRow_ = -2;
};
ShadowLift shadowLift(const QImage& scan);

// The scan with the shadow lifted (32-bit RGB for a 32-bit scan, else 8-bit grey); a null image when
// there is none to lift.
QImage liftedShadows(const QImage& scan);
QImage liftedShadows(const QImage& scan, ShadowLift& lift);

// One page, or the two pages of a spread side by side: the box of each, left to right.
struct ScanPages {
    bool spread = false;
    Real fold = 0; // x where the pages meet
    std::vector<TRectangle> pages;
    std::vector<std::uint32_t> foldOutlines; // the fold's line or its dark shadow, no print
};

// Tells a spread from one page by the outlines: a landscape scan whose print leaves a gutter through
// its whole height (empty paper, or only the fold's line or shadow) near its middle, with print on
// both sides of it. Outlines smaller than minItem (specks) and those touching the scan's edges (the
// bed, the scanner's strip, a shadow left dark) do not count; the long thin outlines in the gutter are
// the fold's line or shadow.
ScanPages findPages(const TPolylines& outlines, int width, int height, Real minItem);

// The resolution from the scan's size: a plate page is about eleven inches high, a spread's two pages
// stand side by side.
int dpiFromSize(int width, int height, bool spread);

// The resolution from the page's type: the middle height of the letters of its lines of type (caption,
// header, body text, scale words), taken as those of type of about 9 pt; 0 when the page holds too
// little type to tell. Marks lower than lowest (pixels) are no letters: dots of stippling or of a
// halftone screen.
int dpiFromType(const TPolylines& outlines, int width, int height, Real lowest);
// The heights of the letters of the lines of type that dpiFromType measures.
std::vector<Real> typeLetterHeights(const TPolylines& outlines, int width, int height, Real lowest);

// The resolution the analysis takes: the size's, unless the type's tells otherwise by far (a scan cut
// to the print, or with much of the scanner's bed around the page).
int scanDpi(int sizeDpi, int typeDpi);

} // namespace analyzer
