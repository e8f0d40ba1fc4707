// The entry mask's stand-in until the mask window exists: the store's part of its creation, and a
// clear message where the window would show.
#pragma once

#include <QString>

#include "quillanorentry/app/entrymask.h"

class JobStore;
namespace dialogs {
class Messages;
}

// The shared reference data that the mask's creation loads: program folders, culture mappings,
// field mappings, ages and countries, the sites workbook, every thesaurus with its frequencies,
// and the current culture. False when a culture of the mappings cannot be looked up and the user
// confirmed the message that ends the program.
bool LoadMaskReferenceData(JobStore& store);

// Stands in for the entry mask: its creation loads the reference data; showing it tells the user
// that the entry mask is not available yet and leaves the mode at once. It keeps the plate that
// the store hands over and shows the store's status texts nowhere. Owned by the start-up.
class UnavailableEntryMask : public EntryMask {
public:
    static const QString kNotAvailableText;

    UnavailableEntryMask(JobStore& store, dialogs::Messages& messages);

    bool FormCreate() override;
    int EntryMode() const override { return entryMode_; }
    void SetEntryMode(int mode) override { entryMode_ = mode; }
    void ClearModeFlags() override {}
    bool FillMaskControls() override { return true; }
    void SetModeRadioButtons(bool) override {}
    void ShowActualDataSet() override {}
    void LoadTempImages() override {}
    void EditRadioButtonClick() override {}
    int ShowMaskModal() override;
    void ReadBookmark() override {}
    void BrowseForScansDirectory() override;
    bool SitesChanged() const override { return false; }

    bool FindImageOfDataSet(const DATASET&) override { return false; }
    void AutoIncrementFiguresGesamt() override {}
    void ShowStatusText(int, int, const QString&) override {}
    void ShowSitesCount(int) override {}
    PlateToOpen GetPlateToOpen() const override { return plate_; }
    void SetPlateToOpen(const PlateToOpen& plate) override { plate_ = plate; }

private:
    JobStore& store_;
    dialogs::Messages& messages_;
    int entryMode_ = 0;
    PlateToOpen plate_;
};
