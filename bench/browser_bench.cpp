// The image browser on a folder of 2,000 scans (300-dpi A4 pages: 1-bit TIFF, grey PNG and colour
// JPEG), under the offscreen platform: the first screen of thumbnails with an empty and with a filled
// shared cache, how long the GUI thread was ever blocked, how busy the cores were, and scrolling.
//
//   browser_bench [folder]    the scans are made in the folder (default build/bench/scans2000) once
//
// A timing program, not Google Benchmark: it drives the window's event loop. The figures go on the
// issue; nothing here is asserted.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
// every 5 ms, and how much of that time the thread itself ran (the rest it waited for a core, which
// a busy machine's scheduler decides, not this program).
class BlockWatch {
public:
    BlockWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = threadCpu();
            if (now - last_ > worst_) {
                worst_ = now - last_;
                worstAt_ = last_;
                worstCpu_ = cpu - lastCpu_;
            }
            if (cpu - lastCpu_ > worstRunning_) worstRunning_ = cpu - lastCpu_;
            if (now - last_ > 50'000'000) ++over50_;
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void start() {
        worst_ = worstCpu_ = worstRunning_ = 0;
        over50_ = 0;
        last_ = 0; // what runs before the first tick counts too
        clock_.start();
        lastCpu_ = threadCpu();
        timer_.start();
    }
    double worstMs() const { return worst_ / 1e6; }
    double worstAtMs() const { return worstAt_ / 1e6; }
    double worstCpuMs() const { return worstCpu_ / 1e6; }
    // The most the GUI thread itself ran between two ticks.
    double worstRunningMs() const { return worstRunning_ / 1e6; }
    int over50() const { return over50_; }

private:
    static qint64 threadCpu() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, lastCpu_ = 0;
    qint64 worst_ = 0, worstAt_ = 0, worstCpu_ = 0, worstRunning_ = 0;
    int over50_ = 0;
};

// The items whose cells lie in the list's viewport.
std::vector<QModelIndex> visibleItems(const TBrowseQuillanor1& b) {
    std::vector<QModelIndex> shown;
    const QRect area = b.fileList->viewport()->rect();
    for (int r = 0; r < b.files->rowCount(); ++r) {
        const QModelIndex i = b.files->index(r, 0);
        if (b.fileList->visualRect(i).intersects(area)) shown.push_back(i);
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
    double allMs = -1;
    double worstBlockMs = 0;
    double worstBlockAtMs = 0;
    double worstBlockCpuMs = 0;
    double worstRunningMs = 0;
    int over50 = 0;
    double browseMs = 0;
    double coresBusy = 0;
    int visible = 0;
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
    TBrowseQuillanor1 browser(env, messages, prompts);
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
    QDeadlineTimer deadline(600000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto shown = visibleItems(browser);
        if (run.firstScreenMs < 0 && browser.files->rowCount() >= kScans && !shown.empty() &&
            allThumbnailed(shown)) {
            run.firstScreenMs = clock.nsecsElapsed() / 1e6;
            run.visible = int(shown.size());
            if (!waitForAll) break;
        }
        if (waitForAll && run.firstScreenMs >= 0 && browser.thumbnailLoader->pending() == 0) {
            run.allMs = clock.nsecsElapsed() / 1e6;
            break;
        }
    }
    run.worstBlockMs = watch.worstMs();
    run.worstBlockAtMs = watch.worstAtMs();
    run.worstBlockCpuMs = watch.worstCpuMs();
    run.worstRunningMs = watch.worstRunningMs();
    run.over50 = watch.over50();
    run.coresBusy = (cpuSeconds() - cpu0) / (clock.nsecsElapsed() / 1e9);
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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    BlockWatch watch;
    watch.start();
    QScrollBar* bar = browser.fileList->verticalScrollBar();
    int pages = 0, complete = 0;
    for (int at = 0; at <= bar->maximum(); at += bar->pageStep()) {
        bar->setValue(at);
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++pages;
        complete += allThumbnailed(visibleItems(browser)) ? 1 : 0;
        while (step.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("scrolling (a page every 150 ms): %d of %d pages fully thumbnailed within 100 ms; GUI "
                "blocked at most %.1f ms\n",
                complete, pages, watch.worstMs());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QE_ROOT_DIR "/../bench/scans2000");
    if (!makeScans(QDir::cleanPath(folder))) {
        std::fprintf(stderr, "could not make the scans\n");
        return 1;
    }
    QTemporaryDir cacheHome;
    const QString cache = cacheHome.filePath(QStringLiteral("thumbnails"));
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    const Run cold = openFolder(QDir::cleanPath(folder), cache, true);
    std::printf(
        "empty cache: first screen (%d thumbnails) %.0f ms, all %d thumbnails %.0f ms, cores busy %.2f\n",
        cold.visible, cold.firstScreenMs, kScans, cold.allMs, cold.coresBusy);
    std::printf("  GUI thread: longest stall %.1f ms at %.0f ms (it ran %.1f ms of it), longest run without "
                "returning to its loop %.1f ms, stalls over 50 ms: %d; the listing took %.0f ms\n",
                cold.worstBlockMs, cold.worstBlockAtMs, cold.worstBlockCpuMs, cold.worstRunningMs,
                cold.over50, cold.browseMs);
    const Run warm = openFolder(QDir::cleanPath(folder), cache, false);
    std::printf(
        "filled cache: first screen (%d thumbnails) %.0f ms, GUI longest stall %.1f ms (it ran %.1f ms)\n",
        warm.visible, warm.firstScreenMs, warm.worstBlockMs, warm.worstBlockCpuMs);
    scrollThrough(QDir::cleanPath(folder), cache);
    return 0;
}
