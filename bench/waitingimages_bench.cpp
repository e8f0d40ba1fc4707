// The entry mask with many waiting images (250 and 2,000 cut-outs in the temporary folder, named
// as the analyzer's Separate names them, each with its label strip): from the Input Mode item to
// the mask shown and painted with the first waiting image, and from "Edit Temp" to the editor of
// waiting images shown and its first screen of pictures there, with an empty and with a filled
// thumbnail cache; for each the GUI thread's longest stall, as browser_bench measures it; then two
// reorders of all the images in the editor, with the GUI thread's longest stall during each.
//
//   waitingimages_bench [count ...]   counts of waiting images (default 250 2000); the cut-outs
//                                     are made once in build/bench/waiting2000
//
// A timing program, not Google Benchmark: it drives the program's event loop. The figures go on
// the issue; nothing here is asserted.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "common/commondata.h"
#include "platform/dialogs/messages.h"
#include "platform/imaging/imageio.h"
#include "platform/settings/settings.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"

namespace {

constexpr int kPool = 2000;   // cut-outs made once, copied into each program's temporary folder
constexpr int kPerPlate = 12; // the cut-outs of one plate page
constexpr int kRecords = 200;

// A cut-out as Separate writes it: a figure on white, 600 to 1,800 pixels a side, grey or colour.
QImage cutOut(int n) {
    std::mt19937 rng(static_cast<unsigned>(n) * 104729u + 3u);
    std::uniform_int_distribution<int> side(600, 1800), tone(30, 220);
    const int w = side(rng), h = side(rng);
    const bool colour = n % 4 == 0;
    QImage img(w, h, colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4));
    const int t = tone(rng);
    p.setBrush(colour ? QColor(t, (t * 5) % 256, 255 - t) : QColor(t, t, t));
    p.drawEllipse(w / 8, h / 8, w * 3 / 4, h * 3 / 4);
    for (int i = 0; i < 40; ++i) { // hatching, as drawn finds have it
        const int x = w / 8 + (i * w) / 60;
        p.drawLine(x, h / 4, x + w / 10, h * 3 / 4);
    }
    p.end();
    return img;
}

// The label strip beside a cut-out: a 1-bit number.
QImage labelStrip(int n) {
    QImage img(160, 60, QImage::Format_Mono);
    img.fill(1);
    QPainter p(&img);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(n));
    return img;
}

// The name Separate gives the k-th cut-out of a plate (1-based) and the plate's scan name.
QString separateName(int n) {
    const int plate = n / kPerPlate + 1, object = n % kPerPlate + 1;
    return QStringLiteral("T%1ImageObject%2_00")
        .arg(plate, 3, 10, QLatin1Char('0'))
        .arg(object, 4, 10, QLatin1Char('0'));
}

bool makePool(const QString& folder) {
    QDir().mkpath(folder);
    if (QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).size() >= kPool) return true;
    std::printf("making %d cut-outs in %s ...\n", kPool, qPrintable(folder));
    std::fflush(stdout);
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int n = next++; n < kPool; n = next++) {
                const QString stem = folder + u'/' + separateName(n);
                imaging::IOParams p;
                p.dpiX = p.dpiY = 600;
                if (!imaging::writeImageFile(stem + ".tif", labelStrip(n), p).ok ||
                    !imaging::writeImageFile(stem + ".png", cutOut(n), p).ok)
                    ok = false;
            }
        });
    for (std::thread& w : workers)
        w.join();
    return ok;
}

class NoDesktop : public ShellServices {
public:
    QString chooseFile(const FileChoice&) override { return {}; }
    bool openDocument(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
};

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

// The program on a small job, count waiting images in its temporary folder (copied from the pool,
// the first count of them by name), in work mode Automatic so that the label strips are shown.
struct Program {
    QTemporaryDir tmp;
    std::unique_ptr<settings::Store> registry;
    CountedMessages messages;
    NoDesktop shell;
    std::unique_ptr<QuillanorEntryApp> app;

    Program(const QString& pool, int count) {
        qputenv("HOME", tmp.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (tmp.path() + QStringLiteral("/cache")).toLocal8Bit());
        registry = std::make_unique<settings::Store>(tmp.path() + QStringLiteral("/registry"));
        const QString job = tmp.path() + QStringLiteral("/job.xls");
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
        JobStore& store = app->store();
        store.settings.WorkMode = wmAutomatic;
        store.jobs.CurrentJob.ExcelFileName = job;
        store.xls.OpenExcelFile();
        for (int n = 1; n <= kRecords; ++n) {
            DATASET rec;
            rec.Field[1] = QStringLiteral("Awaren");
            rec.Field[35] = QString::number(n);
            rec.Field[37] = QString::number(n / 12 + 1);
            rec.Field[39] = QStringLiteral("T");
            rec.Field[40] = QString::number(n % 12 + 1);
            store.xls.WriteDataSet(std::uint32_t(n), 1, rec);
        }
        store.xls.UpdateIndex();
        store.xls.SaveExcelFile();
        const QString temp = store.settings.TempDir;
        for (int n = 0; n < count; ++n)
            for (const char* ext : {".png", ".tif"})
                QFile::copy(pool + u'/' + separateName(n) + QLatin1String(ext),
                            temp + separateName(n) + QLatin1String(ext));
        app->show();
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The longest time the GUI thread did not come back to its event loop, from a timer that should
// fire every 5 ms, less the time it was ready but waited for a core (/proc/thread-self/schedstat:
// other programs on a shared core), which this program does not answer for.
class StallWatch {
public:
    StallWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        worst_ = worstQueued_ = 0;
        clock_.start();
        last_ = 0; // what runs before the first tick counts too
        lastQueued_ = queued();
        timer_.start();
    }
    // Counts the time since the last tick as well: a stall still going on when the watch is read.
    void tick() {
        const qint64 now = clock_.nsecsElapsed(), q = queued();
        if (now - last_ > worst_) {
            worst_ = now - last_;
            worstQueued_ = q - lastQueued_;
        }
        last_ = now;
        lastQueued_ = q;
    }
    double worstMs() const { return worst_ / 1e6; }
    double worstQueuedMs() const { return worstQueued_ / 1e6; }

private:
    static qint64 queued() {
        long long ran = 0, waited = 0;
        if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(f, "%lld %lld", &ran, &waited) != 2) waited = 0;
            std::fclose(f);
        }
        return waited;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, lastQueued_ = 0, worst_ = 0, worstQueued_ = 0;
};

// Sleeps in the event loop, as the program does, for ms (the watch's timer wakes it every 5 ms).
void live(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

struct Run {
    double inputShownMs = 0, inputStallMs = 0, inputQueuedMs = 0;
    double editShownMs = 0, editFirstScreenMs = -1, editCpuMs = 0, editStallMs = 0, editQueuedMs = 0;
    int listed = 0, cells = 0;
};

// One entry into input mode, "Edit Temp" in it, and out again. The thumbnail cache lies in cache.
Run enterAndEditTemp(Program& p, const QString& cache) {
    Run run;
    TMaskWindow& mask = *p.app->mask().window();
    StallWatch watch;
    QElapsedTimer clock;
    QTimer::singleShot(0, &mask, [&] {
        mask.repaint();
        run.inputShownMs = clock.nsecsElapsed() / 1e6;
        live(300); // the mask as the user meets it
        watch.tick();
        run.inputStallMs = watch.worstMs();
        run.inputQueuedMs = watch.worstQueuedMs();
        run.listed = int(p.app->mask().core().TempImageFiles.size());

        TEditImagesInTemp& editor = *mask.EditImagesInTemp;
        editor.setThumbnailCache(cache);
        watch.start();
        clock.restart();
        const double cpu0 = cpuSeconds();
        mask.control<QPushButton>(QStringLiteral("EditTempButton1"))->click();
        editor.repaint();
        run.editShownMs = clock.nsecsElapsed() / 1e6;
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (editor.ImageEnMView1->picturesInViewShown()) {
                run.editFirstScreenMs = clock.nsecsElapsed() / 1e6;
                run.editCpuMs = (cpuSeconds() - cpu0) * 1e3;
                break;
            }
        }
        live(300);
        watch.tick();
        run.editStallMs = watch.worstMs();
        run.editQueuedMs = watch.worstQueuedMs();
        run.cells = editor.ImageEnMView1->count();
        editor.close();
        mask.control<QPushButton>(QStringLiteral("ExitButton"))->click();
    });
    watch.start();
    clock.start();
    p.app->mainForm().menuItem(QStringLiteral("InputMode2"))->trigger();
    return run;
}

// A reorder in the editor: the last image dragged in front of the first, every image then moved to
// its new position's name, twice: first from the names Separate gave to the editor's names, then
// once more among the editor's names, where each image takes the name of the one after it (a ring
// of them all). From the end of the drag to the mask's list of waiting images made again, with the
// GUI thread's longest stall meanwhile. At the end: the images keep their new names.
void reorderAll(Program& p, const QString& cache) {
    TMaskWindow& mask = *p.app->mask().window();
    QTimer::singleShot(0, &mask, [&] {
        TEditImagesInTemp& editor = *mask.EditImagesInTemp;
        editor.setThumbnailCache(cache);
        mask.control<QPushButton>(QStringLiteral("EditTempButton1"))->click();
        live(300);
        TImageEnMView& view = *editor.ImageEnMView1;
        for (const char* what : {"to the editor's names", "among the editor's names"}) {
            StallWatch watch;
            watch.start();
            QElapsedTimer clock;
            clock.start();
            view.setSelection({view.count() - 1});
            view.ImageEnView1DragDrop(view.cellRect(0).center());
            view.ImageEnView1EndDrag();
            while (editor.reordering())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const double ms = clock.nsecsElapsed() / 1e6;
            watch.tick();
            std::printf("  a reorder of all %d (the last in front of the first, %s): %.0f ms, the GUI "
                        "thread's longest stall %.1f ms, not waiting for a core %.1f ms\n",
                        view.count(), what, ms, watch.worstMs(), watch.worstMs() - watch.worstQueuedMs());
            std::fflush(stdout);
            live(300);
        }
        editor.close();
        mask.control<QPushButton>(QStringLiteral("ExitButton"))->click();
    });
    p.app->mainForm().menuItem(QStringLiteral("InputMode2"))->trigger();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double least(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

void report(const char* what, int count, const std::vector<Run>& runs) {
    std::vector<double> inShown, inStall, inOwn, edShown, edFirst, edCpu, edStall, edOwn;
    for (const Run& r : runs) {
        inShown.push_back(r.inputShownMs);
        inStall.push_back(r.inputStallMs);
        inOwn.push_back(r.inputStallMs - r.inputQueuedMs);
        edShown.push_back(r.editShownMs);
        edFirst.push_back(r.editFirstScreenMs);
        edCpu.push_back(r.editCpuMs);
        edStall.push_back(r.editStallMs);
        edOwn.push_back(r.editStallMs - r.editQueuedMs);
    }
    std::printf("%d waiting images (%d listed, %d in the editor), %s, %zu runs (min / median):\n", count,
                runs.empty() ? 0 : runs[0].listed, runs.empty() ? 0 : runs[0].cells, what, runs.size());
    std::printf("  Input Mode: mask shown %.0f / %.0f ms; GUI thread's longest stall %.1f / %.1f ms, not "
                "waiting for a core %.1f / %.1f ms; goal: shown <= 500 ms, stall <= 100 ms\n",
                least(inShown), median(inShown), least(inStall), median(inStall), least(inOwn),
                median(inOwn));
    std::printf("  Edit Temp: editor shown %.0f / %.0f ms, its first screen of pictures %.0f / %.0f ms "
                "(CPU of the process %.0f / %.0f ms); GUI thread's longest stall %.1f / %.1f ms, not "
                "waiting for a core %.1f / %.1f ms; goal: shown <= 500 ms, stall <= 100 ms\n",
                least(edShown), median(edShown), least(edFirst), median(edFirst), least(edCpu), median(edCpu),
                least(edStall), median(edStall), least(edOwn), median(edOwn));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString pool = QDir::cleanPath(QStringLiteral(QE_ROOT_DIR "/../bench/waiting2000"));
    if (!makePool(pool)) {
        std::fprintf(stderr, "could not make the cut-outs\n");
        return 1;
    }
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::clamp(std::atoi(argv[i]), 1, kPool));
    if (counts.empty()) counts = {250, 2000};
    std::printf("cores this process may use: %d\n", QThread::idealThreadCount());
    const int runs = std::max(3, qEnvironmentVariableIntValue("QE_BENCH_REPETITIONS"));
    for (const int count : counts) {
        Program program(pool, count);
        // Each cold run with a thumbnail cache of its own that starts empty, then again from those.
        std::vector<QTemporaryDir> caches(static_cast<size_t>(runs));
        std::vector<Run> cold, warm;
        for (QTemporaryDir& c : caches)
            cold.push_back(enterAndEditTemp(program, c.filePath(QStringLiteral("thumbnails"))));
        report("empty thumbnail cache", count, cold);
        for (QTemporaryDir& c : caches)
            warm.push_back(enterAndEditTemp(program, c.filePath(QStringLiteral("thumbnails"))));
        report("filled thumbnail cache", count, warm);
        reorderAll(program, caches.front().filePath(QStringLiteral("thumbnails")));
        if (program.messages.shown > 0) std::printf("  (%d messages were shown)\n", program.messages.shown);
    }
    return 0;
}
