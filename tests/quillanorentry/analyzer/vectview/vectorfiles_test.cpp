// The analyzer's vector and frame files written from a real vector view and read back into it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <tuple>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/version.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"
#include "quillanorentry/analyzer/vectview/vectorfiles.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

using namespace analyzer;
using namespace analyzer::vectview;

namespace {

// Creates one offscreen QApplication for the process on the first call; argc and argv stay static
// because QApplication keeps references to them.
QApplication& FilesApp() {
    static int argc = 1;
    static char name[] = "vectorfiles_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Members are built in order, so vect and composition exist before the view that refers to them,
// and the view exists before the pipeline.
struct FilesWindow {
    TImageEnVect vect;
    imageview::ImageView composition;
    VectAnalysisView view{vect, composition};
    AnalysisPipeline pipeline{view};
};

// Only the window is returned. Its view holds the analysed page with frame, panels, figures,
// labels and links drawn in.
std::unique_ptr<FilesWindow> analysedWindow() {
    FilesApp();
    analyzertest::PlateOptions o;
    o.panels = true;
    const analyzertest::Plate plate = analyzertest::makePlate(o);
    auto w = std::make_unique<FilesWindow>();
    w->vect.setImage(plate.page);
    w->pipeline.params = plate.params;
    w->pipeline.workMode = WorkMode::Automatic;
    w->pipeline.PrepareAnalyze();
    w->pipeline.Analyze();
    return w;
}

// The objects of the view as comparable rows: kind, own kind, box, name, point count.
std::multiset<std::tuple<int, int, int, int, int, int, QString, std::size_t>> rows(const AnalysisView& view) {
    // A multiset ignores the order of the objects but still counts repeated rows.
    std::multiset<std::tuple<int, int, int, int, int, int, QString, std::size_t>> out;
    for (const VectorObject& o : view.objects())
        out.insert({int(o.kind), int(o.myKind), o.left, o.top, o.right, o.bottom, o.name, o.points.size()});
    return out;
}

TEST(VectorFiles, NamesStandBesideTheScan) {
    // Names are joined by plain concatenation, so the folder must already end with a slash.
    EXPECT_EQ(VectorFileName("/scans/", "Taf012a"), "/scans/Taf012a.qiavf");
    EXPECT_EQ(FrameFileName("/scans/", "Taf012a"), "/scans/Taf012a.frame");
    EXPECT_EQ(LoadedVectorsCaption("/scans/Taf012a.qiavf"), "QuillanorEditor: Version  " + VersionStr +
                                                                " Build:" + BuildStr + "@" + CompilerStr +
                                                                "/scans/Taf012a.qiavf");
}

TEST(VectorFiles, SavedVectorsComeBackAfterRemoveAllWithTheLinksAsDrawnByHand) {
    auto w = analysedWindow();
    // A link removed by hand: the loaded page must not get it back from the automatic linking.
    std::vector<int> links;
    for (const VectorObject& o : w->view.objects())
        if (o.myKind == MyObjKind::myiekLink) links.push_back(o.handle);
    // At least two links are needed so that one link is still left after one is removed.
    ASSERT_GE(links.size(), 2u);
    w->view.removeObject(links.front());
    w->pipeline.ManualLinks = true;
    w->pipeline.Redraw();
    // The rows are captured after the Redraw with ManualLinks set. That is the state the saved
    // file has to bring back.
    const auto drawn = rows(w->view);

    QTemporaryDir temp;
    const QString file = VectorFileName(temp.path() + "/", "Taf012a");
    ASSERT_TRUE(SaveObjects(w->vect.model(), file).ok);
    ASSERT_TRUE(QFile(file).open(QIODevice::ReadOnly));

    w->view.removeAllObjects();
    // ManualLinks is cleared first, so the check after loading shows that LoadVectors turns it on.
    w->pipeline.ManualLinks = false;
    const LoadVectorsResult r = LoadVectors(w->vect.model(), w->pipeline, file);
    EXPECT_TRUE(r.fileExists);
    ASSERT_TRUE(r.loaded) << r.error.toStdString();
    EXPECT_TRUE(w->pipeline.ManualLinks);
    EXPECT_TRUE(r.caption.endsWith(file));
    EXPECT_EQ(rows(w->view), drawn);
}

TEST(VectorFiles, FrameFileHoldsEveryObjectAndReplacesAnOlderOne) {
    auto w = analysedWindow();
    QTemporaryDir temp;
    const QString file = FrameFileName(temp.path() + "/", "Taf012a");
    {
        // An older file with other content already sits at the frame file's path, and SaveObjects
        // has to replace it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older content");
    }
    const auto all = rows(w->view);
    ASSERT_GT(all.size(), 10u);
    ASSERT_TRUE(SaveObjects(w->vect.model(), file).ok);

    FilesApp();
    // A fresh window without an analysis. Its objects come only from the file.
    FilesWindow reopened;
    ASSERT_TRUE(reopened.vect.model().LoadObjectsFromFile(file, false));
    EXPECT_EQ(rows(reopened.view), all);
}

TEST(VectorFiles, AMissingOrForeignFileLeavesTheObjectsAndStillRedraws) {
    auto w = analysedWindow();
    const auto before = rows(w->view);
    QTemporaryDir temp;

    // A missing file is reported as not existing and not loaded.
    LoadVectorsResult r = LoadVectors(w->vect.model(), w->pipeline, temp.path() + "/none.qiavf");
    EXPECT_FALSE(r.fileExists);
    EXPECT_FALSE(r.loaded);

    const QString foreign = temp.path() + "/foreign.qiavf";
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with the stream marker but holds no valid object stream. Loading must
        // fail with an error, an empty caption, ManualLinks unchanged and the view's objects
        // untouched.
        f.write("IEV\x07garbage that is no object stream");
    }
    w->pipeline.ManualLinks = false;
    r = LoadVectors(w->vect.model(), w->pipeline, foreign);
    EXPECT_TRUE(r.fileExists);
    EXPECT_FALSE(r.loaded);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.caption.isEmpty());
    EXPECT_FALSE(w->pipeline.ManualLinks);
    EXPECT_EQ(rows(w->view), before);

    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(SaveObjects(w->vect.model(), temp.path() + "/no/such/folder/x.qiavf").ok);
}

} // namespace
