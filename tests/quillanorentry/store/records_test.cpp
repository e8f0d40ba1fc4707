// Tests of the record, the field-mapping table and the transfers between record and mask buffer.
#include "store_fixture.h"

using namespace storetest;

TEST(PadWithZeros, PadsUpToTheWidthAndLeavesEmptyAndLongTexts) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"", 4, ""}, {"7", 3, "007"}, {"12345", 3, "12345"}, {"7a", 3, "07a"}, {"12", 2, "12"}, {"5", 0, "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadWithZeros(QString::fromLatin1(c.text), c.width), QString::fromLatin1(c.expected))
            << c.text << " to " << c.width;
}

TEST(TrimTrailingBlanks, RemovesOnlyTrailingSpaces) {
    QString s = QStringLiteral("  a b \t  ");
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, QStringLiteral("  a b \t"));
    QString blanks = QStringLiteral("   ");
    TrimTrailingBlanks(blanks);
    EXPECT_TRUE(blanks.isEmpty());
}

TEST(ComputeDerivedTexts, JoinsComplexPlateAndFigure) {
    DATASET rec;
    rec.Field[29] = "0012";
    rec.Field[30] = "b";
    rec.Field[37] = "007";
    rec.Field[38] = "a";
    rec.Field[39] = "T";
    rec.Field[40] = "03";
    rec.Field[41] = "c";
    rec.Field[42] = "-";
    rec.Field[43] = "05";
    rec.Field[44] = "";
    ComputeDerivedTexts(rec);
    EXPECT_EQ(rec.KomplexGesamt, "0012b");
    EXPECT_EQ(rec.TafelGesamt, "007a");
    EXPECT_EQ(rec.AbbGesamt, "T007a.03c-05");
}

class RecordsTest : public StoreTest {};

TEST_F(RecordsTest, DefaultsTakeTheSettingsAndMirrorThemIntoTheBuffer) {
    store.settings.Params.Charge = "3";
    store.settings.Params.Prefix = "T";
    store.settings.Params.Quote = "Müller 1999";
    store.settings.Params.User = "anna";
    store.records.ActualDataSet.Field[12] = "left over";
    store.records.ActualDataSet.Field[95] = "beyond the sheet";
    store.SetDataSetDefaults();

    const DATASET& rec = store.records.ActualDataSet;
    EXPECT_TRUE(rec.Field[12].isEmpty());
    EXPECT_EQ(rec.Field[95], "beyond the sheet"); // only fields 1 to 89 are reset
    EXPECT_EQ(rec.Field[30], "Strf");
    EXPECT_EQ(rec.Field[37], "1");
    EXPECT_EQ(rec.Field[36], "1");
    EXPECT_EQ(rec.Field[35], "1");
    EXPECT_EQ(rec.Field[39], "T");
    EXPECT_EQ(rec.Field[53], "Müller 1999");
    EXPECT_EQ(rec.Field[54], "anna");
    EXPECT_EQ(rec.Field[55], "3");

    const MaskBufferArray& b = store.records.MaskBuffer;
    EXPECT_EQ(b[32], "03"); // the batch is padded in the buffer only
    EXPECT_EQ(b[6], "1");
    EXPECT_EQ(b[7], "T");
    EXPECT_EQ(b[2], "1");
    EXPECT_EQ(b[18], "1");
    EXPECT_EQ(b[23], "Müller 1999");
    EXPECT_EQ(b[24], "anna");
    EXPECT_TRUE(b[8].isEmpty());
    EXPECT_TRUE(b[13].isEmpty());
}

TEST_F(RecordsTest, TransfersFollowTheMaskIndexAndShareASlot) {
    store.fields.FieldMaskIndex[4] = 20;
    store.fields.FieldMaskIndex[7] = 20; // two fields on one slot
    store.fields.FieldMaskIndex[29] = 8;
    store.fields.FieldMaskIndex[30] = 9;
    DATASET& rec = store.records.ActualDataSet;
    rec.Field[4] = "Axe";
    rec.Field[7] = "Length";
    rec.Field[29] = "12";
    rec.Field[30] = "b";
    rec.Field[10] = "no control";
    store.records.MaskBuffer[50] = "untouched";

    store.CopyDataSetToMaskBuffer();
    EXPECT_EQ(store.records.MaskBuffer[20], "Length"); // the higher-numbered field wins
    EXPECT_EQ(store.records.MaskBuffer[50], "untouched");

    store.records.MaskBuffer[20] = "Sword";
    store.records.MaskBuffer[8] = "0012";
    store.records.MaskBuffer[9] = "c";
    store.CopyMaskBufferToDataSet();
    EXPECT_EQ(rec.Field[4], "Sword");
    EXPECT_EQ(rec.Field[7], "Sword"); // both fields take the slot's value
    EXPECT_EQ(rec.Field[10], "no control");
    EXPECT_EQ(rec.KomplexGesamt, "0012c");
}

TEST_F(RecordsTest, ShippedFieldMappingDescribesTheColumns) {
    loadShippedMappings();
    const FieldMappings& m = store.fields;
    EXPECT_EQ(m.FieldKeys[1], "Kultur");
    EXPECT_EQ(m.FieldDisplayName[1], "Culture");
    EXPECT_EQ(m.FieldMaskIndex[1], 1);
    EXPECT_EQ(m.FieldNecessary[1], "y");
    EXPECT_EQ(m.FieldType[37], "#");
    EXPECT_EQ(m.FieldMaxLength[1], 40);
    EXPECT_EQ(m.FieldFileNameSafe[1], "y");
    EXPECT_EQ(m.FieldNecessary[31], "y/n");
    EXPECT_EQ(m.FieldKeys[89], "Notiz");
    EXPECT_EQ(m.FieldMaskIndex[2], 0);
}

TEST_F(RecordsTest, MappingCellsThatAreNoNumberOrNoSlotGiveZero) {
    const QString file = path("Fields.xls");
    Row keys{"'Key"}, unread{"'German"}, names{"'Name"}, maskIndexes{"'Mask index"}, required{"'Required"},
        types{"'Type"}, lengths{"'Max length"}, safe{"'Safe"};
    for (int k = 1; k <= kFieldCount; ++k) {
        keys.push_back(QStringLiteral("'K%1").arg(k));
        unread.push_back(QStringLiteral("'G%1").arg(k));
        names.push_back(QStringLiteral("'N%1").arg(k));
        maskIndexes.push_back(QString::number(k));
        required.push_back("'n");
        types.push_back("'Text");
        lengths.push_back("10");
        safe.push_back("'n");
    }
    maskIndexes[1] = "'x";  // field 1: a letter
    maskIndexes[2] = "101"; // field 2: beyond the 100 maskIndexes
    maskIndexes[3] = "-1";  // field 3: below them
    maskIndexes[4] = "' ";  // field 4: a single blank
    lengths[5] = "'ab";     // field 5
    writeBook(file, {{"Fields", {keys, unread, names, maskIndexes, required, types, lengths, safe}}});

    FieldMappings m;
    ReadFieldMappings(readBook(file), m);
    EXPECT_EQ(m.FieldMaskIndex[1], 0);
    EXPECT_EQ(m.FieldMaskIndex[2], 0);
    EXPECT_EQ(m.FieldMaskIndex[3], 0);
    EXPECT_EQ(m.FieldMaskIndex[4], 0);
    EXPECT_EQ(m.FieldMaskIndex[6], 6);
    EXPECT_EQ(m.FieldMaxLength[5], 0);
    EXPECT_EQ(m.FieldMaxLength[6], 10);
    EXPECT_EQ(m.FieldKeys[89], "K89");
    EXPECT_EQ(m.FieldDisplayName[89], "N89"); // row 2 is not read
}

TEST_F(RecordsTest, MissingFieldMappingIsReportedAndLeavesAnEmptyTable) {
    store.fields.FieldType[3] = "#";
    store.settings.ParamsDir = path("nowhere");
    EXPECT_FALSE(store.LoadFieldMappings());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.startsWith("file not found:"));
    EXPECT_TRUE(messages.shown[0].text.endsWith("QuillanorEntry.Fields_Mappings.xls"));
    EXPECT_EQ(messages.shown[0].type, MsgDlgType::Error);
    EXPECT_TRUE(store.fields.FieldType[3].isEmpty());
}
