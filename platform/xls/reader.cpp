// The BIFF8 reader: the globals substream, then each sheet, one short handler per record. What the
// model does not hold is kept as read, in its place.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/records.h"

namespace xls::detail {

namespace {

using biff::Cursor;
using biff::Record;

// Caps how many warnings addWarning keeps for one load; any warning past this count is dropped
// without notice.
constexpr int kMaxWarnings = 200;
// The version word a BOF must carry; checkBof refuses lower versions, and higher ones pass.
constexpr std::uint16_t kBiff8 = 0x0600;
// The type word that the first BOF of the stream must carry; BiffCodec::read refuses any other
// first substream.
constexpr std::uint16_t kBofGlobals = 0x0005;

// One BOUNDSHEET record: where the sheet's BOF lies in the stream, its visibility state (the low
// two bits), its type (0 marks a worksheet, and every other type is copied as raw records), its
// name, and the record's own offset for error messages.
struct SheetEntry {
    std::uint32_t offset = 0;
    std::uint8_t state = 0;
    std::uint8_t type = 0;
    QString name;
    qint64 recordOffset = 0;
};

// Builds a DamagedRecords failure that names the record and its offset, for example "Damaged
// workbook: <name> at offset 120: the record is too short (3 bytes).", and carries the offset and
// code for the caller.
Result damagedRecord(const Record& r, const QString& what) {
    return Result::failure(ErrorKind::DamagedRecords,
                           QStringLiteral("Damaged workbook: %1 at offset %2: %3.")
                               .arg(rec::name(r.code))
                               .arg(r.offset)
                               .arg(what),
                           r.offset, r.code);
}

Result tooShort(const Record& r) {
    return damagedRecord(r, QStringLiteral("the record is too short (%1 bytes)").arg(r.size));
}

// Whether a BOF announces BIFF8; older versions are refused with their own error.
Result checkBof(const Record& r, std::uint16_t& type) {
    // These three record codes are taken as the BOF of an older format, so they get the OldFormat
    // error instead of a damaged-record one.
    if (r.code != rec::kBof) {
        if (r.code == 0x0009 || r.code == 0x0209 || r.code == 0x0409)
            return Result::failure(
                ErrorKind::OldFormat,
                QStringLiteral("The file is a workbook of Excel 4.0 or older, which is not "
                               "supported. Save it in the Excel 97-2003 format."),
                r.offset, r.code);
        return damagedRecord(r, QStringLiteral("a BOF record was expected here"));
    }
    // The BOF needs its version word and its type word, which are 2 bytes each.
    if (r.size < 4) return tooShort(r);
    const std::uint16_t version = biff::le16(r.data);
    type = biff::le16(r.data + 2);
    // Any version below 0x0600 is refused. A higher version word is read as BIFF8.
    if (version != kBiff8 && version < kBiff8)
        return Result::failure(
            ErrorKind::OldFormat,
            QStringLiteral("The file is an Excel 5.0/95 or older workbook (BIFF version 0x%1), "
                           "which is not supported. Save it in the Excel 97-2003 format.")
                .arg(version, 4, 16, QLatin1Char('0')),
            r.offset, r.code);
    return Result::success();
}

// The records that hold one or more cells. Together with ROW, the first of them fixes where the
// Dimensions and Cells items sit in the sheet's item list.
bool isCellRecord(std::uint16_t code) {
    switch (code) {
    case rec::kNumber:
    case rec::kRk:
    case rec::kMulRk:
    case rec::kMulBlank:
    case rec::kBlank:
    case rec::kBoolErr:
    case rec::kLabelSst:
    case rec::kLabel:
    case rec::kRString:
    case rec::kFormula:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads the cells and settings of one worksheet substream.
class SheetReader {
public:
    // Room for rows and cells, shared by all sheets of a load: a small file must not claim
    // gigabytes through scattered far cells.
    struct Budget {
        // Both counts go down as rows are added (growRows) and as new cells are added (place).
        // Once either drops below zero, overBudget_ is set and the load fails after the current
        // record.
        qint64 rows;
        qint64 cells;
    };

    // bytes: about the size of the sheet's substream, which bounds what it can hold.
    SheetReader(biff::RecordReader& reader, Workbook& wb, Sheet& sheet, std::uint32_t sstCount,
                const WorkbookGlobals& g, Budget& budget, qint64 bytes)
        : reader_(reader), wb_(wb), sheet_(sheet), sstCount_(sstCount), g_(g), budget_(budget) {
        // A cell takes 8 bytes here and at least 2 in the file (usually 6 to 14): one block that
        // the sheet's own bytes would fill serves nearly always, and only what is used is touched.
        blockCells_ = std::size_t(std::clamp<qint64>(bytes / qint64(sizeof(Cell)), 256, budget.cells + 256));
        // Every number that is no RK number takes an 18-byte NUMBER record.
        sheet_.numbers_.reserve(std::size_t(std::clamp<qint64>(bytes / 18, 0, budget.cells)));
    }

    // Reads from the sheet's BOF to its matching EOF, with the reader already positioned at
    // offset. On success, end receives the stream offset just past that EOF, so the caller can
    // detect overlapping substreams.
    Result read(qint64 offset, qint64& end);

private:
    using Cell = Sheet::Cell;
    using Kind = Sheet::Kind;
    using Item = Sheet::Item;

    Cell* place(const Record& r, std::uint16_t row, std::uint16_t col, std::uint16_t xf, Result& res);
    Sheet::Cells& cellsOf(std::uint16_t row);
    void closeRow();
    void warn(const Record& r, const QString& what) { BiffCodec::addWarning(wb_, r.offset, r.code, what); }
    void setNumber(Cell& c, double v);
    void mark(Item::Kind kind);
    void keepIn(Item::Kind kind, const Record& r);
    void keep(const Record& r, bool nested = false);
    void finishItems();

    Result onCell(const Record& r);
    Result onFormula(const Record& r);
    Result onString(const Record& r);
    Result onRow(const Record& r);
    Result onColInfo(const Record& r);
    Result onMergedCells(const Record& r);
    Result onDimensions(const Record& r);
    bool onFeatHeadr(const Record& r);
    void finishProtection();

    // The reader shared with BiffCodec::read, which seeks it to each sheet's BOF before calling
    // read.
    biff::RecordReader& reader_;
    Workbook& wb_;
    Sheet& sheet_;
    // The number of strings in the shared string table. A LABELSST index must be below it, because
    // the table's strings take the pool's first indices.
    std::uint32_t sstCount_;
    const WorkbookGlobals& g_;
    // Shared by all sheets of the load, so one sheet's usage reduces what the later sheets may
    // claim.
    Budget& budget_;
    // Set by place or growRows when the budget runs out. The main loop turns it into a failure
    // once the current record has been handled.
    bool overBudget_ = false;
    bool growRows(std::size_t rows);
    int pendingString_ = -1; // a formula whose text result follows in STRING
    int lastFormula_ = -1;   // the formula that SHRFMLA, ARRAY or TABLE belong to
    qint64 rowLimit_ = -1;   // DIMENSIONS: the first row past the sheet's cells
    // Set from the PROTECT, OBJPROTECT and SCENPROTECT records, and combined into the sheet's
    // flags by finishProtection at EOF.
    bool locked_ = false, objects_ = false, scenarios_ = false;
    // Stays -1 until a FEATHEADR with protection options is read; from then on it holds that
    // record's mask of allowed actions.
    int allowed_ = -1;
    // Set at the first cell, ROW or DIMENSIONS record, so the Dimensions and Cells places are
    // marked only there.
    bool cellsStarted_ = false;
    // The row whose cells are being read, gathered in open_ and then moved into the sheet's cell
    // block at their exact count: no storage per row, no slack, and few pages touched.
    int openRow_ = -1;
    Sheet::Cells open_;
    std::size_t blockCells_ = 256; // cells of a new block: as many as the sheet's bytes could hold
};

// Adds a placeholder of this kind only if none exists yet, so the first record of a kind decides
// where the writer later puts that part of the model.
void SheetReader::mark(Item::Kind kind) {
    for (const Item& i : sheet_.items_)
        if (i.kind == kind) return;
    sheet_.items_.push_back(Item{kind, false, {}});
}

// Protection records are written back as read while the protection stays as it was.
void SheetReader::keepIn(Item::Kind kind, const Record& r) {
    // Every protection record is appended to the single item of its kind, so all of them are
    // written back together at the place of the first one.
    mark(kind);
    for (Item& i : sheet_.items_)
        if (i.kind == kind) i.bytes += reader_.raw(r);
}

// nested marks records inside an embedded substream; finishItems ignores those when it looks for
// anchor records by code.
void SheetReader::keep(const Record& r, bool nested) {
    sheet_.items_.push_back(Item{Item::Kind::Raw, nested, reader_.raw(r)});
}

// Returns the cleared cell at (row, col) with its format set, creating it if needed. It returns
// nullptr in three cases: with res set to a failure for a row past DIMENSIONS, after a warning for
// a skipped column, or with overBudget_ set when memory runs out.
Sheet::Cell* SheetReader::place(const Record& r, std::uint16_t row, std::uint16_t col, std::uint16_t xf,
                                Result& res) {
    // A cell beyond the DIMENSIONS limit is a hard error, not a skip. With a limit of 10, row
    // index 10 (shown as row 11) fails.
    if (rowLimit_ >= 0 && row >= rowLimit_) {
        res = damagedRecord(
            r, QStringLiteral("the cell in row %1, column %2 lies beyond the sheet's dimensions, which end "
                              "at row %3")
                   .arg(row + 1)
                   .arg(col + 1)
                   .arg(rowLimit_));
        return nullptr;
    }
    if (col >= kMaxCols) {
        warn(r, QStringLiteral("a cell in column %1 lies outside the sheet and was skipped").arg(col + 1));
        return nullptr;
    }
    // A format index past the XF list, or one naming a style XF, falls back to the first cell XF
    // found in the globals.
    if (xf >= g_.xfs.size() || g_.xfs[xf].style) {
        warn(r,
             QStringLiteral("cell (%1, %2) names the format record %3, which is no cell format; the default "
                            "format is used")
                 .arg(row + 1)
                 .arg(col + 1)
                 .arg(xf));
        xf = g_.defaultXf;
    }
    // rows_ must already reach this row, because cellsOf indexes it directly.
    if (!growRows(std::size_t(row) + 1)) return nullptr;
    Sheet::Cells& cells = cellsOf(row);
    Cell* c;
    // Cells usually come in column order, so the fast path appends. Only a genuinely new cell is
    // charged to the cell budget.
    if (cells.empty() || cells.back().col < col) {
        if (--budget_.cells < 0) {
            overBudget_ = true;
            return nullptr;
        }
        c = &cells.push_back(Cell{});
    } else {
        // For an out-of-order column, a binary search finds the slot. An existing cell at that
        // column is reused without any charge, so a duplicate cell overwrites the earlier one.
        Cell* it =
            std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& x, int k) { return x.col < k; });
        if (it == cells.end() || it->col != col) {
            if (--budget_.cells < 0) {
                overBudget_ = true;
                return nullptr;
            }
            it = cells.insert(it, Cell{});
        }
        c = it;
    }
    *c = Cell{};
    // The check against kMaxCols above bounds the column before it is narrowed to one byte.
    c->col = std::uint8_t(col);
    c->xf = xf;
    return c;
}

// The open row is returned directly. Any other row first closes the open one. A row that already
// holds cells (for example row 1 again after row 2 was started) gets its stored cells, and only a
// row with no cells yet becomes the new open row.
Sheet::Cells& SheetReader::cellsOf(std::uint16_t row) {
    if (row == openRow_) return open_;
    closeRow();
    Sheet::Cells& kept = sheet_.rows_[row].cells;
    if (!kept.empty()) return kept; // a row whose cells came earlier takes the rest where they are
    openRow_ = row;
    return open_;
}

// Copies the open row's cells bytewise into a block taken from cellMemory_ and lends that block to
// the row, so each row holds exactly its cells. An open row with no cells leaves its row
// untouched.
void SheetReader::closeRow() {
    if (openRow_ < 0) return;
    if (const std::size_t n = open_.size()) {
        Cell* to = sheet_.cellMemory_.take(n, blockCells_);
        std::memcpy(static_cast<void*>(to), open_.begin(), n * sizeof(Cell));
        sheet_.rows_[std::size_t(openRow_)].cells.lend(to, n);
    }
    open_.clear();
    openRow_ = -1;
}

// Extends rows_ to count entries and charges only the added rows. For example, with 5 rows and a
// count of 12, 7 rows are taken from the budget.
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

// A value that encodeRk can represent is stored inline as an RK. Any other value is appended to
// numbers_, and the cell keeps its index there.
void SheetReader::setNumber(Cell& c, double v) {
    std::uint32_t rk;
    if (biff::encodeRk(v, rk)) {
        c.kind = Kind::Rk;
        c.v = rk;
    } else {
        c.kind = Kind::Double;
        c.v = std::uint32_t(sheet_.numbers_.size());
        sheet_.numbers_.push_back(v);
    }
}

Result SheetReader::onCell(const Record& r) {
    // Every cell record starts with the row, the column and the format index, 2 bytes each.
    if (r.size < 6) return tooShort(r);
    const std::uint16_t row = biff::le16(r.data), col = biff::le16(r.data + 2);
    Result res = Result::success();
    switch (r.code) {
    case rec::kNumber: {
        // NUMBER is the 6-byte header followed by an 8-byte double.
        if (r.size < 14) return tooShort(r);
        Cursor c(r, 6);
        double v;
        c.f64(v);
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4), res)) setNumber(*cell, v);
        return res;
    }
    case rec::kRk: {
        // RK is the 6-byte header followed by the 4-byte RK value, which is stored as read.
        if (r.size < 10) return tooShort(r);
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4), res)) {
            cell->kind = Kind::Rk;
            cell->v = biff::le32(r.data + 6);
        }
        return res;
    }
    case rec::kMulRk:
    case rec::kMulBlank: {
        // After the row and the first column come the entries (the format index plus an RK in
        // MULRK, or the format index alone in MULBLANK), and the record ends with the last column.
        // A 24-byte MULRK gives (24 - 6) / 6 = 3 entries, so its last column should be col + 2.
        const std::uint32_t entry = r.code == rec::kMulRk ? 6 : 2;
        if (r.size < 6 + entry) return tooShort(r);
        const std::uint32_t count = (r.size - 6) / entry;
        const std::uint16_t last = biff::le16(r.data + r.size - 2);
        // A mismatch only warns: the entry count taken from the record size decides how many cells
        // are read.
        if ((r.size - 6) % entry != 0 || last < col || std::uint32_t(last - col + 1) != count)
            warn(r, QStringLiteral("the columns %1 to %2 do not match its %3 entries; the entries are read")
                        .arg(col + 1)
                        .arg(last + 1)
                        .arg(count));
        // The bound keeps col + i from wrapping in the 16-bit cast. place then skips every column
        // from kMaxCols on.
        for (std::uint32_t i = 0; i < count && col + i < 0x10000; ++i) {
            // The entries start at byte 4, right after the row and the first column.
            const unsigned char* p = r.data + 4 + i * entry;
            Cell* cell = place(r, row, std::uint16_t(col + i), biff::le16(p), res);
            // Only a hard error stops the record. Skipped cells let the loop go on.
            if (!res) return res;
            if (cell && r.code == rec::kMulRk) {
                cell->kind = Kind::Rk;
                cell->v = biff::le32(p + 2);
            }
        }
        return res;
    }
    case rec::kBlank:
        place(r, row, col, biff::le16(r.data + 4), res);
        return res;
    case rec::kBoolErr: {
        if (r.size < 8) return tooShort(r);
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4), res)) {
            // Byte 7 selects the kind: 0 means a boolean, anything else an error. Byte 6 holds the
            // boolean or the error code.
            cell->kind = r.data[7] ? Kind::Error : Kind::Boolean;
            cell->v = r.data[7] ? r.data[6] : (r.data[6] ? 1 : 0);
        }
        return res;
    }
    case rec::kLabelSst: {
        if (r.size < 10) return tooShort(r);
        const std::uint32_t isst = biff::le32(r.data + 6);
        // An index past the table is a hard error, not a skip.
        if (isst >= sstCount_)
            return damagedRecord(
                r, QStringLiteral("cell (%1, %2) names string %3, but the shared string table holds %4")
                       .arg(row + 1)
                       .arg(col + 1)
                       .arg(isst)
                       .arg(sstCount_));
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4), res)) {
            cell->kind = Kind::Text;
            cell->v = isst; // the table's texts come first in the pool
        }
        return res;
    }
    case rec::kLabel:
    case rec::kRString: {
        // The text of LABEL and RSTRING starts right after the 6-byte header.
        Cursor c(r, 6);
        QString text;
        if (!c.string(text))
            return damagedRecord(r, QStringLiteral("its text runs past the end of the record"));
        // An RSTRING's formatting runs follow its text.
        const unsigned char* runs = nullptr;
        std::uint16_t runCount = 0;
        // The run count follows the text, and each run takes 4 bytes. If the runs do not fit in
        // the rest of the record, the text is kept without runs.
        if (r.code == rec::kRString && c.u16(runCount) && c.remaining() >= 4u * runCount)
            runs = c.here();
        else
            runCount = 0;
        if (Cell* cell = place(r, row, col, biff::le16(r.data + 4), res)) {
            cell->kind = Kind::Text;
            cell->v = sheet_.globals_->strings.add(text, runs, runCount, nullptr, 0);
        }
        return res;
    }
    default:
        return res;
    }
}

Result SheetReader::onFormula(const Record& r) {
    // 22 bytes cover the header (6), the result (8), the options (2), chn (4) and the token count
    // (2).
    if (r.size < 22) return tooShort(r);
    // A formula whose continued data exceeds what one record may hold is refused, before any cell
    // is placed.
    if (r.size > std::uint32_t(biff::kMaxRecordData))
        return damagedRecord(r, QStringLiteral("the formula is longer than a record can hold"));
    const std::uint16_t row = biff::le16(r.data), col = biff::le16(r.data + 2);
    Result res = Result::success();
    // When the cell is skipped or fails, the formula record is dropped whole.
    Cell* cell = place(r, row, col, biff::le16(r.data + 4), res);
    if (!cell) return res;
    Sheet::Formula f;
    f.row = row;
    f.col = std::uint8_t(col);
    const unsigned char* v = r.data + 6;
    bool pending = false;
    // 0xFFFF in bytes 6 and 7 of the result marks a non-numeric result. Byte 0 then gives its type
    // and byte 2 its value.
    if (v[6] == 0xFF && v[7] == 0xFF) {
        switch (v[0]) {
        case 0: // text: the STRING record that follows holds it
            f.type = CellType::Text;
            // An empty pool entry holds the place until onString supplies the text. If the STRING
            // record never comes, the result stays empty.
            f.str = sheet_.globals_->strings.add(QString());
            pending = true;
            break;
        case 1:
            f.type = CellType::Boolean;
            f.number = v[2] ? 1 : 0;
            break;
        case 2:
            f.type = CellType::Error;
            f.errorCode = v[2];
            break;
        case 3: // the empty text
            f.type = CellType::Text;
            f.str = sheet_.globals_->strings.add(QString());
            break;
        default:
            warn(r, QStringLiteral(
                        "the result of the formula in (%1, %2) has the unknown type %3; it reads as empty")
                        .arg(row + 1)
                        .arg(col + 1)
                        .arg(v[0]));
        }
    } else {
        // Any other bit pattern is the result itself, an 8-byte double.
        Cursor c(r, 6);
        c.f64(f.number);
        f.type = CellType::Number;
    }
    // Options, chn, the token count, the tokens and their extra data, as read.
    auto& bytes = sheet_.formulaBytes_;
    // bytes and size locate everything after the result in formulaBytes_. tail marks where
    // SHRFMLA, ARRAY or TABLE records are appended. Because read clears lastFormula_ at any other
    // record, those follow-ups land right after this formula's bytes, and tailSize counts them.
    f.bytes = std::uint32_t(bytes.size());
    f.size = r.size - 14;
    bytes.insert(bytes.end(), r.data + 14, r.data + r.size);
    f.tail = std::uint32_t(bytes.size());
    cell->kind = Kind::Formula;
    cell->v = std::uint32_t(sheet_.formulas_.size());
    sheet_.formulas_.push_back(f);
    // Both indices point into formulas_: lastFormula_ for follow-up records, pendingString_ for
    // the STRING record.
    lastFormula_ = int(cell->v);
    if (pending) pendingString_ = int(cell->v);
    return res;
}

Result SheetReader::onString(const Record& r) {
    // A STRING record with no formula waiting for it is skipped with a warning.
    if (pendingString_ < 0) {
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
            return damagedRecord(r, QStringLiteral("its text runs past the end of the record"));
    }
    // The text is added as a new pool entry, and the formula's string index moves to it from the
    // empty placeholder.
    sheet_.formulas_[std::size_t(pendingString_)].str = sheet_.globals_->strings.add(text);
    pendingString_ = -1;
    return Result::success();
}

Result SheetReader::onRow(const Record& r) {
    if (r.size < 16) return tooShort(r);
    // (Writers differ on whether the dimensions cover rows without cells: a ROW record may lie past them.)
    const std::uint16_t index = biff::le16(r.data);
    auto& rows = sheet_.rows_;
    // A ROW record alone can extend rows_, so it is charged to the row budget too, and running out
    // fails right here.
    if (!growRows(std::size_t(index) + 1))
        return damagedRecord(
            r, QStringLiteral("the cells need more memory than a file of this size can describe"));
    Sheet::Row& row = rows[index];
    // The low 15 bits of the word at byte 6 hold the height.
    row.height = biff::le16(r.data + 6) & 0x7FFF;
    const std::uint16_t w1 = biff::le16(r.data + 12), w2 = biff::le16(r.data + 14);
    // The first option word fills the low 16 bits, and the top four bits of the second become bits
    // 28 to 31. For example, w1 = 0x0140 and w2 = 0xF00F give 0xF0000140.
    row.flags = std::uint32_t(w1) | std::uint32_t(w2 & 0xF000) << 16;
    // Bit 0x0080 says the row has a format; its XF index is then in the low 12 bits of the second
    // word.
    row.xf = (w1 & 0x0080) ? std::uint16_t(w2 & 0x0FFF) : 0;
    if (row.xf && (row.xf >= g_.xfs.size() || g_.xfs[row.xf].style)) {
        warn(r, QStringLiteral("row %1 names the format record %2, which is no cell format; it was dropped")
                    .arg(index + 1)
                    .arg(row.xf));
        row.xf = 0;
        // Clearing the bit keeps the flags in agreement with the format that was dropped.
        row.flags &= ~0x0080u;
    }
    // Outline level, collapsed, hidden, custom height or a row format: worth keeping.
    row.hasRecord = (w1 & 0x00F7) != 0;
    return Result::success();
}

Result SheetReader::onDimensions(const Record& r) {
    if (r.size < 14) return tooShort(r);
    // The 32-bit word at byte 4 is taken as the first row past the cells. place refuses any cell
    // at or below that row.
    rowLimit_ = biff::le32(r.data + 4);
    // Room for every row at once, so that the rows never move while the sheet is read.
    if (rowLimit_ <= kMaxRows && rowLimit_ <= budget_.rows) sheet_.rows_.reserve(std::size_t(rowLimit_));
    return Result::success();
}

Result SheetReader::onColInfo(const Record& r) {
    if (r.size < 10) return tooShort(r);
    Sheet::ColInfo ci;
    ci.first = biff::le16(r.data);
    ci.last = biff::le16(r.data + 2); // 256 by some writers: to the end of the sheet
    ci.width = biff::le16(r.data + 4);
    ci.xf = biff::le16(r.data + 6);
    ci.flags = biff::le16(r.data + 8);
    // A reversed range is skipped with a warning and kept nowhere.
    if (ci.first > ci.last) {
        warn(r, QStringLiteral("a column range %1 to %2 was skipped").arg(ci.first + 1).arg(ci.last + 1));
        return Result::success();
    }
    // An index past the XF list is replaced by the default cell format without a warning.
    if (ci.xf >= g_.xfs.size()) ci.xf = g_.defaultXf;
    // Each new range is checked against every kept range, so among overlapping ranges the first
    // one read wins.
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
    // Each range takes 8 bytes after the 2-byte count; for example, 3 ranges need 26 bytes. The
    // count is at most 65535, so the sum cannot overflow 32 bits.
    if (2 + count * 8 > r.size) return damagedRecord(r, QStringLiteral("it claims %1 ranges").arg(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* p = r.data + 2 + i * 8;
        CellRange m{biff::le16(p), biff::le16(p + 2), biff::le16(p + 4), biff::le16(p + 6)};
        // Reversed ranges and ranges whose columns reach kMaxCols are skipped with a warning.
        // Their rows are not bounded here.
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

// The sheet protection's detailed options; other shared features are kept as read.
bool SheetReader::onFeatHeadr(const Record& r) {
    // frtHeader (12), isf (2), reserved (1), cbHdrData (4), then the protection options.
    if (r.size < 23 || biff::le16(r.data + 12) != 2) return false;
    // Only bits within ProtectAll are kept. Returning true makes read keep the record in the
    // FeatProtection item instead of as a raw item.
    allowed_ = int(biff::le32(r.data + 19) & ProtectAll);
    return true;
}

// Turns what was read into the sheet's mask of forbidden actions. Without a nonzero PROTECT the
// mask is 0, whatever the other records said.
void SheetReader::finishProtection() {
    if (!locked_) {
        sheet_.protection_ = 0;
        return;
    }
    std::uint16_t flags;
    if (allowed_ >= 0) {
        // The detailed options list what is allowed, so their complement within ProtectAll is what
        // is forbidden. Allowing only the two selection actions forbids all the rest.
        flags = std::uint16_t(~allowed_ & ProtectAll);
    } else {
        // Without detailed options a protected sheet forbids all but selecting cells.
        flags = ProtectAll &
                ~(ProtectSelectLockedCells | ProtectSelectUnlockedCells | ProtectObjects | ProtectScenarios);
        // In this fallback, the OBJPROTECT and SCENPROTECT records decide whether objects and
        // scenarios are forbidden as well.
        if (objects_) flags |= ProtectObjects;
        if (scenarios_) flags |= ProtectScenarios;
    }
    sheet_.protection_ = flags;
}

// Gives the record code at the start of a raw item's bytes, and 0 for placeholder items, which
// match no code.
static std::uint16_t codeOf(const Sheet::Item& i) {
    return i.kind == Sheet::Item::Kind::Raw && i.bytes.size() >= 2
               ? biff::le16(reinterpret_cast<const unsigned char*>(i.bytes.constData()))
               : 0;
}

// The places of what the model holds but the file did not have, where a writer puts them.
void SheetReader::finishItems() {
    using K = Item::Kind;
    // Inserts a placeholder for each part the file lacked. The order of the steps matters, because
    // each insertion uses the positions of earlier ones: the end result runs BOF, Index, …,
    // Protection, Columns, Dimensions, Cells, and then the window, Merged and FeatProtection
    // places near EOF.
    auto& items = sheet_.items_;
    auto find = [&](K kind) {
        return std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.kind == kind; });
    };
    auto firstCode = [&](std::initializer_list<std::uint16_t> codes) {
        return std::find_if(items.begin(), items.end(), [&](const Item& i) {
            return !i.nested && std::find(codes.begin(), codes.end(), codeOf(i)) != codes.end();
        });
    };
    // read keeps the EOF record just before calling this, so the last item is always EOF here.
    auto eof = [&] { return items.end() - 1; }; // the EOF record ends the list
    // Index goes right after the BOF, which read keeps as the first item.
    if (find(K::Index) == items.end()) items.insert(items.begin() + 1, Item{K::Index, false, {}});
    if (find(K::Dimensions) == items.end()) {
        // Before what follows the cells in a sheet: drawings, notes, the window.
        auto at = firstCode({rec::kMsoDrawing, rec::kObj, rec::kNote, rec::kWindow2, rec::kScl, rec::kPane,
                             rec::kSelection, rec::kEof});
        // If a Merged item comes before the anchor found, Dimensions goes ahead of it instead.
        if (auto m = find(K::Merged); m < at) at = m;
        at = items.insert(at, Item{K::Dimensions, false, {}});
        items.insert(at + 1, Item{K::Cells, false, {}});
    }
    if (find(K::Cells) == items.end()) items.insert(find(K::Dimensions) + 1, Item{K::Cells, false, {}});
    // Columns goes before Dimensions, and Protection before Columns.
    if (find(K::Columns) == items.end()) items.insert(find(K::Dimensions), Item{K::Columns, false, {}});
    if (find(K::Protection) == items.end()) items.insert(find(K::Columns), Item{K::Protection, false, {}});
    // This is decided before the Merged placeholder moves things, from whether a WINDOW2 record
    // was kept at the top level.
    const bool window = firstCode({rec::kWindow2}) != items.end();
    if (find(K::Merged) == items.end()) {
        // After the window settings.
        auto last = items.end();
        for (auto it = items.begin(); it != items.end(); ++it)
            if (!it->nested &&
                (codeOf(*it) == rec::kWindow2 || codeOf(*it) == rec::kScl || codeOf(*it) == rec::kPane ||
                 codeOf(*it) == rec::kSelection || codeOf(*it) == rec::kPlv))
                last = it;
        items.insert(last == items.end() ? eof() : last + 1, Item{K::Merged, false, {}});
    }
    // Without a WINDOW2 record, the model's window settings are written just ahead of the merged
    // ranges.
    if (!window) items.insert(find(K::Merged), Item{K::Window, false, {}});
    // The protection options go just before EOF when the file had none.
    if (find(K::FeatProtection) == items.end()) items.insert(eof(), Item{K::FeatProtection, false, {}});
}

Result SheetReader::read(qint64 offset, qint64& end) {
    Record r;
    if (!reader_.next(r)) {
        // A failed read is the reader's own error. An empty result means the offset lies past the
        // last record.
        if (reader_.failed()) return Result{false, reader_.error()};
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
    // Whatever the sheet held before is replaced. The BOF is the first item, which finishItems
    // relies on.
    sheet_.fresh_ = false;
    sheet_.items_.clear();
    keep(r);
    int nested = 0; // substreams inside the sheet (embedded charts), kept whole
    while (reader_.next(r)) {
        // Inside an embedded substream, each record is kept whole and marked nested. BOF and EOF
        // adjust the depth, and the EOF that brings it back to 0 is kept nested too.
        if (nested > 0) {
            if (r.code == rec::kBof)
                ++nested;
            else if (r.code == rec::kEof)
                --nested;
            keep(r, true);
            continue;
        }
        // The STRING record must follow its formula, with only SHRFMLA, ARRAY or TABLE allowed in
        // between. Any other record drops the wait, and the formula keeps its empty text.
        if (pendingString_ >= 0 && r.code != rec::kString && r.code != rec::kShrFmla &&
            r.code != rec::kArray && r.code != rec::kTable) {
            const Sheet::Formula& f = sheet_.formulas_[std::size_t(pendingString_)];
            warn(r, QStringLiteral("the text result of the formula in (%1, %2) is missing; it reads as empty")
                        .arg(f.row + 1)
                        .arg(f.col + 1));
            pendingString_ = -1;
        }
        // lastFormula_ lasts only across the formula's own follow-up records, so its appended
        // bytes stay contiguous.
        if (r.code != rec::kShrFmla && r.code != rec::kArray && r.code != rec::kTable &&
            r.code != rec::kString)
            lastFormula_ = -1;
        // The first cell or ROW record fixes the Dimensions and Cells places, even when the sheet
        // has no DIMENSIONS record.
        if (isCellRecord(r.code) || r.code == rec::kRow) {
            if (!cellsStarted_) {
                mark(Item::Kind::Dimensions);
                mark(Item::Kind::Cells);
                cellsStarted_ = true;
            }
        }
        switch (r.code) {
        // The order matters here: the flags are computed, then a copy is kept as loaded, then EOF
        // is kept so finishItems finds it last, and then the last open row is flushed into the
        // sheet.
        case rec::kEof:
            finishProtection();
            sheet_.loadedProtection_ = sheet_.protection_;
            keep(r);
            finishItems();
            closeRow();
            end = r.end;
            if (reader_.failed()) return Result{false, reader_.error()};
            return Result::success();
        case rec::kBof:
            ++nested;
            keep(r, true);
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
        case rec::kShrFmla:
        case rec::kArray:
        case rec::kTable:
            // The raw record, header included, is appended after the formula's bytes. A record
            // with no formula before it is skipped with a warning.
            if (lastFormula_ < 0) {
                warn(r, QStringLiteral("a formula's shared part without its formula was skipped"));
            } else {
                const QByteArray raw = reader_.raw(r);
                auto& bytes = sheet_.formulaBytes_;
                bytes.insert(bytes.end(), raw.constData(), raw.constData() + raw.size());
                sheet_.formulas_[std::size_t(lastFormula_)].tailSize += std::uint32_t(raw.size());
            }
            break;
        case rec::kRow:
            res = onRow(r);
            break;
        // INDEX and DBCELL are not kept as bytes; INDEX only leaves its placeholder.
        case rec::kIndex:
            mark(Item::Kind::Index);
            break;
        case rec::kDbCell:
            break;
        case rec::kDimensions:
            mark(Item::Kind::Dimensions);
            mark(Item::Kind::Cells);
            cellsStarted_ = true;
            res = onDimensions(r);
            break;
        case rec::kColInfo:
            mark(Item::Kind::Columns);
            res = onColInfo(r);
            break;
        case rec::kDefColWidth:
            mark(Item::Kind::Columns);
            if (r.size >= 2) sheet_.defColWidth_ = biff::le16(r.data);
            break;
        case rec::kStandardWidth:
            mark(Item::Kind::Columns);
            if (r.size >= 2) sheet_.standardWidth_ = biff::le16(r.data);
            break;
        case rec::kMergedCells:
            mark(Item::Kind::Merged);
            res = onMergedCells(r);
            break;
        case rec::kProtect:
            keepIn(Item::Kind::Protection, r);
            // A nonzero first word locks the sheet. A record shorter than 2 bytes reads as
            // unlocked.
            locked_ = r.size >= 2 && biff::le16(r.data) != 0;
            break;
        case rec::kObjProtect:
            keepIn(Item::Kind::Protection, r);
            objects_ = r.size >= 2 && biff::le16(r.data) != 0;
            break;
        case rec::kScenProtect:
            keepIn(Item::Kind::Protection, r);
            scenarios_ = r.size >= 2 && biff::le16(r.data) != 0;
            break;
        case rec::kPassword:
            keepIn(Item::Kind::Protection, r);
            // The record's data is kept as read in password_, besides being kept in the protection
            // item.
            sheet_.password_ = QByteArray(reinterpret_cast<const char*>(r.data), qsizetype(r.size));
            break;
        case rec::kFeatHeadr:
            if (onFeatHeadr(r))
                keepIn(Item::Kind::FeatProtection, r);
            else
                keep(r);
            break;
        default:
            keep(r);
            break;
        }
        // The budget check comes after the handler, so a handler that returns success still fails
        // the load once memory ran out.
        if (res && overBudget_)
            res = damagedRecord(
                r, QStringLiteral("the cells need more memory than a file of this size can describe"));
        if (res && reader_.failed()) res = Result{false, reader_.error()};
        if (!res) return res;
    }
    // The stream ended, or the reader failed, before this sheet's EOF.
    if (reader_.failed()) return Result{false, reader_.error()};
    return Result::failure(
        ErrorKind::DamagedRecords,
        QStringLiteral("Damaged workbook: sheet \"%1\" (from offset %2) ends without an EOF "
                       "record; the file is truncated.")
            .arg(sheet_.name_)
            .arg(offset),
        reader_.pos());
}

// Reads the shared string table into the pool; its strings take indices 0 to unique - 1. count
// receives the unique count, which LABELSST records are checked against.
static Result readSst(const Record& r, StringPool& pool, std::uint32_t& count, Workbook& wb) {
    if (r.size < 8) return tooShort(r);
    Cursor c(r);
    std::uint32_t total, unique;
    c.u32(total);
    c.u32(unique);
    // Each string takes at least three bytes: never trust the count for the reservation.
    const std::uint32_t room = std::min<std::uint32_t>(unique, r.size / 3 + 1);
    pool.reserve(room, qint64(r.size) + 5 * qint64(room) + 64);
    QString s;
    for (std::uint32_t i = 0; i < unique; ++i) {
        // The data ends before the declared count is reached.
        if (c.remaining() == 0)
            return damagedRecord(r,
                                 QStringLiteral("the table declares %1 strings, but its data ends after %2")
                                     .arg(unique)
                                     .arg(i));
        Cursor::Rich rich;
        if (!c.richString(s, rich))
            return damagedRecord(r,
                                 QStringLiteral("string %1 runs past the end of the table (at byte %2 of %3)")
                                     .arg(i)
                                     .arg(c.pos())
                                     .arg(r.size));
        // When richString gives the characters directly, the pool takes them as read, either
        // narrow or wide. Otherwise it takes the decoded text.
        if (rich.chars)
            pool.add(rich.chars, rich.length, rich.wide, rich.runs, rich.runCount, rich.ext, rich.extSize);
        else
            pool.add(s, rich.runs, rich.runCount, rich.ext, rich.extSize);
    }
    count = unique;
    // Extra data after the declared strings only warns.
    if (c.remaining() > 0)
        BiffCodec::addWarning(
            wb, r.offset, r.code,
            QStringLiteral("the shared string table holds more than its %1 strings; the rest "
                           "was ignored")
                .arg(unique));
    return Result::success();
}

void BiffCodec::addWarning(Workbook& wb, qint64 offset, int record, const QString& message) {
    if (wb.warnings_.size() < kMaxWarnings)
        wb.warnings_.push_back(
            Warning{offset, record,
                    QStringLiteral("%1 at offset %2: %3").arg(rec::name(record)).arg(offset).arg(message)});
}

Result BiffCodec::read(const QByteArray& stream, Workbook& wb) {
    container::MemorySource src(stream);
    return read(src, wb);
}

// Each call starts from empty globals, sheets and warnings, and attachSheets runs before any sheet
// is created.
Result BiffCodec::read(container::Source& stream, Workbook& wb) {
    WorkbookGlobals& g = *wb.globals_;
    g = WorkbookGlobals{};
    wb.sheets_.clear();
    wb.warnings_.clear();
    wb.attachSheets();

    // One reader serves the whole stream. The sheets later reuse it through seek.
    biff::RecordReader reader(stream, 0);
    Record r;
    if (!reader.next(r)) {
        if (reader.failed()) return Result{false, reader.error()};
        return Result::failure(ErrorKind::DamagedRecords, QStringLiteral("The Workbook stream is empty."), 0);
    }
    std::uint16_t type = 0;
    Result res = checkBof(r, type);
    if (!res) return res;
    if (type != kBofGlobals)
        return damagedRecord(r, QStringLiteral("the workbook globals were expected first"));
    // The globals BOF is kept raw as the first global record.
    g.records.push_back({GlobalRecord::Kind::Raw, reader.raw(r)});

    std::vector<SheetEntry> entries;
    std::uint32_t sstCount = 0;
    bool haveSst = false, haveBound = false, ended = false;
    while (!ended && reader.next(r)) {
        switch (r.code) {
        // An encrypted workbook stops the load at once.
        case rec::kFilePass:
            return Result::failure(
                ErrorKind::Encrypted,
                QStringLiteral("The workbook is protected by a password (encrypted) and cannot "
                               "be read."),
                r.offset, r.code);
        case rec::kBoundSheet: {
            if (r.size < 8) return tooShort(r);
            // The sheet's offset is a 32-bit word, the state is the low two bits of byte 4, the
            // type is byte 5, and the name starts at byte 6.
            SheetEntry e;
            e.offset = biff::le32(r.data);
            e.state = r.data[4] & 0x03;
            e.type = r.data[5];
            e.recordOffset = r.offset;
            Cursor c(r, 6);
            if (!c.string(e.name, false))
                return damagedRecord(r, QStringLiteral("the sheet name runs past the record"));
            entries.push_back(e);
            // All BOUNDSHEET records share one placeholder, at the place of the first one.
            if (!haveBound) g.records.push_back({GlobalRecord::Kind::BoundSheets, {}});
            haveBound = true;
            break;
        }
        case rec::kSst:
            // A second SST is refused rather than merged.
            if (haveSst) return damagedRecord(r, QStringLiteral("a second shared string table"));
            res = readSst(r, g.strings, sstCount, wb);
            if (!res) return res;
            haveSst = true;
            // The table's contents live in g.strings, so only its place is kept.
            g.records.push_back({GlobalRecord::Kind::Sst, {}});
            break;
        case rec::kExtSst: // rebuilt with the table
            break;
        case rec::kTabId:
            // TABID keeps only its place; its bytes are not copied.
            g.records.push_back({GlobalRecord::Kind::TabId, {}});
            break;
        case rec::kWindow1:
            g.records.push_back({GlobalRecord::Kind::Window1, reader.raw(r)});
            break;
        case rec::kSupBook:
            g.records.push_back({GlobalRecord::Kind::SupBook, reader.raw(r)});
            break;
        case rec::kFormat: {
            Cursor c(r);
            std::uint16_t index;
            QString code;
            if (!c.u16(index) || !c.string(code))
                return damagedRecord(r, QStringLiteral("the format code runs past the record"));
            g.formats.insert(index, code);
            g.records.push_back({GlobalRecord::Kind::Raw, reader.raw(r)});
            break;
        }
        case rec::kXf:
            if (r.size < 6) return tooShort(r);
            // For each XF, the font index, the format index and the style flag (bit 0x0004 of the
            // word at byte 4) are taken, and the record is kept raw as well.
            g.xfs.push_back(
                {biff::le16(r.data), biff::le16(r.data + 2), (biff::le16(r.data + 4) & 0x0004) != 0});
            g.records.push_back({GlobalRecord::Kind::Raw, reader.raw(r)});
            break;
        case rec::kDateMode:
            // A nonzero word selects the 1904 date system.
            g.date1904 = r.size >= 2 && biff::le16(r.data) != 0;
            g.records.push_back({GlobalRecord::Kind::Raw, reader.raw(r)});
            break;
        case rec::kEof:
            ended = true;
            break;
        case rec::kBof:
            // A BOF before the globals' EOF means that EOF is missing.
            return damagedRecord(r, QStringLiteral("the workbook globals end without an EOF record"));
        default:
            g.records.push_back({GlobalRecord::Kind::Raw, reader.raw(r)});
            break;
        }
        // The reader's state is checked after every record, so a failed read stops the loop.
        if (reader.failed()) return Result{false, reader.error()};
    }
    if (reader.failed()) return Result{false, reader.error()};
    if (!ended)
        return Result::failure(
            ErrorKind::DamagedRecords,
            QStringLiteral("Damaged workbook: the globals end without an EOF record at offset "
                           "%1; the file is truncated.")
                .arg(reader.pos()),
            reader.pos());
    // Without an SST, a placeholder at the end gives the writer a place for the table.
    if (!haveSst) g.records.push_back({GlobalRecord::Kind::Sst, {}});
    if (!haveBound)
        return Result::failure(ErrorKind::DamagedRecords,
                               QStringLiteral("Damaged workbook: it names no sheet (no BOUNDSHEET record)."),
                               0);

    // A file without any cell format gets the default fonts, XFs and styles.
    auto cellXf = std::find_if(g.xfs.begin(), g.xfs.end(), [](const XfInfo& x) { return !x.style; });
    // No XF here is a cell format.
    if (cellXf == g.xfs.end()) {
        addWarning(wb, 0, rec::kXf,
                   QStringLiteral("the workbook has no cell formats; the default ones were added"));
        WorkbookGlobals d = defaultGlobals();
        std::vector<GlobalRecord> kept;
        auto codeOf = [](const GlobalRecord& gr) {
            return gr.bytes.size() >= 2
                       ? biff::le16(reinterpret_cast<const unsigned char*>(gr.bytes.constData()))
                       : std::uint16_t(0);
        };
        // Rebuilds the record list without the raw FONT, XF and STYLE records. The defaults'
        // records of those three codes are inserted just before the BoundSheets placeholder, in
        // their own order.
        for (GlobalRecord& gr : g.records) {
            const std::uint16_t code = codeOf(gr);
            if (gr.kind == GlobalRecord::Kind::Raw &&
                (code == rec::kXf || code == rec::kStyle || code == rec::kFont))
                continue;
            if (gr.kind == GlobalRecord::Kind::BoundSheets)
                for (const GlobalRecord& dr : d.records) {
                    const std::uint16_t dc = codeOf(dr);
                    if (dr.kind == GlobalRecord::Kind::Raw &&
                        (dc == rec::kFont || dc == rec::kXf || dc == rec::kStyle))
                        kept.push_back(dr);
                }
            kept.push_back(std::move(gr));
        }
        g.records = std::move(kept);
        g.xfs = d.xfs;
        // In the defaults, the entry at index 15 serves as the default cell format.
        cellXf = g.xfs.begin() + 15;
    }
    // The index of the first cell XF: with 15 style XFs before it, this is 15.
    g.defaultXf = std::uint16_t(cellXf - g.xfs.begin());

    // The tabs in BOUNDSHEET order; worksheets become sheets of the model.
    for (const SheetEntry& e : entries) {
        // Each BOUNDSHEET becomes one tab in record order, so g.tabs[i] matches entries[i] below.
        // Only type 0 also gets a model sheet.
        Tab tab;
        tab.state = e.state;
        tab.type = e.type;
        tab.name = e.name;
        if (e.type == 0) {
            Sheet& sheet = newSheet(wb, e.name);
            // Removing the tab that newSheet appended keeps exactly one tab per entry.
            g.tabs.pop_back(); // newSheet appended one
            sheet.visibility_ = e.state;
            tab.sheet = int(wb.sheets_.size()) - 1;
        }
        g.tabs.push_back(std::move(tab));
    }

    // Substreams in stream order; they must not overlap.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return entries[a].offset < entries[b].offset; });
    // The budget grows with the stream: at least 4,194,304 rows and 16,777,216 cells, or 64 of
    // each per stream byte. A 1 MiB stream gives 67,108,864 of each.
    SheetReader::Budget budget{std::max<qint64>(4 << 20, 64 * stream.size()),
                               std::max<qint64>(16 << 20, 64 * stream.size())};
    qint64 previousEnd = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const SheetEntry& e = entries[i];
        // An offset before the previous sheet's EOF means overlapping substreams, and one at or
        // past the stream's end cannot be read.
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
        Tab& tab = g.tabs[i];
        // Up to the next substream, or the end of the stream.
        const qint64 bytes =
            (k + 1 < order.size() ? qint64(entries[order[k + 1]].offset) : stream.size()) - qint64(e.offset);
        // The one reader of the stream goes on there: its window serves every sheet.
        reader.seek(e.offset);
        if (tab.sheet < 0) {
            // Chart, macro and module sheets are kept as they are.
            int depth = 0;
            qint64 end = e.offset;
            bool closed = false;
            while (reader.next(r)) {
                tab.records.push_back(reader.raw(r));
                if (r.code == rec::kBof) ++depth;
                if (r.code == rec::kEof && --depth <= 0) {
                    end = r.end;
                    closed = true;
                    break;
                }
            }
            if (reader.failed()) return Result{false, reader.error()};
            // The copy must be closed by its EOF and must start with a BOF.
            if (!closed || tab.records.empty() ||
                biff::le16(reinterpret_cast<const unsigned char*>(tab.records.front().constData())) !=
                    rec::kBof)
                return Result::failure(
                    ErrorKind::DamagedRecords,
                    QStringLiteral(
                        "Damaged workbook: sheet \"%1\" (from offset %2) is no complete substream.")
                        .arg(e.name)
                        .arg(e.offset),
                    e.offset);
            previousEnd = end;
            continue;
        }
        Sheet& sheet = wb.sheets_[std::size_t(tab.sheet)];
        // Each worksheet gets its own SheetReader, while the budget carries over from sheet to
        // sheet.
        SheetReader sr(reader, wb, sheet, sstCount, g, budget, bytes);
        qint64 end = 0;
        res = sr.read(e.offset, end);
        if (!res) return res;
        previousEnd = end;
    }
    // A workbook whose tabs are all charts, macros or modules is refused.
    if (wb.sheets_.empty())
        return Result::failure(ErrorKind::DamagedRecords,
                               QStringLiteral("The workbook holds no worksheet that could be read."), 0);
    // A freshly loaded workbook counts as unedited.
    g.edited = false;
    return Result::success();
}

} // namespace xls::detail
