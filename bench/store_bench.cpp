// The job store with a 10,000-record job and a nearly full one (65,530 records, which the appends
// fill to the sheet's last row): opening, rebuilding the sort indices, appending a record.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/commondata.h"
#include "platform/settings/settings.h"
#include "quillanorentry/store/jobstore.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kFullRecords = 65530;

class QuietMask : public MaskHooks {
public:
    bool FindImageOfDataSet(const DATASET&) override { return true; }
    void AutoIncrementFiguresGesamt() override {}
    void ShowStatusText(int, int, const QString&) override {}
    void ShowSitesCount(int) override {}
    PlateToOpen GetPlateToOpen() const override { return {}; }
    void SetPlateToOpen(const PlateToOpen&) override {}
};

class QuietMessages : public MessageDialogs {
public:
    MsgDlgButton MessageDlg(const QString& text, MsgDlgType, MsgDlgButtons) override {
        qWarning("%s", qPrintable(text));
        return mbOK;
    }
};

// The resident memory of the process in bytes.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 : 0;
}

// A store on temporary settings with the shipped Params, and a job of `records` records shaped
// like real entries: a few quotes, co-workers and sites, many plates and figures, 30 columns filled.
struct Fixture {
    int records;
    QTemporaryDir tmp;
    settings::Store registry{tmp.path() + QStringLiteral("/settings")};
    QuietMask mask;
    QuietMessages messages;
    std::unique_ptr<JobStore> store;
    QString file;

    explicit Fixture(int count) : records(count) {
        // The program's temporary folder lies on "the drive" of the image folder: the home folder
        // is made the temporary one, so that it lies there.
        qputenv("HOME", tmp.path().toLocal8Bit());
        MainDataDir = tmp.path() + QStringLiteral("/data/");
        store = std::make_unique<JobStore>(registry, mask, messages);
        store->settings.ProgramFile = QStringLiteral(QE_ROOT_DIR "/Programm/QuillanorEntry");
        store->settings.ReadParamsFromRegistry();
        store->settings.Params.ImagePath = tmp.path() + QStringLiteral("/images");
        store->LoadFieldMappings();
        file = tmp.path() + QStringLiteral("/job%1.xls").arg(records);
        store->jobs.CurrentJob.ExcelFileName = file;
        store->xls.OpenExcelFile(); // created from the header template
        fill();
        store->xls.SaveExcelFile();
    }

    void fill() {
        static const char16_t* const quotes[] = {u"Müller 1999",   u"Öztürk 2004",      u"Andersson 1987",
                                                 u"van Dijk 2011", u"Łukasiewicz 1975", u"Smith 2018",
                                                 u"Ågren 1993"};
        static const char16_t* const workers[] = {u"anna", u"bob", u"Çelik", u""};
        static const char16_t* const sites[] = {u"Hallstatt-Salzberg", u"Dürrnberg", u"Manching",
                                                u"Heuneburg",          u"Závist",    u"Stična",
                                                u"Biskupin",           u"Haithabu"};
        std::mt19937 random(20130305);
        TXLSForm& x = store->xls;
        for (int n = 1; n <= records; ++n) {
            DATASET rec;
            auto& f = rec.Field;
            f[1] = QStringLiteral("Hallstatt");
            f[4] = QStringLiteral("Fibula");
            f[5] = QStringLiteral("Bow fibula");
            f[25] = QStringLiteral("Cemetery");
            f[26] = QStringLiteral("AT");
            f[27] = QStringLiteral("Upper Austria");
            f[28] = QString::fromUtf16(sites[random() % 8]);
            f[29] = QString::number(random() % 900 + 1);
            f[30] = random() % 5 == 0 ? QStringLiteral("a") : QString();
            f[31] = QStringLiteral("female");
            f[35] = QString::number(n);
            f[36] = QStringLiteral("1");
            f[37] = QString::number(random() % 300 + 1);
            f[38] = random() % 10 == 0 ? QStringLiteral("b") : QString();
            f[39] = QStringLiteral("T");
            f[40] = QString::number(random() % 40 + 1);
            f[45] = QStringLiteral("Bronze");
            f[49] = QStringLiteral("Austria");
            f[53] = QString::fromUtf16(quotes[random() % 7]);
            f[54] = QString::fromUtf16(workers[random() % 4]);
            f[55] = QString::number(random() % 20 + 1);
            f[56] = QStringLiteral("%1.%2.%3")
                        .arg(random() % 28 + 1, 2, 10, QLatin1Char('0'))
                        .arg(random() % 12 + 1, 2, 10, QLatin1Char('0'))
                        .arg(2005 + random() % 15);
            f[57] = QStringLiteral("%1:%2:%3")
                        .arg(random() % 24, 2, 10, QLatin1Char('0'))
                        .arg(random() % 60, 2, 10, QLatin1Char('0'))
                        .arg(random() % 60, 2, 10, QLatin1Char('0'));
            for (int k = 13; k <= 24; ++k)
                f[std::size_t(k)] = QStringLiteral("text %1 of record %2").arg(k).arg(n % 97);
            x.WriteDataSet(std::uint32_t(n), 1, rec);
        }
        x.UpdateIndex();
    }
};

Fixture& fixture(int records) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    std::unique_ptr<Fixture>& f = made[records];
    if (!f) f = std::make_unique<Fixture>(records);
    return *f;
}

void BM_OpenJob(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state)
        f.store->xls.OpenExcelFile();
    state.counters["records"] = double(f.store->xls.RecordCount);
    // The whole process with the job open: an upper bound of what the open job holds.
    state.counters["process_MB"] = residentBytes() / 1e6;
}
BENCHMARK(BM_OpenJob)->Arg(kRecords)->Arg(kFullRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SortAllIndices(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    f.store->xls.OpenExcelFile();
    for (auto _ : state)
        f.store->xls.SortAllIndices();
    state.counters["records"] = double(f.store->xls.SortRowCount);
}
BENCHMARK(BM_SortAllIndices)->Arg(kRecords)->Arg(kFullRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

// One order alone, as a sort button rebuilds it.
void BM_SortRowsByQuoteByComplex(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    f.store->xls.OpenExcelFile();
    for (auto _ : state)
        f.store->xls.SortRowsByQuoteByComplex();
}
BENCHMARK(BM_SortRowsByQuoteByComplex)
    ->Arg(kRecords)
    ->Arg(kFullRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SaveExcelFile(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    f.store->xls.OpenExcelFile();
    for (auto _ : state)
        f.store->xls.SaveExcelFile();
}
BENCHMARK(BM_SaveExcelFile)->Arg(kRecords)->Arg(kFullRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

// The input-mode save: the record written as a new last row, the indices rebuilt, the workbook saved.
void BM_AppendRecord(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    TXLSForm& x = f.store->xls;
    x.OpenExcelFile();
    DATASET rec = f.store->records.ActualDataSet;
    rec.Field[53] = QStringLiteral("Müller 1999");
    rec.Field[40] = QStringLiteral("41");
    for (auto _ : state) {
        x.RecordCount += 1;
        x.CurrentRow = x.RecordCount;
        rec.Field[35] = QString::number(x.RecordCount);
        x.WriteDataSet(x.CurrentRow, 1, rec);
        x.SortAllIndices();
        f.store->records.ChangeFlags[0] = true;
        x.SaveExcelFile();
    }
    state.counters["records"] = double(x.RecordCount);
}
BENCHMARK(BM_AppendRecord)->Arg(kRecords)->Arg(kFullRecords)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
