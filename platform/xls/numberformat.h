// Number-format codes of the workbook: parsed once, then applied to cell values for display.
#pragma once

#include <vector>

#include <QChar>
#include <QString>

namespace xls {

// The code of a built-in format (0 to 49, en-US look); the empty text for an unknown index.
QString builtinFormatCode(int index);

// The General display of a number: whole numbers in full, others to about 11 characters,
// very large or small ones in scientific notation.
QString formatGeneral(double value, QChar decimal = u'.');

// One parsed format code with up to four sections (positive; negative; zero; text) and
// conditions; colours and fill characters are ignored, padding "_x" gives a blank.
class NumberFormat {
public:
    explicit NumberFormat(const QString& code);

    QString format(double value, bool date1904, QChar decimal, QChar group) const;
    bool isGeneral() const { return general_; }

    enum class Kind {
        Literal,
        Zero,     // 0
        Hash,     // #
        Question, // ?
        Point,    // .
        Comma,    // ,
        Percent,  // %
        Exponent, // E+ / E-: text holds the sign rule, count the digits
        Slash,    // / of a fraction
        General,
        Text, // @
        Year,
        Month,
        Day,
        Hour,
        Minute,
        Second,
        SubSecond, // .0 .00 .000 after seconds
        AmPm,      // text holds the form (AM/PM, am/pm, A/P, a/p)
        ElapsedHour,
        ElapsedMinute,
        ElapsedSecond,
    };
    struct Token {
        Kind kind;
        QString text;
        int count = 1;
    };
    struct Section {
        std::vector<Token> tokens;
        bool hasCondition = false;
        int conditionOp = 0; // 1 <, 2 <=, 3 >, 4 >=, 5 =, 6 <>
        double conditionValue = 0;
        bool isDate = false;
        bool isFraction = false;
        bool isGeneral = false;
        bool isText = false;
    };

private:
    const Section* pick(double value, bool& negateShown) const;
    QString formatNumberSection(const Section& s, double value, QChar decimal, QChar group) const;
    QString formatDateSection(const Section& s, double value, bool date1904, QChar decimal) const;
    QString formatFractionSection(const Section& s, double value) const;

    std::vector<Section> sections_;
    bool general_ = false;
};

} // namespace xls
