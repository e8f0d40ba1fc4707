// The run's date and time separators: the locale's until a program sets its own, which then shape
// every date and time written.
#include <gtest/gtest.h>

#include <QLocale>

#include "common/datetimeformat.h"

TEST(DateTimeFormat, TheRunsSeparatorsReplaceTheLocalesOwn) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ResetDateTimeSeparators();
    const QDateTime moment(QDate(2013, 3, 5), QTime(9, 7, 45));
    EXPECT_EQ(DateSeparator(), u'/');
    EXPECT_EQ(TimeSeparator(), u':');
    const QString american = FormatDateTime(moment);
    EXPECT_TRUE(american.startsWith("3/5/13")) << american.toStdString();
    SetDateTimeSeparators(u'.', u':');
    EXPECT_TRUE(FormatDateTime(moment).startsWith("3.5.13 9:07")) << FormatDateTime(moment).toStdString();
    SetDateTimeSeparators(u'-', u'.');
    EXPECT_TRUE(FormatDateTime(moment).startsWith("3-5-13 9.07")) << FormatDateTime(moment).toStdString();
    // German writes dots already; the set separators hold whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ResetDateTimeSeparators();
    EXPECT_EQ(FormatDateTime(moment), "05.03.13 09:07");
    SetDateTimeSeparators(u'/', u':');
    EXPECT_EQ(FormatDateTime(moment), "05/03/13 09:07");
    ResetDateTimeSeparators();
    QLocale::setDefault(saved);
}
