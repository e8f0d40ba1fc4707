// Histogram of an image's luminance or of one colour channel.
#include "platform/imaging/histogram.h"

#include "platform/imaging/pixelsupport.h"

namespace imaging {

namespace {

int channelValue(QRgb c, HistogramChannel channel) {
    switch (channel) {
    case HistogramChannel::Red:
        return qRed(c);
    case HistogramChannel::Green:
        return qGreen(c);
    case HistogramChannel::Blue:
        return qBlue(c);
    default:
        // Gray, and any other value, gives the luminance.
        return luma(c);
    }
}

} // namespace

std::array<quint32, 256> histogram(const QImage& img, HistogramChannel channel) {
    std::array<quint32, 256> hist{};
    if (img.isNull()) return hist;
    // A grey image or the Gray channel counts 8-bit luminance values; for a grey image the channel
    // asked for is ignored.
    if (img.format() == QImage::Format_Grayscale8 || channel == HistogramChannel::Gray) {
        const QImage grey = toLuma8(img);
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* p = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                ++hist[p[x]];
        }
        return hist;
    }
    // Other channels are read from an RGB32 copy, so each channel value from 0 to 255 indexes the
    // array directly.
    const QImage rgb = toRgb32(img);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++hist[size_t(channelValue(p[x], channel))];
    }
    return hist;
}

} // namespace imaging
