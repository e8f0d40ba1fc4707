// The program's date and time separators, which shape the dates and times that its windows show.
#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

// The separators of the run: the user locale's until a program sets its own (QuillanorEntry's update
// check sets "." and ":").
QChar DateSeparator();
QChar TimeSeparator();
void SetDateTimeSeparators(QChar date, QChar time);
// Back to the user locale's separators.
void ResetDateTimeSeparators();

// A moment as the user locale writes it in short form, with the run's separators between day, month
// and year and between hours, minutes and seconds.
QString FormatDateTime(const QDateTime& moment);
