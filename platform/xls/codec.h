// Inside the workbook layer: the kept globals of a workbook, its texts, and the BIFF8 reader and writer.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include "platform/xls/container.h"
#include "platform/xls/largememory.h"
#include "platform/xls/numberformat.h"
#include "platform/xls/workbook.h"

namespace xls {

struct XfInfo {
    std::uint16_t font = 0;
    std::uint16_t format = 0;
    bool style = false;
};

// The texts of a workbook's cells, each kept the way the shared string table stores it: one byte a
// character where Latin-1 serves, else two, with its formatting runs and phonetic data. Texts are
// added, never removed; a save writes only those that cells use.
class StringPool {
public:
    StringPool() = default;
    StringPool(const StringPool&);
    StringPool& operator=(const StringPool&);
    StringPool(StringPool&&) noexcept = default;
    StringPool& operator=(StringPool&&) noexcept = default;

    // Room for n texts of about bytes bytes in all, so that a load allocates once.
    void reserve(std::uint32_t n, qint64 bytes);
    std::uint32_t add(QStringView text);
    // A text with its runs (4 bytes each) and phonetic data, as a string table holds them.
    std::uint32_t add(QStringView text, const unsigned char* runs, std::uint16_t runCount,
                      const unsigned char* ext, std::uint32_t extSize);
    // The same from characters as a record holds them: one byte each, or two (little-endian).
    std::uint32_t add(const unsigned char* chars, std::uint32_t length, bool wide, const unsigned char* runs,
                      std::uint16_t runCount, const unsigned char* ext, std::uint32_t extSize);
    std::uint32_t size() const { return std::uint32_t(offsets_.size()); }
    // A pool of the texts that keep names (indices of this one), in that order, each as it is here.
    StringPool kept(const std::vector<std::uint32_t>& keep) const;
    QString text(std::uint32_t i) const;
    bool isEmptyText(std::uint32_t i) const { return view(i).length == 0; }
    // The most characters of any text held.
    std::uint32_t longest() const { return longest_; }

    struct View {
        const unsigned char* chars = nullptr;
        std::uint32_t length = 0; // characters
        bool wide = false;
        const unsigned char* runs = nullptr;
        std::uint16_t runCount = 0;
        const unsigned char* ext = nullptr;
        std::uint32_t extSize = 0;
        std::uint32_t charBytes() const { return length * (wide ? 2 : 1); }
    };
    View view(std::uint32_t i) const {
        View v;
        if (i >= offsets_.size()) return v;
        const std::uint32_t offset = offsets_[i];
        const unsigned char* p =
            offset < chunks_.front().limit ? chunks_.front().bytes.get() + offset : at(offset);
        const std::uint8_t flags = p[0];
        v.wide = flags & kWide;
        v.length = std::uint32_t(p[1]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]) << 16 |
                   std::uint32_t(p[4]) << 24;
        const unsigned char* q = p + 5;
        if (flags & kRich) v.runCount = std::uint16_t(q[0] | q[1] << 8), q += 2;
        if (flags & kExt)
            v.extSize = std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 |
                        std::uint32_t(q[3]) << 24,
            q += 4;
        v.chars = q;
        q += v.charBytes();
        if (v.runCount) v.runs = q, q += 4u * v.runCount;
        if (v.extSize) v.ext = q;
        return v;
    }

private:
    // An entry: flags (kWide two-byte characters, kExt phonetic data, kRich runs), the character
    // count, the run count and the phonetic data's size when there are, then the characters, runs
    // and phonetic data.
    static constexpr std::uint8_t kWide = 0x01, kExt = 0x04, kRich = 0x08;
    std::uint32_t room(std::uint32_t bytes, unsigned char*& p);
    static std::uint32_t entryBytes(std::uint32_t length, bool wide, std::uint16_t runCount,
                                    std::uint32_t extSize);
    // Room for an entry with its head written; the characters go where it points.
    unsigned char* entry(std::uint32_t length, bool wide, std::uint16_t runCount, std::uint32_t extSize);
    const unsigned char* at(std::uint32_t offset) const;

    // Texts lie in chunks that never grow past their limit (so that no text moves): the first
    // sized for a load, later ones of kChunk bytes. An offset counts from the first chunk.
    static constexpr std::uint32_t kChunk = 1u << 20;
    struct Chunk {
        LargeBlock bytes; // limit bytes, filled up to size
        std::uint32_t base = 0, limit = 0, size = 0;
    };
    std::vector<Chunk> chunks_;
    std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> offsets_;
    std::uint32_t longest_ = 0;
};

// One entry of the globals substream as it is written back: a record kept as it was read
// (with its CONTINUE parts), or a place that the writer fills in.
struct GlobalRecord {
    enum class Kind : std::uint8_t { Raw, BoundSheets, Sst, TabId, Window1, SupBook };
    Kind kind = Kind::Raw;
    QByteArray bytes; // whole records with headers (Raw, Window1, SupBook)
};

// A sheet tab of the workbook: a worksheet of the model, or another sheet (chart, macro, dialog)
// whose substream is kept as read.
struct Tab {
    int sheet = -1; // index of the worksheet; -1 for a kept substream
    std::uint8_t state = 0, type = 0;
    QString name;
    std::vector<QByteArray> records; // a kept substream's records, BOF to EOF
};

// What a save keeps for the next one: which texts are equal, and room that need not be found
// (and faulted in) again. A copied workbook starts without.
struct SaveCache {
    SaveCache() = default;
    SaveCache(const SaveCache&) {}
    SaveCache& operator=(const SaveCache&) {
        same.clear(), byText.clear(), sstOfPool.clear(), sst.clear(), out.clear(), sheets.clear();
        used = 0;
        return *this;
    }
    std::vector<std::uint32_t> same;   // pool index -> the first pool index with the same text
    std::vector<std::uint32_t> byText; // the texts by content: an open hash table of pool indices
    std::size_t used = 0;
    std::vector<std::int32_t> sstOfPool; // pool index -> place in the string table of this save
    std::vector<std::uint32_t> sst;      // pool indices in the order of the string table
    // Every text cell's pool index is its place in the string table (sstOfPool need not be asked).
    bool sstIsPool = false;
    // What one pass over a sheet's cells found: the bytes of each row's cell records (kUncounted
    // for a row with formulas) and the columns used.
    static constexpr std::uint32_t kUncounted = 0xFFFFFFFF;
    struct SheetCells {
        std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> rowBytes;
        int minCol = -1, maxCol = -1;
    };
    std::vector<SheetCells> sheets; // by sheet
    std::vector<unsigned char> out; // the writer's buffer
};

struct WorkbookGlobals {
    std::vector<GlobalRecord> records; // in stream order, ending before EOF
    QHash<int, QString> formats;       // FORMAT records by index
    std::vector<XfInfo> xfs;
    bool date1904 = false;
    std::uint16_t defaultXf = 15; // the first cell XF
    QChar decimal{u'.'};
    QChar group{u','};
    StringPool strings;
    // The size of the pool at which a text written next looks for texts that no cell holds any more.
    std::uint32_t stringsCheckAt = 0;
    std::vector<Tab> tabs;          // in the order of the BOUNDSHEET records
    container::OtherEntries others; // the compound file's other streams, written back as read
    QStringList losses;             // what a save leaves out or changed
    bool edited = false;            // cells were written since the load: formulas are recalculated
    std::deque<Sheet>* sheets = nullptr;
    mutable SaveCache saveCache;

    // The display format of an XF, parsed on first use.
    const NumberFormat& formatOfXf(std::uint16_t xf) const;
    void clearFormatCache() const { formatCache.clear(); }
    void addLoss(const QString& what) {
        if (!losses.contains(what)) losses.push_back(what);
    }

private:
    mutable std::vector<std::shared_ptr<const NumberFormat>> formatCache;
};

// The default globals of a new workbook: fonts, formats, XFs, styles and window settings.
WorkbookGlobals defaultGlobals();

namespace detail {

struct BiffCodec {
    // Fills an empty workbook from a Workbook stream.
    static Result read(container::Source& stream, Workbook& wb);
    static Result read(const QByteArray& stream, Workbook& wb);
    // Measures the Workbook stream of a workbook (at least 4096 bytes) once, then writes it in one
    // pass into the sink that write() is given.
    class Writer {
    public:
        explicit Writer(const Workbook& wb);
        ~Writer();
        Result prepare(); // sizes everything; the stream's size follows
        qint64 size() const;
        bool write(container::Sink& out);

    private:
        struct Plan;
        std::unique_ptr<Plan> plan_;
        const Workbook& wb_;
    };

    static Sheet& newSheet(Workbook& wb, const QString& name);
    static void addWarning(Workbook& wb, qint64 offset, int record, const QString& message);
    static WorkbookGlobals& globals(Workbook& wb) { return *wb.globals_; }
    static const WorkbookGlobals& globals(const Workbook& wb) { return *wb.globals_; }
    static std::deque<Sheet>& sheets(Workbook& wb) { return wb.sheets_; }
    static const std::deque<Sheet>& sheets(const Workbook& wb) { return wb.sheets_; }
};

// Moves what names cells of a sheet when rows are inserted or deleted there.
struct RowShifter {
    // Before the rows move: shared formulas of the sheet become its cells' own.
    static void prepare(Sheet& sheet, int row, int delta);
    // After the rows moved.
    static void shift(Sheet& sheet, int row, int delta);
    // A formula cell that cannot follow the move keeps its last result as a value.
    static void keepResult(Sheet& sheet, Sheet::Cell& c, const Sheet::Formula& f);
};

} // namespace detail
} // namespace xls
