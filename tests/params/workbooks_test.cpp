// Tests of the built Params workbooks, read back by an independent reader (python3-xlrd): their
// sheets and cells match the sources, and their content holds what the program relies on.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "params/sources.h"

namespace {

// Reads every Params workbook named in the source manifest back through one python3-xlrd dump,
// then checks them two ways: cell for cell against the tab-separated sources they were built from,
// and against the content rules other code relies on, such as field mapping rows, culture groups,
// thesaurus blocks, country codes, site coordinates and analyzer settings. SetUpTestSuite runs
// once and fills the shared books_, manifest_ and setupError_. Each test then fetches a workbook
// by its path relative to the Params folder through book() or sheet(). Sheet turns xlrd's cells
// into the texts the program sees, and walkThesaurus replays the program's block-by-block reading
// of a thesaurus sheet.
const QString kParamsDir = QStringLiteral(QE_ROOT_DIR "/Params");
const QString kSourceDir = QStringLiteral(QE_SOURCE_DIR "/params");

// One sheet as xlrd reads it.
struct Sheet {
    QString name;
    // Each row is an array of cells, and each cell is an array whose first item is xlrd's kind
    // ("s", "n" or "b" here) and whose second is its value; rows may differ in length.
    QJsonArray rows;

    int rowCount() const { return static_cast<int>(rows.size()); }
    // A row past the end has no columns, so loops bounded by colCount end at once instead of
    // reading out of range.
    int colCount(int r) const { return r < rowCount() ? static_cast<int>(rows[r].toArray().size()) : 0; }
    // A row or column out of range gives an empty array, which kind() turns into an empty string,
    // the same as a blank cell.
    QJsonArray cell(int r, int c) const {
        if (r >= rowCount()) return {};
        const QJsonArray row = rows[r].toArray();
        return c < row.size() ? row[c].toArray() : QJsonArray();
    }
    QString kind(int r, int c) const { return cell(r, c).isEmpty() ? QString() : cell(r, c)[0].toString(); }
    bool isNumber(int r, int c) const { return kind(r, c) == u"n"; }
    double number(int r, int c) const { return cell(r, c)[1].toDouble(); }
    // The text the program sees: a whole number shows without decimals, as in the General format.
    QString text(int r, int c) const {
        const QString k = kind(r, c);
        if (k == u"s") return cell(r, c)[1].toString();
        // Fifteen significant digits keep whole numbers bare and hide binary noise: 42.0 shows as
        // "42" and 0.25 as "0.25".
        if (k == u"n") return QString::number(number(r, c), 'g', 15);
        if (k == u"b") return cell(r, c)[1].toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // Any other kind, including a missing cell, reads as empty text.
        return {};
    }
    QStringList rowTexts(int r) const {
        QStringList out;
        for (int c = 0; c < colCount(r); ++c)
            out.append(text(r, c));
        // Trailing blanks are dropped, so a row's length counts only up to its last filled cell:
        // cells "a", "", "b", "", "" give ["a", "", "b"], and a blank row gives an empty list.
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
};

// One workbook from the dump: error holds xlrd's complaint, or is empty when the workbook opened,
// and sheets keeps the workbook's sheet order.
struct Book {
    QString error;
    QList<Sheet> sheets;
    QStringList names() const {
        QStringList out;
        for (const Sheet& s : sheets)
            out.append(s.name);
        return out;
    }
};

// Every built workbook, dumped by one run of xlrd.
class ParamsWorkbooks : public ::testing::Test {
protected:
    // Runs once for the whole suite, so Python starts a single time for all workbooks. A failure
    // is stored in setupError_ instead of being asserted here, and SetUp then fails each test with
    // that text.
    static void SetUpTestSuite() {
        params::SourceError error;
        if (!params::readManifest(kSourceDir + "/workbooks.tsv", manifest_, error)) {
            setupError_ = error.text();
            return;
        }
        // The script gets the path of every manifest workbook as an argument and prints one JSON
        // object keyed by those paths.
        QStringList args = {QStringLiteral(QE_TEST_DATA_DIR "/dump_workbooks.py")};
        for (const params::WorkbookSpec& spec : manifest_)
            args.append(kParamsDir + "/" + spec.workbook);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), args);
        // A run that takes longer than 60 seconds or exits non-zero counts as failed, and its
        // standard error becomes the reason.
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            setupError_ =
                QStringLiteral("xlrd dump failed: ") + QString::fromUtf8(python.readAllStandardError());
            return;
        }
        // Output that is not a JSON object parses to an empty object, which leaves books_ empty,
        // so every lookup then reports "not built".
        const QJsonObject all = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const QJsonObject obj = it.value().toObject();
            Book book;
            book.error = obj.value("error").toString();
            for (const QJsonValue& s : obj.value("sheets").toArray())
                book.sheets.append(
                    Sheet{s.toObject().value("name").toString(), s.toObject().value("rows").toArray()});
            // The keys are the absolute paths passed in. Storing them relative to kParamsDir lets
            // tests look books up by the manifest's names, such as "QuillanorEntry.Age.xls".
            books_.insert(QDir(kParamsDir).relativeFilePath(it.key()), book);
        }
    }
    // Stops each test early when the suite setup failed, so no test reads an empty or partial
    // books_.
    void SetUp() override { ASSERT_TRUE(setupError_.isEmpty()) << setupError_.toStdString(); }

    // A workbook absent from the dump comes back as a static Book with the error "not built" and
    // no sheets, so callers can test sheets.isEmpty() instead of checking whether it exists.
    static const Book& book(const QString& relPath) {
        static const Book none{QStringLiteral("not built"), {}};
        auto it = books_.constFind(relPath);
        return it == books_.constEnd() ? none : *it;
    }
    // A missing workbook or sheet index gives an empty Sheet with zero rows, on which every cell
    // reads as empty.
    static const Sheet& sheet(const QString& relPath, int index = 0) {
        static const Sheet none;
        const Book& b = book(relPath);
        return index < b.sheets.size() ? b.sheets[index] : none;
    }

    // Shared by every test of the suite and filled only in SetUpTestSuite.
    static inline QHash<QString, Book> books_;
    static inline QList<params::WorkbookSpec> manifest_;
    static inline QString setupError_;
};

// The table rows of a sheet (row 1 is a header and is never read by the program).
QList<QStringList> dataRows(const Sheet& s) {
    QList<QStringList> out;
    for (int r = 1; r < s.rowCount(); ++r)
        out.append(s.rowTexts(r));
    return out;
}

// One culture group's thesaurus, read the way the program walks it.
struct Thesaurus {
    // Each entry is main type, subtype and material, in the order the tree lists them.
    QList<std::array<QString, 3>> typology;
    QHash<QString, QStringList> lists; // "ArchSex", "AnthSex", "Prefix", "SiteType"
    // Every column-1 text read as a heading, in order, including one that caused a fault.
    QStringList headingsSeen;
    // Empty when the walk succeeded. Otherwise it holds the reason, and the other fields hold what
    // was read before the fault.
    QString fault;
};

// Walks the thesaurus sheet block by block as the program does, but records a fault instead of
// looping where the program would: a heading it does not know, or a broken tree.
Thesaurus walkThesaurus(const Sheet& s) {
    Thesaurus t;
    const int last = s.rowCount(); // 1-based last row
    // Takes the sheet's 1-based row and column, as the walk is written, and shifts them to Sheet's
    // 0-based indices.
    auto cell = [&](int r, int c) { return s.text(r - 1, c - 1); };
    // Row 1 is the header, so the first heading sits in row 2, column 1.
    int r = 2;
    int guard = 0;
    while (r <= last) {
        // Caps the walk at 100 blocks; a sheet with more is reported as a fault instead of being
        // read on.
        if (++guard > 100) {
            t.fault = "the walk does not end";
            return t;
        }
        const QString heading = cell(r, 1);
        t.headingsSeen.append(heading);
        if (heading == u"Typologie") {
            QString main, sub;
            int c = 2;
            int lastC = 0;
            // The tree starts one row below its heading, in column 2, and moves down one row with
            // every cell it reads.
            for (r = r + 1; r <= last;) {
                const QString v = cell(r, c);
                // A main type must be followed by a subtype, a subtype by a material.
                if (v.isEmpty()) {
                    t.fault = QStringLiteral("empty tree cell at row %1, column %2").arg(r).arg(c);
                    return t;
                }
                if (c == 2)
                    main = v;
                else if (c == 3)
                    sub = v;
                else
                    t.typology.append({main, sub, v});
                lastC = c;
                r += 1;
                // Main types and subtypes step one column right on the next row. For example,
                // Vessel in row 3 column 2, Pot in row 4 column 3 and Clay in row 5 column 4 yield
                // the entry Vessel;Pot;Clay.
                if (c < 4) {
                    c += 1;
                    continue;
                }
                // A sheet that ends right after a material closes the tree normally.
                if (r > last) break;
                // After a material, the next row decides the level by its deepest filled column:
                // column 4 is another material under the same subtype, column 3 a new subtype, and
                // column 2 a new main type.
                if (!cell(r, 4).isEmpty())
                    c = 4;
                else if (!cell(r, 3).isEmpty())
                    c = 3;
                else if (!cell(r, 2).isEmpty())
                    c = 2;
                else
                    break; // (r, 1) holds the next heading
            }
            // Ending on a main type or a subtype is a fault. So is a tree with no rows at all,
            // because lastC then stays 0.
            if (lastC != 4) {
                t.fault = "the typology ends without a material";
                return t;
            }
        } else if (heading == u"ArchSex" || heading == u"AnthSex" || heading == u"Prefix" ||
                   heading == u"SiteType") {
            // operator[] creates the list on first use, so a heading that appears twice appends to
            // one list, while headingsSeen records both occurrences.
            QStringList& list = t.lists[heading];
            for (r = r + 1; r <= last; ++r) {
                const QString v = cell(r, 2);
                // A list ends at its first blank column-2 cell, and r is left on that row, which
                // the outer loop then reads as the next heading.
                if (v.isEmpty()) break;
                list.append(v);
            }
        } else {
            // Any other column-1 text is a fault, including an empty cell from a blank row between
            // blocks.
            t.fault = QStringLiteral("row %1 holds \"%2\" where a heading belongs").arg(r).arg(heading);
            return t;
        }
    }
    return t;
}

// Collects the distinct group names from column 3 of the mapping rows, in first-seen order; rows
// shorter than three cells are skipped.
QStringList cultureGroups(const Sheet& mappings) {
    QStringList groups;
    for (const QStringList& row : dataRows(mappings)) {
        if (row.size() > 2 && !groups.contains(row[2])) groups.append(row[2]);
    }
    return groups;
}

// The five block headings, each of which a thesaurus must hold exactly once.
const char* const kThesaurusHeadings[] = {"Typologie", "ArchSex", "AnthSex", "Prefix", "SiteType"};

} // namespace

// Each workbook reads in xlrd with the manifest's sheets, and every cell is the source's cell with
// the source's type: numbers as numbers, everything else as text.
TEST_F(ParamsWorkbooks, EveryWorkbookHoldsItsSourcesCellForCell) {
    // Workbooks are checked in manifest order, and each one's failures carry its name through
    // SCOPED_TRACE.
    for (const params::WorkbookSpec& spec : manifest_) {
        SCOPED_TRACE(spec.workbook.toStdString());
        const Book& b = book(spec.workbook);
        // A workbook xlrd could not open, or one absent from the dump ("not built"), ends the test
        // with that reason.
        ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();
        QStringList expectedNames;
        for (const params::SheetSpec& s : spec.sheets)
            expectedNames.append(s.sheet);
        // Sheet names must match the manifest exactly and in order, so index i below pairs each
        // sheet with its source.
        ASSERT_EQ(b.names(), expectedNames);
        for (int i = 0; i < spec.sheets.size(); ++i) {
            params::Table table;
            params::SourceError error;
            ASSERT_TRUE(params::readTable(kSourceDir + "/sources/" + spec.sheets[i].source, table, error));
            // Sources marked transpose are flipped before the comparison, because their sheet
            // holds them turned.
            if (spec.sheets[i].transpose) table = params::transpose(table);
            const Sheet& s = b.sheets[i];
            ASSERT_EQ(s.rowCount(), table.size()) << s.name.toStdString();
            for (int r = 0; r < table.size(); ++r) {
                // Columns run to the wider of the source row and the sheet row, so surplus cells
                // on either side are checked against an empty source cell.
                for (int c = 0; c < std::max<int>(table[r].size(), s.colCount(r)); ++c) {
                    const params::SourceCell want =
                        params::parseCell(c < table[r].size() ? table[r][c] : QString());
                    SCOPED_TRACE(QStringLiteral("%1 row %2 column %3")
                                     .arg(s.name)
                                     .arg(r + 1)
                                     .arg(c + 1)
                                     .toStdString());
                    switch (want.kind) {
                    case params::SourceCell::Kind::Empty:
                        EXPECT_EQ(s.kind(r, c), QString());
                        break;
                    case params::SourceCell::Kind::Text:
                        // An empty text cell must read back as blank, not as a string cell holding
                        // no text.
                        EXPECT_EQ(s.kind(r, c), want.text.isEmpty() ? QString() : QStringLiteral("s"));
                        EXPECT_EQ(s.text(r, c), want.text);
                        break;
                    case params::SourceCell::Kind::Integer:
                        EXPECT_TRUE(s.isNumber(r, c));
                        // Integers are compared exactly as doubles, while decimals are compared
                        // within a few ULPs through EXPECT_DOUBLE_EQ.
                        EXPECT_EQ(s.number(r, c), static_cast<double>(want.integer));
                        break;
                    case params::SourceCell::Kind::Decimal:
                        EXPECT_TRUE(s.isNumber(r, c));
                        EXPECT_DOUBLE_EQ(s.number(r, c), want.decimal);
                        break;
                    }
                }
            }
        }
    }
}

// The header template: one header row over the 89 columns, the same over the orphan list, and
// the six index titles; its column names are the field mapping's display names.
TEST_F(ParamsWorkbooks, HeaderTemplateMatchesTheFieldMapping) {
    const Book& header = book("QuillanorEntry.Header.xls");
    ASSERT_EQ(header.names(), QStringList({"Data", "Indices", "OrphanImages"}));
    const Sheet& data = header.sheets[0];
    // The Data sheet holds only its header row, and so must OrphanImages below.
    ASSERT_EQ(data.rowCount(), 1);
    const QStringList columns = data.rowTexts(0);
    ASSERT_EQ(columns.size(), 89);
    EXPECT_FALSE(columns.contains(QString()));
    EXPECT_EQ(header.sheets[2].rowTexts(0), columns);
    EXPECT_EQ(header.sheets[2].rowCount(), 1);
    EXPECT_EQ(header.sheets[1].rowTexts(0), QStringList({"Bearbeiter", "Quote", "QuoteByComplex",
                                                         "QuoteByComplex_TA", "Complex", "DateTime"}));

    const Sheet& mapping = sheet("QuillanorEntry.Fields_Mappings.xls");
    ASSERT_GE(mapping.rowCount(), 8);
    // Row 3 of the field mapping, after its label column, holds the display names, so the template
    // must equal it column for column.
    EXPECT_EQ(mapping.rowTexts(2).mid(1), columns);
    EXPECT_EQ(columns[0], "Culture");
    // Indices are 0-based, so columns[34] is the 35th column, which matches field 35 of the
    // mapping.
    EXPECT_EQ(columns[34], "Running number");
    EXPECT_EQ(columns[52], "Quote");
    // The joining tool writes each row's source file name into the 71st column.
    EXPECT_EQ(columns[70], "Source workbook");
}

// Mapping rows as read here, 0-based: 0 keys, 2 display names, 3 mask indices, 4 required flags, 5
// types, 6 lengths and 7 name-use flags; row 1 is checked only for its label.
TEST_F(ParamsWorkbooks, FieldMappingDescribesEveryColumnAsTheMaskNeeds) {
    const Sheet& m = sheet("QuillanorEntry.Fields_Mappings.xls");
    ASSERT_EQ(m.rowCount(), 8);
    for (int r = 0; r < 8; ++r) {
        EXPECT_FALSE(m.text(r, 0).isEmpty()) << "label of row " << r + 1;
        // Column 0 is the row label and columns 1 to 89 are the fields, so field f sits in column
        // f and no row may be wider than 90.
        EXPECT_LE(m.colCount(r), 90);
    }
    QSet<QString> keys;
    QHash<int, int> fieldOfMaskIndex;
    for (int f = 1; f <= 89; ++f) {
        SCOPED_TRACE(f);
        const QString key = m.text(0, f);
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_]+$").match(key).hasMatch()) << key.toStdString();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        EXPECT_FALSE(m.text(2, f).isEmpty());
        ASSERT_TRUE(m.isNumber(3, f));
        // Mask index 0 means the field has no mask control. Each nonzero index must belong to only
        // one field.
        const int mask = static_cast<int>(m.number(3, f));
        EXPECT_TRUE(mask >= 0 && mask <= 100);
        if (mask != 0) {
            EXPECT_FALSE(fieldOfMaskIndex.contains(mask)) << "mask index " << mask << " used twice";
            fieldOfMaskIndex.insert(mask, f);
        }
        EXPECT_TRUE(QStringList({"y", "y/n", "n"}).contains(m.text(4, f)));
        EXPECT_TRUE(QStringList({"#", "Int", "Char", "Text", "Thes", "Date", "Time"}).contains(m.text(5, f)));
        ASSERT_TRUE(m.isNumber(6, f));
        EXPECT_GE(m.number(6, f), 0);
        EXPECT_TRUE(QStringList({"y", "n"}).contains(m.text(7, f)));
    }
    // The mask controls that edit record fields, by mask index, and the fields they must edit.
    const QHash<int, int> controls = {
        {1, 1},   {2, 35},  {3, 26},  {4, 27},  {5, 28},  {6, 37},  {7, 39},  {8, 29},  {9, 30},  {10, 31},
        {11, 32}, {12, 46}, {13, 40}, {14, 41}, {15, 42}, {16, 43}, {17, 44}, {18, 36}, {19, 51}, {20, 4},
        {21, 5},  {22, 45}, {23, 53}, {24, 54}, {28, 47}, {29, 48}, {32, 55}, {33, 38}, {34, 25}, {49, 49},
    };
    // The two maps must be equal, so a test failure here can come from a field gaining or losing a
    // mask index, or from one moving to another index.
    EXPECT_EQ(fieldOfMaskIndex, controls);
    auto field = [&](int row, int f) { return m.text(row, f); };
    // Numbers the program pads, counts or writes as number cells.
    for (int f : {29, 35, 36, 37, 40, 43, 55})
        EXPECT_EQ(field(5, f), "#") << "field " << f;
    // Fields that become folder or file names.
    for (int f : {1, 26, 28, 29, 30, 37, 38, 39, 40, 41, 43, 44, 53, 54, 55})
        EXPECT_EQ(field(7, f), "y") << "field " << f;
    // Sex fields take "$" at graves; the mask's fixed fields are required.
    EXPECT_EQ(field(4, 31), "y/n");
    EXPECT_EQ(field(4, 32), "y/n");
    for (int f : {1, 4, 25, 26, 28, 36, 37, 40, 53, 54})
        EXPECT_EQ(field(4, f), "y") << "field " << f;
    EXPECT_EQ(field(5, 56), "Date");
    EXPECT_EQ(field(5, 57), "Time");
    // The orphan search reads the plate prefix as one character.
    EXPECT_EQ(m.number(6, 39), 1);
}

// Each mapping row gives a culture name in column 1, its group in column 3, and in column 4 the
// Cultures folder that holds its frequencies.
TEST_F(ParamsWorkbooks, CultureMappingsLeadToCompleteCultureGroups) {
    const Sheet& mappings = sheet("QuillanorEntry.Culture_Mappings.xls");
    const QList<QStringList> rows = dataRows(mappings);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_LE(rows.size(), 500);
    QSet<QString> names;
    for (const QStringList& row : rows) {
        ASSERT_GE(row.size(), 4);
        EXPECT_FALSE(names.contains(row[0])) << row[0].toStdString();
        names.insert(row[0]);
    }
    // The mask's default culture, and the group that unknown cultures fall back to as group 1.
    EXPECT_TRUE(names.contains("Awaren"));
    EXPECT_EQ(rows[0][2], "Urgeschichte");
    const QStringList groups = cultureGroups(mappings);
    EXPECT_LE(groups.size(), 10);
    EXPECT_EQ(groups.size(), 2);
    for (const QStringList& row : rows) {
        const QString group = row[2];
        // book() returns no sheets for a workbook missing from the dump, so each of these checks
        // fails for a group or folder that was not built.
        EXPECT_FALSE(
            book("Cultures/" + group + "/" + group + ".QuillanorEntry.Thesaurus.xls").sheets.isEmpty())
            << group.toStdString();
        EXPECT_FALSE(book("Cultures/" + group + "/QuillanorEntry.ArchSex.xls").sheets.isEmpty());
        EXPECT_EQ(book("Cultures/" + row[3] + "/QuillanorEntry.Frequencies.xls").sheets.size(), 2)
            << row[3].toStdString();
    }
}

// Each thesaurus walks through all five blocks without a fault, and its companions (sex by type,
// frequencies) name only what its typology holds.
TEST_F(ParamsWorkbooks, ThesauriWalkThroughEveryHeading) {
    // Groups come from the culture mapping, so a thesaurus that no mapping row names is not
    // walked.
    const QStringList groups = cultureGroups(sheet("QuillanorEntry.Culture_Mappings.xls"));
    ASSERT_FALSE(groups.isEmpty());
    for (const QString& group : groups) {
        SCOPED_TRACE(group.toStdString());
        const QString dir = "Cultures/" + group + "/";
        const Book& thesaurusBook = book(dir + group + ".QuillanorEntry.Thesaurus.xls");
        ASSERT_EQ(thesaurusBook.sheets.size(), 1);
        const Thesaurus t = walkThesaurus(thesaurusBook.sheets[0]);
        ASSERT_TRUE(t.fault.isEmpty()) << t.fault.toStdString();
        for (const char* heading : kThesaurusHeadings)
            EXPECT_EQ(t.headingsSeen.count(heading), 1) << heading;
        EXPECT_EQ(t.headingsSeen.first(), "Typologie");
        EXPECT_FALSE(t.typology.isEmpty());
        EXPECT_LE(t.typology.size(), 1000);
        EXPECT_LE(t.lists["ArchSex"].size(), 100);
        EXPECT_LE(t.lists["AnthSex"].size(), 100);
        EXPECT_LE(t.lists["Prefix"].size(), 20);
        EXPECT_LE(t.lists["SiteType"].size(), 20);
        for (const char* list : {"ArchSex", "AnthSex", "Prefix", "SiteType"})
            EXPECT_FALSE(t.lists[list].isEmpty()) << list;
        // The orphan search reads a prefix back as the first character of a plate name.
        for (const QString& prefix : t.lists["Prefix"])
            EXPECT_EQ(prefix.size(), 1) << prefix.toStdString();
        // The site types that open the sex and age fields in the English mask.
        for (const char* grave : {"Cemetery", "Single grave", "Mounds"})
            EXPECT_TRUE(t.lists["SiteType"].contains(grave)) << grave;

        // pairs holds main;sub keys and entries holds full main;sub;material keys, for lookups
        // from the companion sheets.
        QSet<QString> pairs, entries;
        for (const auto& e : t.typology) {
            pairs.insert(e[0] + ";" + e[1]);
            entries.insert(e[0] + ";" + e[1] + ";" + e[2]);
        }
        const QList<QStringList> sexRows = dataRows(sheet(dir + "QuillanorEntry.ArchSex.xls"));
        EXPECT_LE(sexRows.size(), 100);
        QSet<QString> sexKeys;
        for (const QStringList& row : sexRows) {
            // Each sex row is main type, subtype and sex value, with nothing after them.
            ASSERT_EQ(row.size(), 3);
            const QString key = row[0] + ";" + row[1];
            EXPECT_TRUE(pairs.contains(key)) << key.toStdString();
            EXPECT_FALSE(sexKeys.contains(key)) << key.toStdString();
            sexKeys.insert(key);
            EXPECT_TRUE(t.lists["ArchSex"].contains(row[2])) << row[2].toStdString();
        }

        const Book& freq = book(dir + "QuillanorEntry.Frequencies.xls");
        ASSERT_EQ(freq.sheets.size(), 2);
        QSet<QString> mainsWithProposal, pairsWithProposal;
        for (int s = 0; s < 2; ++s) {
            const QList<QStringList> rows = dataRows(freq.sheets[s]);
            EXPECT_LE(rows.size(), 1000);
            for (const QStringList& row : rows) {
                ASSERT_EQ(row.size(), 3);
                // Every proposal must be a complete typology entry. Sheet 0 records its main type
                // and sheet 1 its main;sub pair.
                EXPECT_TRUE(entries.contains(row.join(';'))) << row.join(';').toStdString();
                (s == 0 ? mainsWithProposal : pairsWithProposal)
                    .insert(s == 0 ? row[0] : row[0] + ";" + row[1]);
            }
        }
        // The mask's first subtype comes from the first proposal: it belongs to the first main type.
        EXPECT_EQ(freq.sheets[0].text(1, 0), t.typology.first()[0]);
        // In turn, every main type and every main;sub pair of the typology needs at least one
        // proposal.
        for (const auto& e : t.typology) {
            EXPECT_TRUE(mainsWithProposal.contains(e[0])) << e[0].toStdString();
            EXPECT_TRUE(pairsWithProposal.contains(e[0] + ";" + e[1])) << e[1].toStdString();
        }
    }
}

TEST_F(ParamsWorkbooks, AgesAndCountriesAreUsableTables) {
    // Age rows are a group name, optionally followed by the lowest and highest age.
    const QList<QStringList> ages = dataRows(sheet("QuillanorEntry.Age.xls"));
    EXPECT_LE(ages.size(), 30);
    QStringList groups;
    for (const QStringList& row : ages) {
        ASSERT_FALSE(row.isEmpty());
        EXPECT_FALSE(groups.contains(row[0]));
        groups.append(row[0]);
        if (row.size() == 3) {
            // toInt turns non-numeric text into 0. For example, ages 20 and 40 pass, while 40 and
            // 20 fail.
            EXPECT_LE(row[1].toInt(), row[2].toInt()) << row[0].toStdString();
        } else {
            // Trailing blanks are trimmed, so a name with only a lowest age has two cells and
            // fails here.
            EXPECT_EQ(row.size(), 1) << "an age group has both ages or none: " << row[0].toStdString();
        }
    }
    for (const char* group : {"infans I", "infans II", "juvenile", "adult", "mature", "senile"})
        EXPECT_TRUE(groups.contains(group)) << group;

    const QList<QStringList> countries = dataRows(sheet("QuillanorEntry.Countries.xls"));
    EXPECT_LE(countries.size(), 500);
    QSet<QString> codes;
    for (const QStringList& row : countries) {
        ASSERT_EQ(row.size(), 2);
        EXPECT_TRUE(QRegularExpression("^[A-Z]{2}$").match(row[0]).hasMatch()) << row[0].toStdString();
        EXPECT_FALSE(codes.contains(row[0])) << row[0].toStdString();
        codes.insert(row[0]);
    }
    for (const char* code : {"AT", "DE", "CZ", "SK", "HU", "CH", "FR", "IT", "PL", "SI"})
        EXPECT_TRUE(codes.contains(code)) << code;
}

TEST_F(ParamsWorkbooks, SitesHaveUniqueNamesKnownCountriesAndCoordinates) {
    // Columns read below, 0-based: 2 country code, 3 a required text, 5 site name, 6 latitude, 7
    // longitude, 8 site type. The header in row 0 must be ten cells wide.
    const Sheet& sites = sheet("Sites/Quillanor.Coordinates.Database.xls");
    EXPECT_EQ(sites.rowTexts(0).size(), 10);
    QSet<QString> codes;
    for (const QStringList& row : dataRows(sheet("QuillanorEntry.Countries.xls")))
        codes.insert(row[0]);
    QSet<QString> siteTypes;
    // Site types are pooled from every group's thesaurus, so a site may use a type known to any
    // group.
    for (const QString& group : cultureGroups(sheet("QuillanorEntry.Culture_Mappings.xls"))) {
        const Thesaurus t =
            walkThesaurus(sheet("Cultures/" + group + "/" + group + ".QuillanorEntry.Thesaurus.xls"));
        for (const QString& type : t.lists["SiteType"])
            siteTypes.insert(type);
    }
    ASSERT_GT(sites.rowCount(), 1);
    QSet<QString> names;
    for (int r = 1; r < sites.rowCount(); ++r) {
        SCOPED_TRACE(r + 1);
        const QString name = sites.text(r, 5);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_TRUE(codes.contains(sites.text(r, 2))) << sites.text(r, 2).toStdString();
        EXPECT_FALSE(sites.text(r, 3).isEmpty());
        ASSERT_TRUE(sites.isNumber(r, 6) && sites.isNumber(r, 7));
        // Latitude must lie within ±90 degrees and longitude within ±180 degrees.
        EXPECT_TRUE(std::abs(sites.number(r, 6)) <= 90 && std::abs(sites.number(r, 7)) <= 180);
        EXPECT_TRUE(siteTypes.contains(sites.text(r, 8))) << sites.text(r, 8).toStdString();
    }
}

// The analyzer template: rows 2 to 26 of column 2 convert by their kind, and the sizes fit together.
TEST_F(ParamsWorkbooks, AnalyzerTemplateRowsConvertByTheirKind) {
    // Rows are numbered 1-based as in the sheet and read with row - 1; the values sit in column 2,
    // which is index 1.
    const Sheet& p = sheet("QuillanorImageAnalyzer.Params.Template.QIA.xls");
    ASSERT_GE(p.rowCount(), 26);
    const QStringList positions = {"All",        "Left",      "Right",      "Above",
                                   "Below",      "LeftAbove", "RightAbove", "LeftBelow",
                                   "RightBelow", "NoLabel",   "RightMiddle"};
    QHash<int, double> value;
    for (int row = 2; row <= 26; ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(p.text(row - 1, 0).isEmpty()) << "caption";
        const QString text = p.text(row - 1, 1);
        // Rows 10, 11, 22, 23 and 24 hold label positions from the list above.
        if (QList<int>({10, 11, 22, 23, 24}).contains(row)) {
            EXPECT_TRUE(positions.contains(text)) << text.toStdString();
        } else if (row == 12) {
            EXPECT_EQ(p.kind(row - 1, 1), "s"); // the reader compares the text "True"/"False"
            EXPECT_TRUE(text == u"True" || text == u"False") << text.toStdString();
        } else {
            // Whole numbers convert under any regional number format, the decimal row included.
            ASSERT_TRUE(p.isNumber(row - 1, 1));
            EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(text).hasMatch()) << text.toStdString();
            // value is keyed by the 1-based sheet row for the checks below.
            value.insert(row, p.number(row - 1, 1));
        }
    }
    // Index 21 is sheet row 22, one of the position rows.
    EXPECT_NE(p.text(21, 1), "NoLabel"); // linking stays on by default
    EXPECT_LE(value[19], value[18]);     // number characters: XMin <= XMax
    EXPECT_LE(value[21], value[20]);     //                    YMin <= YMax
    EXPECT_LE(value[7], value[6]);       // complex characters
    EXPECT_LE(value[9], value[8]);
    EXPECT_GE(value[13], 2 * value[18]); // two digits side by side still fit a character box
    // Row 14 must be no smaller than the YMax of row 20.
    EXPECT_GE(value[14], value[20]);
    EXPECT_GT(value[16], 0); // joining on
}
