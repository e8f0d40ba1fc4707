// The editor's small rules: zoom text, angle field, counting, names and the properties texts.
#include <stdexcept>

#include <gtest/gtest.h>

#include "quillanorentry/editor/editorstate.h"

using namespace editor;

TEST(ZoomText, TypedTextsGiveTrackPositions) {
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        int position;
    } cases[] = {{"abc", 100},  {"", 100},   {"100", 1000},
                 {"33,3", 333}, {"0,05", 1}, {"99999", kZoomTrackMax}};
    // With German decimal commas the position is the percentage times ten (100 → 1000, 33,3 →
    // 333); 0,05 gives 1, 99999 stops at kZoomTrackMax and text with no number falls back to 100,
    // which is 10 %.
    for (const Case& c : cases)
        EXPECT_EQ(zoomTrackPositionForText(c.text, de), c.position) << c.text;
    EXPECT_DOUBLE_EQ(zoomForTrackPosition(1000), 100.0);
    EXPECT_DOUBLE_EQ(zoomForTrackPosition(100), 10.0);
}

TEST(AngleField, SpinStepsInTheUsersLocale) {
    const QLocale de(QLocale::German, QLocale::Germany);
    EditorState s;
    // The step is added to the parsed field and written back in the locale, updating the state
    // too: 0,1 − 0,1 gives 0 and 0,1 + 0,1 gives 0,2.
    EXPECT_EQ(stepAngleField(s, "0,1", -0.1, de), "0");
    EXPECT_DOUBLE_EQ(s.RotationAngle, 0.0);
    EXPECT_EQ(stepAngleField(s, "0,1", 0.1, de), "0,2");
    EXPECT_NEAR(s.RotationAngle, 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(readAngleField(s, "-12,5", de), -12.5);
}

TEST(AngleField, TextThatIsNoNumberThrowsAndChangesNothing) {
    const QLocale de(QLocale::German, QLocale::Germany);
    EditorState s;
    s.RotationAngle = 7.0;
    // Parsing fails before anything is written, so RotationAngle keeps 7; a trailing x is not
    // skipped.
    EXPECT_THROW(stepAngleField(s, "abc", 0.1, de), std::invalid_argument);
    EXPECT_THROW(readAngleField(s, "1.5x", de), std::invalid_argument);
    EXPECT_DOUBLE_EQ(s.RotationAngle, 7.0);
}

TEST(Counting, ThreeClicksShowThreeAndASecondPressStops) {
    EditorState s;
    // Starting shows 0 and each click adds one; stopping resets the field to 0, and clicks after
    // that leave it there.
    QString field = toggleCounting(s);
    EXPECT_EQ(field, "0");
    for (int i = 0; i < 3; ++i)
        field = countClick(s, field);
    EXPECT_EQ(field, "3");
    EXPECT_EQ(s.ItemCount, 3);
    field = toggleCounting(s);
    EXPECT_EQ(field, "0");
    EXPECT_FALSE(s.CountingOn);
    EXPECT_EQ(countClick(s, field), "0");
}

TEST(Names, NewImagesAndTheCloseQuestion) {
    // The new name numbers the count plus one; closing asks only with changes and for a caption
    // other than the internal window's; the merge caption shows 100 minus 20.
    EXPECT_EQ(newImageName(2), "New3.png");
    EXPECT_EQ(saveChangesQuestion("/data/a.png"), "Save Changes to /data/a.png?");
    EXPECT_TRUE(closeMustAsk("/data/a.png", true));
    EXPECT_FALSE(closeMustAsk("/data/a.png", false));
    EXPECT_FALSE(closeMustAsk(kInternalWindowCaption, true));
    EXPECT_EQ(mergeGroupCaption(20), " Merge 80%");
    EXPECT_EQ(colorCountMessage(2), "The active images has 2 colors.");
}

TEST(PropertyTexts, ColoursSizeAndResolution) {
    struct Case {
        int samples, bits;
        const char* colours;
    } cases[] = {{3, 8, "1677721624 bit)"},
                 {4, 8, " 16 million colors 32 bit)"},
                 {1, 1, "21 bit)"},
                 {1, 8, "2568 bit)"}};
    // The count of colours runs straight into the depth: 3 × 8 = 24 bits gives 16777216 then 24, 1
    // × 8 gives 256 then 8, 1 × 1 gives 2 then 1.
    for (const Case& c : cases) {
        imaging::IOParams p;
        p.width = 400;
        p.height = 300;
        p.dpiX = 300;
        p.dpiY = 150;
        p.samplesPerPixel = c.samples;
        p.bitsPerSample = c.bits;
        LastImageValues last;
        const PropertyTexts t = propertyTexts(&p, last);
        EXPECT_EQ(t.txtColors, c.colours);
        EXPECT_EQ(t.txtSize, "400 x 300 pixel");
        EXPECT_EQ(t.txtDPI, "300 x 150 dpi");
        EXPECT_TRUE(t.txtFilename.isEmpty() && t.txtmem.isEmpty() && t.txtDPIY.isEmpty());
        EXPECT_EQ(last.LastImageWidth, 400);
        EXPECT_EQ(last.LastImageHeight, 300);
        EXPECT_EQ(last.LastImageResolution, 300);
    }
    LastImageValues last{1, 2, 3};
    // Null parameters leave every text empty and the last values untouched.
    const PropertyTexts none = propertyTexts(nullptr, last);
    EXPECT_TRUE(none.txtSize.isEmpty() && none.txtColors.isEmpty());
    EXPECT_EQ(last.LastImageWidth, 1);
}

TEST(ResizeDialog, AspectRatioRoundsTiesToEven) {
    // The result is the first times the third over the second, ties to even: 200 × 300 / 400 =
    // 150, 1 × 5 / 2 = 2.5 → 2, 3 × 5 / 2 = 7.5 → 8; a zero second gives 0.
    EXPECT_EQ(proportionalSide(200, 400, 300), 150);
    EXPECT_EQ(proportionalSide(150, 300, 400), 200);
    EXPECT_EQ(proportionalSide(1, 2, 5), 2); // 2.5 → 2
    EXPECT_EQ(proportionalSide(3, 2, 5), 8); // 7.5 → 8
    EXPECT_EQ(proportionalSide(5, 0, 5), 0);
    // A leading letter makes the field 0, while surrounding spaces are allowed.
    EXPECT_EQ(fieldNumber("x12"), 0);
    EXPECT_EQ(fieldNumber(" 42 "), 42);
}
