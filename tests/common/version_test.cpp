// Tests of the version texts: program name, version from the build, user, groups, identity line.
#include <gtest/gtest.h>

#include <filesystem>

#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

#include "common/version.h"

namespace {

// The output of a command-line tool of the OS, as an oracle independent of our code.
QString run(const QString& program, const QStringList& args) {
    // The process gets 10 s. A timeout yields an empty text, and the output is trimmed of its
    // trailing newline.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The name of this test program as the kernel knows it.
QString exeName() {
    // On Linux /proc/self/exe is a link to the running binary, so its file name is the test
    // program's name.
    return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").filename().string());
}

TEST(Version, ProgNameDropsFolderAndExe) {
    // A trailing .exe is dropped in any case of letters, but only as the last suffix, and a bare
    // name stays as it is.
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"/opt/root/Programm/QuillanorEntry.exe", "QuillanorEntry"},
        {"/opt/root/Programm/QuillanorEntry.EXE", "QuillanorEntry"},
        {"/opt/root/Programm/QuillanorEntry", "QuillanorEntry"},
        {"Brelvane", "Brelvane"},
        {"tool.exe.bak", "tool.exe.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgNameOf(c.file), c.name) << c.file;
}

TEST(Version, InitVersionInfoFillsTheTexts) {
    InitVersionInfo();
    EXPECT_EQ(ProgName, exeName());
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    // The version text joins major, minor and release; the build number is kept apart in BuildStr.
    EXPECT_EQ(VersionStr, QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(VersionStr).hasMatch())
        << VersionStr.toStdString();
    EXPECT_EQ(BuildStr, QString::number(build));
    EXPECT_EQ(CompilerStr.size(), 4);

    const QDateTime modified = QFileInfo(ProgramFilePath()).lastModified();
    const QLocale locale = QLocale::system();
    // The date text is parsed with the system's short date format, and only its day is compared
    // with the file's modification day; the time is only checked to contain the two-digit minute.
    EXPECT_EQ(locale.toDate(ExeDate, locale.dateFormat(QLocale::ShortFormat)).day(), modified.date().day());
    EXPECT_TRUE(ExeTime.contains(QString::number(modified.time().minute()).rightJustified(2, u'0')))
        << ExeTime.toStdString();
}

TEST(Version, UserNameAndAdministratorFromTheSystem) {
    QString user;
    GetWindowsUserName(user);
    // The user name must match what id prints for the current user.
    EXPECT_EQ(user, run("id", {"-un"}));

    const QStringList groups = run("id", {"-Gn", user}).split(u' ', Qt::SkipEmptyParts);
    // Administrator means uid 0 or membership in sudo, wheel, admin or root.
    const bool expected = run("id", {"-u"}) == "0" || groups.contains("sudo") || groups.contains("wheel") ||
                          groups.contains("admin") || groups.contains("root");
    EXPECT_EQ(IsAdmin(), expected);
}

TEST(Version, AdministratorRule) {
    // Group names must match exactly, so "Wheel" and "sudoers" do not count.
    const struct {
        std::uint32_t uid;
        QStringList groups;
        bool admin;
    } cases[] = {
        {0, {}, true},           {1000, {"users"}, false}, {1000, {"users", "sudo"}, true},
        {1000, {"wheel"}, true}, {1000, {"admin"}, true},  {1000, {"sudoers", "Wheel"}, false},
        {1000, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAdminOf(c.uid, c.groups), c.admin) << c.groups.join(',').toStdString();
}

TEST(Version, VersionLineJoinsTheParts) {
    QString line, bitness, user;
    GetVersionLine(line);
    GetBitness(bitness);
    GetWindowsUserName(user);
    // The bitness is the pointer width in bits followed by "Bit", such as 64Bit for 8-byte
    // pointers.
    EXPECT_EQ(bitness, QStringLiteral("%1Bit").arg(sizeof(void*) * 8));
    // The line joins name, version, build, compiler text, bitness, date, time, user and role with
    // fixed words between them; the role is Admin or User according to IsAdmin.
    const QString expected = "Ombrix Ltd. " + exeName() + ": Version  " + VersionStr + " Build:" + BuildStr +
                             "@" + CompilerStr + "@" + bitness + " vom: " + ExeDate + " " + ExeTime +
                             QStringLiteral(" für ") + user + " als " + (IsAdmin() ? "Admin" : "User");
    EXPECT_EQ(line, expected);
}

} // namespace
