// Benchmarks of the image analyzer on generated A4 plates at 600 and 300 dpi and a 400-dpi two-page
// spread: the whole pipeline (PrepareAnalyze and Analyze, with the view and pipeline kept from page to
// page as the window keeps them) on a plain plate, on a dense publication-like page, on the spread and on
// pages of photographs printed through a halftone screen, and the tracing pass beside OpenCV's threshold +
// findContours on the same page, one thread each. Run on one core:
//   taskset -c N build/bench/bench/analyzer_bench
// and once more with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 (fresh memory made cheap on both sides).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#if QE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "quillanorentry/analyzer/outlines.h"
#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/pages.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "tests/quillanorentry/analyzer/testsupport/fakeview.h"
#include "tests/quillanorentry/analyzer/testsupport/pagegenerator.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

#include "benchsupport.h"

namespace {

using analyzertest::ScanFormat;

// 20 figures with 20 number labels, a frame and its complex label, specks, a figure on the top edge.
const analyzertest::Plate& plate(int dpi) {
    static std::map<int, analyzertest::Plate> plates;
    auto it = plates.find(dpi);
    if (it != plates.end()) return it->second;
    analyzertest::PlateOptions o;
    o.dpi = dpi;
    o.rows = 5;
    o.columns = 4;
    o.skewDegrees = 0.2;
    return plates.emplace(dpi, analyzertest::makePlate(o)).first->second;
}

QImage plateScan(int dpi, ScanFormat format) {
    const analyzertest::Plate& p = plate(dpi);
    switch (format) {
    case ScanFormat::Mono:
        return p.mono();
    case ScanFormat::Colour:
        return p.colour();
    default:
        return p.page;
    }
}

// The peak resident size since the last reset (Linux: VmHWM, which writing 5 to clear_refs resets),
// so that the pages generated before do not count; the scan itself does.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
// Pages of memory touched for the first time (minor faults; a huge page is one) in this process so
// far: what a run still allocates afresh.
long freshPages() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
// How long this thread waited for a core (the scheduler's account, in ms): other programs on the same
// core, which the wall time includes.
double waitedMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long ran = 0, waited = 0;
    stat >> ran >> waited;
    return double(waited) / 1e6;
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
const analyzertest::PublicationPage& publication(int dpi, ScanFormat format) {
    static std::map<std::pair<int, int>, analyzertest::PublicationPage> pages;
    const auto key = std::make_pair(dpi, int(format));
    auto it = pages.find(key);
    if (it != pages.end()) return it->second;
    analyzertest::PageRecipe recipe = analyzertest::pageRecipe(75);
    recipe.dpi = dpi;
    recipe.layout = analyzertest::PageLayout::Frame;
    recipe.skewDegrees = 0.8;
    recipe.header = recipe.caption = recipe.pageNumber = recipe.scaleBar = recipe.bodyText = true;
    recipe.letters = true;
    recipe.format = format;
    return pages.emplace(key, analyzertest::makePage(recipe)).first->second;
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
        const QString path = QString(QE_ROOT_DIR) + "/Params/QuillanorImageAnalyzer.Params.Template.QIA.xls";
        // Without the shipped parameters every figure would be of another analysis.
        if (!reader.ReadAnalyzerParams(path, read)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            std::exit(1);
        }
        return read;
    }();
    return p;
}

// The view and the pipeline live as long as the window: made once, the page analysed again and again.
void runPipeline(benchmark::State& state, const QImage& scan, const analyzer::AnalyzerParams& params) {
    analyzertest::FakeView view(scan);
    analyzer::AnalysisPipeline pipeline(view);
    pipeline.params = params;
    pipeline.workMode = analyzer::WorkMode::Automatic;
    std::size_t objects = 0, links = 0;
    resetPeak();
    const long faults = freshPages();
    const double waited = waitedMs();
    for (auto _ : state) {
        pipeline.PrepareAnalyze();
        pipeline.Analyze();
        objects = pipeline.lists.ImageObjectRects.count;
        links = pipeline.lists.Links.count;
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects"] = double(objects);
    state.counters["links"] = double(links);
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["faults"] =
        benchmark::Counter(double(freshPages() - faults), benchmark::Counter::kAvgIterations);
    state.counters["waited_ms"] = benchmark::Counter(waitedMs() - waited, benchmark::Counter::kAvgIterations);
}

void BM_PipelinePlate(benchmark::State& state) {
    const int dpi = int(state.range(0));
    runPipeline(state, plateScan(dpi, ScanFormat(state.range(1))), plate(dpi).params);
}
void BM_PipelinePublication(benchmark::State& state) {
    runPipeline(state, publication(int(state.range(0)), ScanFormat(state.range(1))).image, defaultParams());
}
void pipelineArgs(benchmark::internal::Benchmark* b) {
    for (int dpi : {600, 300})
        for (ScanFormat f : {ScanFormat::Mono, ScanFormat::Grey, ScanFormat::Colour})
            b->Args({dpi, int(f)});
    b->ArgNames({"dpi", "format"});
}
BENCHMARK(BM_PipelinePlate)->Apply(pipelineArgs)->Apply(benchsupport::honest);
BENCHMARK(BM_PipelinePublication)->Apply(pipelineArgs)->Apply(benchsupport::honest);

void BM_PipelineSpread400(benchmark::State& state) {
    runPipeline(state, spread().image, defaultParams());
}
BENCHMARK(BM_PipelineSpread400)->Apply(benchsupport::honest);

// Pages of the generated set that hold the most outlines: a 1-bit 400-dpi spread of two plates in panels
// with their captions (505), a grey 600-dpi page of screened photographs (719), a 1-bit 600-dpi page of
// stippled and hatched finds (271).
void BM_PipelineSetPage(benchmark::State& state) {
    static std::map<int, QImage> pages;
    const int index = int(state.range(0));
    if (!pages.count(index)) pages.emplace(index, analyzertest::makePage(analyzertest::pageRecipe(index)).image);
    runPipeline(state, pages.at(index), defaultParams());
}
BENCHMARK(BM_PipelineSetPage)->Arg(505)->Arg(719)->Arg(271)->Arg(707)->ArgName("page")->Apply(benchsupport::honest);

// The fold's shadow of the spread lifted to the paper, as the pipeline does before the mask is made.
void BM_LiftShadowSpread400(benchmark::State& state) {
    const QImage& scan = spread().image;
    for (auto _ : state) {
        const QImage lifted = analyzer::liftedShadows(scan);
        if (lifted.isNull()) state.SkipWithError("no shadow lifted");
        benchmark::DoNotOptimize(lifted.constBits());
    }
}
BENCHMARK(BM_LiftShadowSpread400)->Apply(benchsupport::honest);

// The joining of a halftone screen's dots into their photographs on a 600-dpi 1-bit page of screened
// photographs, on the traced spans as the pipeline judges them (their copy made outside the timing).
const QImage& screenedPage(int lpi, ScanFormat format = ScanFormat::Mono) {
    static std::map<std::pair<int, int>, QImage> pages;
    const auto key = std::make_pair(lpi, int(format));
    auto it = pages.find(key);
    if (it != pages.end()) return it->second;
    analyzertest::PageRecipe recipe = analyzertest::pageRecipe(75);
    recipe.dpi = 600;
    recipe.format = format;
    recipe.screened = true;
    recipe.photos = 0.7;
    recipe.halftoneLpi = lpi;
    recipe.header = recipe.caption = recipe.pageNumber = true;
    return pages.emplace(key, analyzertest::makePage(recipe).image).first->second;
}

void BM_JoinScreenedFields(benchmark::State& state) {
    analyzer::DarkMask mask;
    analyzer::darkMask(screenedPage(int(state.range(0))), mask);
    analyzer::TracedOutlines traced;
    analyzer::traceOutlineSpans(mask, 4, traced);
    analyzer::TracedOutlines outlines;
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        outlines = traced;
        state.ResumeTiming();
        analyzer::joinScreenedFields(outlines, 600 / 25.4L, true);
        left = outlines.contours.spans.size() + outlines.joined.count;
        benchmark::DoNotOptimize(left);
    }
    state.counters["outlines"] = double(traced.contours.spans.size());
    state.counters["left"] = double(left);
}
// The whole pipeline on such a page.
void BM_PipelineScreened(benchmark::State& state) {
    runPipeline(state, screenedPage(int(state.range(0))), defaultParams());
}
BENCHMARK(BM_PipelineScreened)->Arg(60)->Arg(133)->ArgName("lpi")->Apply(benchsupport::honest);
// The same page scanned in grey and in colour: the scanner blurs the dots a little, and they stay apart.
void BM_PipelineScreenedScan(benchmark::State& state) {
    runPipeline(state, screenedPage(int(state.range(0)), ScanFormat(state.range(1))), defaultParams());
}
BENCHMARK(BM_PipelineScreenedScan)
    ->Args({133, int(ScanFormat::Grey)})
    ->Args({133, int(ScanFormat::Colour)})
    ->ArgNames({"lpi", "format"})
    ->Apply(benchsupport::honest);
BENCHMARK(BM_JoinScreenedFields)->Arg(60)->Arg(133)->ArgName("lpi")->Apply(benchsupport::honest);

// Tracing as the pipeline traces: into a mask and spans it keeps.
void BM_TraceKeptMask(benchmark::State& state) {
    const QImage scan = plateScan(600, ScanFormat(state.range(0)));
    analyzer::DarkMask mask;
    analyzer::ContourSpans contours;
    std::size_t points = 0;
    for (auto _ : state) {
        analyzer::darkMask(scan, mask);
        analyzer::traceOutlinesOnMask(mask, 4, contours);
        // As many as the contour list holds with its separators.
        points = contours.points.size() + contours.spans.size();
        benchmark::DoNotOptimize(contours.points.data());
    }
    state.counters["points"] = double(points);
    state.counters["Mpixel_per_s"] = benchmark::Counter(double(scan.width()) * scan.height() / 1e6,
                                                        benchmark::Counter::kIsIterationInvariantRate);
}
// A mask of its own each time (its memory comes back from the page store).
void BM_TraceNewMask(benchmark::State& state) {
    const QImage scan = plateScan(600, ScanFormat(state.range(0)));
    for (auto _ : state) {
        auto contours = analyzer::traceOutlines(scan, 4);
        benchmark::DoNotOptimize(contours.data());
    }
}
void traceArgs(benchmark::internal::Benchmark* b) {
    for (ScanFormat f : {ScanFormat::Mono, ScanFormat::Grey, ScanFormat::Colour})
        b->Arg(int(f));
    b->ArgName("format");
}
BENCHMARK(BM_TraceKeptMask)->Apply(traceArgs)->Apply(benchsupport::honest);
BENCHMARK(BM_TraceNewMask)->Apply(traceArgs)->Apply(benchsupport::honest);

#if QE_HAVE_OPENCV
// The peer: OpenCV's threshold (after its grey conversion for colour) and findContours listing every
// boundary, outer and hole, as our tracer does, with straight runs compressed; one thread. The
// threshold is the level our tracer chose for the page; the peer's work planes are kept as ours are.
// A 1-bit page is given to it as 8-bit, since OpenCV reads no packed bits.
void BM_PeerOpenCvThresholdFindContours(benchmark::State& state) {
    cv::setNumThreads(1);
    const ScanFormat format = ScanFormat(state.range(0));
    QImage scan = plateScan(600, format);
    if (format == ScanFormat::Mono) scan = scan.convertToFormat(QImage::Format_Grayscale8);
    const analyzer::DarkMask ours = analyzer::darkMask(plateScan(600, format));
    const double level = format == ScanFormat::Mono ? 128 : 256 - ours.threshold; // grey below it is dark
    const bool colour = scan.format() != QImage::Format_Grayscale8;
    const cv::Mat image(scan.height(), scan.width(), colour ? CV_8UC4 : CV_8UC1,
                        const_cast<uchar*>(scan.constBits()), std::size_t(scan.bytesPerLine()));
    cv::Mat grey, binary;
    std::vector<std::vector<cv::Point>> contours;
    std::size_t points = 0;
    for (auto _ : state) {
        if (colour) cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
        cv::threshold(colour ? grey : image, binary, level - 0.5, 255, cv::THRESH_BINARY_INV);
        cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
        points = 0;
        for (const auto& c : contours)
            points += c.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points + contours.size());
}
BENCHMARK(BM_PeerOpenCvThresholdFindContours)->Apply(traceArgs)->Apply(benchsupport::honest);
#endif

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("\n");
    // In the order of ScanFormat.
    const char* formats[] = {"grey", "mono", "colour"};
    for (int f = 0; f < 3; ++f) {
        const std::string a = "/format:" + std::to_string(f);
        recorder.compare(std::string("Tracing a 600-dpi ") + formats[f] + " plate (kept mask)",
                         "BM_TraceKeptMask" + a, "BM_PeerOpenCvThresholdFindContours" + a,
                         "ours at least 1.3 times as fast as the peer (ours / peer <= 0.77)");
    }
    for (const char* kind : {"BM_PipelinePlate", "BM_PipelinePublication"})
        for (int f = 0; f < 3; ++f) {
            const std::string at600 = std::string(kind) + "/dpi:600/format:" + std::to_string(f);
            const std::string at300 = std::string(kind) + "/dpi:300/format:" + std::to_string(f);
            recorder.compare(std::string("Pipeline ") + kind + " " + formats[f] + ": 600 dpi against 300 dpi",
                             at600, at300, "600 dpi <= 120 ms, and <= 5 times the 300-dpi page");
        }
    return 0;
}
