// The files layer on POSIX (and a portable fallback through Qt where POSIX calls are missing).
#include "platform/files/files.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace files {

namespace {

QByteArray enc(const QString& p) {
    return QFile::encodeName(p);
}

Result fromErrno(int code, const QString& what) {
    return Result::failure(code, errorText(code) + QStringLiteral(": ") + what);
}

// The system cuts a name at NUL, so such a name would reach another file; the other control
// characters make names that the user can neither see nor type.
Result checkName(const QString& path) {
    for (QChar c : path) {
        if (c.category() != QChar::Other_Control) continue;
        QString shown = path;
        for (QChar& s : shown)
            if (s.category() == QChar::Other_Control) s = QChar(0xFFFD);
        return Result::failure(
            EINVAL, QStringLiteral("The name \"%1\" holds the control character U+%2, "
                                   "which no file name may hold.")
                        .arg(shown, QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    return Result::success();
}

bool validName(const QString& path) {
    return checkName(path).ok;
}

// The start of the names of writeAtomic's temporary files for a file of that name: the name itself
// where it leaves room for the rest, else a hash of it. A random part of [0-9a-z] follows.
QByteArray temporaryPrefix(const QByteArray& name) {
    if (name.size() <= 200) return '.' + name + ".qe-tmp-";
    return ".qe-tmp-" + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(16) + '-';
}

bool isTemporaryOf(const QByteArray& entry, const QByteArray& prefix) {
    if (!entry.startsWith(prefix)) return false;
    const QByteArray rest = entry.mid(prefix.size());
    if (rest.isEmpty() || rest.size() > 13) return false;
    for (const char c : rest)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

// The length of the valid UTF-8 sequence at b[i] (no overlong forms, surrogates or code points
// past U+10FFFF); 0 when there is none.
int utf8SequenceAt(const QByteArray& b, qsizetype i) {
    const auto at = [&](qsizetype k) { return k < b.size() ? static_cast<unsigned char>(b[k]) : 0u; };
    const unsigned c = at(i);
    if (c < 0x80) return 1;
    int len = 0;
    unsigned lo = 0x80, hi = 0xBF; // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (int k = 2; k < len; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return len;
}

bool isUtf8(const QByteArray& b) {
    for (qsizetype i = 0; i < b.size();) {
        const int n = utf8SequenceAt(b, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The name's text, a byte that is no UTF-8 read as Latin-1 (as names from older systems are
// written), a control character as "_".
QString readableName(const QByteArray& b) {
    QString out;
    for (qsizetype i = 0; i < b.size();) {
        const int n = utf8SequenceAt(b, i);
        if (n == 1 && (static_cast<unsigned char>(b[i]) < 0x20 || b[i] == 0x7f)) {
            out += u'_'; // a name with a control character is refused by every operation
            ++i;
            continue;
        }
        if (n > 0) {
            out += QString::fromUtf8(b.constData() + i, n);
            i += n;
            continue;
        }
        const auto c = static_cast<unsigned char>(b[i++]);
        out += c <= 0xA0 ? QChar(u'_') : QChar(char16_t(c));
    }
    return out;
}

// writeAtomic rewrites a link's target, beside the target.
QString rewrittenPath(const QString& path) {
    if (const QFileInfo fi(path); fi.isSymLink() && !fi.canonicalFilePath().isEmpty())
        return fi.canonicalFilePath();
    return path;
}

#ifndef _WIN32
// rename that fails with EEXIST instead of replacing the target.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
#if defined(SYS_renameat2)
    long rc =
        syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 1u /*RENAME_NOREPLACE*/);
    if (rc == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    // File systems without renameat2: link() refuses an existing target; folders cannot be
    // linked, so they fall back to a checked rename.
    struct stat st {};
    if (lstat(from.constData(), &st) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        if (link(from.constData(), to.constData()) != 0) return -1;
        if (unlink(from.constData()) != 0) {
            int e = errno;
            unlink(to.constData());
            errno = e;
            return -1;
        }
        return 0;
    }
    if (lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

// The folder part of a native path ("." for a bare name).
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Copies from into a new temporary file in the target's folder; returns its name.
Result copyToTemp(const QByteArray& from, const QByteArray& to, QByteArray& tempName, bool keepTime) {
    const int src = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (src < 0) return fromErrno(errno, QFile::decodeName(from));
    QByteArray templ = folderOf(to) + "/.qe-tmp-XXXXXX";
    const int fd = mkstemp(templ.data());
    if (fd < 0) {
        const int e = errno;
        ::close(src);
        return fromErrno(e, QFile::decodeName(to));
    }
    auto fail = [&](int code, const QByteArray& what) {
        ::close(src);
        ::close(fd);
        unlink(templ.constData());
        return fromErrno(code, QFile::decodeName(what));
    };
    char buf[1 << 16];
    for (;;) {
        const ssize_t got = ::read(src, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno, from);
        }
        if (got == 0) break;
        const char* p = buf;
        ssize_t n = got;
        while (n > 0) {
            const ssize_t w = ::write(fd, p, size_t(n));
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(errno, to);
            }
            p += w;
            n -= w;
        }
    }
    struct stat st {};
    if (::fstat(src, &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
        if (keepTime) {
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            futimens(fd, times);
        }
    }
    ::close(src);
    if (fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        unlink(templ.constData());
        return fromErrno(e, QFile::decodeName(to));
    }
    if (::close(fd) != 0) {
        const int e = errno;
        unlink(templ.constData());
        return fromErrno(e, QFile::decodeName(to));
    }
    tempName = templ;
    return Result::success();
}

// Makes every missing level of a folder with mode 700 (the trash's rule); ok when it is a folder.
bool makeFolders(const QByteArray& folder) {
    for (qsizetype at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/') continue;
        const QByteArray level = folder.left(at);
        struct stat st {};
        if (::stat(level.constData(), &st) == 0) continue;
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A trash folder of the top of a file system must be the user's own folder, not a link to elsewhere.
bool isOwnFolder(const QByteArray& folder) {
    struct stat st {};
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Where a file of that device goes: the trash folder (holding files/ and info/, both made) and the
// folder its Path is written relative to (empty: the home trash, which takes absolute paths).
Result trashFor(const QByteArray& path, dev_t device, QByteArray& trash, QByteArray& top) {
    const QString shown = QFile::decodeName(path);
    const QByteArray home =
        enc(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "/Trash";
    // The home trash's device is that of its nearest existing level.
    QByteArray probe = home;
    struct stat st {};
    while (::stat(probe.constData(), &st) != 0 && probe != "/")
        probe = folderOf(probe);
    top.clear();
    if (st.st_dev == device) {
        trash = home;
    } else {
        // The top of the file's file system: up from its folder while the device stays the same.
        top = folderOf(path);
        while (top != "/") {
            const QByteArray up = folderOf(top);
            if (::stat(up.constData(), &st) != 0 || st.st_dev != device) break;
            top = up;
        }
        const QByteArray base = top == "/" ? QByteArray() : top;
        const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
        trash.clear();
        // ".Trash" counts only as the administrator made it: a folder, no link, the sticky bit set.
        if (::lstat((base + "/.Trash").constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            (st.st_mode & S_ISVTX)) {
            const QByteArray mine = base + "/.Trash/" + uid;
            if ((::mkdir(mine.constData(), 0700) == 0 || errno == EEXIST) && isOwnFolder(mine)) trash = mine;
        }
        if (trash.isEmpty()) {
            const QByteArray mine = base + "/.Trash-" + uid;
            if ((::mkdir(mine.constData(), 0700) == 0 || errno == EEXIST) && isOwnFolder(mine)) trash = mine;
        }
        if (trash.isEmpty())
            return Result::failure(EXDEV, QStringLiteral("No trash on the file system of %1").arg(shown));
    }
    if (!makeFolders(trash + "/files") || !makeFolders(trash + "/info")) return fromErrno(errno, shown);
    if (::stat(trash.constData(), &st) != 0 || st.st_dev != device)
        return Result::failure(EXDEV, QStringLiteral("No trash on the file system of %1").arg(shown));
    return Result::success();
}
#endif

} // namespace

QString sep() {
    return QString(QChar(kSep));
}

QString toNative(const QString& path) {
    QString r = path;
    r.replace(QLatin1Char(kSep == u'/' ? '\\' : '/'), QChar(kSep));
    return r;
}

QString withTrailingSep(const QString& path) {
    if (path.isEmpty() || path.endsWith(QChar(kSep))) return path;
    return path + QChar(kSep);
}

QByteArray nativePath(const QString& path) {
    return enc(toNative(path));
}

bool isTextPath(const QByteArray& native) {
    return enc(QFile::decodeName(native)) == native;
}

bool namesOneEntry(const QString& pathIn) {
    // Only a part shown with U+FFFD can be the text of a name that is no UTF-8.
    if (!pathIn.contains(QChar(0xFFFD))) return true;
#ifndef _WIN32
    const QString path = QDir::cleanPath(QFileInfo(toNative(pathIn)).absoluteFilePath());
    QByteArray folder = "/";
    for (const QString& part : path.split(QChar(kSep), Qt::SkipEmptyParts)) {
        const QByteArray own = enc(part);
        if (part.contains(QChar(0xFFFD))) {
            DIR* dir = ::opendir(folder.constData());
            if (!dir) return true; // nothing there for the text to be taken for
            int shownAlike = 0;
            bool itsOwn = false;
            while (const dirent* e = ::readdir(dir)) {
                if (QFile::decodeName(e->d_name) != part) continue;
                ++shownAlike;
                itsOwn = own == e->d_name;
            }
            ::closedir(dir);
            if (shownAlike == 0) return true;
            if (shownAlike > 1 || !itsOwn) return false;
        }
        folder += own + '/';
    }
#endif
    return true;
}

QString errorText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QString driveOf(const QString& path) {
    const QString abs = QDir::cleanPath(QFileInfo(toNative(path)).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    if (abs == home || abs.startsWith(home + QChar(kSep))) return withTrailingSep(home);
#ifndef _WIN32
    // Walk up to the nearest existing folder, then up while the device stays the same.
    QString cur = abs;
    struct stat st {};
    while (::stat(enc(cur).constData(), &st) != 0) {
        const QString up = QFileInfo(cur).path();
        if (up == cur) return sep();
        cur = up;
    }
    const dev_t dev = st.st_dev;
    for (;;) {
        const QString up = QFileInfo(cur).path();
        if (up == cur) break;
        struct stat ps {};
        if (::stat(enc(up).constData(), &ps) != 0 || ps.st_dev != dev) break;
        cur = up;
    }
    return withTrailingSep(cur);
#else
    return withTrailingSep(abs.left(2));
#endif
}

QString resolveCaseInsensitive(const QString& path) {
    const QString native = toNative(path);
    if (native.isEmpty() || !validName(native)) return {};
    if (QFileInfo::exists(native)) return native;
    const QString abs = QDir::cleanPath(QFileInfo(native).absoluteFilePath());
    const QStringList parts = abs.split(QChar(kSep), Qt::SkipEmptyParts);
    QString cur = abs.startsWith(QChar(kSep)) ? sep() : QString();
    int i = 0;
#ifdef _WIN32
    if (!parts.isEmpty()) cur = parts[i++] + sep();
#endif
    for (; i < parts.size(); ++i) {
        const QString candidate = cur + parts[i];
        if (QFileInfo::exists(candidate)) {
            cur = candidate + (i + 1 < parts.size() ? sep() : QString());
            continue;
        }
        const QStringList entries =
            QDir(cur.isEmpty() ? QStringLiteral(".") : cur)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString& e : entries) {
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty()) return {};
        cur += found + (i + 1 < parts.size() ? sep() : QString());
    }
    return cur;
}

bool existsFile(const QString& path) {
    if (!validName(path)) return false;
#ifndef _WIN32
    // One look at the file: asked for every layout of every record by the walks over a job.
    struct stat st {};
    return ::stat(enc(toNative(path)).constData(), &st) == 0 && S_ISREG(st.st_mode);
#else
    QFileInfo fi(toNative(path));
    return fi.exists() && fi.isFile();
#endif
}

bool existsDir(const QString& path) {
    if (path.isEmpty() || !validName(path)) return false;
    QFileInfo fi(toNative(path));
    return fi.exists() && fi.isDir();
}

Result listFolder(const QString& folderIn, std::vector<QByteArray>& fileNames,
                  std::vector<QByteArray>& folderNames) {
    fileNames.clear();
    folderNames.clear();
    const QString folder = folderIn.isEmpty() ? QStringLiteral(".") : toNative(folderIn);
    if (Result bad = checkName(folder); !bad) return bad;
#ifndef _WIN32
    DIR* dir = opendir(enc(folder).constData());
    if (!dir) return fromErrno(errno, folder);
    // Its files are opened by their paths, which needs the right to enter it.
    if (faccessat(dirfd(dir), ".", X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        closedir(dir);
        return fromErrno(error, folder);
    }
    errno = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st {};
            type = fstatat(dirfd(dir), e->d_name, &st, 0) != 0 ? DT_UNKNOWN
                   : S_ISREG(st.st_mode)                       ? DT_REG
                   : S_ISDIR(st.st_mode)                       ? DT_DIR
                                                               : DT_UNKNOWN;
        }
        if (type == DT_REG) fileNames.emplace_back(e->d_name);
        if (type == DT_DIR) folderNames.emplace_back(e->d_name);
        errno = 0;
    }
    const int error = errno;
    closedir(dir);
    if (error != 0) {
        fileNames.clear();
        folderNames.clear();
        return fromErrno(error, folder);
    }
    return Result::success();
#else
    const QDir dir(folder);
    if (!dir.exists()) return Result::failure(ENOENT, folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        fileNames.push_back(QFile::encodeName(name));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        folderNames.push_back(QFile::encodeName(name));
    return Result::success();
#endif
}

Result makeDir(const QString& path) {
    if (Result bad = checkName(path); !bad) return bad;
#ifndef _WIN32
    if (::mkdir(enc(toNative(path)).constData(), 0777) != 0) return fromErrno(errno, path);
    return Result::success();
#else
    if (!QDir().mkdir(toNative(path)))
        return Result::failure(EIO, QStringLiteral("cannot create folder: ") + path);
    return Result::success();
#endif
}

Result makePath(const QString& path) {
    if (path.isEmpty()) return Result::failure(EINVAL, QStringLiteral("empty folder name"));
    if (Result bad = checkName(path); !bad) return bad;
    const QString native = toNative(path);
    if (existsDir(native)) return Result::success();
    if (!QDir().mkpath(native) || !existsDir(native))
        return Result::failure(EIO, QStringLiteral("cannot create folder: ") + path);
    return Result::success();
}

Result removeFile(const QString& path) {
    if (Result bad = checkName(path); !bad) return bad;
#ifndef _WIN32
    const QByteArray p = enc(toNative(path));
    struct stat st {};
    if (lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return fromErrno(EISDIR, path);
    if (::unlink(p.constData()) != 0) return fromErrno(errno, path);
    return Result::success();
#else
    if (!QFile::remove(toNative(path))) return Result::failure(EIO, QStringLiteral("cannot delete: ") + path);
    return Result::success();
#endif
}

Result removeEmptyDir(const QString& path) {
    if (Result bad = checkName(path); !bad) return bad;
#ifndef _WIN32
    if (::rmdir(enc(toNative(path)).constData()) != 0) return fromErrno(errno, path);
    return Result::success();
#else
    if (!QDir().rmdir(toNative(path))) return Result::failure(EIO, QStringLiteral("cannot remove: ") + path);
    return Result::success();
#endif
}

Result moveNoReplace(const QString& fromIn, const QString& toIn) {
    const QString from = toNative(fromIn), to = toNative(toIn);
    if (Result bad = checkName(from); !bad) return bad;
    if (Result bad = checkName(to); !bad) return bad;
#ifndef _WIN32
    return moveNoReplace(enc(from), enc(to));
#else
    if (QFileInfo::exists(to)) return Result::failure(EEXIST, QStringLiteral("target exists: ") + to);
    if (!QFile::rename(from, to)) return Result::failure(EIO, QStringLiteral("cannot move: ") + from);
    return Result::success();
#endif
}

Result moveNoReplace(const QByteArray& f, const QByteArray& t) {
    const QString from = QFile::decodeName(f), to = QFile::decodeName(t);
    if (Result bad = checkName(from); !bad) return bad;
    if (Result bad = checkName(to); !bad) return bad;
#ifndef _WIN32
    struct stat st {};
    if (lstat(f.constData(), &st) != 0) return fromErrno(errno, from);
    if (renameNoReplace(f, t) == 0) return Result::success();
    if (errno != EXDEV) return fromErrno(errno, from + QStringLiteral(" -> ") + to);
    if (S_ISDIR(st.st_mode)) return fromErrno(EXDEV, from + QStringLiteral(" -> ") + to);
    QByteArray temp;
    Result r = copyToTemp(f, t, temp, true);
    if (!r) return r;
    if (renameNoReplace(temp, t) != 0) {
        int e = errno;
        unlink(temp.constData());
        return fromErrno(e, to);
    }
    if (unlink(f.constData()) != 0) {
        // The source must not be lost, nor exist twice: take the copy back.
        int e = errno;
        unlink(t.constData());
        return fromErrno(e, from);
    }
    return Result::success();
#else
    return moveNoReplace(from, to);
#endif
}

Result moveToTrash(const QByteArray& pathIn) {
    const QString shown = QFile::decodeName(pathIn);
    if (Result bad = checkName(shown); !bad) return bad;
#ifndef _WIN32
    QByteArray path = pathIn;
    if (!path.startsWith('/')) path = enc(QDir::currentPath()) + '/' + path;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "." || name == "..") return fromErrno(EINVAL, shown);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return fromErrno(errno, shown);
    QByteArray trash, top;
    if (Result r = trashFor(path, st.st_dev, trash, top); !r) return r;
    // The trash's Path: the bytes as the system has them, escaped as in URLs; relative to the top of
    // the file system in its own trash.
    const QByteArray where = top.isEmpty() ? path : path.mid(top == "/" ? 1 : top.size() + 1);
    const QByteArray info =
        "[Trash Info]\nPath=" + where.toPercentEncoding("/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name, ext = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 1; n <= 1000; ++n) {
        const QByteArray entry = n == 1 ? name : base + " (" + QByteArray::number(n) + ')' + ext;
        // The info file is made first and exclusively: it claims the name in the trash.
        const QByteArray infoFile = trash + "/info/" + entry + ".trashinfo";
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fromErrno(errno, shown);
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int e = written ? errno : writeError;
            unlink(infoFile.constData());
            return fromErrno(e, shown);
        }
        if (renameNoReplace(path, trash + "/files/" + entry) == 0) return Result::success();
        const int e = errno;
        unlink(infoFile.constData());
        if (e != EEXIST) return fromErrno(e, shown);
    }
    return fromErrno(EEXIST, shown);
#else
    if (!QFile::moveToTrash(shown))
        return Result::failure(EIO, QStringLiteral("cannot move to the trash: ") + shown);
    return Result::success();
#endif
}

Result copyFile(const QString& fromIn, const QString& toIn, bool overwrite, bool keepTime) {
    const QString from = toNative(fromIn), to = toNative(toIn);
    if (Result bad = checkName(from); !bad) return bad;
    if (Result bad = checkName(to); !bad) return bad;
    if (!existsFile(from)) return fromErrno(ENOENT, from);
#ifndef _WIN32
    if (!overwrite && QFileInfo::exists(to)) return fromErrno(EEXIST, to);
    QByteArray tmp;
    Result r = copyToTemp(enc(from), enc(to), tmp, keepTime);
    if (!r) return r;
    const QByteArray t = enc(to);
    int rc = overwrite ? ::rename(tmp.constData(), t.constData()) : renameNoReplace(tmp, t);
    if (rc != 0) {
        int e = errno;
        unlink(tmp.constData());
        return fromErrno(e, to);
    }
    return Result::success();
#else
    if (QFileInfo::exists(to)) {
        if (!overwrite) return Result::failure(EEXIST, QStringLiteral("target exists: ") + to);
        QFile::remove(to);
    }
    if (!QFile::copy(from, to)) return Result::failure(EIO, QStringLiteral("cannot copy: ") + from);
    (void)keepTime;
    return Result::success();
#endif
}

Result writeAtomic(const QString& pathIn, const QByteArray& data) {
    return writeAtomic(pathIn, [&](const WriteBytes& write) { return write(data.constData(), data.size()); });
}

namespace {

// writeAtomic, and with replace false writeNew: the content goes into a temporary file beside the
// file, flushed, then renamed into place (over the old file, or never over anything).
Result writeThroughTemporary(const QString& pathIn, const std::function<bool(const WriteBytes&)>& fill,
                             bool replace) {
    QString path = toNative(pathIn);
    if (Result bad = checkName(path); !bad) return bad;
#ifndef _WIN32
    // A link is rewritten at its target, so that the link stays.
    if (replace) path = rewrittenPath(path);
    const QFileInfo target(path);
    // Named after the target, so that one that a killed run left can be told as its (see
    // removeStaleTemporaries).
    const QByteArray prefix = enc(target.absolutePath()) + '/' + temporaryPrefix(enc(target.fileName()));
    int fd = -1;
    QByteArray temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fromErrno(errno, pathIn);
    }
    if (fd < 0) return fromErrno(EEXIST, pathIn);
    // errno is kept, so that a full disk says so.
    auto fail = [&](int code) {
        ::close(fd);
        unlink(temp.constData());
        return fromErrno(code, pathIn);
    };
    int writeError = 0;
    const WriteBytes write = [&](const char* p, qint64 left) {
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0) {
                if (errno == EINTR) continue;
                writeError = errno;
                return false;
            }
            p += w;
            left -= w;
        }
        return true;
    };
    if (!fill(write)) return fail(writeError ? writeError : ECANCELED);
    struct stat st {};
    if (::stat(enc(path).constData(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    if (fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        unlink(temp.constData());
        return fromErrno(e, pathIn);
    }
    if ((replace ? ::rename(temp.constData(), enc(path).constData()) : renameNoReplace(temp, enc(path))) !=
        0) {
        const int e = errno;
        unlink(temp.constData());
        return fromErrno(e, pathIn);
    }
    return Result::success();
#else
    if (!replace && QFileInfo::exists(path))
        return Result::failure(EEXIST, QStringLiteral("target exists: ") + path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Result::failure(EIO, f.errorString() + QStringLiteral(": ") + path);
    const WriteBytes write = [&](const char* p, qint64 n) { return f.write(p, n) == n; };
    if (!fill(write)) {
        const QString why = f.errorString();
        f.cancelWriting();
        return Result::failure(EIO, why + QStringLiteral(": ") + path);
    }
    if (!f.commit()) return Result::failure(EIO, f.errorString() + QStringLiteral(": ") + path);
    return Result::success();
#endif
}

} // namespace

Result writeAtomic(const QString& path, const std::function<bool(const WriteBytes&)>& fill) {
    return writeThroughTemporary(path, fill, true);
}

Result writeNew(const QString& path, const QByteArray& data) {
    return writeThroughTemporary(
        path, [&](const WriteBytes& write) { return write(data.constData(), data.size()); }, false);
}

Result setModifiedNow(const QString& pathIn) {
    const QString path = toNative(pathIn);
    if (Result bad = checkName(path); !bad) return bad;
#ifndef _WIN32
    const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (::utimensat(AT_FDCWD, enc(path).constData(), times, 0) != 0) return fromErrno(errno, pathIn);
#else
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime))
        return Result::failure(EIO, f.errorString() + QStringLiteral(": ") + path);
#endif
    return Result::success();
}

Result syncFolder(const QString& folderIn) {
    const QString folder = toNative(folderIn);
    if (Result bad = checkName(folder); !bad) return bad;
#ifndef _WIN32
    const int fd = ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, folderIn);
    const int rc = fsync(fd);
    const int e = errno;
    ::close(fd);
    if (rc != 0) return fromErrno(e, folderIn);
#endif
    return Result::success();
}

QStringList removeStaleTemporaries(const QString& pathIn) {
    QStringList removed;
#ifndef _WIN32
    const QString path = toNative(pathIn);
    if (path.isEmpty() || !validName(path)) return removed;
    const QFileInfo target(rewrittenPath(path));
    const QByteArray folder = enc(target.absolutePath());
    const QByteArray prefix = temporaryPrefix(enc(target.fileName()));
    DIR* dir = opendir(folder.constData());
    if (!dir) return removed;
    const int dirFd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const QByteArray name(e->d_name);
        if (!isTemporaryOf(name, prefix)) continue;
        // Only a plain file of that name is one of ours: a link or a folder is left as it is.
        struct stat st {};
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlinkat(dirFd, e->d_name, 0) == 0) removed << QFile::decodeName(folder + '/' + name);
    }
    closedir(dir);
#else
    Q_UNUSED(pathIn);
#endif
    return removed;
}

ReadableNames giveReadableNames(const QString& folderIn, const QStringList& extensions) {
    ReadableNames result;
#ifndef _WIN32
    const QString folder = toNative(folderIn);
    if (folder.isEmpty() || !validName(folder)) return result;
    const QByteArray dirName = enc(folder);
    DIR* dir = opendir(dirName.constData());
    if (!dir) return result;
    std::vector<QByteArray> names;
    while (const dirent* e = readdir(dir)) {
        const QByteArray name(e->d_name);
        if (!isUtf8(name)) names.push_back(name);
    }
    closedir(dir);
    for (const QByteArray& name : names) {
        const QString readable = readableName(name);
        const QFileInfo info(readable);
        const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        if (!extensions.contains(ext, Qt::CaseInsensitive)) continue;
        const QByteArray from = dirName + '/' + name;
        struct stat st {};
        if (lstat(from.constData(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
        const QString base = readable.left(readable.size() - ext.size());
        bool done = false;
        int error = 0;
        for (int n = 1; n <= 100 && !done; ++n) {
            const QString to =
                withTrailingSep(folder) + base + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + ext;
            if (renameNoReplace(from, enc(to)) == 0) {
                result.renamed << to;
                done = true;
            } else if (errno != EEXIST) {
                error = errno;
                break;
            }
        }
        if (!done) {
            QString shown = QString::fromUtf8(name); // what is no text shows as U+FFFD
            result.unreadable << withTrailingSep(folder) + shown + QStringLiteral(" (") +
                                     errorText(error ? error : EEXIST) + u')';
        }
    }
#else
    Q_UNUSED(folderIn);
    Q_UNUSED(extensions);
#endif
    return result;
}

Result openForReading(const QString& pathIn, int& fd) {
    fd = -1;
    if (Result bad = checkName(pathIn); !bad) return bad;
    const QString path = toNative(pathIn);
#ifndef _WIN32
    fd = ::open(enc(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, pathIn);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return fromErrno(EISDIR, pathIn);
    }
    return Result::success();
#else
    return Result::failure(ENOSYS, path);
#endif
}

Result checkWritable(const QString& pathIn) {
    const QString path = toNative(pathIn);
    if (Result bad = checkName(path); !bad) return bad;
#ifndef _WIN32
    const QByteArray p = enc(path);
    struct stat st {};
    if (::stat(p.constData(), &st) == 0 && ::access(p.constData(), W_OK) != 0)
        return fromErrno(errno, pathIn);
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(enc(folder).constData(), W_OK | X_OK) != 0) return fromErrno(errno, folder);
    return Result::success();
#else
    const QFileInfo fi(path);
    if (fi.exists() && !fi.isWritable()) return Result::failure(EACCES, QStringLiteral("read-only: ") + path);
    return Result::success();
#endif
}

Result readAll(const QString& path, QByteArray& out) {
    if (Result bad = checkName(path); !bad) return bad;
    QFile f(toNative(path));
    if (!f.open(QIODevice::ReadOnly))
        return Result::failure(ENOENT, f.errorString() + QStringLiteral(": ") + path);
    out = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Result::failure(EIO, f.errorString() + QStringLiteral(": ") + path);
    return Result::success();
}

} // namespace files
