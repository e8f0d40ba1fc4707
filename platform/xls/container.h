// The compound-file container of .xls files: the Workbook stream read and written through libgsf.
#pragma once

#include <QByteArray>

#include "platform/xls/workbook.h"

namespace xls::container {

// Checks the compound file's header, sector tables, directory tree and every stream's chain
// against loops and out-of-range sectors, which libgsf would follow as they are.
Result check(const QByteArray& file);

// The bytes of the "Workbook" stream. A zip (.xlsx), a BIFF5 "Book" stream, an encrypted
// package or anything that is no compound file gives its own error kind.
Result readWorkbookStream(const QByteArray& file, QByteArray& stream);

// A compound file holding the given bytes as its "Workbook" stream.
Result writeWorkbookFile(const QByteArray& stream, QByteArray& file);

} // namespace xls::container
