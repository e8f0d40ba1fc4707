// Ondrelle: replaces a text in the names of folders and images of a folder tree, or renumbers them.
#include <QApplication>

#include "platform/dialogs/widgets/messagebox.h"
#include "platform/settings/settings.h"
#include "tools/renaming/ondrelle/ondrellewindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    settings::Store store;
    dialogs::MessageBoxes messages;
    TWexmoor window(store, messages);
    window.show();
    return QApplication::exec();
}
