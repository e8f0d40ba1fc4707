// Tests of the mask buffer: reading the controls, showing a record with change highlighting, the
// list controls and the control switches.
#include "mask_fixture.h"

using namespace masktest;

namespace {

class MaskBufferTest : public MaskTest {};

// Every named slot control except RecordEdit gets "v<slot> " with a trailing blank, so the result
// shows which slots are trimmed. RecordEdit's text lands in four slots. Slot 25 is set beforehand
// and must come back unchanged from the read.
TEST_F(MaskBufferTest, ReadingTheMaskCopiesEveryControlAndTrimsRegionAndSiteOnly) {
    for (int slot = 1; slot <= kMaskSlots; ++slot) {
        const QString control = ControlOfSlot(slot);
        if (!control.isEmpty() && control != "RecordEdit")
            tmask.controls[control].text = QStringLiteral("v%1 ").arg(slot);
    }
    tmask.controls["RecordEdit"].text = "rec";
    store.records.MaskBuffer[25] = "untouched";

    tmask.GetAllFromMask();

    const MaskBufferArray& b = store.records.MaskBuffer;
    // Slots 4 and 5 are the trimmed ones: "v4 " reads back as "v4", while slots 3, 37 and 49 keep
    // their blank.
    EXPECT_EQ(b[4], "v4");
    EXPECT_EQ(b[5], "v5");
    EXPECT_EQ(b[3], "v3 "); // only region and site lose their trailing blanks
    EXPECT_EQ(b[49], "v49 ");
    // The single RecordEdit text "rec" is copied into each of slots 26, 27, 30 and 31.
    for (int slot : {26, 27, 30, 31})
        EXPECT_EQ(b[std::size_t(slot)], "rec") << slot;
    EXPECT_EQ(b[25], "untouched");
    EXPECT_EQ(b[37], "v37 ");
}

// Highlighting compares the buffer being shown with the one shown before, in edit mode (EntryMode
// 1) and with UseColorsInMask on. The first PutAllToMask only sets the state the later shows are
// compared with.
TEST_F(MaskBufferTest, ShowingInEditModeHighlightsTheFieldsThatDifferFromTheRecordBefore) {
    store.settings.Config.UseColorsInMask = true;
    tmask.EntryMode = 1;
    MaskBufferArray& b = store.records.MaskBuffer;
    b[3] = "AT";
    b[23] = "Tafelwerk 1998";
    b[19] = "note";
    b[8] = "12";
    tmask.PutAllToMask();

    // The same record again: everything white.
    tmask.PutAllToMask();
    // Showing an identical buffer twice leaves every checked field unhighlighted.
    for (const char* name : {"CodeEdit", "ZitatEdit", "KommentarEdit", "KomplexEdit"})
        EXPECT_FALSE(tmask.controls[name].yellow) << name;

    // Another quote and an emptied complex.
    b[23] = "Other 2001";
    // Slot 8 goes from "12" to empty. The check on KomplexEdit below shows that a field which
    // turns empty is not highlighted, although it differs from before.
    b[8].clear();
    tmask.PutAllToMask();
    EXPECT_TRUE(tmask.controls["ZitatEdit"].yellow);
    EXPECT_EQ(tmask.controls["ZitatEdit"].text, "Other 2001");
    EXPECT_FALSE(tmask.controls["KomplexEdit"].yellow);
    EXPECT_EQ(tmask.controls["KomplexEdit"].text, "");
    EXPECT_FALSE(tmask.controls["CodeEdit"].yellow);
    // Showing a record with highlighted differences is not an edit: saving stays disabled and
    // change flag 1 stays false.
    EXPECT_FALSE(tmask.SaveEnabled);
    EXPECT_FALSE(tmask.controls["SaveButton"].enabled);
    EXPECT_FALSE(store.records.ChangeFlags[1]);

    // Without the option, nothing is highlighted.
    store.settings.Config.UseColorsInMask = false;
    // With the option off, a changed quote is still shown but not marked.
    b[23] = "Third";
    tmask.PutAllToMask();
    EXPECT_FALSE(tmask.controls["ZitatEdit"].yellow);
    EXPECT_EQ(tmask.controls["ZitatEdit"].text, "Third");
}

// In input mode (EntryMode 0) the count shows "1" whatever slot 18 holds, and the comment is
// emptied. In edit mode (1) both show the buffer. In both modes figure "7" is padded to "07", "12"
// stays, and an empty figure stays empty.
TEST_F(MaskBufferTest, InputModeShowsCountOneAnEmptyCommentAndTheFigurePadded) {
    MaskBufferArray& b = store.records.MaskBuffer;
    struct Case {
        int mode;
        QString figure;
        QString abb1, anzahl, kommentar;
    };
    const Case cases[] = {
        {0, "7", "07", "1", ""},
        {0, "", "", "1", ""},
        {1, "7", "07", "3", "note"},
        {1, "12", "12", "3", "note"},
    };
    for (const Case& c : cases) {
        tmask.EntryMode = c.mode;
        b[13] = c.figure;
        b[18] = "3";
        b[19] = "note";
        // "typed" stands for the user's text, so each case shows whether the show overwrites the
        // comment.
        tmask.controls["KommentarEdit"].text = "typed";
        tmask.PutAllToMask();
        EXPECT_EQ(tmask.controls["Abb1Edit"].text, c.abb1) << c.mode << c.figure.toStdString();
        EXPECT_EQ(tmask.controls["AnzahlEdit"].text, c.anzahl);
        EXPECT_EQ(tmask.controls["KommentarEdit"].text, c.kommentar);
    }
    // While an image is being replaced, the comment keeps its text.
    tmask.EntryMode = 0;
    // With ReplaceImageMode set, input mode keeps the comment that the cases above cleared.
    tmask.ReplaceImageMode = true;
    tmask.controls["KommentarEdit"].text = "typed";
    tmask.PutAllToMask();
    EXPECT_EQ(tmask.controls["KommentarEdit"].text, "typed");
}

// The site code in slot 3 is looked up in CountryCodes. The name at the same index is shown and
// written into slot 49. "XX" matches no code and gives an empty country.
TEST_F(MaskBufferTest, TheCountryFollowsTheSiteCodeAndAnUnknownCodeShowsNone) {
    store.refs.CountryCodes = QStringList{"DE", "AT", ""};
    store.refs.CountryNames = QStringList{"Germany", "Austria", ""};
    MaskBufferArray& b = store.records.MaskBuffer;
    b[3] = "AT";
    tmask.PutAllToMask();
    EXPECT_EQ(tmask.controls["LandComboBox"].text, "Austria");
    EXPECT_EQ(b[49], "Austria");
    b[3] = "XX";
    tmask.PutAllToMask();
    EXPECT_EQ(tmask.controls["LandComboBox"].text, "");
    EXPECT_EQ(tmask.CountryNameOfCode("DE"), "Germany");
}

// Sex and age are enabled only when slot 34 holds a grave site type of the current text set:
// "Cemetery" or "Mounds" in English, "Gräberfeld" in German. The other language's word, or
// "Settlement", disables them, and their controls show empty although slots 10 and 28 hold "m" and
// "20".
TEST_F(MaskBufferTest, OnlyAGraveSiteTypeInTheInterfaceLanguageEnablesSexAndAge) {
    MaskBufferArray& b = store.records.MaskBuffer;
    struct Case {
        bool german;
        QString siteType;
        bool enabled;
    };
    const Case cases[] = {
        {false, "Cemetery", true},       {false, "Mounds", true},   {false, "Gr\u00e4berfeld", false},
        {true, "Gr\u00e4berfeld", true}, {true, "Cemetery", false}, {false, "Settlement", false},
    };
    for (const Case& c : cases) {
        tmask.texts = c.german ? MaskTexts::german() : MaskTexts::english();
        b[34] = c.siteType;
        b[10] = "m";
        b[28] = "20";
        tmask.PutAllToMask();
        EXPECT_EQ(tmask.controls["AlterGroupBox"].enabled, c.enabled) << c.siteType.toStdString();
        EXPECT_EQ(tmask.controls["ArchSexComboBox"].enabled, c.enabled);
        EXPECT_EQ(tmask.controls["ArchSexComboBox"].text, c.enabled ? "m" : "");
        EXPECT_EQ(tmask.controls["Alter1Edit"].text, c.enabled ? "20" : "");
    }
}

// With no link box checked, the first plate group shows slots 37, 35 and 36 ("S", "9", "b"). With
// all three checked it shows slots 7, 6 and 33 ("T", "7", "a"), and the second plate box also
// shows slot 6.
TEST_F(MaskBufferTest, LinkBoxesShowTheImageDatabasePlateOnTheScanSide) {
    MaskBufferArray& b = store.records.MaskBuffer;
    b[7] = "T";
    b[37] = "S";
    b[6] = "7";
    b[35] = "9";
    b[33] = "a";
    b[36] = "b";
    tmask.PutAllToMask();
    EXPECT_EQ(tmask.controls["Prefix1ComboBox"].text, "S");
    EXPECT_EQ(tmask.controls["Tafel1Edit"].text, "9");
    EXPECT_EQ(tmask.controls["Tafel1AlphaEdit"].text, "b");
    tmask.controls["VerbundenCheckBox1"].checked = true;
    tmask.controls["VerbundenCheckBox2"].checked = true;
    tmask.controls["VerbundenCheckBox3"].checked = true;
    tmask.PutAllToMask();
    EXPECT_EQ(tmask.controls["Prefix1ComboBox"].text, "T");
    EXPECT_EQ(tmask.controls["Tafel1Edit"].text, "7");
    EXPECT_EQ(tmask.controls["Tafel1AlphaEdit"].text, "a");
    EXPECT_EQ(tmask.controls["Tafel2Edit"].text, "7");
}

// Slot 1 holds the culture. Showing "Hallstatt" for the first time switches the project and loads
// a thesaurus whose name is shown, and it marks the culture box.
TEST_F(MaskBufferTest, AChangedCultureRunsTheCultureChangeAndIsHighlighted) {
    store.records.MaskBuffer[1] = "Hallstatt";
    tmask.PutAllToMask();
    EXPECT_EQ(store.settings.Params.ProjectName, "Hallstatt"); // the mask switched to it
    EXPECT_EQ(tmask.controls["ThesaurusEdit"].text, store.refs.ThesaurusName);
    EXPECT_FALSE(store.refs.ThesaurusName.isEmpty());
    EXPECT_TRUE(tmask.controls["CultureComboBox"].yellow);
    // ProjectName is reset to another value, so the second show reveals whether the switch runs
    // again. Slot 1 still equals the culture shown before, so it must not.
    store.settings.Params.ProjectName = "unchanged";
    tmask.PutAllToMask();
    EXPECT_EQ(store.settings.Params.ProjectName, "unchanged"); // the same culture: no change
    EXPECT_FALSE(tmask.controls["CultureComboBox"].yellow);
}

// ShowActualDataSet copies the record's fields into the mask, where Abb1 "3" is padded to "03".
TEST_F(MaskBufferTest, ShowingTheRecordGoesThroughTheFieldMapping) {
    store.records.ActualDataSet.Field[fld::Zitat] = "Q";
    store.records.ActualDataSet.Field[fld::Abb1] = "3";
    EXPECT_TRUE(tmask.ShowActualDataSet());
    EXPECT_EQ(tmask.controls["ZitatEdit"].text, "Q");
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "03");
}

// Navigation puts the mask into mode 1. Search mode forces mode 0, disables navigation, saving and
// the comment, and leaves search and the first move button enabled. Leaving search mode returns to
// mode 1 with navigation and saving back.
TEST_F(MaskBufferTest, SwitchesSetModeAndEnableTheirGroups) {
    tmask.SetNavigationEnabled(true);
    EXPECT_EQ(tmask.EntryMode, 1);
    EXPECT_TRUE(tmask.controls["GotoButton"].enabled);
    tmask.SetSearchMode(true);
    EXPECT_TRUE(tmask.SearchMode);
    EXPECT_EQ(tmask.EntryMode, 0);
    EXPECT_FALSE(tmask.controls["FirstButton"].enabled);
    EXPECT_TRUE(tmask.controls["SuchButton"].enabled);
    EXPECT_FALSE(tmask.controls["SaveButton"].enabled);
    EXPECT_FALSE(tmask.controls["KommentarEdit"].enabled);
    EXPECT_TRUE(tmask.controls["Move2QuillanorButton1"].enabled);
    tmask.SetSearchMode(false);
    EXPECT_EQ(tmask.EntryMode, 1);
    EXPECT_TRUE(tmask.controls["SaveButton"].enabled);
    EXPECT_FALSE(tmask.controls["SuchButton"].enabled);
    EXPECT_TRUE(tmask.controls["FirstButton"].enabled);
}

// The age group in slot 12 is derived from the ages in slots 28 and 29. 60 to 99 matches the
// second AgeFrom/AgeTo pair, giving "senile". With slots 12 and 28 empty, the first group "adult"
// is taken and its bounds 20 and 59 are written into 28 and 29. CountMode 1 selects the plate
// radio button.
TEST_F(MaskBufferTest, FillingTheControlsTakesListDefaultsAndTheAgeGroupOfTheAges) {
    ReferenceWorkbooks& refs = store.refs;
    refs.AgeGroups = QStringList{"adult", "senile"};
    refs.AgeFrom = QStringList{"20", "60"};
    refs.AgeTo = QStringList{"59", "99"};
    refs.AgeGroupCount = 2;
    MaskBufferArray& b = store.records.MaskBuffer;
    b[28] = "60";
    b[29] = "99";
    b[13] = "4";
    store.jobs.CurrentJob.CountMode = 1;
    tmask.FillMaskControls();
    EXPECT_EQ(b[12], "senile");
    EXPECT_EQ(tmask.controls["AlterComboBox"].text, "senile");
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "04");
    EXPECT_TRUE(tmask.controls["TafelRadioButton"].checked);
    EXPECT_FALSE(tmask.controls["NormalRadioButton"].checked);
    EXPECT_EQ(tmask.controls["CultureComboBox"].text, "Awaren");
    EXPECT_FALSE(tmask.controls["EditRadioButton"].enabled); // no records

    b[12].clear();
    b[28].clear();
    tmask.FillMaskControls();
    EXPECT_EQ(b[12], "adult");
    EXPECT_EQ(b[28], "20");
    EXPECT_EQ(b[29], "59");
}

} // namespace
