// Tests of the workbook model: cells, edits, row operations, widths, protection, round trips.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/xls/workbook.h"

namespace {

xls::Workbook roundTrip(const xls::Workbook& wb) {
    QByteArray bytes;
    const xls::Result w = wb.toBytes(bytes);
    EXPECT_TRUE(w.ok) << w.error.message.toStdString();
    xls::Workbook back;
    const xls::Result r = back.loadFromBytes(bytes);
    EXPECT_TRUE(r.ok) << r.error.message.toStdString();
    return back;
}

TEST(Workbook, CellsSurviveARoundTrip) {
    xls::Workbook wb = xls::Workbook::createEmpty(QStringLiteral("Data"));
    xls::Sheet& s = wb.sheet(0);
    s.setText(0, 0, QStringLiteral("Kultur"));
    s.setText(0, 1, QStringLiteral("Grab\u00e4ber \u0416"));
    s.setInteger(1, 0, 7);
    s.setNumber(1, 1, 2.5);
    s.setNumber(1, 2, 123456789.123);
    EXPECT_TRUE(s.setNumberFromText(2, 0, QStringLiteral("42")));
    EXPECT_FALSE(s.setNumberFromText(2, 1, QStringLiteral("7a")));

    const xls::Workbook back = roundTrip(wb);
    const xls::Sheet& b = back.sheet(0);
    EXPECT_EQ(back.sheetNames(), QStringList{QStringLiteral("Data")});
    EXPECT_EQ(b.text(0, 0), QStringLiteral("Kultur"));
    EXPECT_EQ(b.text(0, 1), QStringLiteral("Grab\u00e4ber \u0416"));
    EXPECT_EQ(b.text(1, 0), QStringLiteral("7"));
    EXPECT_EQ(b.text(1, 1), QStringLiteral("2.5"));
    EXPECT_EQ(b.value(1, 2).number, 123456789.123);
    EXPECT_EQ(b.cellType(2, 0), xls::CellType::Number);
    EXPECT_EQ(b.cellType(2, 1), xls::CellType::Text);
    EXPECT_EQ(b.lastRow(), 2);
    EXPECT_EQ(b.lastCol(), 2);
}

} // namespace
