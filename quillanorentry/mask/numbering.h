// Letter and number steps on texts: the carries of figure, plate and batch letters.
#pragma once

#include <QString>

// Steps the last character up ("9"->"0", "Z"->"A", "z"->"a" carry left); empty gives "a". A carry
// past the first character wraps without adding one.
void NextAlnum(QString& s);
// Steps the last character down ("0"->"9", "A"->"Z", "a"->"z" carry left); empty gives "a".
void PreviousAlnum(QString& s);
// The complex-letter step: empty gives "a"; "Strf" stays; trailing digits (two or more) step as a
// number at their width; otherwise the last character moves by one code point.
void StepComplexLetter(QString& s, bool up);
// text's number (lenient; not a number gives 0) plus delta as an unsigned 32-bit text.
QString StepNumberText(const QString& text, int delta);
