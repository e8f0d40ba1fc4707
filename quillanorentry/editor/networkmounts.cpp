// Mounted network file systems.
#include "quillanorentry/editor/networkmounts.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace editor {

namespace {

// The kinds of file system whose files lie on another machine.
bool isNetworkType(const QString& type) {
    static const QSet<QString> kinds = {
        QStringLiteral("nfs"),         QStringLiteral("nfs4"),      QStringLiteral("cifs"),
        QStringLiteral("smb3"),        QStringLiteral("smbfs"),     QStringLiteral("ncpfs"),
        QStringLiteral("afs"),         QStringLiteral("ceph"),      QStringLiteral("glusterfs"),
        QStringLiteral("9p"),          QStringLiteral("lustre"),    QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),  QStringLiteral("sshfs"),     QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.rclone"), QStringLiteral("fuse.s3fs"), QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.cephfs")};
    return kinds.contains(type);
}

// Undoes the octal escapes of the mount table ("\040" is a blank).
QString unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash; a backslash too near the end is copied as it
        // is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            // The three characters must read as octal below 256. For example, "\040" gives 32, a
            // blank, and the index then jumps past the digits. "\777" (511) or "\09x" fail this
            // test and the backslash is copied as it is.
            if (ok && digits.size() == 3 && value < 256) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // The bytes are gathered first and decoded as UTF-8 only at the end, so a multi-byte character
    // written as several escapes is joined again.
    return QString::fromUtf8(out);
}

} // namespace

std::vector<NetworkMount> parseNetworkMounts(const QByteArray& mounts) {
    std::vector<NetworkMount> found;
    for (const QByteArray& line : mounts.split('\n')) {
        // simplified() turns runs of whitespace into single blanks, so the fields split cleanly.
        // The fields are the device, the mount point and the type.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Blank lines, such as the one after the final newline, and short lines have no type and
        // are skipped.
        if (fields.size() < 3) continue;
        const QString type = QString::fromUtf8(fields[2]);
        if (!isNetworkType(type)) continue;
        found.push_back(NetworkMount{unescape(fields[1]), unescape(fields[0]), type});
    }
    return found;
}

std::vector<NetworkMount> desktopShares(const QString& gvfsFolder) {
    std::vector<NetworkMount> found;
    // An empty folder name gives no shares rather than listing the current directory.
    if (gvfsFolder.isEmpty()) return found;
    const QDir dir(gvfsFolder);
    // Only subfolders are listed, sorted by name. The full path becomes the mount point and the
    // bare name becomes the source.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        found.push_back(NetworkMount{dir.filePath(name), name, QStringLiteral("gvfs")});
    return found;
}

std::vector<NetworkMount> mountedNetworkShares() {
    QFile table(QStringLiteral("/proc/self/mounts"));
    std::vector<NetworkMount> found;
    // An unreadable table only leaves out the kernel mounts. The desktop's shares still follow
    // them.
    if (table.open(QIODevice::ReadOnly)) found = parseNetworkMounts(table.readAll());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        for (const NetworkMount& m : desktopShares(runtime + QStringLiteral("/gvfs")))
            found.push_back(m);
    return found;
}

} // namespace editor
