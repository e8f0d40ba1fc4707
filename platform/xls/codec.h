// Inside the workbook layer: the kept globals of a workbook and the BIFF8 reader and writer.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include "platform/xls/container.h"
#include "platform/xls/numberformat.h"
#include "platform/xls/workbook.h"

namespace xls {

struct XfInfo {
    std::uint16_t font = 0;
    std::uint16_t format = 0;
    bool style = false;
};

// One entry of the globals substream as it is written back: a record kept as it was read
// (with its CONTINUE parts), or a place that the writer fills in.
struct GlobalRecord {
    enum class Kind : std::uint8_t { Raw, BoundSheets, Sst, TabId, Window1, SupBook };
    Kind kind = Kind::Raw;
    QByteArray bytes; // whole records with headers (Raw, Window1, SupBook)
};

struct WorkbookGlobals {
    std::vector<GlobalRecord> records; // in stream order, ending before EOF
    QHash<int, QString> formats;       // FORMAT records by index
    std::vector<XfInfo> xfs;
    bool date1904 = false;
    std::uint16_t defaultXf = 15; // the first cell XF
    QChar decimal{u'.'};
    QChar group{u','};
    container::OtherEntries others; // the compound file's other streams, written back as read
    QStringList losses;             // what a save leaves out of what the load found

    // The display format of an XF, parsed on first use.
    const NumberFormat& formatOfXf(std::uint16_t xf) const;
    void clearFormatCache() const { formatCache.clear(); }

private:
    mutable std::vector<std::shared_ptr<const NumberFormat>> formatCache;
};

// The default globals of a new workbook: fonts, formats, XFs, styles and window settings.
WorkbookGlobals defaultGlobals();

namespace detail {

struct BiffCodec {
    // Fills an empty workbook from a Workbook stream.
    static Result read(const QByteArray& stream, Workbook& wb);
    // The Workbook stream of a workbook (at least 4096 bytes).
    static Result write(const Workbook& wb, QByteArray& stream);

    static Sheet& newSheet(Workbook& wb, const QString& name);
    static void addWarning(Workbook& wb, qint64 offset, int record, const QString& message);
    // Notes what a save of the workbook will leave out.
    static void addLoss(Workbook& wb, const QString& what);
};

} // namespace detail
} // namespace xls
