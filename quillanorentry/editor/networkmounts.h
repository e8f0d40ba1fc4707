// The network file systems mounted on this machine, for the browser's "Connect network drive".
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace editor {

// One mounted network share: where it lies, what it is mounted from and its kind.
struct NetworkMount {
    QString mountPoint; // the folder where the share's files appear
    QString source;     // "server:/export", "//server/share", "user@host:path" or the desktop's name for it
    QString type;       // "nfs4", "cifs", "fuse.sshfs", "gvfs" ...
    friend bool operator==(const NetworkMount&, const NetworkMount&) = default;
};

// The network file systems among the lines of /proc/self/mounts (device, mount point, type, options,
// with blanks and other special characters written as octal escapes), in their order.
std::vector<NetworkMount> parseNetworkMounts(const QByteArray& mounts);

// The shares the desktop mounted for the user: one folder each below gvfsFolder
// ($XDG_RUNTIME_DIR/gvfs), named after the share ("smb-share:server=host,share=finds").
std::vector<NetworkMount> desktopShares(const QString& gvfsFolder);

// Both, for this machine and user.
std::vector<NetworkMount> mountedNetworkShares();

} // namespace editor
