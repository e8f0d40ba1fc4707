// Benchmarks of the image analyzer on a generated 600-dpi A4 plate: the whole pipeline and the tracing pass.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "tests/quillanorentry/analyzer/testsupport/fakeview.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

namespace {

// 20 figures with 20 number labels, a frame and its complex label, specks, a figure on the top edge.
const analyzertest::Plate& plate() {
    static const analyzertest::Plate p = [] {
        analyzertest::PlateOptions o;
        o.dpi = 600;
        o.rows = 5;
        o.columns = 4;
        o.skewDegrees = 0.2;
        return analyzertest::makePlate(o);
    }();
    return p;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void runPipeline(benchmark::State& state, const QImage& scan) {
    std::size_t objects = 0, links = 0;
    for (auto _ : state) {
        analyzertest::FakeView view(scan);
        analyzer::AnalysisPipeline pipeline(view);
        pipeline.params = plate().params;
        pipeline.workMode = analyzer::WorkMode::Automatic;
        pipeline.PrepareAnalyze();
        pipeline.Analyze();
        objects = pipeline.lists.ImageObjectRects.count;
        links = pipeline.lists.Links.count;
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects"] = double(objects);
    state.counters["links"] = double(links);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_PipelineMonoPage(benchmark::State& state) {
    runPipeline(state, plate().mono());
}
BENCHMARK(BM_PipelineMonoPage)->Unit(benchmark::kMillisecond);

void BM_PipelineGreyPage(benchmark::State& state) {
    runPipeline(state, plate().page);
}
BENCHMARK(BM_PipelineGreyPage)->Unit(benchmark::kMillisecond);

void BM_PipelineColourPage(benchmark::State& state) {
    runPipeline(state, plate().colour());
}
BENCHMARK(BM_PipelineColourPage)->Unit(benchmark::kMillisecond);

void trace(benchmark::State& state, const QImage& scan) {
    for (auto _ : state) {
        auto contours = analyzer::traceOutlines(scan, 4);
        benchmark::DoNotOptimize(contours.data());
    }
    const double pixels = double(scan.width()) * scan.height();
    state.counters["Mpixel_per_s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TraceMonoPage(benchmark::State& state) {
    trace(state, plate().mono());
}
BENCHMARK(BM_TraceMonoPage)->Unit(benchmark::kMillisecond);

void BM_TraceGreyPage(benchmark::State& state) {
    trace(state, plate().page);
}
BENCHMARK(BM_TraceGreyPage)->Unit(benchmark::kMillisecond);

void BM_TraceColourPage(benchmark::State& state) {
    trace(state, plate().colour());
}
BENCHMARK(BM_TraceColourPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
