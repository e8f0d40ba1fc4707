// The BIFF8 record stream: records with their CONTINUE parts and checked readers of their data.
#include "platform/xls/biffstream.h"

#include <algorithm>

#include "platform/xls/records.h"

namespace xls::biff {

RecordReader::RecordReader(const QByteArray& stream, qint64 pos)
    : base_(reinterpret_cast<const unsigned char*>(stream.constData())), size_(stream.size()), pos_(pos) {}

bool RecordReader::next(Record& r) {
    if (failed() || pos_ + 4 > size_) return false;
    const std::uint16_t code = le16(base_ + pos_);
    const std::uint32_t len = le16(base_ + pos_ + 2);
    if (pos_ + 4 + len > size_) {
        error_ = Error{ErrorKind::DamagedRecords,
                       QStringLiteral("Damaged workbook: %1 at offset %2 claims %3 bytes, but the stream "
                                      "ends after %4.")
                           .arg(rec::name(code))
                           .arg(pos_)
                           .arg(len)
                           .arg(size_ - pos_ - 4),
                       pos_, code};
        return false;
    }
    r.code = code;
    r.offset = pos_;
    r.breaks.clear();
    qint64 p = pos_ + 4 + len;
    if (p + 4 <= size_ && le16(base_ + p) == rec::kContinue && code != rec::kContinue) {
        merged_.assign(base_ + pos_ + 4, base_ + pos_ + 4 + len);
        while (p + 4 <= size_ && le16(base_ + p) == rec::kContinue) {
            const std::uint32_t clen = le16(base_ + p + 2);
            if (p + 4 + clen > size_) {
                error_ =
                    Error{ErrorKind::DamagedRecords,
                          QStringLiteral("Damaged workbook: the CONTINUE record at offset %1 (part of %2 at "
                                         "offset %3) runs past the end of the stream.")
                              .arg(p)
                              .arg(rec::name(code))
                              .arg(pos_),
                          p, rec::kContinue};
                return false;
            }
            r.breaks.push_back(std::uint32_t(merged_.size()));
            merged_.insert(merged_.end(), base_ + p + 4, base_ + p + 4 + clen);
            p += 4 + clen;
        }
        r.data = merged_.data();
        r.size = std::uint32_t(merged_.size());
    } else {
        r.data = base_ + pos_ + 4;
        r.size = len;
    }
    r.end = p;
    pos_ = p;
    return true;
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
    auto it = std::upper_bound(r_.breaks.begin(), r_.breaks.end(), pos_);
    return it == r_.breaks.end() ? r_.size : *it;
}

bool Cursor::chars(std::uint32_t cch, bool highByte, QString& out) {
    out.resize(qsizetype(cch));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    std::uint32_t done = 0;
    while (done < cch) {
        if (std::binary_search(r_.breaks.begin(), r_.breaks.end(), pos_)) {
            std::uint8_t flags;
            if (!u8(flags)) return false;
            highByte = flags & 0x01;
        }
        const std::uint32_t avail = nextBreak() - pos_;
        const std::uint32_t width = highByte ? 2 : 1;
        const std::uint32_t n = std::min(cch - done, avail / width);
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
