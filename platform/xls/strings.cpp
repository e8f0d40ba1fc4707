// The texts of a workbook's cells, kept compact: Latin-1 in one byte a character, runs and phonetic data as
// read.
#include <algorithm>
#include <cstring>

#include "platform/xls/biffstream.h"
#include "platform/xls/codec.h"

namespace xls {

namespace {

// True when every UTF-16 unit is at most 0xFF, so the text can be stored at one byte per
// character. Surrogate halves are above 0xFF, so any character outside the BMP forces two-byte
// storage. The empty text fits.
bool fitsLatin1(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

} // namespace

// Each chunk is allocated at its full limit, but only its used bytes are copied. The last chunk
// therefore keeps its spare room for later adds, and each base is kept, so offsets taken from the
// source stay valid in the copy.
StringPool::StringPool(const StringPool& o) : offsets_(o.offsets_), longest_(o.longest_) {
    chunks_.reserve(o.chunks_.size());
    for (const Chunk& c : o.chunks_) {
        Chunk& d = chunks_.emplace_back();
        d.base = c.base, d.limit = c.limit, d.size = c.size;
        d.bytes = LargeBlock(c.limit);
        std::memcpy(d.bytes.get(), c.bytes.get(), c.size);
    }
}

// The whole copy is built before anything is moved into this pool, so a failed allocation while
// copying leaves this pool as it was.
StringPool& StringPool::operator=(const StringPool& o) {
    if (this != &o) {
        StringPool copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// Only the first chunk is sized from bytes, clamped to 256..0x7FFFFFFF. For example, reserve(10,
// 100) gives a 256-byte chunk. Once a chunk exists, only the offset list grows.
void StringPool::reserve(std::uint32_t n, qint64 bytes) {
    offsets_.reserve(offsets_.size() + n);
    if (chunks_.empty()) {
        Chunk& c = chunks_.emplace_back();
        c.limit = std::uint32_t(std::clamp<qint64>(bytes, 256, 0x7FFFFFFF));
        c.bytes = LargeBlock(c.limit); // filled as texts come; never cleared first
    }
}

// Returns the pool-wide offset of bytes newly reserved, and sets p to where they are written. A
// new chunk's base is the previous base plus its limit, not its size, so bases rise strictly and
// at() can search them. Example: last chunk base 0, limit 256, size 250, and 10 bytes asked → new
// chunk at base 256, and 256 is returned.
std::uint32_t StringPool::room(std::uint32_t bytes, unsigned char*& p) {
    if (chunks_.empty() || chunks_.back().limit - chunks_.back().size < bytes) {
        // A new chunk; the rest of the last one stays unused, so that no text moves.
        const std::uint32_t base = chunks_.empty() ? 0 : chunks_.back().base + chunks_.back().limit;
        Chunk& c = chunks_.emplace_back();
        c.base = base;
        c.limit = std::max(kChunk, bytes);
        c.bytes = LargeBlock(c.limit);
    }
    Chunk& c = chunks_.back();
    p = c.bytes.get() + c.size;
    c.size += bytes;
    return c.base + (c.size - bytes);
}

// upper_bound finds the first chunk whose base lies past offset, and the one before it holds the
// entry. The offset must come from room(), so that such a chunk exists.
const unsigned char* StringPool::at(std::uint32_t offset) const {
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                               [](std::uint32_t o, const Chunk& c) { return o < c.base; });
    --it;
    return it->bytes.get() + (offset - it->base);
}

std::uint32_t StringPool::add(QStringView text) {
    return add(text, nullptr, 0, nullptr, 0);
}

// Layout: a flag byte, a 4-byte length, a 2-byte run count if there are runs, a 4-byte ext size if
// there is ext data, then the characters, 4 bytes per run, and the ext bytes. For example, "abc"
// in one byte is 1+4+3 = 8 bytes; three wide characters with 2 runs are 1+4+2+6+8 = 21.
std::uint32_t StringPool::entryBytes(std::uint32_t length, bool wide, std::uint16_t runCount,
                                     std::uint32_t extSize) {
    const std::uint32_t head = 1 + 4 + (runCount ? 2 : 0) + (extSize ? 4 : 0);
    return head + length * (wide ? 2 : 1) + 4u * runCount + extSize;
}

// Writes the header, records the entry's offset as the next index and returns where the characters
// go. The caller must fill exactly the remaining bytes that entryBytes counted.
unsigned char* StringPool::entry(std::uint32_t length, bool wide, std::uint16_t runCount,
                                 std::uint32_t extSize) {
    const std::uint32_t bytes = entryBytes(length, wide, runCount, extSize);
    unsigned char* p = nullptr;
    offsets_.push_back(room(bytes, p));
    longest_ = std::max(longest_, length);
    p[0] = std::uint8_t((wide ? kWide : 0) | (runCount ? kRich : 0) | (extSize ? kExt : 0));
    biff::put32(p + 1, length);
    unsigned char* q = p + 5;
    if (runCount) biff::put16(q, runCount), q += 2;
    if (extSize) biff::put32(q, extSize), q += 4;
    return q;
}

// Returns the entry's index in the pool, not its byte offset. The one-byte branch keeps only the
// low byte of each unit, which fitsLatin1 has checked is enough.
std::uint32_t StringPool::add(QStringView text, const unsigned char* runs, std::uint16_t runCount,
                              const unsigned char* ext, std::uint32_t extSize) {
    const bool wide = !fitsLatin1(text);
    const std::uint32_t length = std::uint32_t(text.size());
    unsigned char* q = entry(length, wide, runCount, extSize);
    const char16_t* c = reinterpret_cast<const char16_t*>(text.data());
    if (wide) {
        for (std::uint32_t i = 0; i < length; ++i)
            biff::put16(q + 2 * i, std::uint16_t(c[i]));
        q += 2 * length;
    } else {
        for (std::uint32_t i = 0; i < length; ++i)
            q[i] = std::uint8_t(c[i]);
        q += length;
    }
    if (runCount) std::memcpy(q, runs, 4u * runCount), q += 4u * runCount;
    if (extSize) std::memcpy(q, ext, extSize);
    return std::uint32_t(offsets_.size() - 1);
}

// chars holds little-endian two-byte units when wide, so each high byte sits at 2*i+1. For
// example, 0x41 0x00 has a zero high byte and is stored as the single byte 0x41.
std::uint32_t StringPool::add(const unsigned char* chars, std::uint32_t length, bool wide,
                              const unsigned char* runs, std::uint16_t runCount, const unsigned char* ext,
                              std::uint32_t extSize) {
    // Two-byte characters that all fit Latin-1 are kept in one byte each.
    bool keepWide = false;
    // The scan stops at the first non-zero high byte; one such character keeps the whole text
    // two-byte.
    if (wide)
        for (std::uint32_t i = 0; i < length && !keepWide; ++i)
            keepWide = chars[2 * i + 1] != 0;
    unsigned char* q = entry(length, keepWide, runCount, extSize);
    if (!wide || keepWide) {
        std::memcpy(q, chars, std::size_t(length) * (wide ? 2 : 1));
        q += std::size_t(length) * (wide ? 2 : 1);
    } else {
        for (std::uint32_t i = 0; i < length; ++i)
            q[i] = chars[2 * i];
        q += length;
    }
    if (runCount) std::memcpy(q, runs, 4u * runCount), q += 4u * runCount;
    if (extSize) std::memcpy(q, ext, extSize);
    return std::uint32_t(offsets_.size() - 1);
}

// The first pass sums the exact sizes, so the new pool can take one chunk. Entries are appended in
// keep's order, so new index k holds old text keep[k]. An index listed twice is copied twice.
StringPool StringPool::kept(const std::vector<std::uint32_t>& keep) const {
    qint64 bytes = 0;
    for (std::uint32_t i : keep) {
        const View v = view(i);
        bytes += entryBytes(v.length, v.wide, v.runCount, v.extSize);
    }
    StringPool out;
    out.reserve(std::uint32_t(keep.size()), bytes);
    for (std::uint32_t i : keep) {
        const View v = view(i);
        unsigned char* q = out.entry(v.length, v.wide, v.runCount, v.extSize);
        std::memcpy(q, v.chars, v.charBytes());
        q += v.charBytes();
        if (v.runCount) std::memcpy(q, v.runs, 4u * v.runCount), q += 4u * v.runCount;
        if (v.extSize) std::memcpy(q, v.ext, v.extSize);
    }
    return out;
}

// Empty text yields a null QString. Two-byte characters are read back as little-endian units
// through biff::le16.
QString StringPool::text(std::uint32_t i) const {
    const View v = view(i);
    if (v.length == 0) return {};
    if (!v.wide) return QString::fromLatin1(reinterpret_cast<const char*>(v.chars), qsizetype(v.length));
    QString s(qsizetype(v.length), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(s.data());
    for (std::uint32_t k = 0; k < v.length; ++k)
        d[k] = char16_t(biff::le16(v.chars + 2 * k));
    return s;
}

} // namespace xls
