// Benchmarks of the image analyzer on generated 600-dpi A4 plates and a 400-dpi two-page spread: the
// whole pipeline and the tracing pass, on a plain plate and on dense publication-like pages with the
// shipped default parameters. The peer is Qt's conversion of the same page to one bit, a single pass
// over every pixel.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <string>

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "tests/quillanorentry/analyzer/testsupport/fakeview.h"
#include "tests/quillanorentry/analyzer/testsupport/pagegenerator.h"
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

// The peak resident size since the last reset (Linux: VmHWM, which writing 5 to clear_refs resets),
// so that the pages generated before do not count; the scan itself does.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A dense framed page: many figures, running header, caption, body text, scale bar, hatched sections
// and decoration, askew.
const analyzertest::PublicationPage& publication(analyzertest::ScanFormat format) {
    static std::map<int, analyzertest::PublicationPage> pages;
    auto it = pages.find(int(format));
    if (it != pages.end()) return it->second;
    analyzertest::PageRecipe recipe = analyzertest::pageRecipe(75);
    recipe.dpi = 600;
    recipe.layout = analyzertest::PageLayout::Frame;
    recipe.skewDegrees = 0.8;
    recipe.header = recipe.caption = recipe.pageNumber = recipe.scaleBar = recipe.bodyText = true;
    recipe.letters = true;
    recipe.format = format;
    return pages.emplace(int(format), analyzertest::makePage(recipe)).first->second;
}

// A two-page spread at 400 dpi as a book scanner makes it: a framed plate beside one in panels, the
// fold's shadow between them, grey.
const analyzertest::PublicationPage& spread() {
    static const analyzertest::PublicationPage page = [] {
        analyzertest::PageRecipe recipe = analyzertest::pageRecipe(400);
        recipe.dpi = 400;
        recipe.spread = true;
        recipe.layout = analyzertest::PageLayout::Frame;
        recipe.secondLayout = analyzertest::PageLayout::Panels;
        recipe.format = analyzertest::ScanFormat::Grey;
        recipe.foldReachMm = 8;
        recipe.foldDepth = 0.4;
        recipe.header = recipe.caption = recipe.pageNumber = true;
        return analyzertest::makePage(recipe);
    }();
    return page;
}

const analyzer::AnalyzerParams& defaultParams() {
    static const analyzer::AnalyzerParams p = [] {
        analyzer::AnalyzerParams read;
        analyzer::ParamsReader reader([](const QString&) {});
        reader.ReadAnalyzerParams(
            QString(QE_ROOT_DIR) + "/Params/QuillanorImageAnalyzer.Params.Template.QIA.xls", read);
        return read;
    }();
    return p;
}

void runPipeline(benchmark::State& state, const QImage& scan, const analyzer::AnalyzerParams& params) {
    std::size_t objects = 0, links = 0;
    resetPeak();
    for (auto _ : state) {
        analyzertest::FakeView view(scan);
        analyzer::AnalysisPipeline pipeline(view);
        pipeline.params = params;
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
    runPipeline(state, plate().mono(), plate().params);
}
BENCHMARK(BM_PipelineMonoPage)->Unit(benchmark::kMillisecond);

void BM_PipelineGreyPage(benchmark::State& state) {
    runPipeline(state, plate().page, plate().params);
}
BENCHMARK(BM_PipelineGreyPage)->Unit(benchmark::kMillisecond);

void BM_PipelineColourPage(benchmark::State& state) {
    runPipeline(state, plate().colour(), plate().params);
}
BENCHMARK(BM_PipelineColourPage)->Unit(benchmark::kMillisecond);

void BM_PipelinePublicationMono(benchmark::State& state) {
    runPipeline(state, publication(analyzertest::ScanFormat::Mono).image, defaultParams());
}
BENCHMARK(BM_PipelinePublicationMono)->Unit(benchmark::kMillisecond);

void BM_PipelinePublicationGrey(benchmark::State& state) {
    runPipeline(state, publication(analyzertest::ScanFormat::Grey).image, defaultParams());
}
BENCHMARK(BM_PipelinePublicationGrey)->Unit(benchmark::kMillisecond);

void BM_PipelinePublicationColour(benchmark::State& state) {
    runPipeline(state, publication(analyzertest::ScanFormat::Colour).image, defaultParams());
}
BENCHMARK(BM_PipelinePublicationColour)->Unit(benchmark::kMillisecond);

void BM_PipelineSpread400(benchmark::State& state) {
    runPipeline(state, spread().image, defaultParams());
}
BENCHMARK(BM_PipelineSpread400)->Unit(benchmark::kMillisecond);

// The peer: one pass over every pixel of the same grey page.
void BM_PeerQtOneBitConversion(benchmark::State& state) {
    const QImage& page = publication(analyzertest::ScanFormat::Grey).image;
    for (auto _ : state) {
        QImage mono = page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
        benchmark::DoNotOptimize(mono.constBits());
    }
}
BENCHMARK(BM_PeerQtOneBitConversion)->Unit(benchmark::kMillisecond);

void BM_PeerQtOneBitConversionSpread(benchmark::State& state) {
    const QImage& page = spread().image;
    for (auto _ : state) {
        QImage mono = page.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
        benchmark::DoNotOptimize(mono.constBits());
    }
}
BENCHMARK(BM_PeerQtOneBitConversionSpread)->Unit(benchmark::kMillisecond);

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
