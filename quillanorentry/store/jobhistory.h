// The job history: the jobs the user worked on, newest first; the first is the current job.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

// One job: a workbook, a scans folder and a few settings of the entry mask. A value type.
struct JobHistory {
    QString ExcelFileName;      // full path of the job workbook
    QString BookmarkFile;       // the workbook path with the extension ".bookMark"
    QString ScansDirectory;     // folder of the job's scanned pages
    QString ScansExtension;     // extension of the scans, with its dot
    std::uint8_t SortMode = 0;  // the job's sort order (the numbers of the sort indices)
    std::uint8_t CountMode = 0; // 0 complex count, 1 plate count, 2 normal count
    bool Verbunden1 = false;    // the mask's three link flags
    bool Verbunden2 = false;
    bool Verbunden3 = false;

    bool operator==(const JobHistory&) const = default;
};

// The history in memory, owned by the job store. Entry 0 is the newest; at most kMaxJobs are in use.
struct JobList {
    static constexpr int kMaxJobs = 99;

    std::array<JobHistory, kMaxJobs + 1> Jobs; // entries 0 to 99; the one at 99 is beyond the list
    int JobsNumber = 0;                        // entries in use, 0 to 99
    JobHistory CurrentJob;
    bool JobsChanged = false; // the history must be stored after the message loop
    QString LastExcelDir;     // folder of the current job's workbook when the history was read

    // CurrentJob := the job at 1-based position k; nothing for a position outside the list.
    void SelectJob(int k);
    // Puts CurrentJob at the top; the others move one place down (one at place 99 falls off).
    void PushCurrentJob();
    // Removes the job at 1-based position k; nothing when k is outside the list. Removing the
    // first job makes the next one current, so that writing the history neither revives the
    // removed job nor overwrites the one after it.
    void DeleteJob(int k);
};

// The bookmark file of a workbook: its path with the extension replaced by ".bookMark".
QString BookmarkFileOf(const QString& excelFileName);
