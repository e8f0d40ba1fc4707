// Tests of the analysis drawn into a real vector view, written as an object stream and read back.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <memory>

#include <QApplication>
#include <QBuffer>

#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"
#include "quillanorentry/analyzer/vectview/vectobjects.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

using namespace analyzer;
using namespace analyzer::vectview;

namespace {

// Creates one offscreen QApplication for the process on the first call; argc and argv stay static
// because QApplication keeps references to them.
QApplication& ViewApp() {
    static int argc = 1;
    static char name[] = "vectview_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The analyzer's two views and the adapter over them.
struct Views {
    // Declared before the view, which takes references to this member and the next, so both exist
    // when the view is built.
    TImageEnVect vect;
    imageview::ImageView composition;
    VectAnalysisView view{vect, composition};
    // A null scan, the default, leaves the vector view without an image.
    explicit Views(const QImage& scan = {}) {
        if (!scan.isNull()) vect.setImage(scan);
    }
};

// The application is created first, because the views are widgets and need it. The unique_ptr
// keeps the view addresses fixed for the pipelines that refer to them.
std::unique_ptr<Views> MakeViews(const QImage& scan = {}) {
    ViewApp();
    return std::make_unique<Views>(scan);
}

// Counts only live handles, grouped by the analyzer's own kind. Callers read missing kinds through
// operator[], which gives 0.
std::map<MyObjKind, int> countByKind(const TImageEnVectModel& model) {
    std::map<MyObjKind, int> n;
    for (int h : model.LiveHandles())
        ++n[static_cast<MyObjKind>(model.MyObjKind(h))];
    return n;
}

// What the analysis keeps of its lists, to compare two readings.
struct Summary {
    // One row per box: a list tag followed by the coordinates and the type. Links are added as
    // rows with tag 10 and seven values.
    std::vector<std::vector<int>> boxes;
    std::vector<std::vector<int>> polylines;
    std::vector<QString> names;
    // The defaulted comparison compares the vectors element by element, so two readings match only
    // if the order and the names are also the same.
    bool operator==(const Summary&) const = default;
};

// Each list is flattened into rows that begin with a tag naming the list. The same rectangle in
// two lists therefore gives two different rows.
Summary summarize(const AnalysisLists& l) {
    Summary s;
    auto boxes = [&](const TRectangles& list, int tag) {
        // The analyzer's lists are indexed from 1 to count.
        for (std::uint32_t i = 1; i <= list.count; ++i) {
            const TRectangle& r = list[i];
            s.boxes.push_back({tag, int(r.left), int(r.top), int(r.right), int(r.bottom), int(r.Typ)});
            s.names.push_back(r.Name);
        }
    };
    auto polylines = [&](const TPolylines& list, int tag) {
        for (std::uint32_t i = 1; i <= list.count; ++i) {
            std::vector<int> v{tag, int(list[i].Typ)};
            for (std::uint32_t k = 1; k <= list[i].count; ++k) {
                v.push_back(int(list[i].PointArr[k].x));
                v.push_back(int(list[i].PointArr[k].y));
            }
            s.polylines.push_back(v);
            s.names.push_back(list[i].Name);
        }
    };
    boxes(l.ImageObjectRects, 1);
    boxes(l.OCRLabelRects, 2);
    boxes(l.ComplexLabelRects, 3);
    boxes(l.HeaderRects, 4);
    boxes(l.FooterRects, 5);
    boxes(l.ScaleRects, 6);
    // The frame is a single rectangle. Wrapping it in a one-item list lets the same lambda record
    // it under tag 7.
    TRectangles frame;
    frame.append(l.FrameRect);
    boxes(frame, 7);
    polylines(l.ImageObjectPolylines, 8);
    polylines(l.SubFramePolygonsDrawing, 9);
    // A link row holds its left, top, width and height and the indices of the linked image object
    // and OCR label.
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        const TLink& k = l.Links[i];
        s.boxes.push_back(
            {10, int(k.Left), int(k.Top), int(k.Width), int(k.Height), int(k.imageObject), int(k.OCRLabel)});
    }
    return s;
}

// One analysed plate with panels, frame and complex labels, shared by the tests that only read it.
struct Analysed {
    analyzertest::Plate plate;
    // Held by pointer so that the pipeline's reference to views->view stays valid when analyse()
    // returns the Analysed by value.
    std::unique_ptr<Views> views;
    std::unique_ptr<AnalysisPipeline> pipeline;
};

// Generates a panelled plate, loads it into fresh views and analyses it automatically. The
// returned pipeline has already drawn its results into the view.
Analysed analyse() {
    Analysed a;
    analyzertest::PlateOptions o;
    o.panels = true;
    a.plate = analyzertest::makePlate(o);
    a.views = MakeViews(a.plate.page);
    a.pipeline = std::make_unique<AnalysisPipeline>(a.views->view);
    a.pipeline->params = a.plate.params;
    a.pipeline->workMode = WorkMode::Automatic;
    a.pipeline->PrepareAnalyze();
    a.pipeline->Analyze();
    return a;
}

TEST(VectAnalysisView, AnalysisAppearsInTheModelWithItsKindsColoursAndNames) {
    const Analysed a = analyse();
    const TImageEnVectModel& model = a.views->vect.model();
    const int n = int(a.plate.figures.size());
    ASSERT_GT(n, 0);

    auto counts = countByKind(model);
    // Expected totals: one frame, one sub-frame polygon per panel, and one image-object polygon,
    // OCR label and link per figure.
    EXPECT_EQ(counts[MyObjKind::myiekFrame], 1);
    EXPECT_EQ(counts[MyObjKind::myieksubFramePolygon], int(a.plate.panels.size()));
    EXPECT_EQ(counts[MyObjKind::myiekImgObjPolygon], n);
    EXPECT_EQ(counts[MyObjKind::myiekImgObj], 0); // automatic image objects are polygons only
    EXPECT_EQ(counts[MyObjKind::myiekOCRLabel], n);
    EXPECT_EQ(counts[MyObjKind::myiekComplexLabel], int(a.plate.complexLabels.size()));
    EXPECT_EQ(counts[MyObjKind::myiekLink], n);

    // Colours are TColor values. ViewOperations below shows the byte order, where 0xFF0000 fills
    // blue and 0x0000FF paints red.
    struct Expect {
        MyObjKind kind;
        TIEVObjectKind drawing;
        const char* prefix;
        TColor pen, brush;
        int transparency;
        int penWidth; // 0: the view's default
        bool closed, onTop;
    } table[] = {
        {MyObjKind::myiekFrame, iekBOX, "Frame", 0xFF0000, 0x008000, 40, 0, false, false},
        {MyObjKind::myieksubFramePolygon, iekPOLYLINE, "subFramePolygon", 0x0000FF, 0x808000, 40, 10, true,
         true},
        {MyObjKind::myiekImgObjPolygon, iekPOLYLINE, "ImgObj", 0xFF0000, 0x0000FF, 40, 4, true, true},
        {MyObjKind::myiekOCRLabel, iekBOX, "OCRLabel", 0x008000, 0xFF0000, 100, 0, false, false},
        {MyObjKind::myiekComplexLabel, iekBOX, "ComplexLabel", 0x008000, 0x00FFFF, 100, 0, false, false},
        {MyObjKind::myiekLink, iekLINE, "", 0x008000, 0x008000, 80, 5, false, false},
    };
    for (const Expect& e : table) {
        // Every live handle of the row's kind is checked against the same expectations.
        for (int h : model.LiveHandles()) {
            if (static_cast<MyObjKind>(model.MyObjKind(h)) != e.kind) continue;
            SCOPED_TRACE(model.ObjName(h).toStdString() + " handle " + std::to_string(h));
            EXPECT_EQ(model.ObjKind(h), e.drawing);
            EXPECT_EQ(model.ObjPenColor(h), e.pen);
            EXPECT_EQ(model.ObjBrushColor(h), e.brush);
            EXPECT_EQ(model.ObjBrushStyle(h), bsSolid);
            EXPECT_EQ(model.ObjTransparency(h), e.transparency);
            // A zero width leaves the pen width unchecked.
            if (e.penWidth) {
                EXPECT_EQ(model.ObjPenWidth(h), e.penWidth);
            }
            EXPECT_TRUE(model.ObjStyle(h) & ievsVisible);
            const QByteArray name = model.ObjName(h);
            // Links have an empty prefix, so their names are not checked.
            if (*e.prefix) {
                EXPECT_TRUE(name.startsWith(e.prefix));
                // For example, "ImgObj" plus three digits gives a name of 9 characters.
                EXPECT_EQ(name.size(), qsizetype(std::strlen(e.prefix) + 3)); // three digits
            }
            if (e.drawing == iekPOLYLINE) {
                EXPECT_EQ(model.ObjPolylineClosed(h), e.closed);
                // A polyline outline needs at least three points.
                EXPECT_GE(model.ObjPolylinePointsCount(h), 3);
            }
        }
    }
    // The sub-frames cast their shadow.
    for (int h : model.LiveHandles())
        if (model.MyObjKind(h) == myieksubFramePolygon) {
            EXPECT_TRUE(model.GetObjRecord(h)->softShadow.enabled);
        }
}

// The counts are taken again after each further Analyze and Redraw. They stay equal only if every
// pass replaces the objects it drew before instead of adding new copies.
TEST(VectAnalysisView, SecondAnalyzeAndRedrawDrawEveryObjectOnce) {
    Analysed a = analyse();
    const TImageEnVectModel& model = a.views->vect.model();
    const auto first = countByKind(model);
    const Summary drawn = summarize(a.pipeline->lists);
    a.pipeline->Analyze();
    EXPECT_EQ(countByKind(model), first);
    a.pipeline->Redraw();
    EXPECT_EQ(countByKind(model), first);
    a.pipeline->Redraw();
    EXPECT_EQ(countByKind(model), first);
    a.pipeline->Analyze();
    EXPECT_EQ(countByKind(model), first);
    // Re-analysing the same page yields as many box rows as the first analysis.
    EXPECT_EQ(summarize(a.pipeline->lists).boxes.size(), drawn.boxes.size());
}

TEST(VectAnalysisView, StreamReadIntoAFreshViewGivesTheSameLists) {
    Analysed a = analyse();
    AnalysisLists before;
    // Reads the view's objects back into analysis lists. The copy of the lists taken before the
    // round trip comes from the view, not from the pipeline.
    GetObjectsFromImageEnVect(a.views->view, before, WorkMode::Automatic);
    ASSERT_EQ(before.ImageObjectPolylines.count, a.plate.figures.size());

    const QByteArray stream = a.views->vect.model().ObjectsToStream();
    // The object stream begins with the "IEV" marker.
    ASSERT_TRUE(stream.startsWith("IEV"));
    auto fresh = MakeViews(a.plate.page);
    ASSERT_TRUE(fresh->vect.model().ReadObjectsFromBytes(stream, false));

    // Objects are compared by position, so reading the stream must keep the order in which they
    // were written.
    const auto original = a.views->view.objects();
    const auto read = fresh->view.objects();
    ASSERT_EQ(read.size(), original.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(original[i].name.toStdString());
        EXPECT_EQ(read[i].myKind, original[i].myKind);
        EXPECT_EQ(read[i].kind, original[i].kind);
        EXPECT_EQ(read[i].name, original[i].name);
        EXPECT_EQ(read[i].points, original[i].points);
        EXPECT_EQ(read[i].penColor, original[i].penColor);
        EXPECT_EQ(read[i].brushColor, original[i].brushColor);
        EXPECT_EQ(read[i].transparency, original[i].transparency);
        EXPECT_EQ(std::tie(read[i].left, read[i].top, read[i].right, read[i].bottom),
                  std::tie(original[i].left, original[i].top, original[i].right, original[i].bottom));
    }

    AnalysisLists after;
    GetObjectsFromImageEnVect(fresh->view, after, WorkMode::Automatic);
    EXPECT_EQ(summarize(after), summarize(before));
    AnalysisLists frameOnly;
    // GetFrameAndLabels is given a fresh list and reads only part of the view. The frame's name
    // and right edge show that it found the same frame.
    GetFrameAndLabels(fresh->view, frameOnly);
    EXPECT_EQ(frameOnly.FrameRect.Name, before.FrameRect.Name);
    EXPECT_EQ(int(frameOnly.FrameRect.right), int(before.FrameRect.right));
}

TEST(VectAnalysisView, UndoBringsBackTheObjectsWithTheirKinds) {
    Analysed a = analyse();
    TImageEnVectModel& model = a.views->vect.model();
    AnalysisLists before;
    GetObjectsFromImageEnVect(a.views->view, before, WorkMode::Automatic);
    // The state is saved before the objects are removed, so UndoObjects has a state to go back to.
    model.SaveObjectsState();
    a.views->view.removeAllObjects();
    ASSERT_TRUE(a.views->view.objects().empty());
    model.UndoObjects();
    AnalysisLists after;
    GetObjectsFromImageEnVect(a.views->view, after, WorkMode::Automatic);
    EXPECT_EQ(summarize(after), summarize(before));
}

// Boxes marked by hand come back from a Redraw with the colours and names of their kind, once each.
TEST(VectAnalysisView, RedrawDrawsMarkedBoxesByTheirKind) {
    // A blank 600 by 600 page. The only objects come from the boxes drawn below and from the frame
    // that Redraw adds.
    QImage page(600, 600, QImage::Format_Grayscale8);
    page.fill(255);
    auto v = MakeViews(page);
    AnalysisPipeline pipeline(v->view);
    pipeline.workMode = WorkMode::Manual;
    TImageEnVectModel& model = v->vect.model();
    struct Expect {
        MyObjKind kind;
        const char* name;
        TColor pen, brush;
        int transparency;
    } table[] = {
        {MyObjKind::myiekImgObj, "ImgObj001", 0x0000FF, 0x008000, 40},
        {MyObjKind::myiekOCRLabel, "OCRLabel001", 0x008000, 0xFF0000, 100},
        {MyObjKind::myiekComplexLabel, "ComplexLabel001", 0x008000, 0x00FFFF, 100},
        {MyObjKind::myiekHeaderLabel, "HeaderLabel001", 0x000080, 0x00FFFF, 40},
        {MyObjKind::myiekFooterLabel, "HeaderLabel001", 0x800000, 0x808080, 40},
        {MyObjKind::myiekScale, "HeaderLabel001", 0x808000, 0xFF00FF, 40},
    };
    // Each box is 30 high and starts 60 below the previous one (y = 10, 70, 130, ...), so no two
    // boxes overlap.
    int y = 10;
    for (const Expect& e : table) {
        // As the user draws a box: the layer's own defaults, only the kind set.
        const int h = model.AddObjectOfKind(iekBOX, TIEVRect{10, y, 100, y + 30}, clBlack);
        model.SetMyObjKind(h, static_cast<TIEVMyObjectKind>(e.kind));
        y += 60;
    }
    // Redraw runs twice. The handle count below then shows that the second pass neither duplicated
    // nor dropped a box.
    pipeline.Redraw();
    pipeline.Redraw();
    // Six marked boxes and one frame make 7 live handles.
    ASSERT_EQ(model.LiveHandles().size(), std::size(table) + 1); // and the frame
    y = 10;
    // y restarts at 10 so each expected rectangle lines up with the box drawn for that row.
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        int found = 0;
        for (int h : model.LiveHandles()) {
            if (static_cast<MyObjKind>(model.MyObjKind(h)) != e.kind) continue;
            ++found;
            EXPECT_EQ(model.ObjKind(h), iekBOX);
            EXPECT_EQ(model.ObjName(h), QByteArray(e.name));
            EXPECT_EQ(model.ObjPenColor(h), e.pen);
            EXPECT_EQ(model.ObjBrushColor(h), e.brush);
            EXPECT_EQ(model.ObjBrushStyle(h), bsSolid);
            EXPECT_EQ(model.ObjTransparency(h), e.transparency);
            // Redraw restyles and renames a box but keeps it where the user drew it.
            EXPECT_EQ(model.GetObjRect(h), (TIEVRect{10, y, 100, y + 30}));
        }
        EXPECT_EQ(found, 1);
        y += 60;
    }
}

// Each drawing kind goes in and comes back with what the analysis reads of it.
TEST(VectObjects, EachKindReadsBackAsAdded) {
    // The application must exist before the model is created.
    ViewApp();
    TImageEnVectModel model;
    VectorObject box;
    box.kind = DrawKind::Box;
    box.myKind = MyObjKind::myiekFooterLabel;
    box.left = 10, box.top = 20, box.right = 30, box.bottom = 40;
    box.name = "HeaderLabel002";
    box.penColor = 0x800000;
    box.brushColor = 0x808080;
    box.solidBrush = true;
    box.transparency = 40;
    box.fontHeight = 18;

    VectorObject line;
    line.kind = DrawKind::Line;
    line.myKind = MyObjKind::myiekLink;
    line.left = 300, line.top = 200, line.right = 100, line.bottom = 250; // a link running left
    line.penColor = 0x008000;
    line.penWidth = 5;

    VectorObject poly;
    poly.kind = DrawKind::Polyline;
    poly.myKind = MyObjKind::myiekImgObjPolygon;
    poly.points = {{50, 60}, {90, 60}, {95, 100}, {48, 110}};
    poly.closed = true;
    poly.penWidth = 4;
    poly.onTop = true;
    poly.name = "ImgObj001";

    // addVectorObject returns the model's handle, which is later used to read the object back.
    const int hb = addVectorObject(model, box);
    const int hl = addVectorObject(model, line);
    const int hp = addVectorObject(model, poly);

    const VectorObject b = readVectorObject(model, hb);
    EXPECT_EQ(b.kind, DrawKind::Box);
    EXPECT_EQ(b.myKind, MyObjKind::myiekFooterLabel);
    EXPECT_EQ(std::make_tuple(b.left, b.top, b.right, b.bottom), std::make_tuple(10, 20, 30, 40));
    EXPECT_EQ(b.name, "HeaderLabel002");
    EXPECT_EQ(b.penColor, 0x800000u);
    EXPECT_EQ(b.brushColor, 0x808080u);
    EXPECT_TRUE(b.solidBrush);
    EXPECT_EQ(b.transparency, 40);

    const VectorObject l = readVectorObject(model, hl);
    EXPECT_EQ(l.kind, DrawKind::Line);
    EXPECT_EQ(std::make_tuple(l.left, l.top, l.right, l.bottom),
              std::make_tuple(300, 200, 100, 250)); // ends kept
    EXPECT_EQ(l.penWidth, 5);

    const VectorObject p = readVectorObject(model, hp);
    EXPECT_EQ(p.kind, DrawKind::Polyline);
    EXPECT_EQ(p.points, poly.points);
    EXPECT_TRUE(p.closed);
    // The polyline's box is the bounding box of its points: x runs from 48 to 95 and y from 60 to
    // 110.
    EXPECT_EQ(std::make_tuple(p.left, p.top, p.right, p.bottom), std::make_tuple(48, 60, 95, 110));

    // Removed slots are left out; the handles stay those of the model.
    model.RemoveObject(hp);
    const auto objects = readVectorObjects(model);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].handle, hb);
    EXPECT_EQ(objects[1].handle, hl);
    EXPECT_EQ(objects[1].myKind, MyObjKind::myiekLink);
}

TEST(VectAnalysisView, ViewOperations) {
    QImage scan(60, 40, QImage::Format_Grayscale8);
    scan.fill(255);
    auto v = MakeViews(scan);
    VectAnalysisView& view = v->view;

    // Preparing the view for drawing turns on object selection and moving by the centre grip.
    view.prepareObjectDrawing();
    EXPECT_TRUE(v->vect.MouseInteractVt() & miObjectSelect);
    EXPECT_TRUE(v->vect.MoveByCenterGrip());

    // The layer's special handles never reach it through the analysis.
    VectorObject o;
    // Two default objects get handles 0 and 1. Removing -9, -2 and 57 changes nothing, and
    // removing 0 leaves only handle 1.
    view.addObject(o);
    view.addObject(o);
    view.removeObject(-9);
    view.removeObject(-2);
    view.removeObject(57);
    EXPECT_EQ(view.objects().size(), 2u);
    view.removeObject(0);
    ASSERT_EQ(view.objects().size(), 1u);
    EXPECT_EQ(view.objects()[0].handle, 1);

    // A selection filled with blue, as one undo step.
    EXPECT_FALSE(view.hasSelection());
    v->vect.selectRect(QPoint(10, 10), QPoint(20, 20));
    ASSERT_TRUE(view.hasSelection());
    // 0xFF0000 fills blue, so pixel (15,15) inside the selection turns blue while pixel (2,2)
    // outside it stays white. The fill is recorded as an undo step.
    view.fillSelection(0xFF0000);
    EXPECT_EQ(view.image().pixel(15, 15), qRgb(0, 0, 255));
    EXPECT_EQ(qRed(view.image().pixel(2, 2)), 255);
    EXPECT_TRUE(v->vect.canUndo());
    view.removeSelection();
    EXPECT_FALSE(view.hasSelection());

    // Diagnostics go into the scan in the given colour.
    view.paintLine(QPointF(0, 35), QPointF(59, 35), 0x0000FF);
    EXPECT_EQ(view.image().pixel(30, 35), qRgb(255, 0, 0));
    view.paintRectOutline(QRectF(QPointF(40, 2), QPointF(50, 8)), 0x008000);
    EXPECT_EQ(view.image().pixel(40, 5), qRgb(0, 128, 0));

    // The TColor 0x00FFFF becomes yellow, qRgb(255,255,0), as the view's background.
    view.setBackgroundColour(0x00FFFF);
    EXPECT_EQ(v->vect.background(), qRgb(255, 255, 0));

    const QImage beforeText = view.image();
    view.paintText(QPointF(2, 30), "12", 0x000000, 14);
    EXPECT_NE(view.image(), beforeText);

    int counters = 0;
    // refreshCounters calls the callback exactly once.
    view.onCountersChanged = [&] { ++counters; };
    view.refreshCounters();
    EXPECT_EQ(counters, 1);

    // Busy sets a wait override cursor. Clearing it leaves no override cursor.
    view.setBusy(true);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    view.setBusy(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
