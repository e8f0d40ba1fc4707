// Number and date texts: integer conversions with ok flags, zero padding, reals, the entry date and time.
#pragma once

#include <cstdint>
#include <stdexcept>

#include <QDateTime>
#include <QString>

// Raised by the strict integer conversion for a text that is no integer.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// s := the decimal text of value read as an unsigned 32-bit number (-1 gives "4294967295");
// ok := true. The radix is always 10 and is not used.
void Int2Str(std::int32_t value, QString& s, int radix, bool& ok);

// The empty text and a single blank give 0 with ok false. Otherwise leading blanks, an optional
// sign and decimal digits within the signed 32-bit range give the value with ok true; anything
// else raises ConvertError.
std::int32_t Str2IntStrict(const QString& s, int radix, bool& ok);

// Never raises: "", " " and "b" give 0 with ok untouched; otherwise the strict conversion, 0 when
// it fails, and ok := true either way.
std::int32_t Str2Int(const QString& s, int radix, bool& ok);

// s := Int2Str(value) with "0" put in front up to width characters (a longer text is not cut).
void ZeroPad(std::int32_t value, int width, QString& s);
QString ZeroPadStr(std::int32_t value, int width);

// s := Int2Str(Str2Int(s) + 1) and Int2Str(Str2Int(s) - 1), with ok as the flag of both
// conversions; a text that is no number counts as 0. Stepping up wraps at 32 bits; stepping down
// stops at "0".
void IncNumStr(QString& s, bool& ok);
void DecNumStr(QString& s, bool& ok);
// The same with the line files' shared flag FiolOk.
void IncNumStr(QString& s);
void DecNumStr(QString& s);

// The number of decimal digits at the end of s.
int CountTrailingDigits(const QString& s);

// True when the whole of s is a finite floating-point number with "." as decimal separator,
// whatever the user's locale.
bool IsNumber(const QString& s);

long double MaxReal(long double a, long double b); // a when a >= b, else b
long double MinReal(long double a, long double b); // b when a > b, else a

// Reads the local clock once: date := "dd.MM.yyyy", time := "hh:mm:ss" (24 hours).
void GetDateTimeStr(QString& date, QString& time);
// The same texts for a given moment.
void DateTimeStrOf(const QDateTime& moment, QString& date, QString& time);
