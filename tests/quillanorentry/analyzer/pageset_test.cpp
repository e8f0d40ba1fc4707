// The analyzer with the shipped default parameters on publication-like plate pages, scored against
// their truth. CI runs a few pages; QE_PAGESET=all runs the whole set and prints every page's faults
// and the figures of each group of pages; QE_PAGESET=36,38 or 120-239 runs those pages, beyond the set
// pages it was never tuned on (QE_PAGESET_DUMP=<folder> also writes a picture of each analysis there;
// QE_PAGESET_SUMS=1 prints a checksum of every page's drawn objects, to show a change left them as they
// were; QE_PAGESET_WRITE=<folder> writes each page's scan and its truth in the real plates' format, for
// the pages bench and the real plates' scorer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <thread>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>

#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "testsupport/fakeview.h"
#include "testsupport/pagegenerator.h"
#include "testsupport/pagescorer.h"

using namespace analyzer;
using namespace analyzertest;

namespace {

constexpr unsigned kSetSize = 120;

AnalyzerParams defaultParams() {
    AnalyzerParams p;
    ParamsReader reader([](const QString&) {});
    const ParamsResult r = reader.ReadAnalyzerParams(
        QString(QE_ROOT_DIR) + "/Params/QuillanorImageAnalyzer.Params.Template.QIA.xls", p);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return p;
}

PageScore analyse(const PublicationPage& page, const AnalyzerParams& params, const QString& dumpFolder = {},
                  unsigned index = 0) {
    FakeView view(page.image);
    AnalysisPipeline pipeline(view);
    pipeline.params = params;
    pipeline.workMode = WorkMode::Automatic;
    pipeline.PrepareAnalyze();
    pipeline.Analyze();
    const PageScore s = scorePage(page, pipeline.lists);
    if (qEnvironmentVariableIsSet("QE_PAGESET_SUMS")) {
        // Every object the analysis drew, to tell a change that leaves the results as they were.
        QCryptographicHash sum(QCryptographicHash::Md5);
        for (const VectorObject& o : view.objects()) {
            sum.addData(QString("%1 %2 %3 %4 %5 %6 %7 %8;")
                            .arg(int(o.kind))
                            .arg(int(o.myKind))
                            .arg(o.left)
                            .arg(o.top)
                            .arg(o.right)
                            .arg(o.bottom)
                            .arg(o.name)
                            .arg(o.penColor)
                            .toUtf8());
            for (const QPoint& q : o.points)
                sum.addData(QString("%1,%2 ").arg(q.x()).arg(q.y()).toUtf8());
        }
        std::printf("SUM page %u %s\n", index, sum.result().toHex().constData());
    }
    if (!dumpFolder.isEmpty() && !s.perfect())
        drawComparison(page, pipeline.lists)
            .save(QDir(dumpFolder).filePath(QString("page%1.png").arg(index, 3, 10, QChar('0'))));
    return s;
}

QString describe(unsigned index, const PageRecipe& s) {
    static const char* layouts[] = {"plain", "frame", "panels"};
    static const char* formats[] = {"grey", "mono", "colour"};
    return QString("page %1 (%2 dpi, %3, skew %4, %5, labels %6 %7pt%8)")
        .arg(index)
        .arg(s.dpi)
        .arg(s.spread ? QString("spread %1+%2").arg(layouts[int(s.layout)], layouts[int(s.secondLayout)])
                      : QString(layouts[int(s.layout)]))
        .arg(s.skewDegrees, 0, 'f', 2)
        .arg(formats[int(s.format)])
        .arg(s.labelFamily)
        .arg(s.labelPt, 0, 'f', 1)
        .arg(s.labelBold ? " bold" : "");
}

// The groups a page is counted in besides the whole set, so that a weakness of one kind of page
// does not hide in the total.
QStringList groupsOf(const PageRecipe& s) {
    static const char* layouts[] = {"plain", "frame", "panels"};
    const QString dpi = s.dpi == 300   ? "300dpi"
                        : s.dpi == 600 ? "600dpi"
                        : s.dpi < 300  ? "<300dpi"
                                       : "400dpi";
    QStringList groups{dpi, layouts[int(s.layout)], s.skewDegrees == 0 ? "straight" : "askew"};
    if (s.stipple) groups << "stippled";
    if (s.reconstructed) groups << "dashed";
    if (s.labelStop || s.labelItalic) groups << "label3.";
    if (s.inkGrey > 0) groups << "faded";
    if (s.penMm < 0.15) groups << "thinlines";
    if (s.photos > 0) groups << (s.format == ScanFormat::Mono ? "halftone" : "photos");
    if (s.spread) groups << "spread";
    if (s.dpi <= 150) groups << "coarse";
    if (s.cornerNumbers) groups << "corner";
    if (s.italicHeader) groups << "header";
    if (s.labelPlace == LabelPlace::RightTop || s.labelPlace == LabelPlace::AboveRight) groups << "topright";
    if (s.bedMm[0] != 0 || s.bedMm[1] != 0 || s.bedMm[2] != 0 || s.bedMm[3] != 0) groups << "bed";
    if (s.faces) groups << "faces";
    if (s.romanPlates) groups << "roman";
    if (s.paperTone > 0) groups << "tone";
    if (s.backPage > 0) groups << "backpage";
    if (s.pencil > 0) groups << "pencil";
    if (s.screened) groups << "screened";
    if (s.secondWidthMm > 0) groups << "unequal";
    if (s.cutFrame >= 0) groups << "cutframe";
    if (s.catalogue) groups << "catalogue";
    if (s.catalogue && s.objectHeadings) groups << "objheads";
    if (s.graves > 0) groups << "graves";
    if (s.codes > 0) groups << "codes";
    if (s.dashedVessels) groups << "reconstr";
    if (s.rules > 0) groups << "rules";
    if (s.lithics) groups << "lithics";
    if (s.cards > 0) groups << "cards";
    return groups;
}

// Scores the given pages with the default parameters, printing each page's faults and the summary.
SetScore scorePages(std::initializer_list<unsigned> indexes) {
    const AnalyzerParams params = defaultParams();
    SetScore set;
    for (unsigned index : indexes) {
        const PageRecipe recipe = pageRecipe(index);
        const PageScore s = analyse(makePage(recipe), params);
        set.add(s);
        if (!s.faults.isEmpty())
            std::printf("%s: %s\n", qPrintable(describe(index, recipe)), qPrintable(s.faults.join("; ")));
    }
    std::printf("%s\n", qPrintable(set.summary()));
    return set;
}

void expectGoals(const SetScore& set) {
    EXPECT_GE(set.figurePrecision(), 0.95) << set.summary().toStdString();
    EXPECT_GE(set.figureRecall(), 0.95) << set.summary().toStdString();
    EXPECT_GE(set.labelRecall(), 0.95) << set.summary().toStdString();
    // Page numbers, panel letters and the words of the page are no labels.
    EXPECT_GE(set.labelPrecision(), 0.95) << set.summary().toStdString();
    EXPECT_GE(set.linkShare(), 0.90) << set.summary().toStdString();
    EXPECT_GE(set.orderShare(), 0.95) << set.summary().toStdString();
    EXPECT_EQ(set.framesFound, set.framedPages) << set.summary().toStdString();
    EXPECT_EQ(set.falseFrames, 0) << set.summary().toStdString();
}

// A few pages of the set that together hold every layout and both main resolutions, and two older
// prints: labels "3." and in italics, dashed reconstructions, stippling, faded ink, halftone photographs.
TEST(PageSet, GoalsOnAFewPages) {
    const SetScore set = scorePages({0u, 1u, 2u, 3u, 4u, 5u, 314u, 331u});
    expectGoals(set);
}

// One page of each kind that real scans bring: a spread, a coarse scan, numbers under an empty
// corner, a one-word header in italics, numbers top right; and a second spread. Two more coarse scans:
// a header word run together beside its capital, and panel letters beside a section drawn apart.
TEST(PageSet, RealScansOnAFewPages) {
    const SetScore set = scorePages({400u, 406u, 407u, 408u, 409u, 410u, 578u, 596u});
    EXPECT_GE(set.figurePrecision(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.figureRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.labelRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.linkShare(), 0.95) << set.summary().toStdString();
    EXPECT_EQ(set.framesFound, set.framedPages) << set.summary().toStdString();
    EXPECT_EQ(set.falseFrames, 0) << set.summary().toStdString();
    EXPECT_GE(set.spreads, 2) << set.summary().toStdString();
    EXPECT_EQ(set.spreadsRight, set.spreads) << set.summary().toStdString();
}

// Further faces, numbers and papers: uneven paper with the back page showing through and screened
// photographs, narrow and book faces with numbers "7 a", roman plate numbers on a coarse scan, pencil
// marks, a spread of unequal pages, a scan cut through the frame.
TEST(PageSet, FurtherPublicationsOnAFewPages) {
    const SetScore set = scorePages({602u, 664u, 625u, 780u, 622u, 671u});
    EXPECT_GE(set.figurePrecision(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.figureRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.labelRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.linkShare(), 0.95) << set.summary().toStdString();
    EXPECT_EQ(set.framesFound, set.framedPages) << set.summary().toStdString();
    EXPECT_EQ(set.falseFrames, 0) << set.summary().toStdString();
    EXPECT_EQ(set.spreadsRight, set.spreads) << set.summary().toStdString();
    EXPECT_EQ(set.pencilAsLabel + set.pencilAsFigure, 0) << set.summary().toStdString();
}

// Photographs printed through a fine halftone screen on a 1-bit scan, labels in a large bold face: the
// screen's dots, run together into clumps in rows, told a type half the size of the page's, and the
// labels' digits became figures; the pieces at a photograph's edges became labels of their own.
TEST(PageSet, ScreenedPhotographsOfA1BitScan) {
    const AnalyzerParams params = defaultParams();
    SetScore set;
    for (const char* family : {"DejaVu Serif", "Liberation Sans"}) {
        PageRecipe recipe = pageRecipe(715);
        recipe.labelFamily = recipe.textFamily = family;
        set.add(analyse(makePage(recipe), params));
    }
    EXPECT_GE(set.figurePrecision(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.figureRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.labelRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.labelPrecision(), 0.95) << set.summary().toStdString();
    EXPECT_GE(set.linkShare(), 0.95) << set.summary().toStdString();
}

// Scans cut through a framed plate of 2 x 2 panels at 100, 131 and 300 dpi: the frame goes as no frame,
// and the panels it left closed with it, but their letters, standing within the figures' extent, are
// no numbers of the figures.
TEST(PageSet, PanelLettersOfAFrameCutByTheScan) {
    const AnalyzerParams params = defaultParams();
    SetScore set;
    for (const unsigned index : {623u, 639u, 663u}) {
        PageRecipe recipe = pageRecipe(index);
        recipe.textFamily = recipe.labelFamily;
        set.add(analyse(makePage(recipe), params));
    }
    EXPECT_EQ(set.textAsLabel, 0) << set.summary().toStdString();
    EXPECT_GE(set.labelPrecision(), 0.99) << set.summary().toStdString();
    EXPECT_GE(set.labelRecall(), 0.97) << set.summary().toStdString();
    EXPECT_GE(set.linkShare(), 0.95) << set.summary().toStdString();
}

// A plate naming each find by the code printed under it ("M5-11544") instead of a number: the code is
// the find's label and is linked to it; the heading above the plate is no label.
TEST(PageSet, CodesUnderTheFindsAreTheirLabels) {
    ensureGuiApplication();
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.fill(255);
    const QStringList codes{"M5-11544", "M5-9008", "M12-734", "K3-20117"};
    std::vector<QRect> finds, labels;
    {
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        QFont heading("DejaVu Sans");
        heading.setPixelSize(48);
        p.setFont(heading);
        p.setPen(Qt::black);
        p.drawText(QPointF(300, 300), "Grave 12, finds");
        QFont code("DejaVu Sans");
        code.setPixelSize(36);
        for (int k = 0; k < codes.size(); ++k) {
            const QRect find(300 + (k % 2) * 1000, 600 + (k / 2) * 1200, 700, 800);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 8));
            p.drawEllipse(find.adjusted(4, 4, -4, -4));
            p.setPen(QPen(Qt::black, 4));
            p.drawLine(find.center() + QPoint(-200, -100), find.center() + QPoint(150, 200));
            p.setFont(code);
            const QRect text = p.fontMetrics().tightBoundingRect(codes[k]);
            const QPoint at(find.center().x() - text.width() / 2, find.bottom() + 40 - text.top());
            p.drawText(at, codes[k]);
            finds.push_back(find);
            labels.push_back(text.translated(at));
        }
    }
    FakeView view(page);
    AnalysisPipeline pipeline(view);
    pipeline.params = defaultParams();
    pipeline.workMode = WorkMode::Automatic;
    pipeline.PrepareAnalyze();
    pipeline.Analyze();
    const AnalysisLists& l = pipeline.lists;
    ASSERT_EQ(l.ImageObjectRects.count, 4u);
    ASSERT_EQ(l.OCRLabelRects.count, 4u);
    for (std::uint32_t i = 1; i <= l.ImageObjectRects.count; ++i) {
        const TRectangle& o = l.ImageObjectRects[i];
        const QPoint centre(int((o.left + o.right) / 2), int((o.top + o.bottom) / 2));
        const auto find =
            std::find_if(finds.begin(), finds.end(), [&](const QRect& f) { return f.contains(centre); });
        ASSERT_NE(find, finds.end());
        const QRect& code = labels[std::size_t(find - finds.begin())];
        const std::uint32_t k = o.NextLabel;
        ASSERT_GE(k, 1u);
        const TRectangle& label = l.OCRLabelRects[k];
        // The whole code is the label: it covers most of the printed code.
        EXPECT_TRUE(
            code.contains(QPoint(int((label.left + label.right) / 2), int((label.top + label.bottom) / 2))))
            << codes[int(find - finds.begin())].toStdString();
        EXPECT_GE(label.right - label.left, 0.8 * code.width())
            << codes[int(find - finds.begin())].toStdString();
    }
}

TEST(PageSet, WholeSet) {
    // "all", or the numbers of pages to look at ("36,38", "120-239").
    const QString which = QString::fromLocal8Bit(qgetenv("QE_PAGESET"));
    if (which.isEmpty()) GTEST_SKIP() << "set QE_PAGESET=all to run the whole set";
    std::vector<unsigned> indices;
    for (const QString& n : which == "all" ? QStringList{} : which.split(',', Qt::SkipEmptyParts)) {
        const QStringList range = n.split('-');
        for (unsigned i = range[0].toUInt(); i <= range.last().toUInt(); ++i)
            indices.push_back(i);
    }
    if (which == "all")
        for (unsigned index = 0; index < kSetSize; ++index)
            indices.push_back(index);
    const QString dump = QString::fromLocal8Bit(qgetenv("QE_PAGESET_DUMP"));
    if (!dump.isEmpty()) QDir().mkpath(dump);
    const QString write = QString::fromLocal8Bit(qgetenv("QE_PAGESET_WRITE"));
    if (!write.isEmpty()) QDir().mkpath(write + "/truth");
    const AnalyzerParams params = defaultParams();
    // QE_PAGESET_JOBS=n analyses n pages at a time (each page alone is single-threaded).
    const unsigned jobs = std::max(1u, QString::fromLocal8Bit(qgetenv("QE_PAGESET_JOBS")).toUInt());
    std::vector<PageScore> scores(indices.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t n = next++; n < indices.size(); n = next++) {
            const PublicationPage page = makePage(pageRecipe(indices[n]));
            if (!write.isEmpty()) {
                const QString name = QString("page%1").arg(indices[n], 3, 10, QChar('0'));
                page.image.save(QDir(write).filePath(name + ".png"));
                QFile truth(QDir(write + "/truth").filePath(name + ".json"));
                if (truth.open(QIODevice::WriteOnly)) truth.write(truthJson(page, name));
            }
            scores[n] = analyse(page, params, dump, indices[n]);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < jobs; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    SetScore set;
    std::map<QString, SetScore> groups;
    for (std::size_t n = 0; n < indices.size(); ++n) {
        const PageRecipe recipe = pageRecipe(indices[n]);
        const PageScore& s = scores[n];
        set.add(s);
        for (const QString& group : groupsOf(recipe))
            groups[group].add(s);
        if (!s.faults.isEmpty())
            std::printf("%s [%s]: %s\n", qPrintable(describe(indices[n], recipe)),
                        qPrintable(groupsOf(recipe).join(' ')), qPrintable(s.faults.join("; ")));
    }
    for (const auto& [name, score] : groups)
        std::printf("%-10s %s\n", qPrintable(name), qPrintable(score.summary()));
    std::printf("%s\n", qPrintable(set.summary()));
    if (which == "all") expectGoals(set);
}

} // namespace
