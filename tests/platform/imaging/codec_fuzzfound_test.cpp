// Files that once broke the image readers (crash, hang or gigabytes from a few bytes) end in a clear error;
// the same files shrunk to a harmless size still read, so the refusal comes from the size alone.
#include <gtest/gtest.h>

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

struct Found {
    const char* file;
    const char* why;
    const char* says;    // a part of the message
    int smallComponents; // samples per pixel of the same file at 32 x 16
};

// A code stream of empty packets asks OpenJPEG for 4 components of 16384 x 16384 (4 GiB of samples);
// a JP2 palette box would expand one such component into three more.
const Found kFound[] = {
    {"j2k_components_beyond_budget.bin", "four components of 2^28 samples", "too large", 4},
    {"jp2_palette_beyond_budget.bin", "a palette of three channels on 2^28 samples", "too large", 3},
};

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

TEST(FuzzFound, SameFilesAtASmallSizeRead) {
    for (const Found& f : kFound) {
        const QByteArray small = resizedJpeg2000(fixture(f.file), 32, 16);
        QImage img;
        IOParams p;
        const IoResult r = decodeImage(small, img, p);
        ASSERT_TRUE(r.ok) << f.file << ": " << r.message.toStdString();
        EXPECT_EQ(img.size(), QSize(32, 16)) << f.file;
        EXPECT_EQ(p.samplesPerPixel, f.smallComponents) << f.file;
    }
}

} // namespace
