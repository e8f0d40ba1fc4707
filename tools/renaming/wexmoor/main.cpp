// Wexmoor: renames many dropped files at once through an edited second list.
#include <QApplication>

#include "platform/dialogs/widgets/messagebox.h"
#include "tools/renaming/wexmoor/renamewindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    dialogs::MessageBoxes messages;
    TRename window(messages);
    window.show();
    return QApplication::exec();
}
