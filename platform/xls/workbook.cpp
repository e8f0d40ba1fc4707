// The workbook and sheet model: cells in memory, their display, edits, load and save.
#include "platform/xls/workbook.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include <unistd.h>

#include "platform/files/files.h"
#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/container.h"

namespace xls {

namespace {

// Throws out_of_range for any cell outside rows 0..kMaxRows-1 and columns 0..kMaxCols-1, so
// callers that write never grow past the sheet's limits.
void checkCell(int row, int col) {
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(col) +
                                ") lies outside the sheet");
}

void checkRow(int row) {
    if (row < 0 || row >= kMaxRows)
        throw std::out_of_range("row " + std::to_string(row) + " lies outside the sheet");
}

// Codes that are not listed fall back to the same text as 0x2A.
QString errorText(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#N/A");
    }
}

// The width of a text in 1/256 of a digit's width, estimated from the kind of its characters.
int textWidth(const QString& text) {
    // Each line is measured on its own and the widest one wins. Example: "ab\nWWW" gives 512 for
    // the first line and 3*384 = 1152 for the second, so 1152.
    int best = 0, cur = 0;
    for (QChar c : text) {
        if (c == u'\n') {
            best = std::max(best, cur);
            cur = 0;
            continue;
        }
        const char16_t u = c.unicode();
        int w = 256;
        // The narrow and wide sets are tested before isUpper, so 'I' counts 128 and 'M' 384 rather
        // than 300.
        if (QStringView(u"iljtfrI.,:;'!|() ").contains(c))
            w = 128;
        else if (QStringView(u"mwMW@%").contains(c))
            w = 384;
        else if (c.isUpper())
            w = 300;
        else if (u >= 0x1100 &&
                 (c.script() == QChar::Script_Han || c.script() == QChar::Script_Hangul ||
                  c.script() == QChar::Script_Hiragana || c.script() == QChar::Script_Katakana))
            w = 512;
        cur += w;
    }
    return std::max(best, cur);
}

// Accepts only an optional sign followed by 1 to 15 ASCII digits, a range that toLongLong and a
// double both hold exactly. For example, "-007" gives -7, while "1.5", "1e3", "+" and a 16-digit
// text are refused.
bool wholeNumber(const QString& text, double& value) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    const qsizetype digits = text.size() - i;
    if (digits < 1 || digits > 15) return false;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9') return false;
    bool ok = false;
    value = double(text.toLongLong(&ok));
    return ok;
}

} // namespace

// ---- Sheet

Sheet::Cells::Cells(const Cells& o) {
    // The copy always owns its storage, sized to exactly n_ cells, even when the source's cells
    // were lent from a sheet block. The cells are copied bitwise.
    if (o.n_ == 0) return;
    p_ = static_cast<Cell*>(::operator new(o.n_ * sizeof(Cell)));
    std::memcpy(static_cast<void*>(p_), o.p_, o.n_ * sizeof(Cell));
    n_ = cap_ = o.n_;
}

Sheet::Cells& Sheet::Cells::operator=(const Cells& o) {
    // Never into the storage held: a borrowed block may be gone by now (a sheet assigned anew).
    if (this != &o) *this = Cells(o);
    return *this;
}

// release() frees this object's storage only when it owns it. The source is left empty, with cap_
// 0.
Sheet::Cells& Sheet::Cells::operator=(Cells&& o) noexcept {
    if (this != &o) {
        release();
        p_ = o.p_, n_ = o.n_, cap_ = o.cap_;
        o.p_ = nullptr, o.n_ = 0, o.cap_ = 0;
    }
    return *this;
}

// A cap_ of 0 marks cells that are lent or absent, which are not freed here.
void Sheet::Cells::release() noexcept {
    if (cap_) ::operator delete(p_);
    p_ = nullptr, n_ = 0, cap_ = 0;
}

// Points at cells held in another block without owning them. cap_ stays 0, so release() leaves
// them alone and the first insert copies them out. n is narrowed to 16 bits.
void Sheet::Cells::lend(Cell* cells, std::size_t n) {
    release();
    p_ = cells, n_ = std::uint16_t(n);
}

// at must point into the current cells. Its index is taken before any reallocation, which would
// leave at dangling. Growth example: 10 cells grow to room for 10+max(4,5) = 15, and 2 cells to 6,
// never past kMaxCols. Pointers into the row taken before the call may be stale afterwards.
Sheet::Cell* Sheet::Cells::insert(const Cell* at, const Cell& c) {
    const std::size_t i = std::size_t(at - p_);
    if (n_ >= cap_) {
        // Storage of its own (also for cells that lie in the sheet's block), with room for a few
        // more cells of the row.
        const std::size_t cap =
            std::min<std::size_t>(kMaxCols, std::size_t(n_) + std::max<std::size_t>(4, n_ / 2));
        Cell* p = static_cast<Cell*>(::operator new(cap * sizeof(Cell)));
        if (n_) std::memcpy(static_cast<void*>(p), p_, n_ * sizeof(Cell));
        const std::uint16_t n = n_;
        release();
        p_ = p, n_ = n, cap_ = std::uint16_t(cap);
    }
    std::memmove(static_cast<void*>(p_ + i + 1), p_ + i, (n_ - i) * sizeof(Cell));
    p_[i] = c;
    ++n_;
    return p_ + i;
}

// Later cells shift left by one; the storage is not shrunk.
void Sheet::Cells::erase(const Cell* at) {
    const std::size_t i = std::size_t(at - p_);
    std::memmove(static_cast<void*>(p_ + i), p_ + i + 1, (n_ - i - 1) * sizeof(Cell));
    --n_;
}

// Copy-assigning frees this memory's blocks and takes none of o's, so the two never share blocks.
Sheet::CellMemory& Sheet::CellMemory::operator=(const CellMemory& o) noexcept {
    if (this != &o) release();
    return *this;
}

Sheet::CellMemory::CellMemory(CellMemory&& o) noexcept : blocks_(std::move(o.blocks_)), used_(o.used_) {
    o.blocks_.clear();
    o.used_ = 0;
}

Sheet::CellMemory& Sheet::CellMemory::operator=(CellMemory&& o) noexcept {
    if (this != &o) {
        release();
        blocks_ = std::move(o.blocks_);
        used_ = o.used_;
        o.blocks_.clear();
        o.used_ = 0;
    }
    return *this;
}

void Sheet::CellMemory::release() noexcept {
    for (const Block& b : blocks_)
        freeLarge(b.cells, b.capacity * sizeof(Cell));
    blocks_.clear();
    used_ = 0;
}

// A bump allocator. When the last block lacks n free cells, a new one of max(n, blockCells) cells
// is started and the rest of the old one is left unused. used_ counts cells in the last block
// only. Example: blockCells 1024, used 1020, n 8 → a new 1024-cell block, its start returned, used
// 8.
Sheet::Cell* Sheet::CellMemory::take(std::size_t n, std::size_t blockCells) {
    if (blocks_.empty() || blocks_.back().capacity - used_ < n) {
        const std::size_t capacity = std::max(n, blockCells);
        blocks_.reserve(blocks_.size() + 1);
        blocks_.push_back({static_cast<Cell*>(allocateLarge(capacity * sizeof(Cell))), capacity});
        used_ = 0;
    }
    Cell* p = blocks_.back().cells + used_;
    used_ += n;
    return p;
}

// Returns nullptr rather than throwing for any position outside the stored rows. Cells in a row
// are sorted by column, which the binary search relies on.
const Sheet::Cell* Sheet::cell(int row, int col) const {
    if (row < 0 || col < 0 || std::size_t(row) >= rows_.size() || col >= kMaxCols) return nullptr;
    const Cells& cells = rows_[std::size_t(row)].cells;
    auto it =
        std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, int k) { return c.col < k; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

// The row's own format wins when it is non-zero. Otherwise the first column range covering col
// with a valid, non-style xf is used, and failing both, the workbook default.
std::uint16_t Sheet::defaultXf(int row, int col) const {
    if (std::size_t(row) < rows_.size() && rows_[std::size_t(row)].xf) return rows_[std::size_t(row)].xf;
    for (const ColInfo& ci : cols_)
        if (col >= ci.first && col <= ci.last && ci.xf < globals_->xfs.size() && !globals_->xfs[ci.xf].style)
            return ci.xf;
    return globals_->defaultXf;
}

// Marks the workbook edited and grows rows_ up to row. A new cell takes the format it would show
// while empty. The returned reference lasts only until the row's cells are next inserted into or
// erased.
Sheet::Cell& Sheet::cellForWrite(int row, int col) {
    checkCell(row, col);
    globals_->edited = true;
    if (rows_.size() <= std::size_t(row)) rows_.resize(std::size_t(row) + 1);
    Cells& cells = rows_[std::size_t(row)].cells;
    auto it =
        std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, int k) { return c.col < k; });
    if (it == cells.end() || it->col != col) {
        Cell c;
        c.col = std::uint8_t(col);
        c.xf = defaultXf(row, col);
        it = cells.insert(it, c);
    }
    return *it;
}

// A formula counts as a number only when its cached result is a number or boolean. Text, error and
// blank values read as 0.
double Sheet::number(const Cell& c) const {
    switch (c.kind) {
    case Kind::Rk:
        return biff::decodeRk(c.v);
    case Kind::Double:
        return numbers_[c.v];
    case Kind::Boolean:
        return c.v ? 1 : 0;
    case Kind::Formula: {
        const Formula& f = formulas_[c.v];
        return f.type == CellType::Number || f.type == CellType::Boolean ? f.number : 0;
    }
    default:
        return 0;
    }
}

CellType Sheet::typeOf(const Cell& c) const {
    switch (c.kind) {
    case Kind::Blank:
        return CellType::Empty;
    case Kind::Text:
        return CellType::Text;
    case Kind::Rk:
    case Kind::Double:
        return CellType::Number;
    case Kind::Boolean:
        return CellType::Boolean;
    case Kind::Error:
        return CellType::Error;
    case Kind::Formula:
        return formulas_[c.v].type;
    }
    return CellType::Empty;
}

void Sheet::setString(Cell& c, QStringView text) {
    WorkbookGlobals& g = *globals_;
    // Before c becomes a text cell: until then its value names no text.
    if (g.strings.size() >= g.stringsCheckAt) dropUnusedTexts(g);
    c.kind = Kind::Text;
    c.v = g.strings.add(text);
}

void Sheet::dropUnusedTexts(WorkbookGlobals& g) {
    // The pool is looked at again once it has doubled, so that writing a text costs the same
    // however often the cells are written over.
    constexpr std::uint32_t kFewest = 1u << 16;
    const std::uint32_t size = g.strings.size();
    // The next check waits for the pool to double, never below 65536 texts and saturating at
    // 0xFFFFFFFF. Example: 100000 texts kept → next check at 200000; 1000 kept → 65536.
    const auto checkAgainAt = [&](std::uint32_t texts) {
        g.stringsCheckAt = std::max(kFewest, texts > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2 * texts);
    };
    if (g.stringsCheckAt == 0 || !g.sheets) { // the first text since the load: the pool is in use
        checkAgainAt(size);
        return;
    }
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    // newOf maps an old index to its new one, or kNone. keep lists the old indices in the order
    // they were first met.
    std::vector<std::uint32_t> newOf(size, kNone), keep;
    const auto mark = [&](std::uint32_t i) {
        if (i < size && newOf[i] == kNone) {
            newOf[i] = std::uint32_t(keep.size());
            keep.push_back(i);
        }
    };
    // The cells' texts in the order a save meets them, so that the pool's order can stay the
    // string table's; then the formulas' text results, which the table does not hold.
    for (Sheet& s : *g.sheets)
        for (Row& r : s.rows_)
            for (const Cell& c : r.cells)
                if (c.kind == Kind::Text) mark(c.v);
    for (Sheet& s : *g.sheets)
        for (const Formula& f : s.formulas_)
            mark(f.str);
    // For example, 75 of 100 texts in use (300 ≥ 300) keeps the pool, while 74 (296 < 300)
    // rebuilds it.
    if (keep.size() * 4 >= std::size_t(size) * 3) { // most are in use: not worth a new pool
        checkAgainAt(size);
        return;
    }
    StringPool kept = g.strings.kept(keep);
    // A place past the pool reads as the empty text; it stays past it.
    const auto place = [&](std::uint32_t i) { return i < size ? newOf[i] : kNone; };
    for (Sheet& s : *g.sheets) {
        for (Row& r : s.rows_)
            for (Cell& c : r.cells)
                if (c.kind == Kind::Text) c.v = place(c.v);
        for (Formula& f : s.formulas_)
            f.str = place(f.str);
    }
    g.strings = std::move(kept);
    // What the last save knew of the texts named them by their old places.
    SaveCache& k = g.saveCache;
    k.same.clear(), k.byText.clear(), k.sstOfPool.clear(), k.sst.clear();
    k.used = 0;
    k.sstIsPool = false;
    // The threshold is now measured from the compacted count.
    checkAgainAt(std::uint32_t(keep.size()));
}

// Format-only blank cells do not count. Returns -1 when no cell holds a value.
int Sheet::lastRow() const {
    for (std::size_t r = rows_.size(); r-- > 0;)
        for (const Cell& c : rows_[r].cells)
            if (typeOf(c) != CellType::Empty) return int(r);
    return -1;
}

// Each row is scanned from its rightmost cell. The scan stops at a column no greater than the best
// found so far, since the cells are sorted and nothing further left can raise the result.
int Sheet::lastCol() const {
    int last = -1;
    for (const Row& row : rows_)
        for (std::size_t i = row.cells.size(); i-- > 0;) {
            if (row.cells[i].col <= last) break;
            if (typeOf(row.cells[i]) != CellType::Empty) {
                last = row.cells[i].col;
                break;
            }
        }
    return last;
}

CellType Sheet::cellType(int row, int col) const {
    const Cell* c = cell(row, col);
    return c ? typeOf(*c) : CellType::Empty;
}

bool Sheet::hasFormula(int row, int col) const {
    const Cell* c = cell(row, col);
    return c && c->kind == Kind::Formula;
}

CellValue Sheet::value(int row, int col) const {
    CellValue v;
    const Cell* c = cell(row, col);
    if (!c) return v;
    v.type = typeOf(*c);
    switch (v.type) {
    case CellType::Text:
        v.text = globals_->strings.text(c->kind == Kind::Formula ? formulas_[c->v].str : c->v);
        break;
    case CellType::Number:
    case CellType::Boolean:
        v.number = number(*c);
        break;
    case CellType::Error:
        v.errorCode = c->kind == Kind::Formula ? formulas_[c->v].errorCode : std::uint8_t(c->v);
        break;
    case CellType::Empty:
        break;
    }
    return v;
}

// Numbers are shown through their cell's format. The general format uses only the workbook's
// decimal sign, not its group sign.
QString Sheet::text(int row, int col) const {
    const Cell* c = cell(row, col);
    if (!c) return {};
    switch (typeOf(*c)) {
    case CellType::Text:
        return globals_->strings.text(c->kind == Kind::Formula ? formulas_[c->v].str : c->v);
    case CellType::Boolean:
        return number(*c) != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error:
        return errorText(c->kind == Kind::Formula ? formulas_[c->v].errorCode : std::uint8_t(c->v));
    case CellType::Empty:
        return {};
    case CellType::Number: {
        const double v = number(*c);
        const NumberFormat& f = globals_->formatOfXf(c->xf);
        if (f.isGeneral()) return formatGeneral(v, globals_->decimal);
        return f.format(v, globals_->date1904, globals_->decimal, globals_->group);
    }
    }
    return {};
}

// Identical displays are built once: ofRow[i] is an index into texts for row first+i. Numbers are
// keyed by their bit pattern and format, since both decide the text, so 0.0 and -0.0 get separate
// entries. Booleans and errors are keyed by type, code and truth value packed into one integer.
// All empty rows share one empty text, made when first needed.
Sheet::ColumnTexts Sheet::columnTexts(int col, int first, int last) const {
    struct NumberKey {
        std::uint64_t bits;
        std::uint16_t xf;
        bool operator==(const NumberKey&) const = default;
    };
    struct NumberKeyHash {
        std::size_t operator()(const NumberKey& k) const {
            return std::hash<std::uint64_t>()(k.bits) * 31 + k.xf;
        }
    };
    ColumnTexts out;
    if (last < first) return out;
    out.ofRow.resize(std::size_t(last - first + 1));
    std::unordered_map<std::uint32_t, int> ofString;
    std::unordered_map<NumberKey, int, NumberKeyHash> ofNumber;
    std::unordered_map<std::uint32_t, int> ofOther; // booleans and errors
    int empty = -1;
    const auto add = [&](QString text) {
        out.texts.push_back(std::move(text));
        return int(out.texts.size() - 1);
    };
    for (int row = first; row <= last; ++row) {
        const Cell* c = cell(row, col);
        int& id = out.ofRow[std::size_t(row - first)];
        const CellType type = c ? typeOf(*c) : CellType::Empty;
        if (type == CellType::Empty) {
            if (empty < 0) empty = add(QString());
            id = empty;
        } else if (type == CellType::Text) {
            const std::uint32_t str = c->kind == Kind::Formula ? formulas_[c->v].str : c->v;
            auto [it, fresh] = ofString.try_emplace(str, -1);
            if (fresh) it->second = add(globals_->strings.text(str));
            id = it->second;
        } else if (type == CellType::Number) {
            const double v = number(*c);
            NumberKey key{0, c->xf};
            std::memcpy(&key.bits, &v, sizeof key.bits);
            auto [it, fresh] = ofNumber.try_emplace(key, -1);
            if (fresh) it->second = add(text(row, col));
            id = it->second;
        } else {
            const std::uint8_t code =
                c->kind == Kind::Formula ? formulas_[c->v].errorCode : std::uint8_t(c->v);
            const std::uint32_t other =
                std::uint32_t(type) << 16 | std::uint32_t(code) << 8 | std::uint32_t(number(*c) != 0);
            auto [it, fresh] = ofOther.try_emplace(other, -1);
            if (fresh) it->second = add(text(row, col));
            id = it->second;
        }
    }
    return out;
}

// Empty text clears the cell instead of storing an empty string.
void Sheet::setText(int row, int col, const QString& text) {
    checkCell(row, col);
    if (text.isEmpty()) {
        clear(row, col);
        return;
    }
    setString(cellForWrite(row, col), text);
}

// Returns false when the text was not a whole number and was stored as text instead.
bool Sheet::setNumberFromText(int row, int col, const QString& text) {
    double v = 0;
    if (!wholeNumber(text, v)) {
        setText(row, col, text);
        return false;
    }
    setNumber(row, col, v);
    return true;
}

void Sheet::setInteger(int row, int col, qint64 value) {
    setNumber(row, col, double(value));
}

// Both checks come before cellForWrite, so a rejected value creates no cell. A number that
// biff::encodeRk accepts is held inline. Otherwise a cell already holding a double reuses its
// slot, and any other cell gets a new slot appended to numbers_.
void Sheet::setNumber(int row, int col, double value) {
    checkCell(row, col);
    if (!std::isfinite(value)) throw std::invalid_argument("a cell cannot hold an infinite number or NaN");
    Cell& c = cellForWrite(row, col);
    std::uint32_t rk;
    if (biff::encodeRk(value, rk)) {
        c.kind = Kind::Rk;
        c.v = rk;
    } else if (c.kind == Kind::Double) {
        numbers_[c.v] = value;
    } else {
        c.kind = Kind::Double;
        c.v = std::uint32_t(numbers_.size());
        numbers_.push_back(value);
    }
}

// Clearing a cell that does not exist changes nothing and does not mark the workbook edited. A
// cell with its own format stays as a blank, so the format survives.
void Sheet::clear(int row, int col) {
    checkCell(row, col);
    if (std::size_t(row) >= rows_.size()) return;
    Cells& cells = rows_[std::size_t(row)].cells;
    auto it =
        std::lower_bound(cells.begin(), cells.end(), col, [](const Cell& c, int k) { return c.col < k; });
    if (it == cells.end() || it->col != col) return;
    globals_->edited = true;
    // A cell in the plain default format needs no record once its value is gone.
    if (it->xf == globals_->defaultXf) {
        cells.erase(it);
    } else {
        it->kind = Kind::Blank;
        it->v = 0;
    }
}

// RowShifter::prepare runs before the rows move and shift after. Merges are adjusted by hand.
// Example: a merge over rows 3–5 becomes 3–4 when row 4 is deleted, and 2–4 when row 2 is. A
// one-row merge on the deleted row ends with lastRow < firstRow and is dropped.
void Sheet::deleteRow(int row) {
    checkRow(row);
    globals_->edited = true;
    detail::RowShifter::prepare(*this, row, -1);
    if (std::size_t(row) < rows_.size()) rows_.erase(rows_.begin() + row);
    QList<CellRange> kept;
    for (CellRange m : merged_) {
        if (m.firstRow > row) --m.firstRow;
        if (m.lastRow >= row) --m.lastRow;
        // A range that lost all its rows, or shrank to one cell, is no longer merged.
        if (m.lastRow < m.firstRow || (m.firstRow == m.lastRow && m.firstCol == m.lastCol)) continue;
        kept.push_back(m);
    }
    merged_ = kept;
    detail::RowShifter::shift(*this, row, -1);
}

// Nothing is inserted when row lies past the stored rows. The last row falls off at kMaxRows.
// Merges pushed wholly past the sheet are dropped, and the rest are clipped to its end.
void Sheet::insertRow(int row) {
    checkRow(row);
    globals_->edited = true;
    detail::RowShifter::prepare(*this, row, +1);
    if (std::size_t(row) < rows_.size()) {
        rows_.insert(rows_.begin() + row, Row{});
        if (rows_.size() > std::size_t(kMaxRows)) rows_.pop_back();
    }
    QList<CellRange> kept;
    for (CellRange m : merged_) {
        if (m.firstRow >= row) ++m.firstRow;
        if (m.lastRow >= row) ++m.lastRow;
        if (m.firstRow >= kMaxRows) continue;
        m.lastRow = std::min(m.lastRow, kMaxRows - 1);
        if (m.firstRow == m.lastRow && m.firstCol == m.lastCol) continue;
        kept.push_back(m);
    }
    merged_ = kept;
    detail::RowShifter::shift(*this, row, +1);
}

// Widths are in 1/256 of a character. A negative standardWidth_ means none is set, so the default
// column width in whole characters is scaled by 256.
int Sheet::columnWidth(int col) const {
    checkCell(0, col);
    for (const ColInfo& ci : cols_)
        if (col >= ci.first && col <= ci.last) return ci.width;
    return standardWidth_ >= 0 ? standardWidth_ : int(defColWidth_) * 256;
}

// Example: a range over columns 2–6 and col 4 → ranges 2–3 and 5–6 keep their settings, and a new
// 4–4 takes the new width with the old range's format and flags. The list is kept sorted by first
// column.
void Sheet::setColumnWidth(int col, int width) {
    checkCell(0, col);
    width = std::clamp(width, 0, 0xFFFF);
    ColInfo made{col, col, std::uint16_t(width), globals_->defaultXf, 0};
    QList<ColInfo> out;
    for (const ColInfo& ci : cols_) {
        if (col < ci.first || col > ci.last) {
            out.push_back(ci);
            continue;
        }
        // Split the range around the column, which keeps its format and flags.
        made.xf = ci.xf;
        made.flags = ci.flags;
        if (ci.first < col) {
            ColInfo left = ci;
            left.last = col - 1;
            out.push_back(left);
        }
        if (ci.last > col) {
            ColInfo right = ci;
            right.first = col + 1;
            out.push_back(right);
        }
    }
    out.push_back(made);
    std::sort(out.begin(), out.end(), [](const ColInfo& a, const ColInfo& b) { return a.first < b.first; });
    cols_ = out;
}

// The widest text gets one digit's width (256) of padding, capped at 255 digits.
void Sheet::fitColumnWidth(int col) {
    checkCell(0, col);
    int widest = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (const Cell* c = cell(int(r), col); c && typeOf(*c) != CellType::Empty)
            widest = std::max(widest, textWidth(text(int(r), col)));
    if (widest == 0) return; // an empty column keeps its width
    setColumnWidth(col, std::min(widest + 256, 255 * 256));
}

// Columns past the last one holding a value are left unchanged.
void Sheet::fitColumnWidths() {
    const int last = lastCol();
    for (int c = 0; c <= last; ++c)
        fitColumnWidth(c);
}

// ---- Workbook

Workbook::Workbook() : globals_(new WorkbookGlobals(defaultGlobals())) {
    // Points the globals at this workbook's sheet list and each sheet at the globals.
    attachSheets();
}

Workbook::~Workbook() {
    delete globals_;
}

// Sheets are copied first, then rewired to the new globals, so the copy shares nothing with o.
Workbook::Workbook(const Workbook& o)
    : globals_(new WorkbookGlobals(*o.globals_)), sheets_(o.sheets_), warnings_(o.warnings_) {
    attachSheets();
}

Workbook& Workbook::operator=(const Workbook& o) {
    if (this != &o) {
        Workbook copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// The moved-from workbook keeps a null globals_. The accessors that check for it return empty
// values, while the others need globals.
Workbook::Workbook(Workbook&& o) noexcept
    : globals_(o.globals_), sheets_(std::move(o.sheets_)), warnings_(std::move(o.warnings_)) {
    o.globals_ = nullptr;
    attachSheets();
}

Workbook& Workbook::operator=(Workbook&& o) noexcept {
    if (this != &o) {
        delete globals_;
        globals_ = o.globals_;
        o.globals_ = nullptr;
        sheets_ = std::move(o.sheets_);
        warnings_ = std::move(o.warnings_);
        attachSheets();
    }
    return *this;
}

std::size_t Workbook::heldTexts() const {
    return globals_ ? globals_->strings.size() : 0;
}

// dropUnusedTexts reaches every sheet through globals_->sheets. This must therefore run after any
// change to sheets_ or globals_, or the globals would point at a stale list.
void Workbook::attachSheets() {
    if (globals_) globals_->sheets = &sheets_;
    for (Sheet& s : sheets_)
        s.globals_ = globals_;
}

// A name that addSheet refuses is thrown as invalid_argument, with addSheet's message.
Workbook Workbook::createEmpty(const QString& firstSheetName) {
    Workbook wb;
    Result r = wb.addSheet(firstSheetName);
    if (!r) throw std::invalid_argument(r.error.message.toStdString());
    return wb;
}

namespace {

// Reads a workbook from a file's bytes, wherever they lie.
Result loadFrom(container::Source& file, Workbook& into, const WorkbookGlobals* previous) {
    // Reads into a fresh workbook and moves it into into only on success, so a failed load leaves
    // into unchanged. The number separators are carried over from the workbook being replaced.
    std::unique_ptr<container::StreamSource> stream;
    container::OtherEntries others;
    Result r = container::openWorkbookStream(file, stream, &others);
    if (!r) return r;
    Workbook loaded;
    r = detail::BiffCodec::read(*stream, loaded);
    if (!r) return r;
    WorkbookGlobals& g = detail::BiffCodec::globals(loaded);
    g.others = std::move(others);
    g.decimal = previous ? previous->decimal : QChar(u'.');
    g.group = previous ? previous->group : QChar(u',');
    into = std::move(loaded);
    return Result::success();
}

} // namespace

// The descriptor is closed whether or not the load succeeded. A read failure reports the file's
// own error code and text, and any other failure gets the path appended.
Result Workbook::load(const QString& path) {
    int fd = -1;
    const files::Result fr = files::openForReading(path, fd);
    if (!fr) {
        Result failed =
            Result::failure(ErrorKind::FileNotReadable,
                            QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(path, fr.message));
        failed.error.code = fr.code;
        return failed;
    }
    container::FileSource file(fd);
    Result r = loadFrom(file, *this, globals_);
    ::close(fd);
    if (!r) {
        if (r.error.kind == ErrorKind::FileNotReadable && file.error()) {
            r.error.code = file.error();
            r.error.message = QStringLiteral("The workbook \"%1\" cannot be read: %2")
                                  .arg(path, files::errorText(file.error()));
        } else {
            r.error.message = QStringLiteral("%1 (%2)").arg(r.error.message, path);
        }
    }
    return r;
}

Result Workbook::loadFromBytes(const QByteArray& fileBytes) {
    container::MemorySource file(fileBytes);
    return loadFrom(file, *this, globals_);
}

namespace {

// Appending to a QByteArray never reports failure here.
class ArraySink final : public container::Sink {
public:
    explicit ArraySink(QByteArray& to) : to_(to) {}
    bool write(const char* data, qint64 n) override {
        to_.append(data, qsizetype(n));
        return true;
    }

private:
    QByteArray& to_;
};

// Bytes straight into the file that the atomic rewrite makes.
class FileSink final : public container::Sink {
public:
    explicit FileSink(const files::WriteBytes& to) : to_(to) {}
    bool write(const char* data, qint64 n) override {
        if (to_(data, n)) return true;
        refused = true;
        return false;
    }
    // Set when the write callback refuses bytes. save() uses it to tell a failed file write from
    // the stream's own failure.
    bool refused = false;

private:
    const files::WriteBytes& to_;
};

Result internalFault() {
    return Result::failure(ErrorKind::TooLarge,
                           QStringLiteral("The workbook could not be written: its stream did not come out at "
                                          "the size that was measured for it."));
}

} // namespace

// prepare() measures the stream first, so out is cleared only once the workbook can be written,
// and the array is reserved at the file's full size. A false from writeCompoundFile is reported as
// a size mismatch.
Result Workbook::toBytes(QByteArray& out) const {
    detail::BiffCodec::Writer writer(*this);
    Result r = writer.prepare();
    if (!r) return r;
    out.clear();
    out.reserve(qsizetype(container::compoundFileSize(writer.size(), globals_->others)));
    ArraySink sink(out);
    if (!container::writeCompoundFile(
            sink, writer.size(), [&](container::Sink& s) { return writer.write(s); }, globals_->others))
        return internalFault();
    return Result::success();
}

// An ECANCELED result with no refused write is treated as the stream's own failure and reported as
// internalFault. Any other result is reported as a failure to save the file.
Result Workbook::save(const QString& path) const {
    detail::BiffCodec::Writer writer(*this);
    Result r = writer.prepare();
    if (!r) return r;
    bool refused = false;
    const files::Result fr = files::writeAtomic(path, [&](const files::WriteBytes& write) {
        FileSink sink(write);
        const bool ok = container::writeCompoundFile(
            sink, writer.size(), [&](container::Sink& s) { return writer.write(s); }, globals_->others);
        refused = sink.refused;
        return ok;
    });
    if (!fr) {
        if (!refused && fr.code == ECANCELED) return internalFault();
        Result failed =
            Result::failure(ErrorKind::FileNotReadable,
                            QStringLiteral("The workbook \"%1\" cannot be saved: %2").arg(path, fr.message));
        failed.error.code = fr.code;
        return failed;
    }
    return Result::success();
}

Sheet& Workbook::sheet(int index) {
    if (index < 0 || index >= sheetCount())
        throw std::out_of_range("sheet " + std::to_string(index) + " does not exist (the workbook has " +
                                std::to_string(sheetCount()) + ")");
    return sheets_[std::size_t(index)];
}

// Reuses the non-const overload so the same range check and exception apply.
const Sheet& Workbook::sheet(int index) const {
    return const_cast<Workbook*>(this)->sheet(index);
}

QStringList Workbook::sheetNames() const {
    QStringList names;
    for (const Sheet& s : sheets_)
        names << s.name_;
    return names;
}

// Names compare case-insensitively, and the first match wins.
int Workbook::sheetIndex(const QString& name) const {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].name_.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// A name needs 1 to 31 characters, none of them from the forbidden set, and must differ
// case-insensitively from every tab and sheet. Each refusal is reported with ErrorKind::TooLarge.
Result Workbook::addSheet(const QString& name) {
    if (name.isEmpty() || name.size() > 31)
        return Result::failure(
            ErrorKind::TooLarge,
            QStringLiteral("The sheet name \"%1\" must have 1 to 31 characters.").arg(name));
    for (QChar c : QStringLiteral(":\\/?*[]"))
        if (name.contains(c))
            return Result::failure(
                ErrorKind::TooLarge,
                QStringLiteral("The sheet name \"%1\" must not contain \"%2\".").arg(name, c));
    const bool taken = std::any_of(globals_->tabs.begin(), globals_->tabs.end(), [&](const Tab& t) {
        return t.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (taken || sheetIndex(name) >= 0)
        return Result::failure(ErrorKind::TooLarge,
                               QStringLiteral("A sheet named \"%1\" exists already.").arg(name));
    detail::BiffCodec::newSheet(*this, name);
    return Result::success();
}

// The tab records the new sheet's position in sheets_, which is its last index.
Sheet& detail::BiffCodec::newSheet(Workbook& wb, const QString& name) {
    Sheet& s = wb.sheets_.emplace_back();
    s.name_ = name;
    s.globals_ = wb.globals_;
    Tab tab;
    tab.sheet = int(wb.sheets_.size()) - 1;
    tab.name = name;
    wb.globals_->tabs.push_back(tab);
    return s;
}

QStringList Workbook::losses() const {
    return globals_ ? globals_->losses : QStringList();
}

bool Workbook::dateMode1904() const {
    return globals_ && globals_->date1904;
}

// The separators are used when numbers are turned into text; they are kept across later loads.
void Workbook::setNumberSeparators(QChar decimal, QChar group) {
    globals_->decimal = decimal;
    globals_->group = group;
}

// A standalone formatter that does not depend on any workbook.
QString formatNumber(double value, const QString& formatCode, bool dateMode1904, QChar decimal, QChar group) {
    return NumberFormat(formatCode).format(value, dateMode1904, decimal, group);
}

} // namespace xls
