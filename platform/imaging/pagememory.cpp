// The store of page mappings and the planes and images that live in them.
#include "platform/imaging/pagememory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace imaging {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Given-back mappings kept for reuse: the most recent ones up to this many and bytes (a colour page
// at 600 dpi is 139 MB, its traced mask a quarter of that).
constexpr std::size_t kKeptMappings = 6;
constexpr std::size_t kKeptBytes = std::size_t(512) << 20;

std::size_t roundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// A new mapping aligned to the huge page size, so that the whole of it can be backed by huge pages.
std::uint8_t* mapNew(std::size_t bytes) {
    const std::size_t span = bytes + kHugePage;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) munmap(p, aligned - start);
    const std::size_t tail = span - (aligned - start) - bytes;
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    auto* data = reinterpret_cast<std::uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(data, bytes, MADV_HUGEPAGE); // a hint: without huge pages the mapping still works
#endif
    return data;
}

class Store {
public:
    std::uint8_t* take(std::size_t bytes, std::size_t& capacity) {
        {
            std::lock_guard lock(mutex_);
            // The smallest kept mapping that holds the plane without wasting more than its size.
            auto best = kept_.end();
            for (auto it = kept_.begin(); it != kept_.end(); ++it)
                if (it->capacity >= bytes && it->capacity <= 2 * bytes + kHugePage &&
                    (best == kept_.end() || it->capacity < best->capacity))
                    best = it;
            if (best != kept_.end()) {
                std::uint8_t* data = best->data;
                capacity = best->capacity;
                keptBytes_ -= best->capacity;
                kept_.erase(best);
                return data;
            }
        }
        capacity = roundUp(bytes, kHugePage);
        return mapNew(capacity);
    }

    void give(std::uint8_t* data, std::size_t capacity) {
        std::vector<Kept> dropped;
        {
            std::lock_guard lock(mutex_);
            kept_.push_back({data, capacity});
            keptBytes_ += capacity;
            while (kept_.size() > kKeptMappings || keptBytes_ > kKeptBytes) {
                dropped.push_back(kept_.front());
                keptBytes_ -= kept_.front().capacity;
                kept_.erase(kept_.begin());
            }
        }
        for (const Kept& k : dropped)
            munmap(k.data, k.capacity);
    }

    std::size_t keptBytes() {
        std::lock_guard lock(mutex_);
        return keptBytes_;
    }

private:
    struct Kept {
        std::uint8_t* data;
        std::size_t capacity;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_; // oldest first
    std::size_t keptBytes_ = 0;
};

// Never destroyed: images that live until the program ends give their mappings back after every
// static destructor has run.
Store& store() {
    static Store* s = new Store;
    return *s;
}

} // namespace

PageMapping::PageMapping(std::size_t bytes) {
    data_ = store().take(std::max<std::size_t>(bytes, 1), capacity_);
}

PageMapping::~PageMapping() {
    reset();
}

PageMapping::PageMapping(PageMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

PageMapping& PageMapping::operator=(PageMapping&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void PageMapping::reset() {
    if (data_) store().give(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}

PageBytes::PageBytes(const PageBytes& other) {
    resizeForOverwrite(other.size_);
    if (size_ > 0) std::memcpy(data_, other.data_, size_);
}

PageBytes& PageBytes::operator=(const PageBytes& other) {
    if (this != &other) {
        resizeForOverwrite(other.size_);
        if (size_ > 0) std::memcpy(data_, other.data_, size_);
    }
    return *this;
}

PageBytes::PageBytes(PageBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), mapping_(std::move(other.mapping_)) {}

PageBytes& PageBytes::operator=(PageBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        mapping_ = std::move(other.mapping_);
    }
    return *this;
}

PageBytes::~PageBytes() {
    release();
}

void PageBytes::release() {
    if (mapping_.data())
        mapping_.reset();
    else
        delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void PageBytes::resizeForOverwrite(std::size_t n) {
    if (n > capacity_) {
        release();
        if (n >= kPageMemoryMinBytes) {
            mapping_ = PageMapping(n);
            data_ = mapping_.data();
            capacity_ = mapping_.capacity();
        } else {
            data_ = new std::uint8_t[n];
            capacity_ = n;
        }
    }
    size_ = n;
}

void PageBytes::assign(std::size_t n, std::uint8_t value) {
    resizeForOverwrite(n);
    if (n > 0) std::memset(data_, value, n);
}

QImage newPageImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid) return QImage();
    const qsizetype depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Qt's own line length: whole 32-bit words.
    const qsizetype bytesPerLine = (qsizetype(width) * depth + 31) / 32 * 4;
    const qsizetype bytes = bytesPerLine * height;
    if (bytesPerLine <= 0 || bytes / bytesPerLine != height || std::size_t(bytes) < kPageMemoryMinBytes)
        return QImage(width, height, format);
    PageMapping* mapping = nullptr;
    try {
        mapping = new PageMapping(std::size_t(bytes));
    } catch (const std::bad_alloc&) {
        return QImage(); // as QImage says it: a null image
    }
    QImage image(
        mapping->data(), width, height, bytesPerLine, format,
        [](void* info) { delete static_cast<PageMapping*>(info); }, mapping);
    if (image.isNull()) delete mapping;
    return image;
}

std::size_t pageMemoryKeptBytes() {
    return store().keptBytes();
}

} // namespace imaging
