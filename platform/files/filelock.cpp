// Lock files beside documents: never through a link, held with flock so that a lock ends with its process.
#include "platform/files/filelock.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

QString thisUser() {
#ifndef _WIN32
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
#endif
    return qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
}

QString thisHost() {
    return QSysInfo::machineHostName();
}

qint64 thisPid() {
#ifndef _WIN32
    return qint64(getpid());
#else
    return 0;
#endif
}

QByteArray contentOf(const LockHolder& h) {
    QString text =
        QStringLiteral("program=%1\nuser=%2\nhost=%3\npid=%4\n").arg(h.program, h.user, h.host).arg(h.pid);
    return text.toUtf8();
}

// A lock file's text; unknown lines are passed over, so that a damaged file still names what it can.
LockHolder parse(const QByteArray& bytes) {
    LockHolder h;
    const QStringList lines = QString::fromUtf8(bytes.left(4096)).split(u'\n');
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq), value = line.mid(eq + 1).trimmed().left(200);
        if (key == u"program")
            h.program = value;
        else if (key == u"user")
            h.user = value;
        else if (key == u"host")
            h.host = value;
        else if (key == u"pid")
            h.pid = value.toLongLong();
    }
    return h;
}

#ifndef _WIN32
QByteArray readFd(int fd) {
    QByteArray out;
    char buf[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, n);
        at += n;
        if (out.size() > 65536) break;
    }
    return out;
}

bool processRuns(qint64 pid) {
    if (pid <= 0 || pid > 0x7FFFFFFF) return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether path names the open file itself (a link in its place does not).
bool sameFile(int fd, const QByteArray& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && ::lstat(path.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Why a lock file in place cannot be ours to write: a link would have us write the file it points
// to, a second name (hard link) another file's content, and a folder, device, pipe or socket is no
// lock file. Empty when it is a plain file.
QString refusal(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return QStringLiteral("is a symbolic link");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("is a folder");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("is a device, pipe or socket, not a file");
    if (st.st_nlink > 1) return QStringLiteral("has further names (hard links)");
    return {};
}

Result refused(const QString& lockFile, const QString& why) {
    return Result::failure(EPERM, QStringLiteral("The lock file \"%1\" %2; it is left as it is and not used. "
                                                 "Remove it, and the program makes a lock file of its own.")
                                      .arg(lockFile, why));
}
#endif

} // namespace

QString LockHolder::describe() const {
    QString text = program.isEmpty() ? QStringLiteral("another program") : program;
    if (!user.isEmpty()) text += QStringLiteral(" of user ") + user;
    if (!host.isEmpty()) text += QStringLiteral(" on host ") + host;
    if (pid > 0) text += QStringLiteral(" (process %1)").arg(pid);
    return text;
}

QString DocumentLock::lockFileOf(const QString& document) {
    return toNative(document) + QStringLiteral(".lock");
}

DocumentLock::~DocumentLock() {
    release();
}

DocumentLock::Outcome DocumentLock::acquire(const QString& documentIn, const QString& program,
                                            LockHolder& holder, Result& error) {
    const QString document = QDir::cleanPath(QFileInfo(toNative(documentIn)).absoluteFilePath());
    if (held() && document_ == document) return Outcome::Taken;
    release();
    const QString lockFile = lockFileOf(document);
#ifndef _WIN32
    const QByteArray path = QFile::encodeName(lockFile);
    if (path.contains('\0')) {
        error = Result::failure(EINVAL, QStringLiteral("Invalid name: ") + lockFile);
        return Outcome::Failed;
    }
    // A holder that releases removes the file: a lock taken on a removed file is taken again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // What is there is looked at before it is opened, and opened without following a link,
        // so that the lock's text never lands in another file and a device is never opened.
        struct stat st {};
        int fd = -1;
        if (::lstat(path.constData(), &st) == 0) {
            if (const QString why = refusal(st); !why.isEmpty()) {
                error = refused(lockFile, why);
                return Outcome::Failed;
            }
            fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue; // its holder released it meanwhile
        } else if (errno == ENOENT) {
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST) continue; // made meanwhile: looked at again
        } else {
            error = Result::failure(errno, errorText(errno) + QStringLiteral(": ") + lockFile);
            return Outcome::Failed;
        }
        if (fd < 0) {
            const int e = errno;
            error = e == ELOOP ? refused(lockFile, QStringLiteral("is a symbolic link"))
                               : Result::failure(e, errorText(e) + QStringLiteral(": ") + lockFile);
            return Outcome::Failed;
        }
        // Swapped between the look and the open: the open file itself must be a plain lock file.
        if (fstat(fd, &st) != 0 || !refusal(st).isEmpty()) {
            const QString why = refusal(st);
            ::close(fd);
            error = refused(lockFile, why.isEmpty() ? QStringLiteral("cannot be examined") : why);
            return Outcome::Failed;
        }
        bool systemLock = true;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                holder = parse(readFd(fd));
                ::close(fd);
                return Outcome::HeldElsewhere;
            }
            systemLock = false; // a file system without locks: the named process must tell
        }
        if (!sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        const LockHolder found = parse(readFd(fd));
        const bool named = !found.host.isEmpty() || found.pid > 0;
        const bool elsewhere = !found.host.isEmpty() && found.host != thisHost();
        const bool alive = !systemLock && found.pid != thisPid() && processRuns(found.pid);
        if (named && (elsewhere || alive)) {
            holder = found;
            ::close(fd);
            return Outcome::HeldElsewhere;
        }
        const QByteArray content = contentOf({program, thisUser(), thisHost(), thisPid()});
        if (ftruncate(fd, 0) != 0 ||
            pwrite(fd, content.constData(), size_t(content.size()), 0) != content.size() || fsync(fd) != 0) {
            const int e = errno ? errno : EIO;
            ::close(fd);
            error = Result::failure(e, errorText(e) + QStringLiteral(": ") + lockFile);
            return Outcome::Failed;
        }
        fd_ = fd;
        document_ = document;
        lockFile_ = lockFile;
        return Outcome::Taken;
    }
    error = Result::failure(EAGAIN, QStringLiteral("The lock file keeps changing: ") + lockFile);
    return Outcome::Failed;
#else
    Q_UNUSED(program);
    Q_UNUSED(holder);
    error = Result::failure(ENOSYS, QStringLiteral("Document locks are not available: ") + lockFile);
    return Outcome::Failed;
#endif
}

void DocumentLock::release() {
#ifndef _WIN32
    if (fd_ < 0) return;
    const QByteArray path = QFile::encodeName(lockFile_);
    // Only our own file goes: one that replaced it belongs to someone else.
    if (sameFile(fd_, path)) unlink(path.constData());
    ::close(fd_);
#endif
    fd_ = -1;
    document_.clear();
    lockFile_.clear();
}

} // namespace files
