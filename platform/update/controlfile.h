// The update server's control file: its address, its fields, versions, and the signed statement.
#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace update {

// A version of up to four whole numbers, "major.minor.release.build"; missing parts are 0.
struct Version {
    std::array<quint32, 4> parts{};

    // std::nullopt unless text is 1 to 4 numbers of at most 9 digits, separated by dots.
    static std::optional<Version> parse(const QString& text);
    auto operator<=>(const Version&) const = default;
};

// The control file (UTF-8 lines "Name=Value"; "#" lines and empty lines skipped; other names
// ignored, so later files may add some). All four are required, each once:
//   Version=1.0.1.7
//   Package=<address of the package, absolute or relative to the control file>
//   SHA256=<the package's SHA-256, 64 hexadecimal digits>
//   Signature=<base64 of the 64-byte Ed25519 signature of signedStatement(...)>
struct ControlFile {
    QString versionText;
    Version version;
    QString package;
    QByteArray sha256;    // 32 bytes
    QByteArray signature; // 64 bytes
};

// std::nullopt, with error naming the line or the field, when text is no control file.
std::optional<ControlFile> parseControlFile(const QByteArray& text, QString& error);

// What the signature covers: the program, the version and the package's hash, so that a package
// signed for one version or program cannot be offered as another:
// "QuillanorEntry update\n" + programName + "\n" + versionText + "\n" + lower-case hex SHA-256 + "\n".
QByteArray signedStatement(const QString& programName, const QString& versionText, const QByteArray& sha256);

// The control file's address: serverAddress (a "/" added when it lacks one) + "Software/Update/"
// + programName + "/" + programName + ".INF". Invalid when the address is empty or not http(s).
QUrl controlFileUrl(const QString& serverAddress, const QString& programName);

// The package's address: package resolved against the control file's address; invalid unless
// it is http(s).
QUrl packageUrl(const QUrl& controlFile, const QString& package);

// The updater's log: mainDataDir (ending with a separator) + programName + "\Updater\" +
// programName + "_WUPDATE.log", with native separators.
QString logFilePath(const QString& mainDataDir, const QString& programName);

} // namespace update
