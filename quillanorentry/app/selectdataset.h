// The job-history chooser window (TQuillanorEntrySelectDataSet): the history in a grid.
#pragma once

#include <functional>

#include <QDialog>

#include "quillanorentry/app/jobchooser.h"

class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;
class EntryMask;
struct JobList;
namespace dialogs {
class Messages;
}
namespace i18n {
class Dispatcher;
}

// "QuillanorEntry: Select DataSet": a grid of the history with a check box per row; a left
// click on a job row makes that job current and closes the window, "Delete Selected" removes the
// ticked jobs. Created once at start, shown modally by the main window; the job list, mask,
// messages and dispatcher outlive it.
class TQuillanorEntrySelectDataSet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 21;

    TQuillanorEntrySelectDataSet(JobList& jobs, EntryMask& mask, dialogs::Messages& messages,
                                 i18n::Dispatcher& languages, QWidget* parent = nullptr);

    // Fills the grid with the history and shows the window modally.
    void OpenDataSetDialog();
    // Runs after a job was chosen (the main window shows it in its status bar).
    void setOnJobChosen(std::function<void()> onChosen) { onChosen_ = std::move(onChosen); }

    QTableWidget* grid() const { return AdvStringGrid1_; }
    QToolButton* deleteButton() const { return AdvToolButton1_; }
    QLabel* note() const { return note_; }
    // The grid's pop-up menu; opening it sets the columns up again as at creation.
    QMenu* popupMenu() const { return PopupMenu1_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    // Column count, widths and titles as at creation; the rows stay.
    void SetUpColumns();
    // The titles of row 0 in the active language.
    void labelTitles();
    void fillGrid();
    void StringGrid1MouseUp(int row, int column);
    void AdvToolButton1Click();
    void AdvStringGrid1CheckBoxClick(int row, bool checked);
    void showTicks();

    JobChooser chooser_;
    JobList& jobs_;
    EntryMask& mask_;
    dialogs::Messages& messages_;
    i18n::Dispatcher& languages_;
    QTableWidget* AdvStringGrid1_;
    QToolButton* AdvToolButton1_;
    QWidget* notePanel_;
    QLabel* note_;
    QMenu* PopupMenu1_;
    std::function<void()> onChosen_;
    bool filling_ = false;
};
