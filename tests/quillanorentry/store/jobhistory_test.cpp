// Tests of the job history: choosing, pushing and deleting jobs.
#include <gtest/gtest.h>

#include <QStringList>

#include "quillanorentry/store/jobhistory.h"

namespace {

JobHistory job(const QString& name) {
    JobHistory j;
    j.ExcelFileName = name;
    return j;
}

// A history of the given names, the first one current.
JobList history(const QStringList& names) {
    JobList list;
    for (const QString& n : names)
        list.Jobs[std::size_t(list.JobsNumber++)] = job(n);
    list.CurrentJob = list.Jobs[0];
    return list;
}

QStringList names(const JobList& list) {
    QStringList r;
    for (int i = 0; i < list.JobsNumber; ++i)
        r << list.Jobs[std::size_t(i)].ExcelFileName;
    return r;
}

// A click on job row r of the chooser.
void choose(JobList& list, int r) {
    list.SelectJob(r);
    list.PushCurrentJob();
    list.DeleteJob(r + 1);
}

QStringList numbered(int n) {
    QStringList r;
    for (int i = 1; i <= n; ++i)
        r << QStringLiteral("J%1").arg(i);
    return r;
}

TEST(JobHistory, ChoosingARowMovesItsJobToTheTop) {
    const struct {
        int row;
        QStringList after;
    } cases[] = {
        {3, {"C", "A", "B", "D"}},
        {1, {"A", "B", "C", "D"}},
        {4, {"D", "A", "B", "C"}},
    };
    for (const auto& c : cases) {
        JobList list = history({"A", "B", "C", "D"});
        choose(list, c.row);
        EXPECT_EQ(names(list), c.after) << "row " << c.row;
        EXPECT_EQ(list.CurrentJob.ExcelFileName, c.after.front());
    }
}

TEST(JobHistory, TheListHoldsAtMost99Jobs) {
    JobList full = history(numbered(99));
    choose(full, 99);
    EXPECT_EQ(full.JobsNumber, 99);
    EXPECT_EQ(full.Jobs[0].ExcelFileName, "J99");
    EXPECT_EQ(full.Jobs[98].ExcelFileName, "J98");

    // A new job pushed onto a full list drops the oldest.
    JobList pushed = history(numbered(99));
    pushed.CurrentJob = job("new");
    pushed.PushCurrentJob();
    EXPECT_EQ(pushed.JobsNumber, 99);
    EXPECT_EQ(pushed.Jobs[0].ExcelFileName, "new");
    EXPECT_EQ(pushed.Jobs[1].ExcelFileName, "J1");
    EXPECT_EQ(pushed.Jobs[98].ExcelFileName, "J98");

    JobList empty;
    empty.CurrentJob = job("first");
    empty.PushCurrentJob();
    EXPECT_EQ(names(empty), QStringList({"first"}));
}

TEST(JobHistory, DeletingRemovesTheJobsOfTheTickedRows) {
    JobList list = history({"A", "B", "C", "D"});
    // Ticked rows 2 and 3, removed from the bottom up so that the rows keep matching the jobs.
    list.DeleteJob(3);
    list.DeleteJob(2);
    EXPECT_EQ(names(list), QStringList({"A", "D"}));
    EXPECT_EQ(list.CurrentJob.ExcelFileName, "A");
    list.DeleteJob(3); // beyond the list
    list.DeleteJob(0);
    EXPECT_EQ(names(list), QStringList({"A", "D"}));
}

TEST(JobHistory, DeletingTheCurrentJobMakesTheNextOneCurrent) {
    JobList list = history({"A", "B", "C"});
    list.DeleteJob(1);
    EXPECT_EQ(list.CurrentJob.ExcelFileName, "B");
    // Storing the history puts the current job first: nothing is lost or revived.
    list.Jobs[0] = list.CurrentJob;
    EXPECT_EQ(names(list), QStringList({"B", "C"}));

    JobList one = history({"A"});
    one.DeleteJob(1);
    EXPECT_EQ(one.JobsNumber, 0);
    EXPECT_TRUE(one.CurrentJob.ExcelFileName.isEmpty());
}

TEST(JobHistory, SelectingOutsideTheListChangesNothing) {
    JobList list = history({"A", "B"});
    list.SelectJob(3);
    list.SelectJob(0);
    EXPECT_EQ(list.CurrentJob.ExcelFileName, "A");
    list.SelectJob(2);
    EXPECT_EQ(list.CurrentJob.ExcelFileName, "B");
}

TEST(JobHistory, TheBookmarkFileReplacesTheExtension) {
    EXPECT_EQ(BookmarkFileOf("/jobs/a.b/Job 1.xls"), "/jobs/a.b/Job 1.bookMark");
    EXPECT_EQ(BookmarkFileOf("/jobs/a.b/Job"), "/jobs/a.b/Job.bookMark");
    EXPECT_EQ(BookmarkFileOf(""), "");
}

} // namespace
