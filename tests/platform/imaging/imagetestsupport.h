// Test images for the image-operation tests: random pixels in any format, pixel-wise comparison.
#pragma once

#include <random>

#include <QImage>
#include <QString>

namespace imagetest {

// An image of the given format with random pixels (and a random colour table for indexed formats).
inline QImage randomImage(int w, int h, QImage::Format format, unsigned seed = 1) {
    std::mt19937 rng(seed);
    QImage img(w, h, format);
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB) {
        img.setColorTable({0xFF000000u, 0xFFFFFFFFu});
    } else if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(0xFF000000u | (rng() & 0xFFFFFFu));
        img.setColorTable(table);
    }
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (qsizetype i = 0; i < img.bytesPerLine(); ++i)
            row[i] = uchar(rng());
    }
    // Opaque formats keep Qt's rule that their unused alpha bits are set.
    if (format == QImage::Format_RGB32) {
        for (int y = 0; y < h; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] |= 0xFF000000u;
        }
    }
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(5906);
    return img;
}

// Empty text when both images have the same format, size, colour table and pixels; else the first
// difference.
inline QString differences(const QImage& a, const QImage& b) {
    if (a.format() != b.format()) return QStringLiteral("format %1 vs %2").arg(a.format()).arg(b.format());
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2 vs %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    if (a.colorTable() != b.colorTable()) return QStringLiteral("colour table");
    const bool indexed = a.depth() <= 8 && !a.colorTable().isEmpty();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool same = indexed ? a.pixelIndex(x, y) == b.pixelIndex(x, y)
                                      : a.pixelColor(x, y).rgba64() == b.pixelColor(x, y).rgba64();
            if (!same) return QStringLiteral("pixel %1,%2").arg(x).arg(y);
        }
    return {};
}

} // namespace imagetest
