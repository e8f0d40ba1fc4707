// The program's entry mask: the mask core with its window, as the shell sees it.
#pragma once

#include <memory>

#include "quillanorentry/app/entrymask.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/mask/widgets/maskwindow.h"

class JobStore;
class TScreenHelper;
namespace dialogs {
class Messages;
}
namespace i18n {
class Dispatcher;
}

// The entry mask (TMask) of the run: the core made with the store, the window made at the mask's
// creation, the last step of the start. The store's calls on the mask go to the core. Owned by the
// start-up; the store, messages and what createWindow is given outlive it.
class WindowEntryMask : public EntryMask {
public:
    WindowEntryMask(JobStore& store, dialogs::Messages& messages);
    ~WindowEntryMask() override;

    // Makes the window (once).
    void createWindow(MaskWindowServices& services, i18n::Dispatcher& languages, TScreenHelper& screenHelper);
    void destroyWindow();
    TMask& core() { return core_; }
    TMaskWindow* window() const { return window_.get(); }

    bool FormCreate() override;
    int EntryMode() const override { return core_.EntryMode; }
    void SetEntryMode(int mode) override;
    void ClearModeFlags() override;
    bool FillMaskControls() override;
    void SetModeRadioButtons(bool edit) override;
    void HideEditModeControls() override;
    void ShowActualDataSet() override;
    void LoadTempImages() override;
    void EditRadioButtonClick() override;
    int ShowMaskModal() override;
    void ReadBookmark() override;
    void BrowseForScansDirectory() override;
    bool SitesChanged() const override { return core_.SitesChanged; }

    bool FindImageOfDataSet(const DATASET& rec) override { return core_.FindImageOfDataSet(rec); }
    void AutoIncrementFiguresGesamt() override { core_.AutoIncrementFiguresGesamt(); }
    void ShowStatusText(int bar, int panel, const QString& text) override {
        core_.ShowStatusText(bar, panel, text);
    }
    void ShowSitesCount(int count) override { core_.ShowSitesCount(count); }
    PlateToOpen GetPlateToOpen() const override;
    void SetPlateToOpen(const PlateToOpen& plate) override;

private:
    // Runs a step on the core through the window (widgets in, controls out) once it exists.
    void step(const std::function<void()>& action);

    TMask core_;
    std::unique_ptr<TMaskWindow> window_;
};
