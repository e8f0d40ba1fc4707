// The job-history chooser's rules without widgets: its rows, their ticks, the choice of a job and
// the deletion of the ticked ones.
#pragma once

#include <vector>

#include <QString>

struct JobList;

// The rows of TQuillanorEntrySelectDataSet over the job list. Row 0 is the title row, rows 1 to
// n the jobs 0 to n - 1. Owned by the chooser window; the list outlives it.
class JobChooser {
public:
    static constexpr int kColumns = 6;

    explicit JobChooser(JobList& jobs);

    // Exactly one row per job, none ticked.
    void Fill();
    // Job rows (without the title row).
    int jobRows() const { return int(rows_.size()); }
    // The text of a cell of job row r (1 to jobRows()); column 0 has none.
    QString cellText(int row, int column) const;
    // The titles of row 0: "", "Line#", "", "Directory", "Scans", "Extension".
    static QString titleText(int column);

    bool ticked(int row) const;
    bool titleTicked() const { return titleTicked_; }
    // Ticking the title row (row 0) ticks or unticks every job row with it.
    void SetTicked(int row, bool on);

    // A left click on job row r. Outside the list: false, nothing changes. Otherwise the job
    // becomes the current one at the top of the history, its old place is removed, and the
    // history must be stored after the run.
    bool ChooseRow(int row);
    // Removes every ticked job from the history and its row from the chooser.
    void DeleteSelected();

private:
    struct Row {
        bool ticked = false;
    };
    JobList& jobs_;
    std::vector<Row> rows_;
    bool titleTicked_ = false;
};
