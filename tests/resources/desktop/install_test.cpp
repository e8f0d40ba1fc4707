// The installed suite: `cmake --install` into a temporary prefix (with a blank in its path) lays out
// programs that answer on the terminal without a display, a QuillanorEntry that starts from its
// installed tree, and a menu entry and icon files for each program that a desktop can use.
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "resources/desktop/programicons.h"

namespace {

using programicons::Program;

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

// Runs program with the arguments in env; an exit code of -1 when it did not end within 60 s.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ProgramRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The environment of a terminal without a display: no X11 or Wayland display and no Qt platform.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QString installPath(const QString& prefix, const char* dir) {
    const QString d = QString::fromUtf8(dir);
    return QDir::isAbsolutePath(d) ? d : prefix + u'/' + d;
}

// The suite installed once for all tests of this file.
struct Installed {
    QTemporaryDir dir;
    QString prefix, bin, root, data;
    QString failure; // why the install failed, empty when it worked
};
std::unique_ptr<Installed> installed;

// Every file and link below a folder, with its size, to see that a run wrote nothing there.
QStringList listing(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files << info.filePath() + u' ' + QString::number(info.isDir() ? 0 : info.size());
    }
    files.sort();
    return files;
}

// A desktop entry's groups: each key of the group "Desktop Entry" with its value; duplicate keys,
// keys outside a group and lines that are neither count as faults.
struct DesktopEntry {
    QMap<QString, QString> keys;
    QStringList faults;
};

DesktopEntry readDesktopEntry(const QString& path) {
    DesktopEntry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        entry.faults << QStringLiteral("cannot read ") + path;
        return entry;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QString group;
    bool first = true;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            if (first && group != u"Desktop Entry") entry.faults << QStringLiteral("first group ") + group;
            first = false;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (group.isEmpty() || eq <= 0) {
            entry.faults << QStringLiteral("stray line ") + line;
            continue;
        }
        if (group != u"Desktop Entry") continue;
        const QString key = line.left(eq).trimmed();
        if (entry.keys.contains(key)) entry.faults << QStringLiteral("duplicate key ") + key;
        entry.keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return entry;
}

// The program that an entry's command line starts: its first argument, after the text escapes
// (\\ for \) and, in double quotes, the command line's own (\" \` \$ \\).
QString commandOf(const QString& exec) {
    QString text;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar c = exec[++i];
            text += c == u's' ? QChar(u' ') : c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
        } else {
            text += exec[i];
        }
    }
    if (!text.startsWith(u'"')) return text.section(u' ', 0, 0);
    QString arg;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            arg += text[++i];
        } else if (text[i] == u'"') {
            return arg;
        } else {
            arg += text[i];
        }
    }
    return {}; // no closing quote
}

class Install : public testing::Test {
protected:
    static void SetUpTestSuite() {
        installed = std::make_unique<Installed>();
        Installed& in = *installed;
        if (!in.dir.isValid()) {
            in.failure = QStringLiteral("no temporary folder");
            return;
        }
        // A blank in the prefix: the menu entries must quote their commands, and the programs must
        // find their folders all the same.
        in.prefix = in.dir.filePath(QStringLiteral("installed suite"));
        in.bin = installPath(in.prefix, QE_INSTALL_BINDIR);
        in.root = installPath(in.prefix, QE_INSTALL_ROOT);
        in.data = installPath(in.prefix, QE_INSTALL_DATADIR);
        const ProgramRun r = runProgram(QStringLiteral(QE_CMAKE_COMMAND),
                                        {QStringLiteral("--install"), QStringLiteral(QE_BINARY_DIR),
                                         QStringLiteral("--prefix"), in.prefix},
                                        QProcessEnvironment::systemEnvironment());
        if (r.exitCode != 0) in.failure = QStringLiteral("cmake --install failed:\n") + r.out + r.err;
    }
    static void TearDownTestSuite() { installed.reset(); }

    void SetUp() override {
        if (QDir::isAbsolutePath(QStringLiteral(QE_INSTALL_ROOT)))
            GTEST_SKIP() << "the build installs its program tree outside the prefix";
        ASSERT_TRUE(installed->failure.isEmpty()) << installed->failure.toStdString();
    }
    const Installed& in() const { return *installed; }
};

const Program kEvery[] = {Program::QuillanorEntry, Program::Brelvane, Program::Wexmoor, Program::Ondrelle};

} // namespace

TEST_F(Install, TheTreeLiesBelowThePrefixAsTheBuildLaysItOut) {
    for (const char* file :
         {"Programm/QuillanorEntry", "Programm/Brelvane", "Programm/Wexmoor", "Programm/Ondrelle",
          "Programm/Fehler.gif", "Params/QuillanorEntry.Header.xls",
          "Params/QuillanorEntry.Fields_Mappings.xls", "Help/QuillanorEntry.html",
          "Help/QuillanorEntry_DE.html", "Help/help.css", "Cursors/hourglas.ani", "whatsnew/whatsnew.txt"})
        EXPECT_TRUE(QFileInfo(in().root + u'/' + QString::fromUtf8(file)).isFile()) << file;
    // The build's Params, workbook for workbook.
    const QString built = QStringLiteral(QE_ROOT_DIR) + QStringLiteral("/Params");
    QStringList expected;
    for (const QString& line : listing(built))
        expected << line.mid(built.size());
    QStringList got;
    for (const QString& line : listing(in().root + QStringLiteral("/Params")))
        got << line.mid(in().root.size() + 7);
    EXPECT_EQ(got, expected);
}

// Each installed command answers --version and --help on the terminal and ends, without a display;
// the help names the installed help page, which is there.
TEST_F(Install, EveryProgramAnswersOnTheTerminalWithoutADisplay) {
    const QProcessEnvironment env = withoutDisplay();
    for (Program program : kEvery) {
        const QString name = programicons::programName(program);
        SCOPED_TRACE(name.toStdString());
        const QString command = in().bin + u'/' + name;
        ASSERT_TRUE(QFileInfo(command).isExecutable());
        const ProgramRun version = runProgram(command, {QStringLiteral("--version")}, env);
        EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
        EXPECT_EQ(version.out, name + u' ' + QStringLiteral(QE_PROJECT_VERSION) + u'\n');

        const ProgramRun help = runProgram(command, {QStringLiteral("--help")}, env);
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: ") + name + u' ')) << help.out.toStdString();
        const QString page = in().root + QStringLiteral("/Help/") + name + QStringLiteral(".html");
        EXPECT_TRUE(help.out.contains(QStringLiteral("\nHelp: ") + page + u'\n')) << help.out.toStdString();
        EXPECT_TRUE(QFileInfo(page).isFile());
    }
    const ProgramRun brelvane =
        runProgram(in().bin + QStringLiteral("/Brelvane"), {QStringLiteral("-h")}, env);
    EXPECT_TRUE(brelvane.out.contains(QStringLiteral("Header template: ") + in().root +
                                      QStringLiteral("/Params/QuillanorEntry.Header.xls\n")))
        << brelvane.out.toStdString();
}

// The installed QuillanorEntry, started through its command under the offscreen platform in a home
// of its own, finds its root, reads its Params and names its help, says nothing on the way (the
// start check reports every message), and writes nothing into the installed tree.
TEST_F(Install, QuillanorEntryStartsFromItsInstalledTree) {
    const QString home = in().dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/run")));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QE_START_CHECK"), QStringLiteral("1"));
    const QStringList before = listing(in().prefix);

    const ProgramRun r = runProgram(in().bin + QStringLiteral("/QuillanorEntry"), {}, env);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("message:"))) << r.err.toStdString();
    QMap<QString, QString> report;
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts))
        report.insert(line.section(QStringLiteral(": "), 0, 0), line.section(QStringLiteral(": "), 1));
    EXPECT_EQ(report.value(QStringLiteral("RootDir")), in().root);
    EXPECT_EQ(report.value(QStringLiteral("Params")), in().root + QStringLiteral("/Params"));
    const QString help = report.value(QStringLiteral("Help"));
    EXPECT_TRUE(help.startsWith(in().root + QStringLiteral("/Help/QuillanorEntry"))) << help.toStdString();
    EXPECT_TRUE(QFileInfo(help).isFile()) << help.toStdString();
    EXPECT_GT(report.value(QStringLiteral("Cultures")).toInt(), 0);
    // The first run's settings went to the user's configuration.
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.config/Ombrix Ltd/QuillanorEntry.ini")).isFile());
    EXPECT_EQ(listing(in().prefix), before);
}

// Each program has a menu entry that starts its installed command and shows its icon, and icon
// files at every size, drawn as the program draws its icon at run time.
TEST_F(Install, MenuEntriesStartTheInstalledCommandsWithTheirIcons) {
    static int argc = 1;
    static char name[] = "install_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication* app = qGuiApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    for (Program program : kEvery) {
        const QString desktopName = programicons::desktopName(program);
        const QString programName = programicons::programName(program);
        SCOPED_TRACE(programName.toStdString());
        const QString path =
            in().data + QStringLiteral("/applications/") + desktopName + QStringLiteral(".desktop");
        const DesktopEntry entry = readDesktopEntry(path);
        EXPECT_TRUE(entry.faults.isEmpty()) << entry.faults.join(u'\n').toStdString();
        EXPECT_EQ(entry.keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        EXPECT_EQ(entry.keys.value(QStringLiteral("Name")), programName);
        EXPECT_FALSE(entry.keys.value(QStringLiteral("Comment")).isEmpty());
        EXPECT_EQ(entry.keys.value(QStringLiteral("Terminal")), QStringLiteral("false"));
        EXPECT_TRUE(entry.keys.value(QStringLiteral("Categories")).endsWith(u';'));
        const QString command = in().bin + u'/' + programName;
        EXPECT_EQ(commandOf(entry.keys.value(QStringLiteral("Exec"))), command);
        EXPECT_EQ(entry.keys.value(QStringLiteral("TryExec")), command);
        EXPECT_EQ(entry.keys.value(QStringLiteral("Icon")), desktopName);
        if (!validator.isEmpty()) {
            const ProgramRun v = runProgram(validator, {path}, QProcessEnvironment::systemEnvironment());
            EXPECT_EQ(v.exitCode, 0) << v.out.toStdString() << v.err.toStdString();
            EXPECT_TRUE(v.out.trimmed().isEmpty()) << v.out.toStdString();
        }
        for (int size : programicons::kSizes) {
            const QString file = QStringLiteral("%1/icons/hicolor/%2x%2/apps/%3.png")
                                     .arg(in().data)
                                     .arg(size)
                                     .arg(desktopName);
            const QImage icon(file, "PNG");
            ASSERT_FALSE(icon.isNull()) << file.toStdString();
            EXPECT_EQ(icon.size(), QSize(size, size));
            EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
                      programicons::draw(program, size).convertToFormat(QImage::Format_ARGB32))
                << size;
        }
    }
}
