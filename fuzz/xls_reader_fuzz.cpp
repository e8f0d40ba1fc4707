// libFuzzer target of the workbook reader: whole files, or bare Workbook streams (input that
// starts like a BOF record), then display, rows inserted and deleted, save and reload of
// whatever was read.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/xls/codec.h"
#include "platform/xls/workbook.h"

namespace {

void exercise(xls::Workbook& wb, std::size_t seed) {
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
    // And again after rows moved, which rewrites every record that names cells.
    xls::Sheet& s = back.sheet(int(seed % std::size_t(back.sheetCount())));
    const int row = int(seed % 7);
    s.insertRow(row);
    s.deleteRow(row + 1 + int(seed % 3));
    if (!back.toBytes(out).ok) return;
    xls::Workbook moved;
    if (!moved.loadFromBytes(out).ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    xls::Workbook wb;
    if (size >= 2 && data[0] == 0x09 && data[1] == 0x08) {
        if (xls::detail::BiffCodec::read(bytes, wb).ok) exercise(wb, size);
    } else if (wb.loadFromBytes(bytes).ok) {
        exercise(wb, size);
    }
    return 0;
}
