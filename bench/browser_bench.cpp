// The image browser on a folder of 2,000 scans (300-dpi A4 pages: 1-bit TIFF, grey PNG and colour
// JPEG), under the offscreen platform: the first screen of thumbnails with an empty and with a filled
// shared cache, how long the GUI thread was ever blocked, how busy the cores were, and scrolling.
//
//   browser_bench [folder]    the scans are made in the folder (default build/bench/scans2000) once
//   QE_BENCH_FIRST_SCREEN_ONLY=1 leaves out the whole folder and the scrolling (minutes on one core)
//
// A timing program, not Google Benchmark: it drives the window's event loop. The figures go on the
// issue; nothing here is asserted.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include <random>
#include <thread>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"

using editor::TBrowseQuillanor1;

namespace {

constexpr int kScans = 2000;
constexpr int kPageW = 2480, kPageH = 3508; // A4 at 300 dpi

// A plate page: white, a frame, figures of varying size and grey, label strips. Varies by its number.
QImage plate(int n, bool colour) {
    QImage img(kPageW, kPageH, QImage::Format_RGB32);
    img.fill(Qt::white);
    std::mt19937 rng(static_cast<unsigned>(n) * 7919u + 17u);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(150, 200, kPageW - 300, kPageH - 400);
    std::uniform_int_distribution<int> pos(250, 2000), size(80, 420), tone(20, 200);
    const int figures = 6 + n % 9;
    for (int i = 0; i < figures; ++i) {
        const int x = pos(rng), y = pos(rng) + 600, s = size(rng);
        const int t = tone(rng);
        p.setBrush(colour ? QColor(t, (t * 3) % 256, 255 - t) : QColor(t, t, t));
        p.setPen(QPen(Qt::black, 3));
        if (i % 3 == 0)
            p.drawEllipse(x, y, s, s * 3 / 2);
        else
            p.drawRoundedRect(x, y, s * 3 / 2, s, 20, 20);
        p.fillRect(x, y + s * 3 / 2 + 20, 90, 40, Qt::black); // a label
    }
    p.end();
    return img;
}

QImage monochrome(const QImage& page) {
    return page.convertToFormat(QImage::Format_Grayscale8)
        .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

bool makeScans(const QString& folder) {
    QDir().mkpath(folder);
    if (QDir(folder).entryList(QDir::Files).size() >= kScans) return true;
    std::printf("making %d scans in %s ...\n", kScans, qPrintable(folder));
    std::fflush(stdout);
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int n = next++; n < kScans; n = next++) {
                imaging::IOParams p;
                p.dpiX = p.dpiY = 300;
                QString name = folder + QStringLiteral("/Taf%1").arg(n, 4, 10, QLatin1Char('0'));
                bool done = false;
                switch (n % 3) {
                case 0:
                    p.tiffCompression = imaging::TiffCompression::CcittG4;
                    done = imaging::writeImageFile(name + ".tif", monochrome(plate(n, false)), p).ok;
                    break;
                case 1:
                    done = imaging::writeImageFile(
                               name + ".png", plate(n, false).convertToFormat(QImage::Format_Grayscale8), p)
                               .ok;
                    break;
                default:
                    p.jpegQuality = 85;
                    done = imaging::writeImageFile(name + ".jpg", plate(n, true), p).ok;
                    break;
                }
                if (!done) ok = false;
            }
        });
    for (std::thread& w : workers)
        w.join();
    return ok;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The longest time the GUI thread did not come back to its event loop, from a timer that should fire
// every 5 ms, split by the scheduler's own account of the thread (/proc/thread-self/schedstat): how
// long it ran, how long it was ready but waited for a core (other programs on a shared core), and the
// rest, when it slept on something (a lock, the disk): the part this program answers for.
class BlockWatch {
public:
    BlockWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const Sched s = sched();
            const qint64 gap = now - last_, ran = s.ran - lastSched_.ran,
                         queued = s.queued - lastSched_.queued;
            const qint64 slept = std::max<qint64>(0, gap - ran - queued);
            if (gap > worst_) {
                worst_ = gap;
                worstAt_ = last_;
                worstCpu_ = ran;
                worstQueued_ = queued;
            }
            worstRunning_ = std::max(worstRunning_, ran);
            worstSlept_ = std::max(worstSlept_, slept);
            if (gap > 50'000'000) ++over50_;
            if (gap - queued > 50'000'000) ++over50Own_;
            last_ = now;
            lastSched_ = s;
        });
    }
    void start() {
        worst_ = worstCpu_ = worstQueued_ = worstRunning_ = worstSlept_ = 0;
        over50_ = over50Own_ = 0;
        last_ = 0; // what runs before the first tick counts too
        clock_.start();
        lastSched_ = sched();
        timer_.start();
    }
    double worstMs() const { return worst_ / 1e6; }
    double worstAtMs() const { return worstAt_ / 1e6; }
    double worstCpuMs() const { return worstCpu_ / 1e6; }
    double worstQueuedMs() const { return worstQueued_ / 1e6; }
    // The most the GUI thread itself ran between two ticks.
    double worstRunningMs() const { return worstRunning_ / 1e6; }
    // The longest the GUI thread slept between two ticks beyond the timer's own wait.
    double worstSleptMs() const { return worstSlept_ / 1e6; }
    int over50() const { return over50_; }
    // Stalls over 50 ms without the time the thread was ready and waited for a core.
    int over50Own() const { return over50Own_; }

private:
    struct Sched {
        qint64 ran = 0, queued = 0;
    };
    static Sched sched() {
        Sched s;
        if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
            long long ran = 0, queued = 0;
            if (std::fscanf(f, "%lld %lld", &ran, &queued) == 2) s = Sched{ran, queued};
            std::fclose(f);
        }
        return s;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    Sched lastSched_;
    qint64 worst_ = 0, worstAt_ = 0, worstCpu_ = 0, worstQueued_ = 0, worstRunning_ = 0, worstSlept_ = 0;
    int over50_ = 0, over50Own_ = 0;
};

// The items whose cells lie in the list's viewport: the list lays them out in order, so the search
// ends at the first item below the viewport once some were in it (the polling stays cheap beside
// the window's own work).
std::vector<QModelIndex> visibleItems(const TBrowseQuillanor1& b) {
    std::vector<QModelIndex> shown;
    const QRect area = b.fileList->viewport()->rect();
    const QModelIndex top = b.fileList->indexAt(QPoint(1, 1));
    for (int r = top.isValid() ? top.row() : 0; r < b.files->rowCount(); ++r) {
        const QModelIndex i = b.files->index(r, 0);
        const QRect cell = b.fileList->visualRect(i);
        if (cell.intersects(area))
            shown.push_back(i);
        else if (!shown.empty() && cell.top() > area.bottom())
            break;
    }
    return shown;
}

bool allThumbnailed(const std::vector<QModelIndex>& items) {
    for (const QModelIndex& i : items)
        if (i.data(Qt::DecorationRole).userType() != QMetaType::QPixmap) return false;
    return true;
}

struct Run {
    double firstScreenMs = -1;
    double firstScreenCpuMs = -1; // the process, all threads
    int made = 0;                 // thumbnails delivered when the run ended
    double allMs = -1;
    double worstBlockMs = 0;
    double worstBlockAtMs = 0;
    double worstBlockCpuMs = 0;
    double worstBlockQueuedMs = 0;
    double worstRunningMs = 0;
    double worstSleptMs = 0;
    int over50 = 0;
    int over50Own = 0;
    double browseMs = 0;
    double coresBusy = 0;
    int visible = 0;
    double closeMs = 0;   // the window closed (hidden) while its workers make thumbnails
    double destroyMs = 0; // the window destroyed after that
};

Run openFolder(const QString& folder, const QString& cache, bool waitForAll) {
    dialogs::ScriptedMessages messages;
    struct NoPrompts : editor::EditorPrompts {
        QString saveFileName(QWidget*, const QString&, const QString&, const QString&,
                             const QString&) override {
            return {};
        }
        QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&, bool) override {
            return {};
        }
        bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
    } prompts;
    TBrowseQuillanor1::Environment env;
    env.thumbnailCache = cache;
    auto window = std::make_unique<TBrowseQuillanor1>(env, messages, prompts);
    TBrowseQuillanor1& browser = *window;
    browser.resize(1028, 746);
    browser.show();
    QCoreApplication::processEvents();
    BlockWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = cpuSeconds();
    browser.BrowseFolder(folder);
    Run run;
    run.browseMs = clock.nsecsElapsed() / 1e6;
    // All of a folder on one core takes minutes: the run ends after this long at most.
    QDeadlineTimer deadline(waitForAll ? 240000 : 60000);
    int delivered = 0;
    QObject::connect(browser.thumbnailLoader, &editor::ThumbnailLoader::thumbnailReady, &browser,
                     [&delivered] { ++delivered; });
    while (!deadline.hasExpired()) {
        // Sleeps until something happens, as the program's own event loop does (the watch's timer
        // wakes it every 5 ms at least); a loop that never slept would take the core from the workers.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const auto shown = visibleItems(browser);
        if (run.firstScreenMs < 0 && browser.files->rowCount() >= kScans && !shown.empty() &&
            allThumbnailed(shown)) {
            run.firstScreenMs = clock.nsecsElapsed() / 1e6;
            run.firstScreenCpuMs = (cpuSeconds() - cpu0) * 1e3;
            run.visible = int(shown.size());
            if (!waitForAll) break;
        }
        if (waitForAll && run.firstScreenMs >= 0 && browser.thumbnailLoader->pending() == 0) {
            run.allMs = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    run.made = delivered;
    run.worstBlockMs = watch.worstMs();
    run.worstBlockAtMs = watch.worstAtMs();
    run.worstBlockCpuMs = watch.worstCpuMs();
    run.worstBlockQueuedMs = watch.worstQueuedMs();
    run.worstRunningMs = watch.worstRunningMs();
    run.worstSleptMs = watch.worstSleptMs();
    run.over50 = watch.over50();
    run.over50Own = watch.over50Own();
    run.coresBusy = (cpuSeconds() - cpu0) / (clock.nsecsElapsed() / 1e9);
    // Closed and then destroyed while the workers are still busy with the rest of the folder.
    QElapsedTimer closing;
    closing.start();
    browser.close();
    run.closeMs = closing.nsecsElapsed() / 1e6;
    closing.restart();
    window.reset();
    run.destroyMs = closing.nsecsElapsed() / 1e6;
    return run;
}

// Scrolls through the whole list a page every 50 ms once the cache is filled; counts the pages whose
// thumbnails were all there 100 ms after the page was shown.
void scrollThrough(const QString& folder, const QString& cache) {
    dialogs::ScriptedMessages messages;
    struct NoPrompts : editor::EditorPrompts {
        QString saveFileName(QWidget*, const QString&, const QString&, const QString&,
                             const QString&) override {
            return {};
        }
        QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&, bool) override {
            return {};
        }
        bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
    } prompts;
    TBrowseQuillanor1::Environment env;
    env.thumbnailCache = cache;
    TBrowseQuillanor1 browser(env, messages, prompts);
    browser.resize(1028, 746);
    browser.show();
    browser.BrowseFolder(folder);
    QDeadlineTimer ready(30000);
    while (browser.files->rowCount() < kScans && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    BlockWatch watch;
    watch.start();
    QScrollBar* bar = browser.fileList->verticalScrollBar();
    int pages = 0, complete = 0;
    for (int at = 0; at <= bar->maximum(); at += bar->pageStep()) {
        bar->setValue(at);
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ++pages;
        complete += allThumbnailed(visibleItems(browser)) ? 1 : 0;
        while (step.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    std::printf("scrolling (a page every 150 ms): %d of %d pages fully thumbnailed within 100 ms; GUI "
                "blocked at most %.1f ms (%.1f ms of it waiting for a core), stalls over 50 ms: %d (%d "
                "without the wait "
                "for a core)\n",
                complete, pages, watch.worstMs(), watch.worstQueuedMs(), watch.over50(), watch.over50Own());
}

} // namespace

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void printRuns(const char* what, const std::vector<Run>& runs) {
    std::vector<double> wall, cpu, stall, own, closed, destroyed;
    for (const Run& r : runs) {
        closed.push_back(r.closeMs);
        destroyed.push_back(r.destroyMs);
        wall.push_back(r.firstScreenMs);
        cpu.push_back(r.firstScreenCpuMs);
        stall.push_back(r.worstBlockMs);
        own.push_back(r.worstBlockMs - r.worstBlockQueuedMs);
    }
    std::printf(
        "%s, first screen (%d thumbnails), %zu runs: wall %.0f / %.0f ms, CPU (process) %.0f / %.0f ms "
        "(min / median); goal <= 1000 ms\n",
        what, runs.empty() ? 0 : runs[0].visible, runs.size(), *std::min_element(wall.begin(), wall.end()),
        median(wall), *std::min_element(cpu.begin(), cpu.end()), median(cpu));
    std::printf(
        "  GUI thread's longest stall: %.1f / %.1f ms, of it not waiting for a core %.1f / %.1f ms (min / "
        "median); goal <= 50 ms\n",
        *std::min_element(stall.begin(), stall.end()), median(stall),
        *std::min_element(own.begin(), own.end()), median(own));
    std::printf("  closing the window right after: %.1f / %.1f ms, destroying it then: %.1f / %.1f ms (min / "
                "median)\n",
                *std::min_element(closed.begin(), closed.end()), median(closed),
                *std::min_element(destroyed.begin(), destroyed.end()), median(destroyed));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        std::printf(
            "  run %zu: %.0f ms wall, %.0f ms CPU; longest stall %.1f ms at %.0f ms (ran %.1f, waited for a "
            "core %.1f), longest sleep %.1f ms, longest run %.1f ms; stalls over 50 ms: %d (%d without the "
            "wait for a core); listing %.0f ms\n",
            i + 1, r.firstScreenMs, r.firstScreenCpuMs, r.worstBlockMs, r.worstBlockAtMs, r.worstBlockCpuMs,
            r.worstBlockQueuedMs, r.worstSleptMs, r.worstRunningMs, r.over50, r.over50Own, r.browseMs);
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QE_ROOT_DIR "/../bench/scans2000");
    if (!makeScans(QDir::cleanPath(folder))) {
        std::fprintf(stderr, "could not make the scans\n");
        return 1;
    }
    std::printf("cores: %u, of them this process may use: %d\n", std::thread::hardware_concurrency(),
                QThread::idealThreadCount());
    std::printf("thumbnail workers: %d\n", editor::ThumbnailLoader(nullptr).threadCount());
    std::fflush(stdout);
    const QString scans = QDir::cleanPath(folder);
    // The first screen, each run with a cache of its own that starts empty, then again from that cache.
    const int runs = std::max(3, qEnvironmentVariableIntValue("QE_BENCH_REPETITIONS"));
    std::vector<QTemporaryDir> caches(static_cast<size_t>(runs));
    std::vector<Run> cold, warm;
    for (QTemporaryDir& c : caches)
        cold.push_back(openFolder(scans, c.filePath(QStringLiteral("thumbnails")), false));
    printRuns("empty cache", cold);
    for (QTemporaryDir& c : caches)
        warm.push_back(openFolder(scans, c.filePath(QStringLiteral("thumbnails")), false));
    printRuns("filled cache", warm);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("QE_BENCH_FIRST_SCREEN_ONLY")) return 0;
    // The whole folder once, and scrolling through it from the filled cache.
    QTemporaryDir cacheHome;
    const QString cache = cacheHome.filePath(QStringLiteral("thumbnails"));
    const Run all = openFolder(scans, cache, true);
    std::printf(
        "empty cache, the whole folder: %d of %d thumbnails in %.0f ms (-1: not all within the run's "
        "limit), cores busy %.2f; GUI thread's longest stall %.1f ms (waited for a core %.1f ms), stalls "
        "over 50 ms: %d (%d without the wait for a core)\n",
        all.made, kScans, all.allMs, all.coresBusy, all.worstBlockMs, all.worstBlockQueuedMs, all.over50,
        all.over50Own);
    scrollThrough(scans, cache);
    return 0;
}
