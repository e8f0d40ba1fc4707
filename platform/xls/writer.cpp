// The BIFF8 writer: the kept globals with a rebuilt string table, then every sheet, measured in one
// pass and written in a second one straight into the compound file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/records.h"

namespace xls::detail {

namespace {

// After the last sheet, writeStream pads the stream with zeros up to this many bytes, and the
// measuring pass counts that padding too.
constexpr qint64 kMinStreamSize = 4096;
// The longest text a cell may hold. prepare() refuses to save a text cell or a text formula result
// that is longer than this, so it never has to be written.
constexpr int kMaxTextLength = 32767;

// Writes records into a buffer that goes to the sink when it fills. A record stays in the buffer
// until it is ended, so that its length can be filled in; cells are written through raw(), a
// pointer that the caller fills and commits.
class Out {
public:
    // This flag is false, so the shared templates (writeCells above all) take the pointer-writing
    // branches through `if constexpr`.
    static constexpr bool kCounting = false;
    // The buffer is borrowed from the caller and resized to kSize. p_ and end_ point into it, so
    // nothing else may resize it while this Out is in use.
    Out(container::Sink& sink, std::vector<unsigned char>& buffer) : sink_(sink), buf_(buffer) {
        buf_.resize(kSize);
        p_ = buf_.data();
        end_ = p_ + kSize;
    }

    // Gives the stream offset of the next byte: bytes already handed to the sink plus those still
    // buffered. The second pass compares this with CountOut::pos() from the first pass.
    qint64 pos() const { return flushed_ + (p_ - buf_.data()); }
    // Turns false at the first failed sink write. Later sends are skipped but still added to
    // flushed_, so pos() keeps the same value it would have had.
    bool ok() const { return ok_; }

    // The scalar writers never check for room. They rely on begin() having reserved a whole
    // record's worth, or on raw() having reserved the bytes.
    void u8(std::uint8_t v) { *p_++ = v; }
    void u16(std::uint16_t v) {
        biff::put16(p_, v);
        p_ += 2;
    }
    void u32(std::uint32_t v) {
        biff::put32(p_, v);
        p_ += 4;
    }
    void f64(double v) {
        std::memcpy(p_, &v, 8);
        p_ += 8;
    }
    // Bytes inside a record (at most a record's data).
    void put(const void* p, std::size_t n) {
        std::memcpy(p_, p, n);
        p_ += n;
    }
    // Room for n bytes of whole records (at most one record's worth), filled by the caller.
    unsigned char* raw(std::size_t n) {
        if (std::size_t(end_ - p_) < n) flush();
        return p_;
    }
    void commit(std::size_t n) { p_ += n; }
    // Whole records, of any length.
    void records(const char* p, std::size_t n) {
        if (std::size_t(end_ - p_) < n) flush();
        if (n >= kSize) {
            send(p, n);
            return;
        }
        put(p, n);
    }
    void records(const QByteArray& b) { records(b.constData(), std::size_t(b.size())); }
    // A record of up to 8224 bytes of data; end() fills in its length.
    void begin(std::uint16_t code) {
        if (std::size_t(end_ - p_) < kRecordRoom) flush();
        u16(code);
        length_ = p_;
        u16(0);
    }
    // The length covers only the bytes after the 4-byte header. For example, begin() followed by
    // one u16() gives 2.
    void end() { biff::put16(length_, std::uint16_t(p_ - length_ - 2)); }
    // Counts the data bytes of the open record so far. putLongString and writeSst split texts into
    // CONTINUE records when this reaches kMaxRecordData.
    std::size_t inRecord() const { return std::size_t(p_ - length_ - 2); }
    // Writes in chunks, flushing each time the buffer is full. When n is zero or negative, nothing
    // is written.
    void zeros(qint64 n) {
        while (n > 0) {
            if (p_ == end_) flush();
            const std::size_t k = std::min<std::size_t>(std::size_t(n), std::size_t(end_ - p_));
            std::memset(p_, 0, k);
            p_ += k;
            n -= qint64(k);
        }
    }
    void flush() {
        send(reinterpret_cast<const char*>(buf_.data()), std::size_t(p_ - buf_.data()));
        p_ = buf_.data();
    }

private:
    // An empty send is a no-op. After a failure, bytes are no longer passed to the sink, but
    // flushed_ still grows so that positions stay comparable with the measured size.
    void send(const char* p, std::size_t n) {
        if (n == 0) return;
        if (ok_) ok_ = sink_.write(p, qint64(n));
        flushed_ += qint64(n);
    }

    static constexpr std::size_t kSize = 1 << 20;
    // The 4-byte record header, the largest record data, and 16 spare bytes.
    static constexpr std::size_t kRecordRoom = 4 + biff::kMaxRecordData + 16;
    container::Sink& sink_;
    std::vector<unsigned char>& buf_;
    unsigned char* p_;
    unsigned char* end_;
    // Points at the open record's 2-byte length field. It stays null until the first begin().
    unsigned char* length_ = nullptr;
    qint64 flushed_ = 0;
    bool ok_ = true;
};

// The same calls, counting bytes only: the first pass, which measures where everything lands.
class CountOut {
public:
    // This flag is true, so writeCells can add up a precounted row's bytes with skip(), a member
    // that only CountOut has.
    static constexpr bool kCounting = true;
    qint64 pos() const { return pos_; }
    bool ok() const { return true; }
    void u8(std::uint8_t) { pos_ += 1; }
    void u16(std::uint16_t) { pos_ += 2; }
    void u32(std::uint32_t) { pos_ += 4; }
    void f64(double) { pos_ += 8; }
    void put(const void*, std::size_t n) { pos_ += qint64(n); }
    void skip(qint64 n) { pos_ += n; }
    void records(const char*, std::size_t n) { pos_ += qint64(n); }
    void records(const QByteArray& b) { pos_ += b.size(); }
    // start_ is set after the 4-byte header, the same point Out measures from. inRecord()
    // therefore gives equal values in both passes, and texts split into CONTINUE records at the
    // same places, so the record sizes agree.
    void begin(std::uint16_t) {
        pos_ += 4;
        start_ = pos_;
    }
    // There is no length field to fill in, because nothing is stored.
    void end() {}
    std::size_t inRecord() const { return std::size_t(pos_ - start_); }
    void zeros(qint64 n) { pos_ += n; }
    void flush() {}

private:
    qint64 pos_ = 0, start_ = 0;
};

template <class O>
void putChars(O& w, const unsigned char* chars, std::uint32_t from, std::uint32_t n, bool wide) {
    // from and n count characters; wide text doubles both. For example, from 3 and n 5 in wide
    // text copy bytes 6 to 15.
    w.put(chars + from * (wide ? 2 : 1), n * (wide ? 2 : 1));
}

// A string (16-bit length, option byte, characters) that may go on in CONTINUE records, each
// of which repeats the option byte before more characters; the record is begun by the caller.
template <class O> void putLongString(O& w, const StringPool::View& v) {
    // Only whole characters are placed in a record, so a wide character is never split. For
    // example, with 5 bytes left, 2 wide characters go in. The next round then sees 1 byte, which
    // is room for no character, so it opens a CONTINUE and that byte stays unused.
    const std::uint32_t width = v.wide ? 2 : 1;
    // The length is written as 16 bits. prepare() keeps text formula results at or below
    // kMaxTextLength.
    w.u16(std::uint16_t(v.length));
    w.u8(v.wide ? 1 : 0);
    std::uint32_t done = 0;
    while (done < v.length) {
        std::uint32_t room = std::uint32_t(biff::kMaxRecordData - w.inRecord()) / width;
        if (room == 0) {
            w.end();
            w.begin(rec::kContinue);
            w.u8(v.wide ? 1 : 0);
            room = std::uint32_t(biff::kMaxRecordData - w.inRecord()) / width;
        }
        const std::uint32_t take = std::min(room, v.length - done);
        putChars(w, v.chars, done, take, v.wide);
        done += take;
    }
}

// Writes the fixed settings records for a sheet built from defaults. Each goes through begin/end,
// so both passes count the same bytes.
template <class O> void writeDefaultSettings(O& w) {
    auto u16rec = [&](std::uint16_t code, std::uint16_t v) {
        w.begin(code);
        w.u16(v);
        w.end();
    };
    u16rec(rec::kCalcMode, 1);
    u16rec(rec::kCalcCount, 100);
    u16rec(rec::kRefMode, 1);
    u16rec(rec::kIteration, 0);
    w.begin(rec::kDelta);
    w.f64(0.001);
    w.end();
    u16rec(rec::kSaveRecalc, 1);
    u16rec(rec::kPrintHeaders, 0);
    u16rec(rec::kPrintGridlines, 0);
    u16rec(rec::kGridSet, 1);
    w.begin(rec::kGuts);
    for (int i = 0; i < 4; ++i)
        w.u16(0);
    w.end();
    w.begin(rec::kDefaultRowHeight);
    w.u16(0);
    w.u16(0x00FF);
    w.end();
    u16rec(rec::kWsBool, 0x04C1);
    // HEADER and FOOTER are written with no data, as bare 4-byte records.
    w.begin(rec::kHeader);
    w.end();
    w.begin(rec::kFooter);
    w.end();
    u16rec(rec::kHCenter, 0);
    u16rec(rec::kVCenter, 0);
    w.begin(rec::kSetup);
    for (std::uint16_t v : {9, 100, 1, 1, 1, 0x0002, 600, 600})
        w.u16(v);
    w.f64(0.5);
    w.f64(0.5);
    w.u16(1);
    w.end();
}

// Only the first option word differs: one value for the first sheet that has a Sheet behind it,
// another for every later one.
template <class O> void writeDefaultWindow(O& w, bool first) {
    w.begin(rec::kWindow2);
    w.u16(first ? 0x06B6 : 0x00B6);
    w.u16(0);
    w.u16(0);
    w.u16(64);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.end();
}

// Sheets pass 0x0010 as the type. Every other field is fixed, so the record is the same size each
// time.
template <class O> void writeBof(O& w, std::uint16_t type) {
    w.begin(rec::kBof);
    w.u16(0x0600);
    w.u16(type);
    w.u16(0x0DBB);
    w.u16(0x07CC);
    w.u32(0);
    w.u32(0x06);
    w.end();
}

} // namespace

// Where the parts of each sheet land, measured by the first pass and used by the second.
struct SheetPlace {
    // The stream offset of this sheet's BOF. The second pass writes it into the sheet's BOUNDSHEET
    // record.
    qint64 start = 0;
    // The stream offset of the DEFCOLWIDTH record, which INDEX points at.
    qint64 defColWidth = 0;
    // The stream offset of each DBCELL, one per 32-row block that holds written rows, in block
    // order.
    std::vector<qint64> dbCells;
};

// prepare() fills this and write() reads it. measured is set only when prepare() fully succeeds,
// and write() refuses to run without it.
struct BiffCodec::Writer::Plan {
    std::uint32_t total = 0;      // text cells
    std::vector<SheetPlace> tabs; // by tab
    qint64 size = 0;              // the stream with its padding
    bool measured = false;
};

// Where each text cell's text lies in the string table, and what the cells of each row take.
struct CellPlan {
    // Maps a pool index to its string table position, or -1 for a text no cell uses. When
    // sstIsPool is set, a cell's pool index is already its table position and this map goes
    // unread.
    const std::vector<std::int32_t>& sstOfPool;
    bool sstIsPool;
    // Indexed like the workbook's sheets. Holds each row's precounted cell bytes and the sheet's
    // column range.
    const std::vector<SaveCache::SheetCells>& sheets;
};

// Writes one sheet for either pass. When measuring, it records in place_ where the sheet,
// DEFCOLWIDTH and each DBCELL land. When writing, it puts those offsets into INDEX and returns
// false if anything lands elsewhere.
template <class O> class SheetWriter {
public:
    SheetWriter(O& w, const Sheet& s, const CellPlan& plan, const SaveCache::SheetCells& cells, bool first,
                bool recalc, SheetPlace& place, bool measuring)
        : w_(w), s_(s), sst_(plan.sstOfPool), sstIsPool_(plan.sstIsPool), cells_(cells), first_(first),
          recalc_(recalc), place_(place), measuring_(measuring) {}
    bool write();
    // Gives the visibility byte that writeStream puts into this sheet's BOUNDSHEET record.
    static std::uint8_t visibility(const Sheet& s) { return s.visibility_; }

private:
    using Cell = Sheet::Cell;
    using Kind = Sheet::Kind;
    void writeCells(std::size_t row);
    void writeFormula(std::uint16_t row, const Cell& cell);
    void writeIndex();
    void writeProtection();
    void writeColumns();
    void writeDimensions();
    bool writeCellTable();
    void writeMerged();
    void writeFeatProtection();

    O& w_;
    const Sheet& s_;
    const std::vector<std::int32_t>& sst_;
    bool sstIsPool_;
    const SaveCache::SheetCells& cells_;
    // Once set, writeCellTable stops after the current block and returns false.
    bool miscounted_ = false; // a row's records came out at another size than counted
    bool first_, recalc_;
    SheetPlace& place_;
    bool measuring_;
    // A row is written when it has cells or a ROW record of its own (hasRecord). Every other row
    // is left out of ROW, DBCELL, INDEX and the blocks.
    bool written(std::size_t r) const { return !s_.rows_[r].cells.empty() || s_.rows_[r].hasRecord; }
    // The rows that are written (those with cells or settings of their own) come in blocks of
    // 32; what INDEX and DIMENSIONS say of them.
    std::size_t firstWritten_ = 0, endWritten_ = 0, blocks_ = 0;
    // The half-open range of rows that hold cells, for DIMENSIONS. It can be narrower than the
    // written range, because rows with settings alone are excluded.
    std::size_t firstCells_ = 0, endCells_ = 0;
    // The first and last column with a cell, from prepare(). Both stay -1 when the sheet has no
    // cells.
    int minCol_ = -1, maxCol_ = -1;
};

template <class O> void SheetWriter<O>::writeFormula(std::uint16_t row, const Cell& cell) {
    // cell.v indexes formulas_. The formula's stored bytes begin at f.bytes in formulaBytes_.
    const Sheet::Formula& f = s_.formulas_[cell.v];
    const StringPool& pool = s_.globals_->strings;
    w_.begin(rec::kFormula);
    w_.u16(row);
    w_.u16(cell.col);
    w_.u16(cell.xf);
    // A text result that is empty is written like an empty result (kind 3), and no STRING record
    // follows it.
    const bool text = f.type == CellType::Text && !pool.isEmptyText(f.str);
    switch (f.type) {
    case CellType::Number:
        w_.f64(f.number);
        break;
    case CellType::Text:
    case CellType::Boolean:
    case CellType::Error:
    case CellType::Empty: {
        // A number takes the 8 result bytes as a double. Every other result fills the same 8
        // bytes: a kind byte, the boolean or error value in the third byte, and 0xFFFF in the last
        // two.
        const std::uint8_t kind = f.type == CellType::Text      ? (text ? 0 : 3)
                                  : f.type == CellType::Boolean ? 1
                                  : f.type == CellType::Error   ? 2
                                                                : 3;
        const std::uint8_t value = f.type == CellType::Boolean ? std::uint8_t(f.number != 0)
                                   : f.type == CellType::Error ? f.errorCode
                                                               : 0;
        w_.u8(kind);
        w_.u8(0);
        w_.u8(value);
        w_.u8(0);
        w_.u8(0);
        w_.u8(0);
        w_.u16(0xFFFF);
        break;
    }
    }
    const unsigned char* b = s_.formulaBytes_.data() + f.bytes;
    // Cells the program changed may feed the formula: the spreadsheet program recalculates it.
    w_.u16(std::uint16_t(biff::le16(b) | (recalc_ ? 0x0001 : 0)));
    w_.put(b + 2, f.size - 2);
    w_.end();
    // The formula's tail records are copied as stored, right after FORMULA and before any STRING
    // record.
    if (f.tailSize) w_.records(reinterpret_cast<const char*>(s_.formulaBytes_.data() + f.tail), f.tailSize);
    if (text) {
        // The STRING record carries the cached text result. A long one spills into CONTINUE
        // records through putLongString.
        w_.begin(rec::kString);
        putLongString(w_, pool.view(f.str));
        w_.end();
    }
}

// The common cell records are written whole through a pointer; the first pass only adds up their sizes.
template <class O> void SheetWriter<O>::writeCells(std::size_t r) {
    using biff::put16;
    using biff::put32;
    if constexpr (O::kCounting) {
        // In the counting pass, a row counted by prepare() only adds its stored size. Only rows
        // holding formulas (kUncounted) are walked cell by cell.
        if (cells_.rowBytes[r] != SaveCache::kUncounted) {
            w_.skip(cells_.rowBytes[r]);
            return;
        }
    }
    const Sheet::Cells& cells = s_.rows_[r].cells;
    const std::uint16_t row = std::uint16_t(r);
    const std::size_t n = cells.size();
    // A row without formulas takes room for all its records at once, as many bytes as counted.
    const std::uint32_t counted = cells_.rowBytes[r];
    unsigned char* start = nullptr;
    if constexpr (!O::kCounting)
        if (counted != SaveCache::kUncounted) start = w_.raw(counted);
    unsigned char* at = start;
    // A record of size bytes (header included): counted, or written by fill.
    auto record = [&](std::size_t size, auto&& fill) {
        if constexpr (O::kCounting) {
            w_.skip(qint64(size));
        } else if (start) {
            fill(at);
            at += size;
        } else {
            unsigned char* p = w_.raw(size);
            fill(p);
            w_.commit(size);
        }
    };
    std::size_t c = 0;
    while (c < n) {
        const Cell& cell = cells[c];
        switch (cell.kind) {
        case Kind::Text:
            record(14, [&](unsigned char* p) {
                // The table position comes straight from the pool index when the pool order is the
                // table's. Otherwise it is looked up in sst_, which prepare() filled for every
                // text cell.
                put16(p, rec::kLabelSst), put16(p + 2, 10), put16(p + 4, row), put16(p + 6, cell.col);
                put16(p + 8, cell.xf), put32(p + 10, sstIsPool_ ? cell.v : std::uint32_t(sst_[cell.v]));
            });
            ++c;
            break;
        case Kind::Double:
            record(18, [&](unsigned char* p) {
                put16(p, rec::kNumber), put16(p + 2, 14), put16(p + 4, row), put16(p + 6, cell.col);
                put16(p + 8, cell.xf);
                // The double's 8 bytes are copied as stored in numbers_.
                std::memcpy(p + 10, &s_.numbers_[cell.v], 8);
            });
            ++c;
            break;
        case Kind::Rk: {
            // A run of RK numbers in adjacent columns goes into one MULRK.
            std::size_t e = c + 1;
            while (e < n && cells[e].kind == Kind::Rk && cells[e].col == cells[e - 1].col + 1)
                ++e;
            // k counts the cells in the run. For example, Rk cells in columns 2, 3 and 4 give k =
            // 3.
            const std::size_t k = e - c;
            if (k == 1) {
                record(14, [&](unsigned char* p) {
                    put16(p, rec::kRk), put16(p + 2, 10), put16(p + 4, row), put16(p + 6, cell.col);
                    // cell.v holds the 32-bit RK value as it goes into the record.
                    put16(p + 8, cell.xf), put32(p + 10, cell.v);
                });
            } else {
                // For the 3-cell run above, this is 10 + 18 = 28 bytes: row, first column 2, three
                // xf/value pairs, then last column 4. The data length is 6 + 18 = 24, and
                // prepare() counted the same 28 as 14 + 8 + 6.
                record(10 + 6 * k, [&](unsigned char* p) {
                    put16(p, rec::kMulRk), put16(p + 2, std::uint16_t(6 + 6 * k)), put16(p + 4, row);
                    put16(p + 6, cell.col);
                    unsigned char* q = p + 8;
                    for (std::size_t i = c; i < e; ++i, q += 6)
                        put16(q, cells[i].xf), put32(q + 2, cells[i].v);
                    put16(q, cells[e - 1].col);
                });
            }
            c = e;
            break;
        }
        case Kind::Boolean:
        case Kind::Error:
            // The value byte is followed by 1 for an error or 0 for a boolean.
            record(12, [&](unsigned char* p) {
                put16(p, rec::kBoolErr), put16(p + 2, 8), put16(p + 4, row), put16(p + 6, cell.col);
                put16(p + 8, cell.xf);
                p[10] = std::uint8_t(cell.v);
                p[11] = cell.kind == Kind::Error ? 1 : 0;
            });
            ++c;
            break;
        case Kind::Blank: {
            std::size_t e = c + 1;
            while (e < n && cells[e].kind == Kind::Blank && cells[e].col == cells[e - 1].col + 1)
                ++e;
            const std::size_t k = e - c;
            if (k == 1) {
                record(10, [&](unsigned char* p) {
                    put16(p, rec::kBlank), put16(p + 2, 6), put16(p + 4, row), put16(p + 6, cell.col);
                    put16(p + 8, cell.xf);
                });
            } else {
                // A run of 3 blanks takes 10 + 6 = 16 bytes, the 10 + 4 + 2 that prepare()
                // counted.
                record(10 + 2 * k, [&](unsigned char* p) {
                    put16(p, rec::kMulBlank), put16(p + 2, std::uint16_t(6 + 2 * k)), put16(p + 4, row);
                    put16(p + 6, cell.col);
                    unsigned char* q = p + 8;
                    for (std::size_t i = c; i < e; ++i, q += 2)
                        put16(q, cells[i].xf);
                    put16(q, cells[e - 1].col);
                });
            }
            c = e;
            break;
        }
        case Kind::Formula:
            writeFormula(row, cell);
            ++c;
            break;
        }
    }
    // The bytes filled are compared with prepare()'s count. Any difference flags the sheet, but
    // the counted size is committed anyway, so the buffer position stays consistent.
    if constexpr (!O::kCounting)
        if (start) {
            if (std::size_t(at - start) != counted) miscounted_ = true;
            w_.commit(counted);
        }
}

template <class O> void SheetWriter<O>::writeIndex() {
    // In the measuring pass, every offset is written as 0. The record has the same size either way
    // (blocks_ entries), so nothing after it moves.
    w_.begin(rec::kIndex);
    w_.u32(0);
    w_.u32(std::uint32_t(firstWritten_));
    // The half-open range of written rows, which may include rows with no cells.
    w_.u32(std::uint32_t(endWritten_));
    w_.u32(measuring_ ? 0 : std::uint32_t(place_.defColWidth));
    // blocks_ equals the number of DBCELLs writeCellTable emits, because both count the 32-row
    // blocks that hold at least one written row.
    for (std::size_t b = 0; b < blocks_; ++b)
        w_.u32(measuring_ || b >= place_.dbCells.size() ? 0 : std::uint32_t(place_.dbCells[b]));
    w_.end();
}

template <class O> void SheetWriter<O>::writeProtection() {
    // When the sheet has no protection bits set, no protection records are written.
    if (!s_.protection_) return;
    w_.begin(rec::kProtect);
    w_.u16(1);
    w_.end();
    w_.begin(rec::kScenProtect);
    w_.u16((s_.protection_ & ProtectScenarios) ? 1 : 0);
    w_.end();
    w_.begin(rec::kObjProtect);
    w_.u16((s_.protection_ & ProtectObjects) ? 1 : 0);
    w_.end();
    if (!s_.password_.isEmpty()) {
        w_.begin(rec::kPassword);
        // The stored password bytes go in as they are.
        w_.put(s_.password_.constData(), std::size_t(s_.password_.size()));
        w_.end();
    }
}

template <class O> void SheetWriter<O>::writeColumns() {
    // Only the measuring pass records this offset. INDEX in the second pass points at it.
    if (measuring_) place_.defColWidth = w_.pos();
    w_.begin(rec::kDefColWidth);
    w_.u16(s_.defColWidth_);
    w_.end();
    // STANDARDWIDTH is written only when standardWidth_ is not negative.
    if (s_.standardWidth_ >= 0) {
        w_.begin(rec::kStandardWidth);
        w_.u16(std::uint16_t(s_.standardWidth_));
        w_.end();
    }
    // A copy is sorted by first column, so COLINFO records always go out in column order, whatever
    // order cols_ keeps.
    std::vector<Sheet::ColInfo> cols(s_.cols_.begin(), s_.cols_.end());
    std::sort(cols.begin(), cols.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const Sheet::ColInfo& ci : cols) {
        w_.begin(rec::kColInfo);
        w_.u16(std::uint16_t(ci.first));
        w_.u16(std::uint16_t(ci.last));
        w_.u16(ci.width);
        w_.u16(ci.xf);
        w_.u16(ci.flags);
        w_.u16(0);
        w_.end();
    }
}

template <class O> void SheetWriter<O>::writeDimensions() {
    // Rows and columns are written as first and one past last. For example, cells in rows 3 to 7
    // and columns 1 to 4 give 3, 8, 1, 5. A sheet with no cells gets all zeros.
    const bool any = endCells_ > firstCells_;
    w_.begin(rec::kDimensions);
    w_.u32(any ? std::uint32_t(firstCells_) : 0);
    w_.u32(any ? std::uint32_t(endCells_) : 0);
    w_.u16(any ? std::uint16_t(minCol_) : 0);
    w_.u16(any ? std::uint16_t(maxCol_ + 1) : 0);
    w_.u16(0);
    w_.end();
}

template <class O> bool SheetWriter<O>::writeCellTable() {
    const std::size_t count = s_.rows_.size();
    std::size_t block = 0;
    // The first block starts at firstWritten_, which may lie mid-block. Each later block starts at
    // the next multiple of 32. For example, firstWritten_ 40 gives blocks 40–63, then 64–95, and
    // so on.
    for (std::size_t from = firstWritten_; from < endWritten_; from = (from / 32 + 1) * 32) {
        const std::size_t to = std::min(count, (from / 32 + 1) * 32);
        bool any = false;
        for (std::size_t r = from; r < to && !any; ++r)
            any = written(r);
        // A block with no written rows emits neither ROW nor DBCELL records.
        if (!any) continue;
        const qint64 firstRowPos = w_.pos();
        for (std::size_t r = from; r < to; ++r) {
            if (!written(r)) continue;
            const Sheet::Row& row = s_.rows_[r];
            // Each ROW record is 20 bytes: a 4-byte header and 16 bytes of data.
            w_.begin(rec::kRow);
            w_.u16(std::uint16_t(r));
            w_.u16(row.cells.empty() ? 0 : row.cells.front().col);
            w_.u16(row.cells.empty() ? 0 : std::uint16_t(row.cells.back().col + 1));
            w_.u16(row.height);
            w_.u16(0);
            w_.u16(0);
            // The low 16 bits of flags are kept, with 0x0100 always set. 0x0080 is set exactly
            // when the row has an xf.
            std::uint16_t w1 = std::uint16_t(row.flags & 0xFFFF) | 0x0100;
            if (row.xf)
                w1 |= 0x0080;
            else
                w1 &= std::uint16_t(~0x0080);
            w_.u16(w1);
            // The top four bits come from bits 28–31 of flags, and the low twelve from the row's
            // xf.
            w_.u16(std::uint16_t((row.flags >> 16) & 0xF000) | (row.xf & 0x0FFF));
            w_.end();
        }
        // The start of the block's second ROW record. The first DBCELL offset is measured from
        // here.
        const qint64 secondRowPos = firstRowPos + 20;
        // A block spans at most 32 rows, so at most 32 cell starts are recorded.
        qint64 cellStarts[32];
        std::size_t n = 0;
        for (std::size_t r = from; r < to; ++r) {
            if (!written(r)) continue;
            cellStarts[n++] = w_.pos();
            writeCells(r);
        }
        if (miscounted_) return false;
        const qint64 dbcellPos = w_.pos();
        // In the second pass, INDEX has already been written with the measured offsets. A DBCELL
        // landing anywhere else fails the sheet instead of leaving INDEX wrong.
        if (measuring_)
            place_.dbCells.push_back(dbcellPos);
        else if (block >= place_.dbCells.size() || place_.dbCells[block] != dbcellPos)
            return false;
        ++block;
        w_.begin(rec::kDbCell);
        // The distance back from this DBCELL to the block's first ROW record.
        w_.u32(std::uint32_t(dbcellPos - firstRowPos));
        qint64 prev = secondRowPos;
        for (std::size_t k = 0; k < n; ++k) {
            // Each offset is the distance from the previous row's cells, capped at the 16-bit
            // maximum.
            w_.u16(std::uint16_t(std::min<qint64>(cellStarts[k] - prev, 0xFFFF)));
            prev = cellStarts[k];
        }
        w_.end();
    }
    return true;
}

template <class O> void SheetWriter<O>::writeMerged() {
    const QList<CellRange>& merged = s_.merged_;
    // At most 1026 ranges go in each record: 2 + 1026 × 8 = 8210 bytes, within 8224. For example,
    // 2100 ranges are written as 1026, 1026 and 48.
    for (qsizetype i = 0; i < merged.size(); i += 1026) {
        const qsizetype n = std::min<qsizetype>(1026, merged.size() - i);
        w_.begin(rec::kMergedCells);
        w_.u16(std::uint16_t(n));
        for (qsizetype k = i; k < i + n; ++k) {
            w_.u16(std::uint16_t(merged[k].firstRow));
            w_.u16(std::uint16_t(merged[k].lastRow));
            w_.u16(std::uint16_t(merged[k].firstCol));
            w_.u16(std::uint16_t(merged[k].lastCol));
        }
        w_.end();
    }
}

template <class O> void SheetWriter<O>::writeFeatProtection() {
    if (!s_.protection_) return;
    // The detailed protection options: the set bits there are the actions still allowed.
    w_.begin(rec::kFeatHeadr);
    // The record's own code is repeated as the first field of its data.
    w_.u16(rec::kFeatHeadr);
    w_.u16(0);
    w_.u32(0);
    w_.u32(0);
    w_.u16(2);
    w_.u8(1);
    w_.u32(0xFFFFFFFF);
    // The allowed actions are the bits of ProtectAll that protection_ leaves clear.
    w_.u32(std::uint32_t(~s_.protection_ & ProtectAll));
    w_.end();
}

template <class O> bool SheetWriter<O>::write() {
    // The measuring pass starts a fresh place for this sheet. The writing pass requires the sheet
    // to start exactly where it was measured.
    if (measuring_)
        place_ = SheetPlace{w_.pos(), 0, {}};
    else if (place_.start != w_.pos())
        return false;

    // Rows that are written: those with cells or with settings of their own.
    bool anyWritten = false, anyCells = false;
    std::size_t lastBlock = 0;
    // For example, written rows 5, 40, 41 and 70 give firstWritten_ 5, endWritten_ 71 and blocks_
    // 3, because they fall in blocks 0, 1 and 2.
    for (std::size_t r = 0; r < s_.rows_.size(); ++r) {
        if (!written(r)) continue;
        if (!anyWritten) firstWritten_ = r;
        endWritten_ = r + 1;
        if (!anyWritten || r / 32 != lastBlock) ++blocks_;
        lastBlock = r / 32;
        anyWritten = true;
        if (s_.rows_[r].cells.empty()) continue;
        if (!anyCells) firstCells_ = r;
        endCells_ = r + 1;
        anyCells = true;
    }
    minCol_ = cells_.minCol, maxCol_ = cells_.maxCol;

    using K = Sheet::Item::Kind;
    // A new sheet, or one with no kept items, is built entirely from defaults in a fixed record
    // order.
    if (s_.fresh_ || s_.items_.empty()) {
        writeBof(w_, 0x0010);
        writeIndex();
        writeDefaultSettings(w_);
        writeProtection();
        writeColumns();
        writeDimensions();
        if (!writeCellTable()) return false;
        writeDefaultWindow(w_, first_);
        writeMerged();
        writeFeatProtection();
        w_.begin(rec::kEof);
        w_.end();
        return true;
    }
    // Otherwise the loaded record order is replayed. Raw items are copied, while index, columns,
    // dimensions, cells, window and merged ranges are rebuilt where they stood.
    for (const Sheet::Item& item : s_.items_) {
        switch (item.kind) {
        case K::Raw:
            w_.records(item.bytes);
            break;
        case K::Index:
            writeIndex();
            break;
        case K::Protection:
            // Protection records are kept as loaded unless the protection changed since loading.
            if (s_.protection_ == s_.loadedProtection_)
                w_.records(item.bytes);
            else
                writeProtection();
            break;
        case K::Columns:
            writeColumns();
            break;
        case K::Dimensions:
            writeDimensions();
            break;
        case K::Cells:
            if (!writeCellTable()) return false;
            break;
        case K::Window:
            // The window is always written as the default WINDOW2, whatever was loaded.
            writeDefaultWindow(w_, first_);
            break;
        case K::Merged:
            writeMerged();
            break;
        case K::FeatProtection:
            if (s_.protection_ == s_.loadedProtection_)
                w_.records(item.bytes);
            else
                writeFeatProtection();
            break;
        }
    }
    return true;
}

namespace {

// The string table with CONTINUE records where it grows past one record, and its EXTSST index.
// A text's characters continue after an option byte; its runs and phonetic data go on without.
template <class O>
void writeSst(O& w, const StringPool& pool, const std::vector<std::uint32_t>& strings, std::uint32_t total) {
    // n counts distinct texts, while total counts text cells. SST carries both.
    const std::uint32_t n = std::uint32_t(strings.size());
    // Buckets hold at least 8 texts, and more when needed to keep about 128 buckets. For example,
    // 3000 texts give 24 a bucket and 125 buckets; 100 texts give 8 a bucket and 13 buckets.
    const std::uint32_t perBucket = std::max<std::uint32_t>(8, (n + 127) / 128);
    struct Bucket {
        // The stream offset of the bucket's first text, and that text's offset within its record
        // counting the 4-byte header.
        std::uint32_t streamPos;
        std::uint16_t inRecord;
    };
    std::vector<Bucket> buckets;
    buckets.reserve(n / perBucket + 1);

    w.begin(rec::kSst);
    w.u32(total);
    w.u32(n);
    auto room = [&] { return std::uint32_t(biff::kMaxRecordData - w.inRecord()); };
    auto nextRecord = [&] {
        w.end();
        w.begin(rec::kContinue);
    };
    // Bytes that may be cut anywhere.
    auto plain = [&](const unsigned char* p, std::uint32_t size) {
        while (size > 0) {
            if (room() == 0) nextRecord();
            const std::uint32_t take = std::min(room(), size);
            w.put(p, take);
            p += take;
            size -= take;
        }
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        const StringPool::View v = pool.view(strings[i]);
        const std::uint32_t width = v.wide ? 2 : 1;
        // 2 length bytes and the option byte, plus 2 for a run count and 4 for a phonetic size.
        // With both present and wide characters, 11 bytes must be free, or the text starts a new
        // CONTINUE.
        const std::uint32_t head = 3 + (v.runCount ? 2 : 0) + (v.extSize ? 4 : 0);
        // The header and the first character stay together.
        if (room() < head + width) nextRecord();
        // The bucket entry is taken after any new record is opened, so it points at where the text
        // really starts.
        if (i % perBucket == 0) buckets.push_back({std::uint32_t(w.pos()), std::uint16_t(w.inRecord() + 4)});
        w.u16(std::uint16_t(v.length));
        w.u8(std::uint8_t((v.wide ? 0x01 : 0) | (v.extSize ? 0x04 : 0) | (v.runCount ? 0x08 : 0)));
        if (v.runCount) w.u16(v.runCount);
        if (v.extSize) w.u32(v.extSize);
        std::uint32_t done = 0;
        while (done < v.length) {
            std::uint32_t fit = room() / width;
            if (fit == 0) {
                nextRecord();
                w.u8(v.wide ? 1 : 0); // a continued text repeats its option byte
                fit = room() / width;
            }
            const std::uint32_t take = std::min(fit, v.length - done);
            putChars(w, v.chars, done, take, v.wide);
            done += take;
        }
        plain(v.runs, 4u * v.runCount);
        plain(v.ext, v.extSize);
    }
    w.end();

    w.begin(rec::kExtSst);
    w.u16(std::uint16_t(perBucket));
    for (const Bucket& b : buckets) {
        w.u32(b.streamPos);
        w.u16(b.inRecord);
        w.u16(0);
    }
    w.end();
}

// Equal texts (with equal runs and phonetic data) share one place in the string table. The table
// of texts by content lives in the save cache and grows with the pool.
class TextIndex {
public:
    // The table starts at a power of two of at least 1024 and at least twice the pool size. For
    // example, a pool of 3000 gives 8192 slots.
    TextIndex(const StringPool& pool, SaveCache& cache)
        : pool_(pool), slots_(cache.byText), used_(cache.used) {
        if (slots_.empty()) {
            std::size_t cap = 1024;
            while (cap < std::size_t(pool.size()) * 2)
                cap <<= 1;
            slots_.assign(cap, kEmpty);
        }
    }
    // The first pool index with the same text, or the given one when it is new.
    std::uint32_t find(std::uint32_t index) {
        // Growing at half full keeps an empty slot for every probe to stop at. The power-of-two
        // size lets the mask wrap the index.
        if (used_ * 2 >= slots_.size()) grow();
        const StringPool::View v = pool_.view(index);
        // Linear probing stops at the first slot holding an equal text, or at an empty slot, where
        // this index is stored.
        std::size_t h = hash(v) & (slots_.size() - 1);
        while (slots_[h] != kEmpty) {
            if (same(pool_.view(slots_[h]), v)) return slots_[h];
            h = (h + 1) & (slots_.size() - 1);
        }
        slots_[h] = index;
        ++used_;
        return index;
    }

private:
    // Marks a free slot.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    // The hash covers the characters, the width and the runs, but not the phonetic bytes. Texts
    // that differ only there can probe the same chain, and same() still keeps them apart.
    static std::size_t hash(const StringPool::View& v) {
        std::size_t h = std::hash<std::string_view>()(
            std::string_view(reinterpret_cast<const char*>(v.chars), v.charBytes()));
        h ^= std::size_t(v.wide) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        if (v.runCount)
            h ^= std::hash<std::string_view>()(
                     std::string_view(reinterpret_cast<const char*>(v.runs), 4u * v.runCount)) +
                 (h << 6);
        return h;
    }
    static bool same(const StringPool::View& a, const StringPool::View& b) {
        return a.length == b.length && a.wide == b.wide && a.runCount == b.runCount &&
               a.extSize == b.extSize && std::memcmp(a.chars, b.chars, a.charBytes()) == 0 &&
               (a.runCount == 0 || std::memcmp(a.runs, b.runs, 4u * a.runCount) == 0) &&
               (a.extSize == 0 || std::memcmp(a.ext, b.ext, a.extSize) == 0);
    }
    // Doubles the table and reinserts every entry without comparing texts, since entries are
    // already distinct. used_ stays the same.
    void grow() {
        std::vector<std::uint32_t> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, kEmpty);
        for (std::uint32_t index : old) {
            if (index == kEmpty) continue;
            std::size_t h = hash(pool_.view(index)) & (slots_.size() - 1);
            while (slots_[h] != kEmpty)
                h = (h + 1) & (slots_.size() - 1);
            slots_[h] = index;
        }
    }
    const StringPool& pool_;
    std::vector<std::uint32_t>& slots_;
    std::size_t& used_;
};

} // namespace

BiffCodec::Writer::Writer(const Workbook& wb) : plan_(std::make_unique<Plan>()), wb_(wb) {}
BiffCodec::Writer::~Writer() = default;

qint64 BiffCodec::Writer::size() const {
    // Gives the measured stream size, padding included. It stays 0 until prepare() succeeds.
    return plan_->size;
}

namespace {

// Writes the whole stream; the first pass (measuring) records where the sheets and their parts
// land, the second writes those places into INDEX and BOUNDSHEET and checks that all lands there.
template <class O>
bool writeStream(O& w, const Workbook& wb, const std::vector<std::uint32_t>& sst, const CellPlan& cells,
                 std::uint32_t total, std::vector<SheetPlace>& tabs, bool measuring) {
    // The globals are written from the loaded record list, with a few records rewritten to match
    // the current tabs, then the sheets in tab order.
    const WorkbookGlobals& g = BiffCodec::globals(wb);
    const std::deque<Sheet>& sheets = BiffCodec::sheets(wb);
    const int tabCount = int(g.tabs.size());
    // Only the measuring pass resets the places. The writing pass reads them.
    if (measuring) tabs.assign(g.tabs.size(), SheetPlace{});
    for (const GlobalRecord& gr : g.records) {
        switch (gr.kind) {
        case GlobalRecord::Kind::Raw:
            w.records(gr.bytes);
            break;
        case GlobalRecord::Kind::Window1: {
            QByteArray b = gr.bytes;
            // The selected and first shown tabs must name sheets that exist.
            if (b.size() >= 4 + 18) {
                // The fields at data offsets 10 and 12 are reset to 0 when they name a tab past
                // the last. The field at 14 is set to 1 when it is 0 or above tabCount. For
                // example, with 5 tabs, a stored 7 at offset 10 becomes 0.
                auto* d = reinterpret_cast<unsigned char*>(b.data()) + 4;
                for (int off : {10, 12}) {
                    if (biff::le16(d + off) >= tabCount) d[off] = 0, d[off + 1] = 0;
                }
                if (biff::le16(d + 14) > tabCount || biff::le16(d + 14) == 0) d[14] = 1, d[15] = 0;
            }
            w.records(b);
            break;
        }
        case GlobalRecord::Kind::SupBook: {
            QByteArray b = gr.bytes;
            // The workbook's own SUPBOOK counts its sheets.
            if (b.size() == 8 && static_cast<unsigned char>(b[6]) == 0x01 &&
                static_cast<unsigned char>(b[7]) == 0x04) {
                b[4] = char(tabCount & 0xFF);
                b[5] = char(tabCount >> 8);
            }
            w.records(b);
            break;
        }
        case GlobalRecord::Kind::TabId:
            w.begin(rec::kTabId);
            // Tab ids are numbered 1 to tabCount in tab order, whatever ids were loaded.
            for (int i = 1; i <= tabCount; ++i)
                w.u16(std::uint16_t(i));
            w.end();
            break;
        case GlobalRecord::Kind::BoundSheets:
            for (int i = 0; i < tabCount; ++i) {
                const Tab& tab = g.tabs[std::size_t(i)];
                // A tab backed by a Sheet takes that sheet's current name and visibility. Any
                // other tab keeps its stored name, state and type.
                const QString name = tab.sheet >= 0 ? sheets[std::size_t(tab.sheet)].name() : tab.name;
                w.begin(rec::kBoundSheet);
                // The offset is 0 in the measuring pass. The record's size depends only on the
                // name, so it comes out the same size in both passes.
                w.u32(measuring ? 0 : std::uint32_t(tabs[std::size_t(i)].start));
                w.u8(tab.sheet >= 0 ? SheetWriter<O>::visibility(sheets[std::size_t(tab.sheet)]) : tab.state);
                w.u8(tab.sheet >= 0 ? 0 : tab.type);
                bool wide = false;
                for (QChar c : name)
                    wide |= c.unicode() > 0xFF;
                // The name's length goes in as one byte. Characters take 2 bytes each when any of
                // them is above 0xFF, otherwise 1.
                w.u8(std::uint8_t(name.size()));
                w.u8(wide ? 1 : 0);
                for (QChar c : name) {
                    if (wide)
                        w.u16(c.unicode());
                    else
                        w.u8(std::uint8_t(c.unicode()));
                }
                w.end();
            }
            break;
        case GlobalRecord::Kind::Sst:
            writeSst(w, g.strings, sst, total);
            break;
        }
    }
    w.begin(rec::kEof);
    w.end();

    // The first tab backed by a Sheet gets the first-sheet window, even when tabs kept as raw
    // records come before it.
    bool firstSheet = true;
    for (int i = 0; i < tabCount; ++i) {
        const Tab& tab = g.tabs[std::size_t(i)];
        SheetPlace& place = tabs[std::size_t(i)];
        if (tab.sheet >= 0) {
            const std::size_t s = std::size_t(tab.sheet);
            SheetWriter<O> sw(w, sheets[s], cells, cells.sheets[s], firstSheet, g.edited, place, measuring);
            if (!sw.write()) return false;
            firstSheet = false;
            continue;
        }
        if (measuring)
            place.start = w.pos();
        else if (place.start != w.pos())
            return false;
        for (const QByteArray& r : tab.records)
            w.records(r);
    }
    // Readers expect a Workbook stream of at least 4096 bytes; zeros after the last EOF.
    if (w.pos() < kMinStreamSize) w.zeros(kMinStreamSize - w.pos());
    // The padding is counted in the first pass too, so the measured size includes it.
    w.flush();
    return true;
}

} // namespace

namespace {
// The bytes of a cell's records by its kind: alone or first of a run, second of a run, and each
// further one. RK numbers (RK 14, MULRK 10 + 6 a cell) and blanks (BLANK 10, MULBLANK 10 + 2 a
// cell) in adjacent columns share one record; formulas are counted as they are written.
using K = Sheet::Kind;
// Indexed by kind value, fixed by the static_assert below, and by position in a run (0, 1, 2 or
// later). For example, Rk cells in columns 2–4 followed by Text in column 5 come to 14 + 8 + 6 +
// 14 = 42 bytes.
constexpr std::uint8_t kCellBytes[7][3] = {{10, 4, 2}, {14, 0, 0}, {14, 8, 6}, {18, 0, 0},
                                           {12, 0, 0}, {12, 0, 0}, {0, 0, 0}};
// Only blanks and RK numbers in adjacent columns join into one record.
constexpr bool kJoins[7] = {true, false, true, false, false, false, false};
static_assert(int(K::Blank) == 0 && int(K::Text) == 1 && int(K::Rk) == 2 && int(K::Double) == 3 &&
              int(K::Boolean) == 4 && int(K::Error) == 5 && int(K::Formula) == 6);
} // namespace

Result BiffCodec::Writer::prepare() {
    const WorkbookGlobals& g = *wb_.globals_;
    // A workbook without sheets is refused before anything is planned.
    if (wb_.sheets_.empty())
        return Result::failure(ErrorKind::TooLarge,
                               QStringLiteral("A workbook without sheets cannot be saved."));
    Plan& p = *plan_;

    // The string table: every text of a text cell once. Which texts are equal is known from the
    // last save for all but the texts added since.
    SaveCache& k = g.saveCache;
    TextIndex index(g.strings, k);
    // Room for a pool grown by half at least: one grown by a few texts since the last save (a
    // record saved) must not move these to fresh memory every time.
    const auto room = [n = std::size_t(g.strings.size())](auto& v) {
        if (v.capacity() < n) v.reserve(std::max(n, v.capacity() + v.capacity() / 2));
    };
    room(k.same);
    // Only pool entries added since the last call are looked up. Entries below k.same.size() are
    // reused as they stand.
    for (std::uint32_t i = std::uint32_t(k.same.size()); i < g.strings.size(); ++i)
        k.same.push_back(index.find(i));
    room(k.sstOfPool);
    // Every text's table position is rebuilt from scratch, starting at -1 (unplaced).
    k.sstOfPool.assign(g.strings.size(), -1);
    k.sst.clear();
    k.sheets.resize(wb_.sheets_.size());
    // Texts longer than a cell can hold are looked for only where there are any.
    const bool longTexts = g.strings.longest() > std::uint32_t(kMaxTextLength);
    // While every text cell names either a text placed already or the next one of the pool, the
    // pool's order is the table's: then the cells need no look-up here, nor when they are written.
    bool sstIsPool = true;
    std::uint32_t next = 0;
    for (std::size_t si = 0; si < wb_.sheets_.size(); ++si) {
        const Sheet& s = wb_.sheets_[si];
        SaveCache::SheetCells& sc = k.sheets[si];
        sc.rowBytes.resize(s.rows_.size());
        sc.minCol = sc.maxCol = -1;
        for (std::size_t r = 0; r < s.rows_.size(); ++r) {
            const Sheet::Cells& cells = s.rows_[r].cells;
            if (!cells.empty()) {
                sc.minCol = sc.minCol < 0 ? cells.front().col : std::min<int>(sc.minCol, cells.front().col);
                sc.maxCol = std::max<int>(sc.maxCol, cells.back().col);
            }
            // The bytes of the row's cell records, as writeCells() writes them.
            std::uint32_t bytes = 0;
            bool counted = true;
            // Starting from Formula and column -2 means the first cell never joins a run.
            Sheet::Kind previous = Sheet::Kind::Formula;
            int previousCol = -2, run = 0;
            for (const Sheet::Cell& c : cells) {
                const int kind = int(c.kind);
                // run counts up to 2, so the third and every further cell of a run use the last
                // column of kCellBytes.
                run =
                    kJoins[kind] && c.kind == previous && c.col == previousCol + 1 ? std::min(run + 1, 2) : 0;
                bytes += kCellBytes[kind][run];
                previous = c.kind;
                previousCol = c.col;
                if (c.kind == Sheet::Kind::Formula) {
                    // The sum is still built for this row, but it is dropped for kUncounted. The
                    // counting pass then walks the row instead.
                    counted = false; // the row is counted as it is written
                    const Sheet::Formula& f = s.formulas_[c.v];
                    if (longTexts && f.type == CellType::Text &&
                        g.strings.view(f.str).length > std::uint32_t(kMaxTextLength))
                        return Result::failure(
                            ErrorKind::TooLarge,
                            QStringLiteral("The result of the formula in cell (%1, %2) of sheet \"%3\" "
                                           "is longer than a cell can hold.")
                                .arg(f.row + 1)
                                .arg(f.col + 1)
                                .arg(s.name_));
                    continue;
                }
                if (c.kind != Sheet::Kind::Text) continue;
                ++p.total;
                if (sstIsPool) {
                    // In pool order, every index below next already has its own position, so this
                    // text is placed already.
                    if (c.v < next) continue;
                    // The text is placed at the next position only if it is the first text with
                    // its content. A later duplicate must share the earlier text's place, so it
                    // moves to the general path.
                    if (c.v == next && k.same[c.v] == c.v) {
                        // A text that is too long leaves pool order, so that the check below
                        // reports it with its cell.
                        if (longTexts && g.strings.view(c.v).length > std::uint32_t(kMaxTextLength)) {
                            sstIsPool = false; // the general path names the cell
                        } else {
                            k.sstOfPool[c.v] = std::int32_t(next++);
                            k.sst.push_back(c.v);
                            continue;
                        }
                    }
                    // Once this is false it stays false for the rest of the save. Texts placed so
                    // far keep positions equal to their pool indices.
                    sstIsPool = false;
                }
                if (k.sstOfPool[c.v] >= 0) continue;
                const std::uint32_t same = k.same[c.v];
                // The first text with this content gets the next table position. Every equal text
                // then shares that position.
                if (k.sstOfPool[same] < 0) {
                    const StringPool::View v = g.strings.view(same);
                    if (v.length > std::uint32_t(kMaxTextLength))
                        return Result::failure(
                            ErrorKind::TooLarge,
                            QStringLiteral("Cell (%1, %2) of sheet \"%3\" holds %4 characters; a "
                                           "cell can hold at most %5.")
                                .arg(r + 1)
                                .arg(c.col + 1)
                                .arg(s.name_)
                                .arg(v.length)
                                .arg(kMaxTextLength));
                    k.sstOfPool[same] = std::int32_t(k.sst.size());
                    k.sst.push_back(same);
                }
                k.sstOfPool[c.v] = k.sstOfPool[same];
            }
            // Rows with a formula are marked kUncounted, and so are counted as they are written.
            sc.rowBytes[r] = counted ? bytes : SaveCache::kUncounted;
        }
    }
    k.sstIsPool = sstIsPool;

    CountOut counter;
    const CellPlan cells{k.sstOfPool, k.sstIsPool, k.sheets};
    // The counting pass fills p.tabs with every place and yields the stream size.
    if (!writeStream(counter, wb_, k.sst, cells, p.total, p.tabs, true))
        return Result::failure(ErrorKind::TooLarge, QStringLiteral("The workbook cannot be measured."));
    p.size = counter.pos();
    // Sizes above the 32-bit limit cannot be saved in this format.
    if (p.size > 0xFFFFFFFFll)
        return Result::failure(ErrorKind::TooLarge,
                               QStringLiteral("The workbook is too large for the .xls format."));
    p.measured = true;
    return Result::success();
}

bool BiffCodec::Writer::write(container::Sink& out) {
    // The writing pass needs the measured places from a successful prepare().
    if (!plan_->measured) return false;
    SaveCache& k = wb_.globals_->saveCache;
    // The output buffer lives in the save cache.
    Out w(out, k.out);
    Plan& p = *plan_;
    const CellPlan cells{k.sstOfPool, k.sstIsPool, k.sheets};
    // Success needs every place check to hold, no sink write to fail, and the bytes written to
    // equal the measured size.
    return writeStream(w, wb_, k.sst, cells, p.total, p.tabs, false) && w.ok() && w.pos() == p.size;
}

} // namespace xls::detail
