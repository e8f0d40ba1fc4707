// Memory for page-sized pixel planes: mappings kept and reused, backed by transparent huge pages.
#pragma once

#include <cstddef>
#include <cstdint>

#include <QImage>

namespace imaging {

// From this size on a plane is a page: its memory comes from kept mappings instead of malloc.
// Fresh memory is costly to touch on some machines (every 4 KiB page faulted in and cleared), and
// glibc maps every allocation over 32 MiB afresh and unmaps it when freed; a page decoded, converted
// or traced again reuses memory that is already there.
inline constexpr std::size_t kPageMemoryMinBytes = std::size_t(4) << 20;

// A plane's memory from the shared store of page mappings, given back to it when the owner goes.
// The store keeps a few given-back mappings (the most recent, up to a total) for the next page of
// about the same size, and asks the system for huge pages on the mappings it makes (madvise
// MADV_HUGEPAGE) where it offers them. Thread-safe.
class PageMapping {
public:
    PageMapping() = default;
    // At least bytes; a kept mapping when one fits, else a new one. Throws std::bad_alloc.
    explicit PageMapping(std::size_t bytes);
    ~PageMapping();
    PageMapping(PageMapping&& other) noexcept;
    PageMapping& operator=(PageMapping&& other) noexcept;
    PageMapping(const PageMapping&) = delete;
    PageMapping& operator=(const PageMapping&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }
    // Gives the mapping back to the store.
    void reset();

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
};

// A byte plane that keeps its memory when it is filled again with the same or fewer bytes: a work
// plane that lives as long as its owner (a pipeline's mask). Planes of a page's size live in the
// store's mappings, small ones on the heap. Copies copy the bytes.
class PageBytes {
public:
    PageBytes() = default;
    PageBytes(const PageBytes& other);
    PageBytes& operator=(const PageBytes& other);
    PageBytes(PageBytes&& other) noexcept;
    PageBytes& operator=(PageBytes&& other) noexcept;
    ~PageBytes();

    // n bytes whose values are left as they were (the caller writes every one of them).
    void resizeForOverwrite(std::size_t n);
    // n bytes, all of them value.
    void assign(std::size_t n, std::uint8_t value);
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

private:
    void release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    PageMapping mapping_; // holds data_ when the plane is a page
};

// A new image of the size and format whose pixels (uninitialised, as QImage's own) live in a
// mapping of the store when it is page-sized; the mapping goes back to the store when the last copy
// of the image goes. Smaller images are ordinary QImages. Null when the size is not valid.
QImage newPageImage(int width, int height, QImage::Format format);

// How many bytes the store holds in given-back mappings (for the benchmarks' reports).
std::size_t pageMemoryKeptBytes();

} // namespace imaging
