// libFuzzer target of the workbook reader: whole files, or bare Workbook streams (input that
// starts like a BOF record), then display, rows inserted and deleted, save and reload of
// whatever was read.
//
// With QE_XLS_SEEDS=<folder> in the environment the target writes its seed files there with our
// own writer and ends: small workbooks of every kind of cell, several sheets, column widths and
// protection, each also as a bare Workbook stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "platform/xls/codec.h"
#include "platform/xls/container.h"
#include "platform/xls/workbook.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "xls_reader_fuzz: %s\n", what);
    std::abort();
}

// ---- seed files ----

class ArraySink : public xls::container::Sink {
public:
    QByteArray bytes;
    bool write(const char* data, qint64 n) override {
        bytes.append(data, qsizetype(n));
        return true;
    }
};

void save(const QString& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fail("cannot write a seed file");
}

// The workbook as a file, and its Workbook stream alone.
void saveBoth(const QString& dir, const QString& name, const xls::Workbook& wb) {
    QByteArray file;
    if (!wb.toBytes(file).ok) fail("our writer failed on a seed workbook");
    save(dir, name + QStringLiteral(".xls"), file);
    xls::detail::BiffCodec::Writer writer(wb);
    ArraySink stream;
    if (!writer.prepare().ok || !writer.write(stream)) fail("our writer failed on a seed stream");
    save(dir, name + QStringLiteral(".biff"), stream.bytes);
}

void seeds(const QString& dir) {
    xls::Workbook cells = xls::Workbook::createEmpty(QStringLiteral("Daten"));
    xls::Sheet& s = cells.sheet(0);
    s.setText(0, 0, QStringLiteral("Zitat"));
    s.setText(0, 1, QStringLiteral("Tafel"));
    s.setText(1, 0, QString::fromUtf8("M\u00fcller 1999 \u0141\u00f3d\u017a"));
    s.setInteger(1, 1, 7);
    s.setInteger(2, 1, -123456789);
    s.setNumber(3, 1, 3.25);
    s.setNumber(4, 1, 1e300);
    s.setNumberFromText(5, 1, QStringLiteral("0042"));
    s.setText(6, 2, QString(300, QLatin1Char('x')));
    s.setColumnWidth(0, 20);
    saveBoth(dir, QStringLiteral("cells"), cells);

    xls::Workbook sheets = xls::Workbook::createEmpty(QStringLiteral("Sheet1"));
    if (!sheets.addSheet(QStringLiteral("Indices")).ok || !sheets.addSheet(QStringLiteral("OrphanImages")).ok)
        fail("cannot add the seed's sheets");
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 5; ++c) {
                if ((r + c) % 3 == 0)
                    sheets.sheet(i).setText(r, c, QStringLiteral("t%1.%2").arg(r).arg(c));
                else
                    sheets.sheet(i).setInteger(r, c, r * 100 + c);
            }
    sheets.sheet(1).setProtectionFlags(xls::ProtectAll);
    sheets.sheet(2).deleteRow(3);
    saveBoth(dir, QStringLiteral("sheets"), sheets);

    saveBoth(dir, QStringLiteral("empty"), xls::Workbook::createEmpty());
}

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("QE_XLS_SEEDS");
    if (!folder || !*folder) return 0;
    const QString dir = QString::fromLocal8Bit(folder);
    if (!QDir().mkpath(dir)) fail("cannot make the seed folder");
    seeds(dir);
    std::exit(0);
}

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
