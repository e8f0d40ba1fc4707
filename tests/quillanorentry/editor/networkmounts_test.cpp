// The network shares among the machine's mounts and the desktop's own shares.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "quillanorentry/editor/networkmounts.h"

using namespace editor;

// Only network file systems are kept (nfs4, cifs and fuse.sshfs here), while ext4, proc, tmpfs and
// a line with too few fields are dropped; each entry holds the mount point, then the source, then
// the type.
TEST(NetworkMounts, OnlyNetworkFileSystemsWithTheirNamesUnescaped) {
    const QByteArray mounts = "/dev/vda1 / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "fileserver:/export/finds /mnt/finds nfs4 rw,vers=4.2 0 0\n"
                              "//nas/Tafeln\\040Band\\0402 /mnt/Tafeln\\040Band\\0402 cifs rw,vers=3.0 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "anna@host:/home/anna/scans /home/u/remote fuse.sshfs rw,nosuid 0 0\n"
                              "broken-line\n";
    const std::vector<NetworkMount> found = parseNetworkMounts(mounts);
    // The octal escape "\040" in both source and mount point becomes a space, so
    // "Tafeln\040Band\0402" reads "Tafeln Band 2".
    const std::vector<NetworkMount> expected = {
        {"/mnt/finds", "fileserver:/export/finds", "nfs4"},
        {"/mnt/Tafeln Band 2", "//nas/Tafeln Band 2", "cifs"},
        {"/home/u/remote", "anna@host:/home/anna/scans", "fuse.sshfs"},
    };
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(parseNetworkMounts("").empty());
}

TEST(NetworkMounts, TheDesktopsSharesAreItsFolders) {
    QTemporaryDir gvfs;
    QDir(gvfs.path()).mkdir("smb-share:server=nas,share=finds");
    QDir(gvfs.path()).mkdir("sftp:host=archive.example");
    // Each folder under the root is one share: its full path is the mount point, its bare name the
    // source, and "gvfs" the type. The two come back in name order, "sftp:…" before "smb-share:…".
    const std::vector<NetworkMount> shares = desktopShares(gvfs.path());
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].mountPoint, gvfs.filePath("sftp:host=archive.example"));
    EXPECT_EQ(shares[1].source, "smb-share:server=nas,share=finds");
    EXPECT_EQ(shares[1].type, "gvfs");
    // A root that does not exist gives no shares.
    EXPECT_TRUE(desktopShares(gvfs.filePath("missing")).empty());
}
