// The workbook and sheet model: cells in memory, their display, edits, load and save.
#include "platform/xls/workbook.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "platform/files/files.h"
#include "platform/xls/codec.h"
#include "platform/xls/container.h"

namespace xls {

namespace {

void checkCell(int row, int col) {
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(col) +
                                ") lies outside the sheet");
}

void checkRow(int row) {
    if (row < 0 || row >= kMaxRows)
        throw std::out_of_range("row " + std::to_string(row) + " lies outside the sheet");
}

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
    int best = 0, cur = 0;
    for (QChar c : text) {
        if (c == u'\n') {
            best = std::max(best, cur);
            cur = 0;
            continue;
        }
        const char16_t u = c.unicode();
        int w = 256;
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

const Sheet::Cell* Sheet::cell(int row, int col) const {
    if (row < 0 || col < 0 || std::size_t(row) >= rows_.size()) return nullptr;
    const std::vector<Cell>& cells = rows_[std::size_t(row)].cells;
    if (std::size_t(col) >= cells.size()) return nullptr;
    return &cells[std::size_t(col)];
}

std::uint16_t Sheet::defaultXf(int row, int col) const {
    if (std::size_t(row) < rows_.size() && rows_[std::size_t(row)].xf) return rows_[std::size_t(row)].xf;
    for (const ColInfo& ci : cols_)
        if (col >= ci.first && col <= ci.last && ci.xf < globals_->xfs.size() && !globals_->xfs[ci.xf].style)
            return ci.xf;
    return globals_->defaultXf;
}

Sheet::Cell& Sheet::cellForWrite(int row, int col) {
    checkCell(row, col);
    if (rows_.size() <= std::size_t(row)) rows_.resize(std::size_t(row) + 1);
    std::vector<Cell>& cells = rows_[std::size_t(row)].cells;
    if (cells.size() <= std::size_t(col)) cells.resize(std::size_t(col) + 1);
    Cell& c = cells[std::size_t(col)];
    if (c.xf == 0) c.xf = defaultXf(row, col);
    return c;
}

std::uint32_t Sheet::addString(const QString& s) {
    strings_.push_back(s);
    return std::uint32_t(strings_.size() - 1);
}

int Sheet::lastRow() const {
    for (std::size_t r = rows_.size(); r-- > 0;)
        for (const Cell& c : rows_[r].cells)
            if (c.type != CellType::Empty) return int(r);
    return -1;
}

int Sheet::lastCol() const {
    int last = -1;
    for (const Row& row : rows_)
        for (std::size_t c = row.cells.size(); c-- > std::size_t(last + 1);)
            if (row.cells[c].type != CellType::Empty) {
                last = int(c);
                break;
            }
    return last;
}

CellType Sheet::cellType(int row, int col) const {
    const Cell* c = cell(row, col);
    return c ? c->type : CellType::Empty;
}

CellValue Sheet::value(int row, int col) const {
    CellValue v;
    const Cell* c = cell(row, col);
    if (!c) return v;
    v.type = c->type;
    switch (c->type) {
    case CellType::Text:
        v.text = strings_[qsizetype(c->str)];
        break;
    case CellType::Number:
    case CellType::Boolean:
        v.number = c->number;
        break;
    case CellType::Error:
        v.errorCode = c->errorCode;
        break;
    case CellType::Empty:
        break;
    }
    return v;
}

QString Sheet::text(int row, int col) const {
    const Cell* c = cell(row, col);
    if (!c) return {};
    switch (c->type) {
    case CellType::Text:
        return strings_[qsizetype(c->str)];
    case CellType::Boolean:
        return c->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellType::Error:
        return errorText(c->errorCode);
    case CellType::Empty:
        return {};
    case CellType::Number: {
        const NumberFormat& f = globals_->formatOfXf(c->xf);
        if (f.isGeneral()) return formatGeneral(c->number, globals_->decimal);
        return f.format(c->number, globals_->date1904, globals_->decimal, globals_->group);
    }
    }
    return {};
}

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
    std::vector<int> ofString(std::size_t(strings_.size()), -1);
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
        if (!c || c->type == CellType::Empty) {
            if (empty < 0) empty = add(QString());
            id = empty;
        } else if (c->type == CellType::Text) {
            int& known = ofString[c->str];
            if (known < 0) known = add(strings_[qsizetype(c->str)]);
            id = known;
        } else {
            NumberKey key{0, c->xf};
            if (c->type == CellType::Number) {
                std::memcpy(&key.bits, &c->number, sizeof key.bits);
                auto [it, fresh] = ofNumber.try_emplace(key, -1);
                if (fresh) it->second = add(text(row, col));
                id = it->second;
            } else {
                const std::uint32_t other = std::uint32_t(c->type) << 16 | std::uint32_t(c->errorCode) << 8 |
                                            std::uint32_t(c->number != 0);
                auto [it, fresh] = ofOther.try_emplace(other, -1);
                if (fresh) it->second = add(text(row, col));
                id = it->second;
            }
        }
    }
    return out;
}

void Sheet::setText(int row, int col, const QString& text) {
    checkCell(row, col);
    if (text.isEmpty()) {
        clear(row, col);
        return;
    }
    Cell& c = cellForWrite(row, col);
    c.type = CellType::Text;
    c.str = addString(text);
}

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

void Sheet::setNumber(int row, int col, double value) {
    checkCell(row, col);
    if (!std::isfinite(value)) throw std::invalid_argument("a cell cannot hold an infinite number or NaN");
    Cell& c = cellForWrite(row, col);
    c.type = CellType::Number;
    c.number = value;
}

void Sheet::clear(int row, int col) {
    checkCell(row, col);
    if (std::size_t(row) >= rows_.size()) return;
    std::vector<Cell>& cells = rows_[std::size_t(row)].cells;
    if (std::size_t(col) >= cells.size()) return;
    Cell& c = cells[std::size_t(col)];
    const std::uint16_t xf = c.xf;
    c = Cell{};
    // A cell in the plain default format needs no record once its value is gone.
    if (xf != globals_->defaultXf) c.xf = xf;
    while (!cells.empty() && cells.back().type == CellType::Empty && cells.back().xf == 0)
        cells.pop_back();
}

void Sheet::deleteRow(int row) {
    checkRow(row);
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
}

void Sheet::insertRow(int row) {
    checkRow(row);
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
}

int Sheet::columnWidth(int col) const {
    checkCell(0, col);
    for (const ColInfo& ci : cols_)
        if (col >= ci.first && col <= ci.last) return ci.width;
    return standardWidth_ >= 0 ? standardWidth_ : int(defColWidth_) * 256;
}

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

void Sheet::fitColumnWidth(int col) {
    checkCell(0, col);
    int widest = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (std::size_t(col) < rows_[r].cells.size() &&
            rows_[r].cells[std::size_t(col)].type != CellType::Empty)
            widest = std::max(widest, textWidth(text(int(r), col)));
    if (widest == 0) return; // an empty column keeps its width
    setColumnWidth(col, std::min(widest + 256, 255 * 256));
}

void Sheet::fitColumnWidths() {
    const int last = lastCol();
    for (int c = 0; c <= last; ++c)
        fitColumnWidth(c);
}

// ---- Workbook

Workbook::Workbook() : globals_(new WorkbookGlobals(defaultGlobals())) {}

Workbook::~Workbook() {
    delete globals_;
}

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

Workbook::Workbook(Workbook&& o) noexcept
    : globals_(o.globals_), sheets_(std::move(o.sheets_)), warnings_(std::move(o.warnings_)) {
    o.globals_ = nullptr;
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

void Workbook::attachSheets() {
    for (Sheet& s : sheets_)
        s.globals_ = globals_;
}

Workbook Workbook::createEmpty(const QString& firstSheetName) {
    Workbook wb;
    Result r = wb.addSheet(firstSheetName);
    if (!r) throw std::invalid_argument(r.error.message.toStdString());
    return wb;
}

Result Workbook::load(const QString& path) {
    QByteArray bytes;
    const files::Result fr = files::readAll(path, bytes);
    if (!fr) {
        Result failed =
            Result::failure(ErrorKind::FileNotReadable,
                            QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(path, fr.message));
        failed.error.code = fr.code;
        return failed;
    }
    Result r = loadFromBytes(bytes);
    if (!r) r.error.message = QStringLiteral("%1 (%2)").arg(r.error.message, path);
    return r;
}

Result Workbook::loadFromBytes(const QByteArray& fileBytes) {
    QByteArray stream;
    container::OtherEntries others;
    Result r = container::readWorkbookStream(fileBytes, stream, &others);
    if (!r) return r;
    Workbook loaded;
    r = detail::BiffCodec::read(stream, loaded);
    if (!r) return r;
    loaded.globals_->others = std::move(others);
    loaded.globals_->decimal = globals_ ? globals_->decimal : QChar(u'.');
    loaded.globals_->group = globals_ ? globals_->group : QChar(u',');
    *this = std::move(loaded);
    return Result::success();
}

Result Workbook::toBytes(QByteArray& out) const {
    QByteArray stream;
    Result r = detail::BiffCodec::write(*this, stream);
    if (!r) return r;
    return container::writeWorkbookFile(stream, out, globals_->others);
}

Result Workbook::save(const QString& path) const {
    QByteArray bytes;
    Result r = toBytes(bytes);
    if (!r) return r;
    const files::Result fr = files::writeAtomic(path, bytes);
    if (!fr) {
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

const Sheet& Workbook::sheet(int index) const {
    return const_cast<Workbook*>(this)->sheet(index);
}

QStringList Workbook::sheetNames() const {
    QStringList names;
    for (const Sheet& s : sheets_)
        names << s.name_;
    return names;
}

int Workbook::sheetIndex(const QString& name) const {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (sheets_[i].name_.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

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
    if (sheetIndex(name) >= 0)
        return Result::failure(ErrorKind::TooLarge,
                               QStringLiteral("A sheet named \"%1\" exists already.").arg(name));
    detail::BiffCodec::newSheet(*this, name);
    return Result::success();
}

Sheet& detail::BiffCodec::newSheet(Workbook& wb, const QString& name) {
    Sheet& s = wb.sheets_.emplace_back();
    s.name_ = name;
    s.globals_ = wb.globals_;
    return s;
}

QStringList Workbook::losses() const {
    return globals_ ? globals_->losses : QStringList();
}

bool Workbook::dateMode1904() const {
    return globals_ && globals_->date1904;
}

void Workbook::setNumberSeparators(QChar decimal, QChar group) {
    globals_->decimal = decimal;
    globals_->group = group;
}

QString formatNumber(double value, const QString& formatCode, bool dateMode1904, QChar decimal, QChar group) {
    return NumberFormat(formatCode).format(value, dateMode1904, decimal, group);
}

} // namespace xls
