// The entry mask in the program on a 10,000-record job: from the Input Mode item to the mask shown
// and painted with the first of its waiting images; beside it, the opening of the job alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "common/commondata.h"
#include "platform/dialogs/messages.h"
#include "platform/imaging/imageio.h"
#include "platform/settings/settings.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/app/startupqe.h"

namespace {

constexpr int kRecords = 10000;
constexpr int kWaitingImages = 12;

class NoDesktop : public ShellServices {
public:
    QString chooseFile(const FileChoice&) override { return {}; }
    bool openDocument(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
};

// Answers every message with its first button and counts them.
class CountedMessages : public dialogs::Messages {
public:
    int shown = 0;

protected:
    dialogs::Button present(const dialogs::Message& m) override {
        ++shown;
        qWarning("%s", qPrintable(m.text));
        return dialogs::closedAnswer(m.buttons);
    }
};

// A job of kRecords records shaped like real entries, written with the program's own store.
void writeJob(JobStore& store, const QString& file) {
    store.jobs.CurrentJob.ExcelFileName = file;
    store.xls.OpenExcelFile();
    static const char16_t* const quotes[] = {u"Müller 1999",   u"Öztürk 2004",      u"Andersson 1987",
                                             u"van Dijk 2011", u"Łukasiewicz 1975", u"Smith 2018"};
    static const char16_t* const sites[] = {u"Hallstatt-Salzberg", u"Dürrnberg", u"Manching",
                                            u"Heuneburg",          u"Závist",    u"Stična"};
    std::mt19937 random(19980712);
    for (int n = 1; n <= kRecords; ++n) {
        DATASET rec;
        auto& f = rec.Field;
        f[1] = QStringLiteral("Awaren");
        f[4] = QStringLiteral("Fibula");
        f[25] = QStringLiteral("Cemetery");
        f[26] = QStringLiteral("AT");
        f[28] = QString::fromUtf16(sites[random() % 6]);
        f[29] = QString::number(random() % 900 + 1);
        f[35] = QString::number(n);
        f[36] = QStringLiteral("1");
        f[37] = QString::number(random() % 300 + 1);
        f[39] = QStringLiteral("T");
        f[40] = QString::number(random() % 40 + 1);
        f[53] = QString::fromUtf16(quotes[random() % 6]);
        f[54] = QStringLiteral("Bea");
        f[55] = QString::number(random() % 20 + 1);
        for (int k = 13; k <= 24; ++k)
            f[std::size_t(k)] = QStringLiteral("text %1 of record %2").arg(k).arg(n % 97);
        store.xls.WriteDataSet(std::uint32_t(n), 1, rec);
    }
    store.xls.UpdateIndex();
    store.xls.SaveExcelFile();
}

struct Program {
    QTemporaryDir tmp;
    std::unique_ptr<settings::Store> registry;
    CountedMessages messages;
    NoDesktop shell;
    std::unique_ptr<QuillanorEntryApp> app;

    Program() {
        qputenv("HOME", tmp.path().toLocal8Bit());
        registry = std::make_unique<settings::Store>(tmp.path() + QStringLiteral("/registry"));
        const QString job = tmp.path() + QStringLiteral("/job10000.xls");
        registry->writeString(regkeys::params(), QStringLiteral("ImagePath"),
                              tmp.path() + QStringLiteral("/images"));
        registry->writeString(regkeys::params(), QStringLiteral("ProjectName"), QStringLiteral("Awaren"));
        registry->writeString(regkeys::config(), QStringLiteral("PictureNameMode"),
                              QStringLiteral("FlatEntry"));
        registry->writeString(regkeys::jobs(), QStringLiteral("JobsNumber"), QStringLiteral("1"));
        registry->writeString(regkeys::job(1), QStringLiteral("ExcelFileName"), job);
        registry->sync();
        StartupEnvironment env;
        env.registry = registry.get();
        env.messages = &messages;
        env.shell = &shell;
        env.programFile = QStringLiteral(QE_ROOT_DIR "/Programm/QuillanorEntry");
        env.locale = QLocale(QLocale::English);
        env.dataFolder = tmp.path() + QStringLiteral("/data");
        app = std::make_unique<QuillanorEntryApp>(env);
        writeJob(app->store(), job);
        // Cut-outs waiting in the temporary folder, as the analyzer leaves them.
        QImage cut(420, 310, QImage::Format_RGB32);
        cut.fill(qRgb(150, 110, 60));
        for (int i = 1; i <= kWaitingImages; ++i)
            imaging::writeImageFile(
                app->store().settings.TempDir +
                    QStringLiteral("ImageObjectT007%1.png").arg(i, 4, 10, QLatin1Char('0')),
                cut, imaging::IOParams{});
        app->show();
    }
};

// Made at the first benchmark, freed before the application object.
std::unique_ptr<Program> theProgram;
Program& program() {
    if (!theProgram) theProgram = std::make_unique<Program>();
    return *theProgram;
}

void BM_InputModeShowsTheMask(benchmark::State& state) {
    Program& p = program();
    TMaskWindow& mask = *p.app->mask().window();
    for (auto _ : state) {
        QElapsedTimer clock;
        double shown = 0;
        QTimer::singleShot(0, &mask, [&] {
            mask.repaint();
            shown = double(clock.nsecsElapsed()) / 1e9;
            mask.control<QPushButton>(QStringLiteral("ExitButton"))->click();
        });
        clock.start();
        p.app->mainForm().menuItem(QStringLiteral("InputMode2"))->trigger();
        state.SetIterationTime(shown);
    }
    state.counters["records"] = double(p.app->store().xls.RecordCount);
    state.counters["waiting"] = double(p.app->mask().core().TempImageFiles.size());
    state.counters["messages"] = double(p.messages.shown);
}
BENCHMARK(BM_InputModeShowsTheMask)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: opening the same job's workbook, the largest step of the road.
void BM_OpenJobAlone(benchmark::State& state) {
    Program& p = program();
    for (auto _ : state)
        p.app->store().xls.OpenExcelFile();
    state.counters["records"] = double(p.app->store().xls.RecordCount);
}
BENCHMARK(BM_OpenJobAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theProgram.reset();
    return 0;
}
