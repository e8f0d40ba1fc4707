// A dark mask drawn by hand for the tests that read the page's ink: blank cells, then filled boxes.
#pragma once

#include <cstddef>

#include "quillanorentry/analyzer/outlinetracer.h"

namespace analyzertest {

inline analyzer::DarkMask blankMask(int width, int height) {
    analyzer::DarkMask mask;
    mask.width = width, mask.height = height;
    mask.cells.assign(std::size_t(width) * height, 0);
    return mask;
}

// Inks the cells from (l, t) to (r, b), both corners included.
inline void inkBox(analyzer::DarkMask& mask, int l, int t, int r, int b) {
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            mask.cells[std::size_t(y) * mask.width + x] = 1;
}

} // namespace analyzertest
