// Number and date texts: integer conversions with ok flags, zero padding, reals, the entry date and time.
#include "common/numbers.h"

#include <algorithm>
#include <cmath>

#include "common/fiol.h"

namespace {

// Only ASCII "0" to "9" count, so other Unicode digits make parseInt32 fail.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Leading blanks, an optional sign, at least one digit and nothing after, within 32 bits.
bool parseInt32(const QString& s, std::int32_t& value) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    // A text of only blanks, or only blanks and a sign (such as "  -"), has no digit left and
    // fails here.
    if (i == s.size()) return false;
    // The magnitude of INT32_MIN is one more than INT32_MAX, so "-2147483648" passes but
    // "+2147483648" fails. Testing after each digit keeps the magnitude below about 10 times 2^31,
    // well inside 64 bits.
    const std::int64_t limit = negative ? std::int64_t(INT32_MAX) + 1 : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i])) return false;
        magnitude = magnitude * 10 + (s[i].unicode() - u'0');
        if (magnitude > limit) return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

// The low 32 bits, as Int2Str reads them.
std::int32_t wrap32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

} // namespace

void Int2Str(std::int32_t value, QString& s, int /*radix*/, bool& ok) {
    s = QString::number(static_cast<std::uint32_t>(value));
    ok = true;
}

std::int32_t Str2IntStrict(const QString& s, int /*radix*/, bool& ok) {
    // Only the exact texts "" and " " take this path. Two blanks reach parseInt32, fail there and
    // throw.
    if (s.isEmpty() || s == QLatin1String(" ")) {
        ok = false;
        return 0;
    }
    std::int32_t value = 0;
    if (!parseInt32(s, value))
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s).toStdString());
    ok = true;
    return value;
}

std::int32_t Str2Int(const QString& s, int /*radix*/, bool& ok) {
    if (s.isEmpty() || s == QLatin1String(" ") || s == QLatin1String("b")) return 0;
    std::int32_t value = 0;
    // "12x" and "99999999999" both come out as 0 here with ok true, never an exception.
    if (!parseInt32(s, value)) value = 0;
    ok = true;
    return value;
}

void ZeroPad(std::int32_t value, int width, QString& s) {
    bool ok = false;
    Int2Str(value, s, 10, ok);
    // For width 3, the value 7 gives "007". A negative value is printed unsigned, so it never gets
    // a minus sign.
    if (s.size() < width) s.prepend(QString(width - s.size(), u'0'));
}

QString ZeroPadStr(std::int32_t value, int width) {
    QString s;
    ZeroPad(value, width, s);
    return s;
}

// Worked example: "2147483647" becomes 2147483648 in 64 bits, wraps to INT32_MIN and prints as
// "2147483648". Str2Int rejects that text as out of range, so the next step reads 0 and gives "1".
// ok always ends true, because Int2Str sets it last.
void IncNumStr(QString& s, bool& ok) {
    Int2Str(wrap32(std::int64_t(Str2Int(s, 10, ok)) + 1), s, 10, ok);
}

// "12" gives "11" and "0" stays "0". As with stepping up, ok always ends true.
void DecNumStr(QString& s, bool& ok) {
    // Stops at 0: below it the unsigned text would wrap to 4294967295.
    Int2Str(std::int32_t(std::max<std::int64_t>(0, std::int64_t(Str2Int(s, 10, ok)) - 1)), s, 10, ok);
}

void IncNumStr(QString& s) {
    // The shared flag FiolOk is overwritten with true.
    IncNumStr(s, FiolOk);
}

void DecNumStr(QString& s) {
    DecNumStr(s, FiolOk);
}

int CountTrailingDigits(const QString& s) {
    qsizetype i = s.size();
    // "ab12" gives 2, an all-digit text gives its length, and "" gives 0.
    while (i > 0 && isDigit(s[i - 1]))
        --i;
    return static_cast<int>(s.size() - i);
}

bool IsNumber(const QString& s) {
    bool ok = false;
    const double v = s.toDouble(&ok); // always the C locale's form
    // isfinite also turns away any infinite or NaN result that the conversion accepts.
    return ok && std::isfinite(v);
}

long double MaxReal(long double a, long double b) {
    // With a NaN, the comparison is false, so MaxReal(NaN, 1) gives 1 and MaxReal(1, NaN) gives
    // NaN. MinReal behaves the same way.
    return a >= b ? a : b;
}

long double MinReal(long double a, long double b) {
    return a > b ? b : a;
}

void DateTimeStrOf(const QDateTime& moment, QString& date, QString& time) {
    date = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    time = moment.time().toString(QStringLiteral("HH:mm:ss"));
}

void GetDateTimeStr(QString& date, QString& time) {
    // A single clock read keeps date and time from the same moment. Two reads around midnight
    // could pair one day's date with the next day's time.
    DateTimeStrOf(QDateTime::currentDateTime(), date, time);
}
