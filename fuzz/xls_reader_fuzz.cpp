// libFuzzer target of the workbook reader: whole files, or bare Workbook streams (input that
// starts like a BOF record), then display, save and reload of whatever was read.
// glib first: its headers use the word "signals", which Qt defines as a macro.
#include <glib.h>

#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/xls/codec.h"
#include "platform/xls/workbook.h"

namespace {

void exercise(const xls::Workbook& wb) {
    for (int i = 0; i < wb.sheetCount(); ++i) {
        const xls::Sheet& s = wb.sheet(i);
        const int rows = std::min(s.lastRow(), 2000), cols = s.lastCol();
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c)
                (void)s.text(r, c);
    }
    QByteArray out;
    if (!wb.toBytes(out).ok) return;
    xls::Workbook back;
    // What the layer writes it must read again.
    if (!back.loadFromBytes(out).ok) __builtin_trap();
}

} // namespace

// A critical message from libgsf means that a file passed our container checks but not its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    g_log_set_fatal_mask("libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    xls::Workbook wb;
    if (size >= 2 && data[0] == 0x09 && data[1] == 0x08) {
        if (xls::detail::BiffCodec::read(bytes, wb).ok) exercise(wb);
    } else if (wb.loadFromBytes(bytes).ok) {
        exercise(wb);
    }
    return 0;
}
