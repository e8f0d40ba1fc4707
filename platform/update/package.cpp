// Reading update packages and writing their files.
#include "platform/update/package.h"

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace update {

namespace {

bool safePath(const QString& path) {
    // The path must be relative and "/"-separated. A leading "/", a backslash, a colon or a NUL
    // character is refused.
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u':') ||
        path.contains(QChar(0)))
        return false;
    // Empty parts (from "//" or a trailing "/"), "." and ".." are refused, so "bin/../x" fails
    // while "bin/app" passes.
    for (const QString& part : path.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..") return false;
    return true;
}

// The first part of path below root that is a symbolic link; empty when none. Folders that do
// not exist yet are no links.
QString linkOnTheWay(const QString& base, const QString& path) {
    // base must end with a separator. The walk stops at the first part that does not exist, since
    // nothing below it exists either. The last part, the file itself, is checked too.
    QString at = base;
    for (const QString& part : path.split(u'/')) {
        at += part;
        const QFileInfo fi(at);
        if (fi.isSymLink()) return at;
        if (!fi.exists()) return {};
        at += files::sep();
    }
    return {};
}

files::Result refuseLink(const QString& link) {
    return files::Result::failure(
        ELOOP, QStringLiteral("\"%1\" is a symbolic link; the update writes nothing through links under the "
                              "program folder")
                   .arg(link));
}

} // namespace

std::optional<std::vector<PackageFile>> parsePackage(const QByteArray& package, QString& error) {
    // Layout: this header, then entries "F <x|-> <size> <path>" each followed by a line of exactly
    // size bytes and a newline, then a line "END".
    static const QByteArray kHeader = "QEUPDATE 1\n";
    if (!package.startsWith(kHeader)) {
        error = QStringLiteral("not an update package");
        return std::nullopt;
    }
    std::vector<PackageFile> files;
    QSet<QString> seen;
    qsizetype at = kHeader.size();
    for (;;) {
        const qsizetype eol = package.indexOf('\n', at);
        if (eol < 0) {
            error = QStringLiteral("the package ends without END");
            return std::nullopt;
        }
        const QByteArray line = package.mid(at, eol - at);
        at = eol + 1;
        if (line == "END") break;
        const QList<QByteArray> f = line.split(' ');
        bool sizeOk = false;
        const qint64 size = f.size() >= 4 ? f[2].toLongLong(&sizeOk) : -1;
        if (f.size() < 4 || f[0] != "F" || (f[1] != "x" && f[1] != "-") || !sizeOk || size < 0) {
            // This offset is where the malformed line starts.
            error = QStringLiteral("a file entry is malformed at byte %1").arg(at - line.size() - 1);
            return std::nullopt;
        }
        // The path starts after three fields and their three spaces, so it may itself contain
        // spaces.
        const qsizetype pathStart = f[0].size() + f[1].size() + f[2].size() + 3;
        const QString path = QString::fromUtf8(line.mid(pathStart));
        if (!safePath(path)) {
            error = QStringLiteral("the path \"%1\" would leave the program folder").arg(path);
            return std::nullopt;
        }
        if (seen.contains(path)) {
            error = QStringLiteral("the path \"%1\" appears twice").arg(path);
            return std::nullopt;
        }
        // The check is written as a subtraction so that at + size cannot overflow. Example: with
        // 100 bytes and at 90, size may be at most 9, and byte 99 must be "\n".
        if (size > package.size() - at - 1 || package.at(at + size) != '\n') {
            error = QStringLiteral("the content of \"%1\" is cut short").arg(path);
            return std::nullopt;
        }
        seen.insert(path);
        files.push_back({path, f[1] == "x", package.mid(at, size)});
        at += size + 1;
    }
    // "END" must end with a newline and be the last thing in the package.
    if (at != package.size()) {
        error = QStringLiteral("bytes after END");
        return std::nullopt;
    }
    return files;
}

files::Result installPackage(const std::vector<PackageFile>& package, const QString& root,
                             QStringList& written) {
    // The trailing separator lets linkOnTheWay and the target paths append parts directly.
    const QString base = files::withTrailingSep(files::toNative(root));
    // A link under the root could lead a write anywhere: one of them stops the whole update before
    // anything is written.
    for (const PackageFile& f : package)
        if (const QString link = linkOnTheWay(base, f.path); !link.isEmpty()) return refuseLink(link);
    for (const PackageFile& f : package) {
        // This check runs again for each file, because folders made for earlier files let the walk
        // go deeper than in the first pass.
        if (const QString link = linkOnTheWay(base, f.path); !link.isEmpty()) return refuseLink(link);
        const QString target = base + files::toNative(f.path);
        // A path has no empty parts, so the target always holds a separator after base, and its
        // parent folder is everything before the last one.
        const qsizetype slash = target.lastIndexOf(files::sep());
        if (auto r = files::makePath(target.left(slash)); !r) return r;
        // The first failure returns at once. Files written before it stay on disk and are listed
        // in written.
        if (auto r = files::writeAtomic(target, f.data); !r) return r;
        if (f.executable) {
            QFile file(target);
            const auto p = file.permissions();
            // Execute permission is added for owner, user, group and others on top of the
            // permissions the file already has.
            if (!file.setPermissions(p | QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup |
                                     QFile::ExeOther))
                return files::Result::failure(EPERM, QStringLiteral("cannot make executable: ") + target);
        }
        // Only files that were written completely, with their permission set, are appended here.
        written.append(f.path);
    }
    return files::Result::success();
}

} // namespace update
