// Tests of the scale record and the name of a scale image's turned copy.
#include <gtest/gtest.h>

#include "platform/imaging/scale.h"

namespace {

TEST(Scale, RotatedNames) {
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    } cases[] = {
        {u"C:\\Scales\\ActualScale01.png", u"C:\\Scales\\ActualScale01_90\u00B0.png"},
        {u"/home/u/Scales/ActualScale01.png", u"/home/u/Scales/ActualScale01_90\u00B0.png"},
        {u"bar.png.bak.png", u"barng_90\u00B0.png"}, // ten characters from the first ".png" on
        {u"bar.jpg", u"bar.jpg_90\u00B0.png"},
        {u"bar.PNG", u"bar.PNG_90\u00B0.png"}, // case-sensitive
        {u"a.png.old", u"a_90\u00B0.png"},
        {u"dir/x.png", u"dir/x_90\u00B0.png"},
        {u"", u"_90\u00B0.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imaging::MakeRotatedScaleName(QString::fromUtf16(c.path)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.path).toStdString();
}

TEST(Scale, RecordStartsEmpty) {
    EXPECT_TRUE(imaging::Scale.ScaleFile.isEmpty());
    EXPECT_TRUE(imaging::Scale.RotatedScaleFile.isEmpty());
    EXPECT_EQ(imaging::Scale.Width, 0u);
    EXPECT_EQ(imaging::Scale.Height, 0u);
}

} // namespace
