// The analyzer on a folder of scanned pages: each page analysed as the window analyses it (PrepareAnalyze
// and Analyze with the shipped template parameters), its figures, labels, links and frames written as
// <page>.json for a scorer, its time on the core printed. A timing program:
//   taskset -c N build/bench/bench/analyzer_pages_bench PAGES_DIR OUT_DIR [--runs N] [--draw]
//       [--truth TRUTH_DIR] [--pages a,b] [--params WORKBOOK] [--joins]
// --draw writes <page>.png beside the json: the analysis (red figures in reading order, magenta labels,
// orange links, cyan frames, yellow rules) over the page, and with --truth the truth's figures (green),
// labels (blue) and marks that are no figures (grey); --joins draws the bridges of the joins as well (blue
// for overlapping outlines, red for close ones and parts of figures) and the characters' boxes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "tests/quillanorentry/analyzer/testsupport/fakeview.h"

namespace {

// The command line as main reads it: pages and out are the two positional folders, only holds the
// page names given to --pages (empty means every page), runs is kept at least 1, and joins also
// turns draw on.
struct Options {
    QString pages, out, truth, params;
    QStringList only;
    int runs = 1;
    bool draw = false;
    bool joins = false;
};

// A box as the scorer reads it, [left, top, right, bottom] in the scan's pixels.
QJsonArray boxJson(analyzer::Real l, analyzer::Real t, analyzer::Real r, analyzer::Real b) {
    return QJsonArray{double(l), double(t), double(r), double(b)};
}
QJsonArray boxJson(const analyzer::TRectangle& r) {
    return boxJson(r.left, r.top, r.right, r.bottom);
}
// Points are read from index 1 to count, as the analysis lists are 1-based. Each point gets a tiny
// extent because Qt's union ignores a rectangle of zero width and height, so bare points would be
// dropped; a polyline with no points gives an all-zero box.
QRectF pointsBox(const analyzer::TPolyline& p) {
    QRectF b;
    for (std::uint32_t k = 1; k <= p.count; ++k)
        b |= QRectF(double(p.PointArr[k].x), double(p.PointArr[k].y), 0.01, 0.01);
    return b;
}

// The analysis in the scorer's format: indices of links into the two lists, 0-based.
QJsonObject resultJson(const analyzer::AnalysisLists& l, const QImage& scan) {
    // Lists are walked from 1 to count. Links missing their figure or label (index 0) are left
    // out, and the rest are shifted to 0-based: a link of imageObject 3 and OCRLabel 1 becomes
    // figure 2, label 0.
    QJsonArray figures, labels, links, subframes;
    for (std::uint32_t i = 1; i <= l.ImageObjectRects.count; ++i)
        figures.append(QJsonObject{{"box", boxJson(l.ImageObjectRects[i])}});
    for (std::uint32_t i = 1; i <= l.OCRLabelRects.count; ++i)
        labels.append(QJsonObject{{"box", boxJson(l.OCRLabelRects[i])}});
    for (std::uint32_t i = 1; i <= l.Links.count; ++i)
        if (l.Links[i].imageObject >= 1 && l.Links[i].OCRLabel >= 1)
            links.append(QJsonObject{{"figure", int(l.Links[i].imageObject) - 1},
                                     {"label", int(l.Links[i].OCRLabel) - 1}});
    for (std::uint32_t i = 1; i <= l.SubFramePolygons.count; ++i) {
        const QRectF b = pointsBox(l.SubFramePolygons[i]);
        subframes.append(QJsonArray{b.left(), b.top(), b.right(), b.bottom()});
    }
    // A frame counts as found only when its polygon has points; its box is written either way.
    const bool framed = l.FramePolygon.count > 0;
    return QJsonObject{{"image", QJsonObject{{"width", scan.width()}, {"height", scan.height()}}},
                       {"figures", figures},
                       {"labels", labels},
                       {"links", links},
                       {"frame", QJsonObject{{"found", framed}, {"box", boxJson(l.FrameRect)}}},
                       {"subframes", subframes}};
}

QRectF truthBox(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    if (a.size() != 4) return {};
    return QRectF(QPointF(a[0].toDouble(), a[1].toDouble()), QPointF(a[2].toDouble(), a[3].toDouble()));
}

// The analysis over the page, and the truth when there is one.
QImage drawAnalysis(const QImage& scan, const analyzer::AnalysisLists& l, const QJsonObject& truth,
                    const std::vector<analyzertest::FakeView::Painting>& paintings) {
    // A scan whose longer side is under 1600 pixels is enlarged to reach it (a 1000x800 scan gives
    // f = 1.6 and a 1600x1280 picture), and the painter is scaled by f so everything below draws
    // in scan coordinates.
    QImage out = scan.convertToFormat(QImage::Format_RGB32);
    const double f = std::max(1.0, 1600.0 / std::max(out.width(), out.height()));
    if (f > 1) out = out.scaled(int(out.width() * f), int(out.height() * f));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(f, f);
    // Line widths and text sizes scale with the page height: a 7000-pixel-tall page gives w of
    // about 7.8, and any page under 900 pixels gives 1.
    const double w = std::max(1.0, scan.height() / 900.0);
    auto box = [&](const QRectF& r, QColor c, double width) {
        p.setPen(QPen(c, width * w));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    };
    // Truth is drawn first, so the analysis drawn afterwards lies over it; truth boxes are widened
    // by 2w so they stay visible beside an analysis box on the same place.
    for (const QJsonValue& n : truth.value("not_figures").toArray())
        box(truthBox(n.toObject().value("box")), QColor(150, 150, 150), 1);
    for (const QJsonValue& v : truth.value("figures").toArray()) {
        const QJsonObject fig = v.toObject();
        box(truthBox(fig.value("box")).adjusted(-2 * w, -2 * w, 2 * w, 2 * w), QColor(0, 170, 0), 2);
        if (fig.value("label").isObject())
            box(truthBox(fig.value("label").toObject().value("box")).adjusted(-2 * w, -2 * w, 2 * w, 2 * w),
                QColor(0, 0, 220), 2);
    }
    // The diagnostics the analysis painted (joins' bridges, characters' boxes), in their colours.
    for (const analyzertest::FakeView::Painting& d : paintings) {
        // The colour is unpacked with red in the lowest byte, then green, then blue, so 0x0000ff
        // draws red.
        const QColor c(int(d.colour & 0xff), int((d.colour >> 8) & 0xff), int((d.colour >> 16) & 0xff));
        p.setPen(QPen(c, 0.7 * w));
        p.setBrush(Qt::NoBrush);
        if (d.kind == analyzertest::FakeView::Painting::Line)
            p.drawLine(d.a, d.b);
        else if (d.kind == analyzertest::FakeView::Painting::Rect)
            p.drawRect(QRectF(d.a, d.b));
    }
    for (std::uint32_t i = 1; i <= l.SubFramePolygons.count; ++i)
        box(pointsBox(l.SubFramePolygons[i]), Qt::cyan, 2);
    if (l.FramePolygon.count > 0)
        box(QRectF(QPointF(double(l.FrameRect.left), double(l.FrameRect.top)),
                   QPointF(double(l.FrameRect.right), double(l.FrameRect.bottom))),
            Qt::cyan, 2);
    for (std::uint32_t i = 1; i <= l.ImageObjectPolylines.count; ++i) {
        QPolygonF poly;
        const analyzer::TPolyline& o = l.ImageObjectPolylines[i];
        for (std::uint32_t k = 1; k <= o.count; ++k)
            poly << QPointF(double(o.PointArr[k].x), double(o.PointArr[k].y));
        p.setPen(QPen(QColor(230, 0, 0), 1 * w));
        p.drawPolygon(poly);
    }
    // The rules that part the page.
    for (std::uint32_t i = 1; i <= l.Rules.count; ++i)
        if (l.Rules[i].count >= 2) {
            p.setPen(QPen(QColor(255, 200, 0), 3 * w));
            p.drawLine(QPointF(double(l.Rules[i].PointArr[1].x), double(l.Rules[i].PointArr[1].y)),
                       QPointF(double(l.Rules[i].PointArr[2].x), double(l.Rules[i].PointArr[2].y)));
        }
    QFont font("DejaVu Sans");
    font.setPixelSize(int(14 * w));
    p.setFont(font);
    // Entry 0 of the order is skipped, so k is the reading-order number shown as #k; entries that
    // point outside the figure list are passed over.
    for (std::size_t k = 1; k < l.ImageObjectOrder.size(); ++k) {
        const std::uint32_t i = l.ImageObjectOrder[k];
        if (i < 1 || i > l.ImageObjectRects.count) continue;
        const analyzer::TRectangle& r = l.ImageObjectRects[i];
        const QRectF b(QPointF(double(r.left), double(r.top)), QPointF(double(r.right), double(r.bottom)));
        box(b, QColor(230, 0, 0), 0.7);
        p.setPen(QColor(230, 0, 0));
        p.drawText(b.topLeft() + QPointF(3 * w, 14 * w), QString("#%1").arg(k));
    }
    for (std::uint32_t i = 1; i <= l.OCRLabelRects.count; ++i) {
        const analyzer::TRectangle& r = l.OCRLabelRects[i];
        // Label boxes are widened by one pixel on each side, so they stay visible where they touch
        // a figure.
        box(QRectF(QPointF(double(r.left), double(r.top)), QPointF(double(r.right), double(r.bottom)))
                .adjusted(-1, -1, 1, 1),
            QColor(220, 0, 220), 1.5);
    }
    // A link is drawn as the diagonal of its rectangle, from its top left corner to its bottom
    // right corner.
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        const analyzer::TLink& k = l.Links[i];
        p.setPen(QPen(QColor(255, 140, 0), 1.5 * w));
        p.drawLine(QPointF(double(k.Left), double(k.Top)),
                   QPointF(double(k.Left + k.Width), double(k.Top + k.Height)));
    }
    return out;
}

// CPU time of the whole process, all its threads together, in milliseconds.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Exit code 2 marks a bad command line, apart from the 1 of a failed page or file.
int usage() {
    std::fprintf(stderr,
                 "usage: analyzer_pages_bench PAGES_DIR OUT_DIR [--runs N] [--draw] [--truth TRUTH_DIR] "
                 "[--pages a,b] [--params WORKBOOK] [--joins]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform, so the tool runs without a display; the
    // QGuiApplication is there for QPainter's fonts in the drawings.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options o;
    o.params = QString(QE_ROOT_DIR) + "/Params/QuillanorImageAnalyzer.Params.Template.QIA.xls";
    QStringList positional;
    const QStringList args = app.arguments().mid(1);
    // A flag that takes a value uses up the next argument. When that value is missing, the flag
    // falls through to the "--" branch and ends in usage, so a trailing "--runs" is refused, while
    // "--runs 0" becomes one run.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--draw")
            o.draw = true;
        else if (a == "--joins")
            o.draw = o.joins = true;
        else if (a == "--runs" && hasValue)
            o.runs = std::max(1, args[++i].toInt());
        else if (a == "--truth" && hasValue)
            o.truth = args[++i];
        else if (a == "--pages" && hasValue)
            o.only = args[++i].split(',', Qt::SkipEmptyParts);
        else if (a == "--params" && hasValue)
            o.params = args[++i];
        else if (a.startsWith("--"))
            return usage();
        else
            positional << a;
    }
    // Exactly the pages folder and the output folder are required.
    if (positional.size() != 2) return usage();
    o.pages = positional[0];
    o.out = positional[1];

    analyzer::AnalyzerParams params;
    analyzer::ParamsReader reader([](const QString&) {});
    if (!reader.ReadAnalyzerParams(o.params, params)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(o.params));
        return 1;
    }
    // --joins turns diagnostics on so the analysis paints its bridges and characters' boxes into
    // the view for drawing.
    params.ShowDiagnostics = params.ShowDiagnostics || o.joins;
    if (!QDir().mkpath(o.out)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(o.out));
        return 1;
    }
    // Pages are taken in name order ignoring case, and only files with these extensions are read.
    const QFileInfoList files = QDir(o.pages).entryInfoList(
        {"*.png", "*.jpg", "*.jpeg", "*.tif", "*.tiff", "*.gif", "*.bmp", "*.jp2"}, QDir::Files,
        QDir::Name | QDir::IgnoreCase);
    if (files.isEmpty()) {
        std::fprintf(stderr, "no pages in %s\n", qPrintable(o.pages));
        return 1;
    }
    std::printf("%-24s %11s %7s %8s %8s %7s %7s %6s\n", "page", "size", "dpi", "wall_ms", "cpu_ms", "figures",
                "labels", "links");
    int failed = 0;
    for (const QFileInfo& file : files) {
        // The name before the last extension ("a.b.png" gives "a.b") names the outputs and is what
        // --pages matches.
        const QString page = file.completeBaseName();
        if (!o.only.isEmpty() && !o.only.contains(page)) continue;
        QImage scan;
        imaging::IOParams io;
        const imaging::IoResult read = imaging::readImageFile(file.filePath(), scan, io);
        // An unreadable page is counted as failed and skipped; the rest still run.
        if (!read) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()), qPrintable(read.message));
            ++failed;
            continue;
        }
        // The view and the pipeline live as the window's do: made once, the page analysed again.
        analyzertest::FakeView view(scan);
        analyzer::AnalysisPipeline pipeline(view);
        pipeline.params = params;
        pipeline.workMode = analyzer::WorkMode::Automatic;
        // Wall and CPU times each keep their minimum over the runs, so the two may come from
        // different runs.
        double wall = 1e300, cpu = 1e300;
        for (int run = 0; run < o.runs; ++run) {
            // Cleared each run so the drawing shows only the last run's diagnostics.
            view.paintings.clear();
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = cpuMs();
            pipeline.PrepareAnalyze();
            pipeline.Analyze();
            cpu = std::min(cpu, cpuMs() - cpuStart);
            wall = std::min(
                wall,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        // The lists as the last run left them.
        const analyzer::AnalysisLists& l = pipeline.lists;
        QFile json(QDir(o.out).filePath(page + ".json"));
        // A failed write counts the page as failed, with no drawing and no printed row for it.
        if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            json.write(QJsonDocument(resultJson(l, scan)).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(json.fileName()));
            ++failed;
            continue;
        }
        json.close();
        if (o.draw) {
            QJsonObject truth;
            QFile t(QDir(o.truth).filePath(page + ".json"));
            // Without a truth folder, or with no readable truth file for the page, the truth is
            // empty and only the analysis is drawn.
            if (!o.truth.isEmpty() && t.open(QIODevice::ReadOnly))
                truth = QJsonDocument::fromJson(t.readAll()).object();
            drawAnalysis(scan, l, truth, view.paintings).save(QDir(o.out).filePath(page + ".png"));
        }
        std::printf("%-24s %5dx%-5d %7d %8.1f %8.1f %7u %7u %6u\n", qPrintable(page), scan.width(),
                    scan.height(), pipeline.scanDpi(), wall, cpu, l.ImageObjectRects.count,
                    l.OCRLabelRects.count, l.Links.count);
    }
    // Exit 1 when any page could not be read or its result not written.
    return failed ? 1 : 0;
}
