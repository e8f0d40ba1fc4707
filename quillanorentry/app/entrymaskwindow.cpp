// The program's entry mask: the core's steps the shell calls, run through the mask window.
#include "quillanorentry/app/entrymaskwindow.h"

#include "platform/dialogs/messages.h"
#include "quillanorentry/store/jobstore.h"

WindowEntryMask::WindowEntryMask(JobStore& store, dialogs::Messages& messages) : core_(store, messages) {}

WindowEntryMask::~WindowEntryMask() = default;

void WindowEntryMask::createWindow(MaskWindowServices& services, i18n::Dispatcher& languages,
                                   TScreenHelper& screenHelper) {
    // A second call keeps the existing window, so the services, dispatcher and screen helper of
    // the first call stay in use.
    if (window_) return;
    window_ = std::make_unique<TMaskWindow>(core_, services, core_.messages(), languages, screenHelper);
}

void WindowEntryMask::destroyWindow() {
    window_.reset();
}

// Before the window exists the action runs directly on the core, so start-up steps work without
// widgets.
void WindowEntryMask::step(const std::function<void()>& action) {
    if (window_)
        window_->runStep(action);
    else
        action();
}

bool WindowEntryMask::FormCreate() {
    bool ok = true;
    step([&] { ok = core_.FormCreate(); });
    // The window's own creation runs after the core's even when the core returned false; the
    // caller decides from the result whether the program ends.
    if (window_) window_->FormCreate();
    return ok;
}

void WindowEntryMask::SetEntryMode(int mode) {
    core_.EntryMode = mode;
}

void WindowEntryMask::ClearModeFlags() {
    // This step, like LoadTempImages, needs the window as an argument and is skipped entirely
    // while none exists.
    if (window_) step([this] { core_.ClearModeFlags(*window_); });
}

bool WindowEntryMask::FillMaskControls() {
    step([this] { core_.FillMaskControls(); });
    // Always true, whatever the core did.
    return true;
}

void WindowEntryMask::SetModeRadioButtons(bool edit) {
    step([this, edit] {
        // Setting one to the negation of the other keeps exactly one of the two radio buttons
        // checked.
        core_.controls["EditRadioButton"].checked = edit;
        core_.controls["InputRadioButton"].checked = !edit;
    });
}

void WindowEntryMask::HideEditModeControls() {
    step([this] { core_.HideEditModeControls(); });
}

void WindowEntryMask::ShowActualDataSet() {
    step([this] { core_.ShowActualDataSet(); });
}

void WindowEntryMask::LoadTempImages() {
    if (window_) step([this] { core_.LoadTempImagesIntoMask(*window_); });
}

void WindowEntryMask::EditRadioButtonClick() {
    step([this] { core_.EditRadioButtonClick(); });
}

int WindowEntryMask::ShowMaskModal() {
    // With no window there is nothing to show, and the caller gets the same kLeaveMode as after a
    // close.
    if (!window_) return kLeaveMode;
    return window_->ShowModal();
}

void WindowEntryMask::ReadBookmark() {
    core_.ReadBookmark();
}

void WindowEntryMask::BrowseForScansDirectory() {
    if (window_) window_->runStep([this] { window_->BrowseForScansDirectory(); });
}

PlateToOpen WindowEntryMask::GetPlateToOpen() const {
    return core_.GetPlateToOpen();
}

void WindowEntryMask::SetPlateToOpen(const PlateToOpen& plate) {
    core_.SetPlateToOpen(plate);
}
