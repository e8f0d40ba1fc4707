// The run's date and time separators.
#include "common/datetimeformat.h"

#include <optional>

#include <QLocale>

namespace {

// Unset means the user locale's separator, looked up again on every call to DateSeparator or
// TimeSeparator; SetDateTimeSeparators fills both and ResetDateTimeSeparators clears both.
std::optional<QChar> dateSeparator;
std::optional<QChar> timeSeparator;

// Replaces the separators between the fields of a locale's pattern, leaving quoted text alone.
QString withSeparator(const QString& pattern, const QString& separators, QChar into) {
    QString out;
    bool quoted = false;
    // A quote flips the quoted state and is copied itself, so literal text keeps its characters;
    // for example "dd.MM.yyyy" with '/' gives "dd/MM/yyyy".
    for (const QChar c : pattern) {
        if (c == u'\'') quoted = !quoted;
        out += !quoted && separators.contains(c) ? into : c;
    }
    return out;
}

// The first separator of a pattern, the locale's own.
QChar firstSeparator(const QString& pattern, const QString& separators, QChar fallback) {
    for (const QChar c : pattern)
        if (separators.contains(c)) return c;
    return fallback;
}

const QString kDateSeparators = QStringLiteral("/.-");
const QString kTimeSeparators = QStringLiteral(":.");

} // namespace

QChar DateSeparator() {
    // The first of "/.-" in the locale's short date pattern, such as '.' for "dd.MM.yy"; a pattern
    // with none of them gives '/'.
    return dateSeparator.value_or(
        firstSeparator(QLocale().dateFormat(QLocale::ShortFormat), kDateSeparators, u'/'));
}

QChar TimeSeparator() {
    return timeSeparator.value_or(
        firstSeparator(QLocale().timeFormat(QLocale::ShortFormat), kTimeSeparators, u':'));
}

void SetDateTimeSeparators(QChar date, QChar time) {
    dateSeparator = date;
    timeSeparator = time;
}

void ResetDateTimeSeparators() {
    dateSeparator.reset();
    timeSeparator.reset();
}

QString FormatDateTime(const QDateTime& moment) {
    const QLocale locale;
    const QString date =
        withSeparator(locale.dateFormat(QLocale::ShortFormat), kDateSeparators, DateSeparator());
    const QString time =
        withSeparator(locale.timeFormat(QLocale::ShortFormat), kTimeSeparators, TimeSeparator());
    // The two rewritten patterns are joined by one blank, for example "dd/MM/yyyy HH:mm", and the
    // locale formats the moment with that pattern.
    return locale.toString(moment, date + u' ' + time);
}
