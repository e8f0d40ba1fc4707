// A 600-dpi colour page (4960 × 7016, RGB32): halving with the Lanczos filter beside libvips'
// `vips resize` (its file read and write timed apart by `vips copy`), and a quarter turn beside a copy
// of the page's bytes. Run on one core: taskset -c N build/bench/bench/imaging_turn_resize_bench
// (vips is then given one thread too). libvips-tools is a benchmark peer only, not a dependency.
#include <chrono>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"
#include "platform/imaging/resample.h"
#include "platform/imaging/rotate.h"

namespace {

// A colour plate page: a light paper tone, coloured figures with edges and fine noise, so that every
// channel varies as on a scan.
const QImage& colourPage() {
    static const QImage page = [] {
        QImage img(4960, 7016, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const unsigned n = (unsigned(x) * 2654435761u) ^ (unsigned(y) * 40503u);
                const bool figure = ((x / 600) + (y / 800)) % 3 == 0;
                const int noise = int(n >> 28);
                line[x] = figure ? qRgb(120 + noise * 4, (x / 3) % 256, 90 + (y / 7) % 120)
                                 : qRgb(236 + noise, 232 + noise, 220 + noise);
            }
        }
        return img;
    }();
    return page;
}

void BM_LanczosHalveColourPage(benchmark::State& state) {
    const QImage& page = colourPage();
    for (auto _ : state) {
        QImage out =
            imaging::resample(page, page.width() / 2, page.height() / 2, imaging::ResampleFilter::Lanczos3);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_LanczosHalveColourPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuarterTurnColourPage(benchmark::State& state) {
    const QImage& page = colourPage();
    for (auto _ : state) {
        QImage out = imaging::rotateQuarterTurns(page, int(state.range(0)));
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_QuarterTurnColourPage)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of the turn: a new image of the same bytes (allocated and copied as the turn's is).
void BM_CopyColourPage(benchmark::State& state) {
    const QImage& page = colourPage();
    for (auto _ : state) {
        QImage out = page.copy();
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_CopyColourPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// vips as Debian installs it; QE_VIPS names another one.
QString vipsProgram() {
    const QString env = qEnvironmentVariable("QE_VIPS");
    return env.isEmpty() ? QStringLiteral("/usr/bin/vips") : env;
}

// The page in vips' own uncompressed format, made once by vips from a raw PPM.
const QString& vipsPage() {
    static QTemporaryDir dir;
    static const QString page = [] {
        const QString ppm = dir.filePath(QStringLiteral("page.ppm")),
                      v = dir.filePath(QStringLiteral("page.v"));
        if (!colourPage().convertToFormat(QImage::Format_RGB888).save(ppm)) return QString();
        if (QProcess::execute(vipsProgram(), {QStringLiteral("copy"), ppm, v}) != 0) return QString();
        QFile::remove(ppm);
        return v;
    }();
    return page;
}

void runVips(benchmark::State& state, const QStringList& operation) {
    if (!QFile::exists(vipsProgram()) || vipsPage().isEmpty()) {
        state.SkipWithError("vips is not installed (apt-get install libvips-tools)");
        return;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.v"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(vipsProgram(), QStringList{operation.first(), vipsPage(), out} + operation.mid(1));
        const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("vips failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_VipsResizeHalfLanczos(benchmark::State& state) {
    runVips(state, {QStringLiteral("resize"), QStringLiteral("0.5"), QStringLiteral("--kernel"),
                    QStringLiteral("lanczos3")});
}
void BM_VipsCopyOnly(benchmark::State& state) {
    runVips(state, {QStringLiteral("copy")});
}
BENCHMARK(BM_VipsResizeHalfLanczos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_VipsCopyOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
