// Program runner on QProcess::startDetached with an argument list.
#include "common/runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "common/fio.h"
#include "platform/files/files.h"

void FindInPath(const QString& name, QString& path) {
    // An empty name skips the search, and a name the search cannot find comes back empty.
    const QString found = name.isEmpty() ? QString() : QStandardPaths::findExecutable(name);
    // When the name is not found, or the found path is longer than 255, the bare name is kept, so
    // the start is attempted with it unchanged.
    path = !found.isEmpty() && found.size() <= 255 ? found : name;
}

bool IsExistingPath(const QString& s) {
    // The path is turned into native separators before the existence test.
    return !s.isEmpty() && QFileInfo::exists(files::toNative(s));
}

namespace {
QString resolveProgram(const QString& prog) {
    if (ExistsFile(prog)) return files::toNative(prog); // the file that the test found, "\" included
    QString path;
    FindInPath(prog, path);
    return path;
}
} // namespace

RunCommand BuildRunCommand(const QString& prog, const QStringList& args) {
    RunCommand cmd;
    // Empty arguments are dropped before the first one can be taken as the program. With an empty
    // prog, ("", "app", "x") starts app with ["x"].
    for (const QString& a : args)
        if (!a.isEmpty()) cmd.arguments << a;
    if (!prog.isEmpty()) {
        cmd.program = resolveProgram(prog);
    } else if (!cmd.arguments.isEmpty()) {
        cmd.program = resolveProgram(cmd.arguments.takeFirst());
    }
    return cmd;
}

qint64 RunProgram(const QString& prog, const QString& workDir, const QStringList& args) {
    const RunCommand cmd = BuildRunCommand(prog, args);
    qint64 pid = 0;
    // An empty program, a failed start and a process id that is not positive all lead to the same
    // message and the result 0.
    if (cmd.program.isEmpty() ||
        !QProcess::startDetached(cmd.program, cmd.arguments, files::toNative(workDir), &pid) || pid <= 0) {
        ShowCommonMessage(BoxKind::Error,
                          QStringLiteral("The program ") + prog + QStringLiteral(" was not executed"));
        return 0;
    }
    return pid;
}

void RunProgramNoWait(const QString& prog, const QString& workDir, const QStringList& args) {
    RunProgram(prog, workDir, args);
}
