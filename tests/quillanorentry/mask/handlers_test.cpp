// Tests of the record controls' handlers: the numeric and range-sign filters, the exits that pad
// and clear, the count-mode restarts, the links, the spin and "+1" buttons, the site box, the
// clipboard and committing the control being edited.
#include "mask_fixture.h"

using namespace masktest;

namespace {

// Clipboard kept in a string, so the copy and paste handlers can be checked without a system
// clipboard.
class FakeClipboard : public MaskClipboard {
public:
    QString content;
    QString text() const override { return content; }
    void setText(const QString& t) override { content = t; }
};

// Shortcuts to the current record, the mask's slot buffer and the controls' texts.
class HandlersTest : public MaskTest {
protected:
    DATASET& rec() { return store.records.ActualDataSet; }
    MaskBufferArray& buf() { return store.records.MaskBuffer; }
    QString shown(const char* control) { return tmask.controls[control].text; }
    void type(const char* control, const QString& text) { tmask.controls[control].text = text; }
    // The five figure controls as one text: first, letter, sign, last, letter.
    QString figures() {
        return shown("Abb1Edit") + "|" + shown("Abb1AlphaEdit") + "|" + shown("bisComboBox") + "|" +
               shown("Abb2Edit") + "|" + shown("Abb2AlphaEdit");
    }
    QString recordFigures() {
        return rec().Field[fld::Abb1] + "|" + rec().Field[fld::Abb1Alpha] + "|" + rec().Field[fld::Bis] + "|" +
               rec().Field[fld::Abb2] + "|" + rec().Field[fld::Abb2Alpha];
    }
    // A figure range in slots, controls and record.
    void setFigures(const QString& a1, const QString& l1, const QString& sign, const QString& a2,
                    const QString& l2) {
        // Slots 13 to 17 and the fields from Abb1 onward hold the five figure parts in the same
        // order, so one loop fills buffer, controls and record alike.
        const QString v[] = {a1, l1, sign, a2, l2};
        for (int k = 0; k < 5; ++k) {
            buf()[std::size_t(13 + k)] = v[k];
            tmask.controls[ControlOfSlot(13 + k)].text = v[k];
            rec().Field[std::size_t(fld::Abb1 + k)] = v[k];
        }
    }
};

// Text that reads as a number stays as typed ("1.5", "1e5", "+7", "0012"). Anything else keeps
// only its digits: "-3x" loses its minus, "4 2" becomes "42" and "nan" becomes empty.
TEST_F(HandlersTest, NumericFilterKeepsNumbersAndOtherwiseOnlyDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"12a", "12"}, {"1.5", "1.5"}, {"-3x", "3"}, {"", ""},    {"1e5", "1e5"},
        {"abc", ""},   {"+7", "+7"},   {"nan", ""},  {"4 2", "42"}, {"0012", "0012"}};
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(TMask::RemoveNonNumericChars(typed), kept) << typed;

    type("Tafel1Edit", "7b");
    type("Tafel2Edit", "x9");
    tmask.TafelPreventCharInNumericalOnChange(); // one handler filters both plate numbers
    EXPECT_EQ(shown("Tafel1Edit"), "7");
    EXPECT_EQ(shown("Tafel2Edit"), "9");
    type("Abb1Edit", "12q");
    tmask.Abb1PreventCharInNumericalOnChange();
    EXPECT_EQ(shown("Abb1Edit"), "12");

    // While the mask fills its controls the handlers stay silent.
    store.records.ChangeFlags[1] = true;
    type("AnzahlEdit", "3x");
    tmask.AnzahlPreventCharInNumericalOnChange();
    EXPECT_EQ(shown("AnzahlEdit"), "3x");
}

// The sign keeps the first comma or dash. "-" fills the last figure with 05 (first plus two), and
// "," fills it with 04 (first plus one). Without either, the sign and last figure are emptied. The
// record's figures match the controls in every case.
TEST_F(HandlersTest, RangeSignKeepsOneCommaOrDashAndFillsTheLastFigure) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ab", "", ""}, {"-,", "-", "05"}, {",x", ",", "04"}, {"x", "", ""}};
    for (const auto& [typed, sign, last] : cases) {
        setFigures("03", "", "?", "", "");
        type("bisComboBox", typed);
        tmask.BisPreventNonBisCharOnChange();
        EXPECT_EQ(shown("bisComboBox"), sign) << typed;
        EXPECT_EQ(shown("Abb2Edit"), last) << typed;
        EXPECT_EQ(recordFigures(), QString("03||%1|%2|").arg(sign, last)) << typed;
    }
    // A sign taken away takes the last figure with it: the next entry then follows figure 03.
    setFigures("03", "", "-", "05", "");
    type("bisComboBox", "");
    // Leaving the emptied sign box clears the last figure in the record as well.
    tmask.bisComboBoxExit();
    EXPECT_EQ(recordFigures(), "03||||");
    tmask.AutoIncrementFiguresGesamt();
    EXPECT_EQ(rec().Field[fld::Abb1], "04");
}

// An exit with the figure unchanged keeps the range and does not enable saving. A changed first
// figure is padded ("7" to "07"), clears letter, sign and last figure in controls and record, and
// enables the Save button. An empty figure stays empty. Abb2's exit pads its figure and clears
// only its own letter.
TEST_F(HandlersTest, LeavingTheFirstFigurePadsItAndClearsTheRangeOnlyWhenChanged) {
    setFigures("03", "b", "-", "05", "c");
    tmask.Abb1EditExit(); // unchanged: the range stays
    EXPECT_EQ(figures(), "03|b|-|05|c");
    EXPECT_FALSE(tmask.SaveEnabled);

    type("Abb1Edit", "7");
    tmask.Abb1EditExit();
    EXPECT_EQ(figures(), "07||||");
    EXPECT_EQ(recordFigures(), "07||||");
    EXPECT_TRUE(tmask.SaveEnabled);
    EXPECT_TRUE(tmask.controls["SaveButton"].enabled);

    type("Abb1Edit", "");
    tmask.Abb1EditExit();
    EXPECT_EQ(figures(), "||||");

    setFigures("03", "", "-", "05", "c");
    type("Abb2Edit", "6");
    tmask.Abb2EditExit();
    EXPECT_EQ(recordFigures(), "03||-|06|");
}

// In count mode 2 a numeric complex number is padded to four digits ("12" to "0012"), while "0", a
// non-number and a longer number stay as typed. Every exit clears the complex letter in control
// and record.
TEST_F(HandlersTest, ComplexNumberIsPaddedWhenANumberAndClearsTheLetter) {
    store.jobs.CurrentJob.CountMode = 2;
    const std::pair<const char*, const char*> cases[] = {{"0", "0"}, {"x", "x"}, {"12", "0012"}, {"12345", "12345"}};
    for (const auto& [typed, kept] : cases) {
        type("KomplexAlphaEdit", "b");
        rec().Field[fld::KomplexAlpha] = "b";
        type("KomplexEdit", typed);
        tmask.KomplexEditExit();
        EXPECT_EQ(shown("KomplexEdit"), kept) << typed;
        EXPECT_EQ(rec().Field[fld::KomplexNr], kept) << typed;
        EXPECT_EQ(shown("KomplexAlphaEdit"), "") << typed;
        EXPECT_EQ(rec().Field[fld::KomplexAlpha], "") << typed;
    }
}

TEST_F(HandlersTest, CountModesRestartTheFiguresInInputModeOnly) {
    // Plate count: a new record plate restarts the figures, by letter in letter mode.
    store.jobs.CurrentJob.CountMode = 1;
    setFigures("05", "", "", "", "");
    // Plate "8" is padded to "008" in control and record, and figure 05 restarts as 01.
    type("Tafel2Edit", "8");
    tmask.Tafel2EditExit();
    EXPECT_EQ(shown("Tafel2Edit"), "008");
    EXPECT_EQ(rec().Field[fld::Tafel], "008");
    EXPECT_EQ(figures(), "01||||");
    // In letter mode the restart gives letter a with an empty number. The second click turns
    // letter mode off again for the rest of the test.
    tmask.AlphaModeCheckBoxClick();
    setFigures("05", "", "", "", "");
    type("Tafel2Edit", "9");
    tmask.Tafel2EditExit();
    EXPECT_EQ(recordFigures(), "|a|||");
    tmask.AlphaModeCheckBoxClick();

    tmask.EntryMode = 1; // edit mode never restarts
    setFigures("05", "", "", "", "");
    type("Tafel2Edit", "10");
    tmask.Tafel2EditExit();
    EXPECT_EQ(figures(), "05||||");

    // Complex count: a new complex number moves the record's plate letter on.
    tmask.EntryMode = 0;
    // The complex radio button sets count mode 0 and is checked. A new complex number then moves
    // the plate letter from a to b in record and control and restarts the figures at 01.
    tmask.KomplexRadioButtonClick();
    EXPECT_EQ(store.jobs.CurrentJob.CountMode, 0);
    EXPECT_TRUE(tmask.controls["KomplexRadioButton"].checked);
    rec().Field[fld::TafelAlpha] = "a";
    setFigures("05", "", "", "", "");
    type("KomplexEdit", "3");
    tmask.KomplexEditExit();
    EXPECT_EQ(rec().Field[fld::TafelAlpha], "b");
    EXPECT_EQ(shown("Tafel2AlphaEdit"), "b");
    EXPECT_EQ(figures(), "01||||");

    // Normal count: nothing restarts.
    tmask.NormalRadioButtonClick();
    setFigures("05", "", "", "", "");
    type("KomplexEdit", "4");
    tmask.KomplexEditExit();
    EXPECT_EQ(figures(), "05||||");
}

// With count mode 2, the record's plate 7 is stepped up and shown as 008 in the record-plate
// control, while the plate-to-open control stays 001 until linked. Checking link 2 copies 008
// across, and later steps move both while the record keeps the unpadded "7". Link 3 copies the
// plate letter; unchecking it clears that letter and the job flag.
TEST_F(HandlersTest, LinkedPlateToOpenFollowsTheRecordsPlate) {
    store.jobs.CurrentJob.CountMode = 2;
    rec().Field[fld::Tafel] = "7";
    buf()[35] = "001";
    type("Tafel1Edit", "001");
    tmask.TafelNumSpinButton2UpClick();
    EXPECT_EQ(shown("Tafel2Edit"), "008");
    EXPECT_EQ(shown("Tafel1Edit"), "001"); // not linked
    EXPECT_TRUE(tmask.SaveEnabled);

    tmask.controls["VerbundenCheckBox2"].checked = true;
    tmask.VerbundenCheckBox2Click();
    EXPECT_TRUE(store.jobs.CurrentJob.Verbunden2);
    EXPECT_EQ(shown("Tafel1Edit"), "008");
    tmask.TafelNumSpinButton2DownClick();
    EXPECT_EQ(shown("Tafel1Edit"), "007");
    EXPECT_EQ(rec().Field[fld::Tafel], "7");

    type("Tafel2AlphaEdit", "c");
    tmask.controls["VerbundenCheckBox3"].checked = true;
    tmask.VerbundenCheckBox3Click();
    EXPECT_EQ(shown("Tafel1AlphaEdit"), "c");
    tmask.controls["VerbundenCheckBox3"].checked = false;
    tmask.VerbundenCheckBox3Click();
    EXPECT_EQ(shown("Tafel1AlphaEdit"), "");
    EXPECT_FALSE(store.jobs.CurrentJob.Verbunden3);
}

// From the single figure 03, one step up adds "," and 04, and a second step turns the pair into
// the range 03-05. The "+1" button moves past the range to 06 with the range cleared, and the down
// spin steps back to 05.
TEST_F(HandlersTest, SpinAndPlusOneButtonsStepTheRecordAndShowIt) {
    setFigures("03", "", "", "", "");
    tmask.Abb2SpinButton1UpClick();
    EXPECT_EQ(figures(), "03||,|04|");
    tmask.Abb2SpinButton1UpClick();
    EXPECT_EQ(figures(), "03||-|05|");
    EXPECT_EQ(recordFigures(), "03||-|05|");
    tmask.IncAbbGesamtClick();
    EXPECT_EQ(figures(), "06||||");
    tmask.Abb1SpinButton1DownClick();
    EXPECT_EQ(recordFigures(), "05||||");

    type("Abb1AlphaEdit", "a");
    tmask.Abb1AlphaSpinButton1UpClick();
    EXPECT_EQ(shown("Abb1AlphaEdit"), "b");

    // The control pads the charge to two digits ("" to "01", "09" to "10").
    type("ChargeEdit", "");
    tmask.IncChargeClick();
    EXPECT_EQ(shown("ChargeEdit"), "01");
    EXPECT_EQ(store.settings.Params.Charge, "1"); // the setting keeps the step's own text
    type("ChargeEdit", "09");
    tmask.IncChargeClick();
    EXPECT_EQ(shown("ChargeEdit"), "10");

    // In count mode 2 the complex spin keeps four digits (0009 to 0010) and clears the letter; the
    // letter spin leaves "Strf" unchanged.
    store.jobs.CurrentJob.CountMode = 2;
    rec().Field[fld::KomplexNr] = "0009";
    rec().Field[fld::KomplexAlpha] = "x";
    tmask.KomplexNumSpinButton1UpClick();
    EXPECT_EQ(shown("KomplexEdit"), "0010");
    EXPECT_EQ(shown("KomplexAlphaEdit"), "");
    rec().Field[fld::KomplexAlpha] = "Strf";
    tmask.KomplexAlphaSpinButton1UpClick();
    EXPECT_EQ(shown("KomplexAlphaEdit"), "Strf");
}

// The count is written to control, record and slot 18. 02-05 gives 4, 02,03 gives 2, 02a-02c
// counts letters for 3, and a single figure gives 1.
TEST_F(HandlersTest, CountButtonTakesTheFigureCountOfTheRange) {
    const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*> cases[] = {
        {"02", "", "-", "05", "", "4"}, {"02", "", ",", "03", "", "2"}, {"02", "a", "-", "02", "c", "3"},
        {"07", "", "", "", "", "1"}};
    for (const auto& [a1, l1, sign, a2, l2, count] : cases) {
        setFigures(a1, l1, sign, a2, l2);
        tmask.AnzahlButtonClick();
        EXPECT_EQ(shown("AnzahlEdit"), count) << a1 << sign << a2;
        EXPECT_EQ(rec().Field[fld::Anzahl], count);
        EXPECT_EQ(buf()[18], count);
    }
}

// Each click flips both the flag and its checkbox. Turning letter mode on keeps the typed plate
// letter, and turning it off clears it. Paste goes into the complex letter control, and copy takes
// that control's text.
TEST_F(HandlersTest, FlagsTogglesAndClipboard) {
    tmask.SexCheckBoxClick();
    EXPECT_TRUE(tmask.SexFromObject);
    EXPECT_TRUE(tmask.controls["SexCheckBox"].checked);
    tmask.SexCheckBoxClick();
    EXPECT_FALSE(tmask.SexFromObject);

    type("Tafel1AlphaEdit", "b");
    tmask.AlphaModeCheckBoxClick();
    EXPECT_TRUE(tmask.AlphaModeOn);
    EXPECT_EQ(shown("Tafel1AlphaEdit"), "b");
    tmask.AlphaModeCheckBoxClick();
    EXPECT_FALSE(tmask.controls["AlphaModeCheckBox"].checked);
    EXPECT_EQ(shown("Tafel1AlphaEdit"), "");

    FakeClipboard clipboard;
    clipboard.content = "Grab 12";
    tmask.CopyFromClipboard1Click(clipboard);
    EXPECT_EQ(shown("KomplexAlphaEdit"), "Grab 12");
    type("KomplexAlphaEdit", "b7");
    tmask.Copy2Clipboard1Click(clipboard);
    EXPECT_EQ(clipboard.content, "b7");
}

// CommitControl runs a control's exit: Abb1's pads "9" to "09" and clears the letter b, and
// ZitatEdit's writes the record field and slot 23. For SaveButton it returns false.
TEST_F(HandlersTest, CommittingRunsTheExitOfTheControlBeingEdited) {
    setFigures("03", "b", "", "", "");
    type("Abb1Edit", "9");
    EXPECT_TRUE(tmask.CommitControl("Abb1Edit"));
    EXPECT_EQ(recordFigures(), "09||||");
    type("ZitatEdit", "Tafelwerk");
    EXPECT_TRUE(tmask.CommitControl("ZitatEdit"));
    EXPECT_EQ(rec().Field[fld::Zitat], "Tafelwerk");
    EXPECT_EQ(buf()[23], "Tafelwerk");
    EXPECT_FALSE(tmask.CommitControl("SaveButton"));
}

// Loads the sites, ages and countries references, requiring at least one site. It then fills the
// site list and country box and drops the dialogs setup showed.
class SiteHandlersTest : public HandlersTest {
protected:
    void SetUp() override {
        HandlersTest::SetUp();
        store.settings.GetSitesDir();
        store.refs.LoadSitesDatabase();
        store.refs.LoadAgesAndCountries();
        ASSERT_GT(store.refs.SitesCount, 0);
        tmask.FillSiteList("");
        tmask.controls["LandComboBox"].items = store.refs.CountryNames;
        dialogsShown = dialogs::ScriptedMessages{};
    }
};

// Dürrnberg is a known site, so its code, region and country fill in. The sites list stays
// unchanged.
TEST_F(SiteHandlersTest, ChosenSiteBringsItsCodeRegionAndCountryAndANewOneIsAdded) {
    type("KomplexEdit", "0012");
    type("FuOComboBox", "D\u00fcrrnberg");
    tmask.FuOComboBoxExit();
    EXPECT_EQ(shown("CodeEdit"), "AT");
    EXPECT_EQ(shown("RegionComboBox"), "Salzburg");
    EXPECT_EQ(shown("LandComboBox"), "Austria");
    // In input mode a new site starts with the stray finds.
    EXPECT_EQ(shown("KomplexEdit"), "");
    EXPECT_EQ(shown("KomplexAlphaEdit"), "Strf");
    EXPECT_EQ(rec().Field[fld::KomplexAlpha], "Strf");
    EXPECT_FALSE(tmask.SitesChanged);

    // An unknown site with a typed code and region is added once: the count grows by one, the list
    // offers it and the typed code stays.
    const int before = store.refs.SitesCount;
    type("CodeEdit", "DE");
    type("RegionComboBox", "Bayern");
    type("FuOComboBox", "Neufundort");
    tmask.FuOComboBoxExit();
    EXPECT_EQ(store.refs.SitesCount, before + 1);
    EXPECT_TRUE(tmask.SitesChanged);
    EXPECT_TRUE(tmask.controls["FuOComboBox"].items.contains("Neufundort"));
    EXPECT_EQ(shown("CodeEdit"), "DE");

    // Choosing a country sets its code and empties the site.
    type("LandComboBox", "Albania");
    tmask.LandComboBoxExit();
    EXPECT_EQ(shown("CodeEdit"), "AL");
    EXPECT_EQ(shown("FuOComboBox"), "");
}

} // namespace
