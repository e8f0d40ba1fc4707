// A 600-dpi colour page (4960 × 7016, RGB32): halving with the Lanczos filter beside libvips' resize,
// and quarter turns beside libvips' rotate and beside a copy of the page's bytes, all in this process
// on one thread. Run on one core:
//   taskset -c N build/bench/bench/imaging_turn_resize_bench
// and once more with GLIBC_TUNABLES=glibc.malloc.hugetlb=1. libvips (libvips-dev) is a benchmark peer
// only; without it its figures are skipped.
// glib's headers name members "signals", which Qt's keywords would replace: they come first.
#if QE_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <benchmark/benchmark.h>

#include <cstring>

#include <QThread>

#include "platform/imaging/pagememory.h"
#include "platform/imaging/resample.h"
#include "platform/imaging/rotate.h"

#include "benchsupport.h"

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
BENCHMARK(BM_LanczosHalveColourPage)->Apply(benchsupport::honest);

// A quarter turn as the program makes it: a new image (from the page store) each time.
void BM_QuarterTurnColourPage(benchmark::State& state) {
    const QImage& page = colourPage();
    for (auto _ : state) {
        QImage out = imaging::rotateQuarterTurns(page, int(state.range(0)));
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_QuarterTurnColourPage)->Arg(1)->Arg(3)->Apply(benchsupport::honest);

// The yardstick of the turn: memcpy of the page's bytes into a buffer kept from one copy to the next.
void BM_MemcpyColourPage(benchmark::State& state) {
    const QImage& page = colourPage();
    const std::size_t bytes = std::size_t(page.sizeInBytes());
    imaging::PageBytes target;
    target.resizeForOverwrite(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), page.constBits(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_MemcpyColourPage)->Apply(benchsupport::honest);

// Qt's copy of the page: a new image of malloc's (a fresh mapping each time) and a memcpy.
void BM_QtCopyColourPage(benchmark::State& state) {
    const QImage& page = colourPage();
    for (auto _ : state) {
        QImage out = page.copy();
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_QtCopyColourPage)->Apply(benchsupport::honest);

#if QE_HAVE_VIPS
// libvips on the same pixels in memory (four bands of bytes), its result written to memory as a
// program using it would, one thread, its operation cache off.
bool vipsReady() {
    static const bool ready = [] {
        if (VIPS_INIT("imaging_turn_resize_bench") != 0) return false;
        vips_concurrency_set(1);
        vips_cache_set_max(0);
        return true;
    }();
    return ready;
}

template <typename Operation> void runVips(benchmark::State& state, Operation op) {
    if (!vipsReady()) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const QImage& page = colourPage();
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(page.constBits(), std::size_t(page.sizeInBytes()),
                                                   page.width(), page.height(), 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (!in || op(in, &out) != 0) {
            if (in) g_object_unref(in);
            state.SkipWithError(vips_error_buffer());
            return;
        }
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
        g_object_unref(in);
    }
}

void BM_PeerVipsResizeHalfLanczos(benchmark::State& state) {
    runVips(state, [](VipsImage* in, VipsImage** out) {
        return vips_resize(in, out, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
    });
}
BENCHMARK(BM_PeerVipsResizeHalfLanczos)->Apply(benchsupport::honest);

void BM_PeerVipsRotate(benchmark::State& state) {
    const VipsAngle angle = state.range(0) == 1 ? VIPS_ANGLE_D270 : VIPS_ANGLE_D90; // vips turns clockwise
    runVips(state, [angle](VipsImage* in, VipsImage** out) { return vips_rot(in, out, angle, nullptr); });
}
BENCHMARK(BM_PeerVipsRotate)->Arg(1)->Arg(3)->Apply(benchsupport::honest);
#endif

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("threads for the operations: %d\n", QThread::idealThreadCount());
    benchsupport::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("\n");
    for (const char* q : {"1", "3"}) {
        recorder.compare(
            std::string("Quarter turn (") + q + ") of a 600-dpi colour page against memcpy of its bytes",
            std::string("BM_QuarterTurnColourPage/") + q, "BM_MemcpyColourPage", "ours / peer <= 2");
        recorder.compare(std::string("Quarter turn (") + q + ") against libvips' rotate",
                         std::string("BM_QuarterTurnColourPage/") + q, std::string("BM_PeerVipsRotate/") + q);
    }
    recorder.compare("Qt's copy of the page (a new image) against memcpy into a kept buffer",
                     "BM_QtCopyColourPage", "BM_MemcpyColourPage");
    recorder.compare("Lanczos halving of a 600-dpi colour page", "BM_LanczosHalveColourPage",
                     "BM_PeerVipsResizeHalfLanczos");
    return 0;
}
