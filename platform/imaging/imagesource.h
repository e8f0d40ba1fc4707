// The encoded bytes of one image as the decoders read them: a user's file read piece by piece, or bytes
// in memory.
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

#include "platform/imaging/imageio.h"

namespace imaging {

// Where a decoder reads an image from. A file is opened only when it is a regular file and is read at
// the offsets the decoder asks for, so a damaged or hostile file costs what its header allows, not its
// length. Owned by the one read that uses it.
class ImageSource {
public:
    // No bytes until open() gives it a file.
    ImageSource() = default;
    // Bytes in memory, shared, never copied.
    explicit ImageSource(const QByteArray& bytes);
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Opens a file. A pipe, a device, a folder or a socket under the name is refused without being
    // opened for long: a pipe with no writer would block, and a device may never end. The failure text
    // names the path and what it holds.
    IoResult open(const QString& path);

    // Asked before every read: once it says yes, the bytes end there (they end rather than fail, as
    // every decoder handles a file cut short).
    void setCancelled(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    bool calledOff() const { return cancelled_ && cancelled_(); }

    qint64 size() const { return size_; }
    // Copies up to n bytes from offset into buf and gives the count: fewer at the end, 0 past it, once
    // called off, or after a read error (readError() then says which).
    qint64 read(qint64 offset, void* buf, qint64 n);
    // The bytes at offset, at most n of them.
    QByteArray bytes(qint64 offset, qint64 n);
    // The bytes themselves when they lie in memory (null for a file), for a decoder that can use them in
    // place.
    const uchar* memory() const;
    // The open file's descriptor (-1 for bytes in memory), for a reader that takes a file.
    int descriptor() const { return fd_; }
    QString readError() const { return readError_; }

private:
    QByteArray bytes_;
    int fd_ = -1;
    qint64 size_ = 0;
    QString path_;
    QString readError_;
    std::function<bool()> cancelled_;
};

} // namespace imaging
