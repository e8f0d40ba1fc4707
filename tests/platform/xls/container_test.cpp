// Tests of the compound-file checks: both sector sizes, and sector tables built to loop.
// libgsf first: glib's headers use the word "signals", which Qt defines as a macro.
#include <gsf/gsf.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"

namespace {

// This writes v little-endian, least significant byte first. For example, put32(b, 44, 240) stores
// F0 00 00 00 at offsets 44 to 47.
void put32(QByteArray& b, qsizetype at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = char((v >> (8 * k)) & 0xFF);
}

// The header ends with 109 four-byte entries, at offsets 76 to 511, which list FAT sectors 0 to
// 108 in order. The parameters set the FAT count, the first directory sector and the DIFAT chain.
QByteArray header(std::uint32_t numFat, std::uint32_t firstDir, std::uint32_t firstDifat,
                  std::uint32_t numDifat) {
    QByteArray h(512, '\0');
    const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        h[i] = char(magic[i]);
    // Offset 30 holds the sector shift, as the large-sector test reads it. A shift of 9 gives
    // 512-byte sectors, which the cases' offsets of (n + 1) * 512 assume.
    h[24] = 0x3E, h[26] = 3, h[28] = char(0xFE), h[29] = char(0xFF), h[30] = 9, h[32] = 6;
    put32(h, 44, numFat);
    put32(h, 48, firstDir);
    put32(h, 56, 4096);
    put32(h, 60, 0xFFFFFFFE);
    put32(h, 68, firstDifat);
    put32(h, 72, numDifat);
    for (int i = 0; i < 109; ++i)
        put32(h, 76 + 4 * i, std::uint32_t(i));
    return h;
}

TEST(Container, FilesWithLargeSectorsAreRead) {
    // The test builds a workbook with its own writer, pulls out the bare Workbook stream, and has
    // libgsf wrap that stream in 4096-byte sectors with 64-byte mini sectors. The layer must then
    // load that file.
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Gro\u00df"));
    wb.sheet(0).setText(3, 4, QStringLiteral("4096"));
    QByteArray plain, stream;
    ASSERT_TRUE(wb.toBytes(plain).ok);
    ASSERT_TRUE(xls::container::readWorkbookStream(plain, stream).ok);

    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new_full(sink, 4096, 64);
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
    // The child is closed before the container, and closing the container writes its directory.
    // The bytes are copied out of sink before sink is released.
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    const QByteArray big(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink))),
                         qsizetype(gsf_output_size(sink)));
    g_object_unref(sink);
    // 2 to the power 12 is 4096.
    ASSERT_EQ(static_cast<unsigned char>(big[30]), 12); // sector shift: 4096-byte sectors

    xls::Workbook back;
    const xls::Result r = back.loadFromBytes(big);
    ASSERT_TRUE(r.ok) << r.error.message.toStdString();
    EXPECT_EQ(back.sheet(0).text(3, 4), QStringLiteral("4096"));
    EXPECT_EQ(back.sheet(0).name(), QStringLiteral("Gro\u00df"));
}

TEST(Container, SectorTablesThatLoopOrLeadOutside) {
    struct Case {
        const char* what;
        QByteArray file;
        const char* mentions;
    };
    // 300 sectors; the header lists FAT sectors 0-108, sector 200 continues the list.
    QByteArray difatLoop = header(240, 0, 200, 3) + QByteArray(300 * 512, '\0');
    // Sector n starts at (n + 1) * 512 because the header takes the first 512 bytes. Entry 127,
    // the last of the 128 four-byte entries in sector 200, points to the next DIFAT sector, and
    // here it points back to 200.
    put32(difatLoop, (200 + 1) * 512 + 127 * 4, 200);
    QByteArray difatOut = header(240, 0, 200, 3) + QByteArray(300 * 512, '\0');
    // Sector 90000 lies far beyond the 300 sectors present.
    put32(difatOut, (200 + 1) * 512 + 127 * 4, 90000);
    // The header claims 5000 FAT sectors in a file of 10 sectors.
    QByteArray tooManyFat = header(5000, 0, 0xFFFFFFFE, 0) + QByteArray(10 * 512, '\0');
    // The directory starts at sector 1. FAT entry 1, at byte 4 of sector 0, names sector 1 as its
    // own successor.
    QByteArray dirLoop = header(1, 1, 0xFFFFFFFE, 0) + QByteArray(3 * 512, '\0');
    put32(dirLoop, 76, 0);      // the FAT is sector 0
    put32(dirLoop, 512 + 4, 1); // the directory chain: sector 1 leads to itself
    const Case cases[] = {
        {"DIFAT loop", difatLoop, "DIFAT chain loops at sector 200"},
        {"DIFAT outside", difatOut, "DIFAT sector 90000 lies outside"},
        {"FAT count", tooManyFat, "5000 FAT sectors"},
        {"directory loop", dirLoop, "chain of the directory loops"},
        {"header only", header(1, 0, 0xFFFFFFFE, 0).left(300), "shorter than its 512-byte header"},
    };
    for (const Case& c : cases) {
        // Every case must give DamagedContainer, with a message that names the fault found.
        const xls::Result r = xls::container::check(c.file);
        EXPECT_EQ(r.error.kind, xls::ErrorKind::DamagedContainer) << c.what;
        EXPECT_TRUE(r.error.message.contains(QLatin1String(c.mentions)))
            << c.what << ": " << r.error.message.toStdString();
    }
}

// What the layer writes, libgsf reads as we wrote it: the Workbook stream (large enough to need
// DIFAT sectors), small streams in the mini stream, a large one beside it, storages with class ids.
TEST(Container, LibgsfReadsTheCompoundFilesWeWrite) {
    QByteArray stream(9 * 1024 * 1024 + 123, '\0');
    // The value i * 7 + i / 511 shifts with every 511 bytes, so a sector placed at the wrong spot
    // compares unequal. For example, byte 511 holds (3577 + 1) & 0xFF = 250.
    for (qsizetype i = 0; i < stream.size(); ++i)
        stream[i] = char((i * 7 + i / 511) & 0xFF);
    xls::container::OtherEntries others;
    others.rootClsid = QByteArray("0123456789abcdef");
    xls::container::Entry small{"\x05SummaryInformation", false, QByteArray(300, 'S'), {}, {}};
    // At 4096 bytes this stream sits exactly at the compound file's standard mini-stream cutoff.
    xls::container::Entry exact{"Exact", false, QByteArray(4096, 'E'), {}, {}};
    xls::container::Entry storage{"_VBA_PROJECT_CUR", true, {}, QByteArray("fedcba9876543210"), {}};
    // The nested storage VBA holds the 5000-byte stream dir. Storages carry no data, only a class
    // id and children.
    storage.children.push_back({"VBA", true, {}, {}, {{"dir", false, QByteArray(5000, 'd'), {}, {}}}});
    storage.children.push_back({"PROJECT", false, QByteArray(65, 'p'), {}, {}});
    // A zero-length stream is included too.
    others.entries = {small, exact, storage, {"Empty", false, {}, {}, {}}};
    QByteArray file;
    ASSERT_TRUE(xls::container::writeWorkbookFile(stream, file, others).ok);
    ASSERT_TRUE(xls::container::check(file).ok);

    GsfInput* input =
        gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), file.size(), FALSE);
    GError* err = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    g_object_unref(input);
    ASSERT_NE(ole, nullptr) << (err ? err->message : "");
    // Empty streams are returned without a read call.
    auto read = [](GsfInput* in) {
        QByteArray b(qsizetype(gsf_input_size(in)), '\0');
        if (!b.isEmpty()) {
            EXPECT_TRUE(gsf_input_read(in, size_t(b.size()), reinterpret_cast<guint8*>(b.data())));
        }
        return b;
    };
    GsfInput* book = gsf_infile_child_by_name(ole, "Workbook");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(read(book), stream);
    g_object_unref(book);
    for (const char* name : {"\x05SummaryInformation", "Exact", "Empty"}) {
        GsfInput* in = gsf_infile_child_by_name(ole, name);
        ASSERT_NE(in, nullptr) << name;
        // The expected contents are looked up by name among the entries that were written.
        const auto it = std::find_if(others.entries.begin(), others.entries.end(),
                                     [&](const auto& e) { return e.name == name; });
        EXPECT_EQ(read(in), it->data) << name;
        g_object_unref(in);
    }
    // The stream is found by walking two storages down to dir.
    GsfInput* dir = gsf_infile_child_by_vname(ole, "_VBA_PROJECT_CUR", "VBA", "dir", nullptr);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(read(dir), QByteArray(5000, 'd'));
    g_object_unref(dir);
    GsfInput* vba = gsf_infile_child_by_name(ole, "_VBA_PROJECT_CUR");
    guint8 clsid[16];
    // The storage's 16-byte class id must come through unchanged.
    ASSERT_TRUE(gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(vba), clsid));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(clsid), 16), QByteArray("fedcba9876543210"));
    g_object_unref(vba);
    g_object_unref(ole);

    // And the layer reads back what it wrote, the other entries too.
    QByteArray back;
    xls::container::OtherEntries again;
    // The third argument collects the entries other than the Workbook stream. entries[2] is the
    // storage, its child 0 is VBA, and VBA's child 0 is dir.
    ASSERT_TRUE(xls::container::readWorkbookStream(file, back, &again).ok);
    EXPECT_EQ(back, stream);
    ASSERT_EQ(again.entries.size(), 4u);
    EXPECT_EQ(again.rootClsid, others.rootClsid);
    EXPECT_EQ(again.entries[2].children[0].children[0].data, QByteArray(5000, 'd'));
}

} // namespace
