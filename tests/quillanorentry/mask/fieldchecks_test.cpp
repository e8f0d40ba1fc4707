// Tests of the field checks and the figure-range check, with the messages they show.
#include "mask_fixture.h"

using namespace masktest;

namespace {

// Gives every field the display name F plus its number, so each message's field name is
// predictable.
class FieldChecksTest : public MaskTest {
protected:
    // Reference into the store's current record: assigning to rec resets the record the checks
    // read.
    DATASET& rec = store.records.ActualDataSet;

    void SetUp() override {
        MaskTest::SetUp();
        store.fields = FieldMappings{};
        for (int k = 1; k <= kFieldCount; ++k)
            store.fields.FieldDisplayName[std::size_t(k)] = QStringLiteral("F%1").arg(k);
    }
};

// Each case sets up one fault, and the number case two (fields 40 and 43). Yet only one Error
// message appears, naming the first. Field 1's doubled blanks survive, showing that a failed check
// tidies no field. The file-name case rewrites "a/b;c.d" to "a_b,c_d" in the record even though
// the check fails.
TEST_F(FieldChecksTest, EachCheckReportsTheFirstFaultyFieldAndStops) {
    struct Case {
        const char* what;
        std::function<void(FieldMappings&, DATASET&)> setUp;
        QString message;
    };
    const Case cases[] = {
        {"number",
         [](FieldMappings& m, DATASET& r) {
             m.FieldType[40] = "#";
             r.Field[40] = "12a";
             m.FieldType[43] = "#";
             r.Field[43] = "x";
         },
         "Field no Number, Field Name: F40, with value: 12a"},
        {"length",
         [](FieldMappings& m, DATASET& r) {
             m.FieldMaxLength[53] = 4;
             r.Field[53] = "abcde";
         },
         "Field length too long, with Field Name:F53, with value: abcde"},
        {"required", [](FieldMappings& m, DATASET&) { m.FieldNecessary[26] = "y"; },
         "Necessary field missing, in Field Name: F26"},
        {"file name",
         [](FieldMappings& m, DATASET& r) {
             m.FieldFileNameSafe[53] = "y";
             r.Field[53] = "a/b;c.d";
         },
         "Illegal Character.\\/:*? <> | in Field Name:F53, with value: a_b,c_d was removed."},
    };
    // Fresh mappings and a fresh record each round, so no earlier case's type, length or required
    // setting leaks in.
    for (const Case& c : cases) {
        store.fields = FieldMappings{};
        for (int k = 1; k <= kFieldCount; ++k)
            store.fields.FieldDisplayName[std::size_t(k)] = QStringLiteral("F%1").arg(k);
        rec = DATASET{};
        rec.Field[1] = "  two  blanks ";
        c.setUp(store.fields, rec);
        dialogsShown = dialogs::ScriptedMessages{};
        EXPECT_FALSE(tmask.CheckValues()) << c.what;
        ASSERT_EQ(dialogsShown.texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(dialogsShown.shown()[0].type, dialogs::MsgType::Error);
        EXPECT_EQ(rec.Field[1], "  two  blanks ") << c.what; // a failed check tidies nothing
    }
    EXPECT_EQ(rec.Field[53], "a_b,c_d"); // the replaced value stays
}

// With all checks passing, fields are tidied. A blank number field becomes empty, outer blanks go
// and inner runs shrink to one ("  Hallstatt   C  " to "Hallstatt C"). A max length of 0, or none,
// limits nothing, and the number field still takes "b".
TEST_F(FieldChecksTest, PassingFieldsAreTidied) {
    FieldMappings& m = store.fields;
    m.FieldType[40] = "#";
    m.FieldMaxLength[53] = 0;
    m.FieldNecessary[26] = "y";
    struct Case {
        int field;
        QString value, tidied;
    };
    const Case cases[] = {
        {40, "", ""},
        {40, " ", ""},
        {40, "b", "b"},
        {40, "-12", "-12"},
        {26, "AT", "AT"},
        {53, "  Hallstatt   C  ", "Hallstatt C"},
        {1, QString(200, u'x'), QString(200, u'x')},
    };
    for (const Case& c : cases) {
        rec = DATASET{};
        // Field 26 is required, so every round fills it before setting the case's own field.
        rec.Field[26] = "AT";
        rec.Field[std::size_t(c.field)] = c.value;
        EXPECT_TRUE(tmask.CheckValues()) << c.field << c.value.toStdString();
        EXPECT_EQ(rec.Field[std::size_t(c.field)], c.tidied);
    }
    EXPECT_TRUE(dialogsShown.shown().empty());
}

// Both sex fields are "y/n". For "Gräberfeld" and "Einzelgrab", the empty fields and their
// controls become "$". For "Cemetery", the fields stay empty and the controls keep "m" and "f".
TEST_F(FieldChecksTest, GraveSitesMarkEmptyYesNoFieldsOnlyForTheGermanWords) {
    FieldMappings& m = store.fields;
    m.FieldNecessary[fld::ArchSex] = "y/n";
    m.FieldNecessary[fld::AnthSex] = "y/n";
    for (const QString& siteType : {QString("Gr\u00e4berfeld"), QString("Cemetery"), QString("Einzelgrab")}) {
        rec = DATASET{};
        rec.Field[fld::SiteType] = siteType;
        tmask.controls["ArchSexComboBox"].text = "m";
        tmask.controls["AnthSexComboBox"].text = "f";
        EXPECT_TRUE(tmask.CheckValues());
        const bool grave = siteType != "Cemetery";
        EXPECT_EQ(rec.Field[fld::ArchSex], grave ? "$" : "") << siteType.toStdString();
        EXPECT_EQ(rec.Field[fld::AnthSex], grave ? "$" : "");
        EXPECT_EQ(tmask.controls["ArchSexComboBox"].text, grave ? "$" : "m");
        EXPECT_EQ(tmask.controls["AnthSexComboBox"].text, grave ? "$" : "f");
    }
}

// With German texts the message wording changes, including its own spacing around the field name
// and value.
TEST_F(FieldChecksTest, MessagesFollowTheLanguageSetting) {
    store.fields.FieldType[40] = "#";
    rec.Field[40] = "x";
    store.settings.Params.Language = "Deutsch";
    tmask.texts = MaskTexts::german();
    EXPECT_FALSE(tmask.CheckValues());
    EXPECT_EQ(dialogsShown.texts(), QStringList{"Feld enth\u00e4lt keine Zahl, FeldName:F40, mit-dem Wertx"});
}

// Counts follow last minus first plus one: 3 and 4 give 2, 2-5 gives 4, and 2a-2c counts letters
// for 3. An empty sign with a second figure becomes ",". 5-3 fails with a message, while the
// non-number "b" and a letter on one side only pass without a message.
TEST_F(FieldChecksTest, FigureRanges) {
    struct Case {
        QString a1, l1, sign, a2, l2;
        bool ok;
        QString signAfter;
        int count;
        QString message;
    };
    const Case cases[] = {
        {"3", "", "", "4", "", true, ",", 2, ""},
        {"5", "", "-", "3", "", false, "-", -1, "Error with Figures:5-3"},
        {"2", "a", "-", "2", "c", true, "-", 3, ""},
        {"2", "", "-", "5", "", true, "-", 4, ""},
        {"7", "", "", "", "", true, "", 1, ""},
        {"5", "", "-", "b", "", true, "-", -4, ""},  // "b" is no value: no message
        {"5", "a", "-", "3", "", true, "-", -1, ""}, // one letter: the numbers count
    };
    for (const Case& c : cases) {
        dialogsShown = dialogs::ScriptedMessages{};
        // Reset to -1 each round; the failing 5-3 case expects exactly that value.
        tmask.FigureCount = -1;
        QString sign = c.sign;
        EXPECT_EQ(tmask.CheckFigureRange(c.a1, c.l1, c.a2, c.l2, sign), c.ok)
            << c.a1.toStdString() << c.a2.toStdString();
        EXPECT_EQ(sign, c.signAfter);
        EXPECT_EQ(tmask.FigureCount, c.count) << c.a1.toStdString() << c.a2.toStdString();
        EXPECT_EQ(dialogsShown.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
}

} // namespace
