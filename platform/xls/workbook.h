// The workbook layer: .xls (BIFF8) workbooks loaded, edited in memory and saved.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/xls/largememory.h"

namespace xls {

// Rows and columns are 0-based everywhere in this layer (BIFF8 limits: 65536 rows, 256 columns).
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxCols = 256;

enum class ErrorKind {
    None,
    FileNotReadable,  // missing, unreadable or unwritable file
    NotWorkbook,      // no compound file and no known spreadsheet format
    OpenXml,          // an .xlsx/.xlsm (zip) file
    OldFormat,        // BIFF2 to BIFF7 (Excel 5/95 and older)
    Encrypted,        // FILEPASS: a password-protected workbook
    DamagedContainer, // the compound file's sectors, chains or directory are broken
    NoWorkbookStream, // a compound file without a "Workbook" stream
    DamagedRecords,   // the BIFF record stream is broken
    TooLarge,         // a value that BIFF8 cannot hold (when writing)
};

// A fatal fault: what went wrong, with the stream offset and record where it was found.
struct Error {
    ErrorKind kind = ErrorKind::None;
    QString message;    // a complete text for the user, naming offset and record where known
    qint64 offset = -1; // byte offset in the Workbook stream (or the file for container faults)
    int record = -1;    // BIFF record code, -1 when none
    int code = 0;       // the system's error number of a file that cannot be read or written
};

// An oddity that was repaired with a safe default while loading.
struct Warning {
    qint64 offset = -1;
    int record = -1;
    QString message;
};

// The outcome of a load or save.
struct Result {
    bool ok = false;
    Error error;
    explicit operator bool() const { return ok; }
    static Result success() { return Result{true, {}}; }
    static Result failure(ErrorKind kind, const QString& message, qint64 offset = -1, int record = -1) {
        return Result{false, Error{kind, message, offset, record}};
    }
};

// What a cell holds (formula cells report the type of their cached result).
enum class CellType : std::uint8_t { Empty, Text, Number, Boolean, Error };

struct CellValue {
    CellType type = CellType::Empty;
    QString text;               // Text
    double number = 0;          // Number; 1/0 for Boolean
    std::uint8_t errorCode = 0; // Error: BIFF error code (0x07 #DIV/0! ...)
};

struct CellRange {
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
    bool operator==(const CellRange&) const = default;
};

// The fifteen sheet-protection flags; a set bit means that action is protected. 0x7FFF sets all.
enum ProtectionFlag : std::uint16_t {
    ProtectObjects = 1 << 0,
    ProtectScenarios = 1 << 1,
    ProtectFormatCells = 1 << 2,
    ProtectFormatColumns = 1 << 3,
    ProtectFormatRows = 1 << 4,
    ProtectInsertColumns = 1 << 5,
    ProtectInsertRows = 1 << 6,
    ProtectInsertHyperlinks = 1 << 7,
    ProtectDeleteColumns = 1 << 8,
    ProtectDeleteRows = 1 << 9,
    ProtectSelectLockedCells = 1 << 10,
    ProtectSort = 1 << 11,
    ProtectAutoFilter = 1 << 12,
    ProtectPivotTables = 1 << 13,
    ProtectSelectUnlockedCells = 1 << 14,
    ProtectAll = 0x7FFF,
};

class Workbook;
struct WorkbookGlobals;
namespace detail {
struct BiffCodec;
class SheetReader;
template <class Out> class SheetWriter;
struct RowShifter;
} // namespace detail

// One worksheet of a Workbook, owned by it. References stay valid while the workbook lives
// (adding a sheet does not move the others).
class Sheet {
public:
    QString name() const { return name_; }

    // Last row/column holding a value (blank formatted cells do not count); -1 when empty.
    int lastRow() const;
    int lastCol() const;
    int rowCount() const { return lastRow() + 1; }

    CellType cellType(int row, int col) const;
    CellValue value(int row, int col) const;
    // The text the workbook displays for the cell: numbers through their cell format, booleans
    // as TRUE/FALSE, errors as #DIV/0! etc., empty cells as the empty text.
    QString text(int row, int col) const;

    // The displayed texts of one column over rows first to last: each row's index into texts.
    // Cells of one value in one format share an index and are formatted once (a text cell by
    // its place in the string table, so equal texts may still have several indices).
    struct ColumnTexts {
        std::vector<QString> texts;
        std::vector<int> ofRow; // row first + i -> index into texts
    };
    ColumnTexts columnTexts(int col, int first, int last) const;

    // Setters keep the cell's format; a new cell takes its row's or column's format.
    // They throw std::out_of_range outside the BIFF8 grid; setNumber throws
    // std::invalid_argument for an infinite number or NaN.
    void setText(int row, int col, const QString& text); // the empty text clears the value
    // A whole number ([+-]digits, at most 15 digits) becomes a number cell; any other text is
    // stored as text (the empty text clears). Returns whether a number cell was written.
    bool setNumberFromText(int row, int col, const QString& text);
    void setInteger(int row, int col, qint64 value);
    void setNumber(int row, int col, double value);
    void clear(int row, int col); // removes the value, keeps the cell's format

    // Whole-row edits: rows below move up / down, and with them what names their cells: row
    // formats, merged ranges, formulas and defined names (references to a deleted row become
    // #REF!), notes, web links, validations, conditional formats, page breaks, drawings' anchors
    // and chart ranges. What cannot follow is named in the workbook's losses().
    void deleteRow(int row);
    void insertRow(int row); // an empty row at row; a row pushed past the last row is lost

    // Column widths in 1/256 of the default font's digit width.
    int columnWidth(int col) const;
    void setColumnWidth(int col, int width);
    // Sets the width of every column from 0 to lastCol() to fit its longest displayed text.
    void fitColumnWidths();
    void fitColumnWidth(int col);

    std::uint16_t protectionFlags() const { return protection_; }
    void setProtectionFlags(std::uint16_t flags) { protection_ = flags & ProtectAll; }

    const QList<CellRange>& mergedCells() const { return merged_; }

    // Whether the cell holds a formula (its value is the result the file keeps for it).
    bool hasFormula(int row, int col) const;

    // The layer's own representation, which only its reader, writer and row moves use.
    // One cell in eight bytes: its column, what it holds, its format and its value (a string of the
    // workbook's pool, a number in RK form or in numbers_, a code, or a formula in formulas_).
    enum class Kind : std::uint8_t { Blank, Text, Rk, Double, Boolean, Error, Formula };
    struct Cell {
        std::uint8_t col = 0;
        Kind kind = Kind::Blank;
        std::uint16_t xf = 0;
        std::uint32_t v = 0;
    };
    // A row's cells by column. A loaded row's cells lie in its sheet's cell block; a row that an
    // edit gives one cell more takes storage of its own.
    class Cells {
    public:
        Cells() = default;
        Cells(const Cells& o);
        Cells& operator=(const Cells& o);
        Cells(Cells&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) { o.p_ = nullptr, o.n_ = 0, o.cap_ = 0; }
        Cells& operator=(Cells&& o) noexcept;
        ~Cells() { release(); }

        Cell* begin() { return p_; }
        Cell* end() { return p_ + n_; }
        const Cell* begin() const { return p_; }
        const Cell* end() const { return p_ + n_; }
        std::size_t size() const { return n_; }
        bool empty() const { return n_ == 0; }
        Cell& operator[](std::size_t i) { return p_[i]; }
        const Cell& operator[](std::size_t i) const { return p_[i]; }
        const Cell& front() const { return p_[0]; }
        const Cell& back() const { return p_[n_ - 1]; }
        Cell* insert(const Cell* at, const Cell& c);
        Cell& push_back(const Cell& c) { return *insert(end(), c); }
        void erase(const Cell* at);
        // Empty; storage of its own stays for the next cells.
        void clear() {
            if (cap_)
                n_ = 0;
            else
                release();
        }
        // n cells of the sheet's block, which stay there.
        void lend(Cell* cells, std::size_t n);

    private:
        void release() noexcept;
        Cell* p_ = nullptr;
        std::uint16_t n_ = 0;   // at most one cell a column
        std::uint16_t cap_ = 0; // 0: no storage of its own
    };
    struct Row {
        Cells cells;                   // by column, only cells with a value or a format
        std::uint16_t height = 0x00FF; // twips
        std::uint16_t xf = 0;
        std::uint32_t flags = 0x0100; // ROW option words as read, without the XF bits
        bool hasRecord = false;       // written even without cells (custom height or format)
    };
    // A formula as the file holds it, and the result it keeps for it.
    struct Formula {
        std::uint32_t bytes = 0, size = 0;    // in formulaBytes_: options, chn, cce, rgce and extra data
        std::uint32_t tail = 0, tailSize = 0; // whole records that belong to it (SHRFMLA, ARRAY, TABLE)
        std::uint16_t row = 0;
        std::uint8_t col = 0;
        CellType type = CellType::Empty;
        std::uint8_t errorCode = 0;
        std::uint32_t str = 0;
        double number = 0;
    };
    struct ColInfo {
        int first = 0, last = 0;
        std::uint16_t width = 0, xf = 15, flags = 0;
    };
    // The records of a loaded sheet in their order: kept ones as read, and the places that the
    // writer fills from the model.
    struct Item {
        enum class Kind : std::uint8_t {
            Raw,
            Index,
            Protection,
            Columns,
            Dimensions,
            Cells,
            Window,
            Merged,
            FeatProtection
        };
        Kind kind = Kind::Raw;
        bool nested = false; // inside an embedded chart's substream
        QByteArray bytes;    // the whole records with their CONTINUE parts: Raw, and protection as read
    };

private:
    friend class Workbook;
    friend struct detail::BiffCodec;
    friend class detail::SheetReader;
    template <class Out> friend class detail::SheetWriter;
    friend struct detail::RowShifter;

    const Cell* cell(int row, int col) const;
    Cell& cellForWrite(int row, int col);
    std::uint16_t defaultXf(int row, int col) const;
    void setString(Cell& c, QStringView text);
    // Rebuilds the workbook's text pool without the texts that no cell or formula result holds
    // any more (a text written over another leaves the old one behind), when they are many.
    static void dropUnusedTexts(WorkbookGlobals& g);
    double number(const Cell& c) const;
    CellType typeOf(const Cell& c) const;

    // The blocks that a loaded sheet's rows keep their cells in. A copied sheet's rows own their
    // cells, so a copy starts without blocks.
    class CellMemory {
    public:
        CellMemory() = default;
        CellMemory(const CellMemory&) noexcept {}
        CellMemory& operator=(const CellMemory& o) noexcept;
        CellMemory(CellMemory&& o) noexcept;
        CellMemory& operator=(CellMemory&& o) noexcept;
        ~CellMemory() { release(); }
        // Room for n cells; a new block holds at least blockCells.
        Cell* take(std::size_t n, std::size_t blockCells);

    private:
        void release() noexcept;
        struct Block {
            Cell* cells;
            std::size_t capacity;
        };
        std::vector<Block> blocks_;
        std::size_t used_ = 0; // of the last block
    };

    WorkbookGlobals* globals_ = nullptr; // set by the owning workbook
    QString name_;
    std::vector<Row, LargeAllocator<Row>> rows_;
    CellMemory cellMemory_; // after rows_: the rows are gone before their cells' blocks
    std::vector<double, LargeAllocator<double>> numbers_;
    std::vector<Formula, LargeAllocator<Formula>> formulas_;
    std::vector<unsigned char, LargeAllocator<unsigned char>> formulaBytes_;
    QList<ColInfo> cols_;
    std::uint16_t defColWidth_ = 8; // DEFCOLWIDTH, characters
    int standardWidth_ = -1;        // STANDARDWIDTH, 1/256 characters; -1 none
    std::uint16_t protection_ = 0;
    std::uint16_t loadedProtection_ = 0; // as read: while it stays, its records are written as read
    std::uint8_t visibility_ = 0;        // BOUNDSHEET state: visible, hidden, very hidden
    bool fresh_ = true;                  // made here, not loaded: written with default settings
    QByteArray password_;                // PASSWORD record data of a protected sheet
    QList<CellRange> merged_;
    std::vector<Item> items_; // a loaded sheet's records
};

// An in-memory .xls workbook: the globals of the file it was loaded from (fonts, formats, XF,
// styles, palette, names) and its sheets. Copyable value; not thread-safe.
class Workbook {
public:
    // A workbook without sheets, to be filled by load(); a moved-from workbook is only fit to be
    // assigned to or destroyed.
    Workbook();
    ~Workbook();
    Workbook(const Workbook&);
    Workbook& operator=(const Workbook&);
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    // A new workbook with default globals (Arial 10, the built-in formats and styles) and one
    // empty sheet with the given name (std::invalid_argument for a name addSheet refuses).
    static Workbook createEmpty(const QString& firstSheetName = QStringLiteral("Sheet1"));

    // Replaces the content with the file's; on failure the content is left as it was.
    [[nodiscard]] Result load(const QString& path);
    [[nodiscard]] Result loadFromBytes(const QByteArray& fileBytes);
    // Writes the whole workbook through the atomic rewrite: a failed save leaves the old file.
    [[nodiscard]] Result save(const QString& path) const;
    // The whole compound file as it would be saved.
    [[nodiscard]] Result toBytes(QByteArray& out) const;

    int sheetCount() const { return static_cast<int>(sheets_.size()); }
    // Throws std::out_of_range for an index that the workbook does not have.
    Sheet& sheet(int index);
    const Sheet& sheet(int index) const;
    QStringList sheetNames() const;
    int sheetIndex(const QString& name) const; // case-insensitive; -1 when none
    // Adds an empty sheet at the end. A name must be 1 to 31 characters, without : \ / ? * [ ],
    // and not taken (case-insensitive).
    [[nodiscard]] Result addSheet(const QString& name);

    bool dateMode1904() const;
    // Separators of displayed numbers; "." and "," unless set (the platform's regional format).
    void setNumberSeparators(QChar decimal, QChar group);

    // Oddities repaired by the last load.
    const QList<Warning>& warnings() const { return warnings_; }
    // What a save leaves out or changes of what the file held, one text each: what a row
    // insertion or deletion could not move along (a note on a deleted row, a formula whose
    // references cannot be read...). Empty when a save keeps everything; it only grows until
    // the next load. Every record the layer does not model is written back as read, and the
    // compound file's other streams too.
    QStringList losses() const;

    // How many texts the workbook keeps in memory: its cells' and, until they are dropped, some
    // that were written over (never many times as many as the cells hold).
    std::size_t heldTexts() const;

private:
    friend struct detail::BiffCodec;
    void attachSheets();

    WorkbookGlobals* globals_;
    std::deque<Sheet> sheets_;
    QList<Warning> warnings_;
};

// The display text of a number under an Excel number-format code (exposed for tests and for
// callers that format numbers the way the workbook shows them).
QString formatNumber(double value, const QString& formatCode, bool dateMode1904 = false, QChar decimal = u'.',
                     QChar group = u',');

} // namespace xls
