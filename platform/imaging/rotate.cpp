// Turning images: exact quarter turns (byte formats by tiles, 1-bit by 8×8 bit transposes) and
// free rotation by bilinear sampling in fixed point.
#include "platform/imaging/rotate.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/imaging/pagememory.h"
#include "platform/imaging/pixelsupport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imaging {

namespace {

// Transposes an 8×8 bit matrix held with row 0 in the top byte and column 0 in each byte's top bit.
inline uint64_t transpose8(uint64_t x) {
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAULL;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCULL;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ULL;
    x ^= t ^ (t << 28);
    return x;
}

struct BitReverse {
    std::array<uint8_t, 256> table{};
    constexpr BitReverse() {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((i >> b) & 1) << (7 - b);
            table[size_t(i)] = uint8_t(r);
        }
    }
};
constexpr BitReverse kBitReverse;

// One quarter turn of a 1-bit image. Each destination byte column gathers 8 source rows; each
// source byte column of those rows is one 8×8 block, transposed and scattered to 8 destination rows.
void turnMono(const QImage& src, QImage& dst, bool ccw) {
    const int w = src.width(), h = src.height();
    const int srcBytes = (w + 7) / 8, dstBytes = (h + 7) / 8;
    const bool lsb = src.format() == QImage::Format_MonoLSB;
    const uchar* sbits = src.constBits();
    const qsizetype sbpl = src.bytesPerLine();
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    const uint8_t* rev = kBitReverse.table.data();
    forRowBands(dstBytes, qint64(w) * 8, [&](int firstByte, int endByte) {
        for (int m = firstByte; m < endByte; ++m) {
            const uchar* rows[8];
            for (int i = 0; i < 8; ++i) {
                const int sy = ccw ? 8 * m + i : h - 1 - (8 * m + i);
                rows[i] = sy >= 0 && sy < h ? sbits + sy * sbpl : nullptr;
            }
            for (int bx = 0; bx < srcBytes; ++bx) {
                uint64_t block = 0;
                for (int i = 0; i < 8; ++i) {
                    uint8_t b = rows[i] ? rows[i][bx] : 0;
                    if (lsb) b = rev[b];
                    block |= uint64_t(b) << (56 - 8 * i);
                }
                block = transpose8(block);
                for (int j = 0; j < 8; ++j) {
                    const int sx = 8 * bx + j;
                    if (sx >= w) break;
                    const int dy = ccw ? w - 1 - sx : sx;
                    uint8_t b = uint8_t(block >> (56 - 8 * j));
                    dbits[dy * dbpl + m] = lsb ? rev[b] : b;
                }
            }
        }
    });
}

// One quarter turn of an image with N bytes per pixel, by tiles so that both sides stay in cache.
template <size_t N> void turnBytes(const QImage& src, QImage& dst, bool ccw) {
    const int w = src.width(), h = src.height();
    const uchar* sbits = src.constBits();
    const qsizetype sbpl = src.bytesPerLine();
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    constexpr int kTile = 64;
    forRowBands(h, w, [&](int first, int end) {
        for (int ty = first; ty < end; ty += kTile) {
            const int tyEnd = std::min(end, ty + kTile);
            for (int tx = 0; tx < w; tx += kTile) {
                const int txEnd = std::min(w, tx + kTile);
                for (int y = ty; y < tyEnd; ++y) {
                    const uchar* s = sbits + y * sbpl;
                    const int dx = ccw ? y : h - 1 - y;
                    for (int x = tx; x < txEnd; ++x) {
                        const int dy = ccw ? w - 1 - x : x;
                        std::memcpy(dbits + dy * dbpl + qsizetype(dx) * N, s + qsizetype(x) * N, N);
                    }
                }
            }
        }
    });
}

#if defined(__SSE2__)
// Four rows of four 32-bit pixels transposed: c[j] holds column j of the rows, top row first.
inline void transpose4x4(const uchar* s, qsizetype sbpl, __m128i c[4]) {
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + sbpl));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * sbpl));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * sbpl));
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    c[0] = _mm_unpacklo_epi64(t0, t1);
    c[1] = _mm_unpackhi_epi64(t0, t1);
    c[2] = _mm_unpacklo_epi64(t2, t3);
    c[3] = _mm_unpackhi_epi64(t2, t3);
}

// One quarter turn of a 32-bit image, as a copy of its bytes is made. Destination column t takes
// source row t (counter-clockwise) or h - 1 - t (clockwise, the source read bottom-up), so both turns
// write every destination line in ascending order. The page goes in tiles a few columns wide and many
// rows tall: each source line is fetched once and used whole while it is in cache, each destination
// line is written in one go of 16-byte stores, and the lines a tile writes whole bypass the cache
// (streaming stores), so that they are not read in first. 4 × 4 blocks are transposed in registers;
// the columns and rows that do not fill a block go pixel by pixel.
void turn32(const QImage& src, QImage& dst, bool ccw) {
    const int w = src.width(), h = src.height();
    const qsizetype sbpl = src.bytesPerLine();
    const uchar* rowT0 = src.constBits() + (ccw ? 0 : qsizetype(h - 1) * sbpl); // source row of t = 0
    const qsizetype step = ccw ? sbpl : -sbpl;                                  // to the row of t + 1
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    const auto destRow = [&](int x) { return dbits + qsizetype(ccw ? w - 1 - x : x) * dbpl; };
    const auto put = [&](int x, int t) {
        std::memcpy(destRow(x) + qsizetype(t) * 4, rowT0 + t * step + qsizetype(x) * 4, 4);
    };
    const int w4 = w & ~3, h4 = h & ~3;
    constexpr int kTileRows = 1024, kTileColumns = 16;
    // Streaming stores need 16-byte aligned addresses.
    const bool streamable = dbpl % 16 == 0 && reinterpret_cast<std::uintptr_t>(dbits) % 16 == 0;
    const int blockRows = h4 / 4;
    forRowBands(std::max(blockRows, 1), qint64(w) * 4, [&](int firstBlock, int endBlock) {
        const int t0 = firstBlock * 4, t1 = std::min(h4, endBlock * 4);
        for (int tt = t0; tt < t1; tt += kTileRows) {
            const int ttEnd = std::min(t1, tt + kTileRows);
            for (int tx = 0; tx < w4; tx += kTileColumns) {
                const int txEnd = std::min(w4, tx + kTileColumns);
                for (int x = tx; x < txEnd; x += 4) {
                    uchar* rows[4];
                    for (int j = 0; j < 4; ++j)
                        rows[j] = destRow(x + j);
                    // The blocks whose stores fall in lines that this run of every one of the four
                    // rows covers whole: [tStream, tEnd).
                    int tStream = ttEnd, tEnd = ttEnd;
                    if (streamable) {
                        tStream = tt;
                        for (int j = 0; j < 4 && tStream < tEnd; ++j) {
                            const auto run0 = reinterpret_cast<std::uintptr_t>(rows[j] + qsizetype(tt) * 4);
                            const auto run1 = run0 + std::uintptr_t(ttEnd - tt) * 4;
                            const std::uintptr_t lo = (run0 + 63) & ~std::uintptr_t(63);
                            const std::uintptr_t hi = run1 & ~std::uintptr_t(63);
                            if (hi <= lo) {
                                tStream = tEnd = ttEnd;
                                break;
                            }
                            tStream = std::max(tStream, tt + int(lo - run0) / 4);
                            tEnd = std::min(tEnd, ttEnd - int(run1 - hi) / 4);
                        }
                        if (tEnd < tStream) tStream = tEnd = ttEnd;
                    }
                    const uchar* column = rowT0 + qsizetype(x) * 4;
                    const auto sweep = [&](int from, int to, bool stream) {
                        __m128i c[4];
                        for (int t = from; t < to; t += 4) {
                            transpose4x4(column + t * step, step, c);
                            for (int j = 0; j < 4; ++j) {
                                auto* d = reinterpret_cast<__m128i*>(rows[j] + qsizetype(t) * 4);
                                if (stream)
                                    _mm_stream_si128(d, c[j]);
                                else
                                    _mm_storeu_si128(d, c[j]);
                            }
                        }
                    };
                    sweep(tt, tStream, false);
                    sweep(tStream, tEnd, true);
                    sweep(tEnd, ttEnd, false);
                }
            }
            // The columns right of the last whole block.
            for (int t = tt; t < ttEnd; ++t)
                for (int x = w4; x < w; ++x)
                    put(x, t);
        }
        if (endBlock >= std::max(blockRows, 1))
            for (int t = h4; t < h; ++t)
                for (int x = 0; x < w; ++x)
                    put(x, t);
        _mm_sfence(); // the streamed lines reach memory before the image is used
    });
}
#endif

QImage quarterTurn(const QImage& src, bool ccw) {
    QImage dst = newPageImage(src.height(), src.width(), src.format());
    if (dst.isNull()) throw std::bad_alloc();
    dst.setColorTable(src.colorTable());
    dst.setDotsPerMeterX(src.dotsPerMeterY());
    dst.setDotsPerMeterY(src.dotsPerMeterX());
    switch (src.depth()) {
    case 1:
        dst.fill(0);
        turnMono(src, dst, ccw);
        break;
    case 8:
        turnBytes<1>(src, dst, ccw);
        break;
    case 16:
        turnBytes<2>(src, dst, ccw);
        break;
    case 24:
        turnBytes<3>(src, dst, ccw);
        break;
    case 32:
#if defined(__SSE2__)
        turn32(src, dst, ccw);
#else
        turnBytes<4>(src, dst, ccw);
#endif
        break;
    case 64:
        turnBytes<8>(src, dst, ccw);
        break;
    case 128:
        turnBytes<16>(src, dst, ccw);
        break;
    default:
        throw std::invalid_argument("quarter turn: unsupported pixel depth " + std::to_string(src.depth()));
    }
    return dst;
}

// Bilinear mix of four grey pixels at fractions fx, fy (0..255 of a pixel).
inline int mixGrey(int p00, int p01, int p10, int p11, int fx, int fy) {
    const int top = p00 * (256 - fx) + p01 * fx;
    const int bottom = p10 * (256 - fx) + p11 * fx;
    return (top * (256 - fy) + bottom * fy + 32768) >> 16;
}

// Mixes two packed 32-bit pixels, all four channels at once, with weights a + b = 256.
inline uint32_t mix32(uint32_t x, uint32_t a, uint32_t y, uint32_t b) {
    uint32_t rb = ((x & 0x00FF00FF) * a + (y & 0x00FF00FF) * b + 0x00800080) >> 8;
    uint32_t ag = ((x >> 8) & 0x00FF00FF) * a + ((y >> 8) & 0x00FF00FF) * b + 0x00800080;
    return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

inline uint32_t mixRgb(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
    return mix32(mix32(p00, 256 - fx, p01, fx), 256 - fy, mix32(p10, 256 - fx, p11, fx), fy);
}

// Samples the source through the inverse rotation. Pixel is uint8_t (grey) or uint32_t (packed).
template <typename Pixel, typename Mix>
void rotateSampled(const QImage& src, QImage& dst, double c, double s, Pixel bg, Mix mix) {
    const int w = src.width(), h = src.height(), w2 = dst.width(), h2 = dst.height();
    const uchar* sbits = src.constBits();
    const qsizetype sbpl = src.bytesPerLine();
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    constexpr double kOne = 4294967296.0; // 32.32 fixed point
    const int64_t stepX = std::llround(c * kOne), stepY = std::llround(s * kOne);
    auto at = [&](int x, int y) -> Pixel {
        if (x < 0 || y < 0 || x >= w || y >= h) return bg;
        return reinterpret_cast<const Pixel*>(sbits + y * sbpl)[x];
    };
    forRowBands(h2, w2, [&](int first, int end) {
        for (int y2 = first; y2 < end; ++y2) {
            Pixel* d = reinterpret_cast<Pixel*>(dbits + y2 * dbpl);
            const double dx0 = 0.5 - w2 / 2.0, dy = y2 + 0.5 - h2 / 2.0;
            int64_t fx = std::llround((w / 2.0 + dx0 * c - dy * s - 0.5) * kOne);
            int64_t fy = std::llround((h / 2.0 + dx0 * s + dy * c - 0.5) * kOne);
            for (int x2 = 0; x2 < w2; ++x2, fx += stepX, fy += stepY) {
                const int64_t ix = fx >> 32, iy = fy >> 32;
                const int wx = int((fx >> 24) & 0xFF), wy = int((fy >> 24) & 0xFF);
                if (uint64_t(ix) < uint64_t(w - 1) && uint64_t(iy) < uint64_t(h - 1)) {
                    const Pixel* r0 = reinterpret_cast<const Pixel*>(sbits + iy * sbpl) + ix;
                    const Pixel* r1 = reinterpret_cast<const Pixel*>(sbits + (iy + 1) * sbpl) + ix;
                    d[x2] = Pixel(mix(r0[0], r0[1], r1[0], r1[1], wx, wy));
                } else if (ix < -1 || iy < -1 || ix >= w || iy >= h) {
                    d[x2] = bg;
                } else {
                    const int x = int(ix), y = int(iy);
                    d[x2] = Pixel(mix(at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1), wx, wy));
                }
            }
        }
    });
}

} // namespace

QImage rotateQuarterTurns(const QImage& img, int quarterTurns) {
    if (img.isNull()) return img;
    switch (((quarterTurns % 4) + 4) % 4) {
    case 0:
        return img;
    case 1:
        return quarterTurn(img, true);
    case 2:
        return img.mirrored(true, true);
    default:
        return quarterTurn(img, false);
    }
}

QImage rotate(const QImage& img, double angle, QRgb background) {
    if (!std::isfinite(angle)) throw std::invalid_argument("rotation angle is not a number");
    if (img.isNull()) return img;
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    if (std::fmod(a, 90.0) == 0.0) return rotateQuarterTurns(img, int(a / 90.0));

    const double rad = a * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const int w = img.width(), h = img.height();
    // The small allowance keeps float noise from adding a column of background.
    const int w2 = std::max(1, int(std::ceil(w * std::abs(c) + h * std::abs(s) - 1e-6)));
    const int h2 = std::max(1, int(std::ceil(w * std::abs(s) + h * std::abs(c) - 1e-6)));

    QImage out;
    if (isGreyImage(img) && isGrey(background) && img.depth() <= 8) {
        const QImage src = toLuma8(img);
        out = QImage(w2, h2, QImage::Format_Grayscale8);
        if (out.isNull()) throw std::bad_alloc();
        rotateSampled<uint8_t>(src, out, c, s, uint8_t(qRed(background)), mixGrey);
    } else {
        const bool alpha = img.hasAlphaChannel() || qAlpha(background) != 255;
        const QImage src =
            img.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        out = QImage(w2, h2, src.format());
        if (out.isNull()) throw std::bad_alloc();
        const uint32_t bg = alpha ? qPremultiply(background) : (background | 0xFF000000u);
        rotateSampled<uint32_t>(src, out, c, s, bg, mixRgb);
        if (alpha) out = std::move(out).convertToFormat(QImage::Format_ARGB32);
    }
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    return out;
}

} // namespace imaging
