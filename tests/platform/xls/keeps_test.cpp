// Tests that what users add to a job workbook in LibreOffice Calc or Gnumeric survives our saves:
// every record kept in its place, only the cells we wrote differ, and what names cells moves
// with a row that is inserted or deleted. Read back by python3-xlrd and by its compound-file
// reader with scripts of their own (dump_records.py, dump_features.py).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/xls/container.h"
#include "platform/xls/workbook.h"

namespace {

QString keepsFixture(const QString& name) {
    return QStringLiteral(QE_TEST_DATA_DIR "/fixtures/") + name;
}

QJsonObject python(const char* script, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {keepsFixture(QLatin1String(script)), path});
    EXPECT_TRUE(p.waitForFinished(120000)) << script;
    EXPECT_EQ(p.exitCode(), 0) << script << ": " << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Records that the layer writes from its model: cells, rows, their index, the string table and
// the sheets' places. Every other record must come back as it was.
const std::set<int> kFromTheModel = {0x020B, 0x0200, 0x0208, 0x00D7, 0x0203, 0x027E, 0x00BD,
                                     0x00BE, 0x0201, 0x0205, 0x00FD, 0x0204, 0x00D6, 0x0006,
                                     0x0207, 0x04BC, 0x0221, 0x0236, 0x00FC, 0x00FF, 0x0085};

// The kept records of each substream (globals first) as "code:hex" texts.
QList<QStringList> keptRecords(const QString& path) {
    QList<QStringList> out;
    for (const QJsonValue& sub : python("dump_records.py", path)[QLatin1String("substreams")].toArray()) {
        QStringList records;
        for (const QJsonValue& r : sub.toArray()) {
            const QJsonArray rec = r.toArray();
            if (!kFromTheModel.count(rec[0].toInt()))
                records << QStringLiteral("%1:%2")
                               .arg(rec[0].toInt(), 4, 16, QLatin1Char('0'))
                               .arg(rec[1].toString());
        }
        out << records;
    }
    return out;
}

// Every cell python3-xlrd reads: "sheet,row,col" -> "type:value".
QMap<QString, QString> xlrdCells(const QString& path) {
    QMap<QString, QString> out;
    const QJsonArray sheets = python("dump_xlrd.py", path)[QLatin1String("sheets")].toArray();
    for (int s = 0; s < sheets.size(); ++s)
        for (const QJsonValue& v : sheets[s].toObject()[QLatin1String("cells")].toArray()) {
            const QJsonArray c = v.toArray();
            out[QStringLiteral("%1,%2,%3").arg(s).arg(c[0].toInt()).arg(c[1].toInt())] =
                QStringLiteral("%1:%2").arg(c[2].toInt()).arg(c[3].toVariant().toString());
        }
    return out;
}

QString copyOf(const QTemporaryDir& dir, const QString& name) {
    const QString to = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(keepsFixture(name), to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

const char* const kKeepsPrograms[] = {"calc", "gnumeric"};

// A job edited in the spreadsheet program, then opened, one cell changed, one record appended and
// saved: every record of the file is still there (notes with their boxes, links, the filter with its
// hidden range name, validations, conditional formats, the frozen pane, print settings, names, the
// picture and the chart), formulas stay formulas with their results, and only our cells differ.
TEST(Keeps, WhatASpreadsheetProgramAddedSurvivesASave) {
    for (const char* program : kKeepsPrograms) {
        SCOPED_TRACE(program);
        QTemporaryDir dir;
        const QString name = QStringLiteral("%1_features.xls").arg(QLatin1String(program));
        const QString path = copyOf(dir, name);
        xls::Workbook wb;
        ASSERT_TRUE(wb.load(path).ok);
        EXPECT_TRUE(wb.warnings().isEmpty()) << wb.warnings().value(0).message.toStdString();
        xls::Sheet& data = wb.sheet(0);
        ASSERT_TRUE(data.hasFormula(1, 7));
        data.setText(4, 3, QStringLiteral("geändert"));
        const int appended = data.lastRow() + 1;
        data.setText(appended, 0, QStringLiteral("Bronzezeit"));
        data.setText(appended, 3, QStringLiteral("neuer Fund Ж"));
        data.setInteger(appended, 34, appended);
        const QString saved = dir.filePath(QStringLiteral("saved.xls"));
        ASSERT_TRUE(wb.save(saved).ok);
        EXPECT_TRUE(wb.losses().isEmpty()) << wb.losses().join(u'\n').toStdString();

        const QList<QStringList> before = keptRecords(path), after = keptRecords(saved);
        ASSERT_EQ(after.size(), before.size());
        for (int s = 0; s < before.size(); ++s) {
            EXPECT_EQ(after[s].size(), before[s].size()) << "substream " << s;
            for (int i = 0; i < std::min(before[s].size(), after[s].size()); ++i)
                if (after[s][i] != before[s][i]) {
                    ADD_FAILURE() << "substream " << s << " record " << i << ": "
                                  << after[s][i].left(80).toStdString() << " instead of "
                                  << before[s][i].left(80).toStdString();
                    break;
                }
        }
        // What names cells (and every formula's references) is unchanged.
        EXPECT_EQ(python("dump_features.py", saved), python("dump_features.py", path));

        QMap<QString, QString> expected = xlrdCells(path);
        expected[QStringLiteral("0,4,3")] = QStringLiteral("1:geändert");
        expected[QStringLiteral("0,%1,0").arg(appended)] = QStringLiteral("1:Bronzezeit");
        expected[QStringLiteral("0,%1,3").arg(appended)] = QStringLiteral("1:neuer Fund Ж");
        expected[QStringLiteral("0,%1,34").arg(appended)] = QStringLiteral("2:%1").arg(appended);
        const QMap<QString, QString> cells = xlrdCells(saved);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(cells.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(cells.size(), expected.size());

        // And the layer reads its own file as it read the program's.
        xls::Workbook back;
        ASSERT_TRUE(back.load(saved).ok);
        EXPECT_TRUE(back.warnings().isEmpty());
        EXPECT_TRUE(back.sheet(0).hasFormula(1, 7));
        EXPECT_EQ(back.sheet(0).text(1, 7), wb.sheet(0).text(1, 7));
        EXPECT_EQ(back.sheet(0).text(4, 3), QStringLiteral("geändert"));
    }
}

// Where a row of the data sheet lands after the move; -1 for the deleted row.
struct Move {
    int row;
    int delta;
    int operator()(int r) const {
        if (delta > 0) return r >= row ? r + 1 : r;
        return r == row ? -1 : r > row ? r - 1 : r;
    }
    // A range of rows; false when all its rows were deleted.
    bool range(int& first, int& last) const {
        if (first == 0 && last == 65535) return true;
        if (delta > 0) {
            if (first >= row) ++first;
            if (last >= row) last = std::min(last + 1, 65535);
            return true;
        }
        if (first == row && last == row) return false;
        if (first > row) --first;
        if (last >= row) --last;
        return true;
    }
};

// The references of a token list as they should read after the move (every 3-D reference of
// these workbooks names the data sheet).
QJsonArray movedRefs(const QJsonArray& refs, const Move& m, bool dataSheet) {
    QJsonArray out;
    for (const QJsonValue& v : refs) {
        QJsonArray r = v.toArray();
        const QString kind = r[0].toString();
        if ((kind == QLatin1String("ref") && dataSheet) || kind == QLatin1String("ref3d")) {
            const int at = kind == QLatin1String("ref") ? 1 : 2;
            const int moved = m(r[at].toInt());
            if (moved < 0) {
                out.append(QJsonArray{QStringLiteral("err")});
                continue;
            }
            r[at] = moved;
        } else if ((kind == QLatin1String("area") && dataSheet) || kind == QLatin1String("area3d")) {
            const int at = kind == QLatin1String("area") ? 1 : 2;
            int first = r[at].toInt(), last = r[at + 1].toInt();
            if (!m.range(first, last)) {
                out.append(QJsonArray{QStringLiteral("err")});
                continue;
            }
            r[at] = first, r[at + 1] = last;
        }
        out.append(r);
    }
    return out;
}

// Ranges [first, last, firstCol, lastCol] after the move; those of the deleted row go.
QJsonArray movedRanges(const QJsonArray& ranges, const Move& m) {
    QJsonArray out;
    for (const QJsonValue& v : ranges) {
        QJsonArray r = v.toArray();
        int first = r[0].toInt(), last = r[1].toInt();
        if (!m.range(first, last)) continue;
        r[0] = first, r[1] = last;
        out.append(r);
    }
    return out;
}

// Formulas [row, col, refs] in the order of their cells.
QJsonArray byCell(const QJsonArray& formulas) {
    std::vector<QJsonValue> v(formulas.begin(), formulas.end());
    std::sort(v.begin(), v.end(), [](const QJsonValue& a, const QJsonValue& b) {
        return std::make_pair(a[0].toInt(), a[1].toInt()) < std::make_pair(b[0].toInt(), b[1].toInt());
    });
    QJsonArray out;
    for (const QJsonValue& f : v)
        out.append(f);
    return out;
}

QJsonObject expectedAfter(const QJsonObject& before, const Move& m) {
    QJsonObject out = before;
    QJsonArray names;
    for (const QJsonValue& v : before[QLatin1String("names")].toArray()) {
        QJsonObject n = v.toObject();
        n[QLatin1String("refs")] = movedRefs(n[QLatin1String("refs")].toArray(), m, false);
        names.append(n);
    }
    out[QLatin1String("names")] = names;
    QJsonArray sheets;
    const QJsonArray in = before[QLatin1String("sheets")].toArray();
    for (int s = 0; s < in.size(); ++s) {
        QJsonObject sheet = in[s].toObject();
        const bool data = s == 0;
        QJsonArray formulas;
        for (const QJsonValue& v : sheet[QLatin1String("formulas")].toArray()) {
            QJsonArray f = v.toArray();
            if (data) {
                const int row = m(f[0].toInt());
                if (row < 0) continue;
                f[0] = row;
            }
            f[2] = movedRefs(f[2].toArray(), m, data);
            formulas.append(f);
        }
        sheet[QLatin1String("formulas")] = byCell(formulas);
        QJsonArray charts;
        for (const QJsonValue& v : sheet[QLatin1String("charts")].toArray())
            charts.append(movedRefs(v.toArray(), m, false));
        sheet[QLatin1String("charts")] = charts;
        if (data) {
            QJsonArray notes, links, condfmt, dv;
            for (const QJsonValue& v : sheet[QLatin1String("notes")].toArray()) {
                QJsonArray n = v.toArray();
                if (m(n[0].toInt()) < 0) continue;
                n[0] = m(n[0].toInt());
                notes.append(n);
            }
            links = movedRanges(sheet[QLatin1String("links")].toArray(), m);
            for (const QJsonValue& v : sheet[QLatin1String("condfmt")].toArray()) {
                const QJsonArray r = movedRanges(v.toArray(), m);
                if (!r.isEmpty()) condfmt.append(r);
            }
            for (const QJsonValue& v : sheet[QLatin1String("dv")].toArray()) {
                QJsonObject d = v.toObject();
                d[QLatin1String("ranges")] = movedRanges(d[QLatin1String("ranges")].toArray(), m);
                if (!d[QLatin1String("ranges")].toArray().isEmpty()) dv.append(d);
            }
            QJsonArray anchors;
            for (const QJsonValue& v : sheet[QLatin1String("anchors")].toArray()) {
                QJsonArray a = v.toArray();
                for (int k = 0; k < 2; ++k) {
                    const int r = a[k].toInt();
                    a[k] = m.delta > 0 ? (r >= m.row ? r + 1 : r) : (r > m.row ? r - 1 : r);
                }
                anchors.append(a);
            }
            sheet[QLatin1String("notes")] = notes;
            sheet[QLatin1String("links")] = links;
            sheet[QLatin1String("condfmt")] = condfmt;
            sheet[QLatin1String("dv")] = dv;
            sheet[QLatin1String("anchors")] = anchors;
        }
        sheets.append(sheet);
    }
    out[QLatin1String("sheets")] = sheets;
    return out;
}

QJsonObject sortedFormulas(QJsonObject features) {
    QJsonArray sheets;
    for (const QJsonValue& v : features[QLatin1String("sheets")].toArray()) {
        QJsonObject sheet = v.toObject();
        sheet[QLatin1String("formulas")] = byCell(sheet[QLatin1String("formulas")].toArray());
        sheets.append(sheet);
    }
    features[QLatin1String("sheets")] = sheets;
    return features;
}

// A row inserted or deleted in the data sheet: notes, links, validations, conditional formats,
// drawings' anchors, formulas (shared ones too), names and the chart's range move with the cells;
// what lay on a deleted row goes with it, a deleted note with its box, and the layer says so.
TEST(Keeps, ARowInsertedOrDeletedTakesWhatNamesCellsAlong) {
    struct Case {
        const char* what;
        Move move;
        const char* loss; // a part of what losses() names; empty when nothing is lost
    };
    const Case cases[] = {
        {"insert above the first note", {3, +1}, ""},
        {"insert between notes, inside every range", {8, +1}, ""},
        {"insert below the records, at the sum", {15, +1}, ""},
        {"delete a row with a web link", {5, -1}, "web link on cell W6"},
        {"delete a row with a note", {7, -1}, "note on cell V8 was removed"},
        {"delete the first record", {1, -1}, ""},
    };
    for (const char* program : kKeepsPrograms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + ": " + c.what);
            QTemporaryDir dir;
            const QString path = copyOf(dir, QStringLiteral("%1_features.xls").arg(QLatin1String(program)));
            xls::Workbook wb;
            ASSERT_TRUE(wb.load(path).ok);
            xls::Sheet& data = wb.sheet(0);
            if (c.move.delta > 0)
                data.insertRow(c.move.row);
            else
                data.deleteRow(c.move.row);
            const QString saved = dir.filePath(QStringLiteral("moved.xls"));
            ASSERT_TRUE(wb.save(saved).ok);
            const QString losses = wb.losses().join(u'\n');
            if (*c.loss) {
                EXPECT_TRUE(losses.contains(QLatin1String(c.loss))) << losses.toStdString();
            }
            for (const QString& l : wb.losses())
                EXPECT_TRUE(l.contains(QLatin1String("was removed with its row"))) << l.toStdString();

            QJsonObject expected = expectedAfter(python("dump_features.py", path), c.move);
            QJsonObject got = sortedFormulas(python("dump_features.py", saved));
            if (QLatin1String(c.loss).contains(QLatin1String("note"))) {
                // The note's box went with it: one anchor less, the others moved.
                QJsonArray want = expected[QLatin1String("sheets")][0][QLatin1String("anchors")].toArray();
                const QJsonArray have = got[QLatin1String("sheets")][0][QLatin1String("anchors")].toArray();
                EXPECT_EQ(have.size(), want.size() - 1);
                for (const QJsonValue& a : have)
                    EXPECT_TRUE(want.contains(a)) << QJsonDocument(a.toArray()).toJson().toStdString();
                QJsonObject e0 = expected[QLatin1String("sheets")][0].toObject(),
                            g0 = got[QLatin1String("sheets")][0].toObject();
                e0.remove(QLatin1String("anchors")), g0.remove(QLatin1String("anchors"));
                QJsonArray es = expected[QLatin1String("sheets")].toArray(),
                           gs = got[QLatin1String("sheets")].toArray();
                es[0] = e0, gs[0] = g0;
                expected[QLatin1String("sheets")] = es, got[QLatin1String("sheets")] = gs;
            }
            for (const QString& key : expected.keys())
                if (got[key] != expected[key])
                    ADD_FAILURE() << key.toStdString() << ":\n got "
                                  << QJsonDocument(got[key].toArray())
                                         .toJson(QJsonDocument::Compact)
                                         .left(3000)
                                         .toStdString()
                                  << "\n expected "
                                  << QJsonDocument(expected[key].toArray())
                                         .toJson(QJsonDocument::Compact)
                                         .left(3000)
                                         .toStdString();

            // The cells moved too, as python3-xlrd reads them.
            const QMap<QString, QString> before = xlrdCells(path), after = xlrdCells(saved);
            int compared = 0;
            for (auto it = before.begin(); it != before.end(); ++it) {
                const QStringList k = it.key().split(u',');
                if (k[0] != QLatin1String("0")) {
                    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
                    continue;
                }
                const int row = c.move(k[1].toInt());
                if (row < 0) continue;
                EXPECT_EQ(after.value(QStringLiteral("0,%1,%2").arg(row).arg(k[2])), it.value())
                    << it.key().toStdString();
                ++compared;
            }
            EXPECT_GT(compared, 100);

            xls::Workbook back;
            ASSERT_TRUE(back.load(saved).ok);
            EXPECT_TRUE(back.warnings().isEmpty());
        }
}

// Notes and web links in a writer's short form (the row, or row and column, and no more) and
// damaged records that name cells (short_cell_records.xls): at a row inserted or deleted, each one
// whose row can be read moves with it or goes with the deleted row; one that cannot be placed goes.
// None stays on a row that now holds another record, and the layer names all that went.
TEST(Keeps, ShortOrDamagedRecordsThatNameCellsMoveOrGoAndAreNamed) {
    // The fixture's records that name cells, in order: where their rows lie (-1: one row only),
    // or damaged (first -1), which no move leaves in place.
    struct Named {
        int code;
        int first, last; // byte offsets of the rows
    };
    const Named named[] = {
        {0x01B0, -1, -1}, // a range count past the record
        {0x01B1, -1, -1}, // its rule
        {0x01B0, -1, -1}, // ends inside its bounds
        {0x01B1, -1, -1}, // its rule
        {0x01B8, 0, 2},   // a link of rows only, on row 4
        {0x0800, 2, 4},   // its tip
        {0x01B8, 0, -1},  // a link of its first row only, row 7
        {0x01B8, -1, -1}, // a byte
        {0x01B2, -1, -1}, // the validations' list: it held only the damaged one
        {0x01BE, -1, -1}, // a validation of three bytes
        {0x0868, 27, 29}, // a protected range on row 5
        {0x0868, -1, -1}, // its range count past the record
        {0x001C, 0, -1},  // a note on B3 without its object
        {0x001C, 0, -1},  // a note on B5, row and column only
        {0x001C, 0, -1},  // a note of row 6, its row only
        {0x001C, -1, -1}, // a byte
    };
    struct Case {
        const char* what;
        Move move;
        QStringList losses; // beyond the damaged records, which every move drops
    };
    const Case cases[] = {
        {"saved without a move", {0, 0}, {}},
        {"row 3 deleted", {2, -1}, {"the note on cell B3 was removed with its row"}},
        {"row 4 deleted", {3, -1}, {"a web link on row 4 was removed with its row"}},
        {"row 5 deleted",
         {4, -1},
         {"a protected range was removed with its rows", "the note on cell B5 was removed with its row"}},
        {"row 6 deleted", {5, -1}, {"a note on row 6 was removed with its row"}},
        {"row 7 deleted", {6, -1}, {"a web link on row 7 was removed with its row"}},
        {"a row inserted at row 4", {3, +1}, {}},
    };
    const QString fixture = keepsFixture(QStringLiteral("short_cell_records.xls"));
    auto namedRecords = [&](const QString& path) {
        std::set<int> codes;
        for (const Named& n : named)
            codes.insert(n.code);
        QList<QPair<int, QByteArray>> out;
        const QJsonArray subs = python("dump_records.py", path)[QLatin1String("substreams")].toArray();
        for (const QJsonValue& r : subs.at(1).toArray())
            if (codes.count(r[0].toInt()))
                out.append({r[0].toInt(), QByteArray::fromHex(r[1].toString().toLatin1())});
        return out;
    };
    const auto original = namedRecords(fixture);
    ASSERT_EQ(original.size(), qsizetype(std::size(named)));
    for (std::size_t k = 0; k < std::size(named); ++k)
        ASSERT_EQ(original[qsizetype(k)].first, named[k].code) << k;
    auto row = [](const QByteArray& d, int at) { return quint8(d[at]) | quint8(d[at + 1]) << 8; };
    auto setRow = [](QByteArray& d, int at, int v) { d[at] = char(v & 0xFF), d[at + 1] = char(v >> 8); };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool moves = c.move.delta != 0;
        QTemporaryDir dir;
        xls::Workbook wb;
        ASSERT_TRUE(wb.load(fixture).ok);
        if (c.move.delta > 0)
            wb.sheet(0).insertRow(c.move.row);
        else if (c.move.delta < 0)
            wb.sheet(0).deleteRow(c.move.row);
        const QString saved = dir.filePath(QStringLiteral("moved.xls"));
        ASSERT_TRUE(wb.save(saved).ok);

        QList<QPair<int, QByteArray>> expected;
        for (std::size_t k = 0; k < std::size(named); ++k) {
            const Named& n = named[k];
            QByteArray d = original[qsizetype(k)].second;
            if (moves && n.first < 0) continue;
            if (moves && n.last >= 0) {
                int first = row(d, n.first), last = row(d, n.last);
                if (!c.move.range(first, last)) continue;
                setRow(d, n.first, first), setRow(d, n.last, last);
            } else if (moves) {
                const int to = c.move(row(d, n.first));
                if (to < 0) continue;
                setRow(d, n.first, to);
            }
            expected.append({n.code, d});
        }
        auto texts = [](const QList<QPair<int, QByteArray>>& records) {
            QStringList out;
            for (const auto& [code, data] : records)
                out << QStringLiteral("%1:%2")
                           .arg(code, 4, 16, QLatin1Char('0'))
                           .arg(QString::fromLatin1(data.toHex()));
            return out.join(u' ').toStdString();
        };
        EXPECT_EQ(texts(namedRecords(saved)), texts(expected));

        QStringList losses;
        const QString action = c.move.delta > 0
                                   ? QStringLiteral("a row inserted at row %1").arg(c.move.row + 1)
                                   : QStringLiteral("row %1 deleted").arg(c.move.row + 1);
        if (moves)
            losses
                << QStringLiteral("a damaged conditional format was removed with its rules (%1)").arg(action)
                << QStringLiteral("a damaged web link was removed (%1)").arg(action)
                << QStringLiteral("a data validation that cannot be read was removed (%1)").arg(action)
                << QStringLiteral("a damaged protected range was removed (%1)").arg(action)
                << QStringLiteral("a damaged note was removed (%1)").arg(action);
        losses << c.losses;
        for (QString& l : losses)
            l.prepend(QStringLiteral("sheet \"Daten\": "));
        QStringList have = wb.losses();
        losses.sort(), have.sort();
        EXPECT_EQ(have.join(u'\n').toStdString(), losses.join(u'\n').toStdString());

        // The cells moved with them.
        xls::Workbook back;
        ASSERT_TRUE(back.load(saved).ok);
        for (int r = 1; r < 8; ++r) {
            const int to = moves ? c.move(r) : r;
            if (to >= 0) {
                EXPECT_EQ(back.sheet(0).text(to, 0), QStringLiteral("Satz %1").arg(r));
            }
        }
    }
}

void putKeepsRecord(QByteArray& out, std::uint16_t code, const QByteArray& data) {
    const char head[4] = {char(code & 0xFF), char(code >> 8), char(data.size() & 0xFF),
                          char(data.size() >> 8)};
    out.append(head, 4);
    out.append(data);
}

QByteArray words(std::initializer_list<std::uint16_t> w) {
    QByteArray b;
    for (std::uint16_t v : w)
        b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}

// A chart sheet (and any other sheet that is no worksheet) is written back as it was, in its place
// among the tabs; its name stays taken.
TEST(Keeps, AChartSheetIsWrittenBackAsItWas) {
    QByteArray globals, data, chart;
    putKeepsRecord(globals, 0x0809, words({0x0600, 0x0005, 0, 0, 0, 0, 0, 0}));
    qsizetype bound[3];
    const char* names[] = {"Data", "Chart1", "Notes"};
    const std::uint8_t types[] = {0, 2, 0};
    for (int i = 0; i < 3; ++i) {
        bound[i] = globals.size() + 4;
        putKeepsRecord(globals, 0x0085,
                       words({0, 0}) + char(0) + char(types[i]) + char(std::strlen(names[i])) + char(0) +
                           names[i]);
    }
    putKeepsRecord(globals, 0x000A, {});
    auto sheet = [](QByteArray& out, const QByteArray& text) {
        putKeepsRecord(out, 0x0809, words({0x0600, 0x0010, 0, 0, 0, 0, 0, 0}));
        putKeepsRecord(out, 0x0200, words({0, 0, 1, 0, 0, 1, 0}));
        putKeepsRecord(out, 0x0204, words({0, 0, 15, std::uint16_t(text.size())}) + char(0) + text);
        putKeepsRecord(out, 0x000A, {});
    };
    putKeepsRecord(chart, 0x0809, words({0x0600, 0x0020, 0, 0, 0, 0, 0, 0}));
    putKeepsRecord(chart, 0x1001, words({0}));                                // UNITS
    putKeepsRecord(chart, 0x1002, words({0, 0, 0, 0, 0x0100, 0, 0x0080, 0})); // CHART
    putKeepsRecord(chart, 0x1051,
                   QByteArray::fromHex("0102000000000b003b000001000e0006000600")); // a series' range
    putKeepsRecord(chart, 0x000A, {});
    QByteArray stream = globals;
    QByteArray sheets[3];
    sheet(sheets[0], "eins");
    sheets[1] = chart;
    sheet(sheets[2], "drei");
    for (int i = 0; i < 3; ++i) {
        const qsizetype at = stream.size();
        for (int k = 0; k < 4; ++k)
            stream[bound[i] + k] = char((at >> (8 * k)) & 0xFF);
        stream += sheets[i];
    }
    QByteArray file;
    ASSERT_TRUE(xls::container::writeWorkbookFile(stream, file).ok);
    xls::Workbook wb;
    const xls::Result loaded = wb.loadFromBytes(file);
    ASSERT_TRUE(loaded.ok) << loaded.error.message.toStdString();
    EXPECT_TRUE(wb.losses().isEmpty());
    ASSERT_EQ(wb.sheetNames(), (QStringList{"Data", "Notes"}));
    EXPECT_EQ(wb.sheet(1).text(0, 0), QStringLiteral("drei"));
    EXPECT_FALSE(wb.addSheet(QStringLiteral("chart1")).ok);
    wb.sheet(1).setText(1, 0, QStringLiteral("vier"));

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("chart.xls"));
    ASSERT_TRUE(wb.save(saved).ok);
    const QJsonArray subs = python("dump_records.py", saved)[QLatin1String("substreams")].toArray();
    ASSERT_EQ(subs.size(), 4);
    QStringList kept;
    for (const QJsonValue& r : subs[2].toArray())
        kept << QString::number(r[0].toInt(), 16) + u':' + r[1].toString();
    QStringList made;
    for (qsizetype at = 0; at < chart.size();) {
        const int code = quint8(chart[at]) | quint8(chart[at + 1]) << 8,
                  len = quint8(chart[at + 2]) | quint8(chart[at + 3]) << 8;
        made << QString::number(code, 16) + u':' + QString::fromLatin1(chart.mid(at + 4, len).toHex());
        at += 4 + len;
    }
    EXPECT_EQ(kept, made);
    // python3-xlrd finds the worksheets by their tabs around it.
    const QMap<QString, QString> cells = xlrdCells(saved);
    EXPECT_EQ(cells.value(QStringLiteral("1,1,0")), QStringLiteral("1:vier"));
}

} // namespace
