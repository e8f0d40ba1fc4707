// BIFF8 record codes used by the workbook layer, named in one place.
#pragma once

#include <cstdint>

#include <QString>

namespace xls::rec {

// Each value is the 16-bit record type that shift.cpp reads little-endian from the first two bytes
// of a stored record, through rawCodeOf. None of them is zero, so the zero that rawCodeOf returns
// for a too-short record matches no case.
inline constexpr std::uint16_t kFormula = 0x0006;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kCalcCount = 0x000C;
inline constexpr std::uint16_t kCalcMode = 0x000D;
inline constexpr std::uint16_t kPrecision = 0x000E;
inline constexpr std::uint16_t kRefMode = 0x000F;
inline constexpr std::uint16_t kDelta = 0x0010;
inline constexpr std::uint16_t kIteration = 0x0011;
inline constexpr std::uint16_t kProtect = 0x0012;
inline constexpr std::uint16_t kPassword = 0x0013;
inline constexpr std::uint16_t kHeader = 0x0014;
inline constexpr std::uint16_t kFooter = 0x0015;
inline constexpr std::uint16_t kExternSheet = 0x0017;
inline constexpr std::uint16_t kWindowProtect = 0x0019;
inline constexpr std::uint16_t kSelection = 0x001D;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kLeftMargin = 0x0026;
inline constexpr std::uint16_t kRightMargin = 0x0027;
inline constexpr std::uint16_t kTopMargin = 0x0028;
inline constexpr std::uint16_t kBottomMargin = 0x0029;
inline constexpr std::uint16_t kPrintHeaders = 0x002A;
inline constexpr std::uint16_t kPrintGridlines = 0x002B;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kFont = 0x0031;
// When removeShape in shift.cpp drops a note's box, any CONTINUE items that follow the OBJ and TXO
// go with it.
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kWindow1 = 0x003D;
inline constexpr std::uint16_t kBackup = 0x0040;
inline constexpr std::uint16_t kPane = 0x0041;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kPls = 0x004D;
inline constexpr std::uint16_t kDefColWidth = 0x0055;
inline constexpr std::uint16_t kWriteAccess = 0x005C;
inline constexpr std::uint16_t kSaveRecalc = 0x005F;
inline constexpr std::uint16_t kObjProtect = 0x0063;
inline constexpr std::uint16_t kColInfo = 0x007D;
inline constexpr std::uint16_t kGuts = 0x0080;
inline constexpr std::uint16_t kWsBool = 0x0081;
inline constexpr std::uint16_t kGridSet = 0x0082;
inline constexpr std::uint16_t kHCenter = 0x0083;
inline constexpr std::uint16_t kVCenter = 0x0084;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kCountry = 0x008C;
inline constexpr std::uint16_t kHideObj = 0x008D;
inline constexpr std::uint16_t kPalette = 0x0092;
inline constexpr std::uint16_t kFnGroupCount = 0x009C;
inline constexpr std::uint16_t kStandardWidth = 0x0099;
inline constexpr std::uint16_t kScl = 0x00A0;
inline constexpr std::uint16_t kSetup = 0x00A1;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kMulBlank = 0x00BE;
inline constexpr std::uint16_t kMms = 0x00C1;
inline constexpr std::uint16_t kObjProj = 0x00D3;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kDbCell = 0x00D7;
inline constexpr std::uint16_t kBookBool = 0x00DA;
inline constexpr std::uint16_t kScenProtect = 0x00DD;
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kInterfaceHdr = 0x00E1;
inline constexpr std::uint16_t kInterfaceEnd = 0x00E2;
inline constexpr std::uint16_t kMergedCells = 0x00E5;
inline constexpr std::uint16_t kMsoDrawingGroup = 0x00EB;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kExtSst = 0x00FF;
inline constexpr std::uint16_t kTabId = 0x013D;
inline constexpr std::uint16_t kUseSelfs = 0x0160;
inline constexpr std::uint16_t kDsf = 0x0161;
// externSheetTabs counts SUPBOOK records in the order they appear, and EXTERNSHEET entries name a
// SUPBOOK by that position. A SUPBOOK therefore has to come before the EXTERNSHEET records that
// use it.
inline constexpr std::uint16_t kSupBook = 0x01AE;
inline constexpr std::uint16_t kProt4Rev = 0x01AF;
inline constexpr std::uint16_t kRefreshAll = 0x01B7;
inline constexpr std::uint16_t kCodeName = 0x01BA;
inline constexpr std::uint16_t kProt4RevPass = 0x01BC;
inline constexpr std::uint16_t kDimensions = 0x0200;
inline constexpr std::uint16_t kBlank = 0x0201;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kRow = 0x0208;
inline constexpr std::uint16_t kIndex = 0x020B;
// ARRAY and TABLE records sit in a formula's tail. shift reads their first and last rows from the
// first four data bytes and marks a cut group by writing 0xFFFF over them.
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kDefaultRowHeight = 0x0225;
inline constexpr std::uint16_t kTable = 0x0236;
inline constexpr std::uint16_t kWindow2 = 0x023E;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kStyle = 0x0293;
inline constexpr std::uint16_t kFormat = 0x041E;
// prepare gives each cell of a shared formula its own tokens, then strips these records from the
// tails.
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kBof = 0x0809;
inline constexpr std::uint16_t kSheetExt = 0x0862;
inline constexpr std::uint16_t kFeatHeadr = 0x0867;
inline constexpr std::uint16_t kPlv = 0x088B;
inline constexpr std::uint16_t kHeaderFooter = 0x089C;
// From here on the list is not sorted by value, and neither are kFnGroupCount and kStandardWidth,
// so search the whole list before adding a code.
inline constexpr std::uint16_t kBkHim = 0x00E9;
// shift reads NAME data as flags at 0, text length at 3, token size at 4 and text from 15.
inline constexpr std::uint16_t kName = 0x0018;
// NOTE data holds the row at 0, the column at 2 and, at 6, the id of its OBJ, which removeShape
// matches.
inline constexpr std::uint16_t kNote = 0x001C;
inline constexpr std::uint16_t kHorizontalPageBreaks = 0x001B;
inline constexpr std::uint16_t kObj = 0x005D;
inline constexpr std::uint16_t kMsoDrawing = 0x00EC;
inline constexpr std::uint16_t kTxo = 0x01B6;
inline constexpr std::uint16_t kCondFmt = 0x01B0;
inline constexpr std::uint16_t kCf = 0x01B1;
inline constexpr std::uint16_t kDval = 0x01B2;
inline constexpr std::uint16_t kHLink = 0x01B8;
inline constexpr std::uint16_t kDv = 0x01BE;
// HLINKTOOLTIP carries its rows two bytes later than HLINK does.
inline constexpr std::uint16_t kHLinkTooltip = 0x0800;
// shift reads the range count of a FEAT record at 19 and its 8-byte ranges from 27.
inline constexpr std::uint16_t kFeat = 0x0868;
// These are the chart range records that shift moves: token size at 6, tokens from 8. They are
// found in tab records and in nested sheet items.
inline constexpr std::uint16_t kChartBrai = 0x1051;

// The record's name for messages, e.g. "SST (0x00FC)".
QString name(int code);

} // namespace xls::rec
