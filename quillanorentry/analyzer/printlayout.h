// Where the page image lands on the printer's page: fitted without margins and centred both ways.
#pragma once

#include <QRect>
#include <QSize>

namespace analyzer {

// The largest rectangle of the image's proportions inside the page, centred; empty when either is empty.
QRect fitCentred(QSize image, QSize page);

} // namespace analyzer
