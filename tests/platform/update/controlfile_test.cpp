// Tests of the control file, versions, the signed statement and the addresses of the update.
#include <gtest/gtest.h>

#include "platform/update/controlfile.h"
#include "updatetestsupport.h"

namespace {

using update::Version;

// A version has one to four parts of ASCII decimal digits separated by dots, and missing parts
// count as 0. An empty part, a sign, a prefix, a trailing space, a fifth part, a ten-digit part or
// digits of another script are each refused.
TEST(ControlFile, Versions) {
    const struct {
        const char* text;
        bool valid;
        std::array<quint32, 4> parts;
    } table[] = {
        {"1", true, {1, 0, 0, 0}},
        {"1.0.1.7", true, {1, 0, 1, 7}},
        {"2.10", true, {2, 10, 0, 0}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1..2", false, {}},
        {"1.2.", false, {}},
        {"v1.2", false, {}},
        {"1.-2", false, {}},
        {"1.2 ", false, {}},
        {"1234567890", false, {}},
        {"١.٢", false, {}},
    };
    for (const auto& row : table) {
        const auto v = Version::parse(QString::fromUtf8(row.text));
        EXPECT_EQ(v.has_value(), row.valid) << row.text;
        if (v) {
            EXPECT_EQ(v->parts, row.parts) << row.text;
        }
    }
    auto v = [](const char* s) { return *Version::parse(s); };
    // Comparison goes part by part as numbers, with missing parts as 0. So 1.9 < 1.10 because 9 <
    // 10, and 1.0 equals 1.0.0.0.
    EXPECT_LT(v("1.0.0.9"), v("1.0.1"));
    EXPECT_LT(v("1.9"), v("1.10"));
    EXPECT_EQ(v("1.0"), v("1.0.0.0"));
    EXPECT_GT(v("2"), v("1.99.99.99"));
}

TEST(ControlFile, ParsesTheFourFields) {
    const QByteArray hash = QByteArray(32, '\x5a');
    const QByteArray sig = QByteArray(64, '\x01');
    // Blank lines and '#' lines are skipped, CRLF endings and spaces around '=' are accepted, and
    // unknown names such as Comment are ignored. The hash is given in upper-case hex, and the
    // package keeps its inner space.
    const QByteArray text =
        "# comment\r\n\r\nVersion = 1.0.1.7\r\nComment=ignored\r\nPackage=pkg/QuillanorEntry "
        "1.0.1.7.qeupd\r\nSHA256=" +
        hash.toHex().toUpper() + "\r\nSignature=" + sig.toBase64() + "\r\n";
    QString error;
    const auto c = update::parseControlFile(text, error);
    ASSERT_TRUE(c.has_value()) << error.toStdString();
    EXPECT_EQ(c->versionText, "1.0.1.7");
    EXPECT_EQ(c->version, *Version::parse("1.0.1.7"));
    EXPECT_EQ(c->package, "pkg/QuillanorEntry 1.0.1.7.qeupd");
    EXPECT_EQ(c->sha256, hash);
    EXPECT_EQ(c->signature, sig);
}

TEST(ControlFile, RefusesMalformedFiles) {
    const QByteArray hash = QByteArray(32, '\x5a').toHex();
    const QByteArray sig = QByteArray(64, '\x01').toBase64();
    const QByteArray good = "Version=1.2\nPackage=p\nSHA256=" + hash + "\nSignature=" + sig + "\n";
    const struct {
        QByteArray text;
        const char* error;
    } table[] = {
        {"", "Version is missing"},
        {"<html>Not found</html>", "line 1: no \"Name=Value\""},
        {"Package=p\nSHA256=" + hash + "\nSignature=" + sig, "Version is missing"},
        {"Version=1.2\nSHA256=" + hash + "\nSignature=" + sig, "Package is missing"},
        {"Version=1.2\nPackage=p\nSignature=" + sig, "SHA256 is missing"},
        {"Version=1.2\nPackage=p\nSHA256=" + hash, "Signature is missing"},
        {"Version=\nPackage=p\nSHA256=" + hash + "\nSignature=" + sig, "Version is missing"},
        {good + "Version=1.3\n", "line 5: Version appears twice"},
        {"Version=one\nPackage=p\nSHA256=" + hash + "\nSignature=" + sig, "Version is no version: one"},
        {"Version=1\nPackage=p\nSHA256=" + hash.left(62) + "\nSignature=" + sig, "SHA256 is not 64"},
        {"Version=1\nPackage=p\nSHA256=" + hash.left(63) + "g\nSignature=" + sig, "SHA256 is not 64"},
        {"Version=1\nPackage=p\nSHA256=" + hash + "\nSignature=" + QByteArray(63, '\x01').toBase64(),
         "Signature is not the base64 of 64 bytes"},
        {"Version=1\nPackage=p\nSHA256=" + hash + "\nSignature=***" + sig, "Signature is not the base64"},
    };
    for (const auto& row : table) {
        QString error;
        EXPECT_FALSE(update::parseControlFile(row.text, error).has_value()) << row.text.toStdString();
        EXPECT_TRUE(error.contains(row.error)) << row.text.toStdString() << " gave " << error.toStdString();
    }
    QString error;
    EXPECT_TRUE(update::parseControlFile(good, error).has_value()) << error.toStdString();
}

TEST(ControlFile, SignedStatementBindsProgramVersionAndHash) {
    const QByteArray hash = QByteArray::fromHex("00ff") + QByteArray(30, '\x10');
    EXPECT_EQ(update::signedStatement("QuillanorEntry", "1.0.1.7", hash),
              updatetest::statement("QuillanorEntry", "1.0.1.7", hash));
    // The statement is four lines, each ending in "\n": a fixed first line, the program, the
    // version text and the hash as hex. 32 zero bytes give 64 '0' characters.
    EXPECT_EQ(update::signedStatement("Q", "1", QByteArray(32, '\0')),
              "QuillanorEntry update\nQ\n1\n" + QByteArray(64, '0') + "\n");
}

TEST(ControlFile, Addresses) {
    const struct {
        const char* base;
        const char* url; // empty: invalid
    } table[] = {
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/Software/Update/QuillanorEntry/QuillanorEntry.INF"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/Software/Update/QuillanorEntry/QuillanorEntry.INF"},
        {" https://updates.example/ombrix/ ",
         "https://updates.example/ombrix/Software/Update/QuillanorEntry/QuillanorEntry.INF"},
        {"", ""},
        {"   ", ""},
        {"ftp://host/", ""},
        {"file:///tmp/", ""},
        {"127.0.0.1", ""},
        {"http://", ""},
    };
    for (const auto& row : table) {
        // The base is trimmed and gets a slash if it lacks one. It must be http or https with a
        // host. The control file then lies at Software/Update/<program>/<program>.INF below it.
        const QUrl url = update::controlFileUrl(row.base, "QuillanorEntry");
        if (*row.url) {
            EXPECT_EQ(url.toString(), row.url) << row.base;
        } else {
            EXPECT_FALSE(url.isValid()) << row.base << " gave " << url.toString().toStdString();
        }
    }

    // Package names are resolved against the control file's address, so "../pkg" goes up one
    // folder and a full https address is kept. file: and data: addresses give an invalid URL.
    const QUrl control("http://127.0.0.1:8080/Software/Update/QuillanorEntry/QuillanorEntry.INF");
    const struct {
        const char* package;
        const char* url;
    } packages[] = {
        {"QuillanorEntry-1.0.1.qeupd",
         "http://127.0.0.1:8080/Software/Update/QuillanorEntry/QuillanorEntry-1.0.1.qeupd"},
        {"../pkg/p.qeupd", "http://127.0.0.1:8080/Software/Update/pkg/p.qeupd"},
        {"https://cdn.example/p.qeupd", "https://cdn.example/p.qeupd"},
        {"file:///etc/passwd", ""},
        {"data:text/plain,x", ""},
    };
    for (const auto& row : packages) {
        const QUrl url = update::packageUrl(control, row.package);
        if (*row.url) {
            EXPECT_EQ(url.toString(), row.url) << row.package;
        } else {
            EXPECT_FALSE(url.isValid()) << row.package;
        }
    }
}

TEST(ControlFile, LogFileInTheProgramsUpdaterFolder) {
    // The log goes to <base><program>/Updater/<program>_WUPDATE.log, and a base already ending in
    // a slash gets no second one.
    EXPECT_EQ(
        update::logFilePath("/home/anna/.local/share/Ombrix Ltd/Common Data/", "QuillanorEntry"),
        "/home/anna/.local/share/Ombrix Ltd/Common Data/QuillanorEntry/Updater/QuillanorEntry_WUPDATE.log");
}

} // namespace
