// Defaults of the object record, the template's font and its stock picture.
#include "vectorlayer/ievobject.h"

#include <algorithm>
#include <cmath>

bool IsTextKind(TIEVObjectKind kind) {
    return kind == iekTEXT || kind == iekLINELABEL || kind == iekEXTENDED;
}

bool IsPointToPointKind(TIEVObjectKind kind) {
    return kind == iekLINE || kind == iekRULER || kind == iekPOLYLINE || kind == iekLINELABEL;
}

bool UsesPicture(const TIEVObject& o) {
    return o.kind == iekBITMAP || (o.kind == iekMEMO && o.memoHasBitmap);
}

TLogFontA DefaultLogFont() {
    TLogFontA f;
    f.height = -11; // 8 points at 96 DPI, the size of a new canvas font
    f.weight = 400;
    f.charSet = 1; // DEFAULT_CHARSET
    SetFaceName(f, "Arial");
    return f;
}

QByteArray FaceName(const TLogFontA& font) {
    const auto end = std::find(font.faceName.begin(), font.faceName.end(), '\0');
    return QByteArray(font.faceName.data(), static_cast<qsizetype>(end - font.faceName.begin()));
}

void SetFaceName(TLogFontA& font, const QByteArray& name) {
    font.faceName.fill('\0');
    const qsizetype n = std::min<qsizetype>(name.size(), 31);
    std::copy_n(name.constData(), n, font.faceName.begin());
}

TIEVObject DefaultTemplate() {
    TIEVObject t;
    t.font = DefaultLogFont();
    return t;
}

QImage StockErrorPicture() {
    // A white cross on a red disc, drawn pixel by pixel so that it is the same on every machine.
    constexpr int kSize = 64;
    QImage img(kSize, kSize, QImage::Format_RGB888);
    const double c = (kSize - 1) / 2.0;
    for (int y = 0; y < kSize; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < kSize; ++x) {
            const double dx = x - c;
            const double dy = y - c;
            const bool inDisc = dx * dx + dy * dy <= 29.0 * 29.0;
            const bool onCross =
                (std::abs(dx - dy) <= 4.0 || std::abs(dx + dy) <= 4.0) && std::abs(dx) <= 15.0;
            uchar r = 255, g = 255, b = 255;
            if (inDisc && !onCross) {
                r = 220;
                g = 0;
                b = 0;
            }
            line[3 * x] = r;
            line[3 * x + 1] = g;
            line[3 * x + 2] = b;
        }
    }
    return img;
}
