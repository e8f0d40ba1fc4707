// Helpers shared by the image operations: luminance, grey tests, work formats, checks, row threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include <QImage>
#include <QRgb>

namespace imaging {

// Luminance with integer weights that sum to 256, so that a grey pixel keeps its value.
inline int luma(int r, int g, int b) {
    return (77 * r + 150 * g + 29 * b) >> 8;
}
inline int luma(QRgb c) {
    return luma(qRed(c), qGreen(c), qBlue(c));
}
inline bool isGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

// True for the two 1-bit formats of Qt.
inline bool isMono(const QImage& img) {
    return img.format() == QImage::Format_Mono || img.format() == QImage::Format_MonoLSB;
}

// True when every pixel is grey by the image's format or colour table.
bool isGreyImage(const QImage& img);

// The 32-bit form an operation works in: ARGB32 when the image has alpha, else RGB32.
QImage toRgb32(const QImage& img);

// The image's luminance as 8-bit grey (same weights as luma()).
QImage toLuma8(const QImage& img);

// Reads one row of a 1-bit image as bytes 0 or 1 per pixel.
void unpackMonoRow(const QImage& img, int y, uint8_t* out);

// Throws std::invalid_argument naming the parameter and its wrong value unless lo <= value <= hi.
void requireRange(const char* name, double value, double lo, double hi);

// Runs body(firstRow, endRow) over [0, rows) in a few threads when the work is large enough, never
// more than the cores the process may run on, and on the calling thread alone while it holds a
// RowThreadsOff.
void forRowBands(int rows, qint64 pixelsPerRow, const std::function<void(int, int)>& body);

// While one lives, the operations called on its thread start no threads of their own: for threads
// that are themselves one of many workers (the browser's thumbnailers).
class RowThreadsOff {
public:
    RowThreadsOff();
    ~RowThreadsOff();
    RowThreadsOff(const RowThreadsOff&) = delete;
    RowThreadsOff& operator=(const RowThreadsOff&) = delete;
};

} // namespace imaging
