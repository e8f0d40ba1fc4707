// Tests of the files layer: safe moves and copies, atomic rewrite, case-insensitive lookup, drives,
// names of other systems that are no UTF-8, the trash, folder listings.
#include <algorithm>
#include <csignal>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/files/files.h"

namespace {

void writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// A folder's files made under raw names, each holding its own name, and read back by name.
class RawNames {
public:
    explicit RawNames(const QString& dir) : folder(QFile::encodeName(dir) + '/') {}
    bool make(const QByteArray& name) const {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        const bool written = ::write(fd, name.constData(), size_t(name.size())) == name.size();
        return ::close(fd) == 0 && written;
    }
    QByteArray read(const QByteArray& path) const {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "<missing>";
        QByteArray all;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            all.append(buf, n);
        ::close(fd);
        return all;
    }
    QByteArray at(const QByteArray& name) const { return read(folder + name); }
    // QTemporaryDir cannot remove what it cannot name.
    static void removeTree(const QByteArray& path) {
        ::nftw(
            path.constData(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    const QByteArray folder;
};

TEST(Files, MoveNeverOverwrites) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.gif"), b = dir.filePath("b.gif");
    writeBytes(a, "A");
    writeBytes(b, "B");
    files::Result r = files::moveNoReplace(a, b);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, EEXIST);
    EXPECT_EQ(readBytes(a), "A");
    EXPECT_EQ(readBytes(b), "B");

    const QString c = dir.filePath("c.gif");
    ASSERT_TRUE(files::moveNoReplace(a, c).ok);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readBytes(c), "A");
}

TEST(Files, MoveFolderNeverOverwrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(files::makeDir(dir.filePath("x")).ok);
    ASSERT_TRUE(files::makeDir(dir.filePath("y")).ok);
    EXPECT_FALSE(files::moveNoReplace(dir.filePath("x"), dir.filePath("y")).ok);
    EXPECT_TRUE(files::moveNoReplace(dir.filePath("x"), dir.filePath("z")).ok);
    EXPECT_TRUE(files::existsDir(dir.filePath("z")));
}

TEST(Files, MoveOfMissingSourceFails) {
    QTemporaryDir dir;
    files::Result r = files::moveNoReplace(dir.filePath("none"), dir.filePath("t"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, ENOENT);
    EXPECT_FALSE(r.message.isEmpty());
}

TEST(Files, MoveAcrossFileSystemsCopiesAndRemovesSource) {
    // /dev/shm is a tmpfs on Linux; skip where the two folders share a device.
    QTemporaryDir home;
    QTemporaryDir shm(QStringLiteral("/dev/shm/qe-files-XXXXXX"));
    if (!shm.isValid() || files::driveOf(shm.path()) == files::driveOf(home.path())) GTEST_SKIP();
    const QString a = home.filePath("a.png"), b = shm.filePath("b.png");
    writeBytes(a, QByteArray(200000, 'x'));
    ASSERT_TRUE(files::moveNoReplace(a, b).ok);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(readBytes(b).size(), 200000);
    // Across file systems an existing target is not overwritten either, and no temp is left.
    writeBytes(a, "new");
    EXPECT_FALSE(files::moveNoReplace(a, b).ok);
    EXPECT_EQ(readBytes(a), "new");
    EXPECT_EQ(QDir(shm.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Files, CopyRespectsOverwriteFlag) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    writeBytes(a, "one");
    writeBytes(b, "two");
    EXPECT_FALSE(files::copyFile(a, b, false).ok);
    EXPECT_EQ(readBytes(b), "two");
    EXPECT_TRUE(files::copyFile(a, b, true).ok);
    EXPECT_EQ(readBytes(b), "one");
    EXPECT_FALSE(files::copyFile(dir.filePath("missing"), b, true).ok);
    EXPECT_EQ(readBytes(b), "one");
}

TEST(Files, WriteAtomicReplacesWholeFileOrNothing) {
    QTemporaryDir dir;
    const QString p = dir.filePath("book.xls");
    ASSERT_TRUE(files::writeAtomic(p, "first").ok);
    ASSERT_TRUE(files::writeAtomic(p, "second").ok);
    EXPECT_EQ(readBytes(p), "second");
    // A folder that does not exist: the write fails and reports it.
    files::Result r = files::writeAtomic(dir.filePath("no/such/book.xls"), "x");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Files, WriteNewNeverReplacesAnythingARenamedFileGetsATimeOfItsOwnAndAFolderIsFlushed) {
    QTemporaryDir dir;
    const QString p = dir.filePath("a.png");
    ASSERT_TRUE(files::writeNew(p, "first").ok);
    EXPECT_EQ(readBytes(p), "first");
    // A name taken by a file, a dangling link or a folder: EEXIST, and what is there stays.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("link.png")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    for (const char* name : {"a.png", "link.png", "folder.png"}) {
        const files::Result r = files::writeNew(dir.filePath(name), "second");
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.code, EEXIST) << name;
    }
    EXPECT_EQ(readBytes(p), "first");
    EXPECT_TRUE(QFileInfo(dir.filePath("link.png")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("gone")));
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              3);

    // A file a rename put under a name shows a time of change of its own there.
    const QDateTime past = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(files::setModifiedNow(p).ok);
    EXPECT_GT(QFileInfo(p).lastModified(), past.addDays(2));
    EXPECT_EQ(readBytes(p), "first");
    EXPECT_EQ(files::setModifiedNow(dir.filePath("missing")).code, ENOENT);

    EXPECT_TRUE(files::syncFolder(dir.path()).ok);
    EXPECT_EQ(files::syncFolder(dir.filePath("no such folder")).code, ENOENT);
    EXPECT_EQ(files::syncFolder(p).code, ENOTDIR);
}

TEST(Files, ResolveCaseInsensitive) {
    QTemporaryDir dir;
    ASSERT_TRUE(files::makePath(dir.filePath("Params/Cultures")).ok);
    writeBytes(dir.filePath("Params/QuillanorEntry.Header.xls"), "x");
    EXPECT_EQ(files::resolveCaseInsensitive(dir.filePath("params/QuillanorEntry.Header.XLS")),
              dir.filePath("Params/QuillanorEntry.Header.xls"));
    EXPECT_EQ(files::resolveCaseInsensitive(dir.filePath("Params/QuillanorEntry.Header.xls")),
              dir.filePath("Params/QuillanorEntry.Header.xls"));
    EXPECT_EQ(files::resolveCaseInsensitive(dir.filePath("PARAMS/cultures")),
              dir.filePath("Params/Cultures"));
    EXPECT_TRUE(files::resolveCaseInsensitive(dir.filePath("Params/none.xls")).isEmpty());
    EXPECT_TRUE(files::resolveCaseInsensitive(QString()).isEmpty());
}

TEST(Files, DriveOfPath) {
    const QString home = QDir::homePath();
    EXPECT_EQ(files::driveOf(home + "/Scans/x.tif"), files::withTrailingSep(home));
    EXPECT_EQ(files::driveOf(home), files::withTrailingSep(home));
    // Outside the home folder: the mount point, which for "/" is "/" itself.
    const QString d = files::driveOf(QStringLiteral("/proc/self/status"));
    EXPECT_EQ(d, QStringLiteral("/proc/"));
    EXPECT_TRUE(files::driveOf(QStringLiteral("/no/such/folder/file")).endsWith('/'));
}

TEST(Files, SeparatorsAndFolders) {
    EXPECT_EQ(files::toNative(QStringLiteral("a\\b/c")), QStringLiteral("a/b/c"));
    EXPECT_EQ(files::withTrailingSep(QStringLiteral("a")), QStringLiteral("a/"));
    EXPECT_EQ(files::withTrailingSep(QStringLiteral("a/")), QStringLiteral("a/"));
    EXPECT_EQ(files::withTrailingSep(QString()), QString());
    QTemporaryDir dir;
    EXPECT_FALSE(files::makeDir(dir.filePath("p/q")).ok);
    EXPECT_TRUE(files::makePath(dir.filePath("p/q")).ok);
    EXPECT_TRUE(files::existsDir(dir.filePath("p/q")));
    EXPECT_FALSE(files::existsDir(QString()));
    EXPECT_FALSE(files::removeFile(dir.filePath("p")).ok);
    EXPECT_FALSE(files::removeEmptyDir(dir.filePath("p")).ok);
    EXPECT_TRUE(files::removeEmptyDir(dir.filePath("p/q")).ok);
}

// A folder's listing names what existsFile and existsDir say of its entries, each kind once.
TEST(Files, AListingNamesTheFilesAndFoldersAsTheExistenceTestsSeeThem) {
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    writeBytes(d + "file.gif", "x");
    ASSERT_TRUE(QDir().mkpath(d + "folder.gif"));
    ASSERT_TRUE(QFile::link(d + "file.gif", d + "link.gif"));
    ASSERT_TRUE(QFile::link(d + "folder.gif", d + "linkedfolder"));
    ASSERT_TRUE(QFile::link(d + "gone.gif", d + "dangling.gif"));
    ASSERT_EQ(mkfifo(QFile::encodeName(d + "pipe.gif").constData(), 0644), 0);
    std::vector<QByteArray> fileNames, folderNames;
    ASSERT_TRUE(files::listFolder(d, fileNames, folderNames).ok);
    std::sort(fileNames.begin(), fileNames.end());
    std::sort(folderNames.begin(), folderNames.end());
    EXPECT_EQ(fileNames, (std::vector<QByteArray>{"file.gif", "link.gif"}));
    EXPECT_EQ(folderNames, (std::vector<QByteArray>{"folder.gif", "linkedfolder"}));
    for (const char* name : {"file.gif", "link.gif", "folder.gif", "dangling.gif", "pipe.gif"})
        EXPECT_EQ(files::existsFile(d + name),
                  std::count(fileNames.begin(), fileNames.end(), QByteArray(name)) == 1)
            << name;

    EXPECT_EQ(files::listFolder(d + "missing", fileNames, folderNames).code, ENOENT);
    EXPECT_EQ(files::listFolder(d + "file.gif", fileNames, folderNames).code, ENOTDIR);
    EXPECT_TRUE(fileNames.empty() && folderNames.empty());
}

// A name cut at a control character would reach another file: every operation refuses it, names
// the character and touches nothing.
TEST(Files, NamesWithControlCharactersAreRefusedAndNothingIsTouched) {
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim"), src = dir.filePath("src.gif");
    writeBytes(victim, "victim");
    writeBytes(src, "new");
    for (const QChar bad : {QChar(0), QChar(0x0A), QChar(0x1F), QChar(0x7F), QChar(0x85)}) {
        SCOPED_TRACE(int(bad.unicode()));
        const QString name = dir.filePath("victim") + bad + ".gif";
        const QString folder = dir.filePath("victim") + bad + "dir";
        std::vector<files::Result> results{
            files::copyFile(src, name, true), files::copyFile(name, dir.filePath("copy"), true),
            files::moveNoReplace(src, name),  files::moveNoReplace(name, dir.filePath("moved")),
            files::writeAtomic(name, "x"),    files::removeFile(name),
            files::makeDir(folder),           files::makePath(folder + "/sub"),
            files::removeEmptyDir(folder)};
        QByteArray read;
        results.push_back(files::readAll(name, read));
        for (const files::Result& r : results) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.code, EINVAL);
            EXPECT_TRUE(r.message.contains(
                "U+" + QString::number(bad.unicode(), 16).toUpper().rightJustified(4, '0')))
                << r.message.toStdString();
        }
        EXPECT_FALSE(files::existsFile(name));
        EXPECT_FALSE(files::existsDir(folder));
        EXPECT_TRUE(files::resolveCaseInsensitive(name).isEmpty());
    }
    EXPECT_EQ(readBytes(victim), "victim");
    EXPECT_EQ(readBytes(src), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"src.gif", "victim"}));
}

// A write that the system stops (a full disk, here the file-size limit) keeps its errno and the
// system's text for it, and leaves the old file.
// The temporary file is named after the file it replaces; a name near the system's limit of 255
// bytes still leaves room for it.
TEST(Files, WriteAtomicTakesNamesUpToTheSystemsLimit) {
    QTemporaryDir dir;
    for (const QString& name : {QString(200, u'n'), QString(201, u'n'), QString(255, u'n'),
                                QString(127, QChar(0xE4)) /* 254 bytes */}) {
        const QString p = dir.filePath(name);
        ASSERT_TRUE(files::writeAtomic(p, "first").ok) << name.size();
        ASSERT_TRUE(files::writeAtomic(p, "second").ok) << name.size();
        EXPECT_EQ(readBytes(p), "second");
        EXPECT_TRUE(files::removeStaleTemporaries(p).isEmpty());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

// Names that are no valid UTF-8 become readable: Latin-1 bytes as their letters, control bytes
// and the halves of broken sequences as "_", never over another file; other names, other
// extensions and folders stay.
TEST(Files, NamesThatAreNoTextGetReadableOnes) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const auto make = [&](const QByteArray& name) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    };
    const struct {
        QByteArray name;
        const char* readable; // UTF-8; empty: left as it is
    } cases[] = {
        {"Fibel\xe4.png", "Fibel\xc3\xa4.png"},
        {"a\x85\x9f b.TIF", "a__ b.TIF"},
        {"tab\t\x7f\xe4.png", "tab__\xc3\xa4.png"}, // control characters no operation takes
        {"\xc0\xaf.gif", "\xc3\x80\xc2\xaf.gif"},   // an overlong "/" is no separator
        {"s\xed\xa0\x80.png", "s\xc3\xad__.png"},   // a surrogate half
        {"taken\xe4.png", "taken\xc3\xa4 (2).png"}, // "taken\u00e4.png" is there
        {"keep\xe4.txt", ""},                       // not an image
        {"ok \xc3\xa4.png", ""},                    // valid text
    };
    make("taken\xc3\xa4.png");
    for (const auto& c : cases)
        make(c.name);
    ASSERT_EQ(::mkdir((folder + "dir\xe4.png").constData(), 0755), 0);

    const files::ReadableNames r = files::giveReadableNames(dir.path(), {".png", ".tif", ".gif"});
    EXPECT_TRUE(r.unreadable.isEmpty()) << r.unreadable.join(", ").toStdString();
    int renamed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        struct stat st {};
        const bool stays = *c.readable == 0;
        EXPECT_EQ(::lstat((folder + c.name).constData(), &st) == 0, stays);
        if (stays) continue;
        ++renamed;
        const QString now = dir.filePath(QString::fromUtf8(c.readable));
        EXPECT_TRUE(r.renamed.contains(now));
        EXPECT_EQ(readBytes(now), c.name); // the content it had
    }
    EXPECT_EQ(r.renamed.size(), renamed);
    EXPECT_EQ(readBytes(dir.filePath(QString::fromUtf8("taken\xc3\xa4.png"))), "taken\xc3\xa4.png");
    struct stat st {};
    EXPECT_EQ(::lstat((folder + "dir\xe4.png").constData(), &st), 0);
    RawNames::removeTree(QFile::encodeName(dir.path()));
}

TEST(Files, AFailedWriteKeepsTheSystemsErrorAndTheOldFile) {
    QTemporaryDir dir;
    const QString p = dir.filePath("book.xls");
    ASSERT_TRUE(files::writeAtomic(p, "old").ok);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const files::Result r = files::writeAtomic(p, QByteArray(1 << 16, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, EFBIG);
    EXPECT_TRUE(r.message.startsWith(files::errorText(EFBIG))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(p));
    EXPECT_EQ(readBytes(p), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"book.xls"}));
    EXPECT_EQ(files::errorText(ENOSPC), QStringLiteral("No space left on device"));
}

TEST(Files, CheckWritableNamesWhatStandsInTheWay) {
    QTemporaryDir dir;
    const QString p = dir.filePath("book.xls");
    EXPECT_TRUE(files::checkWritable(p).ok); // a new file in a writable folder
    writeBytes(p, "x");
    EXPECT_TRUE(files::checkWritable(p).ok);
    const files::Result missing = files::checkWritable(dir.filePath("gone/book.xls"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.code, ENOENT);
    if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
    ASSERT_TRUE(QFile::setPermissions(p, QFile::ReadOwner));
    const files::Result readOnly = files::checkWritable(p);
    EXPECT_FALSE(readOnly.ok);
    EXPECT_EQ(readOnly.code, EACCES);
    EXPECT_TRUE(readOnly.message.contains(p));
}

// Names that another system wrote: two are no UTF-8 and show the same text as the third, which is.
// A path as text names only its own UTF-8 bytes; native paths are moved byte for byte.
TEST(Files, NativePathsAreMovedByteForByte) {
    QTemporaryDir dir;
    const RawNames raw(dir.path());
    const QByteArray ff = "a\xff.png", fe = "a\xfe.png", text = "a\xef\xbf\xbd.png";
    for (const QByteArray& name : {ff, fe, text})
        ASSERT_TRUE(raw.make(name));
    for (const auto& [name, isText] :
         std::initializer_list<std::pair<QByteArray, bool>>{{ff, false},
                                                            {text, true},
                                                            {"plain.png", true},
                                                            {"\xc0\xaf.png", false},
                                                            {"s\xed\xa0\x80", false}})
        EXPECT_EQ(files::isTextPath(raw.folder + name), isText) << name.toStdString();

    files::Result r = files::moveNoReplace(raw.folder + ff, raw.folder + fe);
    EXPECT_EQ(r.code, EEXIST);
    ASSERT_TRUE(files::moveNoReplace(raw.folder + ff, raw.folder + "b.png").ok);
    EXPECT_EQ(raw.at("b.png"), ff);
    EXPECT_EQ(raw.at(ff), "<missing>");
    EXPECT_EQ(raw.at(fe), fe);
    EXPECT_EQ(raw.at(text), text);
    ASSERT_TRUE(files::moveNoReplace(raw.folder + "b.png", raw.folder + ff).ok);

    // Across file systems too: the copy is made from and to the bytes as they are.
    QTemporaryDir shm(QStringLiteral("/dev/shm/qe-files-XXXXXX"));
    if (shm.isValid() && files::driveOf(shm.path()) != files::driveOf(dir.path())) {
        const QByteArray there = QFile::encodeName(shm.path()) + '/' + fe;
        ASSERT_TRUE(files::moveNoReplace(raw.folder + fe, there).ok);
        EXPECT_EQ(raw.read(there), fe);
        EXPECT_EQ(raw.at(fe), "<missing>");
        EXPECT_EQ(raw.at(text), text);
        RawNames::removeTree(QFile::encodeName(shm.path()));
    }
    RawNames::removeTree(QFile::encodeName(dir.path()));
}

// A path as text stands for one entry only where no other name in a folder on its way shows the
// same text as its own part there.
TEST(Files, APathAsTextNamesOneEntryOnlyWhereNoOtherShowsTheSameText) {
    QTemporaryDir dir;
    const RawNames raw(dir.path());
    const QString shown = dir.filePath(QString::fromUtf8("a\xef\xbf\xbd.png"));
    EXPECT_TRUE(files::namesOneEntry(shown)); // nothing there
    ASSERT_TRUE(raw.make("a\xef\xbf\xbd.png"));
    EXPECT_TRUE(files::namesOneEntry(shown));
    ASSERT_TRUE(raw.make("a\xff.png"));
    EXPECT_FALSE(files::namesOneEntry(shown)); // two show that text
    ASSERT_EQ(::unlink((raw.folder + "a\xef\xbf\xbd.png").constData()), 0);
    EXPECT_FALSE(files::namesOneEntry(shown)); // the one shown is not the one the text names
    // A folder on the way.
    ASSERT_EQ(::mkdir((raw.folder + "d\xff").constData(), 0755), 0);
    EXPECT_FALSE(files::namesOneEntry(dir.filePath(QString::fromUtf8("d\xef\xbf\xbd/x.png"))));
    EXPECT_TRUE(files::namesOneEntry(dir.filePath("plain.png")));
    RawNames::removeTree(QFile::encodeName(dir.path()));
}

// The trash (the freedesktop.org rules) keeps a name and where it was byte for byte; a name it holds
// already, whether or not its record is there, is never replaced.
TEST(Files, TheTrashKeepsNamesAndPlacesByteForByte) {
    QTemporaryDir dir, data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const RawNames raw(dir.path());
    const QByteArray trash = QFile::encodeName(data.path()) + "/Trash/";
    const QByteArray ff = "a\xff.png";
    ASSERT_TRUE(raw.make(ff));
    ASSERT_TRUE(files::moveToTrash(raw.folder + ff).ok);
    EXPECT_EQ(raw.at(ff), "<missing>");
    EXPECT_EQ(raw.read(trash + "files/" + ff), ff);
    const QByteArray info = raw.read(trash + "info/" + ff + ".trashinfo");
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + (raw.folder + ff).toPercentEncoding("/") + '\n'))
        << info.toStdString();
    EXPECT_TRUE(info.contains("%FF.png\n"));
    EXPECT_TRUE(QDateTime::fromString(
                    QString::fromLatin1(info.mid(info.indexOf("DeletionDate=") + 13).trimmed()), Qt::ISODate)
                    .isValid());
    // The same name again, and one whose place in the trash a stray file holds.
    ASSERT_TRUE(raw.make(ff));
    ASSERT_TRUE(files::moveToTrash(raw.folder + ff).ok);
    EXPECT_EQ(raw.read(trash + "files/a\xff (2).png"), ff);
    EXPECT_TRUE(raw.read(trash + "info/a\xff (2).png.trashinfo").contains("%FF.png\n"));
    writeBytes(QFile::decodeName(trash + "files/notes"), "stray");
    ASSERT_TRUE(raw.make("notes"));
    ASSERT_TRUE(files::moveToTrash(raw.folder + "notes").ok);
    EXPECT_EQ(raw.read(trash + "files/notes"), "stray");
    EXPECT_EQ(raw.read(trash + "files/notes (2)"), "notes");
    EXPECT_EQ(raw.read(trash + "info/notes.trashinfo"), "<missing>");
    // A folder goes whole; what is not there is an error and leaves no record.
    ASSERT_EQ(::mkdir((raw.folder + "d\xfe").constData(), 0755), 0);
    ASSERT_TRUE(raw.make("d\xfe/inside"));
    ASSERT_TRUE(files::moveToTrash(raw.folder + "d\xfe").ok);
    EXPECT_EQ(raw.read(trash + "files/d\xfe/inside"), "d\xfe/inside");
    const files::Result missing = files::moveToTrash(raw.folder + "none");
    EXPECT_EQ(missing.code, ENOENT);
    int records = 0;
    DIR* infos = ::opendir((trash + "info").constData());
    ASSERT_NE(infos, nullptr);
    while (const dirent* e = ::readdir(infos))
        records += e->d_name[0] != '.';
    ::closedir(infos);
    EXPECT_EQ(records, 4);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    RawNames::removeTree(QFile::encodeName(dir.path()));
    RawNames::removeTree(QFile::encodeName(data.path()));
}

// A file on another file system than the home trash goes to the trash at the top of its own, with
// its place written from there.
TEST(Files, TheTrashOfAnotherFileSystemLiesAtItsTop) {
    QTemporaryDir data;
    QTemporaryDir shm(QStringLiteral("/dev/shm/qe-files-XXXXXX"));
    struct stat st {};
    const QByteArray top = "/dev/shm";
    if (!shm.isValid() || files::driveOf(shm.path()) == files::driveOf(data.path()) ||
        files::driveOf(shm.path()) != QStringLiteral("/dev/shm/") ||
        ::lstat((top + "/.Trash").constData(), &st) == 0)
        GTEST_SKIP();
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QByteArray trash = top + "/.Trash-" + QByteArray::number(::getuid()) + '/';
    const bool hadTrash = ::lstat(trash.constData(), &st) == 0;
    const RawNames raw(shm.path());
    const QByteArray name = QFile::encodeName(QFileInfo(shm.path()).fileName()) + "\xff";
    ASSERT_TRUE(raw.make(name));
    const files::Result r = files::moveToTrash(raw.folder + name);
    const QByteArray info = raw.read(trash + "info/" + name + ".trashinfo");
    const QByteArray kept = raw.read(trash + "files/" + name);
    ::unlink((trash + "info/" + name + ".trashinfo").constData());
    ::unlink((trash + "files/" + name).constData());
    if (!hadTrash) RawNames::removeTree(trash);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(kept, name);
    const QByteArray relative = raw.folder.mid(top.size() + 1) + name;
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + relative.toPercentEncoding("/") + '\n'))
        << info.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.filePath("Trash/info")));
}

} // namespace
