// Parsing the control file and the address rules of the update check.
#include "platform/update/controlfile.h"

#include <algorithm>

#include <QMap>
#include <QStringList>

#include "platform/files/files.h"

namespace update {

std::optional<Version> Version::parse(const QString& text) {
    const QStringList parts = text.split(u'.');
    // Splitting never gives an empty list: an empty text gives one empty part, which the loop
    // rejects, as it rejects "1..2".
    if (parts.isEmpty() || parts.size() > 4) return std::nullopt;
    Version v;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p.isEmpty() || p.size() > 9) return std::nullopt;
        for (QChar c : p)
            if (c < u'0' || c > u'9') return std::nullopt;
        v.parts[static_cast<std::size_t>(i)] = p.toUInt();
    }
    return v;
}

std::optional<ControlFile> parseControlFile(const QByteArray& text, QString& error) {
    const QStringList required = {"Version", "Package", "SHA256", "Signature"};
    QMap<QString, QString> fields;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Trimming also drops a "\r", so CRLF files parse alike. Line numbers in errors start at
        // 1.
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Every line that is neither empty nor a comment needs a "=" after a non-empty name,
        // whether or not the name is known.
        if (eq <= 0) {
            error = QStringLiteral("line %1: no \"Name=Value\"").arg(n + 1);
            return std::nullopt;
        }
        const QString name = line.left(eq).trimmed();
        // Unknown names are dropped before the duplicate check, so only the four required ones
        // must appear once.
        if (!required.contains(name)) continue;
        if (fields.contains(name)) {
            error = QStringLiteral("line %1: %2 appears twice").arg(n + 1).arg(name);
            return std::nullopt;
        }
        fields.insert(name, line.mid(eq + 1).trimmed());
    }
    for (const QString& name : required)
        if (fields.value(name).isEmpty()) {
            error = name + QStringLiteral(" is missing");
            return std::nullopt;
        }

    ControlFile c;
    c.versionText = fields["Version"];
    const auto version = Version::parse(c.versionText);
    if (!version) {
        error = QStringLiteral("Version is no version: ") + c.versionText;
        return std::nullopt;
    }
    c.version = *version;
    c.package = fields["Package"];

    const QString hash = fields["SHA256"];
    const bool hex =
        hash.size() == 64 && std::all_of(hash.begin(), hash.end(), [](QChar ch) {
            return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
        });
    if (!hex) {
        error = QStringLiteral("SHA256 is not 64 hexadecimal digits");
        return std::nullopt;
    }
    // After the check above, fromHex yields exactly 32 bytes, whatever the case of the digits.
    c.sha256 = QByteArray::fromHex(hash.toLatin1());

    const auto signature = QByteArray::fromBase64Encoding(fields["Signature"].toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != 64) {
        error = QStringLiteral("Signature is not the base64 of 64 bytes");
        return std::nullopt;
    }
    c.signature = signature.decoded;
    return c;
}

QByteArray signedStatement(const QString& programName, const QString& versionText, const QByteArray& sha256) {
    return "QuillanorEntry update\n" + programName.toUtf8() + '\n' + versionText.toUtf8() + '\n' +
           sha256.toHex() + '\n';
}

QUrl controlFileUrl(const QString& serverAddress, const QString& programName) {
    QString base = serverAddress.trimmed();
    // The address is trimmed before it is checked and joined, and it must name a host with http or
    // https.
    const QUrl server(base, QUrl::StrictMode);
    if (base.isEmpty() || !server.isValid() || server.host().isEmpty() ||
        (server.scheme() != u"http" && server.scheme() != u"https"))
        return {};
    // The path is joined as text, not resolved, so without this slash the program path would run
    // into the server address's last part.
    if (!base.endsWith(u'/')) base += u'/';
    return QUrl(base + QStringLiteral("Software/Update/") + programName + u'/' + programName +
                    QStringLiteral(".INF"),
                QUrl::StrictMode);
}

QUrl packageUrl(const QUrl& controlFile, const QString& package) {
    // A relative package resolves against the control file's folder and takes its scheme and host.
    // An absolute one stands alone, so its scheme and host are checked after resolving.
    const QUrl url = controlFile.resolved(QUrl(package, QUrl::StrictMode));
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return {};
    return url;
}

QString logFilePath(const QString& mainDataDir, const QString& programName) {
    // The parts are joined with backslashes, which toNative turns into the platform's separator.
    return files::toNative(mainDataDir + programName + QStringLiteral("\\Updater\\") + programName +
                           QStringLiteral("_WUPDATE.log"));
}

} // namespace update
