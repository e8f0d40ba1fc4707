// The BIFF8 record stream: records with their CONTINUE parts, checked readers and a writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/xls/container.h"
#include "platform/xls/largememory.h"
#include "platform/xls/workbook.h"

namespace xls::biff {

// One record of the stream. CONTINUE records that follow it are merged into its data; breaks
// lists where each of them began (strings switch between 8 and 16 bits there).
struct Record {
    std::uint16_t code = 0;
    qint64 offset = 0; // of the record header in the stream
    qint64 end = 0;    // stream offset after the record and its CONTINUE parts
    const unsigned char* data = nullptr;
    std::uint32_t size = 0;
    std::vector<std::uint32_t> breaks;
};

// Walks records from a stream offset, reading the stream through a window of up to 2 MiB. A
// record whose length runs past the end of the stream is a fatal error; the walk ends with the
// stream. A record's data stays valid until the next call.
class RecordReader {
public:
    RecordReader(container::Source& stream, qint64 pos);
    // False at the end of the stream or on an error (then failed() is true).
    bool next(Record& r);
    // Goes on from another offset; what the window holds stays.
    void seek(qint64 pos) { pos_ = pos; }
    bool failed() const { return error_.kind != ErrorKind::None; }
    const Error& error() const { return error_; }
    qint64 pos() const { return pos_; }
    // The record as it lies in the stream: header, data and CONTINUE parts.
    QByteArray raw(const Record& r);

private:
    // n bytes at stream offset at, or null when the stream cannot give them.
    const unsigned char* bytes(qint64 at, qint64 n);
    void fail(const Error& e) { error_ = e; }

    container::Source& src_;
    qint64 size_;
    qint64 pos_;
    LargeBlock window_; // not cleared: only what a read filled is used
    qint64 windowStart_ = 0, windowSize_ = 0;
    std::vector<unsigned char, LargeAllocator<unsigned char>> merged_;
    Error error_;
};

// Reads the data of one record; every read is checked against its length.
class Cursor {
public:
    explicit Cursor(const Record& r, std::uint32_t pos = 0) : r_(r), pos_(pos) {}

    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool f64(double& v);
    bool skip(std::uint32_t n);
    // cch characters, 8-bit or 16-bit; at a CONTINUE boundary a new option byte chooses again.
    bool chars(std::uint32_t cch, bool highByte, QString& out);
    // A string with a 16-bit (or 8-bit) length, an option byte, and optional rich-text runs
    // and phonetic data, which are skipped.
    bool string(QString& out, bool lengthIs16Bit = true);
    // The same with its runs (4 bytes each) and phonetic data, which point into the record. Its
    // characters are left where they lie when no CONTINUE divides them: then chars points at them
    // (wide: two bytes each, little-endian) and out is not touched.
    struct Rich {
        const unsigned char* runs = nullptr;
        std::uint16_t runCount = 0;
        const unsigned char* ext = nullptr;
        std::uint32_t extSize = 0;
        const unsigned char* chars = nullptr;
        std::uint32_t length = 0;
        bool wide = false;
    };
    bool richString(QString& out, Rich& rich);
    const unsigned char* here() const { return r_.data + pos_; }

    std::uint32_t pos() const { return pos_; }
    std::uint32_t remaining() const { return r_.size - pos_; }

private:
    std::uint32_t nextBreak() const;

    const Record& r_;
    std::uint32_t pos_;
};

inline std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Appends little-endian values and whole records to a growing buffer.
class ByteWriter {
public:
    void reserve(qsizetype n) { buf_.reserve(n); }
    qsizetype size() const { return qsizetype(buf_.size()); }
    void u8(std::uint8_t v) { buf_.push_back(char(v)); }
    void u16(std::uint16_t v) {
        buf_.push_back(char(v & 0xFF));
        buf_.push_back(char(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v & 0xFFFF));
        u16(std::uint16_t(v >> 16));
    }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u32(std::uint32_t(bits));
        u32(std::uint32_t(bits >> 32));
    }
    void bytes(const void* p, qsizetype n) {
        const char* c = static_cast<const char*>(p);
        buf_.insert(buf_.end(), c, c + n);
    }
    void bytes(const QByteArray& b) { bytes(b.constData(), b.size()); }
    void patch16(qsizetype at, std::uint16_t v) {
        buf_[std::size_t(at)] = char(v & 0xFF);
        buf_[std::size_t(at) + 1] = char(v >> 8);
    }
    void patch32(qsizetype at, std::uint32_t v) {
        patch16(at, std::uint16_t(v & 0xFFFF));
        patch16(at + 2, std::uint16_t(v >> 16));
    }
    // Starts a record; end() fills in its length.
    void begin(std::uint16_t code) {
        u16(code);
        recordStart_ = size();
        u16(0);
    }
    void end() { patch16(recordStart_, std::uint16_t(size() - recordStart_ - 2)); }
    // A record whose data is given whole.
    void record(std::uint16_t code, const QByteArray& data) {
        begin(code);
        bytes(data);
        end();
    }
    QByteArray take() { return QByteArray(buf_.data(), qsizetype(buf_.size())); }
    const char* data() const { return buf_.data(); }

private:
    std::vector<char> buf_;
    qsizetype recordStart_ = 0;
};

// Largest data length of one record (CONTINUE carries the rest).
inline constexpr int kMaxRecordData = 8224;

// A number's RK form (a 30-bit integer or the high bits of a double, either optionally
// times 100) when one exists without loss.
bool encodeRk(double v, std::uint32_t& rk);
double decodeRk(std::uint32_t rk);

// A record kept whole (header, data and CONTINUE parts) with its data joined for reading and
// editing. Edits that keep the size are split back at the same places; a record of another size
// is split anew.
struct JoinedRecord {
    std::uint16_t code = 0;
    std::vector<unsigned char> data;
    std::vector<std::uint32_t> parts; // size of each part, the first one's included

    static JoinedRecord from(const QByteArray& raw);
    QByteArray toRaw() const;
};

inline void put16(unsigned char* p, std::uint16_t v) {
    p[0] = std::uint8_t(v & 0xFF);
    p[1] = std::uint8_t(v >> 8);
}
inline void put32(unsigned char* p, std::uint32_t v) {
    put16(p, std::uint16_t(v & 0xFFFF));
    put16(p + 2, std::uint16_t(v >> 16));
}

} // namespace xls::biff
