// Brelvane: joins the first sheets of dropped workbooks into one workbook built on the header template.
#include <QApplication>

#include "platform/dialogs/widgets/messagebox.h"
#include "tools/brelvane/brelvanewindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    dialogs::MessageBoxes messages;
    TBrelvanefilesForm1 window(WorkbookJoiner::templatePathFor(QCoreApplication::applicationFilePath()),
                               WorkbookJoiner::defaultOutputPath(), messages);
    window.show();
    return QApplication::exec();
}
