// Brelvane: joins the first sheets of dropped workbooks into one workbook built on the header template.
#include <QApplication>

#include "tools/brelvane/brelvanewindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TBrelvanefilesForm1 window(WorkbookJoiner::templatePathFor(QCoreApplication::applicationFilePath()),
                               WorkbookJoiner::defaultOutputPath());
    window.show();
    return QApplication::exec();
}
