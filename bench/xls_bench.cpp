// Benchmarks of the workbook layer on a job workbook of 10,000 records x 89 columns: load,
// save, and load against python3-xlrd on the same file; peak memory as a counter.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/xls/workbook.h"

namespace {

// The sheet holds a header in row 0 and kRecords records in rows 1 to kRecords, so loops over
// every row run to kRecords inclusive.
constexpr int kRecords = 10000;
constexpr int kColumns = 89;

// Texts repeat the way a job's fields do: a few cultures and sites, many quotes and figures.
xls::Workbook makeJobWorkbook() {
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Daten"));
    xls::Sheet& s = wb.sheet(0);
    for (int c = 0; c < kColumns; ++c)
        s.setText(0, c, QStringLiteral("Feld %1").arg(c + 1));
    for (int r = 1; r <= kRecords; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // The cell kind cycles with c % 4: text, integer, text, floating number. Column 88
            // ends the row with a text, since 88 % 4 is 0.
            switch (c % 4) {
            case 0:
                // (r * 7 + c) % 40 keeps these texts to 40 distinct values that repeat across
                // rows. For example, r = 1 and c = 0 give "Kultur ä 7".
                s.setText(r, c, QStringLiteral("Kultur \u00e4 %1").arg((r * 7 + c) % 40));
                break;
            case 1:
                s.setInteger(r, c, (r * 13 + c) % 1000);
                break;
            case 2:
                s.setText(r, c, QStringLiteral("Zitat %1 Taf. %2").arg(r % 900).arg(c));
                break;
            default:
                // The fraction carries the column, so r = 5 and c = 3 give 5.03.
                s.setNumber(r, c, r + c / 100.0);
                break;
            }
        }
        // Columns 34 and 55 are overwritten after the cycle. 34 (a text by 34 % 4 == 2) becomes
        // the running record number. 55 (a number by 55 % 4 == 3) becomes a date text, e.g. r = 30
        // gives "3.7.2013".
        s.setInteger(r, 34, r);
        s.setText(r, 55, QStringLiteral("%1.%2.2013").arg(r % 28 + 1).arg(r % 12 + 1));
    }
    // No benchmark state exists here to report a skip, so a failure stops the whole binary.
    if (!wb.addSheet(QStringLiteral("Indices")).ok || !wb.addSheet(QStringLiteral("OrphanImages")).ok)
        std::abort();
    return wb;
}

// Members initialize in declaration order, so dir exists before path is built from it. The
// constructor saves wb so the load benchmarks have a file, while BM_Save and BM_ReadAllTexts use
// the in-memory wb.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    xls::Workbook wb;
    Fixture() : path(dir.filePath(QStringLiteral("job.xls"))), wb(makeJobWorkbook()) {
        if (!wb.save(path).ok) std::abort();
    }
};

Fixture& fixture() {
    // A function-local static builds the workbook and its file once, on first use, and all
    // benchmarks share them. The temporary directory goes when the static is destroyed at exit.
    static Fixture f;
    return f;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak of
    // the whole process so far, fixture build included, so a later benchmark never reports less
    // than an earlier one.
    return double(u.ru_maxrss) / 1024.0;
}

void BM_Load(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        xls::Workbook wb;
        if (!wb.load(f.path).ok) state.SkipWithError("load failed");
        // Using the loaded sheet keeps the load from being discarded as unused work.
        benchmark::DoNotOptimize(wb.sheet(0).lastRow());
    }
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    // Every iteration overwrites the same file beside job.xls, so the benchmark measures repeated
    // saves of one unchanged workbook.
    const QString out = f.dir.filePath(QStringLiteral("saved.xls"));
    for (auto _ : state)
        if (!f.wb.save(out).ok) state.SkipWithError("save failed");
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Reading every displayed text, as the sort indices do.
void BM_ReadAllTexts(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qsizetype n = 0;
        const xls::Sheet& s = f.wb.sheet(0);
        // The inclusive bound reads the header row 0 as well as all kRecords records.
        for (int r = 0; r <= kRecords; ++r)
            for (int c = 0; c < kColumns; ++c)
                n += s.text(r, c).size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadAllTexts)->Unit(benchmark::kMillisecond);

// The same file read by python3-xlrd (its own time, without the interpreter's start) and by
// this layer in the same run; ratio = xlrd time / our time.
void BM_LoadAgainstXlrd(benchmark::State& state) {
    Fixture& f = fixture();
    const QString script = QStringLiteral("import sys, time, xlrd\n"
                                          "t = time.perf_counter()\n"
                                          "b = xlrd.open_workbook(sys.argv[1])\n"
                                          "print(time.perf_counter() - t)\n");
    // Only the last iteration's values survive to feed the counters below.
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        xls::Workbook wb;
        if (!wb.load(f.path).ok) state.SkipWithError("load failed");
        // Our load is timed by our own clock and reported through SetIterationTime, so the xlrd
        // child's run does not count as iteration time.
        ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        QProcess p;
        // The script times only open_workbook inside Python, so interpreter start and imports stay
        // out of the xlrd figure.
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, f.path});
        // 300000 ms allows the child five minutes.
        if (!p.waitForFinished(300000) || p.exitCode() != 0) state.SkipWithError("xlrd failed");
        theirs = p.readAllStandardOutput().trimmed().toDouble();
        state.SetIterationTime(ours);
    }
    state.counters["ours_ms"] = ours * 1000;
    state.counters["xlrd_ms"] = theirs * 1000;
    // For example, xlrd at 1.2 s against ours at 0.08 s gives a ratio of 15. A zero time of ours
    // gives 0 rather than dividing by zero.
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0;
}
// Manual time makes the reported time the value given to SetIterationTime. Three fixed iterations
// bound the cost of starting Python each time.
BENCHMARK(BM_LoadAgainstXlrd)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
