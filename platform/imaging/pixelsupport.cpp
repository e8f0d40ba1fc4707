// Helpers shared by the image operations.
#include "platform/imaging/pixelsupport.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QThread>

#include "platform/imaging/progress.h"

namespace imaging {

// Grey and Grayscale16 formats count as grey outright. 1-bit and indexed images count only when
// the colour table is non-empty and every entry has equal red, green and blue. Any other format
// gives false without looking at the pixels.
bool isGreyImage(const QImage& img) {
    switch (img.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = img.colorTable();
        return !table.isEmpty() && std::all_of(table.begin(), table.end(), [](QRgb c) { return isGrey(c); });
    }
    default:
        return false;
    }
}

// Returns img unchanged when it is already in the chosen format. For example, ARGB32_Premultiplied
// has alpha, so it is converted to ARGB32.
QImage toRgb32(const QImage& img) {
    const QImage::Format f = img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return img.format() == f ? img : img.convertToFormat(f);
}

// out must hold width() bytes. Format_Mono keeps the leftmost pixel in a byte's high bit, MonoLSB
// in its low bit. For example, x = 10 reads byte 1, bit 5 for Mono and bit 2 for MonoLSB.
void unpackMonoRow(const QImage& img, int y, uint8_t* out) {
    const uchar* row = img.constScanLine(y);
    const int w = img.width();
    if (img.format() == QImage::Format_Mono) {
        for (int x = 0; x < w; ++x)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    } else {
        for (int x = 0; x < w; ++x)
            out[x] = (row[x >> 3] >> (x & 7)) & 1;
    }
}

QImage toLuma8(const QImage& img) {
    // A null image gives a null image, and Grayscale8 is returned as it is. Other formats get a
    // new image that keeps the source's resolution.
    if (img.isNull()) return {};
    if (img.format() == QImage::Format_Grayscale8) return img;
    const int w = img.width(), h = img.height();
    QImage out(w, h, QImage::Format_Grayscale8);
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    // Palette images go through a 256-entry table of each colour's luma. Indices beyond the colour
    // table map to 0. 1-bit rows are unpacked to indices 0 or 1 first.
    if (isMono(img) || img.format() == QImage::Format_Indexed8) {
        uint8_t lut[256] = {};
        const QList<QRgb> table = img.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i)
            lut[i] = uint8_t(luma(table[i]));
        const bool mono = isMono(img);
        std::vector<uint8_t> bits(size_t(mono ? w : 0));
        for (int y = 0; y < h; ++y) {
            uchar* dst = out.scanLine(y);
            const uchar* idx = img.constScanLine(y);
            if (mono) {
                unpackMonoRow(img, y, bits.data());
                idx = bits.data();
            }
            for (int x = 0; x < w; ++x)
                dst[x] = lut[idx[x]];
        }
        return out;
    }
    // Every other format is converted to RGB32 once, for the whole image. luma() ignores alpha.
    const QImage src = img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32
                           ? img
                           : img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* d = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            d[x] = uint8_t(luma(s[x]));
    }
    return out;
}

void requireRange(const char* name, double value, double lo, double hi) {
    // The negated test also rejects NaN, which fails both comparisons.
    if (!(value >= lo && value <= hi)) {
        throw std::invalid_argument(std::string(name) + " out of range: " + std::to_string(value) +
                                    " (allowed " + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    }
}

namespace {

// Count of live RowThreadsOff objects on this thread, so they may nest.
thread_local int rowThreadsOff = 0;

// Runs body over [first, end) in pieces, telling after each how far the rows of [0, of) have come:
// the band of the calling thread stands for all, which run at its pace.
void bodyReporting(int first, int end, int of, const std::function<void(int, int)>& body) {
    constexpr int kReports = 20;
    // piece is the rounded-up twentieth of the range. For example, 45 rows give pieces of 3 and 15
    // reports.
    const int piece = std::max(1, (end - first + kReports - 1) / kReports);
    for (int a = first; a < end; a += piece) {
        const int b = std::min(end, a + piece);
        body(a, b);
        reportProgress(b - first, of);
    }
}

} // namespace

RowThreadsOff::RowThreadsOff() {
    ++rowThreadsOff;
}

RowThreadsOff::~RowThreadsOff() {
    --rowThreadsOff;
}

void forRowBands(int rows, qint64 pixelsPerRow, const std::function<void(int, int)>& body) {
    constexpr qint64 kMinPixelsPerThread = 1 << 18;
    // The cores this process may run on (a process bound to one core gets one band).
    const unsigned hw = rowThreadsOff > 0 ? 1u : unsigned(std::clamp(QThread::idealThreadCount(), 1, 8));
    // Bands are limited so each gets about 2^18 pixels of work. For example, 1000 rows of 1000
    // pixels give 3.
    const qint64 byWork =
        std::max<qint64>(1, qint64(rows) * std::max<qint64>(1, pixelsPerRow) / kMinPixelsPerThread);
    const int bands = int(std::min<qint64>({qint64(hw), byWork, qint64(std::max(rows, 1))}));
    const bool reporting = progressWanted();
    if (bands <= 1) {
        if (reporting)
            bodyReporting(0, rows, rows, body);
        else
            body(0, rows);
        return;
    }
    // A failure in any band (out of memory) reaches the caller instead of ending the program.
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto guarded = [&body, &errors](int band, int first, int end) {
        try {
            body(first, end);
        } catch (...) {
            errors[size_t(band)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(bands - 1));
    // step is rows divided by bands, rounded up. For example, 9 rows in 4 bands gives [0,3), [3,6)
    // and [6,9), and the empty fourth band starts no thread.
    const int step = (rows + bands - 1) / bands;
    for (int b = 1; b < bands; ++b) {
        const int first = b * step, end = std::min(rows, first + step);
        if (first < end) threads.emplace_back(guarded, b, first, end);
    }
    // Band 0 runs on the calling thread. Only it reports progress, measured against its own rows,
    // because the receiver is found per thread.
    if (reporting) {
        const int end0 = std::min(rows, step);
        try {
            bodyReporting(0, end0, end0, body);
        } catch (...) {
            errors[0] = std::current_exception();
        }
    } else {
        guarded(0, 0, std::min(rows, step));
    }
    // Every thread is joined before any rethrow, so no band still uses body or errors once this
    // returns.
    for (std::thread& t : threads)
        t.join();
    // The first failure in band order reaches the caller, and the failures of later bands are
    // dropped.
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

} // namespace imaging
