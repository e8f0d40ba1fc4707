// Benchmarks of the analyzer window on a generated 600-dpi A4 plate saved as a 1-bit G4 TIFF: from
// opening the scan to the analysed page drawn, and repaints of the view with 300 objects at fit zoom
// and while scrolling at 100 %. Peers in the same run: libtiff decoding the same file into a buffer
// it keeps (in this process), and painting a pre-scaled page of the viewport's size. The first
// opening after start (its memory still fresh) is timed once and printed apart. Run on one core:
//   taskset -c N build/bench/bench/analyzerwindow_bench
// and once more with GLIBC_TUNABLES=glibc.malloc.hugetlb=1.
#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include "platform/dialogs/messages.h"
#include "platform/imaging/imageio.h"
#include "platform/xls/workbook.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/vectview/vectobjects.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

#include "benchsupport.h"

namespace {

using namespace analyzer;
using namespace analyzer::widgets;

QString word(LabelPosition p) {
    static const char* const kWords[] = {"All",        "Left",      "Right",      "Above",
                                         "Below",      "LeftAbove", "RightAbove", "LeftBelow",
                                         "RightBelow", "NoLabel",   "RightMiddle"};
    return QString::fromLatin1(kWords[int(p)]);
}

void writeParams(const QString& path, const AnalyzerParams& p) {
    const QStringList rows = {QString::number(p.MinArea),
                              "0",
                              "0",
                              "0",
                              QString::number(p.ComplexCharXMax),
                              QString::number(p.ComplexCharXMin),
                              QString::number(p.ComplexCharYMax),
                              QString::number(p.ComplexCharYMin),
                              word(p.ComplexLabelPosition),
                              word(p.ComplexLabelPosition2),
                              "False",
                              QString::number(p.CharBoxXMax),
                              QString::number(p.CharBoxYMax),
                              "0",
                              QString::number(p.JoinDistance),
                              QString::number(p.MaxRows),
                              QString::number(p.OCRCharXMax),
                              QString::number(p.OCRCharXMin),
                              QString::number(p.OCRCharYMax),
                              QString::number(p.OCRCharYMin),
                              word(p.LinkRule1),
                              word(p.LinkRule2),
                              word(p.LinkRule3),
                              "1",
                              "0"};
    xls::Workbook book = xls::Workbook::createEmpty("Params");
    for (int i = 0; i < rows.size(); ++i)
        book.sheet(0).setText(i + 1, 1, rows[i]);
    if (!book.save(path)) std::abort();
}

// The view painted as the window system would have it painted: into an image of its size.
void paintNow(TMainFormIA& w) {
    static QImage canvas;
    QWidget* viewport = w.ImageEnVect1->viewport();
    if (canvas.size() != viewport->size())
        canvas = QImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    viewport->render(&canvas);
    benchmark::DoNotOptimize(canvas.bits());
}

// The plate, its folders and a window that opens it; made once. The window is shown and painted once
// (empty), as the program shows it before a scan is opened.
struct Setup {
    QTemporaryDir dir;
    analyzertest::Plate plate;
    QString scan;
    AnalyzerSettings settings;
    dialogs::ScriptedMessages messages;
    std::unique_ptr<TMainFormIA> window;

    Setup() {
        analyzertest::PlateOptions o;
        o.dpi = 600;
        o.rows = 5;
        o.columns = 4;
        o.skewDegrees = 0.2;
        plate = analyzertest::makePlate(o);
        QDir(dir.path()).mkpath("Scans");
        QDir(dir.path()).mkpath("Temp");
        scan = dir.path() + "/Scans/Taf012a.tif";
        imaging::IOParams io;
        io.dpiX = io.dpiY = 600;
        io.tiffCompression = imaging::TiffCompression::CcittG4;
        if (!imaging::writeImageFile(scan, plate.mono(), io)) std::abort();
        writeParams(paramsFolderPath(dir.path() + "/Scans"), plate.params);
        settings.workMode = WorkMode::Automatic;
        settings.TempDir = dir.path() + "/Temp/";
        settings.ParamsDir = dir.path();
        AnalyzerEnvironment env;
        env.settings = [this] { return settings; };
        env.messages = &messages;
        window = std::make_unique<TMainFormIA>(env);
        window->show();
        window->setGeometry(0, 0, 1600, 1000);
        paintNow(*window);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

// Our reading of the scan: file, G4 decoding, the I/O record.
void BM_ReadScan(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        QImage image;
        imaging::IOParams params;
        imaging::readImageFile(s.scan, image, params);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_ReadScan)->Apply(benchsupport::honest);

// The peer of the reading: libtiff decoding the same file, strip by strip, into a buffer it keeps.
void BM_PeerLibtiffDecode(benchmark::State& state) {
    Setup& s = setup();
    std::vector<unsigned char> pixels;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(s.scan.toLocal8Bit().constData(), "r");
        if (!tif) {
            state.SkipWithError("libtiff cannot open the scan");
            return;
        }
        const tmsize_t strip = TIFFStripSize(tif);
        const tstrip_t strips = TIFFNumberOfStrips(tif);
        pixels.resize(std::size_t(strip) * strips);
        for (tstrip_t k = 0; k < strips; ++k)
            TIFFReadEncodedStrip(tif, k, pixels.data() + std::size_t(k) * std::size_t(strip), strip);
        TIFFClose(tif);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PeerLibtiffDecode)->Apply(benchsupport::honest);

void openAnalyseDraw(Setup& s) {
    TMainFormIA& w = *s.window;
    w.OpenScanInQuillanorImageAnalyzer(s.scan);
    w.AnalyzeButton1Click();
    paintNow(w);
}

// Open Scan (workbook, load, PrepareAnalyze), Analyze, and the view painted.
void BM_OpenScanToAnalysedPageDrawn(benchmark::State& state) {
    Setup& s = setup();
    TMainFormIA& w = *s.window;
    for (auto _ : state)
        openAnalyseDraw(s);
    state.counters["objects"] = w.ImageEnVect1->model().ObjectCount();
    state.counters["polygons"] = double(w.pipeline().lists.ImageObjectPolylines.count);
    state.counters["figures"] = double(s.plate.figures.size());
}
BENCHMARK(BM_OpenScanToAnalysedPageDrawn)->Apply(benchsupport::honest);

// 300 objects: boxes, polygons of 48 points and labels spread over the page.
void fillWith300Objects(TMainFormIA& w) {
    TImageEnVectModel& model = w.ImageEnVect1->model();
    model.RemoveAllObjects();
    const QSize page = w.ImageEnVect1->image().size();
    for (int i = 0; i < 300; ++i) {
        const int x = 100 + (i % 15) * (page.width() - 400) / 15;
        const int y = 100 + (i / 15) * (page.height() - 400) / 20;
        VectorObject o;
        if (i % 3 == 1) {
            o.kind = DrawKind::Polyline;
            o.myKind = MyObjKind::myiekImgObjPolygon;
            o.closed = true;
            o.penColor = 0xFF0000;
            o.penWidth = 4;
            o.solidBrush = true;
            o.brushColor = 0x0000FF;
            o.transparency = 40;
            for (int k = 0; k < 48; ++k) {
                const double a = k * 2 * M_PI / 48;
                o.points.push_back(QPoint(x + 120 + int(110 * std::cos(a)), y + 120 + int(90 * std::sin(a))));
            }
        } else {
            o.kind = DrawKind::Box;
            o.myKind = i % 3 ? MyObjKind::myiekOCRLabel : MyObjKind::myiekImgObj;
            o.left = x, o.top = y, o.right = x + (i % 3 ? 60 : 240), o.bottom = y + (i % 3 ? 40 : 200);
            o.penColor = 0x008000;
            o.solidBrush = true;
            o.brushColor = 0xFF0000;
            o.transparency = i % 3 ? 100 : 40;
            o.fontHeight = 18;
        }
        vectview::addVectorObject(model, o);
    }
}

void BM_RepaintAtFitWith300Objects(benchmark::State& state) {
    Setup& s = setup();
    TMainFormIA& w = *s.window;
    w.OpenScanInQuillanorImageAnalyzer(s.scan);
    fillWith300Objects(w);
    w.ZoomComboBox1Change("Fit");
    paintNow(w);
    for (auto _ : state)
        paintNow(w);
    state.counters["objects"] = w.ImageEnVect1->model().ObjectCount();
    state.counters["zoom"] = w.ImageEnVect1->zoom();
}
BENCHMARK(BM_RepaintAtFitWith300Objects)->Apply(benchsupport::honest);

// One step of a scroll at 100 % with the 300 objects, painted.
void BM_ScrollStepAt100With300Objects(benchmark::State& state) {
    Setup& s = setup();
    TMainFormIA& w = *s.window;
    w.OpenScanInQuillanorImageAnalyzer(s.scan);
    fillWith300Objects(w);
    w.ZoomComboBox1Change("100");
    QScrollBar* bar = w.ImageEnVect1->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((step++ * 40) % std::max(bar->maximum(), 1));
        paintNow(w);
    }
}
BENCHMARK(BM_ScrollStepAt100With300Objects)->Apply(benchsupport::honest);

// The peer of the repaints: a page already scaled to the viewport, drawn once.
void BM_PeerPaintPrescaledPage(benchmark::State& state) {
    Setup& s = setup();
    const QSize size = s.window->ImageEnVect1->viewport()->size();
    const QImage scaled =
        s.plate.mono().scaled(size, Qt::KeepAspectRatio).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), Qt::white);
        p.drawImage(0, 0, scaled);
        benchmark::DoNotOptimize(canvas.bits());
    }
}
BENCHMARK(BM_PeerPaintPrescaledPage)->Apply(benchsupport::honest);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The first opening in this process, before any page memory was kept: timed once.
    Setup& s = setup();
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    openAnalyseDraw(s);
    const double firstWall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double firstCpu = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
    benchsupport::Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf(
        "\nThe first Open Scan to the analysed page drawn after start: wall %.1f ms, CPU %.1f ms (once)\n",
        firstWall, firstCpu);
    recorder.compare("Open Scan of a 600-dpi G4 page to the analysed page drawn",
                     "BM_OpenScanToAnalysedPageDrawn", "", "<= 350 ms wall on one core");
    recorder.compare("Reading the scan", "BM_ReadScan", "BM_PeerLibtiffDecode");
    recorder.compare("Repaint at fit zoom with 300 objects", "BM_RepaintAtFitWith300Objects",
                     "BM_PeerPaintPrescaledPage");
    setup().window.reset();
    benchmark::Shutdown();
    return 0;
}
