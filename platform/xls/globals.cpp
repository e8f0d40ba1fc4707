// The kept globals of a workbook: display formats by XF and the defaults of a new workbook.
#include <cstring>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"
#include "platform/xls/records.h"

namespace xls {

const NumberFormat& WorkbookGlobals::formatOfXf(std::uint16_t xf) const {
    // The cache has one slot per XF plus one shared slot for every out-of-range index; it only
    // ever grows, so slots built earlier are kept and reused.
    if (formatCache.size() < xfs.size() + 1) formatCache.resize(xfs.size() + 1);
    // With 21 XFs, xf 300 maps to slot 21, which gets an empty format code, while xf 16 maps to
    // its own slot 16.
    const std::size_t slot = xf < xfs.size() ? xf : xfs.size(); // the last slot: General
    if (!formatCache[slot]) {
        QString code;
        if (slot < xfs.size()) {
            const int ifmt = xfs[slot].format;
            // A format the workbook defines under an index takes precedence over the built-in code
            // with that index.
            code = formats.contains(ifmt) ? formats.value(ifmt) : builtinFormatCode(ifmt);
        }
        // Each slot is built once, on the first call that asks for it, and later calls return a
        // reference to the same object.
        formatCache[slot] = std::make_shared<const NumberFormat>(code);
    }
    return *formatCache[slot];
}

namespace {

// Wraps the data in a record with the given code, through the byte writer's record layout.
QByteArray record(std::uint16_t code, const QByteArray& data) {
    biff::ByteWriter w;
    w.record(code, data);
    return w.take();
}

QByteArray u16Data(std::uint16_t v) {
    biff::ByteWriter w;
    w.u16(v);
    return w.take();
}

QByteArray fontData() {
    biff::ByteWriter w;
    w.u16(200);    // 10 points
    w.u16(0);      // no bold, italic...
    w.u16(0x7FFF); // automatic colour
    w.u16(400);    // normal weight
    w.u16(0);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    const char name[] = "Arial";
    w.u8(std::uint8_t(std::strlen(name)));
    w.u8(0);
    w.bytes(name, qsizetype(std::strlen(name)));
    return w.take();
}

// The flags word is the only field that differs between a style XF and a cell XF; usedAttributes
// and the format are passed through unchanged.
QByteArray xfData(std::uint16_t format, bool style, std::uint8_t usedAttributes) {
    biff::ByteWriter w;
    w.u16(0); // font
    w.u16(format);
    w.u16(style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    w.u8(0x20);                     // bottom aligned
    w.u8(0);
    w.u8(0);
    w.u8(usedAttributes);
    w.u32(0);
    w.u32(0);
    w.u16(0x20C0); // automatic pattern colours
    return w.take();
}

} // namespace

// Builds the global records in the order they are written. The TabId, BoundSheets and Sst entries
// carry no bytes here; only their place among the raw records is set.
WorkbookGlobals defaultGlobals() {
    WorkbookGlobals g;
    auto raw = [&](std::uint16_t code, const QByteArray& data) {
        g.records.push_back({GlobalRecord::Kind::Raw, record(code, data)});
    };
    {
        biff::ByteWriter w;
        w.u16(0x0600);
        w.u16(0x0005);
        w.u16(0x0DBB);
        w.u16(0x07CC);
        w.u32(0);
        w.u32(0x06);
        raw(rec::kBof, w.take());
    }
    raw(rec::kInterfaceHdr, u16Data(1200));
    raw(rec::kMms, u16Data(0));
    raw(rec::kInterfaceEnd, {});
    {
        biff::ByteWriter w;
        const char user[] = "Quillanor";
        w.u16(std::uint16_t(std::strlen(user)));
        w.u8(0);
        w.bytes(user, qsizetype(std::strlen(user)));
        // A name of n bytes takes 3 + n bytes, and spaces fill the record up to 112 bytes.
        while (w.size() < 112)
            w.u8(' ');
        raw(rec::kWriteAccess, w.take());
    }
    raw(rec::kCodePage, u16Data(1200));
    raw(rec::kDsf, u16Data(0));
    g.records.push_back({GlobalRecord::Kind::TabId, {}});
    raw(rec::kFnGroupCount, u16Data(14));
    raw(rec::kWindowProtect, u16Data(0));
    raw(rec::kProtect, u16Data(0));
    raw(rec::kPassword, u16Data(0));
    raw(rec::kProt4Rev, u16Data(0));
    raw(rec::kProt4RevPass, u16Data(0));
    raw(rec::kBackup, u16Data(0));
    raw(rec::kHideObj, u16Data(0));
    {
        biff::ByteWriter w;
        for (std::uint16_t v : {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258})
            w.u16(v);
        g.records.push_back({GlobalRecord::Kind::Window1, record(rec::kWindow1, w.take())});
    }
    raw(rec::kDateMode, u16Data(0));
    raw(rec::kPrecision, u16Data(1));
    raw(rec::kRefreshAll, u16Data(0));
    raw(rec::kBookBool, u16Data(0));
    for (int i = 0; i < 5; ++i)
        raw(rec::kFont, fontData()); // indices 0-3 and 5: 4 is never used
    // 15 style XFs, the default cell XF, and the XFs of the built-in number styles.
    raw(rec::kXf, xfData(0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        raw(rec::kXf, xfData(0, true, 0xF4));
    raw(rec::kXf, xfData(0, false, 0x00));
    for (std::uint16_t fmt : {43, 41, 44, 42, 9})
        raw(rec::kXf, xfData(fmt, true, 0xF8));
    // The XF list mirrors the 21 XF records above, in the same order: the third field is false
    // only for XF 15, the one record written as a cell XF.
    for (int i = 0; i < 21; ++i)
        g.xfs.push_back({0, 0, i != 15});
    g.xfs[16].format = 43, g.xfs[17].format = 41, g.xfs[18].format = 44, g.xfs[19].format = 42,
    g.xfs[20].format = 9;
    // The first value of each pair is an XF index (0x10 to 0x14 are 16 to 20), pointing at XF 0
    // and at the five number-style XFs.
    const std::uint8_t styles[][2] = {{0x00, 0}, {0x10, 3}, {0x11, 6}, {0x12, 4}, {0x13, 7}, {0x14, 5}};
    for (const auto& st : styles) {
        biff::ByteWriter w;
        w.u16(std::uint16_t(0x8000 | st[0]));
        w.u8(st[1]);
        w.u8(0xFF);
        raw(rec::kStyle, w.take());
    }
    raw(rec::kUseSelfs, u16Data(1));
    g.records.push_back({GlobalRecord::Kind::BoundSheets, {}});
    {
        biff::ByteWriter w;
        w.u16(1);
        w.u16(1);
        raw(rec::kCountry, w.take());
    }
    g.records.push_back({GlobalRecord::Kind::Sst, {}});
    // XF 15 is the one cell XF written above, so new cells start from it.
    g.defaultXf = 15;
    return g;
}

} // namespace xls
