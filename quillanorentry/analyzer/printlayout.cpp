// Where the page image lands on the printer's page: fitted without margins and centred both ways.
#include "quillanorentry/analyzer/printlayout.h"

#include <cmath>

namespace analyzer {

QRect fitCentred(QSize image, QSize page) {
    if (image.isEmpty() || page.isEmpty()) return {};
    const double scale =
        std::min(double(page.width()) / image.width(), double(page.height()) / image.height());
    const int w = std::max(1, int(std::lround(image.width() * scale)));
    const int h = std::max(1, int(std::lround(image.height() * scale)));
    return QRect((page.width() - w) / 2, (page.height() - h) / 2, w, h);
}

} // namespace analyzer
