// Benchmarks of the image operations on a 600-dpi A4 page (4960 × 7016), beside ImageMagick's
// convert doing the same on the same page when it is installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/imaging/blackwhite.h"
#include "platform/imaging/rotate.h"

#include "imagemagick.h"

namespace {

constexpr int kPageWidth = 4960, kPageHeight = 7016;

// A white page with lines of dark "words", like a scanned plate page.
const QImage& greyPage() {
    static const QImage page = [] {
        QImage img(kPageWidth, kPageHeight, QImage::Format_Grayscale8);
        img.fill(250);
        std::mt19937 rng(1);
        const int lineHeight = 60, gap = 50;
        for (int top = 500; top + lineHeight < kPageHeight - 500; top += lineHeight + gap) {
            int x = 400;
            while (x < kPageWidth - 400) {
                const int end = std::min(x + 40 * int(2 + rng() % 8), kPageWidth - 400);
                for (int y = top; y < top + lineHeight; ++y)
                    for (int xx = x; xx < end; ++xx)
                        img.scanLine(y)[xx] = uchar(rng() % 40);
                x = end + 50;
            }
        }
        return img;
    }();
    return page;
}

const QImage& monoPage() {
    static const QImage page = imaging::convertToBlackWhite(greyPage(), 127);
    return page;
}

void BM_QuarterTurnOneBitPage(benchmark::State& state) {
    const QImage& page = monoPage();
    for (auto _ : state) {
        QImage out = imaging::rotateQuarterTurns(page, int(state.range(0)));
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_QuarterTurnOneBitPage)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FreeRotationGreyPage(benchmark::State& state) {
    const QImage& page = greyPage();
    for (auto _ : state) {
        QImage out = imaging::rotate(page, 3.0, 0xFFFFFFFF);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_FreeRotationGreyPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick as Debian installs it; QE_CONVERT names another one.
QString convertProgram() {
    const QString env = qEnvironmentVariable("QE_CONVERT");
    return env.isEmpty() ? QStringLiteral("/usr/bin/convert") : env;
}

// Times convert on the page written as a raw PBM or PGM file. With no operation it only reads and
// writes the file, which gives the share of file work in its time.
void runConvert(benchmark::State& state, const QImage& page, const char* ext, const QStringList& operation) {
    if (!QFile::exists(convertProgram())) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("page.") + ext),
                  out = dir.filePath(QStringLiteral("out.") + ext);
    if (!page.save(in)) {
        state.SkipWithError("cannot write the page");
        return;
    }
    const QStringList args = QStringList{in} + operation + QStringList{out};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.setProcessEnvironment(magickEnvironment());
        p.start(convertProgram(), args);
        const int rc = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        const auto end = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError("convert failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_ConvertQuarterTurnOneBitPage(benchmark::State& state) {
    runConvert(state, monoPage(), "pbm", {QStringLiteral("-rotate"), QStringLiteral("90")});
}
void BM_ConvertReadWriteOneBitPage(benchmark::State& state) {
    runConvert(state, monoPage(), "pbm", {});
}
void BM_ConvertFreeRotationGreyPage(benchmark::State& state) {
    runConvert(state, greyPage(), "pgm",
               {QStringLiteral("-background"), QStringLiteral("white"), QStringLiteral("-rotate"),
                QStringLiteral("-3")});
}
void BM_ConvertReadWriteGreyPage(benchmark::State& state) {
    runConvert(state, greyPage(), "pgm", {});
}
BENCHMARK(BM_ConvertQuarterTurnOneBitPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ConvertReadWriteOneBitPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ConvertFreeRotationGreyPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ConvertReadWriteGreyPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
