// Timing program of the workbook layer on job workbooks of 10,000 and 65,535 records: a save
// beside the write floor (the same bytes written, flushed to disk and renamed), the peak memory of
// a load beside the file's size, and a load beside python3-xlrd on the same file. Every figure is
// measured as the program runs and with GLIBC_TUNABLES=glibc.malloc.hugetlb=1, each in processes of
// its own. Run it on one core: taskset -c N build/bench/bench/xls_job_bench [runs]
// (xls_job_bench --make ROWS FILE writes such a job, to profile with).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "platform/files/files.h"
#include "platform/xls/workbook.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the steady clock, in milliseconds, so changes to the system clock do not move it.
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The process's CPU time in milliseconds (all its threads; the kernel's share of a write included).
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Both parts are converted to milliseconds: 2 s and 500,000,000 ns give 2500 ms.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU time of one step.
struct Timer {
    // The members read the clocks when a Timer is built, so declaring one starts it. Assigning a
    // fresh Timer() restarts both clocks, as childSave does between its two steps.
    Clock::time_point wall = Clock::now();
    double cpu = cpuMs();
    double wallMs() const { return msSince(wall); }
    double cpuMsSince() const { return cpuMs() - cpu; }
};

// Records as users enter them: a few cultures, sites, co-workers and quotes; many plates, figures and
// measures; a description and an inventory number of their own; texts in several scripts.
xls::Workbook makeJob(int records) {
    static const char16_t* const cultures[] = {u"Hallstatt",           u"Latène",      u"Urnenfelderzeit",
                                               u"Römische Kaiserzeit", u"Bandkeramik", u"Wikingerzeit",
                                               u"Κυκλαδικός",          u"Trypillia"};
    static const char16_t* const objects[] = {u"Fibel",   u"Nadel",       u"Gefäß",       u"Schale",
                                              u"Kamm",    u"Armring",     u"Perle",       u"Messer",
                                              u"Axt",     u"Spinnwirtel", u"Gürtelhaken", u"Lanzenspitze",
                                              u"Schwert", u"Halsring",    u"Glasperle"};
    static const char16_t* const sites[] = {
        u"Hallstatt-Salzberg", u"Dürrnberg", u"Manching", u"Heuneburg", u"Závist", u"Stična",
        u"Biskupin",           u"Haithabu",  u"Knossos",  u"Βεργίνα"};
    static const char16_t* const quotes[] = {u"Müller 1999",   u"Öztürk 2004",      u"Andersson 1987",
                                             u"van Dijk 2011", u"Łukasiewicz 1975", u"Smith 2018",
                                             u"Ågren 1993",    u"Петров 1968",      u"山田 2001"};
    static const char16_t* const words[] = {
        u"Randscherbe",  u"mit",     u"Kammstrich", u"verziert", u"Bronze",     u"grün",         u"patiniert",
        u"Bruchkante",   u"alt",     u"Öse",        u"Bügel",    u"profiliert", u"fragmentiert", u"Ritzlinie",
        u"Fingertupfen", u"Graphit", u"poliert",    u"ελληνικό", u"обломок"};
    // A fixed seed makes every run build the same job, so file sizes and timings compare between
    // runs.
    std::mt19937 random(20240305);
    // Each call takes the next random value modulo the list's length and returns that entry as a
    // QString.
    auto pick = [&](auto& list) { return QString::fromUtf16(list[random() % std::size(list)]); };
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Data"));
    xls::Sheet& s = wb.sheet(0);
    for (int c = 0; c < 89; ++c)
        s.setText(0, c, QStringLiteral("Feld %1").arg(c + 1));
    for (int r = 1; r <= records; ++r) {
        s.setText(r, 0, pick(cultures));
        s.setText(r, 3, pick(objects));
        // The type text is a number from 0 to 59 plus a letter from a to e, e.g. "Typ 12c".
        s.setText(r, 4,
                  QStringLiteral("Typ %1%2").arg(random() % 60).arg(QChar(char16_t(u'a' + random() % 5))));
        // Each of columns 6 to 10 gets a value three times in four, from 0.0 to 1999.9 in steps of
        // 0.1. The other cells stay empty, so rows are sparse.
        for (int c = 6; c <= 10; ++c)
            if (random() % 4) s.setNumber(r, c, (random() % 20000) / 10.0);
        // Column 11 is filled two times in three, with values from 0 to 99.999.
        if (random() % 3) s.setNumber(r, 11, (random() % 100000) / 1000.0);
        QString description;
        // n is drawn once, giving 4 to 17 words, each followed by a space. The row number appended
        // after them makes every description distinct.
        for (int w = 0, n = 4 + random() % 14; w < n; ++w)
            description += pick(words) + u' ';
        description += QString::number(r);
        s.setText(r, 21, description);
        // A year from 1950 to 2019 plus the row number, e.g. "Inv. 1987/42".
        s.setText(r, 17, QStringLiteral("Inv. %1/%2").arg(1950 + random() % 70).arg(r));
        s.setText(r, 24, QStringLiteral("Gräberfeld"));
        s.setText(r, 27, pick(sites));
        s.setInteger(r, 28, random() % 900 + 1);
        if (random() % 5 == 0) s.setText(r, 29, QStringLiteral("a"));
        s.setInteger(r, 34, r);
        s.setInteger(r, 35, 1 + random() % 3);
        s.setInteger(r, 36, random() % 300 + 1);
        s.setText(r, 38, QStringLiteral("T"));
        s.setInteger(r, 39, random() % 40 + 1);
        s.setText(r, 44, QStringLiteral("Bronze"));
        s.setText(r, 48, QStringLiteral("Österreich"));
        s.setText(r, 52, pick(quotes));
        s.setText(r, 53, QStringLiteral("anna"));
        s.setInteger(r, 54, random() % 20 + 1);
        // Day, month and year zero-padded, e.g. "07.03.2011", with years from 2005 to 2019.
        s.setText(r, 55,
                  QStringLiteral("%1.%2.%3")
                      .arg(random() % 28 + 1, 2, 10, QLatin1Char('0'))
                      .arg(random() % 12 + 1, 2, 10, QLatin1Char('0'))
                      .arg(2005 + random() % 15));
        // A zero-padded time, hours 00 to 23, minutes and seconds 00 to 59.
        s.setText(r, 56,
                  QStringLiteral("%1:%2:%3")
                      .arg(random() % 24, 2, 10, QLatin1Char('0'))
                      .arg(random() % 60, 2, 10, QLatin1Char('0'))
                      .arg(random() % 60, 2, 10, QLatin1Char('0')));
        // The 1e-9 * r term makes each row's value differ even when the random millionths repeat.
        s.setNumber(r, 57, 47.0 + (random() % 1000000) / 1e6 + 1e-9 * r);
        s.setNumber(r, 58, 13.0 + (random() % 1000000) / 1e6 + 1e-9 * r);
    }
    if (!wb.addSheet(QStringLiteral("Indices")).ok || !wb.addSheet(QStringLiteral("OrphanImages")).ok)
        std::abort();
    // The second sheet gets 1 to records in column 0 of rows 1 to records.
    for (int r = 1; r <= records; ++r)
        wb.sheet(1).setInteger(r, 0, r);
    return wb;
}

struct Stats {
    double min = 0, median = 0;
};

// The vector is taken by value, so sorting leaves the caller's copy alone. It needs at least one
// value. For an even count the median is the upper middle: four values give index 2.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

long statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

// Page faults of this process so far (each costs microseconds on a virtual machine's fresh memory).
long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// ---- Children: one measurement each, printed as numbers on stdout.

// Saves of the job beside writes of the same bytes (flushed, renamed), taken in turn.
int childSave(const QString& file, int runs) {
    // The job is loaded, and then serialized once outside the timing. That gives the floor exactly
    // the bytes a save writes.
    xls::Workbook wb;
    if (!wb.load(file).ok) return 2;
    QByteArray bytes;
    if (!wb.toBytes(bytes).ok) return 2;
    const QString dir = QFileInfo(file).absolutePath();
    std::vector<double> save, floor, saveCpu, floorCpu;
    // Save and floor alternate within each run, so both meet similar disk and cache conditions.
    for (int i = 0; i < runs; ++i) {
        Timer t;
        if (!wb.save(dir + QStringLiteral("/saved.xls")).ok) return 3;
        save.push_back(t.wallMs());
        saveCpu.push_back(t.cpuMsSince());
        t = Timer();
        if (!files::writeAtomic(dir + QStringLiteral("/floor.xls"), bytes)) return 3;
        floor.push_back(t.wallMs());
        floorCpu.push_back(t.cpuMsSince());
    }
    // The output is four lines of space-separated values, in the order save, floor, saveCpu,
    // floorCpu, then the byte count on a fifth line. main reads out[0] to out[4] in this order.
    for (const auto* list : {&save, &floor, &saveCpu, &floorCpu}) {
        for (double v : *list)
            std::printf("%f ", v);
        std::printf("\n");
    }
    std::printf("%lld\n", static_cast<long long>(bytes.size()));
    return 0;
}

// The peak of one load above what the process held before it, in kilobytes.
int childLoadPeak(const QString& file) {
    {
        // A small workbook is serialized and loaded first, so the layer's one-time setup happens
        // before the baseline and is freed when the block ends.
        xls::Workbook warm = xls::Workbook::createEmpty(QStringLiteral("x")); // the layer's statics
        QByteArray b;
        if (!warm.toBytes(b).ok || !warm.loadFromBytes(b).ok) return 2;
    }
    // On Linux, writing 5 here resets VmHWM to the current resident size. VmHWM after the load
    // minus before is therefore the load's own peak growth.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
    const long before = statusKb("VmRSS:");
    const long faults = minorFaults();
    xls::Workbook wb;
    const Timer t;
    if (!wb.load(file).ok) return 2;
    const double ms = t.wallMs(), cpu = t.cpuMsSince();
    // One line: peak growth in KB, resident growth kept after the load in KB, wall ms, CPU ms, and
    // minor faults. The parent reads fields 0, 2, 3 and 4.
    std::printf("%ld %ld %f %f %ld\n", statusKb("VmHWM:") - before, statusKb("VmRSS:") - before, ms, cpu,
                minorFaults() - faults);
    return 0;
}

// ---- The parent: files, children, figures.

struct Figures {
    Stats save, floor, saveCpu, floorCpu;
    qint64 bytes = 0;
};

// The child is this same executable, so its arguments select the --save or --load branch of main.
// Removing GLIBC_TUNABLES keeps an inherited setting out of the plain set. Any failed child ends
// the whole program with status 1.
QStringList runChild(const QStringList& args, bool hugetlb) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (hugetlb)
        env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.hugetlb=1"));
    else
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), args);
    // -1 waits without a time limit.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(args.join(u' ')));
        std::exit(1);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

std::vector<double> numbers(const QString& line) {
    std::vector<double> v;
    // A piece that does not parse becomes 0.
    for (const QString& n : line.split(u' ', Qt::SkipEmptyParts))
        v.push_back(n.toDouble());
    return v;
}

// xlrd's wall and CPU time in seconds.
std::vector<double> xlrdSeconds(const QString& file, bool hugetlb) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (hugetlb)
        env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.hugetlb=1"));
    else
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, time, xlrd\n"
                            "t, c = time.perf_counter(), time.process_time()\n"
                            "b = xlrd.open_workbook(sys.argv[1])\n"
                            "print(time.perf_counter() - t, "
                            "time.process_time() - c)\n"),
             file});
    // A failed xlrd run yields -1 for both figures, which then appear as negative times rather
    // than stopping the run.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) return {-1, -1};
    // The script prints wall time then CPU time, so the caller takes the first and last values.
    return numbers(QString::fromUtf8(p.readAllStandardOutput().trimmed()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child process is this binary started by runChild with --save or --load.
    if (args.size() >= 3 && args[1] == QLatin1String("--save"))
        return childSave(args[2], args.value(3).toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("--load")) return childLoadPeak(args[2]);
    // A job of that many rows for profiling: --make ROWS FILE
    if (args.size() >= 4 && args[1] == QLatin1String("--make"))
        return makeJob(args[2].toInt() - 1).save(args[3]).ok ? 0 : 1;
    // A missing or non-numeric argument parses as 0, and the count never falls below 3.
    const int runs = std::max(3, args.value(1).toInt());

    // The jobs lie on the disk that holds the build, as a user's jobs lie on theirs.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/xls-job-bench-XXXXXX"));
    const int sizes[] = {10000, 65535};
    QString files[2];
    for (int i = 0; i < 2; ++i) {
        files[i] = dir.filePath(QStringLiteral("job%1.xls").arg(sizes[i]));
        // 65,535 rows: a header and 65,534 records.
        if (!makeJob(sizes[i] - 1).save(files[i]).ok) return 1;
        std::printf("job of %d rows: %.2f MB\n", sizes[i], QFileInfo(files[i]).size() / 1e6);
    }
    // The whole measurement is repeated for children without and with the huge-page tunable. The
    // parent's own environment is unchanged.
    for (bool hugetlb : {false, true}) {
        std::printf("\n== %s\n", hugetlb ? "GLIBC_TUNABLES=glibc.malloc.hugetlb=1" : "as the program runs");
        Figures f[2];
        for (int i = 0; i < 2; ++i) {
            // One child process performs all runs of the save for one file.
            const QStringList out =
                runChild({QStringLiteral("--save"), files[i], QString::number(runs)}, hugetlb);
            f[i].save = stats(numbers(out[0]));
            f[i].floor = stats(numbers(out[1]));
            f[i].saveCpu = stats(numbers(out[2]));
            f[i].floorCpu = stats(numbers(out[3]));
            f[i].bytes = out[4].toLongLong();
            // "%*s" with width 29 and an empty string pads the CPU line to align under the wall
            // figures.
            std::printf(
                "save of %5d rows (%lld bytes): wall min %7.1f median %7.1f ms, floor min %7.1f median %7.1f "
                "ms, "
                "save/floor (medians) %.2f (goal <= 3)\n"
                "  %*s CPU  min %7.1f median %7.1f ms, floor min %7.1f median %7.1f ms, save/floor (medians) "
                "%.2f\n",
                sizes[i], static_cast<long long>(f[i].bytes), f[i].save.min, f[i].save.median, f[i].floor.min,
                f[i].floor.median, f[i].save.median / f[i].floor.median, 29, "", f[i].saveCpu.min,
                f[i].saveCpu.median, f[i].floorCpu.min, f[i].floorCpu.median,
                f[i].saveCpu.median / f[i].floorCpu.median);
        }
        // Dividing the growth in save time by the growth in bytes shows how the time scales per
        // byte. For example, bytes 6.5 times larger and a median 7.8 times longer give 1.2.
        const double bytesRatio = double(f[1].bytes) / double(f[0].bytes);
        std::printf("save(65,535)/save(10,000): wall min %.2f median %.2f, CPU min %.2f median %.2f; bytes "
                    "%.2f; wall (medians) over the bytes %.2f, CPU %.2f (goal <= 1.3)\n",
                    f[1].save.min / f[0].save.min, f[1].save.median / f[0].save.median,
                    f[1].saveCpu.min / f[0].saveCpu.min, f[1].saveCpu.median / f[0].saveCpu.median,
                    bytesRatio, f[1].save.median / f[0].save.median / bytesRatio,
                    f[1].saveCpu.median / f[0].saveCpu.median / bytesRatio);

        // Loads in fresh processes, as a job opens after the program starts, beside python3-xlrd in its
        // own fresh process.
        for (int i = 0; i < 2; ++i) {
            std::vector<double> peak, ms, cpu, faults, xlrd, xlrdCpu;
            // Each load runs in a fresh child whose heap has served nothing before, followed by a
            // fresh xlrd process.
            for (int k = 0; k < runs; ++k) {
                const std::vector<double> v =
                    numbers(runChild({QStringLiteral("--load"), files[i]}, hugetlb)[0]);
                // The peak is given in KB and divided by 1024 to get MB.
                peak.push_back(v[0] / 1024.0);
                ms.push_back(v[2]);
                cpu.push_back(v[3]);
                faults.push_back(v[4]);
                const std::vector<double> x = xlrdSeconds(files[i], hugetlb);
                xlrd.push_back(x[0] * 1000);
                xlrdCpu.push_back(x.back() * 1000);
            }
            // The size is in MiB to match the peak's units, unlike the MB (1e6) printed when the
            // files are made.
            const double fileMb = QFileInfo(files[i]).size() / 1048576.0;
            const Stats p = stats(peak), t = stats(ms), c = stats(cpu), pf = stats(faults), x = stats(xlrd),
                        xc = stats(xlrdCpu);
            std::printf(
                "load of %5d rows: peak above the process before it min %.1f median %.1f MB = %.2f times "
                "the file's %.1f MB (goal <= 2 at 65,535)\n"
                "  ours wall min %.1f median %.1f ms, CPU min %.1f median %.1f ms, page faults %.0f;\n"
                "  xlrd wall min %.0f median %.0f ms, CPU min %.0f median %.0f ms;\n"
                "  xlrd/ours (medians) wall %.1f, CPU %.1f (goal >= 15)\n",
                sizes[i], p.min, p.median, p.median / fileMb, fileMb, t.min, t.median, c.min, c.median,
                pf.median, x.min, x.median, xc.min, xc.median, x.median / t.median, xc.median / c.median);
        }
    }

    // These loads run in the parent, whose heap already served makeJob and the saves, in contrast
    // with the fresh children above.
    std::printf("\n== loads again in this process, whose heap served loads before\n");
    for (int i = 0; i < 2; ++i) {
        std::vector<double> ours, oursCpu;
        for (int k = 0; k < runs; ++k) {
            xls::Workbook wb;
            const Timer t;
            if (!wb.load(files[i]).ok) return 1;
            ours.push_back(t.wallMs());
            oursCpu.push_back(t.cpuMsSince());
        }
        const Stats o = stats(ours), oc = stats(oursCpu);
        std::printf("load of %5d rows: wall min %.1f median %.1f ms, CPU min %.1f median %.1f ms\n", sizes[i],
                    o.min, o.median, oc.min, oc.median);
    }
    return 0;
}
