// Number-format codes: parsing into sections and tokens, and the display of numbers and dates.
#include "platform/xls/numberformat.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QDate>

namespace xls {

namespace {

using Kind = NumberFormat::Kind;
using Token = NumberFormat::Token;
using Section = NumberFormat::Section;

// A non-negative number written with the given count of decimals, rounded half up on its
// 15 significant decimal digits (so 2.675 gives 2.68, as a spreadsheet shows it).
std::string fixedDecimal(double a, int decimals) {
    char buf[64];
    // "%.14e" prints one digit before the point and fourteen after, so the C library has already
    // rounded to 15 significant digits. The loop keeps only the digit characters and then the
    // exponent after 'e'. For 2.675 this gives digits "267500000000000" and exp 0.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    std::string digits;
    int exp = 0;
    {
        const char* p = buf;
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits.push_back(*p);
        if (*p == 'e') exp = std::atoi(p + 1);
    }
    // digits[i] has the weight 10^(exp - i).
    const int last = exp + decimals; // index of the last kept digit
    // If the last kept place lies two or more places past the first digit, rounding cannot reach
    // any kept place, so the result is all zeros. For example, 0.0004 at 2 decimals has exp -4 and
    // last -2, giving "0.00". At last == -1 the first digit itself decides the rounding, and that
    // case is handled below.
    if (last < -1) return decimals > 0 ? "0." + std::string(std::size_t(decimals), '0') : "0";
    // Rounding happens only when digits are dropped, and it is half up on the digit right after
    // the last kept one. The resize keeps indices 0..last, or nothing when last is -1. For 2.675
    // at 2 decimals, last is 2 and digits[3] is '5', so "267" becomes "268".
    if (last + 1 < int(digits.size())) {
        const bool up = digits[std::size_t(last + 1)] >= '5';
        digits.resize(std::size_t(std::max(last + 1, 0)));
        if (up) {
            int i = last;
            // Trailing 9s turn to 0 until a digit can be raised. If every kept digit was 9, or
            // none was kept, a 1 goes in front and exp grows so that each digit keeps its weight.
            // So 9.996 at 2 decimals becomes "1000" with exp 1, which is 10.00. And 0.006 at 2
            // decimals keeps nothing, then becomes "1" with exp -2, which is 0.01.
            while (i >= 0 && digits[std::size_t(i)] == '9')
                digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[std::size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exp;
            }
        }
    }
    // Weights outside the kept digits read as '0'. This fills the integer zeros of large values
    // and the decimals past the digits held.
    auto digitAt = [&](int weight) -> char { // the digit of 10^weight
        const int i = exp - weight;
        return (i >= 0 && i < int(digits.size())) ? digits[std::size_t(i)] : '0';
    };
    std::string out;
    // A value below 1 has a negative exp and prints "0" as its integer part. Otherwise there is
    // one digit per weight from exp down to 0.
    if (exp < 0) {
        out = "0";
    } else {
        for (int w = exp; w >= 0; --w)
            out.push_back(digitAt(w));
    }
    if (decimals > 0) {
        out.push_back('.');
        for (int w = -1; w >= -decimals; --w)
            out.push_back(digitAt(w));
    }
    return out;
}

// Strips trailing zeros and then a bare point, but only when a point exists. So "100" stays,
// "2.50" becomes "2.5" and "3.00" becomes "3".
void trimFraction(std::string& s) {
    if (s.find('.') == std::string::npos) return;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
}

QString withDecimal(const std::string& s, QChar decimal) {
    // The digit strings are ASCII, so Latin-1 decoding is exact; the point is then swapped for the
    // given decimal character.
    QString out = QString::fromLatin1(s.data(), qsizetype(s.size()));
    if (decimal != u'.') out.replace(u'.', decimal);
    return out;
}

// Needs a positive a, since log10 gives no usable exponent for zero. The mantissa is rounded by
// fixedDecimal, trimmed, and followed by a signed exponent of at least two digits: 123456789012 at
// 5 decimals gives "1.23457E+11".
QString scientific(double a, int mantissaDecimals, QChar decimal) {
    int e = int(std::floor(std::log10(a)));
    double m = a / std::pow(10.0, e);
    std::string ms = fixedDecimal(m, mantissaDecimals);
    // Rounding can carry the mantissa to 10, as 9.9999996 at 5 decimals gives "10.00000". The
    // exponent then rises and the mantissa is recomputed from a, not from the rounded text.
    if (ms.size() >= 2 && ms[0] == '1' && ms[1] == '0') { // rounded up to 10
        ++e;
        ms = fixedDecimal(a / std::pow(10.0, e), mantissaDecimals);
    } else if (ms[0] == '0') { // m slightly below 1 from the power's rounding
        --e;
        ms = fixedDecimal(a / std::pow(10.0, e), mantissaDecimals);
    }
    trimFraction(ms);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    return withDecimal(ms + eb, decimal);
}

bool isDigitKind(Kind k) {
    return k == Kind::Zero || k == Kind::Hash || k == Kind::Question;
}
// SubSecond is not in this list. parseSection only creates it after a Second or ElapsedSecond
// token, so its section is already a date.
bool isDateKind(Kind k) {
    switch (k) {
    case Kind::Year:
    case Kind::Month:
    case Kind::Day:
    case Kind::Hour:
    case Kind::Minute:
    case Kind::Second:
    case Kind::AmPm:
    case Kind::ElapsedHour:
    case Kind::ElapsedMinute:
    case Kind::ElapsedSecond:
        return true;
    default:
        return false;
    }
}

// Splits at ';' except inside quotes, inside brackets, or right after a backslash. Empty parts are
// kept and the last part is always appended, so the result has at least one entry: "0;;0" gives
// three sections, the middle one empty.
QStringList splitSections(const QString& code) {
    QStringList out;
    QString cur;
    bool quote = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quote) {
            cur += c;
            if (c == u'"') quote = false;
        } else if (c == u'\\' && i + 1 < code.size()) {
            cur += c;
            cur += code[++i];
        } else if (c == u'"') {
            quote = true;
            cur += c;
        } else if (c == u'[') {
            bracket = true;
            cur += c;
        } else if (c == u']') {
            bracket = false;
            cur += c;
        } else if (c == u';' && !bracket) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Appends to a preceding literal token instead of adding a new one, so a run of quoted text,
// escapes and plain characters forms one token. The fraction slash check and the fixed-denominator
// reading both look at the single token after a slash.
void addLiteral(std::vector<Token>& t, const QString& s) {
    if (!t.empty() && t.back().kind == Kind::Literal)
        t.back().text += s;
    else
        t.push_back({Kind::Literal, s, 1});
}

// Counts characters from i whose lower case equals lower, so lower must be passed in lower case;
// "yYyy" counts 4.
int runLength(const QString& s, qsizetype i, QChar lower) {
    int n = 0;
    while (i + n < s.size() && s[i + n].toLower() == lower)
        ++n;
    return n;
}

// One pass turns the section text into tokens. A second pass then settles what depends on the
// whole section: date sections turn number symbols into text and some months into minutes, while
// number sections keep at most one fraction slash and set the text flag.
Section parseSection(const QString& s) {
    Section sec;
    std::vector<Token>& t = sec.tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const QChar lc = c.toLower();
        // Quoted text is literal; an unmatched quote makes the rest of the section literal.
        if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            addLiteral(t, s.mid(i + 1, (end < 0 ? n : end) - i - 1));
            i = end < 0 ? n : end + 1;
        } else if (c == u'\\') {
            // A backslash makes the next character literal; a backslash at the very end adds
            // nothing.
            if (i + 1 < n) addLiteral(t, QString(s[i + 1]));
            i += 2;
        } else if (c == u'_') {
            // "_x" leaves room as wide as x. Here it becomes one space and x is skipped, so "_)"
            // in a positive section gives a trailing space.
            addLiteral(t, QStringLiteral(" "));
            i += 2;
        } else if (c == u'*') {
            // A fill "*x" is dropped together with its character.
            i += 2;
        } else if (c == u'[') {
            // An unclosed bracket takes the rest of the section.
            const qsizetype end = s.indexOf(u']', i + 1);
            const QString content = s.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            const QString lower = content.toLower();
            auto allOf = [&](QChar ch) {
                return !lower.isEmpty() &&
                       std::all_of(lower.begin(), lower.end(), [&](QChar x) { return x == ch; });
            };
            // [h], [mm], [ss] and longer runs are elapsed units; the count of letters becomes the
            // minimum width of the printed number.
            if (allOf(u'h')) {
                t.push_back({Kind::ElapsedHour, {}, int(lower.size())});
            } else if (allOf(u'm')) {
                t.push_back({Kind::ElapsedMinute, {}, int(lower.size())});
            } else if (allOf(u's')) {
                t.push_back({Kind::ElapsedSecond, {}, int(lower.size())});
            } else if (content.startsWith(u'$')) {
                // A currency code "[$text-rest]" adds only the text between '$' and the first '-';
                // with no '-', all text after '$' is kept.
                const qsizetype dash = content.indexOf(u'-');
                addLiteral(t, content.mid(1, dash < 0 ? -1 : dash - 1));
            } else if (!content.isEmpty() &&
                       (content[0] == u'<' || content[0] == u'>' || content[0] == u'=')) {
                // Operator codes are 1 <, 2 <=, 3 >, 4 >=, 5 =, 6 <>, the same codes that
                // conditionHolds and pick test. Two-character operators are tried first so that
                // "<=" is not read as "<". If the rest is not a number, no condition is set. When
                // a section holds several conditions, the last valid one wins.
                int op = 0;
                qsizetype k = 0;
                if (content.startsWith(QLatin1String("<=")))
                    op = 2, k = 2;
                else if (content.startsWith(QLatin1String(">=")))
                    op = 4, k = 2;
                else if (content.startsWith(QLatin1String("<>")))
                    op = 6, k = 2;
                else if (content[0] == u'<')
                    op = 1, k = 1;
                else if (content[0] == u'>')
                    op = 3, k = 1;
                else
                    op = 5, k = 1;
                bool ok = false;
                const double v = content.mid(k).trimmed().toDouble(&ok);
                if (ok) {
                    sec.hasCondition = true;
                    sec.conditionOp = op;
                    sec.conditionValue = v;
                }
            }
            // colours and other bracket codes do not change the text
        } else if (lc == u'g' && s.mid(i, 7).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0) {
            // "General" is matched case-insensitively as a whole 7-letter word anywhere in the
            // section.
            t.push_back({Kind::General, {}, 1});
            i += 7;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            t.push_back({c == u'0' ? Kind::Zero : c == u'#' ? Kind::Hash : Kind::Question, {}, 1});
            ++i;
        } else if (c == u'.') {
            // After seconds a point with zeros is a fraction of a second.
            Kind prev = Kind::Literal;
            // prev is the nearest earlier non-literal token, so text between the seconds and the
            // point does not hide the seconds.
            for (auto it = t.rbegin(); it != t.rend(); ++it)
                if (it->kind != Kind::Literal) {
                    prev = it->kind;
                    break;
                }
            // All zeros after the point are consumed, but at most three decimals are kept:
            // "ss.0000" gives a SubSecond of count 3.
            const int zeros = runLength(s, i + 1, u'0');
            if ((prev == Kind::Second || prev == Kind::ElapsedSecond) && zeros > 0) {
                t.push_back({Kind::SubSecond, {}, std::min(zeros, 3)});
                i += 1 + zeros;
            } else {
                t.push_back({Kind::Point, {}, 1});
                ++i;
            }
        } else if (c == u',') {
            t.push_back({Kind::Comma, {}, 1});
            ++i;
        } else if (c == u'%') {
            t.push_back({Kind::Percent, {}, 1});
            ++i;
        } else if (lc == u'e' && i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // 'E' or 'e' is an exponent only when a sign follows. The token keeps the sign and
            // counts the '0' and '#' after it, at least 1, as the exponent width; "0.00E+00" gives
            // count 2.
            qsizetype k = i + 2;
            int digits = 0;
            while (k < n && (s[k] == u'0' || s[k] == u'#'))
                ++k, ++digits;
            t.push_back({Kind::Exponent, QString(s[i + 1]), std::max(digits, 1)});
            i = k;
        } else if (c == u'/') {
            t.push_back({Kind::Slash, {}, 1});
            ++i;
        } else if (c == u'@') {
            t.push_back({Kind::Text, {}, 1});
            ++i;
        } else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u's') {
            // A run of one date letter becomes one token with its length. 'm' is taken as a month
            // here and may become a minute in the second pass.
            const int len = runLength(s, i, lc);
            const Kind k = lc == u'y'   ? Kind::Year
                           : lc == u'm' ? Kind::Month
                           : lc == u'd' ? Kind::Day
                           : lc == u'h' ? Kind::Hour
                                        : Kind::Second;
            t.push_back({k, {}, len});
            i += len;
        } else if (lc == u'a' && s.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // The AM/PM text keeps the case it was written in, and the date output copies that
            // case.
            t.push_back({Kind::AmPm, s.mid(i, 5), 1});
            i += 5;
        } else if (lc == u'a' && s.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            t.push_back({Kind::AmPm, s.mid(i, 3), 1});
            i += 3;
        } else {
            // Any other character, such as a space, '-', '(' or ':', is literal text.
            addLiteral(t, QString(c));
            ++i;
        }
    }

    // Any date or time token makes the whole section a date section.
    sec.isDate = std::any_of(t.begin(), t.end(), [](const Token& x) { return isDateKind(x.kind); });
    sec.isGeneral = std::any_of(t.begin(), t.end(), [](const Token& x) { return x.kind == Kind::General; });
    if (sec.isDate) {
        // Digits, points and slashes in a date are plain text; "m" next to hours or seconds is minutes.
        for (std::size_t k = 0; k < t.size(); ++k) {
            Token& tk = t[k];
            switch (tk.kind) {
            case Kind::Zero:
                tk = {Kind::Literal, QStringLiteral("0"), 1};
                break;
            case Kind::Hash:
                tk = {Kind::Literal, QStringLiteral("#"), 1};
                break;
            case Kind::Question:
                tk = {Kind::Literal, QStringLiteral("?"), 1};
                break;
            case Kind::Point:
                tk = {Kind::Literal, QStringLiteral("."), 1};
                break;
            case Kind::Comma:
                tk = {Kind::Literal, QStringLiteral(","), 1};
                break;
            case Kind::Slash:
                tk = {Kind::Literal, QStringLiteral("/"), 1};
                break;
            case Kind::Percent:
                tk = {Kind::Literal, QStringLiteral("%"), 1};
                break;
            // A month is a minute when the nearest date token before it is an hour, or the nearest
            // after it is a second. In "h:mm" and "mm:ss" it becomes a minute; in "m/d/yyyy" the
            // nearest token after is a day, so it stays a month.
            case Kind::Month: {
                Kind before = Kind::Literal, after = Kind::Literal;
                for (std::size_t b = k; b-- > 0;)
                    if (isDateKind(t[b].kind)) {
                        before = t[b].kind;
                        break;
                    }
                for (std::size_t a = k + 1; a < t.size(); ++a)
                    if (isDateKind(t[a].kind)) {
                        after = t[a].kind;
                        break;
                    }
                if (before == Kind::Hour || before == Kind::ElapsedHour || after == Kind::Second ||
                    after == Kind::ElapsedSecond)
                    tk.kind = Kind::Minute;
                break;
            }
            default:
                break;
            }
        }
    } else {
        // Only the first slash with a digit placeholder before it and a placeholder or literal
        // after it makes the section a fraction; every other slash becomes text. "# ?/?" is a
        // fraction, and in "?/8" the literal "8" is later read as a fixed denominator.
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (t[k].kind != Kind::Slash) continue;
            const bool digitBefore = k > 0 && isDigitKind(t[k - 1].kind);
            const bool digitAfter =
                k + 1 < t.size() && (isDigitKind(t[k + 1].kind) || t[k + 1].kind == Kind::Literal);
            if (digitBefore && digitAfter && !sec.isFraction)
                sec.isFraction = true;
            else
                t[k] = {Kind::Literal, QStringLiteral("/"), 1};
        }
        const bool anyDigit =
            std::any_of(t.begin(), t.end(), [](const Token& x) { return isDigitKind(x.kind); });
        // A section is text when it has an '@' and no digit placeholders, as in a section holding
        // only "@".
        sec.isText =
            !anyDigit && std::any_of(t.begin(), t.end(), [](const Token& x) { return x.kind == Kind::Text; });
    }
    return sec;
}

// A section without a condition has op 0 and accepts every value.
bool conditionHolds(const Section& s, double v) {
    switch (s.conditionOp) {
    case 1:
        return v < s.conditionValue;
    case 2:
        return v <= s.conditionValue;
    case 3:
        return v > s.conditionValue;
    case 4:
        return v >= s.conditionValue;
    case 5:
        return v == s.conditionValue;
    case 6:
        return v != s.conditionValue;
    default:
        return true;
    }
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Index 0 is Sunday, matching the weekday formula in formatDateSection.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads with zeros to at least width digits; longer numbers are not cut.
QString pad(qint64 v, int width) {
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

} // namespace

QString builtinFormatCode(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        // Positive values print as "$1,234" plus a space from "_)". Negative values use the second
        // section as "($1,234)", and pick gives that section no minus sign.
        return QStringLiteral("\"$\"#,##0_);\\(\"$\"#,##0\\)");
    case 6:
        return QStringLiteral("\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)");
    case 7:
        return QStringLiteral("\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)");
    case 8:
        return QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/?\?");
    case 14:
        return QStringLiteral("m/d/yyyy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yyyy h:mm");
    case 37:
        return QStringLiteral("#,##0_);(#,##0)");
    case 38:
        return QStringLiteral("#,##0_);[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00_);(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
    case 41:
        return QStringLiteral("_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");
    case 42:
        return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)");
    case 43:
        return QStringLiteral("_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)");
    case 44:
        return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return {};
    }
}

QString formatGeneral(double value, QChar decimal) {
    if (!std::isfinite(value)) return QStringLiteral("#NUM!");
    if (value == 0) return QStringLiteral("0");
    const bool neg = value < 0;
    const double a = std::fabs(value);
    QString out;
    // Magnitudes of 1e11 and up, or below 1e-4, use scientific form with 5 mantissa decimals.
    // Whole numbers print all their digits. Other values get as many decimals as fill 10 digits
    // together with the integer part, then lose trailing zeros: 3.14159265358979 gives
    // "3.141592654".
    if (a >= 1e11 || a < 1e-4) {
        out = scientific(a, 5, decimal);
    } else if (a == std::floor(a)) {
        // Below 10^11 a whole number's digits are its value's exactly: no rounding to 15 digits.
        out = QString::number(qint64(a));
    } else {
        // A value below 1 counts as one integer digit, so 1/3 gets 9 decimals, "0.333333333", and
        // 0.5 trims to "0.5".
        const int intDigits = a < 1 ? 1 : int(std::floor(std::log10(a))) + 1;
        std::string s = fixedDecimal(a, std::max(0, 10 - intDigits));
        trimFraction(s);
        out = withDecimal(s, decimal);
    }
    return neg ? QLatin1Char('-') + out : out;
}

// An empty or "General" code (any case, surrounding spaces ignored) sets general_ and leaves
// sections_ empty. Otherwise each ';' part of the untrimmed code becomes one Section.
NumberFormat::NumberFormat(const QString& code) {
    const QString trimmed = code.trimmed();
    general_ = trimmed.isEmpty() || trimmed.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
    if (general_) return;
    for (const QString& part : splitSections(code))
        sections_.push_back(parseSection(part));
}

// Returns the section for value and sets showMinus when the output needs a '-' in front. A null
// result means no section fits, and the caller falls back to General. Only the first three
// sections count for numbers.
const NumberFormat::Section* NumberFormat::pick(double value, bool& showMinus) const {
    showMinus = false;
    // A fourth section, or a section with only "@", is for text.
    std::vector<const Section*> numeric;
    for (std::size_t i = 0; i < sections_.size() && i < 3; ++i)
        numeric.push_back(&sections_[i]);
    const bool conditional =
        std::any_of(numeric.begin(), numeric.end(), [](const Section* s) { return s->hasCondition; });
    // With conditions, the first section whose condition holds wins; a section without a condition
    // is used only if it is the last numeric one. For "[>100]0;[<=-5]0;0", -10 takes the second
    // section with no minus because its bound is not positive, while -2 falls to the third and
    // prints "-2".
    if (conditional) {
        for (const Section* s : numeric) {
            if (s->hasCondition && !conditionHolds(*s, value)) continue;
            if (!s->hasCondition && s != numeric.back()) continue;
            // A section for negatives shows its own sign; any other shows the minus itself.
            showMinus = value < 0 && !(s->hasCondition && (s->conditionOp == 1 || s->conditionOp == 2) &&
                                       s->conditionValue <= 0);
            return s;
        }
        showMinus = value < 0;
        return nullptr;
    }
    // Without conditions, one section serves every value, with a minus for negatives. With two,
    // non-negatives take the first and negatives the second. With three, zero takes the third.
    // Only a single-section code reaches this branch with a negative value, so a negatives section
    // prints only its own sign.
    if (numeric.size() == 1 || (value >= 0 && numeric.size() == 2) || (value > 0)) {
        showMinus = value < 0;
        return numeric[0];
    }
    if (value < 0) return numeric[1];
    return numeric.size() >= 3 ? numeric[2] : numeric[0];
}

// date1904 selects the date system; decimal and group are the characters printed for the point and
// for the thousands separator.
QString NumberFormat::format(double value, bool date1904, QChar decimal, QChar group) const {
    if (!std::isfinite(value)) return QStringLiteral("#NUM!");
    if (general_ || sections_.empty()) return formatGeneral(value, decimal);
    bool showMinus = false;
    const Section* s = pick(value, showMinus);
    if (!s) return formatGeneral(value, decimal);
    const double a = std::fabs(value);
    QString out;
    if (s->isDate) {
        // A negative serial has no date, so it prints as General.
        if (value < 0) return formatGeneral(value, decimal);
        return formatDateSection(*s, value, date1904, decimal);
    }
    if (s->isFraction)
        out = formatFractionSection(*s, a);
    else
        out = formatNumberSection(*s, a, decimal, group);
    // Tests the formatted text, not the value: -0.001 under "0.00" prints "0.00".
    if (showMinus) {
        // No minus in front of a number that shows as zero.
        const bool anyNonZeroDigit =
            std::any_of(out.begin(), out.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
        if (anyNonZeroDigit) out.prepend(u'-');
    }
    return out;
}

// a is the magnitude; format adds any sign.
QString NumberFormat::formatNumberSection(const Section& s, double a, QChar decimal, QChar group) const {
    const std::vector<Token>& t = s.tokens;
    // In a General or text section, the first General or '@' token prints the value as General and
    // literals are kept. Digit placeholders and other tokens print nothing here.
    if (s.isGeneral || s.isText) {
        QString out;
        bool done = false;
        for (const Token& tk : t) {
            if ((tk.kind == Kind::General || tk.kind == Kind::Text) && !done) {
                out += formatGeneral(a, decimal);
                done = true;
            } else if (tk.kind == Kind::Literal) {
                out += tk.text;
            }
        }
        return out;
    }

    // Regions: integer placeholders, then the fraction after the point, then the exponent.
    const std::size_t npos = t.size();
    // point is the first point before any exponent, and expo is the first exponent. Digit
    // placeholders before either form the integer part; those between the point and the exponent,
    // or the end, form the fraction.
    std::size_t point = npos, expo = npos;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind == Kind::Point && point == npos && expo == npos) point = k;
        if (t[k].kind == Kind::Exponent && expo == npos) expo = k;
    }
    const std::size_t intEnd = std::min(point, expo);
    std::vector<std::size_t> intPh, fracPh;
    for (std::size_t k = 0; k < intEnd; ++k)
        if (isDigitKind(t[k].kind)) intPh.push_back(k);
    if (point != npos)
        for (std::size_t k = point + 1; k < std::min(expo, t.size()); ++k)
            if (isDigitKind(t[k].kind)) fracPh.push_back(k);

    // Commas between integer placeholders group thousands; commas right after the last
    // placeholder of the number divide it by 1000 each.
    bool thousands = false;
    int scale = 0;
    std::size_t lastNumPh = fracPh.empty() ? (intPh.empty() ? npos : intPh.back()) : fracPh.back();
    // In "0.0,," the first comma follows the last placeholder and the second has only a comma
    // between, so scale is 2 and 1234567 prints "1.2". In "#,##0" the comma lies between
    // placeholders and turns grouping on. Comma tokens themselves print nothing.
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind != Kind::Comma) continue;
        if (!intPh.empty() && k > intPh.front() && k < intPh.back())
            thousands = true;
        else if (lastNumPh != npos && k > lastNumPh) {
            bool onlyCommasBetween = true;
            for (std::size_t b = lastNumPh + 1; b < k; ++b)
                if (t[b].kind != Kind::Comma && t[b].kind != Kind::Point) onlyCommasBetween = false;
            if (onlyCommasBetween) ++scale;
        }
    }
    const int percents =
        int(std::count_if(t.begin(), t.end(), [](const Token& x) { return x.kind == Kind::Percent; }));
    // Each '%' multiplies by 100, so 0.25 under "0%" becomes 25 and prints "25%".
    double v = a * std::pow(100.0, percents) / std::pow(1000.0, scale);
    const int fracDigits = int(fracPh.size());

    int exponent = 0;
    // n is the count of integer placeholders. Normally the exponent leaves n integer digits: 12345
    // under "0.00E+00" gets exponent 4 and mantissa 1.2345, printed "1.23E+04". When the first of
    // several integer placeholders is '#', the exponent is a multiple of n: under "##0.0E+0",
    // 12345 gets exponent 3 and prints "12.3E+3".
    if (expo != npos && v != 0) {
        const int n = std::max<int>(1, int(intPh.size()));
        const int e10 = int(std::floor(std::log10(v)));
        const bool engineering = n > 1 && !intPh.empty() && t[intPh.front()].kind == Kind::Hash;
        if (engineering) {
            exponent = int(std::floor(double(e10) / n)) * n;
        } else {
            exponent = e10 - n + 1;
        }
        double m = v / std::pow(10.0, exponent);
        std::string ms = fixedDecimal(m, fracDigits);
        const double limit = std::pow(10.0, engineering ? n : n);
        // If rounding lifts the mantissa to 10^n, the exponent moves up one step, or n steps in
        // engineering form. So 99999 under "0.00E+00" rounds to "10.00", the exponent becomes 5,
        // and it prints "1.00E+05". A zero value keeps exponent 0.
        if (std::atof(ms.c_str()) >= limit) exponent += engineering ? n : 1;
        v = v / std::pow(10.0, exponent);
    }

    // An integer part of "0" is dropped so that the placeholders decide: 0.5 prints ".50" under
    // "#.00" and "0.50" under "0.00".
    const std::string fixed = fixedDecimal(v, fracDigits);
    const std::size_t dot = fixed.find('.');
    std::string intStr = fixed.substr(0, dot);
    const std::string fracStr = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
    if (intStr == "0") intStr.clear();

    std::vector<QString> pieces(t.size());
    // Integer part, right to left; the leftmost placeholder takes all digits left over.
    int p = int(intStr.size()) - 1;
    int k = 0;
    // putDigit adds a group separator after a digit once three positions stand to its right; k
    // counts filled positions, including blanks from '?'. For "#,##0" and 1234567, the last three
    // placeholders take 7, 6 and 5, and the first takes "1,234,", so the output is "1,234,567".
    auto putDigit = [&](QString& piece, QChar ch) {
        QString add(ch);
        if (thousands && k > 0 && k % 3 == 0) add += group;
        piece.prepend(add);
        ++k;
    };
    for (std::size_t idx = intPh.size(); idx-- > 0;) {
        const std::size_t tk = intPh[idx];
        QString& piece = pieces[tk];
        if (idx == 0) {
            bool any = false;
            while (p >= 0) {
                putDigit(piece, QChar(intStr[std::size_t(p--)]));
                any = true;
            }
            // With no digits left, the leftmost placeholder shows 0 under '0', a space under '?',
            // and nothing under '#'.
            if (!any) {
                if (t[tk].kind == Kind::Zero)
                    putDigit(piece, u'0');
                else if (t[tk].kind == Kind::Question)
                    piece.prepend(u' ');
            }
        } else if (p >= 0) {
            putDigit(piece, QChar(intStr[std::size_t(p--)]));
        } else if (t[tk].kind == Kind::Zero) {
            putDigit(piece, u'0');
        } else if (t[tk].kind == Kind::Question) {
            piece.prepend(u' ');
            ++k;
        }
    }
    // With no integer placeholders the integer digits still print, stored in the point's piece:
    // 12.5 under ".00" gives "12.50".
    if (intPh.empty() && !intStr.empty() && point != npos)
        pieces[point] = QString::fromLatin1(intStr.c_str());
    // Fraction, left to right; trailing zeros vanish under "#" and turn to blanks under "?".
    std::vector<QChar> fd(fracPh.size());
    for (std::size_t i = 0; i < fracPh.size(); ++i)
        fd[i] = i < fracStr.size() ? QChar(fracStr[i]) : QChar(u'0');
    // Trailing zeros are checked from the right until a nonzero digit or a '0' placeholder is
    // reached. For 1.5 under "0.0#" the fraction is "50"; the '#' drops the 0, so "1.5" prints. A
    // null QChar marks a piece that stays empty.
    for (std::size_t i = fracPh.size(); i-- > 0;) {
        if (fd[i] != u'0' || t[fracPh[i]].kind == Kind::Zero) break;
        fd[i] = t[fracPh[i]].kind == Kind::Question ? QChar(u' ') : QChar();
    }
    for (std::size_t i = 0; i < fracPh.size(); ++i)
        if (!fd[i].isNull()) pieces[fracPh[i]] = QString(fd[i]);

    QString out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& tk = t[i];
        switch (tk.kind) {
        case Kind::Literal:
            out += tk.text;
            break;
        case Kind::Percent:
            out += u'%';
            break;
        case Kind::Point:
            out += pieces[i];
            out += decimal;
            break;
        // The exponent letter is always 'E'. A '-' comes for a negative exponent and a '+' only
        // when the code had "E+"; the digits are padded to the exponent's placeholder count.
        case Kind::Exponent: {
            out += u'E';
            if (exponent < 0)
                out += u'-';
            else if (tk.text == QLatin1String("+"))
                out += u'+';
            out += pad(std::abs(exponent), tk.count);
            break;
        }
        case Kind::Zero:
        case Kind::Hash:
        case Kind::Question:
            out += pieces[i];
            break;
        default:
            break;
        }
    }
    return out;
}

// Expects a section that parseSection marked as a fraction, so a slash is present. The numerator
// placeholders run back from the slash, and the integer placeholders come before them. The
// denominator is either a fixed number read from the literal right after the slash, or found by
// search with as many digits as placeholders follow it.
QString NumberFormat::formatFractionSection(const Section& s, double a) const {
    const std::vector<Token>& t = s.tokens;
    std::size_t slash = 0;
    while (slash < t.size() && t[slash].kind != Kind::Slash)
        ++slash;
    // Numerator: the placeholders right before the slash; integer part: placeholders before them.
    std::size_t numStart = slash;
    while (numStart > 0 && isDigitKind(t[numStart - 1].kind))
        --numStart;
    std::vector<std::size_t> intPh;
    for (std::size_t k = 0; k < numStart; ++k)
        if (isDigitKind(t[k].kind)) intPh.push_back(k);
    std::size_t denEnd = slash + 1;
    int denDigits = 0;
    qint64 fixedDen = 0;
    // The leading digits of that literal are the fixed denominator. "8 kg" after the slash gives
    // 8, and " kg" is printed after it further down.
    if (denEnd < t.size() && t[denEnd].kind == Kind::Literal) {
        const QString lit = t[denEnd].text;
        qsizetype d = 0;
        while (d < lit.size() && lit[d].isDigit())
            ++d;
        fixedDen = lit.left(d).toLongLong();
    }
    while (denEnd < t.size() && isDigitKind(t[denEnd].kind))
        ++denEnd, ++denDigits;

    // Without integer placeholders the whole value goes into the fraction: 1.5 under "?/?" prints
    // "3/2".
    const bool hasInt = !intPh.empty();
    double whole = hasInt ? std::floor(a) : 0;
    const double frac = a - whole;
    qint64 num = 0, den = 1;
    // A fixed denominator is not reduced: 0.3 over 8 rounds to 2/8.
    if (fixedDen > 0) {
        den = fixedDen;
        num = qint64(std::llround(frac * double(den)));
    } else {
        // Tries every denominator up to 9, 99, 999 or 9999 for 1 to 4 placeholders. Only a clearly
        // smaller error replaces the best, so among equal errors the smallest denominator stays:
        // 1/3 rather than 2/6 or 3/9. An exact match ends the search.
        const qint64 maxDen = qint64(std::pow(10.0, std::clamp(denDigits, 1, 4))) - 1;
        double best = 2;
        for (qint64 d = 1; d <= maxDen; ++d) {
            const qint64 n = qint64(std::llround(frac * double(d)));
            const double err = std::fabs(frac - double(n) / double(d));
            if (err < best - 1e-12) {
                best = err;
                num = n;
                den = d;
                if (err == 0) break;
            }
        }
    }
    // A fraction that rounds to a whole one carries into the integer: 2.99 under "# ?/?" finds 1/1
    // and prints 3.
    if (hasInt && num == den) {
        whole += 1;
        num = 0;
    }
    auto padNum = [&](qint64 v, std::size_t from, std::size_t to, bool left) {
        QString digits = QString::number(v);
        int width = 0;
        bool zero = false;
        for (std::size_t k = from; k < to; ++k)
            if (isDigitKind(t[k].kind)) {
                ++width;
                zero = zero || t[k].kind == Kind::Zero;
            }
        while (digits.size() < width) {
            if (left)
                digits.prepend(zero ? u'0' : u' ');
            else
                digits.append(u' ');
        }
        return digits;
    };
    QString out;
    if (hasInt && num == 0) {
        // Only the whole number, with the fraction's room kept blank.
        for (std::size_t k = 0; k < numStart; ++k)
            if (t[k].kind == Kind::Literal && k < intPh.front()) out += t[k].text;
        // The whole number prints even when it is 0: 0.01 under "# ?/?" rounds to 0/1 and prints
        // "0".
        out += QString::number(qint64(whole));
        return out;
    }
    bool intDone = false;
    // The first integer placeholder prints the whole number only when it is above 0. Other integer
    // and numerator placeholders print nothing. Literals after the first integer placeholder are
    // skipped for a zero whole, so 0.5 under "# ?/?" prints "1/2", while 1.5 prints "1 1/2".
    for (std::size_t k = 0; k < t.size(); ++k) {
        const Token& tk = t[k];
        if (k < numStart) {
            if (isDigitKind(tk.kind)) {
                if (!intDone) {
                    intDone = true;
                    if (whole > 0) out += QString::number(qint64(whole));
                }
            } else if (tk.kind == Kind::Literal) {
                if (!(whole == 0 && k > intPh.front())) out += tk.text;
            }
        } else if (k == numStart) {
            out += padNum(num, numStart, slash, true);
        } else if (k == slash) {
            out += u'/';
            out += fixedDen > 0 ? QString::number(fixedDen) : padNum(den, slash + 1, denEnd, false);
        } else if (k >= denEnd && tk.kind == Kind::Literal) {
            // With a fixed denominator, the literal right after the slash begins with the digits
            // already printed as the denominator, so only its rest follows.
            if (fixedDen > 0 && k == slash + 1) {
                qsizetype d = 0;
                while (d < tk.text.size() && tk.text[d].isDigit())
                    ++d;
                out += tk.text.mid(d);
            } else {
                out += tk.text;
            }
        }
    }
    return out;
}

// v is a non-negative serial: whole days, with the time of day as its fraction. sub is the largest
// count of second decimals shown, at most 3.
QString NumberFormat::formatDateSection(const Section& s, double v, bool date1904, QChar decimal) const {
    int sub = 0;
    bool hasTime = false, hasAmPm = false;
    for (const Token& tk : s.tokens) {
        if (tk.kind == Kind::SubSecond) sub = std::max(sub, tk.count);
        if (tk.kind == Kind::Hour || tk.kind == Kind::Minute || tk.kind == Kind::Second ||
            tk.kind == Kind::AmPm || tk.kind == Kind::ElapsedHour || tk.kind == Kind::ElapsedMinute ||
            tk.kind == Kind::ElapsedSecond || tk.kind == Kind::SubSecond)
            hasTime = true;
        if (tk.kind == Kind::AmPm) hasAmPm = true;
    }
    if (v >= 2958466.0) return formatGeneral(v, decimal); // past the year 9999
    const qint64 subUnits = qint64(std::pow(10.0, sub));
    const qint64 dayUnits = 86400 * subUnits;
    qint64 days = 0, rem = 0;
    // With time tokens the serial is rounded to the smallest shown unit, so a time just before
    // midnight rounds into the next day; without them, the day is cut down. For example, 1.5 under
    // "h:mm" gives a total of 129600, day 1, rem 43200, which is 12:00.
    if (hasTime) {
        const qint64 total = std::llround(v * double(dayUnits));
        days = total / dayUnits;
        rem = total % dayUnits;
    } else {
        days = qint64(std::floor(v));
    }
    const qint64 secs = rem / subUnits;
    const qint64 fraction = rem % subUnits;
    const int hour = int(secs / 3600), minute = int(secs / 60 % 60), second = int(secs % 60);

    int y = 1900, m = 1, d = 0;
    // serial1900 is the day count that the weekday formula uses; in the 1904 system it is shifted
    // by a fixed offset.
    const qint64 serial1900 = date1904 ? days + 1462 : days;
    // In the 1900 system serial 1 is 1900-01-01, and serial 60 is a 29 February 1900 the real
    // calendar lacks. Serials below 60 count from 1899-12-31 and later ones from 1899-12-30, which
    // absorbs that extra day. Serial 0 keeps year 1900, month 1, day 0.
    if (date1904) {
        const QDate q = QDate(1904, 1, 1).addDays(days);
        y = q.year(), m = q.month(), d = q.day();
    } else if (days == 60) {
        y = 1900, m = 2, d = 29; // the spreadsheet's own leap day
    } else if (days > 0) {
        const QDate q = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
        y = q.year(), m = q.month(), d = q.day();
    }
    // Gives an index into kDays with Sunday as 0: serial 1 gives (1 + 6) % 7 = 0.
    const int weekday = int((serial1900 + 6) % 7);

    QString out;
    for (const Token& tk : s.tokens) {
        switch (tk.kind) {
        case Kind::Literal:
            out += tk.text;
            break;
        // One or two letters give the last two digits of the year; more letters give all four.
        case Kind::Year:
            out += tk.count <= 2 ? pad(y % 100, 2) : pad(y, 4);
            break;
        // m, mm, mmm and mmmm give the number, the padded number, three letters and the full name;
        // five or more letters give the first letter only.
        case Kind::Month:
            if (tk.count == 1)
                out += QString::number(m);
            else if (tk.count == 2)
                out += pad(m, 2);
            else if (tk.count == 3)
                out += QLatin1String(kMonths[m - 1]).left(3);
            else if (tk.count == 4)
                out += QLatin1String(kMonths[m - 1]);
            else
                out += QLatin1String(kMonths[m - 1]).left(1);
            break;
        // d and dd give the day of the month; ddd and longer give the weekday, abbreviated or in
        // full.
        case Kind::Day:
            if (tk.count == 1)
                out += QString::number(d);
            else if (tk.count == 2)
                out += pad(d, 2);
            else if (tk.count == 3)
                out += QLatin1String(kDays[weekday]).left(3);
            else
                out += QLatin1String(kDays[weekday]);
            break;
        case Kind::Hour: {
            int h = hour;
            // With AM/PM the hour runs 12, 1, ..., 11, so hour 0 shows 12 and hour 13 shows 1.
            if (hasAmPm) h = h % 12 == 0 ? 12 : h % 12;
            out += tk.count >= 2 ? pad(h, 2) : QString::number(h);
            break;
        }
        case Kind::Minute:
            out += tk.count >= 2 ? pad(minute, 2) : QString::number(minute);
            break;
        case Kind::Second:
            out += tk.count >= 2 ? pad(second, 2) : QString::number(second);
            break;
        case Kind::SubSecond:
            out += decimal;
            // fraction has sub digits once padded; each SubSecond token shows the first count of
            // them.
            out += pad(fraction, sub).left(tk.count);
            break;
        case Kind::AmPm: {
            const bool pm = hour >= 12;
            const QString form = tk.text;
            // The letters come from the code as written: "A/P" gives its first or third character,
            // "AM/PM" its first two or last two.
            if (form.size() == 3) // A/P
                out += pm ? form[2] : form[0];
            else
                out += pm ? form.mid(3, 2) : form.left(2);
            break;
        }
        // Elapsed units include the whole days, so 1.5 under [h] prints 36; count sets the minimum
        // width.
        case Kind::ElapsedHour:
            out += pad(days * 24 + hour, tk.count);
            break;
        case Kind::ElapsedMinute:
            out += pad((days * 86400 + secs) / 60, tk.count);
            break;
        case Kind::ElapsedSecond:
            out += pad(days * 86400 + secs, tk.count);
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace xls
