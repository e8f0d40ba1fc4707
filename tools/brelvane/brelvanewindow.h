// Brelvane's window: the list of dropped workbooks and the Join button.
#pragma once

#include <QStringList>
#include <QWidget>

#include "tools/brelvane/workbookjoiner.h"

class QPushButton;
class QStatusBar;
class QTableWidget;

// Brelvane's main window. The whole window takes file drops; it lists them and forwards the drop
// and the Join button to WorkbookJoiner. Messages go through the message layer it is given.
class TBrelvanefilesForm1 : public QWidget {
    Q_OBJECT
public:
    // The grid's rows below its title row.
    static constexpr int kGridRows = 4999;

    TBrelvanefilesForm1(const QString& templatePath, const QString& outputPath, dialogs::Messages& messages,
                        QWidget* parent = nullptr);

    WorkbookJoiner& logic() { return logic_; }

    void PJFormDropFiles1DropFiles(const QStringList& items);
    void Button1Click();

    QStatusBar* StatusBar1;
    QPushButton* Button1;
    QTableWidget* AdvStringGrid1;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const QString& templatePath);
    void showDroppedItems();

    WorkbookJoiner logic_;
};
