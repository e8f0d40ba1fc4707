// Wexmoor's window: two path lists, the clipboard and search-and-replace buttons, Rename.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include "tools/renaming/wexmoor/listrenamer.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The search-and-replace dialog over the second list; not modal, so the list stays in view.
class GridReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridReplaceDialog(ListRenamer& logic, QWidget* parent = nullptr);

    QLineEdit* findEdit() const { return find_; }
    QLineEdit* replaceEdit() const { return replace_; }
    QCheckBox* matchCase() const { return matchCase_; }
    QPushButton* replaceAllButton() const { return replaceAll_; }

private:
    void replaceAllClick();

    ListRenamer& logic_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QCheckBox* matchCase_;
    QPushButton* replaceAll_;
    QLabel* result_;
};

// Wexmoor's main window. It binds its grids to the logic's two lists and forwards its handlers;
// messages go through the message layer it is given.
class TRename : public QWidget {
    Q_OBJECT
public:
    explicit TRename(dialogs::Messages& messages, QWidget* parent = nullptr);

    ListRenamer& logic() { return logic_; }

    // Handlers, as the buttons and the drop target call them.
    void SortDateClick();
    void ReplaceButtonClick();
    void RenameButtonClick();
    void ClearButtonClick();
    void AllRowsToClipBoardClick();
    void ToClipBoardClick();
    void FromClipBoardClick();
    void DropFileTarget1Drop(const QStringList& files);

    QPushButton* SortDate;
    QPushButton* ReplaceButton;
    QPushButton* RenameButton;
    QPushButton* ClearButton;
    QPushButton* Button1;
    QPushButton* ToClipBoard;
    QPushButton* FromClipBoard;
    QTableView* AdvStringGrid1;
    QTableView* AdvStringGrid2;
    GridReplaceDialog* AdvGridReplaceDialog1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grids' row height, column widths, hints and keys.
    void FormCreate();
    void updateButtons();
    void deleteSelectedRows();

    ListRenamer logic_;
};
