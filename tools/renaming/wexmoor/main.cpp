// Wexmoor: renames many dropped files at once through an edited second list.
#include <QApplication>

#include "tools/renaming/wexmoor/renamewindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TRename window;
    window.show();
    return QApplication::exec();
}
