// The job-history chooser's rows and commands on the job list.
#include "quillanorentry/app/jobchooser.h"

#include <QFileInfo>

#include "common/numbers.h"
#include "quillanorentry/store/jobhistory.h"

JobChooser::JobChooser(JobList& jobs) : jobs_(jobs) {}

void JobChooser::Fill() {
    // The row count is taken from JobsNumber at this call; from then on jobRows counts the rows
    // held here, not the list's jobs.
    rows_.assign(std::size_t(jobs_.JobsNumber), Row{});
    titleTicked_ = false;
}

QString JobChooser::titleText(int column) {
    switch (column) {
    case 1:
        return QStringLiteral("Line#");
    case 3:
        return QStringLiteral("Directory");
    case 4:
        return QStringLiteral("Scans");
    case 5:
        return QStringLiteral("Extension");
    default:
        return {};
    }
}

QString JobChooser::cellText(int row, int column) const {
    // Row r shows job r - 1; any row outside 1 to jobRows() gives an empty text.
    if (row < 1 || row > jobRows()) return {};
    const JobHistory& job = jobs_.Jobs[std::size_t(row - 1)];
    const QFileInfo workbook(job.ExcelFileName);
    switch (column) {
    case 1:
        return ZeroPadStr(row, 5);
    case 2:
        return workbook.fileName();
    case 3:
        // An empty workbook name gives an empty Directory cell instead of whatever QFileInfo
        // derives for an empty path.
        return job.ExcelFileName.isEmpty() ? QString() : workbook.path();
    case 4:
        return job.ScansDirectory;
    case 5:
        return job.ScansExtension;
    default:
        return {};
    }
}

bool JobChooser::ticked(int row) const {
    return row >= 1 && row <= jobRows() && rows_[std::size_t(row - 1)].ticked;
}

void JobChooser::SetTicked(int row, bool on) {
    if (row == 0) {
        titleTicked_ = on;
        for (Row& r : rows_)
            r.ticked = on;
    } else if (row >= 1 && row <= jobRows()) {
        rows_[std::size_t(row - 1)].ticked = on;
    }
}

bool JobChooser::ChooseRow(int row) {
    if (row < 1 || row > jobs_.JobsNumber) return false;
    // The chosen job is pushed to the top of the history, which moves its old entry down one
    // place, so the stale copy is removed at row + 1.
    jobs_.SelectJob(row);
    jobs_.PushCurrentJob();
    jobs_.DeleteJob(row + 1);
    jobs_.JobsChanged = true;
    return true;
}

void JobChooser::DeleteSelected() {
    // Walking from the last row up keeps the indices of the rows not yet visited valid after each
    // erase, both in the job list and in rows_.
    for (int row = jobRows(); row >= 1; --row) {
        if (!rows_[std::size_t(row - 1)].ticked) continue;
        jobs_.DeleteJob(row);
        rows_.erase(rows_.begin() + (row - 1));
    }
}
