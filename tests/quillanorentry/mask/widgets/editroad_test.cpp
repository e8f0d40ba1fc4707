// The edit road through the whole program: Data Entry, a walk to a record, a corrected field and
// Save (the image follows the record's new name, the row is rewritten on disk), Delete, and new
// records put in beside the shown one (a clone, the figures cut from a record's image).
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "road_fixture.h"

using namespace roadtest;

namespace {

class EditRoad : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        registry->writeString(regkeys::params(), "ProjectName", "Awaren");
        storetest::writeBook(
            path("job.xls"),
            {{"Data", {storetest::headerRow(), plateRecord(1, 1), plateRecord(2, 3), plateRecord(3, 5)}},
             {"Indices", {}},
             {"OrphanImages", {}}});
        for (int figure : {1, 3, 5})
            writePng(image(QString("T007.%1.gif").arg(figure, 2, 10, QChar('0'))), 40 + figure);
        start();
    }
};

TEST_F(EditRoad, ACorrectedFigureMovesTheImageAndRewritesTheRow) {
    QStringList seen;
    throughMenu("EditMode1", [&] {
        EXPECT_FALSE(program->mainForm().isVisible()) << "the main window hides in edit mode";
        EXPECT_TRUE(control<QRadioButton>("EditRadioButton")->isChecked());
        type("RecordEdit", "2");
        press("GotoButton");
        seen << text("Abb1Edit") << mask().statusText(1, 1);
        EXPECT_EQ(mask().ImageEnViewForMask->image().width(), 43);
        type("Abb1Edit", "4");
        // Save comes on when the corrected field is left.
        EXPECT_FALSE(control<QPushButton>("SaveButton")->isEnabled());
        QTest::keyClick(control("Abb1Edit"), Qt::Key_Tab);
        press("SaveButton");
        // The image is shown from its new place, its path in the status bar.
        seen << text("Abb1Edit") << mask().statusText(1, 1);
        EXPECT_EQ(mask().ImageEnViewForMask->image().width(), 43);
    });
    EXPECT_TRUE(program->mainForm().isVisible());
    EXPECT_EQ(seen, QStringList({"03", image("T007.03.gif"), "04", image("T007.04.gif")}));
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_FALSE(QFile::exists(image("T007.03.gif")));
    EXPECT_EQ(widthOf(image("T007.04.gif")), 43);
    const xls::Workbook book = onDisk();
    EXPECT_EQ(book.sheet(0).rowCount(), 4);
    EXPECT_EQ(field(book, 2, fld::Abb1), "4");
    EXPECT_EQ(field(book, 1, fld::Abb1), "1");
    EXPECT_EQ(field(book, 3, fld::Abb1), "5");
}

TEST_F(EditRoad, ARecordWithoutItsImageShowsTheErrorImage) {
    QFile::remove(image("T007.05.gif"));
    QSize shown;
    throughMenu("EditMode1", [&] {
        type("RecordEdit", "3");
        press("GotoButton");
        shown = mask().ImageEnViewForMask->image().size();
    });
    QImage error;
    imaging::IOParams params;
    ASSERT_TRUE(imaging::readImageFile(QStringLiteral(QE_ROOT_DIR "/Programm/Fehler.gif"), error, params).ok);
    EXPECT_EQ(shown, error.size());
}

TEST_F(EditRoad, DeleteTakesTheRowAndItsImage) {
    throughMenu("EditMode1", [&] {
        type("RecordEdit", "2");
        press("GotoButton");
        press("DelButton");
        // The mask shows a record that is still there.
        EXPECT_NE(text("Abb1Edit"), "03");
    });
    EXPECT_FALSE(QFile::exists(image("T007.03.gif")));
    EXPECT_EQ(widthOf(image("T007.01.gif")), 41);
    EXPECT_EQ(widthOf(image("T007.05.gif")), 45);
    const xls::Workbook book = onDisk();
    EXPECT_EQ(book.sheet(0).rowCount(), 3);
    EXPECT_EQ(field(book, 1, fld::Abb1), "1");
    EXPECT_EQ(field(book, 2, fld::Abb1), "5");
}

// The figures of the workbook's records in stored order.
QStringList figuresOnDisk(const xls::Workbook& book) {
    QStringList figures;
    for (int r = 1; r < book.sheet(0).rowCount(); ++r)
        figures << book.sheet(0).text(r, fld::Abb1 - 1);
    return figures;
}

TEST_F(EditRoad, AClonedRecordGoesInRightAfterTheRecordItWasMadeFrom) {
    throughMenu("EditMode1", [&] {
        type("RecordEdit", "2");
        press("GotoButton");
        writePng(temp("T007ImageObject0001_00.png"), 44);
        press("CloneButton");
        type("Abb1Edit", "4");
        QTest::keyClick(control("Abb1Edit"), Qt::Key_Tab);
        press("InsertImageFromTemp");
    });
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(figuresOnDisk(onDisk()), QStringList({"1", "3", "4", "5"}));
    EXPECT_EQ(widthOf(image("T007.04.png")), 44);
}

TEST_F(EditRoad, FiguresCutFromARecordsImageTakeItsPlace) {
    throughMenu("EditMode1", [&] {
        type("RecordEdit", "2");
        press("GotoButton");
        press("SeparateImage");
        program->analyzer().close();
        // What Separate leaves in the temporary folder for the two figures on the cut image.
        writePng(temp("T007.03ImageObject0001_00.png"), 51);
        writePng(temp("T007.03ImageObject0002_00.png"), 52);
        program->mask().LoadTempImages();
        for (const char* figure : {"3", "4"}) {
            type("Abb1Edit", figure);
            QTest::keyClick(control("Abb1Edit"), Qt::Key_Tab);
            press("InsertImageFromTemp");
        }
    });
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(figuresOnDisk(onDisk()), QStringList({"1", "3", "4", "5"}));
    EXPECT_EQ(widthOf(image("T007.03.png")), 51);
    EXPECT_EQ(widthOf(image("T007.04.png")), 52);
    EXPECT_FALSE(QFile::exists(image("T007.03.gif")));
}

} // namespace
