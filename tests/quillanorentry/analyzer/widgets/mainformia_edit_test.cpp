// The analyzer window's editing under the offscreen platform: drawing with the mouse, the pop-up
// menu's commands with undo, hiding kinds, the outlines of "Show Vectors", measuring, clicks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "analyzertestsupport.h"
#include "quillanorentry/analyzer/vectview/vectobjects.h"

using namespace analyzer;
using namespace analyzer::widgets;
using analyzerwindowtest::AnalyzerFixture;

namespace {

// Counts the model's live objects whose own kind equals the given one; each comparison adds 0 or
// 1. With two boxes and one label in the model, asking for myiekImgObj gives 2.
int editedObjectsOfKind(TImageEnVectModel& model, MyObjKind kind) {
    int n = 0;
    for (int h : model.LiveHandles())
        n += MyObjKind(model.MyObjKind(h)) == kind;
    return n;
}

// A window at zoom 100 scrolled to the top-left, so view and page pixels coincide.
struct EditFixture : AnalyzerFixture {
    EditFixture() {
        // The scan has to open before anything is drawn. Zoom and scroll are set afterwards, so
        // the page-to-view mapping that at() uses starts from a known state.
        EXPECT_TRUE(w().OpenScanInQuillanorImageAnalyzer(scan(".png")));
        w().ZoomComboBox1Change("100");
        w().ImageEnVect1->setScrollPosition(QPoint(0, 0));
    }
    QWidget* viewport() { return w().ImageEnVect1->viewport(); }
    // Turns a page pixel into the viewport position that the mouse events need. At zoom 100 from
    // the origin, page (100, 120) should come back as (100, 120).
    QPoint at(QPoint pagePixel) { return w().ImageEnVect1->bitmapToView(pagePixel); }
    // Drags from page pixel a to b as a user draws.
    void drag(QPoint pa, QPoint pb) {
        const QPoint a = at(pa), b = at(pb);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, a);
        // The halfway move gives the view motion between press and release, as a real drag has.
        // For page (100, 120) to (220, 260), the pointer passes (160, 190).
        QTest::mouseMove(viewport(), (a + b) / 2);
        QTest::mouseMove(viewport(), b);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, b);
    }
    // Puts a box of the given kind straight into the model without any mouse drawing. It returns
    // the handle that select() and the assertions use.
    int addBox(MyObjKind kind, int l, int t, int r, int b) {
        VectorObject o;
        o.myKind = kind;
        o.left = l, o.top = t, o.right = r, o.bottom = b;
        return vectview::addVectorObject(model(), o);
    }
    void select(std::initializer_list<int> handles) {
        // Clears the old selection first, so a command triggered afterwards acts only on the
        // listed handles.
        model().DeselectAllObjs();
        for (int h : handles)
            model().SelectObj(h);
    }
};

// A rectangle and a label are drawn with the mouse and counted after Finish. A later box is then
// drawn and taken back with Undo.
TEST(AnalyzerWindowEditing, BoxesDrawnWithTheMouseBecomeObjectsOfTheInsertedKindAndUndoTakesThemBack) {
    EditFixture f;
    f.trigger("Insert/Rectangle");
    f.drag(QPoint(100, 120), QPoint(220, 260));
    ASSERT_EQ(f.model().ObjectCount(), 1);
    const int h = f.model().LiveHandles().front();
    EXPECT_EQ(MyObjKind(f.model().MyObjKind(h)), MyObjKind::myiekImgObj);
    // The drawn box may differ by one pixel from the dragged page points, so its left and bottom
    // edges are compared with a tolerance of 1.
    EXPECT_NEAR(f.model().GetObjRect(h).left, 100, 1);
    EXPECT_NEAR(f.model().GetObjRect(h).bottom, 260, 1);
    f.trigger("Insert/Label");
    f.drag(QPoint(300, 120), QPoint(330, 140));
    ASSERT_EQ(f.model().ObjectCount(), 2);
    // Finish reads the objects into the lists and draws them again, with the (empty) frame.
    f.trigger("Insert/Finish");
    EXPECT_EQ(f.counter(1), 1); // Rectangles
    EXPECT_EQ(f.counter(5), 1); // OCRLabels
    // Counter 17 counts every object: the rectangle, the label and the frame that Finish draws,
    // which makes 3.
    EXPECT_EQ(f.counter(17), 3);

    // A box drawn and taken back.
    f.trigger("Insert/Rectangle");
    f.drag(QPoint(400, 400), QPoint(500, 520));
    // The new box brings the model to four objects. Counter 17 is only read after Undo, where it
    // still shows the 3 from before the box.
    EXPECT_EQ(f.model().ObjectCount(), 4);
    f.trigger("Undo");
    EXPECT_EQ(f.model().ObjectCount(), 3);
    EXPECT_EQ(f.counter(17), 3);
}

TEST(AnalyzerWindowEditing, PopupCommandsDeleteJoinAndChangeKinds) {
    EditFixture f;
    const int a = f.addBox(MyObjKind::myiekImgObj, 100, 100, 200, 200);
    const int b = f.addBox(MyObjKind::myiekImgObj, 300, 150, 400, 260);
    const int label = f.addBox(MyObjKind::myiekOCRLabel, 500, 500, 530, 520);
    // Joining the two selected rectangles should leave a single image object. It should also set
    // the pipeline's ManualLinks flag.
    f.select({a, b});
    f.trigger("Selection/Join");
    EXPECT_EQ(editedObjectsOfKind(f.model(), MyObjKind::myiekImgObj), 1);
    EXPECT_EQ(f.counter(1), 1);
    EXPECT_TRUE(f.w().pipeline().ManualLinks);

    // The kinds change; "X 2 Polygon" turns labels into polygons.
    (void)label;
    // Selects the object of the wanted kind. Because select() clears the selection first, only the
    // last match would stay selected if several were found.
    for (int h : f.model().LiveHandles())
        if (MyObjKind(f.model().MyObjKind(h)) == MyObjKind::myiekOCRLabel) f.select({h});
    f.trigger("Change/X 2 Header");
    EXPECT_EQ(editedObjectsOfKind(f.model(), MyObjKind::myiekHeaderLabel), 1);
    EXPECT_EQ(f.counter(11), 1); // Headers
    for (int h : f.model().LiveHandles())
        if (MyObjKind(f.model().MyObjKind(h)) == MyObjKind::myiekHeaderLabel) f.select({h});
    f.trigger("Change/X 2 Label");
    for (int h : f.model().LiveHandles())
        if (MyObjKind(f.model().MyObjKind(h)) == MyObjKind::myiekOCRLabel) f.select({h});
    // The label turned into a header, back into a label and then into a polygon ends as one
    // polygon, which counter 3 reports.
    f.trigger("Change/X 2 Polygon");
    EXPECT_EQ(editedObjectsOfKind(f.model(), MyObjKind::myiekImgObjPolygon), 1);
    EXPECT_EQ(f.counter(3), 1); // Polygons

    // Delete, and nothing without a selection.
    f.model().DeselectAllObjs();
    // With nothing selected, Delete removes nothing.
    f.trigger("Selection/Delete");
    EXPECT_EQ(f.model().ObjectCount(), 3); // the box, the polygon and the frame Redraw draws
    for (int h : f.model().LiveHandles())
        if (MyObjKind(f.model().MyObjKind(h)) == MyObjKind::myiekImgObjPolygon) f.select({h});
    f.trigger("Selection/Delete");
    EXPECT_EQ(editedObjectsOfKind(f.model(), MyObjKind::myiekImgObjPolygon), 0);
    EXPECT_EQ(f.counter(3), 0);

    // Remove All empties both the model and counter 17. Undo then brings objects back.
    f.trigger("Remove All");
    EXPECT_EQ(f.model().ObjectCount(), 0);
    EXPECT_EQ(f.counter(17), 0);
    f.trigger("Undo");
    EXPECT_GT(f.model().ObjectCount(), 0);
}

TEST(AnalyzerWindowEditing, ThePopupMenuHoldsEveryCommandInItsOrder) {
    EditFixture f;
    QStringList top;
    for (QAction* a : f.w().PopupMenuForAnalysis->actions())
        top << a->text();
    // The captions are compared character for character, in the menu's order.
    EXPECT_EQ(top, QStringList({"Edit Polygon", "Stop Editing", "Select Object", "Insert", "Selection",
                                "Change", "Join Polgyons From Same Label"}));
    QStringList insert;
    // Index 3 is the "Insert" entry of the top-level list above, and its submenu's items are
    // checked in order.
    for (QAction* a : f.w().PopupMenuForAnalysis->actions()[3]->menu()->actions())
        insert << a->text();
    EXPECT_EQ(insert, QStringList({"Rectangle", "Polygon", "subFramePolygon", "Header", "Footer", "Label",
                                   "ComplexLabel", "Scale", "Frame", "Link", "Finish"}));
    f.trigger("Edit Polygon");
    // Tested as a bit, because the vector mouse mode may carry other bits beside miEditPolyline.
    EXPECT_TRUE(f.w().ImageEnVect1->MouseInteractVt() & miEditPolyline);
}

TEST(AnalyzerWindowEditing, HidingAKindSwitchesItsObjectsAndTheCaption) {
    EditFixture f;
    // Nothing to hide: nothing changes, the caption neither.
    f.trigger("Hide ImgObjs");
    // With no objects present, the toggle keeps its caption.
    EXPECT_EQ(f.w().action("Hide ImgObjs")->text(), "Hide ImgObjs");
    const int a = f.addBox(MyObjKind::myiekImgObj, 100, 100, 200, 200);
    const int b = f.addBox(MyObjKind::myiekImgObj, 300, 100, 400, 200);
    const int label = f.addBox(MyObjKind::myiekOCRLabel, 500, 500, 530, 520);
    f.trigger("Hide ImgObjs");
    // Only the two image objects lose ievsVisible; the label keeps it.
    for (int h : {a, b})
        EXPECT_FALSE(f.model().ObjStyle(h) & ievsVisible);
    EXPECT_TRUE(f.model().ObjStyle(label) & ievsVisible);
    EXPECT_EQ(f.w().action("Hide ImgObjs")->text(), "Show ImgObjs");
    // A second trigger makes the boxes visible again and puts the first caption back.
    f.trigger("Hide ImgObjs");
    for (int h : {a, b})
        EXPECT_TRUE(f.model().ObjStyle(h) & ievsVisible);
    EXPECT_EQ(f.w().action("Hide ImgObjs")->text(), "Hide ImgObjs");
    // Each kind has its own toggle and caption, so hiding labels leaves the image-object toggle as
    // it was.
    f.trigger("Hide OCRLabels");
    EXPECT_FALSE(f.model().ObjStyle(label) & ievsVisible);
    EXPECT_EQ(f.w().action("Hide OCRLabels")->text(), "Show OCRLabels");
}

TEST(AnalyzerWindowEditing, ShowVectorsDrawsTheOutlinesOverTheScanAndNeverIntoIt) {
    // The plain fixture in automatic mode is used, so that opening already yields outline
    // polylines to show.
    AnalyzerFixture f;
    f.settings.workMode = WorkMode::Automatic;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    // The scan's pixels are kept to show that the outlines never get into the image. The grab
    // compares only what is drawn on screen.
    const QImage scan = f.w().ImageEnVect1->image();
    ASSERT_GT(f.w().pipeline().lists.OutlinePolylines.count, 0u);
    const QImage before = f.w().ImageEnVect1->grab().toImage();
    f.trigger("Show Vectors");
    EXPECT_TRUE(f.w().ShowVectorsOn);
    EXPECT_EQ(f.w().action("Show Vectors")->text(), "Hide Vectors");
    EXPECT_NE(f.w().ImageEnVect1->grab().toImage(), before); // the outlines are seen
    EXPECT_EQ(f.w().ImageEnVect1->image(), scan);
    f.trigger("Show Vectors");
    EXPECT_FALSE(f.w().ShowVectorsOn);
    EXPECT_EQ(f.w().action("Show Vectors")->text(), "Show Vectors");
    EXPECT_EQ(f.w().ImageEnVect1->image(), scan); // the scan is still there
    // After the outlines are hidden again, exactly one frame object remains.
    EXPECT_EQ(editedObjectsOfKind(f.model(), MyObjKind::myiekFrame), 1);
}

TEST(AnalyzerWindowEditing, MeasuringSetsTheCharacterSizesAndTheButtonNamesTheNext) {
    EditFixture f;
    // The mouse mode from before measuring, which each finished measurement should bring back.
    const TIEMouseInteractVt before = f.w().ImageEnVect1->MouseInteractVt();
    const QStringList captions = {"OCRCharXMin", "OCRCharYMax", "OCRCharYMin", "OCRCharXMax", "OCRCharXMin"};
    // The button's caption cycles XMax, XMin, YMax, YMin and back, so lengths 20 to 24 go into
    // XMax, XMin, YMax, YMin and then XMax again. That is why XMax ends at 24, not 20.
    for (int i = 0; i < captions.size(); ++i) {
        f.trigger("OCRCharXMax");
        EXPECT_EQ(f.w().ImageEnVect1->MouseInteractVt(), unsigned(miDragLen));
        // The hint carries 20.7 to 24.7, while dragLenEnd sends the whole lengths 20 to 24. The
        // expected parameters equal the dragLenEnd values.
        emit f.model().measureHint("", 20.0 + i + 0.7);
        emit f.w().ImageEnVect1->dragLenEnd(20.0 + i);
        EXPECT_EQ(f.w().measureCaption(), captions[i]);
        EXPECT_EQ(f.w().ImageEnVect1->MouseInteractVt(), before);
    }
    const AnalyzerParams& p = f.w().pipeline().params;
    EXPECT_EQ(p.OCRCharXMax, 24u); // the fifth measurement
    EXPECT_EQ(p.OCRCharXMin, 21u);
    EXPECT_EQ(p.OCRCharYMax, 22u);
    EXPECT_EQ(p.OCRCharYMin, 23u);
    // Showing the window again starts from OCRCharXMax.
    f.w().close();
    f.w().show();
    EXPECT_EQ(f.w().measureCaption(), "OCRCharXMax");
}

TEST(AnalyzerWindowEditing, ClicksWriteTheirPositionAndPickTheColourWithTheBoxTicked) {
    EditFixture f;
    // The image is converted to RGB32 so that setPixel stores the exact colour that is later
    // picked.
    QImage page = f.w().ImageEnVect1->image().convertToFormat(QImage::Format_RGB32);
    page.setPixel(40, 30, qRgb(10, 20, 30));
    f.w().ImageEnVect1->setImage(page);
    f.w().PickColorCheckBox->setChecked(true);
    f.w().ImageEnVect1->setMouseInteract(imageview::miScroll);
    const QPoint click = f.at(QPoint(40, 30));
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, click);
    // The view's own coordinates, not the page's.
    EXPECT_EQ(f.w().counterPanel(19)->text(), QString::number(click.x()));
    EXPECT_EQ(f.w().counterPanel(21)->text(), QString::number(click.y()));
    EXPECT_TRUE(f.w().analysisEditor().ScanColorPicked);
    // 0x1E140A holds qRgb(10, 20, 30) with its bytes in the other order: red 0x0A in the lowest
    // byte and blue 0x1E in the highest.
    EXPECT_EQ(f.w().analysisEditor().PickedScanColor, 0x1E140Au);
    // Clear then fills a selection with the picked colour.
    f.w().ImageEnVect1->selectRect(QPoint(0, 0), QPoint(9, 9));
    f.trigger("Clear");
    EXPECT_EQ(f.w().ImageEnVect1->image().pixel(5, 5), qRgb(10, 20, 30));
    f.w().PickColorCheckBox->setChecked(false);
    // With the box unticked, the next click clears ScanColorPicked.
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.at(QPoint(60, 70)));
    EXPECT_FALSE(f.w().analysisEditor().ScanColorPicked);
}

TEST(AnalyzerWindowEditing, TheFirstMouseModeButtonDownDecides) {
    EditFixture f;
    f.trigger("Hand");
    // Hand gives scroll mode alone and an open-hand cursor. Zoom, by contrast, combines zoom with
    // scroll.
    EXPECT_EQ(f.w().ImageEnVect1->mouseInteract(), imageview::MouseInteract(imageview::miScroll));
    EXPECT_EQ(f.w().ImageEnVect1->viewport()->cursor().shape(), Qt::OpenHandCursor);
    f.trigger("Select Circle");
    EXPECT_EQ(f.w().ImageEnVect1->mouseInteract(), imageview::MouseInteract(imageview::miSelectCircle));
    f.trigger("Zoom");
    EXPECT_EQ(f.w().ImageEnVect1->mouseInteract(), imageview::miZoom | imageview::miScroll);
}

} // namespace
