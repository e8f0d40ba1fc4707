// Tests on workbooks that LibreOffice Calc and Gnumeric made and saved as .xls:
// every cell as the program shows it, only true warnings, and a save that keeps
// what the program made.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/xls/workbook.h"

namespace {

QString peerFixture(const QString& name) {
    return QStringLiteral(QE_TEST_DATA_DIR "/fixtures/") + name;
}

xls::Workbook loadPeerFixture(const QString& name) {
    xls::Workbook wb;
    const xls::Result r = wb.load(peerFixture(name));
    EXPECT_TRUE(r.ok) << name.toStdString() << ": " << r.error.message.toStdString();
    return wb;
}

// The program's displayed text of every cell of its file, sheet by sheet (its
// csv export).
QJsonObject shownByTheProgram(const QString& name) {
    QFile f(peerFixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The cells of a sheet compared with rows of texts; where they differ, the
// first few are named.
void expectSameTexts(const xls::Sheet& sheet, const QJsonArray& rows, const QString& what) {
    int differing = 0;
    const int lastRow = std::max(sheet.lastRow(), int(rows.size()) - 1);
    for (int r = 0; r <= lastRow; ++r) {
        const QJsonArray row = r < rows.size() ? rows[r].toArray() : QJsonArray();
        const int lastCol = std::max(sheet.lastCol(), int(row.size()) - 1);
        for (int c = 0; c <= lastCol; ++c) {
            const QString expected = c < row.size() ? row[c].toString() : QString();
            if (sheet.text(r, c) == expected) continue;
            if (++differing <= 5)
                ADD_FAILURE() << what.toStdString() << " cell (" << r << ", " << c << "): \""
                              << sheet.text(r, c).left(60).toStdString() << "\" instead of \""
                              << expected.left(60).toStdString() << "\"";
        }
    }
    EXPECT_EQ(differing, 0) << what.toStdString();
}

const char* const kPeerPrograms[] = {"calc", "gnumeric"};

// The job sheets hold texts in many scripts, long texts split over several
// records, numbers, dates, formula results, an empty row and merged cells; the
// extras rich text, a web address, a formula's text result longer than one
// record, hidden and tall rows under a filter. (The job's sheet of number
// formats is left out: how many digits the General format shows and which minus
// sign are the programs' own.)
TEST(Peers, EveryCellReadsAsTheProgramShowsIt) {
    const struct {
        const char* kind;
        QStringList sheets;
    } workbooks[] = {
        {"job", {"Data", "Indices", "OrphanImages", "Notizen", "Formate"}},
        {"extras", {"Übersicht 2024 – Ελλάδα", "Geschützt"}},
    };
    for (const char* program : kPeerPrograms)
        for (const auto& book : workbooks) {
            const QString name =
                QStringLiteral("%1_%2").arg(QLatin1String(program), QLatin1String(book.kind));
            const xls::Workbook wb = loadPeerFixture(name + ".xls");
            const QJsonObject shown = shownByTheProgram(name + ".json");
            ASSERT_EQ(wb.sheetNames(), book.sheets) << name.toStdString();
            for (const QString& sheet : book.sheets)
                if (sheet != "Formate")
                    expectSameTexts(wb.sheet(wb.sheetIndex(sheet)), shown[sheet].toArray(),
                                    name + '/' + sheet);
        }

    for (const char* program : kPeerPrograms) {
        const xls::Workbook job = loadPeerFixture(QStringLiteral("%1_job.xls").arg(QLatin1String(program)));
        const xls::Sheet& data = job.sheet(0);
        EXPECT_EQ(data.lastRow(), 14) << program;
        EXPECT_EQ(data.text(2, 21).size(), 9300) << program; // the longest text, whole
        EXPECT_EQ(data.mergedCells(), (QList<xls::CellRange>{{6, 6, 21, 22}})) << program;
        EXPECT_GT(data.columnWidth(21), 2 * data.columnWidth(20)) << program;

        const xls::Workbook extras =
            loadPeerFixture(QStringLiteral("%1_extras.xls").arg(QLatin1String(program)));
        EXPECT_EQ(extras.sheet(0).text(1, 2), QString(5000, u'Ж')) << program;
        // (Gnumeric does not take the protection over from the file that the
        // workbook was made of.)
        if (QLatin1String(program) == QLatin1String("calc")) {
            EXPECT_NE(extras.sheet(1).protectionFlags(), 0);
        }
    }
}

// What the programs made loads without a word, and a save leaves nothing out of it.
TEST(Peers, NothingIsLeftOut) {
    for (const char* program : kPeerPrograms)
        for (const char* kind : {"header", "job", "extras", "features"}) {
            const QString name = QStringLiteral("%1_%2.xls").arg(QLatin1String(program), QLatin1String(kind));
            const xls::Workbook wb = loadPeerFixture(name);
            EXPECT_TRUE(wb.warnings().isEmpty())
                << name.toStdString() << ": " << wb.warnings()[0].message.toStdString();
            EXPECT_TRUE(wb.losses().isEmpty())
                << name.toStdString() << ": " << wb.losses().join("; ").toStdString();
        }
}

// What the programs made comes back from our save as it was loaded: every cell
// of every sheet, merged cells, protection and column widths.
TEST(Peers, ASaveKeepsWhatTheProgramMade) {
    for (const char* program : kPeerPrograms)
        for (const char* kind : {"header", "job", "extras", "features"}) {
            const QString name = QStringLiteral("%1_%2.xls").arg(QLatin1String(program), QLatin1String(kind));
            const xls::Workbook loaded = loadPeerFixture(name);
            QByteArray bytes;
            ASSERT_TRUE(loaded.toBytes(bytes).ok) << name.toStdString();
            xls::Workbook again;
            ASSERT_TRUE(again.loadFromBytes(bytes).ok) << name.toStdString();
            EXPECT_TRUE(again.warnings().isEmpty()) << name.toStdString();
            ASSERT_EQ(again.sheetNames(), loaded.sheetNames()) << name.toStdString();
            for (int i = 0; i < loaded.sheetCount(); ++i) {
                const xls::Sheet& a = loaded.sheet(i);
                const xls::Sheet& b = again.sheet(i);
                QJsonArray rows;
                for (int r = 0; r <= a.lastRow(); ++r) {
                    QJsonArray row;
                    for (int c = 0; c <= a.lastCol(); ++c)
                        row.append(a.text(r, c));
                    rows.append(row);
                }
                expectSameTexts(b, rows, name + '/' + a.name());
                EXPECT_EQ(b.mergedCells(), a.mergedCells()) << name.toStdString();
                EXPECT_EQ(b.protectionFlags(), a.protectionFlags()) << name.toStdString();
                for (int c = 0; c < xls::kMaxCols; ++c)
                    ASSERT_EQ(b.columnWidth(c), a.columnWidth(c)) << name.toStdString() << " column " << c;
            }
        }
}

} // namespace
