// Synthetic images of every pixel layout the codecs handle, and pixel comparisons, for the codec tests.
#pragma once

#include <algorithm>
#include <cstdlib>

#include <QImage>
#include <QString>

namespace codectest {

// BlackWhite and WhiteBlack produce the same index pattern and differ only in colour table order,
// so the two kinds are inverted pictures of each other.
enum class Kind { BlackWhite, WhiteBlack, Palette4, Palette16, Palette256, Grey, Rgb, Argb, Photo };

inline QString kindName(Kind k) {
    switch (k) {
    case Kind::BlackWhite:
        return QStringLiteral("black-white");
    case Kind::WhiteBlack:
        return QStringLiteral("white-black");
    case Kind::Palette4:
        return QStringLiteral("palette4");
    case Kind::Palette16:
        return QStringLiteral("palette16");
    case Kind::Palette256:
        return QStringLiteral("palette256");
    case Kind::Grey:
        return QStringLiteral("grey");
    case Kind::Rgb:
        return QStringLiteral("rgb");
    case Kind::Argb:
        return QStringLiteral("argb");
    case Kind::Photo:
        return QStringLiteral("photo");
    }
    // Reached only when k holds a value outside the enumerators; the caller then gets an empty
    // name.
    return {};
}

// A smooth colour picture, as a camera or scanner gives it (JPEG is meant for these).
inline QImage makePhoto(int w, int h) {
    // Channel ranges need no clamping: red is about 78..178, green 100..219 and blue 60..139. For
    // example, at w = 45 and x = 0, red is 128 + (-22 * 100 / 45) = 128 - 48 = 80, with integer
    // division truncating toward zero.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgb(128 + (x - w / 2) * 100 / w, 100 + y * 120 / h, 60 + (x + y) * 80 / (w + h)));
    return img;
}

// Patterns that differ in every row and column, so that flips, shifts and bit-order faults show.
inline QImage makeImage(Kind k, int w, int h) {
    switch (k) {
    case Kind::BlackWhite:
    case Kind::WhiteBlack: {
        QImage img(w, h, QImage::Format_Mono);
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        // With BlackWhite, index 0 is black and index 1 white; WhiteBlack swaps them. The stored
        // bits are identical, so a writer that keeps the table order must emit opposite
        // photometrics for the two kinds.
        img.setColorTable(k == Kind::BlackWhite ? QList<QRgb>{black, white} : QList<QRgb>{white, black});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, ((x * 7 + y * 3 + x * y) % 5) < 2 ? 1 : 0);
        return img;
    }
    case Kind::Palette4:
    case Kind::Palette16:
    case Kind::Palette256: {
        const int n = k == Kind::Palette4 ? 4 : (k == Kind::Palette16 ? 16 : 256);
        QImage img(w, h, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int i = 0; i < n; ++i)
            table.append(qRgb((i * 67) % 256, (i * 131 + 17) % 256, (i * 29 + 200) % 256));
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, uint((x * 3 + y * 5 + (x ^ y)) % n));
        return img;
    }
    case Kind::Grey: {
        QImage img(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.scanLine(y)[x] = uchar((x * 255 / std::max(1, w - 1) + y * 3) % 256);
        return img;
    }
    case Kind::Rgb:
    case Kind::Argb: {
        QImage img(w, h, k == Kind::Rgb ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Only Argb gets varying alpha; Rgb pixels are always fully opaque.
                const int a = k == Kind::Argb ? (x * 37 + y * 11) % 256 : 255;
                img.setPixel(x, y,
                             qRgba((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1),
                                   (x * 13 + y * 7) % 256, a));
            }
        return img;
    }
    case Kind::Photo:
        return makePhoto(w, h);
    }
    // Same as above: only reached for a value outside the enumerators, giving a null image.
    return {};
}

// The largest channel difference between two images of the same size (alpha included), or -1 when
// the sizes differ.
inline int maxDifference(const QImage& a, const QImage& b) {
    // -1 cannot be a channel difference, so a caller can tell a size mismatch apart from equal
    // images, which give 0.
    if (a.size() != b.size()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // pixel() resolves indexed, mono and grey images to ARGB, so images of different
            // formats compare by the colours they show.
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // This keeps the largest single channel difference rather than a sum, so one channel
            // off by 1 gives 1.
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

} // namespace codectest
