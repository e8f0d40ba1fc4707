// The job history: select, push and delete on the in-memory list.
#include "quillanorentry/store/jobhistory.h"

#include <algorithm>

#include <QFileInfo>

void JobList::SelectJob(int k) {
    if (k < 1 || k > JobsNumber) return;
    CurrentJob = Jobs[std::size_t(k - 1)];
}

void JobList::PushCurrentJob() {
    // Entries 0..JobsNumber-1 move to 1..JobsNumber; the array's last place takes the overflow.
    const int moved = std::min(JobsNumber, kMaxJobs);
    std::move_backward(Jobs.begin(), Jobs.begin() + moved, Jobs.begin() + moved + 1);
    if (JobsNumber < kMaxJobs) ++JobsNumber;
    Jobs[0] = CurrentJob;
}

void JobList::DeleteJob(int k) {
    if (k < 1 || k > JobsNumber) return;
    std::move(Jobs.begin() + k, Jobs.begin() + JobsNumber, Jobs.begin() + k - 1);
    --JobsNumber;
    Jobs[std::size_t(JobsNumber)] = JobHistory{};
    if (k == 1) CurrentJob = JobsNumber > 0 ? Jobs[0] : JobHistory{};
}

QString BookmarkFileOf(const QString& excelFileName) {
    if (excelFileName.isEmpty()) return {};
    const QFileInfo info(excelFileName);
    const QString suffix = info.suffix();
    const QString base =
        suffix.isEmpty() ? excelFileName : excelFileName.left(excelFileName.size() - suffix.size() - 1);
    return base + QStringLiteral(".bookMark");
}
