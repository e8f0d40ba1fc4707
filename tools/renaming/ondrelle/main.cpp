// Ondrelle: replaces a text in the names of folders and images of a folder tree, or renumbers them.
#include <QApplication>

#include "common/terminalanswers.h"
#include "common/version.h"
#include "platform/dialogs/widgets/messagebox.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "platform/settings/settings.h"
#include "resources/desktop/programicons.h"
#include "tools/renaming/ondrelle/ondrellewindow.h"

int main(int argc, char** argv) {
    TerminalHelp help;
    help.usage = QStringLiteral("Ondrelle [OPTION]");
    help.summary =
        QStringLiteral("Replaces a text in the names of the folders and images below a start folder,\n"
                       "or renumbers the images. Its window's title reads \"Wexmoor\".");
    help.helpPage = ProgramRootOf(ProgramFilePath()) + QStringLiteral("/Help/Ondrelle.html");
    if (const std::optional<int> answered = AnswerOnTerminal(argc, argv, help)) return *answered;

    QApplication app(argc, argv);
    // The menu entry and the icon are Ondrelle's, whatever its window's title says.
    QGuiApplication::setDesktopFileName(programicons::desktopName(programicons::Program::Ondrelle));
    QApplication::setWindowIcon(programicons::icon(programicons::Program::Ondrelle));
    dialogs::keepWindowsOnScreen();
    settings::Store store;
    dialogs::MessageBoxes messages;
    TWexmoor window(store, messages);
    window.show();
    return QApplication::exec();
}
