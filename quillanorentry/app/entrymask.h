// The entry mask as the shell sees it: what the main window, the chooser and the start-up call on it.
#pragma once

#include "quillanorentry/store/storehooks.h"

// The entry mask (TMask), created once at start and shown modally by the main window. The mask
// also serves the job store (MaskHooks). The shell owns the one mask of the run.
class EntryMask : public MaskHooks {
public:
    // The result of ShowMaskModal on every close: leave the mode.
    static constexpr int kLeaveMode = 102;

    // The mask's creation, the last window of the start: derives the folders, loads the reference
    // workbooks and reads the job's bookmark. False when the program must end (a culture of the
    // mappings that cannot be looked up, confirmed by the user).
    virtual bool FormCreate() = 0;

    // 0 input mode, 1 edit mode.
    virtual int EntryMode() const = 0;
    virtual void SetEntryMode(int mode) = 0;

    // Clears ImageDeleted, SearchMode, MaskUnchanged, the flag after them and NewSiteEntered, and
    // empties the image view on a white background.
    virtual void ClearModeFlags() = 0;
    // Fills the controls from the reference tables and the mask buffer; false stops the command.
    virtual bool FillMaskControls() = 0;
    // Checks the edit radio button (edit true) or the input radio button, unchecking the other.
    virtual void SetModeRadioButtons(bool edit) = 0;
    // Turns off and hides what only edit mode offers (record walking, sort orders, administration).
    virtual void HideEditModeControls() = 0;
    virtual void ShowActualDataSet() = 0;
    virtual void LoadTempImages() = 0;
    // Switches the mask into edit mode (its edit radio button's click).
    virtual void EditRadioButtonClick() = 0;
    // Shows the mask modally; returns kLeaveMode when it closes.
    virtual int ShowMaskModal() = 0;
    // Reads the current job's bookmark file.
    virtual void ReadBookmark() = 0;
    // Lets the user choose a scan and with it the job's scans folder.
    virtual void BrowseForScansDirectory() = 0;
    // A site was added to the sites workbook since it was last saved.
    virtual bool SitesChanged() const = 0;
};
