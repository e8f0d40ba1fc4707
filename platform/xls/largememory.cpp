// Large buffers of a load in memory of their own, advised for huge pages.
#include "platform/xls/largememory.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace xls {

namespace {
constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kLarge = std::size_t(256) << 10;

std::size_t mapped(std::size_t bytes) {
    return (bytes + kHuge - 1) & ~(kHuge - 1);
}
} // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < kLarge) return ::operator new(bytes);
    // One huge page more than needed, so that the block can start on a huge-page boundary; the
    // rest is given back at once.
    const std::size_t length = mapped(bytes);
    if (length < bytes || length + kHuge < length) throw std::bad_alloc();
    void* m = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    char* const base = static_cast<char*>(m);
    char* const p =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kHuge - 1) & ~(kHuge - 1));
    if (p > base) munmap(base, std::size_t(p - base));
    char* const end = p + length;
    char* const mapEnd = base + length + kHuge;
    if (mapEnd > end) munmap(end, std::size_t(mapEnd - end));
    madvise(p, length, MADV_HUGEPAGE); // a hint: without it the block still works
    return p;
}

void freeLarge(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kLarge) {
        ::operator delete(p);
        return;
    }
    munmap(p, mapped(bytes));
}

} // namespace xls
