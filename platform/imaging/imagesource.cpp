// Image bytes read from a regular file at the decoders' offsets, or from memory.
#include "platform/imaging/imagesource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/files/files.h"

namespace imaging {

namespace {

QString notAFile(mode_t mode) {
    const char* what = S_ISFIFO(mode)                   ? "a pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISDIR(mode)                  ? "a folder"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "no regular file";
    return QStringLiteral("it is %1, not an image file").arg(QLatin1String(what));
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

ImageSource::ImageSource(const QByteArray& bytes) : bytes_(bytes), size_(bytes.size()) {}

ImageSource::~ImageSource() {
    if (fd_ >= 0) ::close(fd_);
}

IoResult ImageSource::open(const QString& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    bytes_.clear();
    size_ = 0;
    readError_.clear();
    // The system would cut the name at a NUL and reach another file.
    if (std::any_of(path.begin(), path.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return IoResult::failure(QStringLiteral("the name holds a control character"));
    const QByteArray name = QFile::encodeName(files::toNative(path));
    struct stat st {};
    // Looked at before it is opened: opening a device can itself do something.
    if (::stat(name.constData(), &st) != 0) return IoResult::failure(systemError(errno));
    if (!S_ISREG(st.st_mode)) return IoResult::failure(notAFile(st.st_mode));
    // Non-blocking, so that a pipe put in the file's place since never holds the open; what was opened
    // is looked at again.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return IoResult::failure(systemError(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const IoResult r = IoResult::failure(S_ISREG(st.st_mode) ? systemError(errno) : notAFile(st.st_mode));
        ::close(fd);
        return r;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = qint64(st.st_size);
    return IoResult::success();
}

qint64 ImageSource::read(qint64 offset, void* buf, qint64 n) {
    if (n <= 0 || offset < 0 || offset >= size_ || calledOff()) return 0;
    n = std::min(n, size_ - offset);
    if (fd_ < 0) {
        std::memcpy(buf, bytes_.constData() + offset, size_t(n));
        return n;
    }
    qint64 done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd_, static_cast<char*>(buf) + done, size_t(n - done), off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            if (readError_.isEmpty()) readError_ = systemError(errno);
            break;
        }
        if (got == 0) break; // the file became shorter since it was opened
        done += got;
    }
    return done;
}

QByteArray ImageSource::bytes(qint64 offset, qint64 n) {
    if (n <= 0 || offset < 0 || offset >= size_) return {};
    QByteArray out(qsizetype(std::min(n, size_ - offset)), Qt::Uninitialized);
    out.resize(qsizetype(read(offset, out.data(), out.size())));
    return out;
}

const uchar* ImageSource::memory() const {
    return fd_ < 0 ? reinterpret_cast<const uchar*>(bytes_.constData()) : nullptr;
}

} // namespace imaging
