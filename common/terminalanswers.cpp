// The terminal's --help and --version answers of the suite's programs.
#include "common/terminalanswers.h"

#include <cstdio>

#include <QDir>
#include <QFileInfo>

#include "common/version.h"

QString VersionAnswer() {
    InitVersionInfo();
    return ProgName + u' ' + VersionStr + QStringLiteral(" Build:") + BuildStr;
}

QString ProgramRootOf(const QString& programFile) {
    const QFileInfo info(programFile);
    // canonicalFilePath is empty when the file does not exist; the absolute path is used then.
    const QString canonical = info.canonicalFilePath();
    const QString path = QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    // "/opt/suite/Programm/bin/app" gives "/opt/suite", everything before the first "/Programm/".
    // Without that folder, the result is the parent of the file's folder: "/a/b/app" gives "/a".
    const qsizetype cut = path.indexOf(QStringLiteral("/Programm/"));
    if (cut >= 0) return path.left(cut);
    return QFileInfo(QFileInfo(path).path()).path();
}

std::optional<QString> TerminalAnswer(const QStringList& arguments, const TerminalHelp& help) {
    for (const QString& argument : arguments) {
        // Anything after "--" is an operand, never an option.
        if (argument == u"--") break;
        // The first matching option wins, so "--help --version" prints the help.
        if (argument == u"--version") return VersionAnswer() + u'\n';
        if (argument == u"--help" || argument == u"-h") {
            QString text = QStringLiteral("Usage: ") + help.usage + u'\n' + help.summary +
                           QStringLiteral("\n\n") +
                           QStringLiteral("  -h, --help     show this help and exit\n"
                                          "      --version  show the version and exit\n");
            // Notes and the help page are added only when they are set, each set apart by a blank
            // line.
            if (!help.notes.isEmpty()) text += u'\n' + help.notes + u'\n';
            if (!help.helpPage.isEmpty()) text += QStringLiteral("\nHelp: ") + help.helpPage + u'\n';
            return text;
        }
    }
    return std::nullopt;
}

std::optional<int> AnswerOnTerminal(int argc, const char* const* argv, const TerminalHelp& help) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<QString> answer = TerminalAnswer(arguments, help);
    // nullopt means no option asked for an answer, and the caller goes on with its normal start.
    if (!answer) return std::nullopt;
    const QByteArray text = answer->toLocal8Bit();
    const std::size_t size = static_cast<std::size_t>(text.size());
    // An answer that could not be written (a full disk, a closed pipe) is a failure, as elsewhere.
    const bool written = std::fwrite(text.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
    // 0 or 1 is the exit status for the caller to return after the answer.
    return written ? 0 : 1;
}
