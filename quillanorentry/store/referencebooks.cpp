// The reference workbooks: their loaders, the culture and ArchSex hash lookups and the sites workbook.
#include "quillanorentry/store/referencebooks.h"

#include <algorithm>

#include "common/sorthash.h"
#include "platform/files/files.h"
#include "quillanorentry/store/registry.h"
#include "quillanorentry/store/storehooks.h"

namespace {

// This pair is passed unchanged to every InitHashTable, FillHashTable and FindInHashTable call in
// this file. A table must be searched with the same pair it was built with.
constexpr int kHashFactor = 30;
constexpr int kHashOrder = 5;

// The thesaurus, frequencies and column-5 word given to a culture that FindOrAddCulture adds when
// its name is unknown.
const QString kDefaultThesaurus = QStringLiteral("Urgeschichte");
// The same file name serves for loading, saving and copying the shipped sites workbook.
const QString kSitesFile = QStringLiteral("Quillanor.Coordinates.Database.xls");

// Three outcomes let callers tell a missing file, which may pass silently, from an unreadable one,
// which is always reported with its text.
enum class Loaded { Missing, Damaged, Ok };

// Loads path into book. The file is found as Windows would find it, whatever the letter case of
// the names in its path. A file that is there but cannot be read (or holds no sheet) is Damaged,
// with the text that says why in *failure.
Loaded loadBook(xls::Workbook& book, const QString& path, QString* failure = nullptr) {
    // A path that resolves to nothing counts as Missing, and so does a resolved name that
    // existsFile rejects.
    const QString existing = files::resolveCaseInsensitive(path);
    if (existing.isEmpty() || !files::existsFile(existing)) return Loaded::Missing;
    const xls::Result r = book.load(existing);
    // A workbook that loads but has no sheet is Damaged, with the text "<path> has no sheet".
    // After Ok, callers can use sheet(0) without a check.
    if (r.ok && book.sheetCount() > 0) return Loaded::Ok;
    if (failure) *failure = r.ok ? existing + QStringLiteral(" has no sheet") : r.error.message;
    return Loaded::Damaged;
}

// Cell (row, col), 1-based, of a sheet.
QString cell(const xls::Sheet& s, int row, int col) {
    // Example: cell(s, 2, 1) reads 0-based row 1, column 0.
    return s.text(row - 1, col - 1);
}

// The rows 2 to the last of columns 1 to 3, at most limit of them.
QList<TextTriple> readTriples(const xls::Sheet& s, int limit) {
    // Row 1 is a heading and is skipped. limit caps the number of entries, and empty rows are
    // still added as empty triples.
    QList<TextTriple> rows;
    const int last = s.rowCount();
    for (int r = 2; r <= last && rows.size() < limit; ++r)
        rows.push_back({cell(s, r, 1), cell(s, r, 2), cell(s, r, 3)});
    return rows;
}

} // namespace

// The key list starts with only the unused slot 0, and the hash table is set up for zero cultures.
// Both exist before LoadCultureMappings runs.
ReferenceWorkbooks::ReferenceWorkbooks(ProgramSettings& settings, MaskHooks& mask, MessageDialogs& messages)
    : settings_(settings), mask_(&mask), messages_(&messages) {
    CultureHashKeys.setLength(1);
    InitHashTable(CultureHashTable, kHashFactor, 0);
}

QString ReferenceWorkbooks::CultureMappingsPath() const {
    return files::withTrailingSep(settings_.ParamsDir) +
           QStringLiteral("QuillanorEntry.Culture_Mappings.xls");
}

// For word W this gives CulturesDir, then W, a separator and "W.QuillanorEntry.Thesaurus.xls". The
// word is both the folder name and the file-name prefix.
QString ReferenceWorkbooks::ThesaurusPath(const QString& word) const {
    return files::withTrailingSep(settings_.CulturesDir) + word + files::sep() + word +
           QStringLiteral(".QuillanorEntry.Thesaurus.xls");
}

// The ArchSex and frequencies workbooks sit in the same culture folder but have no word prefix.
QString ReferenceWorkbooks::ArchSexPath(const QString& word) const {
    return files::withTrailingSep(settings_.CulturesDir) + word + files::sep() +
           QStringLiteral("QuillanorEntry.ArchSex.xls");
}

QString ReferenceWorkbooks::FrequenciesPath(const QString& word) const {
    return files::withTrailingSep(settings_.CulturesDir) + word + files::sep() +
           QStringLiteral("QuillanorEntry.Frequencies.xls");
}

// When no sites folder is set, this falls back to SitesDirPath. LoadSitesDatabase reads from
// GetSitesDir, so both must name the same folder for a save to replace the file that was loaded.
QString ReferenceWorkbooks::SitesDatabasePath() const {
    return files::withTrailingSep(settings_.SitesDir.isEmpty() ? settings_.SitesDirPath()
                                                               : settings_.SitesDir) +
           kSitesFile;
}

void ReferenceWorkbooks::fileNotFound(const QString& path) {
    messages_->MessageDlg(QStringLiteral("file not found:") + path, MsgDlgType::Error, mbOK);
}

// missingIsReported lets optional workbooks, such as the ArchSex, thesaurus and frequencies files,
// be absent without a message. A damaged file is reported in every case.
bool ReferenceWorkbooks::loadReported(xls::Workbook& book, const QString& path, bool missingIsReported) {
    QString failure;
    switch (loadBook(book, path, &failure)) {
    case Loaded::Ok:
        return true;
    case Loaded::Missing:
        if (missingIsReported) fileNotFound(path);
        return false;
    case Loaded::Damaged:
        messages_->MessageDlg(failure, MsgDlgType::Error, mbOK);
        return false;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

// This does no range check. Every caller in this file first checks that ThesaurusIndex lies in
// 1..kMaxThesauri.
ThesaurusTables& ReferenceWorkbooks::current() {
    return Thesauri[std::size_t(ThesaurusIndex)];
}

const ThesaurusTables& ReferenceWorkbooks::current() const {
    return Thesauri[std::size_t(ThesaurusIndex)];
}

// Sized for the culture count, so that probing always meets a free slot.
void ReferenceWorkbooks::rebuildCultureHash() {
    // Keys hold CultureCount + 1 entries with key 0 unused. The index found is therefore 1-based
    // and matches Cultures[index - 1].
    CultureHashKeys.setLength(qsizetype(CultureCount) + 1);
    InitHashTable(CultureHashTable, kHashFactor, CultureCount);
    FillHashTable(CultureHashKeys, CultureHashTable, kHashFactor, CultureCount, kHashOrder);
}

// All culture and thesaurus tables are cleared first, so a failed load leaves zero cultures and an
// empty hash, not the old content. Returns 1 after a load and 0 after a failure.
int ReferenceWorkbooks::LoadCultureMappings() {
    Cultures.clear();
    CultureCount = 0;
    ThesaurusCount = 0;
    ThesaurusNames.clear();
    ThesaurusFrequencyNames.clear();
    const QString path = CultureMappingsPath();
    xls::Workbook book;
    if (!loadReported(book, path, true)) {
        rebuildCultureHash();
        return 0;
    }
    const xls::Sheet& s = book.sheet(0);
    const int last = s.rowCount();
    QStringList seen;
    // Rows start at 2, below the heading, and the walk stops at kMaxCultures entries. Column 2 is
    // never read.
    for (int r = 2; r <= last && Cultures.size() < kMaxCultures; ++r) {
        const QString name = cell(s, r, 1);
        if (seen.contains(name)) continue; // a culture keeps the words of its first row
        // Columns 3, 4 and 5 hold the thesaurus word, the frequencies word and the column-5 word.
        // The table number is set below.
        CultureEntry c{name, cell(s, r, 3), cell(s, r, 4), cell(s, r, 5), 0};
        const auto same = std::find_if(Cultures.cbegin(), Cultures.cend(), [&](const CultureEntry& e) {
            return e.thesaurusWord == c.thesaurusWord;
        });
        // Cultures that share a thesaurus word share one table number. If rows name the words X,
        // X, Y, X in that order, their numbers are 1, 1, 2, 1.
        if (same != Cultures.cend()) {
            c.thesaurus = same->thesaurus;
        } else {
            if (ThesaurusCount == kMaxThesauri) continue; // no table left for an eleventh thesaurus
            c.thesaurus = ++ThesaurusCount;
            ThesaurusNames.push_back(c.thesaurusWord);
            ThesaurusFrequencyNames.push_back(c.frequenciesWord);
        }
        // A culture skipped for lack of a free table never reaches seen. A later row with the same
        // name and an already-known word can therefore still be taken.
        seen.push_back(name);
        Cultures.push_back(c);
    }
    CultureCount = int(Cultures.size());
    // Keys 1..CultureCount mirror the names in Cultures in order. rebuildCultureHash sets the same
    // length again.
    CultureHashKeys.setLength(qsizetype(CultureCount) + 1);
    for (int a = 1; a <= CultureCount; ++a)
        CultureHashKeys[a] = Cultures[a - 1].name;
    rebuildCultureHash();
    return 1;
}

QStringList ReferenceWorkbooks::CultureNames() const {
    QStringList names;
    names.reserve(Cultures.size());
    for (const CultureEntry& c : Cultures)
        names.push_back(c.name);
    return names;
}

// Returns false only for an empty name. An unknown name gets a new Cultures entry with an empty
// name, the default words and table 1. The name goes only into the hash keys, so this lookup finds
// the entry again, while FindCulture, which compares Cultures names, does not.
bool ReferenceWorkbooks::FindOrAddCulture(const QString& name, QString& thesaurusWord,
                                          QString& frequenciesWord, int& number, QString& col5Word) {
    if (name.isEmpty()) return false;
    int index = 0;
    if (!FindInHashTable(CultureHashKeys, CultureHashTable, name, index, kHashOrder)) {
        Cultures.push_back(
            CultureEntry{QString(), kDefaultThesaurus, kDefaultThesaurus, kDefaultThesaurus, 1});
        CultureCount = int(Cultures.size());
        CultureHashKeys.setLength(qsizetype(CultureCount) + 1);
        CultureHashKeys[CultureCount] = name;
        rebuildCultureHash();
        index = CultureCount;
    }
    const CultureEntry& c = Cultures[index - 1];
    thesaurusWord = c.thesaurusWord;
    frequenciesWord = c.frequenciesWord;
    col5Word = c.col5Word;
    // number is the 1-based position. The current thesaurus, which LoadThesaurus uses, is switched
    // to this culture's, but CultureNumber is not set here.
    number = index;
    ThesaurusIndex = c.thesaurus;
    ThesaurusName = c.thesaurusWord;
    FrequenciesName = c.frequenciesWord;
    return true;
}

// A linear search by name; it returns 1 whether or not the name is found. When no entry matches,
// the out-parameters and the current thesaurus keep their previous values.
int ReferenceWorkbooks::FindCulture(const QString& name, QString& thesaurusWord, QString& frequenciesWord,
                                    QString& col5Word) {
    for (int a = 1; a <= int(Cultures.size()); ++a) {
        const CultureEntry& c = Cultures[a - 1];
        if (c.name.isEmpty() || c.name != name) continue;
        thesaurusWord = c.thesaurusWord;
        frequenciesWord = c.frequenciesWord;
        col5Word = c.col5Word;
        CultureNumber = a;
        ThesaurusIndex = c.thesaurus;
        ThesaurusName = c.thesaurusWord;
        FrequenciesName = c.frequenciesWord;
        break;
    }
    return 1;
}

// Returns 1 even when a workbook fails, so failures show only as messages. Each list is emptied
// first, so a missing workbook leaves it empty.
int ReferenceWorkbooks::LoadAgesAndCountries() {
    AgeGroups.clear();
    AgeFrom.clear();
    AgeTo.clear();
    AgeGroupCount = 0;
    const QString agePath =
        files::withTrailingSep(settings_.ParamsDir) + QStringLiteral("QuillanorEntry.Age.xls");
    xls::Workbook ages;
    if (loadReported(ages, agePath, true)) {
        const xls::Sheet& s = ages.sheet(0);
        // Age rows start at 2, and at most kMaxAgeGroups are kept. Columns 1, 2 and 3 are the
        // group, its lower bound and its upper bound.
        for (int r = 2; r <= s.rowCount() && AgeGroupCount < kMaxAgeGroups; ++r) {
            AgeGroups.push_back(cell(s, r, 1));
            AgeFrom.push_back(cell(s, r, 2));
            AgeTo.push_back(cell(s, r, 3));
            ++AgeGroupCount;
        }
    }

    CountryCodes.clear();
    CountryNames.clear();
    CountryCount = 0;
    const QString countryPath =
        files::withTrailingSep(settings_.ParamsDir) + QStringLiteral("QuillanorEntry.Countries.xls");
    xls::Workbook countries;
    if (loadReported(countries, countryPath, true)) {
        const xls::Sheet& s = countries.sheet(0);
        for (int r = 2; r <= s.rowCount() && CountryCodes.size() < kMaxCountries; ++r) {
            CountryCodes.push_back(cell(s, r, 1));
            CountryNames.push_back(cell(s, r, 2));
        }
        // One empty entry after the last, so that an empty code finds an empty name.
        CountryCodes.push_back(QString());
        CountryNames.push_back(QString());
        // The count includes the empty entry: 5 country rows give CountryCount 6. A missing
        // workbook leaves 0 and no empty entry.
        CountryCount = int(CountryCodes.size());
    }
    return 1;
}

// Returns the first row whose bounds both match as exact text, so "10" and "010" differ. group is
// left unchanged when nothing matches.
bool ReferenceWorkbooks::FindAgeGroup(const QString& lower, const QString& upper, QString& group) const {
    for (int i = 0; i < AgeGroupCount; ++i)
        if (AgeFrom[i] == lower && AgeTo[i] == upper) {
            group = AgeGroups[i];
            return true;
        }
    return false;
}

// Relies on ThesaurusIndex and ThesaurusName having been set by FindCulture or FindOrAddCulture.
bool ReferenceWorkbooks::LoadThesaurus() {
    if (ThesaurusIndex < 1 || ThesaurusIndex > kMaxThesauri) return false;
    ThesaurusTables& t = current();

    xls::Workbook archSex;
    t.ArchSexRows.clear();
    // The ArchSex workbook is optional. When it is missing, the rows and the hash are rebuilt
    // empty. Each key is main type, ";" and subtype: "A" and "B" give "A;B".
    if (loadReported(archSex, ArchSexPath(ThesaurusName), false))
        t.ArchSexRows = readTriples(archSex.sheet(0), kMaxSexValues);
    const int rows = int(t.ArchSexRows.size());
    t.ArchSexKeys.clear();
    t.ArchSexKeys.setLength(qsizetype(rows) + 1);
    for (int i = 1; i <= rows; ++i)
        t.ArchSexKeys[i] = t.ArchSexRows[i - 1][0] + u';' + t.ArchSexRows[i - 1][1];
    InitHashTable(t.ArchSexHash, kHashFactor, rows);
    FillHashTable(t.ArchSexKeys, t.ArchSexHash, kHashFactor, rows, kHashOrder);

    xls::Workbook thesaurus;
    // If the thesaurus workbook is missing, the call returns false with ArchSex already rebuilt,
    // and the typology and list tables keep their previous contents.
    if (!loadReported(thesaurus, ThesaurusPath(ThesaurusName), false)) return false;

    // SitesOrder is reset to 1..SitesCount, so 3 sites give 1, 2, 3 and any other order is undone.
    // The mask is then shown the site count.
    SitesOrder.clear();
    for (int i = 1; i <= SitesCount; ++i)
        SitesOrder.push_back(i);
    mask_->ShowSitesCount(SitesCount);

    t.TypologyTable.clear();
    t.ArchSexTable.clear();
    t.AnthSexTable.clear();
    t.PrefixTable.clear();
    t.SiteTypeTable.clear();
    readThesaurusSheet(thesaurus.sheet(0), t);
    return true;
}

// The sheet is a list of blocks, each under a heading in column 1. Every block reader moves on by
// at least one row, and an unknown or empty heading ends the walk, so the walk always ends.
void ReferenceWorkbooks::readThesaurusSheet(const xls::Sheet& s, ThesaurusTables& t) {
    const int last = s.rowCount();
    int r = 2;
    // The walk starts at row 2; the block heading is in column 1.
    QString heading = cell(s, r, 1);

    // One value per row in column 2 up to the first empty cell; that row holds the next heading.
    const auto readColumn = [&](QStringList& table, int limit) {
        // The pre-increment skips the heading row. Values beyond limit are not stored but are
        // still passed over, so the block ends at the same row either way.
        for (++r; r <= last; ++r) {
            const QString v = cell(s, r, 2);
            if (v.isEmpty()) break;
            if (table.size() < limit) table.push_back(v);
        }
        // When the walk has run past the last row, the empty heading ends the outer loop.
        heading = r <= last ? cell(s, r, 1) : QString();
    };

    // A tree one cell per row: column 2 main type, 3 subtype, 4 material. A row that breaks the
    // tree (an expected cell that is empty) ends the block there.
    const auto readTypology = [&]() {
        // Example: cells A (column 2), a1 (3), m1 (4), m2 (4), a2 (3), m3 (4), one per row, give
        // the entries (A,a1,m1), (A,a1,m2) and (A,a2,m3). After a main type or subtype row the
        // walk always goes one column deeper.
        QString mainType, subType;
        int c = 2;
        for (++r; r <= last;) {
            const QString v = cell(s, r, c);
            if (v.isEmpty()) break;
            if (c == 2)
                mainType = v;
            else if (c == 3)
                subType = v;
            else if (t.TypologyTable.size() < kMaxTypology)
                t.TypologyTable.push_back({mainType, subType, v});
            ++r;
            if (c < 4) {
                ++c;
                continue;
            }
            // After a material row, the deepest filled column of the next row decides its level.
            // If columns 2 to 4 are all empty, the block ends and that row's column 1 is read as
            // the next heading.
            c = !cell(s, r, 4).isEmpty()   ? 4
                : !cell(s, r, 3).isEmpty() ? 3
                : !cell(s, r, 2).isEmpty() ? 2
                                           : 0;
            if (c == 0) break;
        }
        heading = r <= last ? cell(s, r, 1) : QString();
    };

    while (r <= last) {
        // Headings are matched exactly and case-sensitively. SiteType shares the kMaxPrefixes
        // limit with Prefix.
        if (heading == u"Typologie")
            readTypology();
        else if (heading == u"ArchSex")
            readColumn(t.ArchSexTable, kMaxSexValues);
        else if (heading == u"AnthSex")
            readColumn(t.AnthSexTable, kMaxSexValues);
        else if (heading == u"Prefix")
            readColumn(t.PrefixTable, kMaxPrefixes);
        else if (heading == u"SiteType")
            readColumn(t.SiteTypeTable, kMaxPrefixes);
        else
            break;
    }
}

// sex is cleared first, so an invalid thesaurus index or a missing key yields empty text. The key
// is built as in LoadThesaurus, and the 1-based hash index selects the row whose column 3 is
// returned.
void ReferenceWorkbooks::LookupArchSex(const QString& mainType, const QString& subType, QString& sex) const {
    sex.clear();
    if (ThesaurusIndex < 1 || ThesaurusIndex > kMaxThesauri) return;
    const ThesaurusTables& t = current();
    int index = 0;
    if (FindInHashTable(t.ArchSexKeys, t.ArchSexHash, mainType + u';' + subType, index, kHashOrder))
        sex = t.ArchSexRows[index - 1][2];
}

// The first two sheets go into FrequencyTable[0] and [1]. A workbook with only one sheet leaves
// [1] empty. Returns 0 for an invalid index or a missing or damaged file, the latter being
// reported.
int ReferenceWorkbooks::LoadFrequencies(const QString& path) {
    if (ThesaurusIndex < 1 || ThesaurusIndex > kMaxThesauri) return 0;
    xls::Workbook book;
    if (!loadReported(book, path, false)) return 0;
    ThesaurusTables& t = current();
    for (int sheet = 0; sheet < 2; ++sheet)
        t.FrequencyTable[std::size_t(sheet)] =
            sheet < book.sheetCount() ? readTriples(book.sheet(sheet), kMaxTypology) : QList<TextTriple>();
    return 1;
}

// Returns 1 on every path; failures appear only as messages. Tables are reset and SitesXlsFile is
// replaced before loading, so a failed load leaves no old sites behind.
int ReferenceWorkbooks::LoadSitesDatabase() {
    const QString dir = settings_.GetSitesDir();
    const QString path = dir + kSitesFile;
    Sites.clear();
    SitesOrder.clear();
    SitesCount = 0;
    sitesUnreadable_ = false;
    SitesXlsFile = xls::Workbook::createEmpty(QStringLiteral("Sites"));

    if (!files::existsFile(path)) {
        // The first run starts from the shipped sites; an existing workbook is never replaced.
        const QString shipped =
            files::withTrailingSep(settings_.ParamsDir) + QStringLiteral("Sites") + files::sep() + kSitesFile;
        if (files::existsFile(shipped)) files::copyFile(shipped, path, false);
    }
    if (!files::existsFile(path)) {
        messages_->MessageDlg(path + QStringLiteral(" not found"), MsgDlgType::Error, mbOK);
        return 1;
    }
    xls::Workbook book;
    QString failure;
    // Unlike the exact-path checks above, loadBook resolves letter case. Failing here marks the
    // file unreadable, and SaveSitesDatabase then refuses to overwrite it.
    if (loadBook(book, path, &failure) != Loaded::Ok) {
        sitesUnreadable_ = true;
        messages_->MessageDlg(failure, MsgDlgType::Error, mbOK);
        return 1;
    }
    SitesXlsFile = std::move(book);
    const xls::Sheet& s = SitesXlsFile.sheet(0);
    // Row 1 is the heading, so 11 rows give 10 sites. An empty sheet gives max(0, -1) = 0.
    SitesCount = std::max(0, s.rowCount() - 1);
    for (int i = 1; i <= SitesCount; ++i) {
        Site site;
        // Sheet columns 1..10 go into site[1..10]; site[0] stays unused.
        for (int k = 1; k <= 10; ++k)
            site[std::size_t(k)] = cell(s, i + 1, k);
        Sites.push_back(site);
        SitesOrder.push_back(i);
    }
    mask_->ShowSitesCount(SitesCount);
    return 1;
}

// Only the name (site[6]) is checked for duplicates. Returns 0 for a duplicate name, a full sheet
// or a missing sheet, and 1 once the site is added to both the tables and the sheet.
int ReferenceWorkbooks::AddNewSite(const QString& code, const QString& region, const QString& name) {
    for (const Site& site : Sites)
        if (site[6] == name) return 0;
    // With the heading, the sheet will hold SitesCount + 1 rows. The site is refused once that
    // count would reach xls::kMaxRows.
    if (SitesCount + 1 >= xls::kMaxRows) return 0;
    // Without a loaded sites workbook the site could never be saved; refuse before any table changes.
    if (SitesXlsFile.sheetCount() == 0) return 0;
    Site site;
    site[3] = code;
    site[4] = region;
    site[6] = name;
    Sites.push_back(site);
    ++SitesCount;
    SitesOrder.push_back(SitesCount);
    xls::Sheet& s = SitesXlsFile.sheet(0);
    const int row = SitesCount; // 0-based: the row after the last site
    // 0-based columns 2, 3 and 5 are 1-based columns 3, 4 and 6. They match site[3], site[4] and
    // site[6], so LoadSitesDatabase reads the values back into the same places.
    s.setText(row, 2, code);
    s.setText(row, 3, region);
    s.setText(row, 5, name);
    return 1;
}

// Saves to SitesDatabasePath. A failed save is reported and returns false.
bool ReferenceWorkbooks::SaveSitesDatabase() {
    const QString path = SitesDatabasePath();
    // After a failed read, SitesXlsFile holds only the empty workbook set at load time. Refusing
    // here keeps it from replacing the file that could not be read.
    if (sitesUnreadable_) {
        messages_->MessageDlg(
            QStringLiteral("The sites workbook \"%1\" could not be read; it is not overwritten.").arg(path),
            MsgDlgType::Error, mbOK);
        return false;
    }
    const xls::Result r = SitesXlsFile.save(path);
    if (!r) {
        messages_->MessageDlg(r.error.message, MsgDlgType::Error, mbOK);
        return false;
    }
    return true;
}
