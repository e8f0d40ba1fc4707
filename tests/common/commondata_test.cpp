// Tests of the common data folder: the stored value, a missing key or value, and the absolute default.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "common/commondata.h"
#include "common/fiol.h"
#include "platform/settings/settings.h"

namespace {

// The settings key that ReadMainDataDir reads. Each test writes through it into a store rooted in
// its own temporary folder.
const QString kKey = QStringLiteral("Software\\Ombrix Ltd\\Common Data");

TEST(CommonData, StoredFolderIsRead) {
    QTemporaryDir dir;
    settings::Store store(dir.path());
    store.writeString(kKey, "MainDataDir", "/srv/quillanor/common/");
    // Clearing the flag first means the check below can only pass if the read itself set it.
    FiolOk = false;
    ReadMainDataDir(store);
    EXPECT_TRUE(FiolOk);
    EXPECT_EQ(MainDataDir, "/srv/quillanor/common/");
    // The program appends names to it: a value without the final separator gets one.
    store.writeString(kKey, "MainDataDir", "/srv/data");
    ReadMainDataDir(store);
    EXPECT_EQ(MainDataDir, "/srv/data/");
}

TEST(CommonData, MissingOrRelativeFolderGivesTheAbsoluteDefault) {
    QTemporaryDir dir;
    settings::Store store(dir.path());
    const QString def = DefaultMainDataDir();
    EXPECT_TRUE(QDir::isAbsolutePath(def));
    EXPECT_TRUE(def.endsWith("/Ombrix Ltd/Common Data/")) << def.toStdString();

    // Setting the flag first means the false below can only come from the read finding no key.
    FiolOk = true;
    MainDataDir.clear();
    ReadMainDataDir(store); // no key at all
    EXPECT_FALSE(FiolOk);
    EXPECT_EQ(MainDataDir, def);

    // The key now exists but still has no MainDataDir value. The flag turns true, yet the folder
    // stays the default.
    store.writeString(kKey, "Other", "x"); // key without the value
    ReadMainDataDir(store);
    EXPECT_TRUE(FiolOk);
    EXPECT_EQ(MainDataDir, def);

    // The empty text, a relative path with backslashes and a bare name all count as relative, so
    // each gives the default.
    for (const char* relative : {"", "data\\common\\", "common"}) {
        store.writeString(kKey, "MainDataDir", relative);
        ReadMainDataDir(store);
        EXPECT_EQ(MainDataDir, def) << relative;
    }
}

TEST(CommonData, NonTextValueRaises) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Ombrix Ltd")));
    QFile f(dir.filePath("Ombrix Ltd/Common Data.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Writes the value as a byte array rather than text, which makes the read throw
    // settings::ReadError.
    f.write("[General]\nMainDataDir=@ByteArray(/x/)\n");
    f.close();
    settings::Store store(dir.path());
    EXPECT_THROW(ReadMainDataDir(store), settings::ReadError);
}

TEST(CommonData, DefaultStoreIsTheUsersOne) {
    QTemporaryDir dir;
    // Points the user-scope INI path at the temporary folder, so the call without a store reads
    // what the next line writes there.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    settings::Store(dir.path()).writeString(kKey, "MainDataDir", "/from/user/store/");
    ReadMainDataDir();
    EXPECT_EQ(MainDataDir, "/from/user/store/");
}

} // namespace
