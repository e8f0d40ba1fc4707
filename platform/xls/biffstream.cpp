// The BIFF8 record stream: records with their CONTINUE parts and checked readers of their data.
#include "platform/xls/biffstream.h"

#include <algorithm>
#include <cmath>

#include "platform/xls/records.h"

namespace xls::biff {

namespace {
// One huge page.
constexpr qint64 kWindow = 2 << 20;
} // namespace

// Only the stream's size is taken here; nothing is read until bytes or next needs it.
RecordReader::RecordReader(container::Source& stream, qint64 pos)
    : src_(stream), size_(stream.size()), pos_(pos) {}

// Returns n bytes at stream offset at, valid until the next call that moves the window; bytes
// already in the window cost no read, otherwise the window is refilled starting at at.
const unsigned char* RecordReader::bytes(qint64 at, qint64 n) {
    if (at < 0 || n < 0 || at + n > size_) return nullptr;
    if (at >= windowStart_ && at + n <= windowStart_ + windowSize_)
        return window_.get() + (at - windowStart_);
    // Reads kWindow (2 MiB) or n if larger, but never past the end: size_ 5 MiB, at 4 MiB, n 8
    // gives take 1 MiB.
    const qint64 take = std::min(std::max(kWindow, n), size_ - at);
    // The buffer only grows; a stream of 1000 bytes gets a 1000-byte buffer rather than 2 MiB.
    if (window_.size() < std::size_t(take)) {
        windowSize_ = 0;
        // A small stream gets a window of its size.
        window_ = LargeBlock(std::size_t(std::max(take, std::min(kWindow, size_))));
    }
    windowStart_ = at;
    // windowSize_ stays zero until the read succeeds, so a failed read leaves no stale bytes for a
    // later call to serve.
    windowSize_ = 0;
    if (!src_.read(at, window_.get(), take)) {
        fail(Error{ErrorKind::FileNotReadable,
                   QStringLiteral("The workbook cannot be read at stream offset %1.").arg(at), at, -1});
        return nullptr;
    }
    windowSize_ = take;
    return window_.get();
}

bool RecordReader::next(Record& r) {
    // After a failure every call returns false; fewer than four bytes left means no further
    // header.
    if (failed() || pos_ + 4 > size_) return false;
    // A merged buffer above 1 MiB is released by swapping with an empty vector; this, like the
    // later clear and assign, invalidates data of a Record that pointed into merged_.
    if (merged_.capacity() > (std::size_t(1) << 20)) decltype(merged_)().swap(merged_);
    // Most records: the record and the header after it lie in the window, and no CONTINUE follows.
    if (pos_ >= windowStart_) {
        const qint64 at = pos_ - windowStart_;
        if (at + 4 <= windowSize_) {
            const unsigned char* h = window_.get() + at;
            const std::uint32_t len = le16(h + 2);
            if (at + 8 + len <= windowSize_ && le16(h + 4 + len) != rec::kContinue) {
                r.code = le16(h);
                r.offset = pos_;
                r.breaks.clear();
                r.data = h + 4;
                r.size = len;
                pos_ += 4 + len;
                r.end = pos_;
                return true;
            }
        }
    }
    const unsigned char* h = bytes(pos_, 4);
    if (!h) return false;
    const std::uint16_t code = le16(h);
    const std::uint32_t len = le16(h + 2);
    if (pos_ + 4 + len > size_) {
        fail(Error{ErrorKind::DamagedRecords,
                   QStringLiteral("Damaged workbook: %1 at offset %2 claims %3 bytes, but the stream "
                                  "ends after %4.")
                       .arg(rec::name(code))
                       .arg(pos_)
                       .arg(len)
                       .arg(size_ - pos_ - 4),
                   pos_, code});
        return false;
    }
    // The record and the header after it, in one piece of the window.
    const qint64 span = std::min<qint64>(4 + len + 4, size_ - pos_);
    const unsigned char* d = bytes(pos_, span);
    if (!d) return false;
    r.code = code;
    r.offset = pos_;
    r.breaks.clear();
    qint64 p = pos_ + 4 + len;
    // A CONTINUE record standing alone, with nothing before it to join, is returned as it is.
    if (p + 4 <= size_ && le16(d + 4 + len) == rec::kContinue && code != rec::kContinue) {
        // The size of all parts first, so that a long record (a large string table) is copied once.
        qint64 total = len;
        // The first pass only sums lengths and stops at the first header that is not CONTINUE; a
        // part running past the end is left for the second loop to report.
        for (qint64 q = p; q + 4 <= size_;) {
            const unsigned char* ch = bytes(q, 4);
            if (!ch || le16(ch) != rec::kContinue) break;
            total += le16(ch + 2);
            q += 4 + le16(ch + 2);
        }
        // A read failure inside the sum only breaks the loop, so it is caught here.
        if (failed()) return false;
        merged_.clear();
        merged_.reserve(std::size_t(total));
        // The sum may have moved the window, so the first part's data is fetched again.
        d = bytes(pos_ + 4, len);
        if (!d) return false;
        merged_.assign(d, d + len);
        for (;;) {
            const unsigned char* ch = p + 4 <= size_ ? bytes(p, 4) : nullptr;
            if (!ch || le16(ch) != rec::kContinue) {
                if (failed()) return false;
                break;
            }
            const std::uint32_t clen = le16(ch + 2);
            if (p + 4 + clen > size_) {
                fail(Error{ErrorKind::DamagedRecords,
                           QStringLiteral("Damaged workbook: the CONTINUE record at offset %1 (part of %2 at "
                                          "offset %3) runs past the end of the stream.")
                               .arg(p)
                               .arg(rec::name(code))
                               .arg(pos_),
                           p, rec::kContinue});
                return false;
            }
            const unsigned char* cd = bytes(p + 4, clen);
            if (!cd) return false;
            // breaks holds, in ascending order, the offset in the joined data where each CONTINUE
            // part starts: 8224 bytes plus a 100-byte CONTINUE give breaks {8224} and size 8324.
            r.breaks.push_back(std::uint32_t(merged_.size()));
            merged_.insert(merged_.end(), cd, cd + clen);
            p += 4 + clen;
        }
        r.data = merged_.data();
        r.size = std::uint32_t(merged_.size());
    } else {
        r.data = d + 4;
        r.size = len;
    }
    // end lies after the last part, so end minus offset spans every part with its header, which is
    // what raw copies.
    r.end = p;
    pos_ = p;
    return true;
}

// The record's bytes with all headers, from offset to end: out of the window when it still holds
// them, otherwise by a fresh read; an empty array after a failure.
QByteArray RecordReader::raw(const Record& r) {
    if (r.offset >= windowStart_ && r.end <= windowStart_ + windowSize_)
        return QByteArray(reinterpret_cast<const char*>(window_.get() + (r.offset - windowStart_)),
                          qsizetype(r.end - r.offset));
    QByteArray out(qsizetype(r.end - r.offset), Qt::Uninitialized);
    if (!src_.read(r.offset, out.data(), out.size())) {
        fail(Error{ErrorKind::FileNotReadable,
                   QStringLiteral("The workbook cannot be read at stream offset %1.").arg(r.offset), r.offset,
                   r.code});
        return {};
    }
    return out;
}

bool Cursor::u8(std::uint8_t& v) {
    if (remaining() < 1) return false;
    v = r_.data[pos_++];
    return true;
}

bool Cursor::u16(std::uint16_t& v) {
    if (remaining() < 2) return false;
    v = le16(r_.data + pos_);
    pos_ += 2;
    return true;
}

bool Cursor::u32(std::uint32_t& v) {
    if (remaining() < 4) return false;
    v = le32(r_.data + pos_);
    pos_ += 4;
    return true;
}

bool Cursor::f64(double& v) {
    if (remaining() < 8) return false;
    // The value is assembled little-endian and its bits copied into the double, so the host's byte
    // order and alignment play no part.
    const std::uint64_t bits = std::uint64_t(le32(r_.data + pos_)) | std::uint64_t(le32(r_.data + pos_ + 4))
                                                                         << 32;
    std::memcpy(&v, &bits, 8);
    pos_ += 8;
    return true;
}

bool Cursor::skip(std::uint32_t n) {
    if (remaining() < n) return false;
    pos_ += n;
    return true;
}

std::uint32_t Cursor::nextBreak() const {
    // The first break strictly after pos_, which ends the part the cursor is in; without one, the
    // record's end.
    auto it = std::upper_bound(r_.breaks.begin(), r_.breaks.end(), pos_);
    return it == r_.breaks.end() ? r_.size : *it;
}

// Characters may run across CONTINUE parts; each part after a break starts with an option byte
// whose bit 0 gives the width of the characters that follow.
bool Cursor::chars(std::uint32_t cch, bool highByte, QString& out) {
    out.resize(qsizetype(cch));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    std::uint32_t done = 0;
    while (done < cch) {
        // A break exactly at pos_ means a new part starts here with its own option byte.
        if (std::binary_search(r_.breaks.begin(), r_.breaks.end(), pos_)) {
            std::uint8_t flags;
            if (!u8(flags)) return false;
            highByte = flags & 0x01;
        }
        const std::uint32_t avail = nextBreak() - pos_;
        const std::uint32_t width = highByte ? 2 : 1;
        const std::uint32_t n = std::min(cch - done, avail / width);
        // Zero when the part has no room for one whole character, e.g. one byte left for a 2-byte
        // character; that is refused rather than read across the break.
        if (n == 0) return false;
        const unsigned char* src = r_.data + pos_;
        if (highByte) {
            for (std::uint32_t i = 0; i < n; ++i)
                dst[done + i] = char16_t(src[2 * i] | src[2 * i + 1] << 8);
        } else {
            for (std::uint32_t i = 0; i < n; ++i)
                dst[done + i] = char16_t(src[i]);
        }
        done += n;
        pos_ += n * width;
    }
    return true;
}

// Reads a string's count, option flags and optional run count and extended size; when the
// characters lie unbroken in the current part, rich.chars points at them and out is left
// untouched, otherwise they are decoded into out.
bool Cursor::richString(QString& out, Rich& rich) {
    std::uint16_t cch;
    std::uint8_t flags;
    if (!u16(cch) || !u8(flags)) return false;
    rich = Rich{};
    if ((flags & 0x08) && !u16(rich.runCount)) return false;
    if ((flags & 0x04) && !u32(rich.extSize)) return false;
    rich.wide = flags & 0x01;
    const std::uint32_t bytes = cch * (rich.wide ? 2u : 1u);
    auto next = std::lower_bound(r_.breaks.begin(), r_.breaks.end(), pos_);
    // A part that begins here would begin with an option byte of its own.
    if (cch == 0 || ((next == r_.breaks.end() || *next > pos_) &&
                     bytes <= (next == r_.breaks.end() ? r_.size : *next) - pos_)) {
        rich.chars = here();
        rich.length = cch;
        pos_ += bytes;
    } else if (!chars(cch, rich.wide, out)) {
        return false;
    }
    // Runs and phonetic data go on across a CONTINUE without an option byte.
    rich.runs = here();
    if (!skip(4u * rich.runCount)) return false;
    rich.ext = here();
    if (!skip(rich.extSize)) return false;
    if (!rich.runCount) rich.runs = nullptr;
    if (!rich.extSize) rich.ext = nullptr;
    return true;
}

// Counts of 8 or 16 bits; the characters are always decoded into out, and rich runs and extended
// data are skipped unread.
bool Cursor::string(QString& out, bool lengthIs16Bit) {
    std::uint32_t cch = 0;
    if (lengthIs16Bit) {
        std::uint16_t v;
        if (!u16(v)) return false;
        cch = v;
    } else {
        std::uint8_t v;
        if (!u8(v)) return false;
        cch = v;
    }
    std::uint8_t flags;
    if (!u8(flags)) return false;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    if ((flags & 0x08) && !u16(runs)) return false;
    if ((flags & 0x04) && !u32(ext)) return false;
    if (!chars(cch, flags & 0x01, out)) return false;
    return skip(4u * runs) && skip(ext);
}

} // namespace xls::biff

namespace xls::biff {

// Returns false when v has no exact RK form; otherwise rk holds a 30-bit integer or the top 30
// bits of a double, with bit 1 marking the integer form and bit 0 a value to divide by 100.
bool encodeRk(double v, std::uint32_t& rk) {
    auto asInt = [&](double x, std::uint32_t flag) {
        // Integers of 30 bits with sign, from -2^29 to 2^29-1, shifted left by two.
        if (x >= -536870912.0 && x <= 536870911.0 && x == std::floor(x)) {
            rk = (std::uint32_t(std::int32_t(x)) << 2) | 0x02 | flag;
            return true;
        }
        return false;
    };
    auto asFloat = [&](double x, std::uint32_t flag) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, 8);
        // The RK keeps bits 63 to 34 of the double, so only a double whose low 34 bits are zero
        // fits.
        if ((bits & 0x3FFFFFFFFull) == 0) {
            rk = std::uint32_t(bits >> 32) | flag;
            return true;
        }
        return false;
    };
    // Negative zero would pass as integer 0 and lose its sign, so it goes as the double pattern,
    // rk 0x80000000.
    if (std::signbit(v) && v == 0) return asFloat(v, 0);
    if (asInt(v, 0) || asFloat(v, 0)) return true;
    // E.g. when v times 100 is exactly 123 and 123 / 100 gives v back, rk = 123 << 2 | 0x03 = 495.
    const double h = v * 100;
    if (std::isfinite(h) && h == std::floor(h) && h / 100 == v && asInt(h, 0x01)) return true;
    double back;
    // Otherwise the low 34 bits of h are cut, and the result is kept only if dividing the cut
    // value by 100 still gives v exactly.
    if (std::isfinite(h)) {
        std::uint64_t bits;
        std::memcpy(&bits, &h, 8);
        bits &= ~0x3FFFFFFFFull;
        std::memcpy(&back, &bits, 8);
        if (back / 100 == v && asFloat(h, 0x01)) return true;
    }
    return false;
}

double decodeRk(std::uint32_t rk) {
    double v;
    if (rk & 0x02) {
        // The arithmetic shift keeps the sign: rk 0xFFFFFFFE gives -1.
        v = double(std::int32_t(rk) >> 2);
    } else {
        // The two flag bits are cleared, and the 30 bits become the top of an otherwise zero
        // double.
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// Joins a raw record and its CONTINUE parts into one code and one data block; parts keeps each
// part's size, later headers' codes are not checked, and a part cut off by the end of raw adds
// only the bytes present.
JoinedRecord JoinedRecord::from(const QByteArray& raw) {
    JoinedRecord j;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.constData());
    const qint64 n = raw.size();
    qint64 at = 0;
    while (at + 4 <= n) {
        const std::uint32_t len = le16(p + at + 2);
        if (at == 0) j.code = le16(p);
        const qint64 take = std::min<qint64>(len, n - at - 4);
        j.data.insert(j.data.end(), p + at + 4, p + at + 4 + take);
        j.parts.push_back(std::uint32_t(take));
        at += 4 + len;
    }
    return j;
}

QByteArray JoinedRecord::toRaw() const {
    std::vector<std::uint32_t> sizes;
    std::uint32_t total = 0;
    for (std::uint32_t s : parts)
        total += s;
    // When parts still add up to data's size the original split is rebuilt; otherwise data is cut
    // into pieces of kMaxRecordData, so 2·kMaxRecordData + 1 bytes give three parts, the last of
    // one byte.
    if (total == data.size()) {
        sizes = parts;
    } else {
        // The sizes.empty() test makes empty data still produce one record with a zero length.
        for (std::size_t at = 0; at < data.size() || sizes.empty(); at += kMaxRecordData)
            sizes.push_back(std::uint32_t(std::min<std::size_t>(kMaxRecordData, data.size() - at)));
    }
    QByteArray out;
    out.reserve(qsizetype(data.size() + 4 * sizes.size()));
    std::size_t at = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        unsigned char h[4];
        put16(h, i == 0 ? code : std::uint16_t(rec::kContinue));
        put16(h + 2, std::uint16_t(sizes[i]));
        out.append(reinterpret_cast<const char*>(h), 4);
        out.append(reinterpret_cast<const char*>(data.data() + at), qsizetype(sizes[i]));
        at += sizes[i];
    }
    return out;
}

} // namespace xls::biff
