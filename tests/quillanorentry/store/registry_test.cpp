// Tests of the settings in the settings store and of the program folders derived from them.
#include <QFileInfo>

#include "store_fixture.h"

using namespace storetest;

namespace {

// Fixture helpers over the fixture's registry. Value names are given as Latin-1 C strings, so each
// test can name a stored value by a literal.
class RegistryTest : public StoreTest {
protected:
    // Reads the string value `name` under `key`. The tests treat a value that was never stored as
    // reading "".
    QString read(const QString& key, const char* name) {
        return registry.readString(key, QString::fromLatin1(name));
    }
    // Stores `value` as the string value `name` under `key`. The tests use it to set up stored
    // words before a read.
    void write(const QString& key, const char* name, const QString& value) {
        registry.writeString(key, QString::fromLatin1(name), value);
    }
};

// SetUp has already run against an empty store. So these checks show what the first start writes
// to Config, and that it creates no Params key.
TEST_F(RegistryTest, AFirstStartWritesConfigAndKeepsParamsEmpty) {
    // SetUp read Params from an empty store.
    EXPECT_EQ(read(regkeys::config(), "Benutzer"), "Administrator");
    // An administrator name is stored even when it is empty, so the value exists but reads "".
    EXPECT_EQ(read(regkeys::config(), "AdministratorName"), "");
    EXPECT_EQ(read(regkeys::config(), "PictureNameMode"), "Quillanor");
    EXPECT_EQ(read(regkeys::config(), "LastFoundPictureNameMode"), "Quillanor");
    // Reading Params from an empty store must not create the Params key.
    EXPECT_FALSE(registry.keyExists(regkeys::params()));
    EXPECT_TRUE(store.settings.Params.ImagePath.isEmpty());
    // With nothing stored, the root folder is the build-time QE_ROOT_DIR. The Params and Cultures
    // folders hang below it.
    EXPECT_EQ(store.settings.RootDir, QStringLiteral(QE_ROOT_DIR));
    EXPECT_EQ(store.settings.ParamsDir, kParamsDir);
    EXPECT_EQ(store.settings.CulturesDir, kParamsDir + "/Cultures");

    // With Params empty the temporary folder lies on the drive of the current folder.
    ASSERT_EQ(QDir::currentPath(), tmp.path());
    // SetupPaths is the step that derives TempDir. Reading the settings alone does not set it.
    store.settings.SetupPaths();
    EXPECT_EQ(store.settings.TempDir, home + "/QuillanorEntry/Temp/");
}

// Every Params value is stored as "v-" plus its own name. A field that reads a neighbour's value
// would then show the wrong suffix.
TEST_F(RegistryTest, ParamsAreReadAndWrittenBack) {
    const char* names[] = {"Charge",       "ImagePath",   "Language",   "lastSearch",
                           "QuillanorDir", "ScansPath",   "TablesPath", "ObsoleteTablesPath",
                           "Prefix",       "ProjectName", "Quote",      "User"};
    for (const char* n : names)
        write(regkeys::params(), n, QStringLiteral("v-") + n);
    // One read fills all twelve TParams fields from the Params key.
    store.settings.ReadParamsFromRegistry();
    const TParams& p = store.settings.Params;
    EXPECT_EQ(p.Charge, "v-Charge");
    EXPECT_EQ(p.ImagePath, "v-ImagePath");
    EXPECT_EQ(p.Language, "v-Language");
    EXPECT_EQ(p.lastSearch, "v-lastSearch");
    EXPECT_EQ(p.QuillanorDir, "v-QuillanorDir");
    EXPECT_EQ(p.ScansPath, "v-ScansPath");
    EXPECT_EQ(p.TablesPath, "v-TablesPath");
    EXPECT_EQ(p.ObsoleteTablesPath, "v-ObsoleteTablesPath");
    EXPECT_EQ(p.Prefix, "v-Prefix");
    EXPECT_EQ(p.ProjectName, "v-ProjectName");
    EXPECT_EQ(p.Quote, "v-Quote");
    EXPECT_EQ(p.User, "v-User");

    // Three changes before writing back: a new Charge, an emptied ProjectName and a new
    // lastSearch. Each shows a different write rule.
    store.settings.Params.Charge = "7";
    store.settings.Params.ProjectName.clear(); // an empty culture keeps the stored one
    store.settings.Params.lastSearch = "needle";
    store.settings.WriteParamsToRegistry();
    EXPECT_EQ(read(regkeys::params(), "Charge"), "7");
    // Because ProjectName was cleared, the stored "v-ProjectName" survives the write.
    EXPECT_EQ(read(regkeys::params(), "ProjectName"), "v-ProjectName");
    EXPECT_EQ(read(regkeys::params(), "lastSearch"), "needle");
    EXPECT_EQ(read(regkeys::params(), "ImagePath"), "v-ImagePath"); // never written
    store.settings.Params.lastSearch = "other";
    // WriteLastSearch stores lastSearch by itself, apart from the full Params write.
    store.settings.WriteLastSearch();
    EXPECT_EQ(read(regkeys::params(), "lastSearch"), "other");
}

// PictureNameMode words map to numbers by exact, case-sensitive match. For example, "quillanor"
// comes after "FlatAdmin" (4) and yields 3, not 0 or 4. So any unmatched or empty word falls back
// to 3, the same as "FlatEntry".
TEST_F(RegistryTest, ConfigWordsAndFlags) {
    struct Case {
        const char* word;
        std::uint8_t mode;
    };
    const Case modes[] = {{"Quillanor", 0}, {"Old", 1},       {"New", 2}, {"FlatEntry", 3},
                          {"FlatAdmin", 4}, {"quillanor", 3}, {"old", 3}, {"", 3}};
    for (const Case& c : modes) {
        write(regkeys::config(), "PictureNameMode", QString::fromLatin1(c.word));
        store.settings.ReadConfigFromRegistry();
        EXPECT_EQ(store.settings.Config.PictureNameMode, c.mode) << c.word;
    }

    // The role word "Standard" sets StandardUser. The flags accept only the exact word "true", so
    // "True" reads as false.
    write(regkeys::config(), "Benutzer", "Standard");
    write(regkeys::config(), "UseColorsInMask", "true");
    write(regkeys::config(), "AutoUpdate", "True");
    store.settings.ReadConfigFromRegistry();
    EXPECT_TRUE(store.settings.Config.StandardUser);
    EXPECT_TRUE(store.settings.Config.UseColorsInMask);
    EXPECT_FALSE(store.settings.Config.AutoUpdate); // only "true" is true
    // With the Config key recreated holding only AdministratorName, a missing Benutzer value means
    // the standard role.
    registry.deleteKey(regkeys::config());
    write(regkeys::config(), "AdministratorName", "root");
    store.settings.ReadConfigFromRegistry();
    EXPECT_TRUE(store.settings.Config.StandardUser); // no role value: the standard role

    // A missing Config key keeps what is in memory.
    registry.deleteKey(regkeys::config());
    // These in-memory values are set first, so the read below can show it leaves them alone when
    // the Config key is absent.
    store.settings.Config.StandardUser = false;
    store.settings.Config.PictureNameMode = 2;
    store.settings.ReadConfigFromRegistry();
    EXPECT_FALSE(store.settings.Config.StandardUser);
    EXPECT_EQ(store.settings.Config.PictureNameMode, 2);

    // StandardUser is written as the role word "Standard". Mode 4 is written as "FlatAdmin" to
    // both mode values.
    store.settings.Config.PictureNameMode = 4;
    store.settings.Config.StandardUser = true;
    store.settings.WriteConfigToRegistry();
    EXPECT_EQ(read(regkeys::config(), "Benutzer"), "Standard");
    EXPECT_EQ(read(regkeys::config(), "PictureNameMode"), "FlatAdmin");
    EXPECT_EQ(read(regkeys::config(), "LastFoundPictureNameMode"), "FlatAdmin");
    // With pnmNotFound, WritePictureNameMode writes nothing, so the earlier "FlatAdmin" stays.
    store.settings.Config.PictureNameMode = pnmNotFound; // never stored
    store.settings.WritePictureNameMode("PictureNameMode");
    EXPECT_EQ(read(regkeys::config(), "PictureNameMode"), "FlatAdmin");

    // The single-value writers persist their fields. After Config is reset to defaults, a full
    // read restores them. It also restores LastFoundPictureNameMode = 4, written by
    // WriteConfigToRegistry above.
    store.settings.Config.AutoRotateScale = true;
    store.settings.WriteAutoRotateScale();
    store.settings.Config.ExcelProgrammPath = "/usr/bin/calc";
    store.settings.WriteExcelProgrammPath();
    store.settings.Config = TConfig{};
    store.settings.ReadConfigFromRegistry();
    EXPECT_TRUE(store.settings.Config.AutoRotateScale);
    EXPECT_EQ(store.settings.Config.ExcelProgrammPath, "/usr/bin/calc");
    EXPECT_EQ(store.settings.Config.LastFoundPictureNameMode, 4);
}

// Each of the configuration dialog's writers stores its own value, and only that one; reading
// takes each flag from its own value.
TEST_F(RegistryTest, SingleConfigWritersStoreTheirOwnValue) {
    // `c` and `s` are aliases into the same settings object. Changing `c` changes what `s` writes
    // and what its reads fill.
    TConfig& c = store.settings.Config;
    ProgramSettings& s = store.settings;
    // Each row ties a stored value name to its TConfig bool member and to the writer for that
    // member. The loop can then reach each through member pointers.
    const struct {
        const char* name;
        bool TConfig::*flag;
        void (ProgramSettings::*write)();
    } flags[] = {
        {"UseActiveColorsInMask", &TConfig::UseActiveColorsInMask,
         &ProgramSettings::WriteUseActiveColorsInMask},
        {"UseColorsInMask", &TConfig::UseColorsInMask, &ProgramSettings::WriteUseColorsInMask},
        {"AutoRotateScale", &TConfig::AutoRotateScale, &ProgramSettings::WriteAutoRotateScale},
        {"AutoUpdate", &TConfig::AutoUpdate, &ProgramSettings::WriteAutoUpdate},
    };
    // Each round starts from a deleted Config key and default flags, with only this row's flag
    // set. Any value found afterwards must come from this one writer.
    for (const auto& f : flags) {
        registry.deleteKey(regkeys::config());
        c = TConfig{};
        c.*f.flag = true;
        (s.*f.write)();
        EXPECT_EQ(read(regkeys::config(), f.name), "true") << f.name;
        // Benutzer reads "" because only the flag's own value was written.
        EXPECT_EQ(read(regkeys::config(), "Benutzer"), "") << f.name; // nothing else is written

        // Clearing the flags before reading means each true flag comes from storage. Only the row
        // just written may read back true.
        c = TConfig{};
        s.ReadConfigFromRegistry();
        // `&other == &f` is true only for the current row. So every other flag must read false.
        for (const auto& other : flags)
            EXPECT_EQ(c.*other.flag, &other == &f) << other.name << " after writing " << f.name;

        // Writing the flag as false stores the word "false", not an absent value.
        c.*f.flag = false;
        (s.*f.write)();
        EXPECT_EQ(read(regkeys::config(), f.name), "false") << f.name;
    }
    // WriteExcelProgrammPath, on an empty Config key, stores the path alone. PictureNameMode stays
    // absent.
    registry.deleteKey(regkeys::config());
    c.ExcelProgrammPath = "/opt/sheets/bin/sheets";
    s.WriteExcelProgrammPath();
    EXPECT_EQ(read(regkeys::config(), "ExcelProgrammPath"), "/opt/sheets/bin/sheets");
    EXPECT_EQ(read(regkeys::config(), "PictureNameMode"), "");
}

// DebugMode is stored under Modes as "On" or "Off". Reading accepts only the exact "On".
TEST_F(RegistryTest, DebugModeIsOnOrOff) {
    store.settings.DebugMode = true;
    store.settings.WriteModesToRegistry();
    EXPECT_EQ(read(regkeys::modes(), "debugMode"), "On");
    store.settings.DebugMode = false;
    // Memory is cleared before the read, so the true must come from the stored "On".
    store.settings.ReadModesFromRegistry();
    EXPECT_TRUE(store.settings.DebugMode);
    write(regkeys::modes(), "debugMode", "on");
    store.settings.ReadModesFromRegistry();
    EXPECT_FALSE(store.settings.DebugMode);
}

// Three jobs with distinct sort, count and link values. Each stored word can then be traced to its
// job.
TEST_F(RegistryTest, TheJobListRoundTrips) {
    JobList jobs;
    jobs.JobsNumber = 3;
    const std::uint8_t sortModes[] = {1, 4, 6};
    for (int i = 0; i < 3; ++i) {
        JobHistory& j = jobs.Jobs[std::size_t(i)];
        j.ExcelFileName = QStringLiteral("/jobs/job%1.xls").arg(i);
        j.ScansDirectory = QStringLiteral("/scans/%1").arg(i);
        j.ScansExtension = ".tif";
        j.SortMode = sortModes[i];
        j.CountMode = std::uint8_t(i);
        j.Verbunden1 = i == 0;
        j.Verbunden2 = i == 1;
        j.Verbunden3 = true;
    }
    // Job001 is written from CurrentJob, not from Jobs[0]. The changed extension proves which one
    // was stored.
    jobs.CurrentJob = jobs.Jobs[0];
    jobs.CurrentJob.ScansExtension = ".png"; // the current job is what is written as Job001
    store.settings.WriteJobsToRegistry(jobs);
    EXPECT_EQ(read(regkeys::jobs(), "JobsNumber"), "3");
    // Job subkeys are numbered from 1, so job(1) holds Jobs[0]. SortMode 1 is stored as
    // "ByComplex" and 6 as "Unsorted".
    EXPECT_EQ(read(regkeys::job(1), "SortMode"), "ByComplex");
    EXPECT_EQ(read(regkeys::job(2), "SortMode"), ""); // orders 0 and 4 are not stored
    EXPECT_EQ(read(regkeys::job(3), "SortMode"), "Unsorted");
    // job(2) holds Jobs[1], whose CountMode 1 is stored as "PlateCount". The link flags are stored
    // as "True" and "False".
    EXPECT_EQ(read(regkeys::job(2), "CountMode"), "PlateCount");
    EXPECT_EQ(read(regkeys::job(1), "Verbunden1"), "True");
    EXPECT_EQ(read(regkeys::job(1), "Verbunden2"), "False");

    JobList back;
    // Jobs[1] had SortMode 4, so no word was stored for it. The preset 4 must survive the read.
    back.Jobs[1].SortMode = 4; // what the list held stays when no word is stored
    store.settings.ReadJobsFromRegistry(back);
    ASSERT_EQ(back.JobsNumber, 3);
    EXPECT_EQ(back.Jobs[0].ScansExtension, ".png");
    // The bookmark file is derived on read from the Excel name: "/jobs/job0.xls" becomes
    // "/jobs/job0.bookMark".
    EXPECT_EQ(back.Jobs[0].BookmarkFile, "/jobs/job0.bookMark");
    EXPECT_EQ(back.Jobs[1].SortMode, 4);
    EXPECT_EQ(back.Jobs[2].SortMode, 6);
    // CountMode 2 was stored as a word and reads back as 2.
    EXPECT_EQ(back.Jobs[2].CountMode, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Jobs[std::size_t(i)].Verbunden1, i == 0);
        EXPECT_EQ(back.Jobs[std::size_t(i)].Verbunden2, i == 1);
        EXPECT_TRUE(back.Jobs[std::size_t(i)].Verbunden3);
    }
    // Reading also sets CurrentJob to a copy of the first job.
    EXPECT_EQ(back.CurrentJob, back.Jobs[0]);
    // LastExcelDir is derived on read from a stored Excel path's folder, here "/jobs".
    EXPECT_EQ(back.LastExcelDir, "/jobs");
}

// Link flags read as follows. An empty value gives true, "True" gives true and "False" gives
// false. Any other word, including lowercase "true", leaves the flag as it was, as the "yes" rows
// over false and true show.
TEST_F(RegistryTest, LinkFlagsAndModeWordsAsStored) {
    struct Case {
        const char* stored;
        bool before;
        bool after;
    };
    const Case flags[] = {{"", false, true},     {"True", false, true}, {"False", true, false},
                          {"yes", false, false}, {"yes", true, true},   {"true", false, false}};
    // Each case stores a one-job list, so only job(1)'s flag is read into Jobs[0].
    for (const Case& c : flags) {
        write(regkeys::jobs(), "JobsNumber", "1");
        write(regkeys::job(1), "Verbunden1", QString::fromLatin1(c.stored));
        JobList jobs;
        jobs.Jobs[0].Verbunden1 = c.before;
        store.settings.ReadJobsFromRegistry(jobs);
        EXPECT_EQ(jobs.Jobs[0].Verbunden1, c.after) << "\"" << c.stored << "\" over " << c.before;
    }
    // Sort words also match exactly. "byquote" and "" leave the preset 9.
    const struct {
        const char* word;
        std::uint8_t sort;
    } sorts[] = {{"ByComplex", 1}, {"ByDateTime", 2}, {"ByQuote", 3},
                 {"Unsorted", 6},  {"byquote", 9},    {"", 9}};
    for (const auto& c : sorts) {
        write(regkeys::job(1), "SortMode", QString::fromLatin1(c.word));
        JobList jobs;
        jobs.Jobs[0].SortMode = 9;
        store.settings.ReadJobsFromRegistry(jobs);
        EXPECT_EQ(jobs.Jobs[0].SortMode, c.sort) << c.word;
    }
    // "Plates" is not a count word, so the preset 7 stays.
    const struct {
        const char* word;
        std::uint8_t count;
    } counts[] = {{"ComplexCount", 0}, {"PlateCount", 1}, {"NormalCount", 2}, {"Plates", 7}};
    for (const auto& c : counts) {
        write(regkeys::job(1), "CountMode", QString::fromLatin1(c.word));
        JobList jobs;
        jobs.Jobs[0].CountMode = 7;
        store.settings.ReadJobsFromRegistry(jobs);
        EXPECT_EQ(jobs.Jobs[0].CountMode, c.count) << c.word;
    }
}

// The read stops at 99 jobs. A stored 150 becomes 99, the 99th job lands in Jobs[98], and Jobs[99]
// stays empty.
TEST_F(RegistryTest, TheJobListStopsAt99Jobs) {
    write(regkeys::jobs(), "JobsNumber", "150");
    for (int i = 1; i <= 150; ++i)
        write(regkeys::job(i), "ExcelFileName", QStringLiteral("/j/%1.xls").arg(i));
    JobList jobs;
    store.settings.ReadJobsFromRegistry(jobs);
    EXPECT_EQ(jobs.JobsNumber, 99);
    EXPECT_EQ(jobs.Jobs[98].ExcelFileName, "/j/99.xls");
    EXPECT_TRUE(jobs.Jobs[99].ExcelFileName.isEmpty());

    // A missing subkey leaves its entry; a negative count reads no job.
    registry.deleteKey(regkeys::job(2));
    // Job subkey 2 was deleted above, so Jobs[1] keeps its preset name. A count of -4 is read as 0
    // jobs.
    JobList kept;
    kept.Jobs[1].ExcelFileName = "kept";
    store.settings.ReadJobsFromRegistry(kept);
    EXPECT_EQ(kept.Jobs[1].ExcelFileName, "kept");
    write(regkeys::jobs(), "JobsNumber", "-4");
    store.settings.ReadJobsFromRegistry(kept);
    EXPECT_EQ(kept.JobsNumber, 0);

    // A missing Jobs key changes nothing.
    registry.deleteKey(regkeys::jobs());
    // With the Jobs key gone, the read returns before touching the list, so JobsNumber keeps 5.
    JobList untouched;
    untouched.JobsNumber = 5;
    store.settings.ReadJobsFromRegistry(untouched);
    EXPECT_EQ(untouched.JobsNumber, 5);
}

TEST_F(RegistryTest, TheLastRecordRoundTripsWithThePlateToOpen) {
    // The shipped field mappings supply the stored value names, such as "01Kultur" for field 1.
    // The plate to open is stored as 39Prefix1, 37Tafel1 and 38TafelAlpha1.
    loadShippedMappings();
    DATASET rec;
    for (int k = 1; k <= kFieldCount; ++k)
        rec.Field[std::size_t(k)] = QStringLiteral("value %1").arg(k);
    rec.Field[54] = "a/b\\c"; // separators in a value are kept as they are
    mask.plate = {"T", "007", "b"};
    store.WriteLastDataSet(rec);
    EXPECT_EQ(read(regkeys::lastDataSet(), "01Kultur"), "value 1");
    EXPECT_EQ(read(regkeys::lastDataSet(), "89Notiz"), "value 89");
    EXPECT_EQ(read(regkeys::lastDataSet(), "39Prefix1"), "T");
    EXPECT_EQ(read(regkeys::lastDataSet(), "37Tafel1"), "007");
    EXPECT_EQ(read(regkeys::lastDataSet(), "38TafelAlpha1"), "b");

    DATASET back;
    // Field 95 lies outside what the read fills, as the later check expects it unchanged.
    back.Field[95] = "beyond";
    // The plate is cleared, so the read must restore it from the stored values.
    mask.plate = {};
    ASSERT_TRUE(store.ReadLastDataSet(back));
    for (int k = 1; k <= kFieldCount; ++k)
        EXPECT_EQ(back.Field[std::size_t(k)], rec.Field[std::size_t(k)]) << k;
    EXPECT_EQ(back.Field[95], "beyond");
    EXPECT_EQ(mask.plate, (PlateToOpen{"T", "007", "b"}));

    // Without the LastDataSet key the read returns false and leaves the record as it was.
    registry.deleteKey(regkeys::lastDataSet());
    DATASET none;
    none.Field[3] = "kept";
    EXPECT_FALSE(store.ReadLastDataSet(none));
    EXPECT_EQ(none.Field[3], "kept");
}

TEST_F(RegistryTest, TheRootIsCutBeforeTheProgramFolder) {
    // The root is cut at the first "/Programm" folder.
    // "/opt/qe/Programm/sub/Programm/QuillanorEntry" gives "/opt/qe", with no message.
    store.settings.ProgramFile = "/opt/qe/Programm/sub/Programm/QuillanorEntry";
    store.settings.ReadParamsFromRegistry();
    EXPECT_EQ(store.settings.RootDir, "/opt/qe");
    EXPECT_TRUE(messages.shown.empty());

    // Without a "Programm" folder, the whole program path becomes the root. One Yes/No error
    // message then names that path.
    store.settings.ProgramFile = "/opt/qe/bin/QuillanorEntry";
    store.settings.ReadParamsFromRegistry();
    EXPECT_EQ(store.settings.RootDir, "/opt/qe/bin/QuillanorEntry");
    EXPECT_EQ(store.settings.ParamsDir, "/opt/qe/bin/QuillanorEntry/Params");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "wrong path with:/opt/qe/bin/QuillanorEntry");
    EXPECT_EQ(messages.shown[0].type, MsgDlgType::Error);
    EXPECT_EQ(messages.shown[0].buttons, MsgDlgButtons(mbYes | mbNo));
}

// SetupPaths derives the folders from Params, Config and the program's data folders. In mode New
// it creates the image base and the temporary folders.
TEST_F(RegistryTest, FoldersFollowTheSettingsAndAreCreated) {
    TParams& p = store.settings.Params;
    p.ImagePath = home + "/images/base";
    p.QuillanorDir = home + "/quillanor";
    p.ProjectName = "Hallstatt";
    store.settings.Config.PictureNameMode = pnmNew;
    store.settings.SetupPaths();
    const ProgramSettings& s = store.settings;
    EXPECT_EQ(s.ImageBaseDir, home + "/images/base");
    EXPECT_TRUE(QFileInfo(s.ImageBaseDir).isDir());
    // ImageDrive comes out as home + "/" for an image folder below home.
    EXPECT_EQ(s.ImageDrive, home + "/");
    EXPECT_EQ(s.TempDir, home + "/QuillanorEntry/Temp/");
    EXPECT_EQ(s.FlatDir, home + "/QuillanorEntry/Temp/Flat");
    EXPECT_EQ(s.TextsDir, home + "/QuillanorEntry/Temp/Texts");
    // These four folders must exist on disk after SetupPaths.
    for (const QString& d : {s.TempDir, s.FlatDir, s.TextsDir, s.ScaleDir})
        EXPECT_TRUE(QFileInfo(d).isDir()) << d.toStdString();
    EXPECT_EQ(s.ScaleDir, MainDataDir + "Scales/");
    EXPECT_EQ(s.CultureDir, kParamsDir + "/Cultures/Hallstatt");
    EXPECT_EQ(s.HelpFile, QStringLiteral(QE_ROOT_DIR "/Help/QuillanorEntry.chm"));
    EXPECT_EQ(s.NewsFile, QStringLiteral(QE_ROOT_DIR "/whatsnew/whatsnew.txt"));
    EXPECT_EQ(s.SitesDir, MainDataDir + "QuillanorEntry/Sites/");

    // Mode Quillanor takes the image database's folder, without creating it.
    store.settings.Config.PictureNameMode = pnmQuillanor;
    store.settings.SetupPaths();
    EXPECT_EQ(s.ImageBaseDir, home + "/quillanor");
    EXPECT_FALSE(QFileInfo::exists(s.ImageBaseDir));

    // GetSitesDir returns the sites folder and leaves it existing on disk.
    EXPECT_EQ(store.settings.GetSitesDir(), MainDataDir + "QuillanorEntry/Sites/");
    EXPECT_TRUE(QFileInfo(MainDataDir + "QuillanorEntry/Sites").isDir());
}

// Each '/', '\\' and ':' in a culture name becomes '_'. So "../../etc" turns into ".._.._etc". A
// name of only "." or ".." has its dots replaced too. The resulting folder always sits directly
// inside Cultures.
TEST_F(RegistryTest, ACultureNameCannotLeaveTheCulturesFolder) {
    const struct {
        const char* culture;
        const char* folder;
    } cases[] = {
        {"Hallstatt", "Hallstatt"},
        {"La Tène", "La Tène"},
        {"../../etc", ".._.._etc"},
        {"..", "__"},
        {".", "_"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"C:x", "C_x"},
        {"/abs", "_abs"},
        {"", ""},
    };
    for (const auto& c : cases) {
        store.settings.Params.ProjectName = QString::fromUtf8(c.culture);
        store.settings.SetupPaths();
        const QString dir = store.settings.CultureDir;
        EXPECT_EQ(dir, kParamsDir + "/Cultures/" + QString::fromUtf8(c.folder)) << c.culture;
        // The folder's parent must be the Cultures folder itself, so no name escapes it.
        EXPECT_EQ(QFileInfo(dir).absolutePath(), QFileInfo(kParamsDir + "/Cultures").absoluteFilePath())
            << c.culture;
    }
}

TEST_F(RegistryTest, TheTwoTextMessageFollowsTheLanguage) {
    // The dialog's answer is preset to mbNo, and BilingualMessageDlg returns it.
    messages.answer = mbNo;
    // Only the exact language "Deutsch" picks the German text. "English" and lowercase "deutsch"
    // both show the English one.
    store.settings.Params.Language = "Deutsch";
    EXPECT_EQ(store.settings.BilingualMessageDlg("english", "deutsch", mbYes | mbNo, MsgDlgType::Error),
              mbNo);
    store.settings.Params.Language = "English";
    store.settings.BilingualMessageDlg("english", "deutsch", mbOK, MsgDlgType::Warning);
    store.settings.Params.Language = "deutsch";
    store.settings.BilingualMessageDlg("english", "deutsch", mbOK, MsgDlgType::Information);
    EXPECT_EQ(messages.texts(), QStringList({"deutsch", "english", "english"}));
    EXPECT_EQ(messages.shown[0].buttons, MsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(messages.shown[1].type, MsgDlgType::Warning);
}

} // namespace
