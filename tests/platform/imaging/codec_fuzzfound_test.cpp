// Files that once broke the image readers (gigabytes of memory from a few hundred bytes) end in a clear
// error without that memory; JPEG 2000 files shrunk to a harmless size still read, so their refusal
// comes from the size alone; a file whose record and image disagreed.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include "platform/imaging/imageio.h"

using namespace imaging;

namespace {

QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(QE_TEST_DATA_DIR "/fixtures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

struct Found {
    const char* file;
    const char* why;
    const char* says; // a part of the message
    long peakMiB;     // what reading it may add to the resident memory
};

const Found kFound[] = {
    // A code stream of empty packets that asks OpenJPEG for 4 components of 16384 x 16384 (4 GiB).
    {"j2k_components_beyond_budget.bin", "four components of 2^28 samples", "too large", 64},
    // A JP2 palette box that would expand one component of 2^28 samples into three.
    {"jp2_palette_beyond_budget.bin", "a palette of three channels on 2^28 samples", "too large", 64},
    // 255 x 255 pixels in tiles of one pixel, 16 components: OpenJPEG set up 2 GiB of tiles from its header.
    {"j2k_tiles_beyond_budget.bin", "a million tile components", "too many", 64},
    // A size marker of 786447 x 9 with 52430 tiles: half a gigabyte of tiles before the size was checked.
    {"j2k_wide_size_marker.bin", "an image wider than any allowed", "too large", 64},
    // A PCX header of 8208 x 19529 RGB pixels on 86 bytes of runs; the buffer was cleared before the
    // runs ran out.
    {"pcx_runs_beyond_file.bin", "1 GiB of runs from 86 bytes", "truncated", 64},
    // A 16384 x 16384 16-bit grey TIFF whose only strip is damaged: libtiff's own strip buffer stays,
    // but neither a cleared raster of the whole image nor the damaged strip spread over it.
    {"tiff_rgba_damaged_strip.bin", "a damaged strip of 2^28 samples", "Decoding error", 1024},
};

// The increase of the peak resident memory, in MiB, while a child process reads the bytes (the parent
// keeps its own peak low, and a regression costs the child alone). -1 when the child did not end well.
long peakMiBOfRead(const QByteArray& bytes) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        QImage img;
        IOParams p;
        (void)decodeImage(bytes, img, p);
        getrusage(RUSAGE_SELF, &after);
        const long grown = (after.ru_maxrss - before.ru_maxrss) / 1024;
        const bool written = write(fds[1], &grown, sizeof grown) == sizeof grown;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    long grown = -1;
    if (child < 0 || read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

TEST(FuzzFound, RefusedWithoutTheMemoryTheHeaderAsksFor) {
    for (const Found& f : kFound) {
        const long grown = peakMiBOfRead(fixture(f.file));
        EXPECT_GE(grown, 0) << f.file << ": the reading child failed";
        EXPECT_LE(grown, f.peakMiB) << f.file << ": " << f.why;
    }
}

TEST(FuzzFound, RefusedWithAClearError) {
    for (const Found& f : kFound) {
        const QByteArray bytes = fixture(f.file);
        ASSERT_FALSE(bytes.isEmpty()) << f.file;
        QImage img;
        IOParams p;
        p.dpiX = 999;
        const IoResult r = decodeImage(bytes, img, p);
        EXPECT_FALSE(r.ok) << f.file << ": " << f.why;
        EXPECT_TRUE(img.isNull()) << f.file;
        EXPECT_TRUE(r.message.contains(QLatin1String(f.says))) << f.file << ": " << r.message.toStdString();
        EXPECT_EQ(p.dpiX, 999) << f.file;
    }
}

void putBe32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xff);
}

// Gives a JPEG 2000 file another size: in the image header box (when there is one) and in the code
// stream's size marker, whose single tile covers the image.
QByteArray resizedJpeg2000(QByteArray data, quint32 w, quint32 h) {
    const qsizetype ihdr = data.indexOf("ihdr");
    if (ihdr >= 0) {
        putBe32(data, ihdr + 4, h);
        putBe32(data, ihdr + 8, w);
    }
    const qsizetype siz = data.indexOf(QByteArray("\xff\x4f\xff\x51", 4));
    EXPECT_GE(siz, 0);
    if (siz < 0) return data;
    putBe32(data, siz + 8, w);
    putBe32(data, siz + 12, h);
    putBe32(data, siz + 24, w);
    putBe32(data, siz + 28, h);
    return data;
}

TEST(FuzzFound, JpegTwoThousandFilesAtASmallSizeRead) {
    const struct {
        const char* file;
        int samplesPerPixel;
    } cases[] = {{"j2k_components_beyond_budget.bin", 4},
                 {"jp2_palette_beyond_budget.bin", 3},
                 {"j2k_tiles_beyond_budget.bin", 16}};
    for (const auto& c : cases) {
        const QByteArray small = resizedJpeg2000(fixture(c.file), 32, 16);
        QImage img;
        IOParams p;
        const IoResult r = decodeImage(small, img, p);
        ASSERT_TRUE(r.ok) << c.file << ": " << r.message.toStdString();
        EXPECT_EQ(img.size(), QSize(32, 16)) << c.file;
        EXPECT_EQ(p.samplesPerPixel, c.samplesPerPixel) << c.file;
    }
}

// A code stream whose components all take every second sample of its grid (found by the fuzz target):
// the record gave the grid's size beside an image of half of it. The record is the image's, also of a
// read that may reduce it.
TEST(FuzzFound, TheRecordOfACoarselySampledCodeStreamIsItsImagesSize) {
    const QByteArray bytes = fixture("j2k_subsampled_components.bin");
    QImage img;
    IOParams p;
    ASSERT_TRUE(decodeImage(bytes, img, p).ok);
    EXPECT_EQ(QSize(p.width, p.height), img.size());

    const QString file = QStringLiteral(QE_TEST_DATA_DIR "/fixtures/j2k_subsampled_components.bin");
    for (const QSize box : {QSize(), QSize(2, 2)}) {
        QImage read;
        IOParams q;
        ReadOptions options;
        options.reduceTo = box;
        ASSERT_TRUE(readImageFile(file, read, q, options).ok);
        EXPECT_EQ(QSize(q.width, q.height), img.size()) << box.width();
    }
}

} // namespace
