// The analyzer window's rules without widgets: scan names, zoom texts, short cuts, visibility, counters.
#include <gtest/gtest.h>

#include "quillanorentry/analyzer/widgets/analyzerrules.h"

using namespace analyzer;
using namespace analyzer::widgets;

// The name is the file name without its last extension, and dir keeps its trailing slash. Only the
// final dot separates the extension: "Taf 012.a.png" gives "Taf 012.a" and ".png".
TEST(AnalyzerRules, ScanNameFolderAndExtension) {
    struct Case {
        QString path, name, dir, ext;
    };
    const std::vector<Case> cases = {
        {"/scans/Taf012a.tiff", "Taf012a", "/scans/", ".tiff"},
        {"/scans/Taf012a.tif", "Taf012a", "/scans/", ".tif"},
        {"/a.b/Taf 012.a.png", "Taf 012.a", "/a.b/", ".png"},
        {"/scans/noext", "noext", "/scans/", ""},
        {"Taf001.jpg", "Taf001", "", ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ScanNameParts p = splitScanPath(c.path);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.dir, c.dir);
        EXPECT_EQ(p.ext, c.ext);
    }
}

// Text that is not a number gives 100, and values are clamped to the range 1 to 1200. Decimals are
// rounded and read in the given locale: "33.5" in C gives 34, and "33,4" in German gives 33.
TEST(AnalyzerRules, ZoomTextsBecomeTrackPositionsWithinTheRange) {
    const QLocale c = QLocale::c(), de(QLocale::German);
    EXPECT_EQ(zoomPositionForText("abc", c), 100);
    EXPECT_EQ(zoomPositionForText("", c), 100);
    EXPECT_EQ(zoomPositionForText("5000", c), 1200);
    EXPECT_EQ(zoomPositionForText("0", c), 1);
    EXPECT_EQ(zoomPositionForText("-7", c), 1);
    EXPECT_EQ(zoomPositionForText("33.5", c), 34);
    EXPECT_EQ(zoomPositionForText("33,4", de), 33);
    // Only the exact fit name is recognised; "fit" gives no fit.
    EXPECT_EQ(zoomFitOf("Fit2Height"), ZoomFit::Height);
    EXPECT_EQ(zoomFitOf("fit"), ZoomFit::None);
    EXPECT_EQ(zoomItems().size(), 19);
}

// A command needs exactly Shift and Control. Control alone, an extra Alt or an unknown key gives
// None.
TEST(AnalyzerRules, ShortCutsNeedShiftAndControlAlone) {
    const auto sc = Qt::ShiftModifier | Qt::ControlModifier;
    EXPECT_EQ(shortCutFor(Qt::Key_H, sc), ShortCutCommand::ShowShortCuts);
    EXPECT_EQ(shortCutFor(Qt::Key_D, sc), ShortCutCommand::DeleteSelection);
    EXPECT_EQ(shortCutFor(Qt::Key_P, sc), ShortCutCommand::InsertPolygon);
    EXPECT_EQ(shortCutFor(Qt::Key_H, Qt::ControlModifier), ShortCutCommand::None);
    EXPECT_EQ(shortCutFor(Qt::Key_H, sc | Qt::AltModifier), ShortCutCommand::None);
    EXPECT_EQ(shortCutFor(Qt::Key_X, sc), ShortCutCommand::None);
    // The listing uses CRLF line ends.
    EXPECT_TRUE(shortCutsText().startsWith("ShortCuts\r\nShift+Ctrl+D: Delete Selection\r\n"));
    EXPECT_TRUE(shortCutsText().endsWith("Shift+Ctrl+S: Stop Editing\r\n"));
}

// The counter bar and the hide/show buttons appear only outside the standard layout. The analyze
// button appears only outside it and in automatic mode.
TEST(AnalyzerRules, WhatAUserSees) {
    struct Case {
        bool standard;
        WorkMode mode;
        bool analyze, counters;
    };
    for (const Case& c : std::vector<Case>{{true, WorkMode::Automatic, false, false},
                                           {true, WorkMode::Manual, false, false},
                                           {false, WorkMode::Manual, false, true},
                                           {false, WorkMode::Automatic, true, true}}) {
        const PanelVisibility v = panelVisibility(c.standard, c.mode);
        EXPECT_EQ(v.analyzeButton, c.analyze);
        EXPECT_EQ(v.counterBar, c.counters);
        EXPECT_EQ(v.hideShowButtons, c.counters);
    }
}

TEST(AnalyzerRules, CountersAndSizeSteps) {
    AnalysisLists l;
    l.ImageObjectRects.resize(3);
    l.OCRLabelRects.resize(2);
    l.ScaleRects.resize(1);
    // The nine numbers follow the counter slots: 3 image objects in the first slot, 2 OCR labels
    // in the third, 1 scale in the eighth and the passed 7 in the last.
    const auto n = counterNumbers(l, 7);
    EXPECT_EQ(n, (std::array<std::uint32_t, 9>{3, 0, 2, 0, 0, 0, 0, 1, 7}));
    EXPECT_EQ(counterPanels()[16].caption, "All Objects:");
    EXPECT_EQ(counterPanels()[23].width, 200);
    // An empty text steps from the given 50, so +1 gives 51. "80" stepped by -1 gives 79, and "8x"
    // throws invalid_argument.
    EXPECT_EQ(stepImageSize("", 50, 1, QLocale::c()), 51);
    EXPECT_EQ(stepImageSize("80", 50, -1, QLocale::c()), 79);
    EXPECT_THROW(stepImageSize("8x", 50, 1, QLocale::c()), std::invalid_argument);
}
