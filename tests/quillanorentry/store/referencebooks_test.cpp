// Tests of the reference workbooks: the shipped Params workbooks, hand-made thesauri that break the
// rules, the hash lookups and the sites workbook.
#include <algorithm>
#include <functional>

#include <QFile>

#include "store_fixture.h"

using namespace storetest;

namespace {

class ReferenceTest : public StoreTest {
protected:
    ReferenceWorkbooks& refs = store.refs;

    // Points CulturesDir at a temporary folder and writes thesaurus "W" there with these rows.
    void writeThesaurus(const std::vector<Row>& rows) {
        store.settings.CulturesDir = path("Cultures");
        writeBook(path("Cultures/W/W.QuillanorEntry.Thesaurus.xls"), {{"Thesaurus", rows}});
        refs.ThesaurusIndex = 1;
        refs.ThesaurusName = "W";
    }

    const ThesaurusTables& table() const { return refs.Thesauri[1]; }

    void selectShipped(const char* culture) {
        ASSERT_EQ(refs.LoadCultureMappings(), 1);
        QString t, f, c5;
        refs.FindCulture(QString::fromUtf8(culture), t, f, c5);
        ASSERT_TRUE(refs.LoadThesaurus());
    }
};

// The lines of a shipped source table (UTF-8, tab-separated).
QStringList sourceLines(const QString& relative) {
    QFile f(QStringLiteral(QE_SOURCE_DIR "/params/sources/") + relative);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << relative.toStdString();
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST_F(ReferenceTest, TheShippedCultureMappingsNumberCulturesAndThesauri) {
    ASSERT_EQ(refs.LoadCultureMappings(), 1);
    EXPECT_EQ(refs.CultureCount, 22);
    EXPECT_EQ(refs.ThesaurusCount, 2);
    EXPECT_EQ(refs.ThesaurusNames, QStringList({"Urgeschichte", "Fruehgeschichte"}));
    EXPECT_EQ(refs.ThesaurusFrequencyNames, QStringList({"Urgeschichte", "Fruehgeschichte"}));

    QString t, f, c5;
    refs.FindCulture("Roman Iron Age", t, f, c5);
    EXPECT_EQ(t, "Fruehgeschichte");
    EXPECT_EQ(f, "Fruehgeschichte");
    EXPECT_EQ(c5, "Roman Iron Age");
    EXPECT_EQ(refs.CultureNumber, 14);
    EXPECT_EQ(refs.ThesaurusIndex, 2);
    EXPECT_EQ(refs.ThesaurusName, "Fruehgeschichte");

    int number = 0;
    ASSERT_TRUE(refs.FindOrAddCulture("Únětice", t, f, number, c5));
    EXPECT_EQ(number, 8);
    EXPECT_EQ(refs.ThesaurusIndex, 1);
    EXPECT_EQ(c5, "Early Bronze Age");

    // An unknown culture falls to the first culture group; FindCulture does not see it.
    ASSERT_TRUE(refs.FindOrAddCulture("Vinča", t, f, number, c5));
    EXPECT_EQ(number, 23);
    EXPECT_EQ(t, "Urgeschichte");
    EXPECT_EQ(f, "Urgeschichte");
    EXPECT_EQ(c5, "Urgeschichte");
    EXPECT_EQ(refs.ThesaurusIndex, 1);
    ASSERT_TRUE(refs.FindOrAddCulture("Vinča", t, f, number, c5));
    EXPECT_EQ(number, 23);
    refs.ThesaurusIndex = 2;
    refs.CultureNumber = 14;
    refs.FindCulture("Vinča", t, f, c5);
    EXPECT_EQ(refs.CultureNumber, 14);
    EXPECT_EQ(refs.ThesaurusIndex, 2);

    number = -1;
    EXPECT_FALSE(refs.FindOrAddCulture("", t, f, number, c5));
    EXPECT_EQ(number, -1);
}

TEST_F(ReferenceTest, ThesaurusNumbersFollowFirstAppearance) {
    store.settings.ParamsDir = path("Params");
    writeBook(refs.CultureMappingsPath(), {{"Cultures",
                                            {{"'Culture", "'German", "'Thesaurus", "'Frequencies", "'Epoch"},
                                             {"'A", "", "'X", "'FX", "'e1"},
                                             {"'B", "", "'Y", "'FY", "'e2"},
                                             {"'C", "", "'X", "'FC", "'e3"},
                                             {"'A", "", "'Y", "'FY", "'e4"}}}});
    ASSERT_EQ(refs.LoadCultureMappings(), 1);
    EXPECT_EQ(refs.CultureCount, 3);
    EXPECT_EQ(refs.ThesaurusCount, 2);
    const struct {
        const char* name;
        int number;
        int thesaurus;
        const char* word;
        const char* frequencies;
    } cases[] = {{"A", 1, 1, "X", "FX"}, {"B", 2, 2, "Y", "FY"}, {"C", 3, 1, "X", "FC"}};
    for (const auto& c : cases) {
        QString t, f, c5;
        int number = 0;
        ASSERT_TRUE(refs.FindOrAddCulture(c.name, t, f, number, c5)) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(refs.ThesaurusIndex, c.thesaurus) << c.name;
        EXPECT_EQ(t, c.word) << c.name;
        EXPECT_EQ(f, c.frequencies) << c.name;
    }
    // A repeated culture is listed once; an added one is counted but has no mapped name.
    EXPECT_EQ(refs.CultureNames(), QStringList({"A", "B", "C"}));
    QString t, f, c5;
    int number = 0;
    ASSERT_TRUE(refs.FindOrAddCulture("D", t, f, number, c5));
    EXPECT_EQ(refs.CultureCount, 4);
    EXPECT_EQ(refs.CultureNames(), QStringList({"A", "B", "C", ""}));
}

TEST_F(ReferenceTest, WithoutCultureMappingsLookupsStillEnd) {
    store.settings.ParamsDir = path("nowhere");
    EXPECT_EQ(refs.LoadCultureMappings(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "file not found:" + refs.CultureMappingsPath());
    EXPECT_EQ(refs.CultureCount, 0);

    // Every unknown culture is added and found again; none can fill the table.
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= 40; ++i) {
            QString t, f, c5;
            int number = 0;
            ASSERT_TRUE(refs.FindOrAddCulture(QStringLiteral("culture %1").arg(i), t, f, number, c5));
            EXPECT_EQ(number, i);
            EXPECT_EQ(t, "Urgeschichte");
        }
    EXPECT_EQ(refs.CultureCount, 40);
}

TEST_F(ReferenceTest, AgesAndCountries) {
    EXPECT_EQ(refs.LoadAgesAndCountries(), 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(refs.AgeGroupCount, 11);
    EXPECT_EQ(refs.AgeGroups.front(), "indet.");
    EXPECT_EQ(refs.AgeFrom.front(), "");
    QString group;
    ASSERT_TRUE(refs.FindAgeGroup("0", "6", group));
    EXPECT_EQ(group, "infans I");
    EXPECT_FALSE(refs.FindAgeGroup("0", "7", group));

    // 62 countries and one empty entry after them.
    EXPECT_EQ(refs.CountryCount, 63);
    EXPECT_EQ(refs.CountryCodes.front(), "AL");
    EXPECT_EQ(refs.CountryNames.front(), "Albania");
    EXPECT_TRUE(refs.CountryCodes.back().isEmpty());
    EXPECT_TRUE(refs.CountryNames.back().isEmpty());

    store.settings.ParamsDir = path("nowhere");
    refs.LoadAgesAndCountries();
    EXPECT_EQ(refs.AgeGroupCount, 0);
    EXPECT_EQ(refs.CountryCount, 0);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[0].text.startsWith("file not found:"));
    EXPECT_TRUE(messages.shown[1].text.endsWith("QuillanorEntry.Countries.xls"));
}

TEST_F(ReferenceTest, TheShippedThesauriAreReadToTheirLastBlock) {
    struct Expect {
        const char* culture;
        const char* folder;
        int index;
        TypologyEntry first;
        QStringList prefixes;
        const char* lastSiteType;
    };
    const Expect cases[] = {
        {"Hallstatt",
         "Urgeschichte",
         1,
         {"Axe", "Shaft-hole axe", "Stone"},
         {"T", "A", "B", "F"},
         "Stray find"},
        {"Merovingian", "Fruehgeschichte", 2, {"Fibula", "Strongly profiled fibula", "Bronze"}, {}, nullptr},
    };
    for (const Expect& e : cases) {
        selectShipped(e.culture);
        ASSERT_EQ(refs.ThesaurusIndex, e.index);
        const ThesaurusTables& t = refs.Thesauri[std::size_t(e.index)];
        // Every material line of the source is one typology entry.
        const QString folder = QString::fromLatin1(e.folder);
        const QStringList lines =
            sourceLines("Cultures/" + folder + "/" + folder + ".QuillanorEntry.Thesaurus/Thesaurus.tsv");
        const qsizetype materials = std::count_if(lines.begin(), lines.end(),
                                                  [](const QString& l) { return l.startsWith("\t\t\t"); });
        EXPECT_EQ(t.TypologyTable.size(), materials) << e.culture;
        EXPECT_EQ(t.TypologyTable.front(), e.first) << e.culture;
        EXPECT_FALSE(t.ArchSexTable.isEmpty()) << e.culture;
        EXPECT_FALSE(t.AnthSexTable.isEmpty()) << e.culture;
        EXPECT_FALSE(t.SiteTypeTable.isEmpty()) << e.culture;
        if (!e.prefixes.isEmpty()) {
            EXPECT_EQ(t.PrefixTable, e.prefixes);
        }
        if (e.lastSiteType) {
            EXPECT_EQ(t.SiteTypeTable.back(), e.lastSiteType);
        }
    }
    EXPECT_EQ(mask.sitesCount, 0);
}

TEST_F(ReferenceTest, ArchSexIsLookedUpByMainTypeAndSubtype) {
    selectShipped("Hallstatt");
    QString sex;
    refs.LookupArchSex("Sword", "Full-hilted sword", sex);
    EXPECT_EQ(sex, "male");
    refs.LookupArchSex("Sword", "Unknown sword", sex);
    EXPECT_EQ(sex, "");
    refs.LookupArchSex("Sword;Full-hilted sword", "", sex);
    EXPECT_EQ(sex, "");
}

TEST_F(ReferenceTest, TheShippedFrequencies) {
    selectShipped("Hallstatt");
    EXPECT_EQ(refs.LoadFrequencies(refs.FrequenciesPath("Urgeschichte")), 1);
    const ThesaurusTables& t = refs.Thesauri[1];
    ASSERT_EQ(t.FrequencyTable[0].size(), 22);
    EXPECT_EQ(t.FrequencyTable[0].front(), (TextTriple{"Axe", "Shaft-hole axe", "Stone"}));
    EXPECT_EQ(t.FrequencyTable[1].size(), 82);
    EXPECT_EQ(t.FrequencyTable[1][1], (TextTriple{"Axe", "Flat axe", "Copper"}));

    EXPECT_EQ(refs.LoadFrequencies(path("none.xls")), 0);
    EXPECT_EQ(t.FrequencyTable[0].size(), 22); // unchanged
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ReferenceTest, BlocksFollowOneAnotherThroughTheirHeadings) {
    writeThesaurus({
        {"'Title"},
        {"'Typologie"},
        {"", "'A"},
        {"", "", "'A1"},
        {"", "", "", "'m1"},
        {"", "", "", "'m2"},
        {"", "", "'A2"},
        {"", "", "", "'m3"},
        {"", "'B"},
        {"", "", "'B1"},
        {"", "", "", "'m4"},
        {"'Prefix"},
        {"", "'T"},
        {"", "'A"},
        {"", "'B"},
        {"'SiteType"},
        {"", "'Settlement"},
    });
    ASSERT_TRUE(refs.LoadThesaurus());
    EXPECT_EQ(
        table().TypologyTable,
        (QList<TypologyEntry>{{"A", "A1", "m1"}, {"A", "A1", "m2"}, {"A", "A2", "m3"}, {"B", "B1", "m4"}}));
    EXPECT_EQ(table().PrefixTable, QStringList({"T", "A", "B"}));
    EXPECT_EQ(table().SiteTypeTable, QStringList({"Settlement"}));
}

TEST_F(ReferenceTest, TheWalkEndsOnAnUnknownOrMissingHeading) {
    const struct {
        const char* what;
        std::vector<Row> rows;
        QStringList prefixes;
        QStringList siteTypes;
    } cases[] = {
        {"unknown heading",
         {{"'Title"}, {"'Prefix"}, {"", "'T"}, {"'Bogus"}, {"", "'x"}, {"'SiteType"}, {"", "'Cave"}},
         {"T"},
         {}},
        {"empty heading while rows remain",
         {{"'Title"}, {"'Prefix"}, {"", "'T"}, {""}, {"'SiteType"}, {"", "'Cave"}},
         {"T"},
         {}},
        {"no heading in row 2", {{"'Title"}, {"", "'T"}, {"'Prefix"}, {"", "'A"}}, {}, {}},
        {"heading in other letter case", {{"'Title"}, {"'prefix"}, {"", "'T"}}, {}, {}},
        {"last block without a closing heading",
         {{"'Title"}, {"'SiteType"}, {"", "'Cave"}, {"", "'Mine"}},
         {},
         {"Cave", "Mine"}},
    };
    for (const auto& c : cases) {
        writeThesaurus(c.rows);
        ASSERT_TRUE(refs.LoadThesaurus()) << c.what;
        EXPECT_EQ(table().PrefixTable, c.prefixes) << c.what;
        EXPECT_EQ(table().SiteTypeTable, c.siteTypes) << c.what;
    }
}

TEST_F(ReferenceTest, ABrokenTypologyTreeEndsItsBlockSafely) {
    const struct {
        const char* what;
        std::vector<Row> rows;
        QList<TypologyEntry> entries;
        QStringList prefixes;
    } cases[] = {
        {"main type without subtype",
         {{"'T"},
          {"'Typologie"},
          {"", "'A"},
          {"", "", "'A1"},
          {"", "", "", "'m1"},
          {"", "'B"},
          {"", "'C"},
          {"", "", "'C1"},
          {"", "", "", "'m2"},
          {"'Prefix"},
          {"", "'P"}},
         {{"A", "A1", "m1"}},
         {}},
        {"empty row inside the block",
         {{"'T"}, {"'Typologie"}, {"", "'A"}, {"", "", "'A1"}, {"", "", "", "'m1"}, {}, {"", "", "", "'m2"}},
         {{"A", "A1", "m1"}},
         {}},
        {"subtype without material before a heading",
         {{"'T"}, {"'Typologie"}, {"", "'A"}, {"", "", "'A1"}, {"'Prefix"}, {"", "'P"}},
         {},
         {"P"}},
        {"typology as the last block",
         {{"'T"}, {"'Typologie"}, {"", "'A"}, {"", "", "'A1"}, {"", "", "", "'m1"}},
         {{"A", "A1", "m1"}},
         {}},
        {"empty typology block", {{"'T"}, {"'Typologie"}, {"'Prefix"}, {"", "'P"}}, {}, {"P"}},
    };
    for (const auto& c : cases) {
        writeThesaurus(c.rows);
        ASSERT_TRUE(refs.LoadThesaurus()) << c.what;
        EXPECT_EQ(table().TypologyTable, c.entries) << c.what;
        EXPECT_EQ(table().PrefixTable, c.prefixes) << c.what;
    }
}

TEST_F(ReferenceTest, TablesStopAtTheirLimits) {
    std::vector<Row> rows{{"'Title"}, {"'Prefix"}};
    for (int i = 1; i <= 25; ++i)
        rows.push_back({"", QStringLiteral("'P%1").arg(i)});
    rows.push_back({"'ArchSex"});
    for (int i = 1; i <= 120; ++i)
        rows.push_back({"", QStringLiteral("'S%1").arg(i)});
    rows.push_back({"'Typologie"});
    rows.push_back({"", "'A"});
    rows.push_back({"", "", "'A1"});
    for (int i = 1; i <= 1005; ++i)
        rows.push_back({"", "", "", QStringLiteral("'m%1").arg(i)});
    rows.push_back({"'SiteType"});
    rows.push_back({"", "'after"});
    writeThesaurus(rows);
    ASSERT_TRUE(refs.LoadThesaurus());
    EXPECT_EQ(table().PrefixTable.size(), ReferenceWorkbooks::kMaxPrefixes);
    EXPECT_EQ(table().PrefixTable.back(), "P20");
    EXPECT_EQ(table().ArchSexTable.size(), ReferenceWorkbooks::kMaxSexValues);
    EXPECT_EQ(table().TypologyTable.size(), ReferenceWorkbooks::kMaxTypology);
    EXPECT_EQ(table().SiteTypeTable, QStringList({"after"})); // the blocks after the long ones are read

    // Ages beyond 30 and cultures needing an eleventh thesaurus are not taken.
    store.settings.ParamsDir = path("Params");
    std::vector<Row> ages{{"'Age", "'From", "'To"}};
    for (int i = 1; i <= 35; ++i)
        ages.push_back({QStringLiteral("'G%1").arg(i), QString::number(i), QString::number(i + 1)});
    writeBook(path("Params/QuillanorEntry.Age.xls"), {{"Age", ages}});
    std::vector<Row> cultures{{"'Culture", "'German", "'Thesaurus", "'Frequencies"}};
    for (int i = 1; i <= 12; ++i)
        cultures.push_back({QStringLiteral("'C%1").arg(i), "", QStringLiteral("'T%1").arg(i), "'F"});
    cultures.push_back({"'C13", "", "'T1", "'F"});
    writeBook(refs.CultureMappingsPath(), {{"Cultures", cultures}});
    refs.LoadAgesAndCountries();
    EXPECT_EQ(refs.AgeGroupCount, ReferenceWorkbooks::kMaxAgeGroups);
    ASSERT_EQ(refs.LoadCultureMappings(), 1);
    EXPECT_EQ(refs.ThesaurusCount, ReferenceWorkbooks::kMaxThesauri);
    EXPECT_EQ(refs.CultureCount, 11); // C1 to C10 and C13
    QString t, f, c5;
    refs.CultureNumber = 0;
    refs.FindCulture("C13", t, f, c5);
    EXPECT_EQ(refs.CultureNumber, 11);
    EXPECT_EQ(refs.ThesaurusIndex, 1);
}

TEST_F(ReferenceTest, AMissingThesaurusKeepsItsTables) {
    writeThesaurus({{"'Title"}, {"'Prefix"}, {"", "'T"}});
    ASSERT_TRUE(refs.LoadThesaurus());
    refs.ThesaurusName = "Missing";
    EXPECT_FALSE(refs.LoadThesaurus());
    EXPECT_EQ(table().PrefixTable, QStringList({"T"}));
    EXPECT_TRUE(messages.shown.empty());
    refs.ThesaurusIndex = 0; // no thesaurus selected yet
    EXPECT_FALSE(refs.LoadThesaurus());
}

// A reference workbook that is there but cannot be read is reported with what is wrong with it,
// never as a missing file, and its tables are left as a missing one leaves them.
TEST_F(ReferenceTest, ADamagedReferenceWorkbookIsReportedAsDamaged) {
    const auto damage = [](const QString& file) {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'x'));
    };
    const auto validThesaurus = [&] { writeThesaurus({{"'Title"}, {"'Prefix"}, {"", "'T"}}); };
    const struct {
        const char* what;
        std::function<QString()> prepare; // gives the damaged file
        std::function<void()> load;       // loads it and checks the tables
    } cases[] = {
        {"culture mappings", [&] { return refs.CultureMappingsPath(); },
         [&] {
             EXPECT_EQ(refs.LoadCultureMappings(), 0);
             EXPECT_EQ(refs.CultureCount, 0);
         }},
        {"ages", [&] { return store.settings.ParamsDir + "/QuillanorEntry.Age.xls"; },
         [&] {
             EXPECT_EQ(refs.LoadAgesAndCountries(), 1);
             EXPECT_EQ(refs.AgeGroupCount, 0);
         }},
        {"countries", [&] { return store.settings.ParamsDir + "/QuillanorEntry.Countries.xls"; },
         [&] {
             EXPECT_EQ(refs.LoadAgesAndCountries(), 1);
             EXPECT_EQ(refs.CountryCount, 0);
         }},
        {"ArchSex",
         [&] {
             validThesaurus();
             return refs.ArchSexPath("W");
         },
         [&] {
             EXPECT_TRUE(refs.LoadThesaurus());
             EXPECT_TRUE(table().ArchSexRows.isEmpty());
             EXPECT_EQ(table().PrefixTable, QStringList({"T"}));
         }},
        {"thesaurus",
         [&] {
             validThesaurus();
             return refs.ThesaurusPath("W");
         },
         [&] { EXPECT_FALSE(refs.LoadThesaurus()); }},
        {"frequencies",
         [&] {
             validThesaurus();
             return refs.FrequenciesPath("W");
         },
         [&] { EXPECT_EQ(refs.LoadFrequencies(refs.FrequenciesPath("W")), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.settings.ParamsDir = path(QStringLiteral("params-%1").arg(QString::fromLatin1(c.what)));
        const QString file = c.prepare();
        damage(file);
        messages.shown.clear();
        c.load();
        const auto it = std::find_if(messages.shown.begin(), messages.shown.end(),
                                     [&](const FakeMessages::Shown& m) { return m.text.contains(file); });
        if (it == messages.shown.end()) {
            ADD_FAILURE() << "not reported: " << messages.texts().join(" | ").toStdString();
        } else {
            EXPECT_FALSE(it->text.startsWith("file not found:")) << it->text.toStdString();
            EXPECT_EQ(it->type, MsgDlgType::Error);
        }
        QFile::remove(file);
    }
}

TEST_F(ReferenceTest, AThesaurusWordFindsItsFolderWhateverItsCase) {
    writeThesaurus({{"'Title"}, {"'Prefix"}, {"", "'T"}});
    refs.ThesaurusName = "w";
    ASSERT_TRUE(refs.LoadThesaurus());
    EXPECT_EQ(table().PrefixTable, QStringList({"T"}));
}

class SitesTest : public ReferenceTest {
protected:
    QString sitesFile() const {
        return MainDataDir + "QuillanorEntry/Sites/Quillanor.Coordinates.Database.xls";
    }
};

TEST_F(SitesTest, TheFirstRunStartsFromTheShippedSites) {
    ASSERT_FALSE(QFile::exists(sitesFile()));
    EXPECT_EQ(refs.LoadSitesDatabase(), 1);
    EXPECT_TRUE(QFile::exists(sitesFile()));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(refs.SitesCount, 40);
    EXPECT_EQ(mask.sitesCount, 40);
    EXPECT_EQ(refs.Sites.front()[3], "AT");
    EXPECT_EQ(refs.Sites.front()[4], "Upper Austria");
    EXPECT_EQ(refs.Sites.front()[6], "Hallstatt-Salzberg");
    EXPECT_EQ(refs.Sites.front()[7], "47.5622");
    EXPECT_EQ(refs.SitesOrder.size(), 40);
    EXPECT_EQ(refs.SitesOrder.back(), 40);
}

TEST_F(SitesTest, AnExistingSitesWorkbookIsNeverReplaced) {
    writeBook(sitesFile(), {{"Sites", {{"'ID"}, {"1", "'Mine", "'XX", "'Region", "", "'Own site"}}}});
    refs.LoadSitesDatabase();
    EXPECT_EQ(refs.SitesCount, 1);
    EXPECT_EQ(refs.Sites.front()[6], "Own site");
}

TEST_F(SitesTest, NewSitesAreAddedBelowTheLastAndSaved) {
    refs.LoadSitesDatabase();
    EXPECT_EQ(refs.AddNewSite("AT", "Salzburg", "Dürrnberg"), 0); // the name is taken
    EXPECT_EQ(refs.SitesCount, 40);
    EXPECT_EQ(refs.AddNewSite("DE", "Bavaria", "Kelheim-Mitterfeld"), 1);
    EXPECT_EQ(refs.SitesCount, 41);
    EXPECT_EQ(refs.SitesOrder.back(), 41);
    EXPECT_EQ(refs.Sites.back()[6], "Kelheim-Mitterfeld");
    ASSERT_TRUE(refs.SaveSitesDatabase());

    const xls::Workbook saved = readBook(sitesFile());
    const xls::Sheet& s = saved.sheet(0);
    EXPECT_EQ(s.rowCount(), 42);
    EXPECT_EQ(s.text(41, 2), "DE");
    EXPECT_EQ(s.text(41, 3), "Bavaria");
    EXPECT_EQ(s.text(41, 5), "Kelheim-Mitterfeld");
    EXPECT_EQ(s.text(40, 5), refs.Sites[39][6]);

    refs.LoadSitesDatabase();
    EXPECT_EQ(refs.SitesCount, 41);
    EXPECT_EQ(refs.AddNewSite("DE", "Bavaria", "Kelheim-Mitterfeld"), 0);
}

TEST_F(SitesTest, MissingOrUnreadableSitesWorkbooks) {
    store.settings.ParamsDir = path("nowhere"); // nothing shipped to copy
    EXPECT_EQ(refs.LoadSitesDatabase(), 1);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, sitesFile() + " not found");
    EXPECT_EQ(refs.SitesCount, 0);

    QDir().mkpath(QFileInfo(sitesFile()).path());
    QFile damaged(sitesFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(2048, 'z'));
    damaged.close();
    messages.shown.clear();
    refs.LoadSitesDatabase();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(refs.SitesCount, 0);
    EXPECT_EQ(refs.AddNewSite("DE", "Bavaria", "Kelheim-Mitterfeld"), 1);
    EXPECT_FALSE(refs.SaveSitesDatabase()); // the damaged file is not replaced
    QFile again(sitesFile());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray(2048, 'z'));
}

TEST_F(SitesTest, ASiteCannotBeAddedBeforeTheSitesWorkbookIsLoaded) {
    EXPECT_EQ(refs.AddNewSite("DE", "Bavaria", "Kelheim-Mitterfeld"), 0);
    EXPECT_EQ(refs.SitesCount, 0);
    EXPECT_TRUE(refs.Sites.empty());
    EXPECT_TRUE(refs.SitesOrder.empty());
}

} // namespace
