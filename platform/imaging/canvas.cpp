// Resizing the canvas: a new buffer in the background colour and a row-wise copy of the old pixels.
#include "platform/imaging/canvas.h"

#include <cstring>
#include <new>

#include "platform/imaging/pixelsupport.h"

namespace imaging {

QImage resizeCanvas(const QImage& img, int width, int height, QRgb background) {
    if (img.isNull() || width < 1 || height < 1) return img;
    // The alpha byte is forced to 0xFF, so 0x00336699 and 0x80336699 both become the opaque
    // 0xFF336699 that every lookup and fill below uses.
    const QRgb bg = background | 0xFF000000u;
    QImage src = img;
    const bool indexed = src.depth() <= 8 && src.format() != QImage::Format_Grayscale8 &&
                         src.format() != QImage::Format_Alpha8;
    // If the palette lacks this exact opaque colour, a grey image gets unequal components, or the
    // image is Alpha8, the copy is converted; index then stays -1 and the fill below uses the
    // colour.
    qsizetype index = indexed ? src.colorTable().indexOf(bg) : -1;
    if ((indexed && index < 0) || (src.format() == QImage::Format_Grayscale8 && !isGrey(bg)) ||
        src.format() == QImage::Format_Alpha8)
        src = toRgb32(src);

    QImage out(width, height, src.format());
    if (out.isNull()) throw std::bad_alloc();
    out.setColorTable(src.colorTable());
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    // A found palette entry is filled by its index; a grey background has equal components, so its
    // red part is the grey level.
    if (index >= 0)
        out.fill(uint(index));
    else if (out.format() == QImage::Format_Grayscale8)
        out.fill(uint(qRed(bg)));
    else
        out.fill(QColor::fromRgba(bg));

    // Only the overlap of the old and new sizes is copied; everything else keeps the fill.
    const int rows = std::min(height, src.height()), cols = std::min(width, src.width());
    const int depth = src.depth();
    for (int y = 0; y < rows; ++y) {
        const uchar* s = src.constScanLine(y);
        uchar* d = out.scanLine(y);
        if (depth == 1) {
            std::memcpy(d, s, size_t(cols / 8));
            if (const int rest = cols % 8) {
                // The last partial byte keeps the background in its unused bits: for cols = 13,
                // rest = 5, Format_Mono takes the top five bits (mask 0xF8) and the LSB-first
                // format the low five (0x1F).
                const uchar mask =
                    src.format() == QImage::Format_Mono ? uchar(0xFF00 >> rest) : uchar((1 << rest) - 1);
                d[cols / 8] = uchar((s[cols / 8] & mask) | (d[cols / 8] & ~mask));
            }
        } else {
            std::memcpy(d, s, size_t(cols) * size_t(depth / 8));
        }
    }
    return out;
}

} // namespace imaging
