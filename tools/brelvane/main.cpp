// Brelvane: joins the first sheets of dropped workbooks into one workbook built on the header template.
#include <QApplication>

#include "common/terminalanswers.h"
#include "common/version.h"
#include "platform/dialogs/widgets/messagebox.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "resources/desktop/programicons.h"
#include "tools/brelvane/brelvanewindow.h"

int main(int argc, char** argv) {
    // This path only fills the help text; the window takes its template path from
    // applicationFilePath once the QApplication exists.
    const QString programFile = ProgramFilePath();
    TerminalHelp help;
    help.usage = QStringLiteral("Brelvane [OPTION]");
    help.summary = QStringLiteral("Joins the first sheets of the workbooks dropped onto its window into one\n"
                                  "workbook built on QuillanorEntry's header template.");
    help.notes = QStringLiteral("Header template: ") + WorkbookJoiner::templatePathFor(programFile) +
                 QStringLiteral("\nJoined workbook: ") + WorkbookJoiner::defaultOutputPath() +
                 QStringLiteral(" (a copy of the template again at every start)");
    help.helpPage = ProgramRootOf(programFile) + QStringLiteral("/Help/Brelvane.html");
    // When AnswerOnTerminal returns a value, main returns that value before any QApplication is
    // created.
    if (const std::optional<int> answered = AnswerOnTerminal(argc, argv, help)) return *answered;

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(programicons::desktopName(programicons::Program::Brelvane));
    QApplication::setWindowIcon(programicons::icon(programicons::Program::Brelvane));
    // keepWindowsOnScreen is set up before the window and its message boxes are made.
    dialogs::keepWindowsOnScreen();
    dialogs::MessageBoxes messages;
    // Creating the window runs the joiner's CreateFile at once, so a missing template is reported
    // before the window appears.
    TBrelvanefilesForm1 window(WorkbookJoiner::templatePathFor(QCoreApplication::applicationFilePath()),
                               WorkbookJoiner::defaultOutputPath(), messages);
    window.show();
    return QApplication::exec();
}
