// The 280-byte character attribute records of multi-line texts.
#include "vectorlayer/memoattribute.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QtEndian>

#include "vectorlayer/ievobject.h"

namespace iev {

namespace {

// Reads the four bytes at `at` as a little-endian signed integer whatever the host's byte order,
// so records written on one machine decode the same on another.
qint32 readI32(const TIEMemoAttribute& r, size_t at) {
    return qFromLittleEndian<qint32>(r.data() + at);
}

void writeI32(TIEMemoAttribute& r, size_t at, qint32 v) {
    qToLittleEndian(v, r.data() + at);
}

} // namespace

// Each field is read from a fixed offset: five 32-bit integers at 0 to 19, eight single bytes at
// 20 to 27, the 32-byte face name copied raw with no check for a terminator, the two colours at 60
// and 64, and the brush style at 68; bytes after 68 are never read.
MemoCharAttribute DecodeMemoAttribute(const TIEMemoAttribute& r) {
    MemoCharAttribute a;
    a.font.height = readI32(r, 0);
    a.font.width = readI32(r, 4);
    a.font.escapement = readI32(r, 8);
    a.font.orientation = readI32(r, 12);
    a.font.weight = readI32(r, 16);
    a.font.italic = r[20];
    a.font.underline = r[21];
    a.font.strikeOut = r[22];
    a.font.charSet = r[23];
    a.font.outPrecision = r[24];
    a.font.clipPrecision = r[25];
    a.font.quality = r[26];
    a.font.pitchAndFamily = r[27];
    std::memcpy(a.font.faceName.data(), r.data() + 28, 32);
    a.color = static_cast<TColor>(readI32(r, 60));
    a.backColor = static_cast<TColor>(readI32(r, 64));
    a.backStyle = static_cast<TBrushStyle>(r[68]);
    return a;
}

TIEMemoAttribute EncodeMemoAttribute(const MemoCharAttribute& a) {
    // Value-initialised, so bytes 69 to 279 stay zero and the same attribute always encodes to the
    // same bytes; decoding the result gives back the attribute.
    TIEMemoAttribute r{};
    writeI32(r, 0, a.font.height);
    writeI32(r, 4, a.font.width);
    writeI32(r, 8, a.font.escapement);
    writeI32(r, 12, a.font.orientation);
    writeI32(r, 16, a.font.weight);
    r[20] = a.font.italic;
    r[21] = a.font.underline;
    r[22] = a.font.strikeOut;
    r[23] = a.font.charSet;
    r[24] = a.font.outPrecision;
    r[25] = a.font.clipPrecision;
    r[26] = a.font.quality;
    r[27] = a.font.pitchAndFamily;
    std::memcpy(r.data() + 28, a.font.faceName.data(), 32);
    writeI32(r, 60, static_cast<qint32>(a.color));
    writeI32(r, 64, static_cast<qint32>(a.backColor));
    r[68] = static_cast<quint8>(a.backStyle);
    return r;
}

QFont MemoAttributeFont(const MemoCharAttribute& a, double zoom) {
    QFont f(QString::fromLatin1(FaceName(a.font)));
    // A height of 0 becomes 12 and a negative height counts by its magnitude; e.g. height -16 at
    // zoom 1.5 gives 24 pixels, and height 0 at zoom 0.01 rounds to 0 and is raised to the 1-pixel
    // minimum.
    const double height = a.font.height == 0 ? 12.0 : std::abs(double(a.font.height));
    f.setPixelSize(std::max(1, int(std::lround(height * zoom))));
    // A weight of 0 becomes 400, and any weight is clamped into 1 to 1000 before the cast, so 700
    // gives QFont::Bold and 5000 gives 1000.
    f.setWeight(
        static_cast<QFont::Weight>(std::clamp(a.font.weight == 0 ? 400 : int(a.font.weight), 1, 1000)));
    f.setItalic(a.font.italic != 0);
    f.setUnderline(a.font.underline != 0);
    f.setStrikeOut(a.font.strikeOut != 0);
    return f;
}

} // namespace iev
