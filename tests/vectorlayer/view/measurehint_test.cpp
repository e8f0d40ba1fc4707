// The measure hint box: shown in the area and line-length modes with the selection's measure, following
// the unit, painted inside the view; a dragged length, its hint while dragging and the length at mouse up.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/vectorlayer/view/view_test_util.h"

using namespace vecttest;

namespace {

bool IsHintYellow(QRgb c) {
    return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 96;
}

} // namespace

TEST(VectMeasureHint, AreaAndLineLengthOfTheSelection) {
    auto v = MakeView(100, 80);
    QStringList texts;
    std::vector<double> values;
    QObject::connect(&v->model(), &TImageEnVectModel::measureHint, [&](const QString& t, double value) {
        texts << t;
        values.push_back(value);
    });
    v->selectPolygon(QPolygon({QPoint(10, 10), QPoint(30, 10), QPoint(30, 20), QPoint(10, 20)}));
    EXPECT_FALSE(v->MeasureHintVisible());
    v->SetMouseInteractVt(miArea);
    ASSERT_TRUE(v->MeasureHintVisible());
    ASSERT_FALSE(values.empty());
    EXPECT_DOUBLE_EQ(values.back(), 200.0);
    EXPECT_EQ(v->MeasureHintText(), v->model().MeasureText(200.0, ievtAREA));
    // In the view, at its middle, yellow behind the text.
    const QRect box = v->MeasureHintRect();
    EXPECT_TRUE(v->viewport()->rect().contains(box));
    EXPECT_TRUE(box.contains(v->viewport()->rect().center()));
    const QImage shown = Render(*v);
    EXPECT_TRUE(IsHintYellow(shown.pixel(box.topLeft() + QPoint(2, box.height() - 3))));
    // A new selection and a new unit refresh it.
    v->selectPolygon(QPolygon({QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)}));
    EXPECT_DOUBLE_EQ(values.back(), 100.0);
    v->setIOParams([&] {
        imaging::IOParams p = v->ioParams();
        p.dpiX = p.dpiY = 254;
        return p;
    }());
    v->model().SetMUnit(ieuCENTIMETERS);
    EXPECT_NEAR(values.back(), 0.01, 1e-12); // 10 × 10 pixels of 0.01 cm
    EXPECT_TRUE(v->MeasureHintText().contains("cm"));

    v->model().SetMUnit(ieuPIXELS);
    v->SetMouseInteractVt(miLineLen);
    EXPECT_TRUE(v->MeasureHintVisible());
    EXPECT_DOUBLE_EQ(values.back(), 40.0); // the closed outline
    v->SetMouseInteractVt(miObjectSelect);
    EXPECT_FALSE(v->MeasureHintVisible());
}

TEST(VectMeasureHint, TheBoxStaysInsideTheView) {
    auto v = MakeView(100, 80);
    v->SetMouseInteractVt(miArea);
    const QRect view = v->viewport()->rect();
    Send(*v, QEvent::MouseMove, view.bottomRight() - QPoint(1, 1), Qt::NoButton, Qt::NoButton);
    const QRect box = v->MeasureHintRect();
    EXPECT_TRUE(view.contains(box));
    EXPECT_LT(box.left(), view.right() - 10);
}

TEST(VectMeasureHint, DraggedLengthsAnyWayAndAClick) {
    auto v = MakeView(100, 80);
    v->SetMouseInteractVt(miDragLen);
    std::vector<double> ends;
    QObject::connect(v.get(), &TImageEnVect::dragLenEnd, [&](double value) { ends.push_back(value); });
    Click(*v, At(*v, 40, 40));
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_DOUBLE_EQ(ends.back(), std::sqrt(2.0));
    Drag(*v, At(*v, 40, 40), At(*v, 50, 40));
    Drag(*v, At(*v, 50, 40), At(*v, 40, 40)); // to the left
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_DOUBLE_EQ(ends[1], std::sqrt(121.0 + 1.0));
    EXPECT_DOUBLE_EQ(ends[2], ends[1]);
    EXPECT_FALSE(v->MeasureHintVisible()); // only while dragging
    Send(*v, QEvent::MouseButtonPress, At(*v, 10, 10), Qt::LeftButton, Qt::LeftButton);
    Send(*v, QEvent::MouseMove, At(*v, 20, 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(v->MeasureHintVisible());
    EXPECT_EQ(v->MeasureHintText(), v->model().MeasureText(std::sqrt(121.0 + 1.0), ievtLENGTH));
    Send(*v, QEvent::MouseButtonRelease, At(*v, 20, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(v->MeasureHintVisible());
}
