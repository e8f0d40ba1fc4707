// The record of one find, the field-mapping table and the transfers to and from the mask buffer.
#include "quillanorentry/store/records.h"

#include "common/numbers.h"
#include "platform/files/files.h"
#include "platform/xls/workbook.h"
#include "quillanorentry/store/registry.h"
#include "quillanorentry/store/storehooks.h"
#include "quillanorentry/store/xlsform.h"

// Example: KomplexNr "12" and KomplexAlpha "a" give "12a". Prefix "T", Tafel "3", TafelAlpha "b",
// Abb1 "4" and empty Abb fields give AbbGesamt "T3b.4". The dot is always inserted, even when all
// Abb fields are empty.
void ComputeDerivedTexts(DATASET& rec) {
    const auto& f = rec.Field;
    rec.KomplexGesamt = f[fld::KomplexNr] + f[fld::KomplexAlpha];
    rec.TafelGesamt = f[fld::Tafel] + f[fld::TafelAlpha];
    rec.AbbGesamt = f[fld::Prefix] + rec.TafelGesamt + u'.' + f[fld::Abb1] + f[fld::Abb1Alpha] + f[fld::Bis] +
                    f[fld::Abb2] + f[fld::Abb2Alpha];
}

// Example: ("7", 2) gives "07". ("123", 2) gives "123", because a longer text is never cut.
QString PadWithZeros(const QString& text, int width) {
    if (text.isEmpty() || text.size() >= width) return text;
    return QString(width - text.size(), u'0') + text;
}

// Only U+0020 is removed, so tabs and other whitespace stay. An all-blank text becomes empty.
void TrimTrailingBlanks(QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    text.truncate(n);
}

// The table is reset first, so a workbook with no sheet leaves it empty rather than holding the
// previous mapping.
void ReadFieldMappings(const xls::Workbook& book, FieldMappings& m) {
    m = FieldMappings{};
    if (book.sheetCount() == 0) return;
    const xls::Sheet& sheet = book.sheet(0);
    // Row r, column c (1-based) of the workbook holds field c - 1.
    const auto text = [&](int row, int field) { return sheet.text(row - 1, field); };
    // Rows 4 and 7 are read as base-10 numbers. Row 2 of each column is never read.
    const auto number = [&](int row, int field) {
        bool ok = false;
        return Str2Int(text(row, field), 10, ok);
    };
    for (std::size_t k = 1; k <= kFieldCount; ++k) {
        const int f = int(k);
        m.FieldKeys[k] = text(1, f);
        m.FieldDisplayName[k] = text(3, f);
        const int maskIndex = number(4, f);
        // Keeping the index within 0..100 keeps the at() calls in the two copy functions below
        // within the mask buffer.
        m.FieldMaskIndex[k] = maskIndex >= 0 && maskIndex <= kMaskSlots ? maskIndex : 0;
        m.FieldNecessary[k] = text(5, f);
        m.FieldType[k] = text(6, f);
        m.FieldMaxLength[k] = number(7, f);
        m.FieldFileNameSafe[k] = text(8, f);
    }
}

// The name is matched to the file on disk whatever its letter case. If nothing resolves, the exact
// name is kept, so the message shows the expected path.
bool LoadFieldMappings(FieldMappings& mappings, const QString& paramsDir, MessageDialogs& messages) {
    const QString name =
        files::withTrailingSep(paramsDir) + QStringLiteral("QuillanorEntry.Fields_Mappings.xls");
    const QString resolved = files::resolveCaseInsensitive(name);
    const QString path = resolved.isEmpty() ? name : resolved;
    xls::Workbook book;
    // Both failure paths empty the table before reporting. A failed reload therefore never leaves
    // an older mapping in use.
    if (!files::existsFile(path)) {
        mappings = FieldMappings{};
        messages.MessageDlg(QStringLiteral("file not found:") + path, MsgDlgType::Error, mbOK);
        return false;
    }
    const xls::Result loaded = book.load(path);
    if (!loaded) {
        mappings = FieldMappings{};
        messages.MessageDlg(loaded.error.message, MsgDlgType::Error, mbOK);
        return false;
    }
    ReadFieldMappings(book, mappings);
    return true;
}

// Only fields 1 to 89 are cleared; fields 90 to 100 keep their previous values.
void SetDataSetDefaults(RecordVariables& records, const TParams& params, const XLSFormTexts& texts) {
    DATASET& rec = records.ActualDataSet;
    for (int i = 1; i <= kFieldCount; ++i)
        rec.Field[std::size_t(i)].clear();
    // KomplexAlpha and Tafel start with the two texts taken from the workbook form.
    rec.Field[fld::KomplexAlpha] = texts.IDS_19;
    rec.Field[fld::Tafel] = texts.IDS_20;
    rec.Field[fld::Anzahl] = QStringLiteral("1");
    rec.Field[fld::LfdNr] = QStringLiteral("1");
    rec.Field[fld::Prefix] = params.Prefix;
    rec.Field[fld::Zitat] = params.Quote;
    rec.Field[fld::Bearbeiter] = params.User;
    rec.Field[fld::Charge] = params.Charge;

    // These nine slots are set by fixed numbers, not through FieldMaskIndex, and all other slots
    // keep their contents. Slot 32 gets the charge padded to two digits: "5" becomes "05", while
    // the record keeps "5".
    MaskBufferArray& b = records.MaskBuffer;
    b[6] = rec.Field[fld::Tafel];
    b[7] = rec.Field[fld::Prefix];
    b[8] = rec.Field[fld::KomplexNr];
    b[13] = rec.Field[fld::Abb1];
    b[18] = rec.Field[fld::Anzahl];
    b[2] = rec.Field[fld::LfdNr];
    b[23] = rec.Field[fld::Zitat];
    b[24] = rec.Field[fld::Bearbeiter];
    b[32] = PadWithZeros(rec.Field[fld::Charge], 2);
}

// A field whose mask index is 0 keeps its current record value.
void CopyMaskBufferToDataSet(RecordVariables& records, const FieldMappings& mappings) {
    for (std::size_t k = 1; k <= kFieldCount; ++k) {
        const int slot = mappings.FieldMaskIndex[k];
        if (slot != 0) records.ActualDataSet.Field[k] = records.MaskBuffer.at(std::size_t(slot));
    }
    // KomplexGesamt comes straight from slots 8 and 9 whatever the mapping says. TafelGesamt and
    // AbbGesamt are not recomputed here.
    records.ActualDataSet.KomplexGesamt = records.MaskBuffer[8] + records.MaskBuffer[9];
}

// If several fields map to the same slot, the highest field number wins, because it is written
// last.
void CopyDataSetToMaskBuffer(RecordVariables& records, const FieldMappings& mappings) {
    for (std::size_t k = 1; k <= kFieldCount; ++k) {
        const int slot = mappings.FieldMaskIndex[k];
        if (slot != 0) records.MaskBuffer.at(std::size_t(slot)) = records.ActualDataSet.Field[k];
    }
}
