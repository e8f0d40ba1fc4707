// Separate on an analysed generated plate, read from the real vector view: one file per figure and label.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "quillanorentry/analyzer/separate.h"
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

using namespace analyzer;
using namespace analyzer::vectview;

namespace {

// Creates the process's one QApplication on the first call and returns it on every later call.
// argc and argv are static because QApplication keeps references to them for as long as it lives.
// The platform is set to offscreen before construction, so the test needs no display.
QApplication& PlateApp() {
    static int argc = 1;
    static char name[] = "separateplate_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The members are built in declaration order: the view takes references to vect and composition,
// and the pipeline takes the view. Moving a member ahead of the ones it uses would hand it unbuilt
// objects.
struct PlateWindow {
    TImageEnVect vect;
    imageview::ImageView composition;
    VectAnalysisView view{vect, composition};
    AnalysisPipeline pipeline{view};
};

TEST(SeparatePlate, EveryFigureOfAPanelledPlateBecomesAWaitingImageWithItsLabels) {
    PlateApp();
    analyzertest::PlateOptions o;
    o.panels = true;
    const analyzertest::Plate plate = analyzertest::makePlate(o);
    auto w = std::make_unique<PlateWindow>();
    w->vect.setImage(plate.page);
    w->pipeline.params = plate.params;
    w->pipeline.workMode = WorkMode::Automatic;
    // The test runs PrepareAnalyze and then Analyze in automatic mode, so the pipeline's lists
    // hold figures, labels and links before anything is separated.
    w->pipeline.PrepareAnalyze();
    w->pipeline.Analyze();

    QTemporaryDir temp;
    SeparateSettings settings;
    settings.TempDir = temp.path();
    settings.ScanName = "Taf012a";
    settings.workMode = WorkMode::Automatic;
    // Separate reads the drawn objects from the view, the analysed lists and the prepared frame
    // pieces. It writes its files into TempDir, and each file name starts with ScanName.
    const SeparateResult r =
        Separate(w->view, w->pipeline.lists, settings, w->pipeline.PreparedFramePieces());
    ASSERT_EQ(r.status, SeparateResult::Status::Done) << r.error.toStdString();

    const QStringList files = QDir(temp.path()).entryList(QDir::Files, QDir::Name);
    // Two four-digit numbers are captured, the complex (panel) number and the figure number. For
    // example, Taf012aComplex0002ImageObject0005_00.png counts figure 5 in panel 2.
    const QRegularExpression image("^Taf012aComplex(\\d{4})ImageObject(\\d{4})_00\\.png$");
    std::map<int, int> perPanel, truthPerPanel;
    std::set<int> numbers;
    int images = 0, strips = 0;
    for (const QString& f : files) {
        const auto m = image.match(f);
        if (!m.hasMatch()) continue;
        ++images;
        ++perPanel[m.captured(1).toInt()];
        numbers.insert(m.captured(2).toInt());
        // chopped(4) drops ".png", so the label strip of the same figure shares the stem with
        // ".tif", as in Taf012aComplex0002ImageObject0005_00.tif.
        const QString strip = f.chopped(4) + ".tif";
        if (files.contains(strip)) {
            ++strips;
            QImage label;
            imaging::IOParams params;
            ASSERT_TRUE(imaging::readImageFile(temp.path() + "/" + strip, label, params).ok);
            EXPECT_LT(label.width(), 300); // a number label, not a figure
        }
    }
    for (const auto& f : plate.figures)
        ++truthPerPanel[f.panel];
    EXPECT_EQ(images, int(plate.figures.size()));
    // A set as large as the image count has no repeated number. With the next check, which makes
    // the largest number equal the count, the figures are numbered through without gaps.
    EXPECT_EQ(numbers.size(), std::size_t(images)); // 1, 2, ... without gaps
    EXPECT_EQ(*numbers.rbegin(), images);
    EXPECT_EQ(perPanel, truthPerPanel);
    int linked = 0;
    // The lists are indexed from 1 to count. A non-zero NextLabel marks a figure that is linked to
    // a label.
    for (std::uint32_t i = 1; i <= w->pipeline.lists.ImageObjectPolylines.count; ++i)
        linked += w->pipeline.lists.ImageObjectPolylines[i].NextLabel != 0;
    EXPECT_EQ(strips, linked); // one strip per figure that has a number label
    // Up to two figures may end up without a label strip.
    EXPECT_GE(strips, images - 2);
    int gifs = 0;
    for (const QString& f : files)
        gifs += QRegularExpression("^Taf012aComplex\\d{4}_00\\.gif$").match(f).hasMatch();
    EXPECT_EQ(gifs, int(plate.complexLabels.size()));
    EXPECT_TRUE(QFile::exists(temp.path() + "/Texts/AllTextsTaf012a.png"));
}

} // namespace
