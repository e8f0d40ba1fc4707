// The entry mask on a 10,000-record job: the Save of one record in input mode (checks, move of the
// waiting image, append, index rebuild, save) and a step to the next record in edit mode; the
// workbook's own save is measured beside them as the peer.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "common/commondata.h"
#include "platform/dialogs/messages.h"
#include "platform/settings/settings.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/store/jobstore.h"

namespace {

constexpr int kRecords = 10000;

class QuietMessages : public MessageDialogs, public dialogs::Messages {
public:
    MsgDlgButton MessageDlg(const QString& text, MsgDlgType, MsgDlgButtons) override {
        qWarning("%s", qPrintable(text));
        return mbOK;
    }

protected:
    dialogs::Button present(const dialogs::Message& m) override {
        qWarning("%s", qPrintable(m.text));
        return dialogs::closedAnswer(m.buttons);
    }
};

// Stands in for the mask until the mask exists.
class NoMask : public MaskHooks {
public:
    bool FindImageOfDataSet(const DATASET&) override { return false; }
    void AutoIncrementFiguresGesamt() override {}
    void ShowStatusText(int, int, const QString&) override {}
    void ShowSitesCount(int) override {}
    PlateToOpen GetPlateToOpen() const override { return {}; }
    void SetPlateToOpen(const PlateToOpen&) override {}
};

class QuietViews : public MaskImageViews {
public:
    void ShowMaskImage(const QString&) override {}
    void ShowObjectLabel(const QString&) override {}
    void ShowComplexLabel(const QString&) override {}
    void ClearImageViews() override {}
};

class CancelDialog : public ExistingImageDialog {
public:
    ExistingImageAnswer AskImageAlreadyExists(const QString& caption, const QString&) override {
        qWarning("unexpected: %s", qPrintable(caption));
        return ExistingImageAnswer::Cancel;
    }
};

// A store with the shipped Params, a job of kRecords records shaped like real entries (a few
// quotes, co-workers and sites, many plates and figures, 30 columns filled) with their images
// in the FlatEntry layout, and the mask on it with the program's hooks.
struct Fixture {
    QTemporaryDir tmp;
    settings::Store registry{tmp.path() + QStringLiteral("/settings")};
    QuietMessages messages;
    NoMask noMask;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<TMask> mask;
    QuietViews views;
    CancelDialog dialog;
    std::unique_ptr<MaskSaveHooks> hooks;
    QString file;
    QImage picture{320, 240, QImage::Format_RGB32};

    Fixture() {
        qputenv("HOME", tmp.path().toLocal8Bit());
        MainDataDir = tmp.path() + QStringLiteral("/data/");
        store = std::make_unique<JobStore>(registry, noMask, messages);
        ProgramSettings& s = store->settings;
        s.ProgramFile = QStringLiteral(QE_ROOT_DIR "/Programm/QuillanorEntry");
        s.ReadParamsFromRegistry();
        s.Params.ImagePath = tmp.path() + QStringLiteral("/images");
        s.Config.PictureNameMode = s.Config.LastFoundPictureNameMode = pnmFlatEntry;
        store->LoadFieldMappings();
        s.SetupPaths();
        file = tmp.path() + QStringLiteral("/job10000.xls");
        store->jobs.CurrentJob.ExcelFileName = file;
        store->xls.OpenExcelFile();
        fill();
        store->xls.SaveExcelFile();
        store->xls.OpenExcelFile(); // as the user finds it: opened from its file
        mask = std::make_unique<TMask>(*store, messages);
        store->setMask(*mask);
        s.Params.ProjectName = QStringLiteral("Hallstatt");
        mask->FormCreate(); // the reference data: thesaurus, typology, sites, as the program has them
        mask->FillMaskControls();
        hooks = std::make_unique<MaskSaveHooks>(*mask, views, dialog);
        picture.fill(Qt::darkYellow);
    }

    void fill() {
        static const char16_t* const quotes[] = {u"Müller 1999",   u"Öztürk 2004",      u"Andersson 1987",
                                                 u"van Dijk 2011", u"Łukasiewicz 1975", u"Smith 2018",
                                                 u"Ågren 1993"};
        static const char16_t* const workers[] = {u"anna", u"bob", u"Çelik"};
        static const char16_t* const sites[] = {u"Hallstatt-Salzberg", u"Dürrnberg", u"Manching",
                                                u"Heuneburg",          u"Závist",    u"Stična",
                                                u"Biskupin",           u"Haithabu"};
        std::mt19937 random(20130305);
        TXLSForm& x = store->xls;
        for (int n = 1; n <= kRecords; ++n) {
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
            f[54] = QString::fromUtf16(workers[random() % 3]);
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
            if (n % 10 != 0) { // every tenth image is missing, as the error walk finds them
                QString folder = s().Params.ImagePath + u'/' + f[54] + u'/' +
                                 PadWithZeros(f[55], 2) + u'/' + f[53] + u'/';
                QDir().mkpath(folder);
                QFile image(folder + QStringLiteral("T%1%2.%3.gif")
                                         .arg(f[37].toInt(), 3, 10, QLatin1Char('0'))
                                         .arg(f[38])
                                         .arg(f[40].toInt(), 2, 10, QLatin1Char('0')));
                image.open(QIODevice::WriteOnly);
                image.write("GIF89a");
            }
        }
        x.UpdateIndex();
    }
    ProgramSettings& s() { return store->settings; }

    // What the user typed for the next figure of plate T999 in quote "Bench 2024".
    void fillMask(int figure) {
        const std::pair<const char*, QString> values[] = {
            {"CultureComboBox", QStringLiteral("Hallstatt")}, {"CodeEdit", QStringLiteral("AT")},
            {"FuOComboBox", QStringLiteral("Manching")},       {"SiteTypeComboBox", QStringLiteral("Cemetery")},
            {"HauptTypComboBox", QStringLiteral("Fibula")},    {"AnzahlEdit", QStringLiteral("1")},
            {"Prefix2ComboBox", QStringLiteral("T")},          {"Tafel2Edit", QStringLiteral("999")},
            {"Abb1Edit", QString::number(figure)},             {"ZitatEdit", QStringLiteral("Bench 2024")},
            {"BearbeiterEdit", QStringLiteral("anna")},        {"ChargeEdit", QStringLiteral("01")},
            {"KomplexEdit", QStringLiteral("12")},             {"KomplexAlphaEdit", QStringLiteral("a")},
            {"ArchSexComboBox", QStringLiteral("female")},     {"AnthSexComboBox", QStringLiteral("female")}};
        for (const auto& [control, value] : values)
            mask->controls[QString::fromLatin1(control)].text = value;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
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
        f.fillMask(figure++);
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
