// What a program of the suite answers on the terminal before it opens a window: --help and --version.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// What --help tells of one program. usage follows "Usage: "; summary says what the program does;
// notes (may be empty) follow the options; helpPage is the page of the help that covers it.
struct TerminalHelp {
    QString usage;
    QString summary;
    QString notes;
    QString helpPage;
};

// "<ProgName> <VersionStr> Build:<BuildStr>", the version as the About box gives it.
QString VersionAnswer();

// The program root of a program file: its path cut before the first "/Programm/", as QuillanorEntry
// derives RootDir (the program folder's parent when the path holds no "/Programm/"). A link to the program
// file is followed, so a command linked from elsewhere finds the root of the file it runs.
QString ProgramRootOf(const QString& programFile);

// The answer to arguments (without the program path) that ask for the help ("--help", "-h") or
// the version ("--version") before any "--"; std::nullopt when they ask for neither and the
// program opens its window. The first of the two that is asked is answered.
std::optional<QString> TerminalAnswer(const QStringList& arguments, const TerminalHelp& help);

// Writes TerminalAnswer of the command line to standard output and returns the exit status (0, or
// 1 when the answer could not be written), or std::nullopt when the program goes on. Needs no display and no
// application object, so it runs before the application is made.
std::optional<int> AnswerOnTerminal(int argc, const char* const* argv, const TerminalHelp& help);
