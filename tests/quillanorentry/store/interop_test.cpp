// A job workbook as the store leaves it, read by an independent reader (python3-xlrd).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "store_fixture.h"

using namespace storetest;

namespace {

// Every sheet of the workbook as {name: [[cell values]]}, numbers as numbers.
QJsonObject readWithXlrd(const QString& file) {
    const QString script =
        QStringLiteral("import json, sys, xlrd\n"
                       "book = xlrd.open_workbook(sys.argv[1])\n"
                       "out = {}\n"
                       "for s in book.sheets():\n"
                       "    out[s.name] = [[c.value for c in s.row(r)] for r in range(s.nrows)]\n"
                       "print(json.dumps(out))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST_F(StoreTest, AnIndependentReaderSeesTheRecordsAndIndices) {
    loadShippedMappings();
    const QString file = path("interop.xls");
    writeJob(file, {recordRow({{53, "'Q2"}, {37, "7"}}), recordRow({{53, "'Q1"}, {37, "10"}})}, false);
    ASSERT_TRUE(openJob(file));
    DATASET rec;
    rec.Field[53] = "Q0 Ümlaut";
    rec.Field[37] = "003";
    std::uint32_t n = 2;
    ASSERT_TRUE(store.xls.AppendDataSet(n, rec));
    store.xls.SortAllIndices();
    ASSERT_TRUE(store.xls.SaveExcelFile());

    const QJsonObject book = readWithXlrd(file);
    EXPECT_EQ(book.keys(), QStringList({"Data", "Indices", "OrphanImages"}));
    const QJsonArray data = book["Data"].toArray();
    ASSERT_EQ(data.size(), 4);
    const auto at = [](const QJsonArray& rows, int r, int c) -> QJsonValue {
        return rows[r].toArray().at(c);
    };
    EXPECT_EQ(at(data, 1, 52).toString(), "Q2");
    EXPECT_EQ(at(data, 2, 52).toString(), "Q0 Ümlaut");
    EXPECT_EQ(at(data, 2, 36).toDouble(), 3.0); // "#" field: a number cell
    EXPECT_EQ(at(data, 3, 52).toString(), "Q1");
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(at(data, r, 34).toDouble(), double(r)) << "running number of row " << r;

    const QJsonArray indices = book["Indices"].toArray();
    ASSERT_EQ(indices.size(), 4);
    EXPECT_TRUE(at(indices, 0, 1).toString().startsWith("Quote "));
    const double quoteOrder[] = {2, 3, 1}; // Q0, Q1, Q2
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(at(indices, p, 1).toDouble(), quoteOrder[p - 1]) << "position " << p;
}

} // namespace
