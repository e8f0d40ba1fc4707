// Decode speed of the image codecs on a 600-dpi A4 page (4960 x 7016): a bilevel G4 TIFF and a colour
// JPEG, each beside ImageMagick's convert on the same file when /usr/bin/convert (or $QE_CONVERT) exists.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"

#include "imagemagick.h"

namespace {

constexpr int kWidth = 4960, kHeight = 7016; // A4 at 600 dpi

// A scanned plate: a frame, figure outlines and lines of glyph-sized marks on white paper.
QImage makeBilevelPage() {
    QImage page(kWidth, kHeight, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    std::mt19937 random(7);
    auto ink = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) page.scanLine(y)[x >> 3] |= uchar(0x80 >> (x & 7));
    };
    auto box = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                ink(x, y);
    };
    box(300, 300, kWidth - 600, 12); // frame
    box(300, kHeight - 312, kWidth - 600, 12);
    box(300, 300, 12, kHeight - 600);
    box(kWidth - 312, 300, 12, kHeight - 600);
    for (int f = 0; f < 12; ++f) { // figure outlines: ellipses with some hatching
        const int cx = 900 + (f % 3) * 1500, cy = 1000 + (f / 3) * 1500, rx = 500 + f * 10, ry = 600 - f * 8;
        for (int a = 0; a < 20000; ++a) {
            const double t = a * 2 * 3.14159265358979 / 20000;
            box(cx + int(rx * std::cos(t)), cy + int(ry * std::sin(t)), 5, 5);
        }
        for (int y = cy - ry / 2; y < cy + ry / 2; y += 25)
            box(cx - rx / 3, y, 2 * rx / 3, 3);
    }
    for (int line = 0; line < 60; ++line) { // caption text below the figures
        const int y = 5400 + line * 25;
        for (int x = 400; x < kWidth - 400; x += 26)
            if (random() % 6) box(x, y + int(random() % 4), 14 + int(random() % 8), 16 + int(random() % 5));
    }
    for (int i = 0; i < 200000; ++i) // scanner speckle
        ink(int(random() % kWidth), int(random() % kHeight));
    return page;
}

// A colour photograph of finds on a mottled background: smooth shading with sensor noise.
QImage makeColourPage() {
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(random() % 9) - 4;
            const int r = 150 + (x * 60 / kWidth) + int(30 * std::sin(x / 300.0) * std::cos(y / 410.0)) + n;
            const int g = 120 + (y * 50 / kHeight) + int(25 * std::sin((x + y) / 500.0)) + n;
            const int b = 90 + int(40 * std::cos(x / 800.0 + y / 900.0)) + n;
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return page;
}

struct Fixture {
    QTemporaryDir dir;
    QString tiff, jpeg, tiny;
    QString convert;
};

Fixture& fixture() {
    static Fixture* f = [] {
        auto* fx = new Fixture;
        imaging::IOParams p;
        p.dpiX = p.dpiY = 600;
        fx->tiff = fx->dir.filePath(QStringLiteral("page-g4.tif"));
        fx->jpeg = fx->dir.filePath(QStringLiteral("page.jpg"));
        fx->tiny = fx->dir.filePath(QStringLiteral("tiny.png"));
        p.jpegQuality = 85;
        if (!imaging::writeImageFile(fx->tiff, makeBilevelPage(), p).ok ||
            !imaging::writeImageFile(fx->jpeg, makeColourPage(), p).ok ||
            !imaging::writeImageFile(fx->tiny, QImage(1, 1, QImage::Format_RGB32), p).ok)
            std::fprintf(stderr, "cannot write the benchmark pages\n");
        const QString candidate = qEnvironmentVariableIsSet("QE_CONVERT")
                                      ? qEnvironmentVariable("QE_CONVERT")
                                      : QStringLiteral("/usr/bin/convert");
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-version")});
        if (probe.waitForFinished(20000) && probe.exitCode() == 0 &&
            probe.readAllStandardOutput().contains("ImageMagick"))
            fx->convert = candidate;
        return fx;
    }();
    return *f;
}

std::map<std::string, double> g_seconds; // mean time per run, by benchmark name

void decode(benchmark::State& state, const QString& path, const char* name) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QImage img;
        imaging::IOParams p;
        const imaging::IoResult r = imaging::readImageFile(path, img, p);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.ok) {
            state.SkipWithError(r.message.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(img.constBits());
    }
    g_seconds[name] = total / double(state.iterations());
    state.counters["file_kB"] = double(QFile(path).size()) / 1024;
}

void convert(benchmark::State& state, const QString& path, const char* name) {
    const QString tool = fixture().convert;
    if (tool.isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QProcess p;
        p.setProcessEnvironment(magickEnvironment());
        p.start(tool, {path, QStringLiteral("null:")});
        const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    g_seconds[name] = total / double(state.iterations());
}

void BM_DecodeG4Tiff(benchmark::State& s) {
    decode(s, fixture().tiff, "ours-tiff");
}
void BM_DecodeJpeg(benchmark::State& s) {
    decode(s, fixture().jpeg, "ours-jpeg");
}
void BM_ConvertG4Tiff(benchmark::State& s) {
    convert(s, fixture().tiff, "convert-tiff");
}
void BM_ConvertJpeg(benchmark::State& s) {
    convert(s, fixture().jpeg, "convert-jpeg");
}
void BM_ConvertStartup(benchmark::State& s) {
    convert(s, fixture().tiny, "convert-startup");
}

BENCHMARK(BM_DecodeG4Tiff)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ConvertG4Tiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_ConvertJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_ConvertStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void printRatio(const char* what, const char* ours, const char* theirs) {
    if (!g_seconds.count(ours) || !g_seconds.count(theirs)) return;
    const double a = g_seconds[ours], b = g_seconds[theirs];
    const double startup = g_seconds.count("convert-startup") ? g_seconds["convert-startup"] : 0.0;
    std::printf(
        "%s: ours %.1f ms, convert %.1f ms (%.1f ms without its %.1f ms start-up); convert/ours = %.2f "
        "(%.2f without start-up)\n",
        what, a * 1e3, b * 1e3, (b - startup) * 1e3, startup * 1e3, b / a, (b - startup) / a);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("G4 TIFF 4960x7016", "ours-tiff", "convert-tiff");
    printRatio("colour JPEG 4960x7016", "ours-jpeg", "convert-jpeg");
    return 0;
}
