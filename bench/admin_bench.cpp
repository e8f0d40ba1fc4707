// The administrator's tools of the entry mask on jobs of 2,500 to 65,000 records with their images
// (every tenth missing, some finds entered twice, gaps in plates and figures): the marks of
// missing images, of duplicates, the list of missing plates and figures, the sub-plate letters
// once their images have moved, and the walks into the FlatAdmin and image-database layouts once
// the images lie there (the moves themselves are bound by the disk). The workbook's own save on
// the same job is the peer; each tool saves once when it changed something. Prints how each
// tool's time grows from 2,500 to 10,000 records and each tool beside the save at 65,000.
// Run on one core: taskset -c N build/bench/bench/admin_bench
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "maskjob.h"

namespace {

using Fixture = benchjob::MaskJob;

// One job per size, made once: the tools leave it as a second run finds it.
std::map<int, std::unique_ptr<Fixture>> jobs;

Fixture& fixture(int records) {
    auto& f = jobs[records];
    if (!f) {
        f = std::make_unique<Fixture>(records, true); // some finds entered twice
        f->s().Config.StandardUser = false;           // the administrator's role
        f->s().Params.QuillanorDir = f->tmp.path() + QStringLiteral("/database");
        f->store->jobs.CurrentJob.CountMode = 1;
        f->mask->EditRadioButtonClick();
    }
    return *f;
}

void BM_SaveExcelFile(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state)
        f.store->xls.SaveExcelFile();
}

template <bool (TMask::*tool)()> void BM_Tool(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    if (!(f.mask.get()->*tool)()) state.SkipWithError("the tool refused");
    for (auto _ : state)
        (f.mask.get()->*tool)();
    state.counters["records"] = double(f.store->xls.RecordCount);
}

// The entries in the list of missing plates and figures of a job (its rows are written over by
// each run): the tool's work is its records and these.
int listed(int records) {
    const auto it = jobs.find(records);
    return it == jobs.end() ? -1 : it->second->store->xls.DataXlsFile.sheet(2).rowCount() - 1;
}

#define QE_SIZES ->Arg(2500)->Arg(5000)->Arg(10000)->Arg(65000)->Apply(benchsupport::honest)->Iterations(1)
BENCHMARK(BM_SaveExcelFile) QE_SIZES;
BENCHMARK_TEMPLATE(BM_Tool, &TMask::DataErrorsClick)->Name("DataErrors") QE_SIZES;
BENCHMARK_TEMPLATE(BM_Tool, &TMask::MarkDoublesClick)->Name("MarkDoubles") QE_SIZES;
BENCHMARK_TEMPLATE(BM_Tool, &TMask::MissingPlatesAndFiguresClick)->Name("MissingPlatesAndFigures") QE_SIZES;
BENCHMARK_TEMPLATE(BM_Tool, &TMask::CreateSubplatesClick)->Name("CreateSubplates") QE_SIZES;
// Last, since they move the images: the first run (untimed) moves them, the timed runs walk the
// job with every image already in its place.
BENCHMARK_TEMPLATE(BM_Tool, &TMask::Move2FlatButton1Click)->Name("Move2Flat") QE_SIZES;
BENCHMARK_TEMPLATE(BM_Tool, &TMask::Move2QuillanorButton1Click)->Name("Move2Quillanor") QE_SIZES;

constexpr const char* kTools[] = {"DataErrors",      "MarkDoubles", "MissingPlatesAndFigures",
                                  "CreateSubplates", "Move2Flat",   "Move2Quillanor"};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("\n");
    std::vector<std::string> scaled = {"BM_SaveExcelFile"};
    scaled.insert(scaled.end(), std::begin(kTools), std::end(kTools));
    for (const std::string& tool : scaled)
        recorder.scaling(tool + " from 2,500 to 10,000 records", tool + "/2500", tool + "/10000", 4,
                         tool == "MissingPlatesAndFigures" ? "<= 1.3 times linear" : "");
    for (const char* tool : kTools)
        recorder.compare(std::string(tool) + " at 65,000 records beside the save of the same job",
                         std::string(tool) + "/65000", "BM_SaveExcelFile/65000", "<= 1 s on one core");
    // The larger jobs fill their plates more densely, so their lists grow faster than the records.
    const benchsupport::Figure* small = recorder.find("MissingPlatesAndFigures/2500");
    const benchsupport::Figure* large = recorder.find("MissingPlatesAndFigures/10000");
    if (small && large && listed(2500) > 0 && listed(10000) > 0) {
        const double work = double(10000 + listed(10000)) / double(2500 + listed(2500));
        std::printf("MissingPlatesAndFigures: %d and %d entries listed; records and entries grow %.2f "
                    "times; against linear in them: wall %.2f (min) %.2f (median), CPU %.2f (min) %.2f "
                    "(median)\n",
                    listed(2500), listed(10000), work, large->wallMin / small->wallMin / work,
                    large->wallMedian / small->wallMedian / work, large->cpuMin / small->cpuMin / work,
                    large->cpuMedian / small->cpuMedian / work);
    }
    return 0;
}
