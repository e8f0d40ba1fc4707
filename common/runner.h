// The module RunProg: starting an outside program with a list of arguments (never through a shell).
#pragma once

#include <QString>
#include <QStringList>

// The program and the arguments that RunProgram starts: each argument goes to the program as it is
// (no quoting, no splitting at blanks), empty ones are left out; without prog the first argument
// names the program.
struct RunCommand {
    QString program; // as the system's program search finds it; empty when there is nothing to run
    QStringList arguments;
};

// path := the full path under which the system's program search (the search path) finds name,
// when it fits 255 characters; otherwise path := name.
void FindInPath(const QString& name, QString& path);
// True when s names an existing file or folder.
bool IsExistingPath(const QString& s);
RunCommand BuildRunCommand(const QString& prog, const QStringList& args);
// Starts prog in workDir (the program's own current folder when empty) and returns the new
// process's id, 0 on failure, after showing "The program <prog> was not executed". The started
// process runs on by itself; nothing has to be released. A started program opens its first window
// as it chooses: there is no portable way to hand it a window state.
qint64 RunProgram(const QString& prog, const QString& workDir, const QStringList& args);
// RunProgram; the program does not wait for the started one.
void RunProgramNoWait(const QString& prog, const QString& workDir, const QStringList& args);
