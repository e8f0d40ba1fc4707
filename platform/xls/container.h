// The compound-file container of .xls files: the Workbook stream read from and written to a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>

#include "platform/xls/workbook.h"

namespace xls::container {

// Bytes of a file, read where asked: the file itself or a buffer holding it.
class Source {
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // False when the bytes cannot be read (past the end or an I/O error).
    virtual bool read(qint64 offset, void* to, qint64 n) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(const QByteArray& bytes) : bytes_(bytes) {}
    qint64 size() const override { return bytes_.size(); }
    bool read(qint64 offset, void* to, qint64 n) override;

private:
    const QByteArray& bytes_;
};

// A file opened for reading; its bytes are read as needed, never held whole.
class FileSource final : public Source {
public:
    explicit FileSource(int fd);
    qint64 size() const override { return size_; }
    bool read(qint64 offset, void* to, qint64 n) override;
    int error() const { return error_; } // errno of the last failed read

private:
    int fd_;
    qint64 size_ = 0;
    int error_ = 0;
};

// One stream of the compound file: where its bytes lie in the file, in stream order.
class StreamSource final : public Source {
public:
    struct Extent {
        qint64 streamOffset, fileOffset, length;
    };
    StreamSource(Source& file, std::vector<Extent> extents, qint64 size)
        : file_(file), extents_(std::move(extents)), size_(size) {}
    qint64 size() const override { return size_; }
    bool read(qint64 offset, void* to, qint64 n) override;

private:
    Source& file_;
    std::vector<Extent> extents_;
    qint64 size_;
};

// An entry of the compound file beside the Workbook stream (document properties, macros, ...),
// kept whole so that a save writes it back as it was.
struct Entry {
    QByteArray name; // UTF-8, as the file names it
    bool storage = false;
    QByteArray data;  // a stream's bytes
    QByteArray clsid; // a storage's class id (16 bytes), empty when none
    std::vector<Entry> children;
};

// What the compound file holds beside the Workbook stream.
struct OtherEntries {
    std::vector<Entry> entries;
    QByteArray rootClsid;
};

// Checks the compound file's header, sector tables, directory tree and every stream's chain
// against loops and out-of-range sectors.
Result check(const QByteArray& file);

// Finds the "Workbook" stream of a file. A zip (.xlsx, .xlsb, .ods or another zip), a BIFF5
// "Book" stream, an encrypted package or anything that is no compound file gives its own error
// kind. others, when given, takes every other entry but an old "Book" stream. The stream reads
// through file, which must outlive it.
Result openWorkbookStream(Source& file, std::unique_ptr<StreamSource>& workbook,
                          OtherEntries* others = nullptr);

// The bytes of the "Workbook" stream of a file held in memory.
Result readWorkbookStream(const QByteArray& file, QByteArray& stream, OtherEntries* others = nullptr);

// Where the bytes of a written file go.
class Sink {
public:
    virtual ~Sink() = default;
    // False when they cannot be written; the writer then stops.
    virtual bool write(const char* data, qint64 n) = 0;
};

// Writes a compound file with a "Workbook" stream of workbookSize bytes, which fill writes into
// the sink it is given, and the other entries. The layout is fixed before the first byte: the
// header, the Workbook stream, the other streams, then the sector tables and the directory.
// Returns false when the sink refused bytes or fill wrote another number of bytes.
bool writeCompoundFile(Sink& out, qint64 workbookSize, const std::function<bool(Sink&)>& fill,
                       const OtherEntries& others);

// The size of the file that writeCompoundFile writes.
qint64 compoundFileSize(qint64 workbookSize, const OtherEntries& others);

// A compound file holding the given bytes as its "Workbook" stream, and the other entries.
Result writeWorkbookFile(const QByteArray& stream, QByteArray& file, const OtherEntries& others = {});

} // namespace xls::container
