// Tests of the page memory: planes and images in kept mappings, reused and never shared while alive.
#include <gtest/gtest.h>

#include <cstring>

#include <QImage>

#include "platform/imaging/pagememory.h"

namespace {

// A page image is an ordinary image to its users: its own pixels, copies that detach, a format and
// size as asked; its memory goes back to the store when the last copy goes and serves the next
// page, while a page still alive is never handed out again.
TEST(PageMemory, PageImagesAreOrdinaryImagesWhoseMemoryIsReused) {
    QImage a = imaging::newPageImage(2480, 3508, QImage::Format_RGB32);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(2480, 3508));
    EXPECT_EQ(a.bytesPerLine(), 2480 * 4);
    a.fill(qRgb(1, 2, 3));
    QImage shared = a;
    shared.setPixel(5, 5, qRgb(9, 9, 9)); // detaches into a copy of its own
    EXPECT_EQ(a.pixel(5, 5), qRgb(1, 2, 3));
    EXPECT_EQ(shared.pixel(5, 5), qRgb(9, 9, 9));

    QImage b = imaging::newPageImage(2480, 3508, QImage::Format_RGB32);
    EXPECT_NE(a.constBits(), b.constBits());
    const uchar* memory = a.constBits();
    a = QImage();
    const std::size_t kept = imaging::pageMemoryKeptBytes();
    EXPECT_GE(kept, std::size_t(2480) * 3508 * 4);
    QImage c = imaging::newPageImage(2480, 3500, QImage::Format_ARGB32);
    EXPECT_EQ(c.constBits(), memory);
    EXPECT_LT(imaging::pageMemoryKeptBytes(), kept);

    // 1-bit lines are whole 32-bit words, as Qt's own.
    const QImage mono = imaging::newPageImage(4961, 7016, QImage::Format_Mono);
    EXPECT_EQ(mono.bytesPerLine(), QImage(4961, 1, QImage::Format_Mono).bytesPerLine());
    // Small images and invalid sizes are Qt's.
    EXPECT_EQ(imaging::newPageImage(10, 10, QImage::Format_RGB32).size(), QSize(10, 10));
    EXPECT_TRUE(imaging::newPageImage(0, 10, QImage::Format_RGB32).isNull());
}

// A plane keeps its memory when filled again with as many bytes or fewer; copies are copies.
TEST(PageMemory, BytePlanesKeepTheirMemory) {
    imaging::PageBytes plane;
    plane.assign(std::size_t(6) << 20, 7);
    const std::uint8_t* memory = plane.data();
    plane.resizeForOverwrite(std::size_t(5) << 20);
    EXPECT_EQ(plane.data(), memory);
    EXPECT_EQ(plane[0], 7);
    imaging::PageBytes copy = plane;
    EXPECT_NE(copy.data(), plane.data());
    EXPECT_EQ(copy.size(), plane.size());
    EXPECT_EQ(std::memcmp(copy.data(), plane.data(), plane.size()), 0);
    imaging::PageBytes moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.size(), plane.size());
    imaging::PageBytes small;
    small.assign(100, 1);
    EXPECT_EQ(small.size(), 100u);
    EXPECT_EQ(small[99], 1);
}

} // namespace
