// The analyzer in the program: from the entry mask to an analysed page and back with the cut-outs
// waiting in the mask.
#include <QLabel>
#include <QSystemTrayIcon>

#include "analyzertestsupport.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "tests/quillanorentry/mask/widgets/road_fixture.h"

using namespace roadtest;
using analyzer::widgets::TMainFormIA;

namespace {

class AnalyzerRoad : public Road {
protected:
    analyzertest::Plate plate;
    void SetUp() override {
        Road::SetUp();
        registry->writeString(regkeys::job(1), "ScansExtension", ".tif");
        registry->sync();
        analyzertest::PlateOptions o;
        o.dpi = 150;
        o.rows = 2;
        o.columns = 3;
        plate = analyzertest::makePlate(o);
        QDir().mkpath(path("scans"));
        imaging::IOParams io;
        io.dpiX = io.dpiY = 150;
        ASSERT_TRUE(imaging::writeImageFile(path("scans/A001.tif"), plate.mono(), io));
        ASSERT_TRUE(analyzerwindowtest::writeParams(analyzer::paramsFolderPath(path("scans")), plate.params));
    }
    TMainFormIA& analyzer() { return program->analyzer(); }
};

TEST_F(AnalyzerRoad, FromTheMaskToAnAnalysedPageAndBackWithTheCutOutsWaiting) {
    start();
    // The administrator's work mode of this run.
    program->store().settings.WorkMode = wmAutomatic;
    const int figures = int(plate.figures.size());
    throughMenu("InputMode2", [&] {
        type("Prefix1ComboBox", "A");
        type("Tafel1Edit", "1");
        type("Tafel1AlphaEdit", "");
        press("OpenScan");
        // Beside the modal mask, as its child window, so that it takes input.
        ASSERT_TRUE(analyzer().isVisible()) << messages.texts().join("|").toStdString();
        EXPECT_EQ(analyzer().parentWidget(), &mask());
        EXPECT_EQ(analyzer().ScanName, "A001");
        EXPECT_EQ(analyzer().ScanPath, path("scans/A001.tif"));
        analyzer().action("Analyze")->trigger();
        EXPECT_EQ(analyzer().counterPanel(3)->text().toInt(), figures); // Polygons
        EXPECT_EQ(analyzer().counterPanel(5)->text().toInt(), figures); // OCRLabels

        press("EditTempButton1");
        EXPECT_EQ(mask().EditImagesInTemp->ImageEnMView1->count(), 0);
        analyzer().action("Separate")->trigger();
        EXPECT_FALSE(analyzer().isVisible());
        // The mask lists every figure as a waiting image and shows the first; so does the editor of
        // waiting images.
        EXPECT_EQ(program->mask().core().TempImageFiles.size(), figures);
        EXPECT_EQ(program->mask().core().TempImageFiles.first(), temp("A001ImageObject0001_00.png"));
        EXPECT_EQ(mask().EditImagesInTemp->ImageEnMView1->count(), figures);
        EXPECT_FALSE(mask().ImageEnViewForMask->image().isNull());
    });
    EXPECT_TRUE(messages.shown().empty()) << messages.texts().join("|").toStdString();
}

TEST_F(AnalyzerRoad, TheTrayIconShowsTheMainWindowAndTheAnalyzerGoesBeforeTheMask) {
    start();
    program->mainForm().hide();
    emit analyzer().trayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(program->mainForm().isVisible());
    // The analyzer works in Manual mode at the start of every run: no Analyze button.
    throughMenu("InputMode2", [&] {
        type("Prefix1ComboBox", "A");
        type("Tafel1Edit", "1");
        press("OpenScan");
        EXPECT_TRUE(analyzer().isVisible());
        EXPECT_FALSE(analyzer().action("Analyze")->isVisible());
        EXPECT_EQ(analyzer().ImageEnVect1->model().ObjectCount(), 0);
    });
    program.reset(); // no child freed twice
}

// Edit mode: a job with records of plate T007 and their images in the FlatEntry layout.
class AnalyzerEditRoad : public AnalyzerRoad {
protected:
    void SetUp() override {
        AnalyzerRoad::SetUp();
        registry->writeString(regkeys::params(), "ProjectName", "Awaren");
        storetest::writeBook(path("job.xls"),
                             {{"Data", {storetest::headerRow(), plateRecord(1, 1), plateRecord(2, 3)}},
                              {"Indices", {}},
                              {"OrphanImages", {}}});
        for (int figure : {1, 3})
            writePng(image(QString("T007.%1.gif").arg(figure, 2, 10, QChar('0'))), 40 + figure);
        ASSERT_TRUE(QFile::copy(path("scans/A001.tif"), path("scans/T007.tif")));
        start();
    }
};

TEST_F(AnalyzerEditRoad, InsertFromPlateAndCutOpenTheirImagesInTheAnalyzer) {
    throughMenu("EditMode1", [&] {
        type("RecordEdit", "2");
        press("GotoButton");
        ASSERT_TRUE(control<QPushButton>("InsertImageFromPlate")->isEnabled());
        press("InsertImageFromPlate");
        EXPECT_TRUE(analyzer().isVisible());
        EXPECT_EQ(analyzer().ScanPath, path("scans/T007.tif"));
        analyzer().close();
        press("SeparateImage");
        EXPECT_TRUE(analyzer().isVisible());
        EXPECT_EQ(analyzer().ScanPath, image("T007.03.gif"));
        EXPECT_EQ(analyzer().ImageEnVect1->image().width(), 43);
        // The image folder holds images only: the analyzer reads its parameters from elsewhere.
        const QDir folder = QFileInfo(image("T007.03.gif")).dir();
        EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"T007.01.gif"});
        EXPECT_FALSE(analyzer().paramsWorkbook().startsWith(folder.path()));
    });
    EXPECT_EQ(messages.texts(), QStringList());
}

} // namespace
