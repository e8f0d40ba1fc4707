// Counting distinct 24-bit colours with a bitset over the whole colour cube.
#include "platform/imaging/colorcount.h"

#include <bit>
#include <vector>

#include "platform/imaging/pixelsupport.h"

namespace imaging {

int countColors(const QImage& img) {
    // A null image counts as 0.
    if (img.isNull()) return 0;
    // A 1-bit image counts as 2 without looking at its pixels.
    if (isMono(img)) return 2;
    switch (img.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        break;
    default:
        return 0;
    }
    // Premultiplied pixels are counted by their stored colour; unpremultiplying would merge colours.
    const QImage::Format work = img.format() == QImage::Format_ARGB32_Premultiplied ||
                                        img.format() == QImage::Format_RGBA8888_Premultiplied
                                    ? QImage::Format_ARGB32_Premultiplied
                                    : QImage::Format_RGB32;
    // After conversion, every pixel is a 32-bit QRgb whose low 24 bits are its RGB value.
    const QImage rgb = img.convertToFormat(work);
    // One bit for each of the 2^24 colours, 64 bits per word, makes 2^18 words. For example,
    // 0x00FF41 goes to word 1021, bit 1.
    std::vector<quint64> seen(size_t(1) << 18, 0);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const quint32 c = p[x] & 0xFFFFFFu;
            quint64& word = seen[c >> 6];
            const quint64 bit = quint64(1) << (c & 63);
            // The count rises only the first time a colour's bit is set.
            count += (word & bit) == 0;
            word |= bit;
        }
    }
    return count;
}

} // namespace imaging
