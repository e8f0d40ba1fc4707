// Wexmoor: renames many dropped files at once through an edited second list.
#include <QApplication>

#include "common/terminalanswers.h"
#include "common/version.h"
#include "platform/dialogs/widgets/messagebox.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "resources/desktop/programicons.h"
#include "tools/renaming/wexmoor/renamewindow.h"

int main(int argc, char** argv) {
    TerminalHelp help;
    help.usage = QStringLiteral("Wexmoor [OPTION]");
    help.summary =
        QStringLiteral("Renames many files at once: drop them onto the first list, edit the second\n"
                       "list into their new names and press Rename.");
    // The help page is looked for in the Help folder under the program's root.
    help.helpPage = ProgramRootOf(ProgramFilePath()) + QStringLiteral("/Help/Wexmoor.html");
    // When AnswerOnTerminal returns a value, the program exits with it before any QApplication
    // exists.
    if (const std::optional<int> answered = AnswerOnTerminal(argc, argv, help)) return *answered;

    QApplication app(argc, argv);
    // Desktop name and icon are set before the window is created, so it shows them from the start.
    QGuiApplication::setDesktopFileName(programicons::desktopName(programicons::Program::Wexmoor));
    QApplication::setWindowIcon(programicons::icon(programicons::Program::Wexmoor));
    dialogs::keepWindowsOnScreen();
    // messages is declared before window, so it is destroyed after the window it is given to.
    dialogs::MessageBoxes messages;
    TRename window(messages);
    window.show();
    return QApplication::exec();
}
