// The orphan-image search: the images in the job's image folders that no record expects.
#pragma once

#include <map>
#include <utility>

#include <QString>

#include "platform/dialogs/messages.h"
#include "quillanorentry/store/jobstore.h"

// The orphan-image search over the job store: derives every record's expected image name, scans
// the folders of those images and writes each image that no record expects as a row of the sheet
// "OrphanImages"; saves the workbook. TMask makes one for a search through its entry point
// (SearchOrphansClick1), which refuses a workbook open read-only. The folder being scanned goes
// into the mask's status texts.
class OrphanSearch {
public:
    // What a search counted.
    struct Counts {
        int orphans = 0;
        int found = 0;
        int scanned = 0;
    };

    OrphanSearch(JobStore& store, dialogs::Messages& messages,
                 std::map<std::pair<int, int>, QString>& statusTexts);
    Counts Run();

private:
    JobStore& store_;
    dialogs::Messages& messages_;
    std::map<std::pair<int, int>, QString>& statusTexts_;
};
