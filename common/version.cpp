// The version and identity texts: the version from the build, file times, user name and groups from the OS.
#include "common/version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

#ifndef QE_VERSION_MAJOR
#error "the build passes the version (QE_VERSION_MAJOR, _MINOR, _PATCH, _BUILD)"
#endif

QString ProgName;
QString VersionStr;
QString BuildStr;
QString CompilerStr;
QString ExeDate;
QString ExeTime;

namespace {

// The user's long time format without its time zone: the time of day as the clock shows it.
QString timeFormatWithoutZone(const QLocale& locale) {
    // Each apostrophe toggles quoting and is kept, and only a 't' outside quotes is dropped, so
    // quoted literal text survives whole; for example "HH:mm:ss t" becomes "HH:mm:ss ", which
    // simplified() trims to "HH:mm:ss".
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString r;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        r += c;
    }
    return r.simplified();
}

#ifndef _WIN32
// getpwuid gives null when the user id has no entry in the user database; callers check for that.
const passwd* currentUser() {
    return getpwuid(getuid());
}
#endif

} // namespace

QString ProgramFilePath() {
    // Once an application object exists its path is used; before that the /proc/self/exe link is
    // resolved on non-Windows systems, and Windows gets an empty path.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifndef _WIN32
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
    return {};
#endif
}

QString ProgNameOf(const QString& programFile) {
    QString name = QFileInfo(programFile).fileName();
    // The match ignores case, so "Viewer.EXE" becomes "Viewer".
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

void GetBitness(QString& s) {
    // The pointer size in bits: 8 bytes give "64Bit".
    s = QStringLiteral("%1Bit").arg(sizeof(void*) * 8);
}

void GetExeVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& release, std::uint16_t& build) {
    major = QE_VERSION_MAJOR;
    minor = QE_VERSION_MINOR;
    release = QE_VERSION_PATCH;
    build = QE_VERSION_BUILD;
    const QDateTime modified = QFileInfo(ProgramFilePath()).lastModified();
    const QLocale locale = QLocale::system();
    ExeDate = locale.toString(modified.date(), QLocale::ShortFormat);
    // The time is formatted with the zone-free long format, so ExeTime carries no time zone.
    ExeTime = locale.toString(modified.time(), timeFormatWithoutZone(locale));
}

void InitVersionInfo() {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    // For example, 6, 3, 3 give "6.3.3"; the build number goes into BuildStr on its own.
    VersionStr = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release);
    BuildStr = QString::number(build);
    CompilerStr = QStringLiteral("CX20");
    ProgName = ProgNameOf(ProgramFilePath());
}

void GetWindowsUserName(QString& name) {
#ifndef _WIN32
    if (const passwd* pw = currentUser()) {
        // The user database name comes first; the USER variable, then USERNAME, serve only when
        // there is no entry, and always on Windows.
        name = QString::fromLocal8Bit(pw->pw_name).left(252);
        return;
    }
#endif
    name = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME")).left(252);
}

bool IsAdminOf(std::uint32_t uid, const QStringList& groupNames) {
    // User id 0 counts as an administrator whatever its groups.
    if (uid == 0) return true;
    for (const char* admin : {"sudo", "wheel", "admin", "root"})
        if (groupNames.contains(QLatin1String(admin))) return true;
    return false;
}

bool IsAdmin() {
#ifndef _WIN32
    const passwd* pw = currentUser();
    if (!pw) return false;
    // Copied at once: the next lookup may reuse the buffer that pw points into.
    const uid_t uid = pw->pw_uid;
    const gid_t primary = pw->pw_gid;
    const QByteArray user(pw->pw_name);
    // The user's groups from the group database, not the process's: membership counts even when
    // the program runs without the group's rights, as an unelevated administrator still is one.
    std::vector<gid_t> gids(64);
    int count = static_cast<int>(gids.size());
    // When the 64 slots are too few, getgrouplist returns -1 and sets count to the number needed,
    // so the second call gets a buffer of that size; if it fails again only the user id decides.
    if (getgrouplist(user.constData(), primary, gids.data(), &count) < 0) {
        gids.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user.constData(), primary, gids.data(), &count) < 0) return IsAdminOf(uid, {});
    }
    // Shrinks the vector to the groups actually found.
    gids.resize(static_cast<std::size_t>(count));
    QStringList names;
    for (gid_t g : gids)
        if (const group* gr = getgrgid(g)) names << QString::fromLocal8Bit(gr->gr_name);
    return IsAdminOf(uid, names);
#else
    return false;
#endif
}

void GetVersionLine(QString& line) {
    // Each call reruns InitVersionInfo, so the line shows the program file's current date and
    // time.
    InitVersionInfo();
    QString bitness, user;
    GetBitness(bitness);
    GetWindowsUserName(user);
    line = QStringLiteral("Ombrix Ltd. ") + ProgName + QStringLiteral(": Version  ") + VersionStr +
           QStringLiteral(" Build:") + BuildStr + u'@' + CompilerStr + u'@' + bitness +
           QStringLiteral(" vom: ") + ExeDate + u' ' + ExeTime + QStringLiteral(" für ") + user +
           QStringLiteral(" als ") + (IsAdmin() ? QStringLiteral("Admin") : QStringLiteral("User"));
}
