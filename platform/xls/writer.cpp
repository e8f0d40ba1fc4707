// The BIFF8 writer: the kept globals with a rebuilt string table, then every sheet's cells.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/records.h"

namespace xls::detail {

namespace {

using biff::ByteWriter;

constexpr qsizetype kMinStreamSize = 4096;
constexpr int kMaxTextLength = 32767;

// The RK form of a number when one exists without loss.
bool encodeRk(double v, std::uint32_t& rk) {
    auto asInt = [&](double x, std::uint32_t flag) {
        if (x >= -536870912.0 && x <= 536870911.0 && x == std::floor(x)) {
            rk = (std::uint32_t(std::int32_t(x)) << 2) | 0x02 | flag;
            return true;
        }
        return false;
    };
    auto asFloat = [&](double x, std::uint32_t flag) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, 8);
        if ((bits & 0x3FFFFFFFFull) == 0) {
            rk = std::uint32_t(bits >> 32) | flag;
            return true;
        }
        return false;
    };
    if (std::signbit(v) && v == 0) return asFloat(v, 0);
    if (asInt(v, 0) || asFloat(v, 0)) return true;
    const double h = v * 100;
    if (std::isfinite(h) && h == std::floor(h) && h / 100 == v && asInt(h, 0x01)) return true;
    double back;
    if (std::isfinite(h)) {
        std::uint64_t bits;
        std::memcpy(&bits, &h, 8);
        bits &= ~0x3FFFFFFFFull;
        std::memcpy(&back, &bits, 8);
        if (back / 100 == v && asFloat(h, 0x01)) return true;
    }
    return false;
}

bool isLatin1(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

void putChars(ByteWriter& w, const QString& s, qsizetype from, qsizetype n, bool wide) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData()) + from;
    if (wide) {
        for (qsizetype i = 0; i < n; ++i)
            w.u16(std::uint16_t(p[i]));
    } else {
        for (qsizetype i = 0; i < n; ++i)
            w.u8(std::uint8_t(p[i]));
    }
}

// The SST with CONTINUE records where it grows past one record, and its EXTSST index.
void writeSst(ByteWriter& w, const QList<QString>& strings, std::uint32_t total) {
    const std::uint32_t n = std::uint32_t(strings.size());
    const std::uint32_t perBucket = std::max<std::uint32_t>(8, (n + 127) / 128);
    struct Bucket {
        std::uint32_t streamPos;
        std::uint16_t inRecord;
    };
    std::vector<Bucket> buckets;

    qsizetype recordStart = w.size();
    w.begin(rec::kSst);
    w.u32(total);
    w.u32(n);
    qsizetype used = 8;
    auto nextRecord = [&] {
        w.end();
        recordStart = w.size();
        w.begin(rec::kContinue);
        used = 0;
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        const QString& s = strings[qsizetype(i)];
        const bool wide = !isLatin1(s);
        const qsizetype width = wide ? 2 : 1;
        // The header and the first character stay together.
        if (biff::kMaxRecordData - used < 3 + width) nextRecord();
        if (i % perBucket == 0)
            buckets.push_back({std::uint32_t(w.size()), std::uint16_t(w.size() - recordStart)});
        w.u16(std::uint16_t(s.size()));
        w.u8(wide ? 1 : 0);
        used += 3;
        qsizetype done = 0;
        while (done < s.size()) {
            qsizetype room = (biff::kMaxRecordData - used) / width;
            if (room == 0) {
                nextRecord();
                w.u8(wide ? 1 : 0); // a continued string repeats its option byte
                used = 1;
                room = (biff::kMaxRecordData - used) / width;
            }
            const qsizetype take = std::min(room, s.size() - done);
            putChars(w, s, done, take, wide);
            done += take;
            used += take * width;
        }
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

void writeDefaultSettings(ByteWriter& w) {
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

void writeDefaultWindow(ByteWriter& w, bool first) {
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

} // namespace

class SheetWriter {
public:
    SheetWriter(ByteWriter& w, const Sheet& s, const std::vector<std::int32_t>& sstIndex, bool first)
        : w_(w), s_(s), sstIndex_(sstIndex), first_(first) {}
    void write();

private:
    using Cell = Sheet::Cell;
    void writeCells(std::size_t row);

    ByteWriter& w_;
    const Sheet& s_;
    const std::vector<std::int32_t>& sstIndex_;
    bool first_;
};

void SheetWriter::writeCells(std::size_t r) {
    const std::vector<Cell>& cells = s_.rows_[r].cells;
    const std::uint16_t row = std::uint16_t(r);
    const std::size_t n = cells.size();
    std::size_t c = 0;
    while (c < n) {
        const Cell& cell = cells[c];
        if (cell.type == CellType::Empty && cell.xf == 0) {
            ++c;
            continue;
        }
        switch (cell.type) {
        case CellType::Text:
            w_.begin(rec::kLabelSst);
            w_.u16(row);
            w_.u16(std::uint16_t(c));
            w_.u16(cell.xf);
            w_.u32(std::uint32_t(sstIndex_[cell.str]));
            w_.end();
            ++c;
            break;
        case CellType::Number: {
            std::uint32_t rk;
            if (!encodeRk(cell.number, rk)) {
                w_.begin(rec::kNumber);
                w_.u16(row);
                w_.u16(std::uint16_t(c));
                w_.u16(cell.xf);
                w_.f64(cell.number);
                w_.end();
                ++c;
                break;
            }
            // A run of RK numbers goes into one MULRK.
            std::size_t e = c + 1;
            std::uint32_t rk2;
            while (e < n && cells[e].type == CellType::Number && encodeRk(cells[e].number, rk2))
                ++e;
            if (e - c == 1) {
                w_.begin(rec::kRk);
                w_.u16(row);
                w_.u16(std::uint16_t(c));
                w_.u16(cell.xf);
                w_.u32(rk);
                w_.end();
            } else {
                w_.begin(rec::kMulRk);
                w_.u16(row);
                w_.u16(std::uint16_t(c));
                for (std::size_t k = c; k < e; ++k) {
                    encodeRk(cells[k].number, rk2);
                    w_.u16(cells[k].xf);
                    w_.u32(rk2);
                }
                w_.u16(std::uint16_t(e - 1));
                w_.end();
            }
            c = e;
            break;
        }
        case CellType::Boolean:
        case CellType::Error:
            w_.begin(rec::kBoolErr);
            w_.u16(row);
            w_.u16(std::uint16_t(c));
            w_.u16(cell.xf);
            w_.u8(cell.type == CellType::Boolean ? std::uint8_t(cell.number != 0) : cell.errorCode);
            w_.u8(cell.type == CellType::Error ? 1 : 0);
            w_.end();
            ++c;
            break;
        case CellType::Empty: {
            std::size_t e = c + 1;
            while (e < n && cells[e].type == CellType::Empty && cells[e].xf != 0)
                ++e;
            if (e - c == 1) {
                w_.begin(rec::kBlank);
                w_.u16(row);
                w_.u16(std::uint16_t(c));
                w_.u16(cell.xf);
                w_.end();
            } else {
                w_.begin(rec::kMulBlank);
                w_.u16(row);
                w_.u16(std::uint16_t(c));
                for (std::size_t k = c; k < e; ++k)
                    w_.u16(cells[k].xf);
                w_.u16(std::uint16_t(e - 1));
                w_.end();
            }
            c = e;
            break;
        }
        }
    }
}

void SheetWriter::write() {
    {
        w_.begin(rec::kBof);
        w_.u16(0x0600);
        w_.u16(0x0010);
        w_.u16(0x0DBB);
        w_.u16(0x07CC);
        w_.u32(0);
        w_.u32(0x06);
        w_.end();
    }

    // Rows that are written: those with cells or with settings of their own.
    struct RowSpan {
        std::size_t row;
        int firstCol, lastCol; // -1 when none
    };
    std::vector<RowSpan> rows;
    int minCol = -1, maxCol = -1;
    for (std::size_t r = 0; r < s_.rows_.size(); ++r) {
        const Sheet::Row& row = s_.rows_[r];
        int f = -1, l = -1;
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            if (row.cells[c].type != CellType::Empty || row.cells[c].xf != 0) {
                if (f < 0) f = int(c);
                l = int(c);
            }
        if (f >= 0 || row.hasRecord) rows.push_back({r, f, l});
        if (f >= 0) {
            minCol = minCol < 0 ? f : std::min(minCol, f);
            maxCol = std::max(maxCol, l);
        }
    }
    std::vector<std::size_t> blockStarts; // index into rows of each block's first row
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i].row / 32 != rows[i - 1].row / 32) blockStarts.push_back(i);

    // INDEX: filled in once the block positions are known.
    const qsizetype indexPos = w_.size();
    w_.begin(rec::kIndex);
    w_.u32(0);
    w_.u32(rows.empty() ? 0 : std::uint32_t(rows.front().row));
    w_.u32(rows.empty() ? 0 : std::uint32_t(rows.back().row + 1));
    w_.u32(0); // DEFCOLWIDTH position
    for (std::size_t b = 0; b < blockStarts.size(); ++b)
        w_.u32(0);
    w_.end();

    if (s_.fresh_)
        writeDefaultSettings(w_);
    else
        for (const QByteArray& b : s_.settings_)
            w_.bytes(b);

    if (s_.protection_) {
        w_.begin(rec::kProtect);
        w_.u16(1);
        w_.end();
        w_.begin(rec::kScenProtect);
        w_.u16((s_.protection_ & ProtectScenarios) ? 1 : 0);
        w_.end();
        w_.begin(rec::kObjProtect);
        w_.u16((s_.protection_ & ProtectObjects) ? 1 : 0);
        w_.end();
        if (!s_.password_.isEmpty()) w_.record(rec::kPassword, s_.password_);
    }

    w_.patch32(indexPos + 4 + 12, std::uint32_t(w_.size()));
    w_.begin(rec::kDefColWidth);
    w_.u16(s_.defColWidth_);
    w_.end();
    if (s_.standardWidth_ >= 0) {
        w_.begin(rec::kStandardWidth);
        w_.u16(std::uint16_t(s_.standardWidth_));
        w_.end();
    }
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

    w_.begin(rec::kDimensions);
    std::size_t firstRow = 0, lastRow = 0;
    bool anyCell = false;
    for (const RowSpan& rs : rows)
        if (rs.firstCol >= 0) {
            if (!anyCell) firstRow = rs.row;
            lastRow = rs.row;
            anyCell = true;
        }
    w_.u32(anyCell ? std::uint32_t(firstRow) : 0);
    w_.u32(anyCell ? std::uint32_t(lastRow + 1) : 0);
    w_.u16(anyCell ? std::uint16_t(minCol) : 0);
    w_.u16(anyCell ? std::uint16_t(maxCol + 1) : 0);
    w_.u16(0);
    w_.end();

    for (std::size_t b = 0; b < blockStarts.size(); ++b) {
        const std::size_t from = blockStarts[b];
        const std::size_t to = b + 1 < blockStarts.size() ? blockStarts[b + 1] : rows.size();
        const qsizetype firstRowPos = w_.size();
        for (std::size_t i = from; i < to; ++i) {
            const Sheet::Row& row = s_.rows_[rows[i].row];
            w_.begin(rec::kRow);
            w_.u16(std::uint16_t(rows[i].row));
            w_.u16(rows[i].firstCol < 0 ? 0 : std::uint16_t(rows[i].firstCol));
            w_.u16(rows[i].firstCol < 0 ? 0 : std::uint16_t(rows[i].lastCol + 1));
            w_.u16(row.height);
            w_.u16(0);
            w_.u16(0);
            std::uint16_t w1 = std::uint16_t(row.flags & 0xFFFF) | 0x0100;
            if (row.xf)
                w1 |= 0x0080;
            else
                w1 &= std::uint16_t(~0x0080);
            w_.u16(w1);
            w_.u16(std::uint16_t((row.flags >> 16) & 0xF000) | (row.xf & 0x0FFF));
            w_.end();
        }
        const qsizetype secondRowPos = firstRowPos + 20;
        std::vector<qsizetype> cellStarts;
        for (std::size_t i = from; i < to; ++i) {
            cellStarts.push_back(w_.size());
            writeCells(rows[i].row);
        }
        const qsizetype dbcellPos = w_.size();
        w_.patch32(indexPos + 4 + 16 + qsizetype(b) * 4, std::uint32_t(dbcellPos));
        w_.begin(rec::kDbCell);
        w_.u32(std::uint32_t(dbcellPos - firstRowPos));
        qsizetype prev = secondRowPos;
        for (qsizetype start : cellStarts) {
            w_.u16(std::uint16_t(std::min<qsizetype>(start - prev, 0xFFFF)));
            prev = start;
        }
        w_.end();
    }

    if (s_.fresh_ || s_.window_.isEmpty())
        writeDefaultWindow(w_, first_);
    else
        for (const QByteArray& b : s_.window_)
            w_.bytes(b);

    const QList<CellRange>& merged = s_.merged_;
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

    if (s_.protection_) {
        // The detailed protection options: the set bits there are the actions still allowed.
        w_.begin(rec::kFeatHeadr);
        w_.u16(rec::kFeatHeadr);
        w_.u16(0);
        w_.u32(0);
        w_.u32(0);
        w_.u16(2);
        w_.u8(1);
        w_.u32(0xFFFFFFFF);
        w_.u32(std::uint32_t(~s_.protection_ & ProtectAll));
        w_.end();
    }

    w_.begin(rec::kEof);
    w_.end();
}

Result BiffCodec::write(const Workbook& wb, QByteArray& stream) {
    const WorkbookGlobals& g = *wb.globals_;
    if (wb.sheets_.empty())
        return Result::failure(ErrorKind::TooLarge,
                               QStringLiteral("A workbook without sheets cannot be saved."));

    // The shared string table of every text cell, each text once.
    QHash<QString, std::int32_t> index;
    QList<QString> strings;
    std::uint32_t total = 0;
    std::vector<std::vector<std::int32_t>> maps(wb.sheets_.size());
    for (std::size_t si = 0; si < wb.sheets_.size(); ++si) {
        const Sheet& s = wb.sheets_[si];
        std::vector<std::int32_t>& map = maps[si];
        map.assign(std::size_t(s.strings_.size()), -1);
        for (std::size_t r = 0; r < s.rows_.size(); ++r)
            for (std::size_t c = 0; c < s.rows_[r].cells.size(); ++c) {
                const Sheet::Cell& cell = s.rows_[r].cells[c];
                if (cell.type != CellType::Text) continue;
                ++total;
                std::int32_t& m = map[cell.str];
                if (m >= 0) continue;
                const QString& text = s.strings_[qsizetype(cell.str)];
                if (text.size() > kMaxTextLength)
                    return Result::failure(
                        ErrorKind::TooLarge,
                        QStringLiteral("Cell (%1, %2) of sheet \"%3\" holds %4 characters; a "
                                       "cell can hold at most %5.")
                            .arg(r + 1)
                            .arg(c + 1)
                            .arg(s.name_)
                            .arg(text.size())
                            .arg(kMaxTextLength));
                auto it = index.constFind(text);
                if (it == index.constEnd()) {
                    it = index.insert(text, std::int32_t(strings.size()));
                    strings.push_back(text);
                }
                m = it.value();
            }
    }

    ByteWriter w;
    w.reserve(qsizetype(total) * 12 + 65536);
    const int sheetCount = int(wb.sheets_.size());
    std::vector<qsizetype> boundPos;
    for (const GlobalRecord& gr : g.records) {
        switch (gr.kind) {
        case GlobalRecord::Kind::Raw:
            w.bytes(gr.bytes);
            break;
        case GlobalRecord::Kind::Window1: {
            QByteArray b = gr.bytes;
            // The selected and first shown tabs must name sheets that exist.
            if (b.size() >= 4 + 18) {
                auto* d = reinterpret_cast<unsigned char*>(b.data()) + 4;
                for (int off : {10, 12}) {
                    if (biff::le16(d + off) >= sheetCount) d[off] = 0, d[off + 1] = 0;
                }
                if (biff::le16(d + 14) > sheetCount || biff::le16(d + 14) == 0) d[14] = 1, d[15] = 0;
            }
            w.bytes(b);
            break;
        }
        case GlobalRecord::Kind::SupBook: {
            QByteArray b = gr.bytes;
            // The workbook's own SUPBOOK counts its sheets.
            if (b.size() == 8 && static_cast<unsigned char>(b[6]) == 0x01 &&
                static_cast<unsigned char>(b[7]) == 0x04) {
                b[4] = char(sheetCount & 0xFF);
                b[5] = char(sheetCount >> 8);
            }
            w.bytes(b);
            break;
        }
        case GlobalRecord::Kind::TabId:
            w.begin(rec::kTabId);
            for (int i = 1; i <= sheetCount; ++i)
                w.u16(std::uint16_t(i));
            w.end();
            break;
        case GlobalRecord::Kind::BoundSheets:
            for (const Sheet& s : wb.sheets_) {
                w.begin(rec::kBoundSheet);
                boundPos.push_back(w.size());
                w.u32(0);
                w.u8(s.visibility_);
                w.u8(0);
                const bool wide = !isLatin1(s.name_);
                w.u8(std::uint8_t(s.name_.size()));
                w.u8(wide ? 1 : 0);
                putChars(w, s.name_, 0, s.name_.size(), wide);
                w.end();
            }
            break;
        case GlobalRecord::Kind::Sst:
            writeSst(w, strings, total);
            break;
        }
    }
    w.begin(rec::kEof);
    w.end();

    for (int i = 0; i < sheetCount; ++i) {
        w.patch32(boundPos[std::size_t(i)], std::uint32_t(w.size()));
        SheetWriter(w, wb.sheets_[std::size_t(i)], maps[std::size_t(i)], i == 0).write();
    }
    if (w.size() > 0xFFFFFFFFll)
        return Result::failure(ErrorKind::TooLarge,
                               QStringLiteral("The workbook is too large for the .xls format."));
    // Readers expect a Workbook stream of at least 4096 bytes; zeros after the last EOF.
    while (w.size() < kMinStreamSize)
        w.u8(0);
    stream = w.take();
    return Result::success();
}

} // namespace xls::detail
