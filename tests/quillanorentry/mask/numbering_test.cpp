// Tests of the numbering steps: letters and numbers with carries, figures after a save, last
// figures, plates, complexes and batches, and the restart of the figures by count mode.
#include "mask_fixture.h"
#include "quillanorentry/mask/numbering.h"

using namespace masktest;

namespace {

// Each step changes the last character and carries leftward, wrapping within its class: digits 9
// to 0, lower case z to a, upper case Z to A. So "Az9" steps to "Ba0", and "zZ" wraps completely
// to "aA" with its length kept. An empty string becomes "a" both ways, and "a" stepped back wraps
// to "z".
TEST(AlnumSteps, CarryAndWrap) {
    struct Case {
        QString in, next, previous;
    };
    const Case cases[] = {
        {"", "a", "a"},  {"Az9", "Ba0", "Az8"}, {"9", "0", "8"},    {"zZ", "aA", "zY"},
        {"a", "b", "z"}, {"00", "01", "99"},    {"10", "11", "09"}, {"99", "00", "98"},
    };
    for (const Case& c : cases) {
        QString n = c.in, p = c.in;
        NextAlnum(n);
        PreviousAlnum(p);
        EXPECT_EQ(n, c.next) << c.in.toStdString();
        EXPECT_EQ(p, c.previous) << c.in.toStdString();
    }
}

// A letter followed by digits steps its number and keeps its width ("a09" to "a10"), growing when
// needed ("a99" to "a100"). Going down, the number stops at 0 ("c0" stays). A lone letter steps
// through the alphabet, but "a" and "A" stay put going down. Text like "Strf" is left alone, and
// empty gives "a".
TEST(AlnumSteps, ComplexLetters) {
    struct Case {
        QString in, up, down;
    };
    const Case cases[] = {
        {"", "a", "a"},         {"Strf", "Strf", "Strf"}, {"a09", "a10", "a08"}, {"a10", "a11", "a09"},
        {"a99", "a100", "a98"}, {"b1", "b2", "b0"},       {"b", "c", "a"},       {"a", "b", "a"},
        {"A", "B", "A"},        {"c0", "c1", "c0"},
    };
    for (const Case& c : cases) {
        QString u = c.in, d = c.in;
        StepComplexLetter(u, true);
        StepComplexLetter(d, false);
        EXPECT_EQ(u, c.up) << c.in.toStdString();
        EXPECT_EQ(d, c.down) << c.in.toStdString();
    }
}

// setFigures fills the five figure fields of the current record. figures() joins them with "|" in
// the order first figure, first letter, sign, last figure, last letter, so one string shows all
// five.
class NumberingTest : public MaskTest {
protected:
    DATASET& rec = store.records.ActualDataSet;

    void setFigures(const QString& a1, const QString& l1, const QString& sign, const QString& a2,
                    const QString& l2) {
        rec.Field[fld::Abb1] = a1;
        rec.Field[fld::Abb1Alpha] = l1;
        rec.Field[fld::Bis] = sign;
        rec.Field[fld::Abb2] = a2;
        rec.Field[fld::Abb2Alpha] = l2;
    }
    QString figures() const {
        return rec.Field[fld::Abb1] + "|" + rec.Field[fld::Abb1Alpha] + "|" + rec.Field[fld::Bis] + "|" +
               rec.Field[fld::Abb2] + "|" + rec.Field[fld::Abb2Alpha];
    }
};

// The first figure moves past the saved entry. It moves past the last figure of a range or list
// ("2-4" gives 5, "7,8" gives 9), or to the next letter when one is set ("3b" gives "3c", "5a-5c"
// gives "5d"). Sign and last figure are cleared, the width is kept ("01" to "02"), and "9" grows
// to "10". An empty figure starts at "01" unless alpha mode is on, when nothing changes.
TEST_F(NumberingTest, TheFigureAfterASavedEntry) {
    struct Case {
        QString a1, l1, sign, a2, l2;
        bool alpha;
        QString after;
        QString abb1Control;
    };
    const Case cases[] = {
        {"01", "", "", "", "", false, "02||||", "02"},   {"2", "", "-", "4", "", false, "5||||", "5"},
        {"3", "b", "", "", "", false, "3|c|||", "3"},    {"7", "", ",", "8", "", false, "9||||", "9"},
        {"5", "a", "-", "5", "c", false, "5|d|||", "5"}, {"", "", "", "", "", false, "01||||", "untouched"},
        {"", "", "", "", "", true, "||||", "untouched"}, {"9", "", "", "", "", false, "10||||", "10"},
    };
    for (const Case& c : cases) {
        setFigures(c.a1, c.l1, c.sign, c.a2, c.l2);
        tmask.AlphaModeOn = c.alpha;
        // "untouched" reveals the cases that leave the controls alone. Whenever the figure is set,
        // Abb2Edit is emptied.
        tmask.controls["Abb1Edit"].text = "untouched";
        tmask.controls["Abb2Edit"].text = "x";
        tmask.AutoIncrementFiguresGesamt();
        EXPECT_EQ(figures(), c.after) << c.a1.toStdString() << c.l1.toStdString() << c.a2.toStdString();
        EXPECT_EQ(tmask.controls["Abb1Edit"].text, c.abb1Control);
        if (c.abb1Control != "untouched") {
            EXPECT_EQ(tmask.controls["Abb2Edit"].text, "");
        }
    }
}

// With no range, the first step starts a list: sign "," and a last figure one past the first,
// padded ("3" gives ",04"). A second step turns the sign into "-" and gives "05".
TEST_F(NumberingTest, LastFigureSteps) {
    setFigures("3", "", "", "", "");
    tmask.IncrementLastFigure();
    EXPECT_EQ(figures(), "3||,|04|");
    tmask.IncrementLastFigure();
    EXPECT_EQ(figures(), "3||-|05|");
    tmask.DecrementLastFigure();
    EXPECT_EQ(figures(), "3||-|04|");
    tmask.DecrementLastFigure();
    EXPECT_EQ(figures(), "3||-|03|");

    // The comma fill replaces the last figure "9c" with "04" and clears its letter, also writing
    // slot 16. The dash fill then gives "05". The sign stays "-" through both.
    setFigures("3", "b", "-", "9", "c");
    tmask.FillLastFigureComma();
    EXPECT_EQ(figures(), "3|b|-|04|");
    EXPECT_EQ(store.records.MaskBuffer[16], "04");
    tmask.FillLastFigureDash();
    EXPECT_EQ(figures(), "3|b|-|05|");
    // Clearing the range keeps the first letter. Stepping the first figure then drops it ("3b"
    // gives "04"), and stepping an empty figure down gives "00".
    tmask.ClearFigureRange();
    EXPECT_EQ(figures(), "3|b|||");
    tmask.IncrementFirstFigure();
    EXPECT_EQ(figures(), "04||||");
    setFigures("", "a", "", "", "");
    tmask.DecrementFirstFigure();
    EXPECT_EQ(figures(), "00||||");
}

// The scan plate steps as a three-digit number: empty up gives "001", "7" gives "008", and down
// stops at "000". Each step clears the plate letter. The letter then steps A, B, and two steps
// back from B wrap to Z.
TEST_F(NumberingTest, ScanPlateControls) {
    struct Case {
        QString in;
        bool up;
        QString out;
    };
    const Case cases[] = {
        {"", true, "001"}, {"7", true, "008"}, {"001", false, "000"}, {"000", false, "000"}};
    for (const Case& c : cases) {
        tmask.controls["Tafel1Edit"].text = c.in;
        tmask.controls["Tafel1AlphaEdit"].text = "b";
        c.up ? tmask.AutoIncrementPlate1() : tmask.AutoDecrementPlate1();
        EXPECT_EQ(tmask.controls["Tafel1Edit"].text, c.out);
        EXPECT_EQ(tmask.controls["Tafel1AlphaEdit"].text, "");
    }
    tmask.AutoIncrementPlateAlpha1();
    EXPECT_EQ(tmask.controls["Tafel1AlphaEdit"].text, "A");
    tmask.AutoIncrementPlateAlpha1();
    EXPECT_EQ(tmask.controls["Tafel1AlphaEdit"].text, "B");
    tmask.AutoDecrementPlateAlpha1();
    tmask.AutoDecrementPlateAlpha1();
    EXPECT_EQ(tmask.controls["Tafel1AlphaEdit"].text, "Z");
}

// Plate steps restart the figures only with CountMode 1, complex steps only with CountMode 0, and
// both only in input mode; otherwise "7b-9" stays. A restart gives "01", or letter "a" with the
// alpha box checked. The "01" is also written into slot 13, where it outlasts the later cases that
// do not restart.
TEST_F(NumberingTest, PlateAndComplexStepsRestartTheFiguresOnlyInInputModeOfTheirCountMode) {
    struct Case {
        int countMode;
        int entryMode;
        bool alphaBox;
        std::function<void(TMask&)> step;
        QString figuresAfter;
    };
    const Case cases[] = {
        {1, 0, false, [](TMask& m) { m.IncrementImagePlate(); }, "01||||"},
        {1, 0, true, [](TMask& m) { m.DecrementImagePlateLetter(); }, "|a|||"},
        {1, 1, false, [](TMask& m) { m.IncrementImagePlate(); }, "7|b|-|9|"},
        {0, 0, false, [](TMask& m) { m.IncrementImagePlate(); }, "7|b|-|9|"},
        {0, 0, false, [](TMask& m) { m.IncrementComplex(); }, "01||||"},
        {0, 0, false, [](TMask& m) { m.DecrementComplexLetter(); }, "01||||"},
        {2, 0, false, [](TMask& m) { m.IncrementComplex(); }, "7|b|-|9|"},
    };
    for (const Case& c : cases) {
        setFigures("7", "b", "-", "9", "");
        store.jobs.CurrentJob.CountMode = std::uint8_t(c.countMode);
        tmask.EntryMode = c.entryMode;
        tmask.controls["AlphaModeCheckBox"].checked = c.alphaBox;
        c.step(tmask);
        EXPECT_EQ(figures(), c.figuresAfter) << c.countMode << c.entryMode;
    }
    EXPECT_EQ(store.records.MaskBuffer[13], "01");
}

// The record's plate steps unpadded from empty to "1" and clears its letter, and its letter starts
// at "A". Complex numbers keep four digits, and stepping down stops at "0000". Batches: "09" gives
// "10", "a9" gives "b0", "1" gives padded "02", and empty gives "1". Each batch result is also
// copied into Params.Charge.
TEST_F(NumberingTest, PlateComplexAndBatchFields) {
    rec.Field[fld::Tafel] = "";
    rec.Field[fld::TafelAlpha] = "c";
    tmask.IncrementImagePlate();
    EXPECT_EQ(rec.Field[fld::Tafel], "1");
    EXPECT_EQ(rec.Field[fld::TafelAlpha], "");
    tmask.IncrementImagePlate();
    EXPECT_EQ(rec.Field[fld::Tafel], "2");
    tmask.IncrementImagePlateLetter();
    EXPECT_EQ(rec.Field[fld::TafelAlpha], "A");

    rec.Field[fld::KomplexNr] = "";
    tmask.IncrementComplex();
    EXPECT_EQ(rec.Field[fld::KomplexNr], "0001");
    tmask.DecrementComplex();
    tmask.DecrementComplex();
    EXPECT_EQ(rec.Field[fld::KomplexNr], "0000");

    struct Batch {
        QString in, out;
    };
    for (const Batch& b : {Batch{"09", "10"}, Batch{"1", "02"}, Batch{"", "1"}, Batch{"a9", "b0"}}) {
        rec.Field[fld::Charge] = b.in;
        tmask.IncrementCharge();
        EXPECT_EQ(rec.Field[fld::Charge], b.out);
        EXPECT_EQ(store.settings.Params.Charge, b.out);
    }
}

// This step works on the mask buffer: slot 14 goes from "c" to "d", slots 15 to 17 are cleared,
// and the first letter control shows "d".
TEST_F(NumberingTest, TheFirstFigureLetterStepsInTheBuffer) {
    MaskBufferArray& b = store.records.MaskBuffer;
    b[14] = "c";
    b[15] = "-";
    b[16] = "4";
    tmask.IncrementFigures1Alpha();
    EXPECT_EQ(b[14], "d");
    EXPECT_EQ(b[15] + b[16] + b[17], "");
    EXPECT_EQ(tmask.controls["Abb1AlphaEdit"].text, "d");
}

// After setMask, calls made through store.mask() reach this mask. Its status text lands under key
// (2, 1), and the figure step turns "04" into "05".
TEST_F(NumberingTest, TheStoreReachesTheMaskThroughItsHooks) {
    store.setMask(tmask);
    tmask.SetPlateToOpen({"T", "007", "a"});
    EXPECT_EQ(tmask.GetPlateToOpen(), (PlateToOpen{"T", "007", "a"}));
    EXPECT_EQ(tmask.controls["Tafel1Edit"].text, "007");
    store.mask().ShowStatusText(2, 1, "job.xls");
    EXPECT_EQ(tmask.StatusTexts[std::make_pair(2, 1)], "job.xls");
    setFigures("04", "", "", "", "");
    store.mask().AutoIncrementFiguresGesamt();
    EXPECT_EQ(rec.Field[fld::Abb1], "05");
}

} // namespace
