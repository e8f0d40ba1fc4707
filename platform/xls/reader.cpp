// The BIFF8 reader: the globals substream, then each worksheet, one short handler per record.
#include <algorithm>
#include <cstring>
#include <map>

#include <QSet>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/records.h"

namespace xls::detail {

namespace {

using biff::Cursor;
using biff::Record;

constexpr int kMaxWarnings = 200;
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBofGlobals = 0x0005;

struct SheetEntry {
    std::uint32_t offset = 0;
    std::uint8_t state = 0;
    std::uint8_t type = 0;
    QString name;
    qint64 recordOffset = 0;
};

Result damaged(const Record& r, const QString& what) {
    return Result::failure(ErrorKind::DamagedRecords,
                           QStringLiteral("Damaged workbook: %1 at offset %2: %3.")
                               .arg(rec::name(r.code))
                               .arg(r.offset)
                               .arg(what),
                           r.offset, r.code);
}

Result tooShort(const Record& r) {
    return damaged(r, QStringLiteral("the record is too short (%1 bytes)").arg(r.size));
}

QByteArray rawBytes(const QByteArray& stream, const Record& r) {
    return stream.mid(qsizetype(r.offset), qsizetype(r.end - r.offset));
}

// Whether a BOF announces BIFF8; older versions are refused with their own error.
Result checkBof(const Record& r, std::uint16_t& type) {
    if (r.code != rec::kBof) {
        if (r.code == 0x0009 || r.code == 0x0209 || r.code == 0x0409)
            return Result::failure(
                ErrorKind::OldFormat,
                QStringLiteral("The file is a workbook of Excel 4.0 or older, which is not "
                               "supported. Save it in the Excel 97-2003 format."),
                r.offset, r.code);
        return damaged(r, QStringLiteral("a BOF record was expected here"));
    }
    if (r.size < 4) return tooShort(r);
    const std::uint16_t version = biff::le16(r.data);
    type = biff::le16(r.data + 2);
    if (version != kBiff8 && version < kBiff8)
        return Result::failure(
            ErrorKind::OldFormat,
            QStringLiteral("The file is an Excel 5.0/95 or older workbook (BIFF version 0x%1), "
                           "which is not supported. Save it in the Excel 97-2003 format.")
                .arg(version, 4, 16, QLatin1Char('0')),
            r.offset, r.code);
    return Result::success();
}

} // namespace

// Reads the cells and settings of one worksheet substream.
class SheetReader {
public:
    // Room for rows and cells, shared by all sheets of a load: a small file must not claim
    // gigabytes through scattered far cells.
    struct Budget {
        qint64 rows;
        qint64 cells;
    };

    SheetReader(const QByteArray& stream, Workbook& wb, Sheet& sheet, const QList<QString>& sst,
                const WorkbookGlobals& g, Budget& budget)
        : stream_(stream), wb_(wb), sheet_(sheet), sst_(sst), g_(g), budget_(budget) {}

    Result read(qint64 offset, qint64& end);

private:
    using Cell = Sheet::Cell;

    Cell* place(const Record& r, std::uint16_t row, std::uint16_t col, std::uint16_t xf);
    void warn(const Record& r, const QString& what) { BiffCodec::addWarning(wb_, r.offset, r.code, what); }

    Result onCell(const Record& r);
    Result onFormula(const Record& r);
    Result onString(const Record& r);
    Result onRow(const Record& r);
    Result onColInfo(const Record& r);
    Result onMergedCells(const Record& r);
    Result onFeatHeadr(const Record& r);
    void finishProtection();

    const QByteArray& stream_;
    Workbook& wb_;
    Sheet& sheet_;
    const QList<QString>& sst_;
    const WorkbookGlobals& g_;
    Budget& budget_;
    bool overBudget_ = false;
    bool growRows(std::size_t rows);
    Cell* pendingString_ = nullptr; // a formula cell whose text result follows in STRING
    int pendingRow_ = -1, pendingCol_ = -1;
    bool locked_ = false, objects_ = false, scenarios_ = false;
    int allowed_ = -1;
    QSet<QString> dropped_; // features of the sheet that a save leaves out
};

Sheet::Cell* SheetReader::place(const Record& r, std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
    if (col >= kMaxCols) {
        warn(r, QStringLiteral("a cell in column %1 lies outside the sheet and was skipped").arg(col + 1));
        return nullptr;
    }
    if (xf >= g_.xfs.size() || g_.xfs[xf].style) {
        warn(r,
             QStringLiteral("cell (%1, %2) names the format record %3, which is no cell format; the default "
                            "format is used")
                 .arg(row + 1)
                 .arg(col + 1)
                 .arg(xf));
        xf = g_.defaultXf;
    }
    auto& rows = sheet_.rows_;
    if (!growRows(std::size_t(row) + 1)) return nullptr;
    auto& cells = rows[row].cells;
    if (cells.size() <= col) {
        budget_.cells -= qint64(col) + 1 - qint64(cells.size());
        if (budget_.cells < 0) {
            overBudget_ = true;
            return nullptr;
        }
        cells.resize(std::size_t(col) + 1);
    }
    Cell& c = cells[col];
    c = Cell{};
    c.xf = xf;
    return &c;
}

bool SheetReader::growRows(std::size_t count) {
    auto& rows = sheet_.rows_;
    if (rows.size() >= count) return true;
    budget_.rows -= qint64(count - rows.size());
    if (budget_.rows < 0) {
        overBudget_ = true;
        return false;
    }
    rows.resize(count);
    return true;
}

static std::uint64_t rkBits(std::uint32_t rk) {
    return std::uint64_t(rk & 0xFFFFFFFC) << 32;
}

static double decodeRk(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = rkBits(rk);
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

Result SheetReader::onCell(const Record& r) {
    if (r.size < 6) return tooShort(r);
    const std::uint16_t row = biff::le16(r.data), col = biff::le16(r.data + 2);
    switch (r.code) {
    case rec::kNumber: {
        if (r.size < 14) return tooShort(r);
        Cursor c(r, 6);
        double v;
        c.f64(v);
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4))) {
            cell->type = CellType::Number;
            cell->number = v;
        }
        return Result::success();
    }
    case rec::kRk: {
        if (r.size < 10) return tooShort(r);
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4))) {
            cell->type = CellType::Number;
            cell->number = decodeRk(biff::le32(r.data + 6));
        }
        return Result::success();
    }
    case rec::kMulRk:
    case rec::kMulBlank: {
        const std::uint32_t entry = r.code == rec::kMulRk ? 6 : 2;
        if (r.size < 6 + entry) return tooShort(r);
        const std::uint32_t count = (r.size - 6) / entry;
        const std::uint16_t last = biff::le16(r.data + r.size - 2);
        if ((r.size - 6) % entry != 0 || last < col || std::uint32_t(last - col + 1) != count)
            warn(r, QStringLiteral("the columns %1 to %2 do not match its %3 entries; the entries are read")
                        .arg(col + 1)
                        .arg(last + 1)
                        .arg(count));
        for (std::uint32_t i = 0; i < count && col + i < 0x10000; ++i) {
            const unsigned char* p = r.data + 4 + i * entry;
            Cell* cell = place(r, row, std::uint16_t(col + i), biff::le16(p));
            if (cell && r.code == rec::kMulRk) {
                cell->type = CellType::Number;
                cell->number = decodeRk(biff::le32(p + 2));
            }
        }
        return Result::success();
    }
    case rec::kBlank:
        place(r, row, col, biff::le16(r.data + 4));
        return Result::success();
    case rec::kBoolErr: {
        if (r.size < 8) return tooShort(r);
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4))) {
            const std::uint8_t v = r.data[6];
            if (r.data[7]) {
                cell->type = CellType::Error;
                cell->errorCode = v;
            } else {
                cell->type = CellType::Boolean;
                cell->number = v ? 1 : 0;
            }
        }
        return Result::success();
    }
    case rec::kLabelSst: {
        if (r.size < 10) return tooShort(r);
        const std::uint32_t isst = biff::le32(r.data + 6);
        if (isst >= std::uint32_t(sst_.size()))
            return damaged(
                r, QStringLiteral("cell (%1, %2) names string %3, but the shared string table holds %4")
                       .arg(row + 1)
                       .arg(col + 1)
                       .arg(isst)
                       .arg(sst_.size()));
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4))) {
            cell->type = CellType::Text;
            cell->str = isst;
        }
        return Result::success();
    }
    case rec::kLabel:
    case rec::kRString: {
        Cursor c(r, 6);
        QString text;
        if (!c.string(text)) return damaged(r, QStringLiteral("its text runs past the end of the record"));
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4))) {
            cell->type = CellType::Text;
            cell->str = sheet_.addString(text);
        }
        return Result::success();
    }
    default:
        return Result::success();
    }
}

Result SheetReader::onFormula(const Record& r) {
    if (r.size < 20) return tooShort(r);
    dropped_.insert(QStringLiteral("formulas (saved as their results)"));
    const std::uint16_t row = biff::le16(r.data), col = biff::le16(r.data + 2);
    Cell* cell = place(r, row, col, biff::le16(r.data + 4));
    if (!cell) return Result::success();
    const unsigned char* v = r.data + 6;
    if (v[6] == 0xFF && v[7] == 0xFF) {
        switch (v[0]) {
        case 0: // text: the STRING record that follows holds it
            cell->type = CellType::Text;
            cell->str = sheet_.addString(QString());
            pendingString_ = cell;
            pendingRow_ = row, pendingCol_ = col;
            break;
        case 1:
            cell->type = CellType::Boolean;
            cell->number = v[2] ? 1 : 0;
            break;
        case 2:
            cell->type = CellType::Error;
            cell->errorCode = v[2];
            break;
        case 3: // the empty text
            cell->type = CellType::Text;
            cell->str = sheet_.addString(QString());
            break;
        default:
            warn(r,
                 QStringLiteral("the result of the formula in (%1, %2) has the unknown type %3; the cell is "
                                "left empty")
                     .arg(row + 1)
                     .arg(col + 1)
                     .arg(v[0]));
        }
    } else {
        double d;
        Cursor c(r, 6);
        c.f64(d);
        cell->type = CellType::Number;
        cell->number = d;
    }
    return Result::success();
}

Result SheetReader::onString(const Record& r) {
    if (!pendingString_) {
        warn(r, QStringLiteral("a formula result without its formula was skipped"));
        return Result::success();
    }
    Cursor c(r);
    QString text;
    if (!c.string(text)) {
        // Gnumeric cuts a long result into CONTINUE records as plain bytes, without the option byte
        // that begins each part elsewhere (and even inside a character).
        Record plain = r;
        plain.breaks.clear();
        Cursor p(plain);
        if (!p.string(text) || p.remaining() != 0)
            return damaged(r, QStringLiteral("its text runs past the end of the record"));
    }
    // The cell pointer stays valid: nothing was placed since the FORMULA record.
    pendingString_->str = sheet_.addString(text);
    pendingString_ = nullptr;
    return Result::success();
}

Result SheetReader::onRow(const Record& r) {
    if (r.size < 16) return tooShort(r);
    const std::uint16_t index = biff::le16(r.data);
    auto& rows = sheet_.rows_;
    if (!growRows(std::size_t(index) + 1))
        return damaged(r, QStringLiteral("the cells need more memory than a file of this size can describe"));
    Sheet::Row& row = rows[index];
    row.height = biff::le16(r.data + 6) & 0x7FFF;
    const std::uint16_t w1 = biff::le16(r.data + 12), w2 = biff::le16(r.data + 14);
    row.flags = std::uint32_t(w1) | std::uint32_t(w2 & 0xF000) << 16;
    row.xf = (w1 & 0x0080) ? std::uint16_t(w2 & 0x0FFF) : 0;
    if (row.xf && (row.xf >= g_.xfs.size() || g_.xfs[row.xf].style)) {
        warn(r, QStringLiteral("row %1 names the format record %2, which is no cell format; it was dropped")
                    .arg(index + 1)
                    .arg(row.xf));
        row.xf = 0;
        row.flags &= ~0x0080u;
    }
    // Outline level, collapsed, hidden, custom height or a row format: worth keeping.
    row.hasRecord = (w1 & 0x00F7) != 0;
    return Result::success();
}

Result SheetReader::onColInfo(const Record& r) {
    if (r.size < 10) return tooShort(r);
    Sheet::ColInfo ci;
    ci.first = biff::le16(r.data);
    ci.last = std::min<int>(biff::le16(r.data + 2), kMaxCols - 1);
    ci.width = biff::le16(r.data + 4);
    ci.xf = biff::le16(r.data + 6);
    ci.flags = biff::le16(r.data + 8);
    if (ci.first > ci.last) {
        warn(r, QStringLiteral("a column range %1 to %2 was skipped").arg(ci.first + 1).arg(ci.last + 1));
        return Result::success();
    }
    if (ci.xf >= g_.xfs.size()) ci.xf = g_.defaultXf;
    for (const Sheet::ColInfo& o : sheet_.cols_)
        if (!(ci.last < o.first || ci.first > o.last)) {
            warn(r, QStringLiteral("the columns %1 to %2 overlap an earlier range and were skipped")
                        .arg(ci.first + 1)
                        .arg(ci.last + 1));
            return Result::success();
        }
    sheet_.cols_.push_back(ci);
    return Result::success();
}

Result SheetReader::onMergedCells(const Record& r) {
    if (r.size < 2) return tooShort(r);
    const std::uint32_t count = biff::le16(r.data);
    if (2 + count * 8 > r.size) return damaged(r, QStringLiteral("it claims %1 ranges").arg(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = r.data + 2 + i * 8;
        CellRange m{biff::le16(p), biff::le16(p + 2), biff::le16(p + 4), biff::le16(p + 6)};
        if (m.firstRow > m.lastRow || m.firstCol > m.lastCol || m.lastCol >= kMaxCols) {
            warn(r, QStringLiteral("a merged range with rows %1 to %2 and columns %3 to %4 was skipped")
                        .arg(m.firstRow + 1)
                        .arg(m.lastRow + 1)
                        .arg(m.firstCol + 1)
                        .arg(m.lastCol + 1));
            continue;
        }
        sheet_.merged_.push_back(m);
    }
    return Result::success();
}

Result SheetReader::onFeatHeadr(const Record& r) {
    // frtHeader (12), isf (2), reserved (1), cbHdrData (4), then the protection options.
    if (r.size < 23) return Result::success();
    if (biff::le16(r.data + 12) != 2) return Result::success();
    allowed_ = int(biff::le32(r.data + 19) & ProtectAll);
    return Result::success();
}

void SheetReader::finishProtection() {
    if (!locked_) {
        sheet_.protection_ = 0;
        return;
    }
    std::uint16_t flags;
    if (allowed_ >= 0) {
        flags = std::uint16_t(~allowed_ & ProtectAll);
    } else {
        // Without detailed options a protected sheet forbids all but selecting cells.
        flags = ProtectAll &
                ~(ProtectSelectLockedCells | ProtectSelectUnlockedCells | ProtectObjects | ProtectScenarios);
        if (objects_) flags |= ProtectObjects;
        if (scenarios_) flags |= ProtectScenarios;
    }
    sheet_.protection_ = flags;
}

static bool keptBeforeCells(std::uint16_t code) {
    switch (code) {
    case rec::kCalcMode:
    case rec::kCalcCount:
    case rec::kRefMode:
    case rec::kIteration:
    case rec::kDelta:
    case 0x005F: // SAVERECALC
    case rec::kPrintHeaders:
    case rec::kPrintGridlines:
    case rec::kGridSet:
    case rec::kGuts:
    case rec::kDefaultRowHeight:
    case rec::kWsBool:
    case rec::kHeader:
    case rec::kFooter:
    case rec::kHCenter:
    case rec::kVCenter:
    case rec::kLeftMargin:
    case rec::kRightMargin:
    case rec::kTopMargin:
    case rec::kBottomMargin:
    case rec::kPls:
    case rec::kSetup:
    case rec::kHeaderFooter:
    case rec::kBkHim:
        return true;
    default:
        return false;
    }
}

// What the records that a save leaves out hold, for the warning; nullptr for the rest.
static const char* droppedFeature(std::uint16_t code) {
    switch (code) {
    case 0x005D:
        return "drawings"; // OBJ: every shape, picture, chart or control has one
    case 0x001C:
        return "notes"; // NOTE
    case 0x01B8:
        return "hyperlinks"; // HLINK
    case 0x01B0:
        return "conditional formats"; // CONDFMT
    case 0x01B2:
        return "data validations"; // DVAL
    case 0x009D:
        return "filters"; // AUTOFILTERINFO
    case 0x001B:
    case 0x001A:
        return "page breaks";
    default:
        return nullptr;
    }
}

// Records of a left-out kind that hold nothing to lose: a page-break record without breaks, as some
// writers put into every sheet, the text box of a note, which its NOTE record names, and the arrows
// of a filter. (An
// MSODRAWING alone is no drawing either: LibreOffice puts an empty one into every sheet.)
static bool nothingToLose(const Record& r) {
    if (r.code == 0x001A || r.code == 0x001B) return r.size < 2 || biff::le16(r.data) == 0;
    // OBJ: its first part (ftCmo) gives the object type: 0x19 a note, 0x14 a drop-down, which is
    // the arrow of a filter or a validation (named as such) when it is a user-interface object.
    if (r.code == 0x005D) {
        if (r.size < 10 || biff::le16(r.data) != 0x0015) return false;
        const std::uint16_t type = biff::le16(r.data + 4), flags = biff::le16(r.data + 8);
        return type == 0x0019 || (type == 0x0014 && (flags & 0x0100));
    }
    return false;
}

static bool keptAfterCells(std::uint16_t code) {
    switch (code) {
    case rec::kWindow2:
    case rec::kPlv:
    case rec::kScl:
    case rec::kPane:
    case rec::kSelection:
    case rec::kSheetExt:
        return true;
    default:
        return false;
    }
}

Result SheetReader::read(qint64 offset, qint64& end) {
    biff::RecordReader reader(stream_, offset);
    Record r;
    if (!reader.next(r)) {
        if (reader.failed()) return Result{false, reader.error()};
        return Result::failure(
            ErrorKind::DamagedRecords,
            QStringLiteral("Damaged workbook: sheet \"%1\" starts at offset %2, beyond the end "
                           "of the stream.")
                .arg(sheet_.name_)
                .arg(offset),
            offset);
    }
    std::uint16_t type = 0;
    Result res = checkBof(r, type);
    if (!res) return res;
    sheet_.fresh_ = false;
    int nested = 0; // substreams inside the sheet (embedded charts), skipped whole
    while (reader.next(r)) {
        if (nested > 0) {
            if (r.code == rec::kBof)
                ++nested;
            else if (r.code == rec::kEof)
                --nested;
            continue;
        }
        if (pendingString_ && r.code != rec::kString && r.code != rec::kShrFmla && r.code != rec::kArray &&
            r.code != rec::kTable) {
            warn(r, QStringLiteral("the text result of the formula in (%1, %2) is missing; it reads as empty")
                        .arg(pendingRow_ + 1)
                        .arg(pendingCol_ + 1));
            pendingString_ = nullptr;
        }
        switch (r.code) {
        case rec::kEof:
            finishProtection();
            if (!dropped_.isEmpty()) {
                QStringList names = dropped_.values();
                names.sort();
                warn(r, QStringLiteral("sheet \"%1\" holds %2, which are not kept when the workbook is saved")
                            .arg(sheet_.name_, names.join(QLatin1String(", "))));
                BiffCodec::addLoss(
                    wb_,
                    QStringLiteral("sheet \"%1\": %2").arg(sheet_.name_, names.join(QLatin1String(", "))));
            }
            end = r.end;
            return Result::success();
        case rec::kBof:
            ++nested;
            break;
        case rec::kNumber:
        case rec::kRk:
        case rec::kMulRk:
        case rec::kMulBlank:
        case rec::kBlank:
        case rec::kBoolErr:
        case rec::kLabelSst:
        case rec::kLabel:
        case rec::kRString:
            res = onCell(r);
            break;
        case rec::kFormula:
            res = onFormula(r);
            break;
        case rec::kString:
            res = onString(r);
            break;
        case rec::kRow:
            res = onRow(r);
            break;
        case rec::kColInfo:
            res = onColInfo(r);
            break;
        case rec::kDefColWidth:
            if (r.size >= 2) sheet_.defColWidth_ = biff::le16(r.data);
            break;
        case rec::kStandardWidth:
            if (r.size >= 2) sheet_.standardWidth_ = biff::le16(r.data);
            break;
        case rec::kMergedCells:
            res = onMergedCells(r);
            break;
        case rec::kProtect:
            locked_ = r.size >= 2 && biff::le16(r.data) != 0;
            break;
        case rec::kObjProtect:
            objects_ = r.size >= 2 && biff::le16(r.data) != 0;
            break;
        case rec::kScenProtect:
            scenarios_ = r.size >= 2 && biff::le16(r.data) != 0;
            break;
        case rec::kPassword:
            sheet_.password_ = QByteArray(reinterpret_cast<const char*>(r.data), qsizetype(r.size));
            break;
        case rec::kFeatHeadr:
            res = onFeatHeadr(r);
            break;
        default:
            if (keptBeforeCells(r.code))
                sheet_.settings_.push_back(rawBytes(stream_, r));
            else if (keptAfterCells(r.code))
                sheet_.window_.push_back(rawBytes(stream_, r));
            else if (const char* what = droppedFeature(r.code); what && !nothingToLose(r))
                dropped_.insert(QLatin1String(what));
            break;
        }
        if (res && overBudget_)
            res = damaged(r,
                          QStringLiteral("the cells need more memory than a file of this size can describe"));
        if (!res) return res;
    }
    if (reader.failed()) return Result{false, reader.error()};
    return Result::failure(
        ErrorKind::DamagedRecords,
        QStringLiteral("Damaged workbook: sheet \"%1\" (from offset %2) ends without an EOF "
                       "record; the file is truncated.")
            .arg(sheet_.name_)
            .arg(offset),
        reader.pos());
}

static Result readSst(const Record& r, QList<QString>& sst, Workbook& wb) {
    if (r.size < 8) return tooShort(r);
    Cursor c(r);
    std::uint32_t total, unique;
    c.u32(total);
    c.u32(unique);
    // Each string takes at least three bytes: never trust the count for the reservation.
    sst.reserve(qsizetype(std::min<std::uint32_t>(unique, r.size / 3 + 1)));
    for (std::uint32_t i = 0; i < unique; ++i) {
        if (c.remaining() == 0)
            return damaged(r, QStringLiteral("the table declares %1 strings, but its data ends after %2")
                                  .arg(unique)
                                  .arg(i));
        QString s;
        if (!c.string(s))
            return damaged(r, QStringLiteral("string %1 runs past the end of the table (at byte %2 of %3)")
                                  .arg(i)
                                  .arg(c.pos())
                                  .arg(r.size));
        sst.push_back(std::move(s));
    }
    if (c.remaining() > 0)
        BiffCodec::addWarning(
            wb, r.offset, r.code,
            QStringLiteral("the shared string table holds more than its %1 strings; the rest "
                           "was ignored")
                .arg(unique));
    return Result::success();
}

void BiffCodec::addLoss(Workbook& wb, const QString& what) {
    if (!wb.globals_->losses.contains(what)) wb.globals_->losses.push_back(what);
}

void BiffCodec::addWarning(Workbook& wb, qint64 offset, int record, const QString& message) {
    if (wb.warnings_.size() < kMaxWarnings)
        wb.warnings_.push_back(
            Warning{offset, record,
                    QStringLiteral("%1 at offset %2: %3").arg(rec::name(record)).arg(offset).arg(message)});
}

Result BiffCodec::read(const QByteArray& stream, Workbook& wb) {
    WorkbookGlobals& g = *wb.globals_;
    g = WorkbookGlobals{};
    wb.sheets_.clear();
    wb.warnings_.clear();

    biff::RecordReader reader(stream, 0);
    Record r;
    if (!reader.next(r)) {
        if (reader.failed()) return Result{false, reader.error()};
        return Result::failure(ErrorKind::DamagedRecords, QStringLiteral("The Workbook stream is empty."), 0);
    }
    std::uint16_t type = 0;
    Result res = checkBof(r, type);
    if (!res) return res;
    if (type != kBofGlobals) return damaged(r, QStringLiteral("the workbook globals were expected first"));
    g.records.push_back({GlobalRecord::Kind::Raw, rawBytes(stream, r)});

    std::vector<SheetEntry> entries;
    QList<QString> sst;
    bool haveSst = false, haveBound = false, ended = false;
    while (!ended && reader.next(r)) {
        switch (r.code) {
        case rec::kFilePass:
            return Result::failure(
                ErrorKind::Encrypted,
                QStringLiteral("The workbook is protected by a password (encrypted) and cannot "
                               "be read."),
                r.offset, r.code);
        case rec::kBoundSheet: {
            if (r.size < 8) return tooShort(r);
            SheetEntry e;
            e.offset = biff::le32(r.data);
            e.state = r.data[4] & 0x03;
            e.type = r.data[5];
            e.recordOffset = r.offset;
            Cursor c(r, 6);
            if (!c.string(e.name, false))
                return damaged(r, QStringLiteral("the sheet name runs past the record"));
            entries.push_back(e);
            if (!haveBound) g.records.push_back({GlobalRecord::Kind::BoundSheets, {}});
            haveBound = true;
            break;
        }
        case rec::kSst:
            if (haveSst) return damaged(r, QStringLiteral("a second shared string table"));
            res = readSst(r, sst, wb);
            if (!res) return res;
            haveSst = true;
            g.records.push_back({GlobalRecord::Kind::Sst, {}});
            break;
        case rec::kExtSst:
        case rec::kMsoDrawingGroup: // the drawings it describes are not kept
            break;
        case rec::kObjProj:
            addLoss(wb, QStringLiteral("macros"));
            break;
        case rec::kTabId:
            g.records.push_back({GlobalRecord::Kind::TabId, {}});
            break;
        case rec::kWindow1:
            g.records.push_back({GlobalRecord::Kind::Window1, rawBytes(stream, r)});
            break;
        case rec::kSupBook:
            g.records.push_back({GlobalRecord::Kind::SupBook, rawBytes(stream, r)});
            break;
        case rec::kFormat: {
            Cursor c(r);
            std::uint16_t index;
            QString code;
            if (!c.u16(index) || !c.string(code))
                return damaged(r, QStringLiteral("the format code runs past the record"));
            g.formats.insert(index, code);
            g.records.push_back({GlobalRecord::Kind::Raw, rawBytes(stream, r)});
            break;
        }
        case rec::kXf:
            if (r.size < 6) return tooShort(r);
            g.xfs.push_back(
                {biff::le16(r.data), biff::le16(r.data + 2), (biff::le16(r.data + 4) & 0x0004) != 0});
            g.records.push_back({GlobalRecord::Kind::Raw, rawBytes(stream, r)});
            break;
        case rec::kDateMode:
            g.date1904 = r.size >= 2 && biff::le16(r.data) != 0;
            g.records.push_back({GlobalRecord::Kind::Raw, rawBytes(stream, r)});
            break;
        case rec::kEof:
            ended = true;
            break;
        case rec::kBof:
            return damaged(r, QStringLiteral("the workbook globals end without an EOF record"));
        default:
            g.records.push_back({GlobalRecord::Kind::Raw, rawBytes(stream, r)});
            break;
        }
    }
    if (reader.failed()) return Result{false, reader.error()};
    if (!ended)
        return Result::failure(
            ErrorKind::DamagedRecords,
            QStringLiteral("Damaged workbook: the globals end without an EOF record at offset "
                           "%1; the file is truncated.")
                .arg(reader.pos()),
            reader.pos());
    if (!haveSst) g.records.push_back({GlobalRecord::Kind::Sst, {}});
    if (!haveBound)
        return Result::failure(ErrorKind::DamagedRecords,
                               QStringLiteral("Damaged workbook: it names no sheet (no BOUNDSHEET record)."),
                               0);

    // A file without any cell format gets the default fonts, XFs and styles.
    auto cellXf = std::find_if(g.xfs.begin(), g.xfs.end(), [](const XfInfo& x) { return !x.style; });
    if (cellXf == g.xfs.end()) {
        addWarning(wb, 0, rec::kXf,
                   QStringLiteral("the workbook has no cell formats; the default ones were added"));
        WorkbookGlobals d = defaultGlobals();
        std::vector<GlobalRecord> kept;
        for (GlobalRecord& gr : g.records) {
            const std::uint16_t code =
                gr.bytes.size() >= 2
                    ? biff::le16(reinterpret_cast<const unsigned char*>(gr.bytes.constData()))
                    : 0;
            if (gr.kind == GlobalRecord::Kind::Raw &&
                (code == rec::kXf || code == rec::kStyle || code == rec::kFont))
                continue;
            if (gr.kind == GlobalRecord::Kind::BoundSheets)
                for (const GlobalRecord& dr : d.records) {
                    const std::uint16_t dc =
                        dr.bytes.size() >= 2
                            ? biff::le16(reinterpret_cast<const unsigned char*>(dr.bytes.constData()))
                            : 0;
                    if (dr.kind == GlobalRecord::Kind::Raw &&
                        (dc == rec::kFont || dc == rec::kXf || dc == rec::kStyle))
                        kept.push_back(dr);
                }
            kept.push_back(std::move(gr));
        }
        g.records = std::move(kept);
        g.xfs = d.xfs;
        cellXf = g.xfs.begin() + 15;
    }
    g.defaultXf = std::uint16_t(cellXf - g.xfs.begin());

    // Sheets in stream order; substreams must not overlap.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
    std::map<std::size_t, Sheet*> made;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type == 0) made[i] = nullptr;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (made.count(i)) made[i] = &newSheet(wb, entries[i].name);
    SheetReader::Budget budget{std::max<qint64>(4 << 20, 64 * stream.size()),
                               std::max<qint64>(16 << 20, 64 * stream.size())};
    qint64 previousEnd = 0;
    for (std::size_t i : order) {
        const SheetEntry& e = entries[i];
        if (qint64(e.offset) < previousEnd || qint64(e.offset) >= stream.size())
            return Result::failure(
                ErrorKind::DamagedRecords,
                QStringLiteral("Damaged workbook: BOUNDSHEET at offset %1 places sheet \"%2\" at "
                               "offset %3, which is %4.")
                    .arg(e.recordOffset)
                    .arg(e.name)
                    .arg(e.offset)
                    .arg(qint64(e.offset) >= stream.size() ? QStringLiteral("beyond the stream")
                                                           : QStringLiteral("inside another sheet")),
                e.recordOffset, rec::kBoundSheet);
        if (!made.count(i)) {
            // Chart, macro and module sheets are not kept; skip their substream.
            addWarning(wb, e.recordOffset, rec::kBoundSheet,
                       QStringLiteral("sheet \"%1\" is not a worksheet and was left out").arg(e.name));
            addLoss(wb, QStringLiteral("sheet \"%1\" (a chart or macro sheet)").arg(e.name));
            biff::RecordReader skip(stream, e.offset);
            int depth = 0;
            qint64 end = e.offset;
            while (skip.next(r)) {
                if (r.code == rec::kBof) ++depth;
                if (r.code == rec::kEof && --depth <= 0) {
                    end = r.end;
                    break;
                }
            }
            if (skip.failed()) return Result{false, skip.error()};
            previousEnd = end;
            continue;
        }
        Sheet& sheet = *made[i];
        sheet.visibility_ = e.state;
        sheet.strings_ = sst;
        SheetReader sr(stream, wb, sheet, sst, g, budget);
        qint64 end = 0;
        res = sr.read(e.offset, end);
        if (!res) return res;
        previousEnd = end;
    }
    if (wb.sheets_.empty())
        return Result::failure(ErrorKind::DamagedRecords,
                               QStringLiteral("The workbook holds no worksheet that could be read."), 0);
    return Result::success();
}

} // namespace xls::detail
