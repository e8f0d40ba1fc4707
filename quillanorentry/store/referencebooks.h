// The reference workbooks: culture mappings, ages, countries, and per thesaurus its ArchSex,
// thesaurus and frequencies workbooks; the sites workbook, which the program also writes.
#pragma once

#include <array>

#include <QList>
#include <QString>
#include <QStringList>

#include "common/hugearrays.h"
#include "platform/xls/workbook.h"

class MaskHooks;
class MessageDialogs;
class ProgramSettings;

// One culture of the culture mappings (culture number = place in ReferenceWorkbooks::Cultures + 1).
struct CultureEntry {
    QString name;            // empty for a culture added by FindOrAddCulture (not in the mappings)
    QString thesaurusWord;   // the thesaurus folder below CulturesDir
    QString frequenciesWord; // the folder of its frequencies workbook
    QString col5Word;        // column 5 of the mappings
    int thesaurus = 0;       // its thesaurus number, 1 to ThesaurusCount
};

struct TypologyEntry {
    QString mainType;
    QString subType;
    QString material;
    bool operator==(const TypologyEntry&) const = default;
};

// A row of three texts (ArchSex: main type, subtype, sex; frequencies: main type, subtype, material).
using TextTriple = std::array<QString, 3>;

// The tables of one thesaurus.
struct ThesaurusTables {
    QList<TypologyEntry> TypologyTable;
    QStringList ArchSexTable;
    QStringList AnthSexTable;
    QStringList PrefixTable;
    QStringList SiteTypeTable;
    QList<TextTriple> ArchSexRows; // from the ArchSex workbook
    HugeStringArray ArchSexKeys;   // main type + ";" + subtype, 1-based
    HugeCardArray ArchSexHash;
    std::array<QList<TextTriple>, 2> FrequencyTable; // sheet 1 and sheet 2
};

// One site: element k is column k (1 to 10) of the sites workbook; element 0 unused.
using Site = std::array<QString, 11>;

// The reference tables, owned by the job store; they live for the whole run. Tables stop at their
// limits: rows beyond a limit are not read.
class ReferenceWorkbooks {
public:
    static constexpr int kMaxCultures = 500;
    static constexpr int kMaxThesauri = 10;
    static constexpr int kMaxAgeGroups = 30;
    static constexpr int kMaxCountries = 500;
    static constexpr int kMaxSexValues = 100; // ArchSex and AnthSex values, ArchSex rows
    static constexpr int kMaxPrefixes = 20;   // prefixes and site types
    static constexpr int kMaxTypology = 1000; // typology entries, frequency rows per sheet

    ReferenceWorkbooks(ProgramSettings& settings, MaskHooks& mask, MessageDialogs& messages);

    // Cultures: the mapped ones first, then those FindOrAddCulture added.
    QList<CultureEntry> Cultures;
    int CultureCount = 0;
    // The names of cultures 1 to CultureCount at places 0 to CultureCount - 1; a culture that
    // FindOrAddCulture added has an empty name here, as it is not one of the mapped cultures.
    QStringList CultureNames() const;
    HugeStringArray CultureHashKeys; // 1-based, by culture number
    HugeCardArray CultureHashTable;
    QStringList ThesaurusNames;          // thesaurus number t at place t - 1
    QStringList ThesaurusFrequencyNames; // likewise
    int ThesaurusCount = 0;

    int ThesaurusIndex = 0;  // the current thesaurus, 1 to 10 (0 before any culture was looked up)
    QString ThesaurusName;   // its word
    QString FrequenciesName; // the frequencies word of the current culture
    int CultureNumber = 0;

    QStringList AgeGroups, AgeFrom, AgeTo;
    int AgeGroupCount = 0;
    QStringList CountryCodes, CountryNames; // CountryCount entries, the last one empty
    int CountryCount = 0;

    std::array<ThesaurusTables, kMaxThesauri + 1> Thesauri; // slot 0 unused

    QList<Site> Sites;     // site number i at place i - 1
    QList<int> SitesOrder; // display order of site numbers
    int SitesCount = 0;
    xls::Workbook SitesXlsFile; // stays loaded for the whole run

    // The culture mappings; a missing or damaged workbook is reported and gives 0 with empty tables.
    int LoadCultureMappings();
    // Hash lookup; an unknown culture is added with the thesaurus "Urgeschichte" (number 1).
    // Sets ThesaurusIndex and ThesaurusName. An empty name gives false and changes nothing.
    bool FindOrAddCulture(const QString& name, QString& thesaurusWord, QString& frequenciesWord, int& number,
                          QString& col5Word);
    // Linear search among the mapped cultures; when found sets the words, CultureNumber,
    // ThesaurusIndex and ThesaurusName. Returns 1.
    int FindCulture(const QString& name, QString& thesaurusWord, QString& frequenciesWord, QString& col5Word);

    // Ages and countries; a missing or damaged workbook is reported and leaves its table empty.
    // Returns 1.
    int LoadAgesAndCountries();
    bool FindAgeGroup(const QString& lower, const QString& upper, QString& group) const;

    // The ArchSex and thesaurus workbooks of the current thesaurus (ThesaurusIndex, ThesaurusName);
    // false when the thesaurus workbook is missing or unreadable (its tables keep their content).
    // A missing one is no error; a damaged one of the two is reported.
    bool LoadThesaurus();
    // The archaeological sex of main type + ";" + subtype in the current thesaurus, empty when unknown.
    void LookupArchSex(const QString& mainType, const QString& subType, QString& sex) const;
    // The frequencies workbook at path into the current thesaurus's tables; 0 when it is missing
    // (no message) or damaged (reported).
    int LoadFrequencies(const QString& path);

    // The sites workbook of SitesDir; at the first run the shipped one is copied there (never over
    // an existing one). A missing workbook is reported and leaves no sites. Returns 1.
    int LoadSitesDatabase();
    // Adds a site unless one has that name (column 6); 1 when added, else 0.
    int AddNewSite(const QString& code, const QString& region, const QString& name);
    // Writes the sites workbook to its file. A sites workbook that exists but could not be read is
    // never replaced; a failure is reported. Returns whether the file was written.
    bool SaveSitesDatabase();

    // The paths of the workbooks.
    QString CultureMappingsPath() const;
    QString ThesaurusPath(const QString& word) const;
    QString ArchSexPath(const QString& word) const;
    QString FrequenciesPath(const QString& word) const;
    QString SitesDatabasePath() const;

    void setMask(MaskHooks& mask) { mask_ = &mask; }
    void setMessages(MessageDialogs& messages) { messages_ = &messages; }

private:
    ThesaurusTables& current();
    const ThesaurusTables& current() const;
    void rebuildCultureHash();
    void fileNotFound(const QString& path);
    // Loads a reference workbook; true when it was read. A damaged one is always reported with
    // what is wrong with it; a missing one ("file not found:") only when missingIsReported.
    bool loadReported(xls::Workbook& book, const QString& path, bool missingIsReported);
    void readThesaurusSheet(const xls::Sheet& sheet, ThesaurusTables& t);

    ProgramSettings& settings_;
    MaskHooks* mask_;
    MessageDialogs* messages_;
    bool sitesUnreadable_ = false; // the sites workbook exists but could not be read
};
