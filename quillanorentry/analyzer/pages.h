// The pages a scan holds and its resolution: the fold's shadow lifted, a spread told from one page,
// the resolution judged from the page's size and its type.
#pragma once

#include <vector>

#include <QImage>

#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// The scan with the shadow of a book's fold (or of a page's edge) lifted to the paper: columns whose
// paper is darker than the page's are brightened by the paper's share, band by band down the page (the
// shadow deepens towards one end of the fold), so that only the print stays dark. Grey and colour
// scans only; a null image when no column is shaded.
QImage liftedShadows(const QImage& scan);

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
