// Tests of the terminal's answers: which arguments are answered and how, and the program root.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/terminalanswers.h"
#include "common/version.h"

namespace {

TerminalHelp sampleHelp() {
    TerminalHelp help;
    help.usage = QStringLiteral("Sample [OPTION]");
    help.summary = QStringLiteral("Does one thing well.");
    help.notes = QStringLiteral("Parameter workbooks: /opt/q/Params");
    help.helpPage = QStringLiteral("/opt/q/Help/Sample.html");
    return help;
}

} // namespace

TEST(TerminalAnswers, OnlyTheHelpAndVersionOptionsAreAnswered) {
    enum Answer { None, Help, Version };
    const struct {
        QStringList arguments;
        Answer answer;
    } cases[] = {
        {{}, None},
        {{"--version"}, Version},
        {{"--help"}, Help},
        {{"-h"}, Help},
        {{"job.xls", "--version"}, Version}, // anywhere among the arguments
        {{"--version", "--help"}, Version},  // the first one asked
        {{"--help", "--version"}, Help},
        {{"--", "--help"}, None}, // after "--" an argument is only an argument
        {{"-help"}, None},        // what is not exactly the option opens the window
        {{"--versions"}, None},
        {{"-v"}, None},
        {{"--HELP"}, None},
        {{"-platform", "offscreen"}, None}, // Qt's own options go on to the application
    };
    InitVersionInfo();
    const QString version = ProgName + u' ' + VersionStr + QStringLiteral(" Build:") + BuildStr + u'\n';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const std::optional<QString> answer = TerminalAnswer(c.arguments, sampleHelp());
        ASSERT_EQ(answer.has_value(), c.answer != None);
        if (c.answer == Version) {
            EXPECT_EQ(*answer, version);
        } else if (c.answer == Help) {
            EXPECT_TRUE(answer->startsWith(QStringLiteral("Usage: Sample [OPTION]\n")));
        }
    }
}

TEST(TerminalAnswers, HelpSaysWhatTheProgramDoesItsOptionsAndWhereItsHelpIs) {
    const QString text = *TerminalAnswer({QStringLiteral("--help")}, sampleHelp());
    EXPECT_EQ(text, QStringLiteral("Usage: Sample [OPTION]\n"
                                   "Does one thing well.\n"
                                   "\n"
                                   "  -h, --help     show this help and exit\n"
                                   "      --version  show the version and exit\n"
                                   "\n"
                                   "Parameter workbooks: /opt/q/Params\n"
                                   "\n"
                                   "Help: /opt/q/Help/Sample.html\n"));
    // Without notes and help page the options end it.
    TerminalHelp bare = sampleHelp();
    bare.notes.clear();
    bare.helpPage.clear();
    EXPECT_TRUE(TerminalAnswer({QStringLiteral("-h")}, bare)->endsWith(QStringLiteral("and exit\n")));
}

TEST(TerminalAnswers, TheRootIsCutBeforeTheFirstProgrammFolder) {
    const struct {
        const char* file;
        const char* root;
    } cases[] = {
        {"/opt/quillanor/Programm/QuillanorEntry", "/opt/quillanor"},
        {"/usr/lib/quillanor/Programm/Brelvane", "/usr/lib/quillanor"},
        {"/a/Programm/b/Programm/Wexmoor", "/a"},
        {"/home/u/my build/root/Programm/Ondrelle", "/home/u/my build/root"},
        {"/usr/local/bin/Wexmoor", "/usr/local"}, // no Programm folder: the program folder's parent
        {"/opt/Programme/Wexmoor", "/opt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramRootOf(QString::fromUtf8(c.file)), QString::fromUtf8(c.root)) << c.file;
}

// A command linked from a folder of commands finds the root of the program file it runs.
TEST(TerminalAnswers, ALinkToTheProgramLeadsToItsRoot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("lib/quillanor"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Programm")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    QFile program(root + QStringLiteral("/Programm/Wexmoor"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    const QString link = dir.filePath(QStringLiteral("bin/Wexmoor"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../lib/quillanor/Programm/Wexmoor"), link));
    EXPECT_EQ(ProgramRootOf(link), QDir(root).canonicalPath());
}
