// Large buffers of a load (cells, rows, texts, the read window) in memory that may be backed by huge pages.
#pragma once

#include <cstddef>

namespace xls {

// From 256 KiB on, memory of its own, in whole huge pages that the kernel may back as such: a
// fresh process otherwise takes a page fault for every 4 KiB that a load touches, and on a virtual
// machine each costs far more than the work done in that page. Only what is touched is resident,
// so a generous size costs address space, not memory; what is touched costs at most a huge page
// more than the bytes. Smaller sizes come from the ordinary heap. Throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
// bytes as given to allocateLarge.
void freeLarge(void* p, std::size_t bytes) noexcept;

template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// A block of allocateLarge, freed with it.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t bytes)
        : p_(static_cast<unsigned char*>(allocateLarge(bytes))), bytes_(bytes) {}
    LargeBlock(LargeBlock&& o) noexcept : p_(o.p_), bytes_(o.bytes_) { o.p_ = nullptr; }
    LargeBlock& operator=(LargeBlock&& o) noexcept {
        if (this != &o) {
            if (p_) freeLarge(p_, bytes_);
            p_ = o.p_, bytes_ = o.bytes_;
            o.p_ = nullptr;
        }
        return *this;
    }
    ~LargeBlock() {
        if (p_) freeLarge(p_, bytes_);
    }
    unsigned char* get() const { return p_; }
    std::size_t size() const { return p_ ? bytes_ : 0; }

private:
    unsigned char* p_ = nullptr;
    std::size_t bytes_ = 0;
};

} // namespace xls
