// The colour adjustments of the editor's "Color Adjust" dialog.
#include "quillanorentry/editor/coloradjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include <QColor>

namespace editor {

namespace {

// Both bounds are inclusive. The thrown message carries the parameter's name, its value and the
// range.
void checkRange(const char* name, double value, double low, double high) {
    if (value < low || value > high)
        throw std::invalid_argument(std::string(name) + " " + std::to_string(value) + " lies outside " +
                                    std::to_string(low) + " to " + std::to_string(high));
}

QImage workCopy(const QImage& img) {
    // The copy is always 32 bits per pixel, so scan lines can be read as QRgb arrays. Alpha stays
    // only when the source has it.
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

int clamp255(double v) {
    // Rounds to the nearest integer before clamping, so 255.6 gives 255 and −0.4 gives 0.
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
}

// Applies one mapping to every pixel, alpha kept.
QImage mapPixels(const QImage& img, const std::function<QRgb(QRgb)>& f) {
    QImage out = workCopy(img);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The mapping's alpha byte is discarded and the pixel's own alpha put back, so f may
        // return opaque qRgb values.
        for (int x = 0; x < out.width(); ++x)
            line[x] = (f(line[x]) & 0xFFFFFFu) | (line[x] & 0xFF000000u);
    }
    return out;
}

QImage mapChannels(const QImage& img, const std::array<int, 256>& table) {
    return mapPixels(img, [&table](QRgb p) {
        // One table serves all three channels. Channel values are 0 to 255, so each lookup stays
        // inside the 256 entries.
        return qRgb(table[static_cast<size_t>(qRed(p))], table[static_cast<size_t>(qGreen(p))],
                    table[static_cast<size_t>(qBlue(p))]);
    });
}

} // namespace

QImage adjustContrast(const QImage& img, int contrast, int brightness) {
    checkRange("contrast", contrast, -100, 100);
    checkRange("brightness", brightness, -255, 255);
    // factor runs from 4^−1 = 0.25 at −100, through 1 at 0, to 4 at 100.
    const double factor = std::pow(4.0, contrast / 100.0);
    std::array<int, 256> table{};
    // Levels are stretched about 127.5 and brightness is added before clamping. For example,
    // contrast 50 gives factor 2, so level 200 becomes 72.5 × 2 + 127.5 = 272.5, clamped to 255.
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = clamp255((i - 127.5) * factor + 127.5 + brightness);
    return mapChannels(img, table);
}

QImage adjustHsv(const QImage& img, int hue, int saturation, int value, bool hsl) {
    checkRange("hue", hue, -180, 180);
    checkRange("saturation", saturation, -255, 255);
    checkRange(hsl ? "lightness" : "value", value, -255, 255);
    // Float components, so that a neutral setting gives the pixel back exactly.
    return mapPixels(img, [=](QRgb p) {
        const QColor c = QColor::fromRgb(p);
        float h = hsl ? c.hslHueF() : c.hsvHueF();
        // Achromatic pixels report hue −1 and keep it, so greys are not tinted. The +1 before fmod
        // wraps negative shifts: hue 0.1 turned by −90° gives 0.1 − 0.25 + 1 = 0.85.
        if (h >= 0) h = std::fmod(h + hue / 360.0f + 1.0f, 1.0f);
        // Shifts in 0–255 units are scaled to the 0–1 float range, so 51 adds 0.2 before clamping.
        const auto shifted = [](float v, int by) { return std::clamp(v + by / 255.0f, 0.0f, 1.0f); };
        if (hsl)
            return QColor::fromHslF(h, shifted(c.hslSaturationF(), saturation),
                                    shifted(c.lightnessF(), value))
                .rgb();
        return QColor::fromHsvF(h, shifted(c.hsvSaturationF(), saturation), shifted(c.valueF(), value)).rgb();
    });
}

QImage adjustRgb(const QImage& img, int red, int green, int blue) {
    checkRange("red", red, -255, 255);
    checkRange("green", green, -255, 255);
    checkRange("blue", blue, -255, 255);
    return mapPixels(img, [=](QRgb p) {
        // Each channel is offset and clamped on its own: red 200 with +100 gives 255, and green 30
        // with −50 gives 0.
        return qRgb(clamp255(qRed(p) + red), clamp255(qGreen(p) + green), clamp255(qBlue(p) + blue));
    });
}

QImage equalize(const QImage& img) {
    const QImage work = workCopy(img);
    // The bins are 64-bit, so no pixel count of a large image can overflow one.
    std::array<quint64, 256> counts{};
    for (int y = 0; y < work.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(work.constScanLine(y));
        // Pixels are binned by their qGray luminance, not by each channel.
        for (int x = 0; x < work.width(); ++x)
            ++counts[static_cast<size_t>(qGray(line[x]))];
    }
    const quint64 total = static_cast<quint64>(work.width()) * static_cast<quint64>(work.height());
    // An image without pixels has no histogram, and returning here avoids dividing by a zero
    // total.
    if (total == 0) return work;
    std::array<int, 256> table{};
    quint64 sum = 0;
    for (size_t i = 0; i < 256; ++i) {
        sum += counts[i];
        // Cumulative share: if half the pixels have luminance at most 100, table[100] is 127.5
        // rounded to 128.
        table[i] = clamp255(255.0 * static_cast<double>(sum) / static_cast<double>(total));
    }
    // The same luminance-derived table is then applied to red, green and blue alike.
    return mapChannels(work, table);
}

QImage gammaCorrection(const QImage& img, double gamma) {
    // The lower bound keeps 1 / gamma finite.
    checkRange("gamma", gamma, 0.1, 10.0);
    std::array<int, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = clamp255(255.0 * std::pow(i / 255.0, 1.0 / gamma));
    return mapChannels(img, table);
}

QImage sharpen(const QImage& img, int strength) {
    checkRange("strength", strength, 0, 100);
    const QImage src = workCopy(img);
    // Neighbours are always read from src while out is written, so sharpened pixels never feed the
    // pixels after them.
    QImage out = src;
    const double k = strength / 100.0;
    const int w = src.width();
    const int h = src.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            std::array<int, 3> sum{};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Coordinates are clamped, so border pixels reuse their edge neighbours
                    // instead of reading outside the image.
                    const QRgb q = reinterpret_cast<const QRgb*>(
                        src.constScanLine(std::clamp(y + dy, 0, h - 1)))[std::clamp(x + dx, 0, w - 1)];
                    sum[0] += qRed(q);
                    sum[1] += qGreen(q);
                    sum[2] += qBlue(q);
                }
            const QRgb p = line[x];
            const std::array<int, 3> own{qRed(p), qGreen(p), qBlue(p)};
            std::array<int, 3> res{};
            // Each channel moves away from the 3 × 3 mean by k times the difference. Strength 100,
            // own 150 and mean 130 give 150 + 20 = 170.
            for (size_t c = 0; c < 3; ++c)
                res[c] = clamp255(own[c] + k * (own[c] - sum[c] / 9.0));
            // Alpha is carried over from the pixel unchanged.
            line[x] = qRgba(res[0], res[1], res[2], qAlpha(p));
        }
    }
    return out;
}

} // namespace editor
