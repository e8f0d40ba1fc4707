// The compound-file container of .xls files: the Workbook stream read and written through libgsf.
#pragma once

#include <vector>

#include <QByteArray>

#include "platform/xls/workbook.h"

namespace xls::container {

// Checks the compound file's header, sector tables, directory tree and every stream's chain
// against loops and out-of-range sectors, which libgsf would follow as they are.
Result check(const QByteArray& file);

// An entry of the compound file beside the Workbook stream (document properties, macros, ...),
// kept whole so that a save writes it back as it was.
struct Entry {
    QByteArray name; // UTF-8, as the file names it
    bool storage = false;
    QByteArray data;  // a stream's bytes
    QByteArray clsid; // a storage's class id (16 bytes), empty when none
    std::vector<Entry> children;
};

// What the compound file holds beside the Workbook stream.
struct OtherEntries {
    std::vector<Entry> entries;
    QByteArray rootClsid;
};

// The bytes of the "Workbook" stream. A zip (.xlsx, .xlsb, .ods or another zip), a BIFF5 "Book"
// stream, an encrypted package or anything that is no compound file gives its own error kind.
// others, when given, takes every other entry but an old "Book" stream.
Result readWorkbookStream(const QByteArray& file, QByteArray& stream, OtherEntries* others = nullptr);

// A compound file holding the given bytes as its "Workbook" stream, and the other entries.
Result writeWorkbookFile(const QByteArray& stream, QByteArray& file, const OtherEntries& others = {});

} // namespace xls::container
