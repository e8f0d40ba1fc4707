// Tests of the settings store: key paths onto files, escaping, missing values, bools, subkeys.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/settings/settings.h"

namespace {

// Keys are paths with backslashes. The first two parts name the organisation, the third names the
// application, and the rest names groups inside that application's file.
const QString kParams = QStringLiteral("Software\\Ombrix Ltd\\QuillanorEntry\\Params");
const QString kJobs = QStringLiteral("Software\\Ombrix Ltd\\QuillanorEntry\\Jobs");

TEST(Settings, ValuesPersistInOneFilePerApplication) {
    QTemporaryDir dir;
    {
        // The store lives only in this scope, so its writes are on disk before the files are
        // checked.
        settings::Store s(dir.path());
        s.writeString(kParams, "User", QStringLiteral("Müller"));
        s.writeString("Software\\Ombrix Ltd\\Common Data", "MainDataDir", "/data/common/");
        s.writeString("Software\\Ombrix Ltd\\Ulverham\\Params", "Find", "x");
    }
    // Each application gets its own ini file in the organisation folder. For example
    // Software\<organisation>\Ulverham\Params goes to Ulverham.ini.
    for (const char* app : {"QuillanorEntry", "Common Data", "Ulverham"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Ombrix Ltd/%1.ini").arg(app)))) << app;

    settings::Store again(dir.path());
    EXPECT_EQ(again.readString(kParams, "User"), QStringLiteral("Müller"));
    EXPECT_EQ(again.readString("Software\\Ombrix Ltd\\Common Data", "MainDataDir"), "/data/common/");
    EXPECT_EQ(again.readString("Software\\Ombrix Ltd\\Ulverham\\Params", "Find"), "x");
    // Applications do not see each other's values.
    EXPECT_EQ(again.readString("Software\\Ombrix Ltd\\Ulverham\\Params", "User"), "");
}

TEST(Settings, TwoStoresOnOneFolderSeeEachOthersWrites) {
    QTemporaryDir dir;
    // A write through a is readable through b with no sync in between.
    settings::Store a(dir.path()), b(dir.path());
    a.writeString(kParams, "Quote", "Q1");
    EXPECT_EQ(b.readString(kParams, "Quote"), "Q1");
}

TEST(Settings, MissingValuesAndKeys) {
    QTemporaryDir dir;
    settings::Store s(dir.path());
    // A missing value reads as "", and its key does not exist yet.
    EXPECT_EQ(s.readString(kParams, "Charge"), "");
    EXPECT_FALSE(s.keyExists(kParams));
    // Writing even an empty value makes the key exist.
    s.writeString(kParams, "Charge", "");
    EXPECT_TRUE(s.keyExists(kParams));
    EXPECT_TRUE(s.keyExists("Software\\Ombrix Ltd\\QuillanorEntry")); // holds a subkey
    EXPECT_FALSE(s.keyExists("Software\\Ombrix Ltd\\QuillanorEntry\\Config"));
    EXPECT_EQ(s.readString(kParams, "Charge"), "");
}

// Value names taken from data must stay single names even when they hold /, \, %, = or ;
// characters. For example "01Kultur/Epoche" must not create a group "01Kultur", which is checked
// both by subKeys and by reading "01Kultur" as "".
TEST(Settings, NamesFromDataMakeNoGroups) {
    QTemporaryDir dir;
    const QString key = kJobs + "\\Job001\\lastDataSet";
    const QStringList names = {"01Kultur/Epoche",
                               "02a\\b",
                               "0350%",
                               "04%2F",
                               "05%",
                               "06a%5",
                               "07/\\/%",
                               QStringLiteral("08Größe (cm)"),
                               "09General",
                               "10a=b;c"};
    {
        settings::Store s(dir.path());
        for (const QString& n : names)
            s.writeString(key, n, "v" + n);
        EXPECT_TRUE(s.subKeys(key).isEmpty());
    }
    settings::Store s(dir.path());
    for (const QString& n : names)
        EXPECT_EQ(s.readString(key, n), "v" + n) << n.toStdString();
    EXPECT_TRUE(s.subKeys(key).isEmpty());
    EXPECT_EQ(s.readString(key, "01Kultur"), "");

    // escapeName and unescapeName must reverse each other for every name above.
    for (const QString& n : names)
        EXPECT_EQ(settings::unescapeName(settings::escapeName(n)), n);
}

// These texts are values a plain QSettings ini file would turn into lists or variants, or would
// trim or reinterpret. Each must come back as the same string.
TEST(Settings, TextValuesRoundTripUnchanged) {
    QTemporaryDir dir;
    const QStringList values = {"a, b",        "@Variant(x)",     "@@",           " lead and trail ",
                                "line\nbreak", "C:\\Quillanor\\", "ä€\U0001F600", "true",
                                "12"};
    {
        settings::Store s(dir.path());
        for (int i = 0; i < values.size(); ++i)
            s.writeString(kParams, QString::number(i), values[i]);
    }
    settings::Store s(dir.path());
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(s.readString(kParams, QString::number(i)), values[i]);
}

// writeBool stores the words "true" and "false". readBool is true only for exactly "true", so
// "True", "1", "On", empty and missing all read false.
TEST(Settings, BoolsUseTheWordsTrueAndFalse) {
    QTemporaryDir dir;
    settings::Store s(dir.path());
    const QString config = "Software\\Ombrix Ltd\\QuillanorEntry\\Config";
    s.writeBool(config, "AutoUpdate", true);
    s.writeBool(config, "UseColorsInMask", false);
    EXPECT_EQ(s.readString(config, "AutoUpdate"), "true");
    EXPECT_EQ(s.readString(config, "UseColorsInMask"), "false");

    const struct {
        const char* stored;
        bool expected;
    } cases[] = {{"true", true}, {"false", false}, {"", false}, {"True", false}, {"1", false}, {"On", false}};
    for (const auto& c : cases) {
        s.writeString(config, "X", c.stored);
        EXPECT_EQ(s.readBool(config, "X"), c.expected) << c.stored;
    }
    EXPECT_FALSE(s.readBool(config, "Missing"));
}

TEST(Settings, SubKeysAndDeletion) {
    QTemporaryDir dir;
    settings::Store s(dir.path());
    s.writeString(kJobs, "JobsNumber", "3");
    // Jobs are written out of order, and subKeys returns them sorted.
    for (const char* job : {"Job002", "Job001", "Job003"})
        s.writeString(kJobs + "\\" + job, "ExcelFileName", job);
    s.writeString(kJobs + "\\Job001\\lastDataSet", "01Kultur", "K");
    s.writeString(kParams, "User", "U");
    EXPECT_EQ(s.subKeys(kJobs), QStringList({"Job001", "Job002", "Job003"}));
    EXPECT_EQ(s.subKeys(kJobs + "\\Job002"), QStringList());

    // Deleting a key removes its whole subtree but keeps the values of its parent.
    s.deleteKey(kJobs + "\\Job001");
    EXPECT_EQ(s.subKeys(kJobs), QStringList({"Job002", "Job003"}));
    EXPECT_EQ(s.readString(kJobs + "\\Job001\\lastDataSet", "01Kultur"), "");
    EXPECT_EQ(s.readString(kJobs, "JobsNumber"), "3");

    s.deleteKey(kJobs);
    EXPECT_FALSE(s.keyExists(kJobs));
    EXPECT_EQ(s.readString(kParams, "User"), "U");
    s.deleteKey(kJobs); // a missing key is no error
    // sync writes to disk so the new store below sees the deletions.
    ASSERT_TRUE(s.sync());

    settings::Store again(dir.path());
    EXPECT_FALSE(again.keyExists(kJobs));
    EXPECT_EQ(again.readString(kParams, "User"), "U");
}

TEST(Settings, NonTextValueRaisesReadError) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Ombrix Ltd")));
    QFile f(dir.filePath("Ombrix Ltd/QuillanorEntry.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A hand-written file: "a, b" is read by QSettings as a list and @ByteArray(...) as binary.
    // readString throws ReadError for both instead of returning converted text.
    f.write("[Params]\nList=a, b\nBinary=@ByteArray(xyz)\nText=abc\n");
    f.close();
    settings::Store s(dir.path());
    EXPECT_EQ(s.readString(kParams, "Text"), "abc");
    EXPECT_THROW(s.readString(kParams, "List"), settings::ReadError);
    EXPECT_THROW(s.readString(kParams, "Binary"), settings::ReadError);
}

TEST(Settings, KeysOutsideTheOrganisationAreRejected) {
    QTemporaryDir dir;
    settings::Store s(dir.path());
    // Each key must start with Software and the organisation, and an empty value name is refused
    // too. Each of these throws std::invalid_argument.
    EXPECT_THROW(s.readString("Software\\Other\\App", "x"), std::invalid_argument);
    EXPECT_THROW(s.writeString("Ombrix Ltd\\QuillanorEntry", "x", "y"), std::invalid_argument);
    EXPECT_THROW(s.writeString(kParams, "", "y"), std::invalid_argument);
}

TEST(Settings, DefaultStoreFollowsTheUserScopePath) {
    QTemporaryDir dir;
    // setPath changes where QSettings puts user-scope ini files for the rest of this process, and
    // the default store follows it.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        settings::Store s;
        s.writeString(kParams, "Prefix", "Taf");
        EXPECT_EQ(s.fileName("QuillanorEntry"), dir.filePath("Ombrix Ltd/QuillanorEntry.ini"));
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("Ombrix Ltd/QuillanorEntry.ini")));
    EXPECT_EQ(settings::Store(dir.path()).readString(kParams, "Prefix"), "Taf");
}

} // namespace
