// The effect path of drawing: soft shadows under objects, blend operations with what lies below, and
// multi-line texts with their character attributes, line spacing and fixed line height.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/vectorlayer/view/view_test_util.h"
#include "vectorlayer/memoattribute.h"

using namespace vecttest;

namespace {

int AddFilledEffectBox(TImageEnVect& v, TIEVRect r, TColor fill) {
    const int h = v.model().AddObjectOfKind(iekBOX, r, fill);
    v.model().SetObjBrushStyle(h, bsSolid);
    v.model().SetObjBrushColor(h, fill);
    return h;
}

void FillImage(TImageEnVect& v, QRgb colour) {
    QImage img = v.image();
    img.fill(colour);
    v.setImage(img);
}

// The first row (from the top) with a pixel that is clearly red, -1 for none.
int FirstRedRow(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90) return y;
        }
    return -1;
}

} // namespace

TEST(VectEffects, SoftShadowFallsWhereItsOffsetPutsIt) {
    auto v = MakeView(100, 80);
    const int h = AddFilledEffectBox(*v, TIEVRect{20, 20, 40, 40}, 0xFF0000); // blue
    TIEVSoftShadow* shadow = v->model().ObjSoftShadow(h);
    ASSERT_NE(shadow, nullptr);
    shadow->enabled = true;
    shadow->offsetX = 6;
    shadow->offsetY = 6;
    shadow->radius = 2;
    shadow->intensity = 100;
    ASSERT_TRUE(v->DrawObjectsIntoBitmap(false, false, false));
    const QImage& img = v->image();
    EXPECT_EQ(img.pixel(30, 30), qRgb(0, 0, 255));     // the object over its shadow
    EXPECT_LT(qGray(img.pixel(44, 44)), 150);          // below and right: shadow
    EXPECT_EQ(img.pixel(16, 16), qRgb(255, 255, 255)); // above and left: none
    EXPECT_EQ(img.pixel(60, 60), qRgb(255, 255, 255));
    // Half the intensity gives a lighter shadow; on the view it lands as in the image.
    auto w = MakeView(100, 80, 200);
    const int g = AddFilledEffectBox(*w, TIEVRect{20, 20, 40, 40}, 0xFF0000);
    *w->model().ObjSoftShadow(g) = *shadow;
    w->model().ObjSoftShadow(g)->intensity = 50;
    const QImage shown = Render(*w);
    const int half = qGray(shown.pixel(At(*w, 44, 44)));
    EXPECT_GT(half, qGray(img.pixel(44, 44)));
    EXPECT_LT(half, 250);
    EXPECT_EQ(shown.pixel(At(*w, 16, 16)), qRgb(255, 255, 255));
}

TEST(VectEffects, BlendOperationsMixWithWhatLiesBelow) {
    const struct {
        TIERenderOperation op;
        QRgb inside;
    } cases[] = {
        {ielNormal, qRgb(200, 100, 50)},
        {1, qRgb(255, 228, 178)},                        // plus
        {2, qRgb(200 * 128 / 255, 100 * 128 / 255, 25)}, // multiply
        {11, qRgb(72, 28, 78)},                          // difference
        {26, qRgb(127, 127, 127)},                       // the pixels below inverted
        {40, qRgb(200, 100, 50)},                        // past the table: normal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.op));
        auto v = MakeView(60, 40);
        FillImage(*v, qRgb(128, 128, 128));
        const int h =
            AddFilledEffectBox(*v, TIEVRect{10, 10, 30, 30}, 0x3264C8); // red 200, green 100, blue 50
        v->model().SetObjBlendOperation(h, c.op);
        ASSERT_TRUE(v->DrawObjectsIntoBitmap(false, false, false));
        const QRgb got = v->image().pixel(20, 20);
        EXPECT_NEAR(qRed(got), qRed(c.inside), 2);
        EXPECT_NEAR(qGreen(got), qGreen(c.inside), 2);
        EXPECT_NEAR(qBlue(got), qBlue(c.inside), 2);
        EXPECT_EQ(v->image().pixel(45, 20), qRgb(128, 128, 128)); // outside the object nothing changes
    }
}

TEST(VectEffects, MultiLineTextWithAttributesSpacingAndFixedHeight) {
    const auto draw = [](int lineSpace, int fixedHeight) {
        auto v = MakeView(200, 200);
        const int h = v->model().AddObjectOfKind(iekMEMO, TIEVRect{10, 10, 190, 190}, 0x000000);
        v->model().SetObjBrushStyle(h, bsClear);
        iev::MemoCharAttribute red;
        red.font = v->model().GetObjRecord(h)->font.value_or(DefaultLogFont());
        red.font.height = 20;
        red.color = 0x0000FF;
        TImageEnVectModel::MemoContent content;
        content.text = "AB\nCD";
        content.charIndexes = std::vector<qint32>{0, 0, 0, 1, 1};
        iev::MemoCharAttribute black = red;
        black.color = 0x000000;
        content.attributes = {iev::EncodeMemoAttribute(black), iev::EncodeMemoAttribute(red)};
        v->model().SetObjMemoContent(h, content);
        v->model().SetObjMemoLineSpace(h, lineSpace);
        v->model().SetObjMemoFixedHeight(h, fixedHeight);
        EXPECT_TRUE(v->DrawObjectsIntoBitmap(false, false, false));
        return v->image().copy();
    };
    const QImage plain = draw(0, 0);
    const int second = FirstRedRow(plain);
    ASSERT_GT(second, 20); // the red run is the second line
    ASSERT_LT(second, 80);
    int darkAbove = 0; // the first line, in black, above the red one
    for (int y = 10; y < second; ++y)
        for (int x = 10; x < 190; ++x)
            darkAbove += qGray(plain.pixel(x, y)) < 80 ? 1 : 0;
    EXPECT_GT(darkAbove, 20);
    const int spaced = FirstRedRow(draw(30, 0));
    EXPECT_NEAR(spaced - second, 30, 4);
    const int fixed = FirstRedRow(draw(0, 70));
    EXPECT_GT(fixed, second + 30);
    // Attribute records round trip through their layout.
    iev::MemoCharAttribute a;
    a.font.height = -17;
    a.font.weight = 700;
    a.color = 0x123456;
    a.backColor = 0x654321;
    a.backStyle = bsSolid;
    SetFaceName(a.font, "DejaVu Sans");
    EXPECT_EQ(iev::DecodeMemoAttribute(iev::EncodeMemoAttribute(a)), a);
}
