// The entry mask on a 10,000-record job: the Save of one record in input mode (checks, move of the
// waiting image, append, index rebuild, save) and a step to the next record in edit mode; the
// workbook's own save is measured beside them as the peer.
#include <benchmark/benchmark.h>

#include "maskjob.h"

namespace {

constexpr int kRecords = 10000;

using Fixture = benchjob::MaskJob;

Fixture& fixture() {
    static Fixture f(kRecords);
    return f;
}

// What the user typed for the next figure of plate T999 in quote "Bench 2024".
void fillMask(TMask& mask, int figure) {
    const std::pair<const char*, QString> values[] = {{"CultureComboBox", QStringLiteral("Hallstatt")},
                                                      {"CodeEdit", QStringLiteral("AT")},
                                                      {"FuOComboBox", QStringLiteral("Manching")},
                                                      {"SiteTypeComboBox", QStringLiteral("Cemetery")},
                                                      {"HauptTypComboBox", QStringLiteral("Fibula")},
                                                      {"AnzahlEdit", QStringLiteral("1")},
                                                      {"Prefix2ComboBox", QStringLiteral("T")},
                                                      {"Tafel2Edit", QStringLiteral("999")},
                                                      {"Abb1Edit", QString::number(figure)},
                                                      {"ZitatEdit", QStringLiteral("Bench 2024")},
                                                      {"BearbeiterEdit", QStringLiteral("anna")},
                                                      {"ChargeEdit", QStringLiteral("01")},
                                                      {"KomplexEdit", QStringLiteral("12")},
                                                      {"KomplexAlphaEdit", QStringLiteral("a")},
                                                      {"ArchSexComboBox", QStringLiteral("female")},
                                                      {"AnthSexComboBox", QStringLiteral("female")}};
    for (const auto& [control, value] : values)
        mask.controls[QString::fromLatin1(control)].text = value;
}

// The peer: one save of the whole workbook.
void BM_SaveExcelFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state)
        f.store->xls.SaveExcelFile();
}
BENCHMARK(BM_SaveExcelFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// Save in input mode: a waiting PNG becomes the next figure's image and row.
void BM_SaveInputMode(benchmark::State& state) {
    Fixture& f = fixture();
    TMask& m = *f.mask;
    m.EntryMode = 0;
    int figure = 1;
    const QString waiting = f.s().TempDir + QStringLiteral("ImageObject0001_00.png");
    for (auto _ : state) {
        state.PauseTiming();
        f.picture.save(waiting, "PNG");
        fillMask(*f.mask, figure++);
        const std::uint32_t before = f.store->xls.RecordCount;
        state.ResumeTiming();
        m.SaveButtonClick(*f.hooks);
        if (f.store->xls.RecordCount != before + 1) state.SkipWithError("no row was appended");
    }
    state.counters["records"] = double(f.store->xls.RecordCount);
}
BENCHMARK(BM_SaveInputMode)->Unit(benchmark::kMillisecond)->Iterations(20);

// A step to the next record in edit mode: read, image lookup, controls, buttons.
void BM_EditModeNextRecord(benchmark::State& state) {
    Fixture& f = fixture();
    TMask& m = *f.mask;
    m.EditRadioButtonClick();
    m.FirstButtonClick();
    for (auto _ : state) {
        if (f.store->xls.RecordPosition >= f.store->xls.RecordCount) {
            state.PauseTiming();
            m.FirstButtonClick();
            state.ResumeTiming();
        }
        m.ForeButtonClick();
    }
    state.counters["position"] = double(f.store->xls.RecordPosition);
}
BENCHMARK(BM_EditModeNextRecord)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
