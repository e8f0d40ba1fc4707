// Rows inserted or deleted in a sheet: formulas, names, notes, links, validations, conditional
// formats, page breaks, drawings and charts that name its cells move with them.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/records.h"

namespace xls::detail {

namespace {

using biff::JoinedRecord;
using biff::le16;
using biff::le32;
using biff::put16;

// The highest row index a moved reference may reach; a row moved past it counts as pushed off the
// sheet. kMaxRows comes from an included header.
constexpr int kLastRow = kMaxRows - 1;

struct Context {
    int tab;                 // the tab whose rows move
    int row;                 // the first row that moves (insertion) or the row deleted
    int delta;               // +1 or -1
    // Filled by externSheetTabs and indexed by the first word of a 3-D token. An index past the
    // end counts as naming another sheet.
    std::vector<int> xtiTab; // EXTERNSHEET entry -> the one tab of this workbook it names, or -1
};

// A row reference; false when it names a deleted row or is pushed off the sheet.
bool moveRow(int& rw, const Context& cx) {
    // Insert at row 5: rows 0 to 4 stay and 5 becomes 6, while a row already at kLastRow fails
    // instead of wrapping. Delete row 5: 5 fails, 7 becomes 6 and 4 stays. After an insert failure
    // rw already holds the bumped value, so callers must not use it.
    if (cx.delta > 0) {
        if (rw >= cx.row && ++rw > kLastRow) return false;
    } else {
        if (rw == cx.row) return false;
        if (rw > cx.row) --rw;
    }
    return true;
}

// A range of rows; false when all its rows were deleted or pushed off. Whole columns stay.
bool moveRows(int& first, int& last, const Context& cx) {
    // A 0..kLastRow range covers every row both before and after the move, so it is returned
    // untouched.
    if (first == 0 && last == kLastRow) return true;
    // Insert at row 3: 2..5 becomes 2..6 and 3..9 becomes 4..10. last is capped at kLastRow, so a
    // range reaching the bottom loses its last row. Only a range whose first row goes past the end
    // fails.
    if (cx.delta > 0) {
        if (first >= cx.row) ++first;
        if (last >= cx.row) last = std::min(last + 1, kLastRow);
        return first <= kLastRow;
    }
    // Delete row 5: only 5..5 vanishes. 3..8 becomes 3..7; 5..8 becomes 5..7, with first staying
    // because the next row slides up into it; 6..8 becomes 5..7.
    if (first == cx.row && last == cx.row) return false;
    if (first > cx.row) --first;
    if (last >= cx.row) --last;
    return true;
}

// Same means no byte was written and Changed means at least one was. Unreadable means the walk
// stopped at a token it cannot size or that runs past the end. Writes made before the stop stay in
// the buffer, so an Unreadable result can still leave bytes changed.
enum class Moved { Same, Changed, Unreadable };

// Moves the row references of a formula's tokens in place. 2-D references name hostTab (-1: none);
// 3-D ones name tabs through the EXTERNSHEET entries. Where the format gives relative rows as
// offsets (offsets true: shared formulas and names; the N tokens always), those rows stay. A
// reference to a deleted row becomes its #REF! form, of the same size.
Moved moveTokens(unsigned char* p, std::uint32_t cce, int hostTab, bool offsets, const Context& cx) {
    Moved out = Moved::Same;
    std::uint32_t i = 0;
    // i already points past the current token byte, so need(n) checks that an n-byte payload still
    // fits within cce.
    auto need = [&](std::uint32_t n) { return i + n <= cce; };
    // at holds the row word, then the column word, and bit 15 of the column word flags a relative
    // row. On a failed move the payload is kept and the token byte keeps its bits 0x60 and takes
    // errCode: with 0x0A, token 0x44 becomes 0x4A.
    auto ref = [&](unsigned char* at, bool relIsOffset, unsigned char* token, std::uint8_t errCode) {
        const std::uint16_t col = le16(at + 2);
        const bool rel = col & 0x8000;
        if (rel && relIsOffset) return;
        int rw = le16(at);
        if (moveRow(rw, cx)) {
            if (rw != le16(at)) put16(at, std::uint16_t(rw)), out = Moved::Changed;
        } else {
            *token = std::uint8_t((*token & 0x60) | errCode);
            out = Moved::Changed;
        }
    };
    // An area holds its first and last row at 0 and 2 and its columns at 4 and 6; the relative
    // flags are in the column words.
    auto area = [&](unsigned char* at, bool relIsOffset, unsigned char* token, std::uint8_t errCode) {
        const bool relFirst = le16(at + 4) & 0x8000, relLast = le16(at + 6) & 0x8000;
        if (relIsOffset && (relFirst || relLast)) {
            // Offsets cannot be moved by themselves; absolute rows of the same range can.
            if (relFirst && relLast) return;
            // Only the absolute end moves, as a single row: the last row when the first is
            // relative, and the reverse. If that row is deleted, the whole area becomes its error
            // form.
            int rw = le16(relFirst ? at + 2 : at);
            if (!moveRow(rw, cx)) {
                *token = std::uint8_t((*token & 0x60) | errCode);
                out = Moved::Changed;
            } else if (rw != le16(relFirst ? at + 2 : at)) {
                put16(relFirst ? at + 2 : at, std::uint16_t(rw));
                out = Moved::Changed;
            }
            return;
        }
        // With both ends absolute, or with offsets not in play, the rows move as one range through
        // moveRows. Deleting an inner row therefore shrinks the range rather than breaking it.
        int first = le16(at), last = le16(at + 2);
        if (moveRows(first, last, cx)) {
            if (first != le16(at) || last != le16(at + 2)) {
                put16(at, std::uint16_t(first)), put16(at + 2, std::uint16_t(last));
                out = Moved::Changed;
            }
        } else {
            *token = std::uint8_t((*token & 0x60) | errCode);
            out = Moved::Changed;
        }
    };
    // True when a 3-D token's EXTERNSHEET index maps to the tab whose rows move.
    auto names = [&](std::uint16_t ixti) { return ixti < cx.xtiTab.size() && cx.xtiTab[ixti] == cx.tab; };
    while (i < cce) {
        unsigned char* token = p + i;
        const std::uint8_t ptg = *token;
        ++i;
        // Tokens below 0x20 are operators, controls and constants; of these, only 0x01 and 0x02
        // carry a cell position.
        if (ptg < 0x20) {
            switch (ptg) {
            case 0x01: // the cell of a shared or array formula
            case 0x02: // the cell of a table
                if (!need(4)) return Moved::Unreadable;
                // The position names a cell on the formula's own sheet. If that row is deleted,
                // the whole call reports Unreadable, and shift then turns the cell into a value.
                if (hostTab == cx.tab) {
                    int rw = le16(p + i);
                    if (!moveRow(rw, cx)) return Moved::Unreadable;
                    if (rw != le16(p + i)) put16(p + i, std::uint16_t(rw)), out = Moved::Changed;
                }
                i += 4;
                break;
            case 0x17: { // a text
                if (!need(2)) return Moved::Unreadable;
                // p[i] counts characters, and bit 0 of the next byte makes each one two bytes
                // wide. For example, 3 characters with the bit set skip 2 + 6 bytes.
                const std::uint32_t n = p[i] * ((p[i + 1] & 0x01) ? 2u : 1u);
                i += 2 + n;
                break;
            }
            case 0x19: { // attributes
                if (!need(3)) return Moved::Unreadable;
                const std::uint8_t kind = p[i];
                const std::uint16_t w = le16(p + i + 1);
                i += 3;
                // The table holds w + 1 two-byte entries, so w = 2 skips 6 more bytes.
                if (kind & 0x04) i += 2u * (w + 1u); // the jump table of CHOOSE
                break;
            }
            // Fixed-size constants of one, two or eight payload bytes are skipped without a check
            // here; the bound test after the switch catches an overrun.
            case 0x1C:
            case 0x1D:
                i += 1;
                break;
            case 0x1E:
                i += 2;
                break;
            case 0x1F:
                i += 8;
                break;
            default:
                // Tokens 0x03 to 0x16 have no payload. Any other value has no known size, so the
                // rest of the stream cannot be located and the walk gives up.
                if (ptg >= 0x03 && ptg <= 0x16) break; // operators, parentheses, missing argument
                return Moved::Unreadable;
            }
            // Catches a text, attribute or constant whose size carries i past cce.
            if (i > cce) return Moved::Unreadable;
            continue;
        }
        // Operand tokens come in three classes that differ only in bits 0x60. Folding them to
        // 0x20..0x3F lets one case serve all three; for example, 0x44 and 0x64 both become 0x24.
        const std::uint8_t base = (ptg & 0x1F) | 0x20;
        // 2-D references name the sheet whose formula holds them. With hostTab -1 (names and
        // charts) this is never true, because shift returns before building cx when tab < 0.
        const bool ours2d = hostTab == cx.tab;
        switch (base) {
        // The array's values lie after the tokens, outside cce (see arraysSize), so only the
        // 7-byte token is skipped here.
        case 0x20: // array constant
            i += 7;
            break;
        case 0x21:
            i += 2;
            break;
        case 0x22:
            i += 3;
            break;
        case 0x23:
            i += 4;
            break;
        // In a plain cell reference the row word is an index even when flagged relative, so
        // relIsOffset is false.
        case 0x24:
            if (!need(4)) return Moved::Unreadable;
            if (ours2d) ref(p + i, false, token, 0x0A);
            i += 4;
            break;
        case 0x25:
            if (!need(8)) return Moved::Unreadable;
            if (ours2d) area(p + i, false, token, 0x0B);
            i += 8;
            break;
        // These payloads are skipped whole and never moved.
        case 0x26:
        case 0x27:
        case 0x28:
            i += 6;
            break;
        case 0x29:
        case 0x2E:
        case 0x2F:
            i += 2;
            break;
        // This also covers the forms that ref and area write: 0x0A and 0x0B fold to 0x2A and 0x2B.
        // A reference already turned into an error is therefore skipped on any later pass.
        case 0x2A:
            i += 4;
            break;
        case 0x2B:
            i += 8;
            break;
        // The N forms always give relative rows as offsets, so ref and area move only their
        // absolute rows.
        case 0x2C:
            if (!need(4)) return Moved::Unreadable;
            if (ours2d) ref(p + i, true, token, 0x0A);
            i += 4;
            break;
        case 0x2D:
            if (!need(8)) return Moved::Unreadable;
            if (ours2d) area(p + i, true, token, 0x0B);
            i += 8;
            break;
        case 0x39:
            i += 6;
            break;
        // The first word is the EXTERNSHEET index and the reference follows at +2. Whether
        // relative rows are offsets depends on where the formula lives, so the caller's offsets
        // flag is passed through.
        case 0x3A:
            if (!need(6)) return Moved::Unreadable;
            if (names(le16(p + i))) ref(p + i + 2, offsets, token, 0x1C);
            i += 6;
            break;
        case 0x3B:
            if (!need(10)) return Moved::Unreadable;
            if (names(le16(p + i))) area(p + i + 2, offsets, token, 0x1D);
            i += 10;
            break;
        // These are the error forms of 3-D tokens, including those written above with 0x1C and
        // 0x1D, which fold to 0x3C and 0x3D.
        case 0x3C:
            i += 6;
            break;
        case 0x3D:
            i += 10;
            break;
        // An unknown operand has no known size, so the walk stops.
        default:
            return Moved::Unreadable;
        }
        // A payload that runs past cce.
        if (i > cce) return Moved::Unreadable;
    }
    return out;
}

// The tab each EXTERNSHEET entry names, when it names one sheet of this workbook.
std::vector<int> externSheetTabs(const WorkbookGlobals& g) {
    // SUPBOOK records are counted in the order they appear, and an EXTERNSHEET entry names a
    // SUPBOOK by that count. If the own SUPBOOK comes only after the EXTERNSHEET, self is still -1
    // there, and every entry of that record maps to -1.
    std::vector<int> out;
    int supbook = -1, self = -1;
    for (const GlobalRecord& gr : g.records) {
        const auto* b = reinterpret_cast<const unsigned char*>(gr.bytes.constData());
        if (gr.kind == GlobalRecord::Kind::SupBook) {
            ++supbook;
            // Offsets 6 and 7 count from the record header, so they are data bytes 2 and 3. When
            // they hold 0x01 0x04, this SUPBOOK is taken as the workbook's own.
            if (gr.bytes.size() >= 8 && b[6] == 0x01 && b[7] == 0x04) self = supbook;
        }
        // Only raw global records are inspected, and their code is read from the stored header.
        if (gr.kind != GlobalRecord::Kind::Raw || gr.bytes.size() < 6 || le16(b) != rec::kExternSheet)
            continue;
        const JoinedRecord j = JoinedRecord::from(gr.bytes);
        if (j.data.size() < 2) continue;
        const std::uint32_t n = le16(j.data.data());
        // Each entry is six bytes long and follows a two-byte count. The loop also stops where the
        // data runs out, so a short record yields fewer entries. Entries of later EXTERNSHEET
        // records are appended after earlier ones, keeping the indices continuous.
        for (std::uint32_t k = 0; k < n && 2 + 6 * (k + 1) <= j.data.size(); ++k) {
            const unsigned char* x = j.data.data() + 2 + 6 * k;
            const int book = le16(x), first = std::int16_t(le16(x + 2)), last = std::int16_t(le16(x + 4));
            // The tab words are read as signed. An entry names a tab only when it points at the
            // own SUPBOOK and covers a single tab: (self, 2, 2) gives 2, while (self, 1, 3) and
            // (self, -1, -1) give -1.
            out.push_back(book == self && first == last && first >= 0 ? first : -1);
        }
    }
    return out;
}

// Builds column letters in bijective base 26 followed by a 1-based row: (0, 0) gives A1, column 25
// gives Z and column 26 gives AA. Column 27 runs c = 28 for B, then c = 1 for A, giving AB.
QString cellName(int row, int col) {
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Items shorter than two bytes give 0, which no constant in records.h uses, so they match no case
// in shift.
std::uint16_t rawCodeOf(const QByteArray& raw) {
    return raw.size() >= 2 ? le16(reinterpret_cast<const unsigned char*>(raw.constData())) : 0;
}

// The OfficeArt records of a sheet's MSODRAWING records, joined, with the place of each part.
class Drawing {
public:
    // item indexes the sheet's item list and at is where the part's data starts in data_. record
    // keeps the part's own joined copy, which store and removeShape write back.
    struct Part {
        std::size_t item;
        std::size_t at;
        JoinedRecord record;
    };
    // A top-level shape container found by walk, held as a half-open byte range.
    struct Shape {
        std::size_t start, end; // in the joined bytes
    };

    // The data of every top-level raw MSODRAWING item is appended in item order, so parts of 100
    // and 40 bytes get at values 0 and 100. Nested items and other records are skipped, and parse
    // then runs over the whole joined stream.
    explicit Drawing(std::vector<Sheet::Item>& items) : items_(items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].kind != Sheet::Item::Kind::Raw || items[i].nested ||
                rawCodeOf(items[i].bytes) != rec::kMsoDrawing)
                continue;
            Part p{i, data_.size(), JoinedRecord::from(items[i].bytes)};
            data_.insert(data_.end(), p.record.data.begin(), p.record.data.end());
            parts_.push_back(std::move(p));
        }
        parse();
    }
    bool empty() const { return parts_.empty(); }

    // Moves the rows of every shape's cell anchor.
    void moveAnchors(const Context& cx) {
        bool changed = false;
        // Each anchor is the start of a recorded anchor atom's body, and the words at +6 and +14
        // are the rows moved. Unlike moveRow, nothing fails here: deleting row 5 keeps an anchor
        // on row 5 and turns 9 into 8, and inserting clamps at kLastRow.
        for (std::size_t at : anchors_) {
            for (std::size_t off : {at + 6, at + 14}) {
                int rw = le16(data_.data() + off);
                if (cx.delta > 0 ? rw >= cx.row : rw > cx.row) rw = std::clamp(rw + cx.delta, 0, kLastRow);
                if (rw != le16(data_.data() + off))
                    put16(data_.data() + off, std::uint16_t(rw)), changed = true;
            }
        }
        // Sizes are unchanged, so store can copy each part's slice straight back.
        if (changed) store();
    }

    // Removes the shape whose OBJ record has the given id, with its OBJ, text box and chart.
    bool removeShape(std::uint16_t objId) {
        // The OBJ follows the MSODRAWING part that ends with the shape's client data.
        std::optional<std::size_t> objItem;
        // The OBJ id sits 6 bytes into the data, 10 with the header. The loop does not stop at a
        // match, so the last matching OBJ wins.
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Sheet::Item& it = items_[i];
            if (it.kind == Sheet::Item::Kind::Raw && !it.nested && rawCodeOf(it.bytes) == rec::kObj &&
                it.bytes.size() >= 4 + 8 &&
                le16(reinterpret_cast<const unsigned char*>(it.bytes.constData()) + 4 + 6) == objId)
                objItem = i;
        }
        if (!objItem) return false;
        // This is the closest drawing part before the OBJ; its last byte is taken to lie in the
        // shape's client data.
        const Part* before = nullptr;
        for (const Part& p : parts_)
            if (p.item < *objItem) before = &p;
        if (!before || before->record.data.empty()) return false;
        // This is that byte's offset in data_; for example, a part at 100 with 40 bytes gives 139.
        const std::size_t clientData = before->at + before->record.data.size() - 1;
        const Shape* shape = nullptr;
        // walk records sibling shapes at increasing, disjoint ranges, so at most one of them
        // contains the byte.
        for (const Shape& s : shapes_)
            if (s.start <= clientData && clientData < s.end) shape = &s;
        // All three offsets are rewritten below, so nothing is removed unless parse found each
        // one.
        if (!shape || dgLength_ < 0 || spgrLength_ < 0 || fdg_ < 0) return false;
        const std::size_t start = shape->start, end = shape->end;
        // The shape must end where a part ends.
        const Part* last = nullptr;
        for (const Part& p : parts_)
            if (p.at < end && end <= p.at + p.record.data.size()) last = &p;
        // Whole items are dropped below, so a shape that ends inside a part is refused.
        if (!last || last->at + last->record.data.size() != end) return false;
        const std::size_t lastItem = last->item;
        std::size_t firstItem = items_.size();
        for (const Part& p : parts_)
            if (p.at <= start && start < p.at + p.record.data.size()) firstItem = p.item;
        // This is the part where the shape starts; its leading bytes are kept.
        if (firstItem == items_.size()) return false;

        // Both enclosing container lengths lose the shape's bytes, and the 32-bit value at fdg_
        // drops by one. For example, a 120-byte shape takes 120 from each length.
        const std::uint32_t removed = std::uint32_t(end - start);
        put32At(std::size_t(dgLength_), le32(data_.data() + dgLength_) - removed);
        put32At(std::size_t(spgrLength_), le32(data_.data() + spgrLength_) - removed);
        put32At(std::size_t(fdg_), le32(data_.data() + fdg_) - 1);

        // Items to drop: the shape's own parts and what lies between and after them up to the
        // next drawing part (its OBJ, text and chart).
        std::vector<bool> drop(items_.size(), false);
        // The parts after the first one, up to the part that ends the shape, go whole, together
        // with any items between them.
        for (std::size_t i = firstItem + 1; i <= lastItem; ++i)
            drop[i] = true;
        // Then the run of OBJ, TXO and CONTINUE records and nested items that follows is dropped
        // too. The run ends at any other raw record or at a non-raw item.
        for (std::size_t i = lastItem + 1; i < items_.size(); ++i) {
            const Sheet::Item& it = items_[i];
            const std::uint16_t code = rawCodeOf(it.bytes);
            if (it.kind != Sheet::Item::Kind::Raw) break;
            if (!it.nested && code != rec::kObj && code != rec::kTxo && code != rec::kContinue) break;
            drop[i] = true;
        }
        // The first part keeps what comes before the shape.
        std::vector<unsigned char> kept(data_.begin(), data_.begin() + std::ptrdiff_t(start));
        // kept becomes data_ at the end, but the offsets in parts_, shapes_ and anchors_ are not
        // updated. This Drawing therefore serves one removal, and the caller builds a new one for
        // the next.
        kept.insert(kept.end(), data_.begin() + std::ptrdiff_t(end), data_.end());
        for (Part& p : parts_) {
            if (p.item == firstItem) {
                // The first part keeps its bytes from its own start up to the shape. A shape that
                // begins at the part's start leaves it empty, and the part is then dropped.
                const std::size_t keep = start - p.at;
                p.record.data.assign(data_.begin() + std::ptrdiff_t(p.at),
                                     data_.begin() + std::ptrdiff_t(p.at + keep));
                if (keep == 0) drop[p.item] = true;
            } else if (p.at >= end) {
                p.record.data.assign(data_.begin() + std::ptrdiff_t(p.at),
                                     data_.begin() + std::ptrdiff_t(p.at + p.record.data.size()));
            }
            // Records are rebuilt before the list is compacted, while the item indices are still
            // valid.
            if (!drop[p.item]) items_[p.item].bytes = p.record.toRaw();
        }
        // items_ refers to the caller's vector, so the caller sees the shorter list.
        std::vector<Sheet::Item> out;
        out.reserve(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (!drop[i]) out.push_back(std::move(items_[i]));
        items_ = std::move(out);
        data_ = std::move(kept);
        return true;
    }

private:
    void put32At(std::size_t at, std::uint32_t v) { biff::put32(data_.data() + at, v); }

    // Finds the anchors, the container lengths and the top-level shapes.
    void parse() { walk(0, data_.size(), 0, -1); }
    // Each record has an 8-byte header: a version and instance word, a type word and a 32-bit
    // length. A low nibble of 0x0F marks a container whose body is walked as children. Depth is
    // capped at 16 and end is clamped to the parent's bound, so a bad length cannot carry the walk
    // outside its parent.
    void walk(std::size_t from, std::size_t to, int depth, int parentType) {
        std::size_t pos = from;
        while (pos + 8 <= to && depth < 16) {
            const std::uint16_t verInst = le16(data_.data() + pos), type = le16(data_.data() + pos + 2);
            const std::size_t len = le32(data_.data() + pos + 4);
            const std::size_t end = std::min(to, pos + 8 + len);
            if ((verInst & 0x0F) == 0x0F) {
                // Only the first of each is kept: the length field of the first 0xF002 container,
                // and that of the first 0xF003 directly inside a 0xF002.
                if (type == 0xF002 && dgLength_ < 0) dgLength_ = std::ptrdiff_t(pos + 4);
                if (type == 0xF003 && parentType == 0xF002 && spgrLength_ < 0)
                    spgrLength_ = std::ptrdiff_t(pos + 4);
                // 0xF004 containers directly inside a 0xF003 are the top-level shapes that
                // removeShape works on.
                if (type == 0xF004 && parentType == 0xF003) shapes_.push_back({pos, end});
                walk(pos + 8, end, depth + 1, type);
            } else {
                // An anchor counts only when its body has at least 18 bytes inside data_, which
                // keeps the row words at +6 and +14 in bounds.
                if (type == 0xF010 && len >= 18 && pos + 8 + 18 <= data_.size()) anchors_.push_back(pos + 8);
                // This is the body start of the first 0xF008 atom, whose first 32-bit value
                // removeShape decrements.
                if (type == 0xF008 && fdg_ < 0 && pos + 12 <= data_.size()) fdg_ = std::ptrdiff_t(pos + 8);
            }
            // The step uses the declared length rather than the clamped end, so a length past to
            // ends the loop.
            pos = pos + 8 + len;
        }
    }
    // Copies each part's slice of data_ back into its record and rebuilds the item. This is valid
    // only while data_ keeps the sizes it had when parts_ was built.
    void store() {
        for (Part& p : parts_) {
            std::copy(data_.begin() + std::ptrdiff_t(p.at),
                      data_.begin() + std::ptrdiff_t(p.at + p.record.data.size()), p.record.data.begin());
            items_[p.item].bytes = p.record.toRaw();
        }
    }

    // A reference into the sheet's items; the Drawing must not outlive that vector. Part indices
    // refer to the list as it was when the Drawing was built.
    std::vector<Sheet::Item>& items_;
    std::vector<unsigned char> data_;
    std::vector<Part> parts_;
    std::vector<std::size_t> anchors_;
    std::vector<Shape> shapes_;
    // Byte offsets into data_, -1 until walk finds them; removeShape refuses to run while any of
    // them is -1.
    std::ptrdiff_t dgLength_ = -1, spgrLength_ = -1, fdg_ = -1;
};

// Moves a list of Ref8U ranges (rows first, last, then columns); drops those whose rows were all
// deleted. Unreadable when the list runs past the record.
Moved moveRefs(std::vector<unsigned char>& data, std::size_t countAt, std::size_t refsAt, const Context& cx,
               std::size_t& left) {
    // Each range is 8 bytes: the first and last row at 0 and 2, then the columns, which are never
    // touched. For example, with three ranges and the middle one deleted, the 24 bytes become 16,
    // the count becomes 2 and left is 2.
    if (countAt + 2 > data.size()) return Moved::Unreadable;
    const std::uint32_t n = le16(data.data() + countAt);
    if (refsAt + 8 * std::size_t(n) > data.size()) return Moved::Unreadable;
    bool changed = false;
    std::vector<unsigned char> kept;
    std::uint32_t keptCount = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        unsigned char* r = data.data() + refsAt + 8 * k;
        int first = le16(r), last = le16(r + 2);
        if (!moveRows(first, last, cx)) {
            changed = true;
            continue;
        }
        if (first != le16(r) || last != le16(r + 2))
            put16(r, std::uint16_t(first)), put16(r + 2, std::uint16_t(last)), changed = true;
        kept.insert(kept.end(), r, r + 8);
        ++keptCount;
    }
    // left is set on every readable path; a Same result with left 0 means the list held no ranges.
    left = keptCount;
    // This runs only when a range went. data then shrinks by 8 bytes per dropped range, so
    // anything after the list moves forward.
    if (keptCount != n) {
        data.erase(data.begin() + std::ptrdiff_t(refsAt),
                   data.begin() + std::ptrdiff_t(refsAt + 8 * std::size_t(n)));
        data.insert(data.begin() + std::ptrdiff_t(refsAt), kept.begin(), kept.end());
        put16(data.data() + countAt, std::uint16_t(keptCount));
    }
    return changed ? Moved::Changed : Moved::Same;
}

// Where a DV record's parts lie: its two formulas and its ranges.
struct DvParts {
    // These are offsets into the DV data: f1 and f2 are where each formula's tokens start, cce1
    // and cce2 are their sizes, and refs is the position of the range count.
    std::size_t f1 = 0, cce1 = 0, f2 = 0, cce2 = 0, refs = 0;
};

// The size of the array constants that follow a formula's tokens (one set per array token).
std::optional<std::size_t> arraysSize(const unsigned char* t, std::size_t cce, const unsigned char* d,
                                      std::size_t at, std::size_t end) {
    // Walks the tokens only to find array tokens, each of which claims a block of values starting
    // at at in d, in token order. Returns the blocks' total size. It returns nullopt for an
    // unknown token, tokens that do not end exactly at cce, or a block that runs past end.
    const std::size_t start = at;
    std::size_t i = 0;
    while (i < cce) {
        const std::uint8_t ptg = t[i++];
        if (ptg < 0x20) {
            if (ptg == 0x17) {
                if (i + 2 > cce) return std::nullopt;
                i += 2 + std::size_t(t[i]) * ((t[i + 1] & 0x01) ? 2 : 1);
            } else if (ptg == 0x19) {
                if (i + 3 > cce) return std::nullopt;
                i += 3 + ((t[i] & 0x04) ? 2 * (std::size_t(le16(t + i + 1)) + 1) : 0);
            } else if (ptg == 0x01 || ptg == 0x02) {
                i += 4;
            } else if (ptg == 0x1C || ptg == 0x1D) {
                i += 1;
            } else if (ptg == 0x1E) {
                i += 2;
            } else if (ptg == 0x1F) {
                i += 8;
            } else if (ptg < 0x03 || ptg > 0x16) {
                return std::nullopt;
            }
            continue;
        }
        // Payload sizes of operand tokens, indexed by their low five bits and matching moveTokens;
        // 0 marks a base with no known size.
        static const std::uint8_t sizes[32] = {7, 2, 3, 4, 4, 8, 6, 6, 6, 2, 4, 8,  4, 8,  2, 2,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 10, 6, 10, 0, 0};
        const std::uint8_t base = ptg & 0x1F;
        if (sizes[base] == 0) return std::nullopt;
        i += sizes[base];
        if (base != 0) continue;
        // An array: columns less one, rows less one, then its values.
        if (at + 3 > end) return std::nullopt;
        // A byte of columns less one and a word of rows less one: d[at] = 1 and a word of 0 give 2
        // × 1 = 2 values.
        const std::size_t values = (std::size_t(d[at]) + 1) * (std::size_t(le16(d + at + 1)) + 1);
        at += 3;
        for (std::size_t k = 0; k < values; ++k) {
            if (at + 1 > end) return std::nullopt;
            // A value of type 0x02 carries a two-byte character count and an option byte whose bit
            // 0 doubles the character size. Every other value takes 9 bytes, so two numbers make a
            // block of 3 + 18 = 21 bytes.
            if (d[at] == 0x02) {
                if (at + 4 > end) return std::nullopt;
                at += 4 + std::size_t(le16(d + at + 1)) * ((d[at + 3] & 0x01) ? 2 : 1);
            } else {
                at += 9;
            }
        }
        if (at > end) return std::nullopt;
    }
    // A text or attribute that carried i past cce.
    if (i != cce) return std::nullopt;
    return at - start;
}

// Its four texts have an option byte; Gnumeric leaves it out of an empty text, so both readings
// are tried until the ranges end the record. Array constants follow a formula's tokens.
bool parseDv(const std::vector<unsigned char>& d, DvParts& out) {
    // Bit k of emptyHasFlags says whether the k-th text, when empty, has its option byte. A value
    // of 0 treats every empty text as 2 bytes, and 5 makes the first and third 3 bytes. The first
    // of the 16 readings whose range list ends exactly at the record's end wins.
    for (int emptyHasFlags = 0; emptyHasFlags < 16; ++emptyHasFlags) {
        // The texts start 4 bytes into the data.
        std::size_t at = 4;
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            if (at + 2 > d.size()) {
                ok = false;
                break;
            }
            const std::size_t cch = le16(d.data() + at);
            if (cch == 0 && !(emptyHasFlags & (1 << k))) {
                at += 2;
                continue;
            }
            // A text with an option byte is laid out as count, option, then the characters, which
            // take two bytes each when bit 0 is set.
            if (at + 3 > d.size())
                ok = false;
            else
                at += 3 + cch * ((d[at + 2] & 0x01) ? 2 : 1);
        }
        if (!ok || at + 4 > d.size()) continue;
        DvParts p;
        // Each formula has a two-byte token size and two more bytes, then its tokens and any array
        // values.
        p.cce1 = le16(d.data() + at);
        p.f1 = at + 4;
        if (p.f1 + p.cce1 > d.size()) continue;
        const auto extra1 = arraysSize(d.data() + p.f1, p.cce1, d.data(), p.f1 + p.cce1, d.size());
        if (!extra1) continue;
        at = p.f1 + p.cce1 + *extra1;
        if (at + 4 > d.size()) continue;
        p.cce2 = le16(d.data() + at);
        p.f2 = at + 4;
        if (p.f2 + p.cce2 > d.size()) continue;
        const auto extra2 = arraysSize(d.data() + p.f2, p.cce2, d.data(), p.f2 + p.cce2, d.size());
        if (!extra2) continue;
        p.refs = p.f2 + p.cce2 + *extra2;
        // This exactness test is what tells a right reading from a wrong one: the count plus 8
        // bytes per range must fill the record.
        if (p.refs + 2 <= d.size() && p.refs + 2 + 8 * std::size_t(le16(d.data() + p.refs)) == d.size()) {
            out = p;
            return true;
        }
    }
    return false;
}

// The tokens of a shared formula as a cell's own: offsets from the cell become rows and columns.
std::optional<std::vector<unsigned char>> ownTokens(std::vector<unsigned char> t, int row, int col) {
    std::size_t i = 0;
    // at holds a row word, then a column word. Bit 15 of the column word turns the row word from a
    // signed offset into row + offset, and bit 14 does the same for the low column byte, keeping
    // the flag bits. At cell (10, 3), a row offset of 0xFFFF (-1) gives 9 and a column offset of 2
    // gives 5.
    auto fix = [&](unsigned char* at) {
        std::uint16_t c = le16(at + 2);
        if (c & 0x8000) put16(at, std::uint16_t(row + std::int16_t(le16(at))));
        if (c & 0x4000) c = std::uint16_t((c & 0xFF00) | std::uint8_t(col + std::int8_t(c & 0xFF)));
        put16(at + 2, c);
    };
    while (i < t.size()) {
        const std::uint8_t ptg = t[i];
        // Only operand tokens are folded to their base.
        const std::uint8_t base = ptg < 0x20 ? ptg : std::uint8_t((ptg & 0x1F) | 0x20);
        ++i;
        switch (base) {
        case 0x17:
            if (i + 2 > t.size()) return std::nullopt;
            i += 2 + std::size_t(t[i]) * ((t[i + 1] & 0x01) ? 2 : 1);
            break;
        case 0x19: {
            if (i + 3 > t.size()) return std::nullopt;
            const bool choose = t[i] & 0x04;
            const std::size_t w = le16(t.data() + i + 1);
            i += 3 + (choose ? 2 * (w + 1) : 0);
            break;
        }
        case 0x1C:
        case 0x1D:
            i += 1;
            break;
        case 0x1E:
        case 0x21:
        case 0x29:
            i += 2;
            break;
        case 0x1F:
            i += 8;
            break;
        case 0x20:
            i += 7;
            break;
        case 0x22:
            i += 3;
            break;
        case 0x23:
        case 0x24:
        case 0x2A:
            i += 4;
            break;
        case 0x25:
        case 0x2B:
            i += 8;
            break;
        case 0x26:
        case 0x27:
        case 0x28:
        case 0x39:
        case 0x3C:
            i += 6;
            break;
        case 0x3D:
            i += 10;
            break;
        case 0x2C: // RefN: the cell's own Ref
            if (i + 4 > t.size()) return std::nullopt;
            fix(t.data() + i);
            // RefN becomes Ref and keeps the same bits 0x60, so 0x4C becomes 0x44.
            t[i - 1] = std::uint8_t((ptg & 0x60) | 0x04);
            i += 4;
            break;
        case 0x2D: // AreaN: the cell's own Area
            if (i + 8 > t.size()) return std::nullopt;
            {
                unsigned char* a = t.data() + i;
                // fix expects a row word followed by its column word, but an area stores both rows
                // before both columns. Each corner is therefore gathered, fixed and scattered
                // back.
                unsigned char first[4] = {a[0], a[1], a[4], a[5]}, last[4] = {a[2], a[3], a[6], a[7]};
                fix(first);
                fix(last);
                a[0] = first[0], a[1] = first[1], a[4] = first[2], a[5] = first[3];
                a[2] = last[0], a[3] = last[1], a[6] = last[2], a[7] = last[3];
            }
            t[i - 1] = std::uint8_t((ptg & 0x60) | 0x05);
            i += 8;
            break;
        case 0x3A:
        case 0x3B: {
            // 3-D references in shared formulas give relative rows as offsets too.
            const std::size_t n = base == 0x3A ? 6 : 10;
            if (i + n > t.size()) return std::nullopt;
            // The token type is kept; only the reference after the two-byte index is rebuilt,
            // whatever sheet it names.
            if (base == 0x3A) {
                fix(t.data() + i + 2);
            } else {
                unsigned char* a = t.data() + i + 2;
                unsigned char first[4] = {a[0], a[1], a[4], a[5]}, last[4] = {a[2], a[3], a[6], a[7]};
                fix(first);
                fix(last);
                a[0] = first[0], a[1] = first[1], a[4] = first[2], a[5] = first[3];
                a[2] = last[0], a[3] = last[1], a[6] = last[2], a[7] = last[3];
            }
            i += n;
            break;
        }
        default:
            if (base >= 0x03 && base <= 0x16) break;
            return std::nullopt;
        }
    }
    // A text or attribute that ran past the end.
    if (i != t.size()) return std::nullopt;
    return t;
}

// What a shared-feature record marks, by its kind.
QString featureName(const std::vector<unsigned char>& d) {
    // The kind word lies 12 bytes into the data; a shorter record or an unlisted kind gets the
    // generic name.
    switch (d.size() >= 14 ? le16(d.data() + 12) : 0) {
    case 2:
        return QStringLiteral("protected range");
    case 3:
        return QStringLiteral("range of ignored errors");
    case 4:
        return QStringLiteral("smart tag");
    default:
        return QStringLiteral("sheet feature");
    }
}

} // namespace

// Replaces a formula cell with a constant cell holding the formula's cached result. The formula's
// bytes stay in the sheet's formula store, and only the cell changes.
void RowShifter::keepResult(Sheet& sheet, Sheet::Cell& c, const Sheet::Formula& f) {
    switch (f.type) {
    case CellType::Text:
        c.kind = Sheet::Kind::Text, c.v = f.str;
        break;
    case CellType::Number: {
        std::uint32_t rk;
        // A number that encodeRk accepts is stored in the cell itself. Otherwise it is appended to
        // numbers_ and the cell keeps its index; with 3 numbers already stored, the new one gets
        // index 3.
        if (biff::encodeRk(f.number, rk)) {
            c.kind = Sheet::Kind::Rk, c.v = rk;
        } else {
            c.kind = Sheet::Kind::Double, c.v = std::uint32_t(sheet.numbers_.size());
            sheet.numbers_.push_back(f.number);
        }
        break;
    }
    case CellType::Boolean:
        // Any non-zero cached number counts as true.
        c.kind = Sheet::Kind::Boolean, c.v = f.number != 0;
        break;
    case CellType::Error:
        c.kind = Sheet::Kind::Error, c.v = f.errorCode;
        break;
    case CellType::Empty:
        c.kind = Sheet::Kind::Blank, c.v = 0;
        break;
    }
}

// Gives every cell of a shared formula its own tokens at its present row and column, then strips
// the SHRFMLA records, so that shift can move each cell's references alone. Formulas that cannot
// be rewritten keep their cached values. Nothing changes when the sheet holds no shared formulas.
void RowShifter::prepare(Sheet& sheet, int row, int delta) {
    WorkbookGlobals& g = *sheet.globals_;
    auto& formulas = sheet.formulas_;
    auto& bytes = sheet.formulaBytes_;
    // The shared formulas of the sheet's cells, by the cell that holds them.
    struct Shared {
        int firstRow, lastRow, firstCol, lastCol;
        std::vector<unsigned char> rgce, rgcb;
    };
    std::map<std::pair<int, int>, Shared> shared;
    std::vector<std::uint32_t> live;
    // Records each live formula's position from the cell that holds it, because shared formulas
    // are keyed below by their host's position. Formulas that no cell holds are left out of live.
    for (std::size_t r = 0; r < sheet.rows_.size(); ++r)
        for (const Sheet::Cell& c : sheet.rows_[r].cells)
            if (c.kind == Sheet::Kind::Formula) {
                Sheet::Formula& f = formulas[c.v];
                f.row = std::uint16_t(r);
                f.col = c.col;
                live.push_back(c.v);
            }
    // Scans each live formula's tail, the records stored after it, for SHRFMLA records; the scan
    // ends once a record steps past the tail.
    for (std::uint32_t i : live) {
        const Sheet::Formula& f = formulas[i];
        std::size_t at = f.tail;
        const std::size_t end = std::size_t(f.tail) + f.tailSize;
        while (at + 4 <= end) {
            const std::uint16_t code = le16(bytes.data() + at);
            const std::size_t len = le16(bytes.data() + at + 2);
            // SHRFMLA data holds the first and last row as words, the first and last column as
            // bytes, the token size at 8 and the tokens from 10. Whatever follows the tokens is
            // kept as rgcb.
            if (code == rec::kShrFmla && at + 4 + len <= end && len >= 10) {
                const unsigned char* d = bytes.data() + at + 4;
                const std::size_t cce = le16(d + 8);
                if (10 + cce <= len)
                    shared[{f.row, f.col}] = Shared{
                        le16(d), le16(d + 2), d[4], d[5], {d + 10, d + 10 + cce}, {d + 10 + cce, d + len}};
            }
            at += 4 + len;
        }
    }
    if (shared.empty()) return;
    // Each cell of a shared formula gets the tokens as its own, at its place before the move.
    const QString where = QStringLiteral("sheet \"%1\"").arg(sheet.name_);
    const QString action = delta > 0 ? QStringLiteral("a row inserted at row %1").arg(row + 1)
                                     : QStringLiteral("row %1 deleted").arg(row + 1);
    for (std::size_t r = 0; r < sheet.rows_.size(); ++r)
        for (Sheet::Cell& c : sheet.rows_[r].cells) {
            if (c.kind != Sheet::Kind::Formula) continue;
            Sheet::Formula& f = formulas[c.v];
            const unsigned char* b = bytes.data() + f.bytes;
            // The formula of a shared formula's cell is a lone 5-byte token 0x01 whose payload
            // names the host cell at bytes 9 and 11. The token size sits at 6 and the tokens start
            // at 8.
            if (f.size < 13 || le16(b + 6) != 5 || b[8] != 0x01) continue;
            auto it = shared.find({le16(b + 9), le16(b + 11)});
            if (it == shared.end()) continue; // an array formula's cell
            // The tokens are made the cell's own at its row before the move, so the shift that
            // follows treats them like those of any other cell.
            const auto own = ownTokens(it->second.rgce, int(r), c.col);
            if (!own) {
                // keepResult gets a copy of the formula.
                keepResult(sheet, c, Sheet::Formula(f));
                g.addLoss(
                    QStringLiteral("%1: the formula in cell %2 has parts that cannot be read (%3); it keeps "
                                   "its last result as a value")
                        .arg(where, cellName(int(r), c.col), action));
                continue;
            }
            // The new formula consists of the first six bytes, with flag 0x0008 cleared in the
            // first word, then the new token size, the tokens and the shared record's trailing
            // data. It is appended to the store and f points to it; the old bytes stay but f no
            // longer refers to them.
            std::vector<unsigned char> nb(b, b + 6);
            put16(nb.data(), std::uint16_t(le16(nb.data()) & ~0x0008)); // no longer shared
            nb.push_back(std::uint8_t(own->size() & 0xFF));
            nb.push_back(std::uint8_t(own->size() >> 8));
            nb.insert(nb.end(), own->begin(), own->end());
            nb.insert(nb.end(), it->second.rgcb.begin(), it->second.rgcb.end());
            f.bytes = std::uint32_t(bytes.size());
            f.size = std::uint32_t(nb.size());
            bytes.insert(bytes.end(), nb.begin(), nb.end());
        }
    // No cell names the shared formulas any more.
    for (std::uint32_t i : live) {
        Sheet::Formula& f = formulas[i];
        std::size_t at = f.tail;
        const std::size_t end = std::size_t(f.tail) + f.tailSize;
        std::vector<unsigned char> rest;
        // The tail is rebuilt without SHRFMLA records, and a record longer than the tail is cut at
        // its end. A changed tail is appended rather than written in place, so the offsets other
        // formulas hold stay valid.
        while (at + 4 <= end) {
            const std::size_t len = le16(bytes.data() + at + 2);
            if (le16(bytes.data() + at) != rec::kShrFmla)
                rest.insert(rest.end(), bytes.data() + at, bytes.data() + std::min(end, at + 4 + len));
            at += 4 + len;
        }
        if (rest.size() != f.tailSize) {
            f.tail = std::uint32_t(bytes.size());
            f.tailSize = std::uint32_t(rest.size());
            bytes.insert(bytes.end(), rest.begin(), rest.end());
        }
    }
}

// Moves every reference to the sheet's rows after a row is inserted at row (delta +1) or deleted
// (delta -1). This covers the sheet's formulas and their array and table records, 3-D references
// from other sheets, defined names and chart ranges. It also covers the sheet's notes, links,
// conditional formats, validations, page breaks, features and drawing anchors. Whatever cannot
// follow is dropped or turned into a value and reported through addLoss.
void RowShifter::shift(Sheet& sheet, int row, int delta) {
    WorkbookGlobals& g = *sheet.globals_;
    if (!g.sheets) return;
    std::deque<Sheet>& sheets = *g.sheets;
    int sheetIndex = -1;
    // The sheet is found by its address in the deque, then its tab by the tab's sheet index. A
    // sheet with no tab is left alone.
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (&sheets[i] == &sheet) sheetIndex = int(i);
    int tab = -1;
    for (std::size_t t = 0; t < g.tabs.size(); ++t)
        if (g.tabs[t].sheet == sheetIndex) tab = int(t);
    if (tab < 0) return;
    // EXTERNSHEET entries are resolved once here, and every later step shares cx.
    Context cx{tab, row, delta, externSheetTabs(g)};
    const QString where = QStringLiteral("sheet \"%1\"").arg(sheet.name_);
    const QString action = delta > 0 ? QStringLiteral("a row inserted at row %1").arg(row + 1)
                                     : QStringLiteral("row %1 deleted").arg(row + 1);

    auto& formulas = sheet.formulas_;
    auto& bytes = sheet.formulaBytes_;
    // Copies the formula before the cell is overwritten; the message names the formula's recorded
    // row and column.
    auto toValue = [&](Sheet::Cell& c, const QString& why) {
        const Sheet::Formula f = formulas[c.v];
        keepResult(sheet, c, f);
        g.addLoss(QStringLiteral("%1: the formula in cell %2 %3 (%4); it keeps its last result as a value")
                      .arg(where, cellName(f.row, f.col), why, action));
    };
    // Positions are refreshed from the cells first, so toValue and the messages name the right
    // cells.
    for (std::size_t r = 0; r < sheet.rows_.size(); ++r)
        for (const Sheet::Cell& c : sheet.rows_[r].cells)
            if (c.kind == Sheet::Kind::Formula) {
                formulas[c.v].row = std::uint16_t(r);
                formulas[c.v].col = c.col;
            }

    // Array formulas and tables: their ranges move, unless the rows move inside them.
    for (Sheet::Formula& f : formulas) {
        // Walks every formula, whether a cell holds it or not. An ARRAY or TABLE record holds its
        // first and last row in its first two words. A group that the rows cut, or that moveRows
        // pushes off, is marked with 0xFFFF over both rows. For rows 4..6, inserting at 4 moves
        // the group to 5..7, while inserting at 5 or deleting any of rows 4 to 6 cuts it.
        std::size_t at = f.tail;
        const std::size_t end = std::size_t(f.tail) + f.tailSize;
        while (at + 4 <= end) {
            const std::uint16_t code = le16(bytes.data() + at);
            const std::size_t len = le16(bytes.data() + at + 2);
            unsigned char* d = bytes.data() + at + 4;
            if ((code == rec::kArray || code == rec::kTable) && len >= 6) {
                int first = le16(d), last = le16(d + 2);
                const bool inside = delta > 0 ? (first < row && row <= last) : (first <= row && row <= last);
                if (!inside && moveRows(first, last, cx)) {
                    put16(d, std::uint16_t(first)), put16(d + 2, std::uint16_t(last));
                    // Array tokens have their size at 12 and start at 14. Unreadable tokens mark
                    // the group by setting its first byte to 0xFF after the new rows have been
                    // written.
                    if (code == rec::kArray && len >= 14 && 14 + std::size_t(le16(d + 12)) <= len &&
                        moveTokens(d + 14, le16(d + 12), tab, false, cx) == Moved::Unreadable)
                        d[0] = 0xFF; // marks it for the cells below
                    if (code == rec::kTable && len >= 16) {
                        // The input cells of a table.
                        for (std::size_t off : {8, 12}) {
                            int rw = le16(d + off);
                            if (rw != 0xFFFF && moveRow(rw, cx)) put16(d + off, std::uint16_t(rw));
                        }
                    }
                } else {
                    put16(d, 0xFFFF), put16(d + 2, 0xFFFF); // marks it for the cells below
                }
            }
            at += 4 + len;
        }
    }
    // Every formula's references; cells of a broken array or table keep their results.
    auto brokenGroup = [&](const unsigned char* b) {
        // Returns true when a cell whose formula is a lone 0x01 or 0x02 token must lose it. That
        // happens when the host row is deleted, when no formula sits at the host's moved position,
        // or when the host tail's first ARRAY or TABLE record is missing or marked. A cell that
        // still names a SHRFMLA host, as when prepare has not run, finds no such record and is
        // turned into a value too.
        int hostRow = le16(b + 9);
        const int hostCol = le16(b + 11);
        if (!moveRow(hostRow, cx)) return true;
        const Sheet::Cell* host = sheet.cell(hostRow, hostCol);
        if (!host || host->kind != Sheet::Kind::Formula) return true;
        const Sheet::Formula& h = formulas[host->v];
        std::size_t at = h.tail;
        const std::size_t end = std::size_t(h.tail) + h.tailSize;
        while (at + 4 <= end) {
            const std::uint16_t code = le16(bytes.data() + at);
            const std::size_t len = le16(bytes.data() + at + 2);
            if ((code == rec::kArray || code == rec::kTable) && len >= 6)
                return le16(bytes.data() + at + 4) == 0xFFFF || bytes[at + 4] == 0xFF;
            at += 4 + len;
        }
        return true;
    };
    for (std::size_t r = 0; r < sheet.rows_.size(); ++r)
        for (Sheet::Cell& c : sheet.rows_[r].cells) {
            if (c.kind != Sheet::Kind::Formula) continue;
            Sheet::Formula& f = formulas[c.v];
            unsigned char* b = bytes.data() + f.bytes;
            const std::uint32_t cce = le16(b + 6);
            // cce 5 is the token byte plus its 4-byte position.
            if (cce == 5 && (b[8] == 0x01 || b[8] == 0x02) && brokenGroup(b)) {
                toValue(c, QStringLiteral("belongs to an array or table that the rows cut"));
                continue;
            }
            // Every other formula moves its tokens. An Unreadable walk turns the cell into a
            // value, since its bytes may already be partly rewritten.
            if (moveTokens(b + 8, cce, tab, false, cx) == Moved::Unreadable)
                toValue(c, QStringLiteral("has parts that cannot be read"));
        }
    // Their cells and their tails are settled; drop what no cell holds any more.
    for (std::size_t r = 0; r < sheet.rows_.size(); ++r)
        for (const Sheet::Cell& c : sheet.rows_[r].cells)
            if (c.kind == Sheet::Kind::Formula) formulas[c.v].row = std::uint16_t(r);
    // Tail records carrying either mark, 0xFFFF as the first data word or 0xFF as the first byte,
    // are left out. A shortened tail is appended as a new copy, as in prepare.
    for (Sheet::Formula& f : formulas) {
        std::size_t at = f.tail;
        const std::size_t end = std::size_t(f.tail) + f.tailSize;
        std::vector<unsigned char> rest;
        while (at + 4 <= end) {
            const std::size_t len = le16(bytes.data() + at + 2);
            const bool broken = le16(bytes.data() + at + 4) == 0xFFFF || bytes[at + 4] == 0xFF;
            if (!broken)
                rest.insert(rest.end(), bytes.data() + at, bytes.data() + std::min(end, at + 4 + len));
            at += 4 + len;
        }
        if (rest.size() != f.tailSize) {
            f.tail = std::uint32_t(bytes.size());
            f.tailSize = std::uint32_t(rest.size());
            bytes.insert(bytes.end(), rest.begin(), rest.end());
        }
    }

    // 3-D references to the sheet from the other sheets' formulas.
    for (std::size_t t = 0; t < g.tabs.size(); ++t) {
        // Other sheets' formulas use their own tab t as hostTab, so their 2-D references never
        // match cx.tab. Only 3-D references through EXTERNSHEET entries that map to this tab move.
        const int si = g.tabs[t].sheet;
        if (si < 0 || si == sheetIndex) continue;
        Sheet& other = sheets[std::size_t(si)];
        for (std::size_t r = 0; r < other.rows_.size(); ++r)
            for (Sheet::Cell& c : other.rows_[r].cells) {
                if (c.kind != Sheet::Kind::Formula) continue;
                Sheet::Formula& f = other.formulas_[c.v];
                unsigned char* b = other.formulaBytes_.data() + f.bytes;
                // Skips formulas whose stored size cannot hold the token size word and the tokens
                // it counts.
                if (f.size < 8 || 8 + std::size_t(le16(b + 6)) > f.size) continue;
                // An unreadable formula keeps its tokens, and only a message is recorded.
                if (moveTokens(b + 8, le16(b + 6), int(t), false, cx) == Moved::Unreadable)
                    g.addLoss(
                        QStringLiteral("sheet \"%1\": the formula in cell %2 has parts that cannot be read; "
                                       "its references to sheet \"%3\" did not follow %4")
                            .arg(other.name_, cellName(int(r), c.col), sheet.name_, action));
            }
        // Their shared formulas give 3-D rows as offsets where relative.
        for (Sheet::Formula& f : other.formulas_) {
            std::size_t at = f.tail;
            const std::size_t end = std::size_t(f.tail) + f.tailSize;
            while (at + 4 <= end) {
                const std::uint16_t code = le16(other.formulaBytes_.data() + at);
                const std::size_t len = le16(other.formulaBytes_.data() + at + 2);
                unsigned char* d = other.formulaBytes_.data() + at + 4;
                // SHRFMLA tokens at 10 are moved with offsets true, which leaves relative rows
                // alone; ARRAY tokens at 14 move like a cell's. Both results are ignored.
                if (code == rec::kShrFmla && len >= 10 && 10 + std::size_t(le16(d + 8)) <= len)
                    moveTokens(d + 10, le16(d + 8), int(t), true, cx);
                else if (code == rec::kArray && len >= 14 && 14 + std::size_t(le16(d + 12)) <= len)
                    moveTokens(d + 14, le16(d + 12), int(t), false, cx);
                at += 4 + len;
            }
        }
    }

    // Defined names (print ranges, the filter's range, the user's names).
    for (GlobalRecord& gr : g.records) {
        // NAME data holds the flags at 0 (0x0020 marks a built-in), the text length at 3, the
        // token size at 4 and an option byte at 14. The text starts at 15, two bytes per character
        // when bit 0 of the option is set, and the tokens follow it. Five one-byte characters put
        // the tokens at 20.
        if (gr.kind != GlobalRecord::Kind::Raw || rawCodeOf(gr.bytes) != rec::kName) continue;
        JoinedRecord j = JoinedRecord::from(gr.bytes);
        auto& d = j.data;
        if (d.size() < 15) continue;
        const std::size_t cch = d[3], cce = le16(d.data() + 4);
        const std::size_t rgce = 15 + cch * ((d[14] & 0x01) ? 2 : 1);
        QString name;
        for (std::size_t k = 0; k < cch && 15 + k < d.size(); ++k)
            name += (d[14] & 0x01) ? QChar(le16(d.data() + 15 + 2 * k)) : QChar(d[15 + k]);
        // A built-in name's single character is an index into this table: 6 gives Print_Area, and
        // anything past the 14 entries gets a generic label.
        if (le16(d.data()) & 0x0020) {
            static const char* const builtin[] = {
                "Consolidate_Area", "Auto_Open",       "Auto_Close",   "Extract",        "Database",
                "Criteria",         "Print_Area",      "Print_Titles", "Recorder",       "Data_Form",
                "Auto_Activate",    "Auto_Deactivate", "Sheet_Title",  "_FilterDatabase"};
            const int code = d.size() > 15 ? d[15] : -1;
            name = code >= 0 && code < 14 ? QLatin1String(builtin[code]) : QStringLiteral("built-in name");
        }
        // Records whose tokens run past the data are skipped without a message.
        if (rgce + cce > d.size()) continue;
        // A name's relative rows are offsets from the cell that uses it, and stay; built-in
        // names (print ranges, the filter's range) count them from the sheet's first cell,
        // which makes them rows like any other.
        const bool builtinName = le16(d.data()) & 0x0020;
        // hostTab is -1, so a name's 2-D references are not moved; only 3-D references that map to
        // this tab move.
        const Moved m = moveTokens(d.data() + rgce, std::uint32_t(cce), -1, !builtinName, cx);
        // Only a change rewrites the stored record.
        if (m == Moved::Changed) gr.bytes = j.toRaw();
        if (m == Moved::Unreadable)
            g.addLoss(
                QStringLiteral("the name \"%1\" has parts that cannot be read; it did not follow %2 in %3")
                    .arg(name, action, where));
    }

    // Chart ranges: in embedded charts and in chart sheets.
    auto moveChart = [&](QByteArray& raw) {
        // In a chart range record the token size is at 6 and the tokens start at 8. hostTab is -1,
        // so only 3-D references move, and an unreadable range is left without a message.
        if (rawCodeOf(raw) != rec::kChartBrai) return;
        JoinedRecord j = JoinedRecord::from(raw);
        if (j.data.size() < 8 || 8 + std::size_t(le16(j.data.data() + 6)) > j.data.size()) return;
        if (moveTokens(j.data.data() + 8, le16(j.data.data() + 6), -1, false, cx) == Moved::Changed)
            raw = j.toRaw();
    };
    // The records of every tab are handled first, then the nested items of every sheet.
    for (Tab& t : g.tabs)
        for (QByteArray& r : t.records)
            moveChart(r);
    for (Sheet& s : sheets)
        for (Sheet::Item& it : s.items_)
            if (it.nested) moveChart(it.bytes);

    // The sheet's own records that name its cells.
    auto& items = sheet.items_;
    // Object ids of deleted notes; their boxes are removed from the drawing after the items are
    // compacted.
    std::vector<std::uint16_t> deletedNotes;
    bool boxUnknown = false; // a deleted note too short to name its box
    bool unmoved = false;
    // The drop flags index items as they stand now. Records are only marked during the loop and
    // are removed together after it.
    std::vector<bool> drop(items.size(), false);
    int dvGone = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Sheet::Item& it = items[i];
        if (it.kind != Sheet::Item::Kind::Raw || it.nested) continue;
        const std::uint16_t code = rawCodeOf(it.bytes);
        switch (code) {
        case rec::kNote: {
            // A short note (a writer's short form, or damage) still begins with its row and column;
            // only its object, the box, needs the full record.
            JoinedRecord j = JoinedRecord::from(it.bytes);
            // Note data holds the row at 0, the column at 2 and the OBJ id at 6.
            auto& d = j.data;
            if (d.size() < 2) {
                drop[i] = true;
                g.addLoss(QStringLiteral("%1: a damaged note was removed (%2)").arg(where, action));
                break;
            }
            int rw = le16(d.data());
            if (!moveRow(rw, cx)) {
                drop[i] = true;
                if (d.size() >= 8)
                    deletedNotes.push_back(le16(d.data() + 6));
                else
                    boxUnknown = true;
                g.addLoss(d.size() >= 4 ? QStringLiteral("%1: the note on cell %2 was removed with its row")
                                              .arg(where, cellName(le16(d.data()), le16(d.data() + 2)))
                                        : QStringLiteral("%1: a note on row %2 was removed with its row")
                                              .arg(where)
                                              .arg(le16(d.data()) + 1));
            } else if (rw != le16(d.data())) {
                put16(d.data(), std::uint16_t(rw));
                it.bytes = j.toRaw();
            }
            break;
        }
        case rec::kHLink:
        case rec::kHLinkTooltip: {
            // A short link still begins with its rows (a writer's short form may hold the first only).
            JoinedRecord j = JoinedRecord::from(it.bytes);
            auto& d = j.data;
            // HLINK keeps its rows at 0 and 2 and its first column at 4, while HLINKTOOLTIP has
            // its rows two bytes later. A removed tooltip gets no message.
            const std::size_t at = code == rec::kHLink ? 0 : 2;
            if (d.size() < at + 2) {
                drop[i] = true;
                g.addLoss(QStringLiteral("%1: a damaged web link was removed (%2)").arg(where, action));
                break;
            }
            // When only the first row is present, last copies it and only the first row is written
            // back.
            const bool both = d.size() >= at + 4;
            int first = le16(d.data() + at), last = both ? le16(d.data() + at + 2) : first;
            if (!moveRows(first, last, cx)) {
                drop[i] = true;
                if (code == rec::kHLink)
                    g.addLoss(d.size() >= 6
                                  ? QStringLiteral("%1: the web link on cell %2 was removed with its row")
                                        .arg(where, cellName(le16(d.data()), le16(d.data() + 4)))
                                  : QStringLiteral("%1: a web link on row %2 was removed with its row")
                                        .arg(where)
                                        .arg(le16(d.data()) + 1));
            } else if (first != le16(d.data() + at) || (both && last != le16(d.data() + at + 2))) {
                put16(d.data() + at, std::uint16_t(first));
                if (both) put16(d.data() + at + 2, std::uint16_t(last));
                it.bytes = j.toRaw();
            }
            break;
        }
        case rec::kCondFmt: {
            JoinedRecord j = JoinedRecord::from(it.bytes);
            std::size_t left = 0;
            // CONDFMT data holds the rule count at 0, the bounding rows at 4 and 6, the range
            // count at 12 and the ranges from 14.
            const Moved refs = j.data.size() < 14 ? Moved::Unreadable : moveRefs(j.data, 12, 14, cx, left);
            // A Same result with no ranges left means the record had none to begin with.
            if (refs == Moved::Unreadable || (refs == Moved::Same && left == 0)) {
                // Without its ranges it cannot be placed; its rules follow it.
                drop[i] = true;
                // Every CF record directly after it goes too, whatever the rule count says.
                for (std::size_t k = i + 1; k < items.size() && items[k].kind == Sheet::Item::Kind::Raw &&
                                            !items[k].nested && rawCodeOf(items[k].bytes) == rec::kCf;
                     ++k)
                    drop[k] = true;
                g.addLoss(QStringLiteral("%1: a damaged conditional format was removed with its rules (%2)")
                              .arg(where, action));
                break;
            }
            const std::size_t rules = le16(j.data.data());
            const bool changed = refs == Moved::Changed;
            bool broken = false;
            // Its rules follow it; their formulas name cells too.
            std::vector<std::pair<std::size_t, QByteArray>> ruleBytes;
            // Handles up to the rule count of following CF records. Each has its token sizes at 2
            // and 4 and its two formulas at the end of its data; a 30-byte rule with sizes 7 and 0
            // has f1 at 23 and f2 at 30.
            for (std::size_t k = 1; k <= rules && i + k < items.size(); ++k) {
                Sheet::Item& cf = items[i + k];
                if (cf.kind != Sheet::Item::Kind::Raw || rawCodeOf(cf.bytes) != rec::kCf) break;
                JoinedRecord c = JoinedRecord::from(cf.bytes);
                if (c.data.size() < 6) {
                    broken = true;
                    break;
                }
                const std::size_t cce1 = le16(c.data.data() + 2), cce2 = le16(c.data.data() + 4);
                if (cce1 + cce2 + 6 > c.data.size()) {
                    broken = true;
                    break;
                }
                const std::size_t f2 = c.data.size() - cce2, f1 = f2 - cce1;
                const Moved a = moveTokens(c.data.data() + f1, std::uint32_t(cce1), tab, false, cx);
                const Moved b = moveTokens(c.data.data() + f2, std::uint32_t(cce2), tab, false, cx);
                if (a == Moved::Unreadable || b == Moved::Unreadable) {
                    broken = true;
                    break;
                }
                // Rewritten rules wait in ruleBytes and are stored only once the whole group is
                // known to stay.
                if (a == Moved::Changed || b == Moved::Changed) ruleBytes.push_back({i + k, c.toRaw()});
            }
            // Here, left 0 means the shift removed every range.
            if (broken || left == 0) {
                for (std::size_t k = 0; k <= rules && i + k < items.size(); ++k)
                    if (k == 0 || rawCodeOf(items[i + k].bytes) == rec::kCf) drop[i + k] = true;
                g.addLoss(
                    broken ? QStringLiteral("%1: a conditional format whose rules cannot be read was removed "
                                            "(%2)")
                                 .arg(where, action)
                           : QStringLiteral("%1: a conditional format was removed with its rows").arg(where));
                break;
            }
            for (auto& [k, raw] : ruleBytes)
                items[k].bytes = raw;
            if (changed) {
                // The bounding range: all ranges together.
                int top = kLastRow, bottom = 0;
                // The bounding rows become the smallest first row and the largest last row of the
                // kept ranges, so ranges 2..4 and 10..12 give 2 and 12. The columns are left as
                // they were.
                const std::size_t n = le16(j.data.data() + 12);
                for (std::size_t k = 0; k < n; ++k) {
                    top = std::min<int>(top, le16(j.data.data() + 14 + 8 * k));
                    bottom = std::max<int>(bottom, le16(j.data.data() + 16 + 8 * k));
                }
                put16(j.data.data() + 4, std::uint16_t(top));
                put16(j.data.data() + 6, std::uint16_t(bottom));
                it.bytes = j.toRaw();
            }
            break;
        }
        case rec::kDv: {
            JoinedRecord j = JoinedRecord::from(it.bytes);
            DvParts p;
            // parseDv finds the token and range offsets by trying every reading of the texts.
            if (!parseDv(j.data, p)) {
                // Its ranges cannot be found, so it cannot follow its cells.
                drop[i] = true;
                ++dvGone;
                g.addLoss(QStringLiteral("%1: a data validation that cannot be read was removed (%2)")
                              .arg(where, action));
                break;
            }
            const Moved a = moveTokens(j.data.data() + p.f1, std::uint32_t(p.cce1), tab, false, cx);
            const Moved b = moveTokens(j.data.data() + p.f2, std::uint32_t(p.cce2), tab, false, cx);
            std::size_t left = 0;
            const bool changed = moveRefs(j.data, p.refs, p.refs + 2, cx, left) == Moved::Changed;
            // dvGone counts removals so that the DVAL count can be lowered after the loop.
            if (a == Moved::Unreadable || b == Moved::Unreadable || left == 0) {
                drop[i] = true;
                ++dvGone;
                g.addLoss(left == 0
                              ? QStringLiteral("%1: a data validation was removed with its rows").arg(where)
                              : QStringLiteral("%1: a data validation whose formula cannot be read was "
                                               "removed (%2)")
                                    .arg(where, action));
            } else if (changed || a == Moved::Changed || b == Moved::Changed) {
                it.bytes = j.toRaw();
            }
            break;
        }
        case rec::kHorizontalPageBreaks: {
            JoinedRecord j = JoinedRecord::from(it.bytes);
            if (j.data.size() < 2) break;
            const std::size_t n = le16(j.data.data());
            bool changed = false;
            for (std::size_t k = 0; k < n && 2 + 6 * (k + 1) <= j.data.size(); ++k) {
                unsigned char* b = j.data.data() + 2 + 6 * k;
                int rw = le16(b);
                // Page break data is a count followed by 6-byte entries with the row first. As
                // with anchors, a break on a deleted row stays, rows below it pull up, and on
                // insert rows cap at kLastRow.
                if (cx.delta > 0 ? rw >= row : rw > row) rw = std::min(rw + cx.delta, kLastRow);
                if (rw != le16(b)) put16(b, std::uint16_t(rw)), changed = true;
            }
            if (changed) it.bytes = j.toRaw();
            break;
        }
        case rec::kFeat: {
            JoinedRecord j = JoinedRecord::from(it.bytes);
            std::size_t left = 0;
            // FEAT data holds the range count at 19 and the ranges from 27. A feature that had no
            // ranges to begin with (Same, none left) is kept.
            const Moved m = j.data.size() < 27 ? Moved::Unreadable : moveRefs(j.data, 19, 27, cx, left);
            if (m == Moved::Unreadable) {
                drop[i] = true;
                g.addLoss(QStringLiteral("%1: a damaged %2 was removed (%3)")
                              .arg(where, featureName(j.data), action));
            } else if (m == Moved::Changed && left == 0) {
                drop[i] = true;
                g.addLoss(
                    QStringLiteral("%1: a %2 was removed with its rows").arg(where, featureName(j.data)));
            } else if (m == Moved::Changed) {
                it.bytes = j.toRaw();
            }
            break;
        }
        // These records also name cells but are not moved; one message covers them all.
        case 0x00AE: // SCENMAN
        case 0x00AF: // SCENARIO
        case 0x00B0: // SXVIEW: a pivot table's place
        case 0x015F: // LABELRANGES
        case 0x0871: // FEAT11
        case 0x0872: // FEAT12
        case 0x0877: // LIST12
        case 0x0879: // CONDFMT12
        case 0x087A: // CF12
        case 0x087B: // CFEX
            unmoved = true;
            break;
        default:
            break;
        }
    }
    // The first DVAL's count, a 32-bit value at 14, drops by the number of removed DVs but not
    // below 0, and the DVAL goes when the count reaches 0. A DVAL shorter than 18 bytes is left as
    // it is.
    if (dvGone) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].kind == Sheet::Item::Kind::Raw && !items[i].nested &&
                rawCodeOf(items[i].bytes) == rec::kDval) {
                JoinedRecord j = JoinedRecord::from(items[i].bytes);
                if (j.data.size() < 18) break;
                const std::uint32_t n = le32(j.data.data() + 14);
                const std::uint32_t now = n > std::uint32_t(dvGone) ? n - std::uint32_t(dvGone) : 0;
                biff::put32(j.data.data() + 14, now);
                if (now == 0)
                    drop[i] = true;
                else
                    items[i].bytes = j.toRaw();
                break;
            }
    }
    if (unmoved)
        g.addLoss(
            QStringLiteral("%1: its scenarios, pivot tables, tables or newer conditional formats stay where "
                           "they were (%2)")
                .arg(where, action));
    {
        // Dropped records are removed before the drawing is read, because Drawing indexes the
        // items afresh.
        std::vector<Sheet::Item> kept;
        kept.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!drop[i]) kept.push_back(std::move(items[i]));
        items = std::move(kept);
    }

    // The drawing: shapes anchored to cells move; a deleted note's box goes with it.
    {
        // A single pass moves every anchor.
        Drawing drawing(items);
        if (!drawing.empty()) drawing.moveAnchors(cx);
    }
    // Each note gets a fresh Drawing, because removeShape changes the item list and leaves its own
    // offsets stale.
    for (std::uint16_t id : deletedNotes) {
        Drawing drawing(items);
        if (!drawing.removeShape(id))
            g.addLoss(QStringLiteral("%1: the box of a removed note stays in the drawing").arg(where));
    }
    // A note too short to give its id leaves its box unknown. This is reported only when a drawing
    // remains.
    if (boxUnknown && !Drawing(items).empty())
        g.addLoss(QStringLiteral("%1: the box of a removed note stays in the drawing").arg(where));
}

} // namespace xls::detail
