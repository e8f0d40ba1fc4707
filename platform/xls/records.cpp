// Names of the BIFF8 records for messages.
#include "platform/xls/records.h"

#include <QHash>

namespace xls::rec {

// Looks the code up in a fixed table and formats it for messages, so a code outside the table
// still prints readably. For example, 0x00FC gives "SST (0x00FC)", while 0x000C has a constant in
// records.h but no entry here and gives "record 0x000C".
QString name(int code) {
    // Built once, on the first call, as a function-local static. It is keyed by int, so the
    // caller's code is matched without narrowing. Adding a constant to records.h does not add a
    // name here.
    static const QHash<int, const char*> names = {
        {kFormula, "FORMULA"},
        {kEof, "EOF"},
        {kProtect, "PROTECT"},
        {kPassword, "PASSWORD"},
        {kDateMode, "DATEMODE"},
        {kFilePass, "FILEPASS"},
        {kFont, "FONT"},
        {kContinue, "CONTINUE"},
        {kWindow1, "WINDOW1"},
        {kCodePage, "CODEPAGE"},
        {kColInfo, "COLINFO"},
        {kBoundSheet, "BOUNDSHEET"},
        {kMulRk, "MULRK"},
        {kMulBlank, "MULBLANK"},
        {kRString, "RSTRING"},
        {kXf, "XF"},
        {kMergedCells, "MERGEDCELLS"},
        {kSst, "SST"},
        {kLabelSst, "LABELSST"},
        {kExtSst, "EXTSST"},
        {kSupBook, "SUPBOOK"},
        {kDimensions, "DIMENSIONS"},
        {kBlank, "BLANK"},
        {kNumber, "NUMBER"},
        {kLabel, "LABEL"},
        {kBoolErr, "BOOLERR"},
        {kString, "STRING"},
        {kRow, "ROW"},
        {kIndex, "INDEX"},
        {kWindow2, "WINDOW2"},
        {kRk, "RK"},
        {kStyle, "STYLE"},
        {kFormat, "FORMAT"},
        {kShrFmla, "SHRFMLA"},
        {kBof, "BOF"},
        {kFeatHeadr, "FEATHEADR"},
        {kDefColWidth, "DEFCOLWIDTH"},
        {kDefaultRowHeight, "DEFAULTROWHEIGHT"},
        {kDbCell, "DBCELL"},
        {kTabId, "TABID"},
        {kArray, "ARRAY"},
        {kTable, "TABLE"},
        {kPalette, "PALETTE"},
        {kName, "NAME"},
        {kNote, "NOTE"},
        {kObj, "OBJ"},
        {kMsoDrawing, "MSODRAWING"},
        {kMsoDrawingGroup, "MSODRAWINGGROUP"},
        {kTxo, "TXO"},
        {kCondFmt, "CONDFMT"},
        {kCf, "CF"},
        {kDval, "DVAL"},
        {kDv, "DV"},
        {kHLink, "HLINK"},
        {kExternSheet, "EXTERNSHEET"},
    };
    // nullptr marks a code with no entry and selects the "record" form below.
    const char* n = names.value(code, nullptr);
    // Pads to at least four hex digits. toUpper also turns the prefix into "0X", which the replace
    // undoes: 252 becomes "0x00fc", then "0X00FC", then "0x00FC".
    const QString hex = QStringLiteral("0x%1")
                            .arg(code, 4, 16, QLatin1Char('0'))
                            .toUpper()
                            .replace(QLatin1String("0X"), QLatin1String("0x"));
    return n ? QStringLiteral("%1 (%2)").arg(QLatin1String(n), hex) : QStringLiteral("record %1").arg(hex);
}

} // namespace xls::rec
