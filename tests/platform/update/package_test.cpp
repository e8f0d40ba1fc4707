// Tests of update packages: reading, refusing paths that leave the root, and installing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/update/package.h"
#include "updatetestsupport.h"

namespace {

QByteArray readPackageFile(const QString& path) {
    QFile f(path);
    // A missing file reads as "<missing>", so it can never match an expected empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(Package, ReadsFilesInOrder) {
    // The content holds a 0 byte, newlines and "\nEND\n". It must survive whole, which shows
    // content is read by its declared length, not up to a marker.
    const QByteArray binary("\x7f"
                            "ELF\0\n\nEND\n",
                            11);
    // Files come back in package order, each with its executable flag, and an empty file is
    // allowed.
    const QByteArray p = updatetest::package({{"Programm/QuillanorEntry", true, binary},
                                              {"Params/QuillanorEntry.Header.xls", false, "xls"},
                                              {"Help/Hilfe Ä.html", false, ""}});
    QString error;
    const auto files = update::parsePackage(p, error);
    ASSERT_TRUE(files.has_value()) << error.toStdString();
    ASSERT_EQ(files->size(), 3u);
    EXPECT_EQ((*files)[0].path, "Programm/QuillanorEntry");
    EXPECT_TRUE((*files)[0].executable);
    EXPECT_EQ((*files)[0].data, binary);
    EXPECT_EQ((*files)[1].path, "Params/QuillanorEntry.Header.xls");
    EXPECT_FALSE((*files)[1].executable);
    EXPECT_EQ((*files)[2].path, QString::fromUtf8("Help/Hilfe Ä.html"));
    EXPECT_EQ((*files)[2].data, "");
}

TEST(Package, RefusesBrokenPackagesAndPathsOutsideTheRoot) {
    const QByteArray ok = updatetest::package({{"Programm/a", false, "abc"}});
    // As the raw rows show, a package is the line "QEUPDATE 1", then for each file a line "F
    // <flag> <size> <path>", the content and a newline, then "END\n". A size of 10 with only 3
    // bytes present, or a size of 2 followed by 'c' where the newline should be, are both cut
    // short.
    const struct {
        QByteArray package;
        const char* error;
    } table[] = {
        {"", "not an update package"},
        {"QEUPDATE 2\nEND\n", "not an update package"},
        {"QEUPDATE 1\n", "ends without END"},
        {ok.left(ok.size() - 1), "ends without END"},
        {ok + "x", "bytes after END"},
        {"QEUPDATE 1\nF - 10 a\nabc\nEND\n", "content of \"a\" is cut short"},
        {"QEUPDATE 1\nF - 2 a\nabc\nEND\n", "content of \"a\" is cut short"},
        {"QEUPDATE 1\nF - -1 a\n\nEND\n", "malformed"},
        {"QEUPDATE 1\nF + 1 a\nb\nEND\n", "malformed"},
        {"QEUPDATE 1\nG - 1 a\nb\nEND\n", "malformed"},
        {"QEUPDATE 1\nF - 1\nb\nEND\n", "malformed"},
        {updatetest::package({{"../outside", false, "x"}}), "would leave the program folder"},
        {updatetest::package({{"Programm/../../outside", false, "x"}}), "would leave"},
        {updatetest::package({{"/etc/passwd", false, "x"}}), "would leave"},
        {updatetest::package({{"Programm//a", false, "x"}}), "would leave"},
        {updatetest::package({{"./a", false, "x"}}), "would leave"},
        {updatetest::package({{"Programm\\..\\..\\a", false, "x"}}), "would leave"},
        {updatetest::package({{"C:/Windows/a", false, "x"}}), "would leave"},
        {updatetest::package({{"a", false, "x"}, {"a", false, "y"}}), "appears twice"},
    };
    for (const auto& row : table) {
        QString error;
        EXPECT_FALSE(update::parsePackage(row.package, error).has_value()) << row.package.toStdString();
        EXPECT_TRUE(error.contains(row.error))
            << row.package.toStdString() << " gave " << error.toStdString();
    }
}

TEST(Package, InstallWritesEveryFileUnderTheRoot) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Params"));
    {
        QFile old(root.filePath("Params/QuillanorEntry.Header.xls"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old header");
    }
    QString error;
    const auto files =
        update::parsePackage(updatetest::package({{"Programm/QuillanorEntry", true, "#!/bin/sh\n"},
                                                  {"Params/QuillanorEntry.Header.xls", false, "new"},
                                                  {"whatsnew/whatsnew.txt", false, "news"}}),
                             error);
    ASSERT_TRUE(files.has_value()) << error.toStdString();
    QStringList written;
    // Folders are created as needed and an existing file is replaced. Only a file flagged
    // executable gets the executable bit, and written lists the paths in package order.
    const files::Result r = update::installPackage(*files, root.path(), written);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(written, QStringList({"Programm/QuillanorEntry", "Params/QuillanorEntry.Header.xls",
                                    "whatsnew/whatsnew.txt"}));
    EXPECT_EQ(readPackageFile(root.filePath("Programm/QuillanorEntry")), "#!/bin/sh\n");
    EXPECT_TRUE(QFileInfo(root.filePath("Programm/QuillanorEntry")).isExecutable());
    EXPECT_EQ(readPackageFile(root.filePath("Params/QuillanorEntry.Header.xls")), "new");
    EXPECT_FALSE(QFileInfo(root.filePath("Params/QuillanorEntry.Header.xls")).isExecutable());
    EXPECT_EQ(readPackageFile(root.filePath("whatsnew/whatsnew.txt")), "news");
    // No temporary files are left beside the targets.
    EXPECT_EQ(QDir(root.filePath("Params")).entryList(QDir::Files), QStringList{"QuillanorEntry.Header.xls"});
}

TEST(Package, InstallStopsAtTheFirstFailure) {
    QTemporaryDir root;
    // A file where the package needs a folder.
    QFile blocker(root.filePath("Params"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::vector<update::PackageFile> files = {
        {"Programm/a", false, "1"}, {"Params/b", false, "2"}, {"Help/c", false, "3"}};
    QStringList written;
    const files::Result r = update::installPackage(files, root.path(), written);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    // Writing stops at the first failure. Files written before it stay and are listed, and later
    // files are never tried.
    EXPECT_EQ(written, QStringList{"Programm/a"});
    EXPECT_FALSE(QFileInfo::exists(root.filePath("Help/c")));
}

TEST(Package, InstallNeverWritesThroughALinkUnderTheRoot) {
    QTemporaryDir root, elsewhere;
    ASSERT_TRUE(QDir(root.path()).mkpath("Params"));
    {
        QFile outside(elsewhere.filePath("header.xls"));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("outside");
    }
    // A linked folder and a linked file.
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath("Help")));
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath("header.xls"), root.filePath("Params/QuillanorEntry.Header.xls")));
    // In both cases the link is met only by the second file, yet the first file is not written
    // either, so links are checked for every file before any write.
    const std::vector<update::PackageFile> cases[] = {
        {{"Programm/QuillanorEntry", true, "new"}, {"Help/QuillanorEntry.html", false, "help"}},
        {{"Programm/QuillanorEntry", true, "new"}, {"Params/QuillanorEntry.Header.xls", false, "header"}},
    };
    for (const auto& files : cases) {
        QStringList written;
        const files::Result r = update::installPackage(files, root.path(), written);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains("symbolic link")) << r.message.toStdString();
        EXPECT_TRUE(written.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(root.filePath("Programm/QuillanorEntry")));
    }
    // Nothing was added to the other folder and the linked file kept its content.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"header.xls"});
    EXPECT_EQ(readPackageFile(elsewhere.filePath("header.xls")), "outside");
}

} // namespace
