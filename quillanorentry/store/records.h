// The record of one find (DATASET), the shared record variables, the field-mapping table and the
// transfers between a record and the mask buffer.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

class MessageDialogs;
struct TParams;
struct XLSFormTexts;

namespace xls {
class Workbook;
}

// Field numbers 1 to 89 are the data sheet's columns; 90 to 100 exist in a record but are never
// written. Field and slot numbers are the program's identifiers, so the arrays keep element 0 unused.
inline constexpr int kFieldCount = 89;
inline constexpr int kDataSetFields = 100;
inline constexpr int kMaskSlots = 100;

// Columns whose meaning the program fixes.
namespace fld {
inline constexpr int Culture = 1, Gegenstand = 4, Typ = 5, SiteType = 25, SiteCode = 26, Region = 27,
                     Site = 28, KomplexNr = 29, KomplexAlpha = 30, ArchSex = 31, AnthSex = 32, LfdNr = 35,
                     Anzahl = 36, Tafel = 37, TafelAlpha = 38, Prefix = 39, Abb1 = 40, Abb1Alpha = 41,
                     Bis = 42, Abb2 = 43, Abb2Alpha = 44, Material = 45, Zitat = 53, Bearbeiter = 54,
                     Charge = 55, Datum = 56, Zeit = 57;
}

// One find: one row of the data sheet. A value type; copies are independent.
struct DATASET {
    std::array<QString, kDataSetFields + 1> Field; // Field[i] is column i; Field[0] unused
    std::uint32_t nIndex = 0;                      // running number (field 35 as read)
    QString oldGegenstand;                         // field 4 as read
    QString oldTyp;                                // field 5 as read
    QString KomplexGesamt;                         // field 29 + field 30
    QString TafelGesamt;                           // field 37 + field 38
    QString AbbGesamt;                             // 39 + TafelGesamt + "." + 40 41 42 43 44

    bool operator==(const DATASET&) const = default;
};

// Sets KomplexGesamt, TafelGesamt and AbbGesamt from the fields.
void ComputeDerivedTexts(DATASET& rec);

// The mask's value slots 1 to 100 between its controls and the record (slot 0 unused).
using MaskBufferArray = std::array<QString, kMaskSlots + 1>;

// The field-mapping table: seven tables indexed by field number 1 to 89 (element 0 unused).
struct FieldMappings {
    std::array<QString, kFieldCount + 1> FieldKeys;
    std::array<QString, kFieldCount + 1> FieldDisplayName;
    std::array<int, kFieldCount + 1> FieldMaskIndex{}; // 0: the field has no control
    std::array<QString, kFieldCount + 1> FieldNecessary;
    std::array<QString, kFieldCount + 1> FieldType;
    std::array<int, kFieldCount + 1> FieldMaxLength{};
    std::array<QString, kFieldCount + 1> FieldFileNameSafe;
};

// Fills the table from the first sheet of a loaded field-mapping workbook. A mask index outside
// 0..100 would address no slot of the mask buffer: it becomes 0 (no control).
void ReadFieldMappings(const xls::Workbook& book, FieldMappings& mappings);

// Reads paramsDir + "QuillanorEntry.Fields_Mappings.xls". A missing workbook ("file not found:" +
// path) or a damaged one (the workbook layer's text) is reported and leaves an empty table; false.
bool LoadFieldMappings(FieldMappings& mappings, const QString& paramsDir, MessageDialogs& messages);

// The record variables that the store and the entry mask share for the whole run.
struct RecordVariables {
    DATASET ActualDataSet;   // the record being entered or shown
    DATASET ShownDataSet;    // the record as last read, before any edit
    DATASET PreviousDataSet; // the previous entry, template of the next one
    DATASET SearchDataSet;   // the first record when search mode starts
    DATASET CompareDataSet;  // the previous row while the sub-plate tool walks
    // [0] the data workbook was changed; [1] the mask's controls are being filled.
    std::array<bool, 2> ChangeFlags{};
    MaskBufferArray MaskBuffer;
};

// text with "0" put in front up to width characters; an empty text stays empty.
QString PadWithZeros(const QString& text, int width);

// Deletes blanks (U+0020) from the end of text.
void TrimTrailingBlanks(QString& text);

// Gives ActualDataSet the values of an empty job's first record and mirrors them into the mask buffer.
void SetDataSetDefaults(RecordVariables& records, const TParams& params, const XLSFormTexts& texts);

// MaskBuffer -> ActualDataSet for every field that has a control; then KomplexGesamt := slots 8 + 9.
void CopyMaskBufferToDataSet(RecordVariables& records, const FieldMappings& mappings);

// ActualDataSet -> MaskBuffer for every field that has a control.
void CopyDataSetToMaskBuffer(RecordVariables& records, const FieldMappings& mappings);
