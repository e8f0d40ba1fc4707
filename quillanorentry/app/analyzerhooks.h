// What the image analyzer's window asks of the program: the mask's waiting images, the image editor,
// the main window, and the settings it reads.
#pragma once

#include "quillanorentry/analyzer/widgets/analyzerprompts.h"

class ProgramMaskServices;
class ProgramSettings;
class TMainForm;
class WindowEntryMask;

// The analyzer's settings from the program's (they change during a run, so they are read each time).
analyzer::widgets::AnalyzerSettings AnalyzerSettingsOf(const ProgramSettings& settings);

// The analyzer window's calls into the entry mask, the editor of waiting images, the image editor
// and the main window. Owned by the start-up; the mask outlives it, the others are set once made.
class ProgramAnalyzerHooks : public analyzer::widgets::AnalyzerWindowHooks {
public:
    ProgramAnalyzerHooks(const ProgramSettings& settings, WindowEntryMask& mask)
        : settings_(settings), mask_(mask) {}
    void setMaskServices(ProgramMaskServices* services) { services_ = services; }
    void setMainForm(TMainForm* mainForm) { mainForm_ = mainForm; }

    void WaitingImagesWritten() override;
    void LoadTempImages() override;
    void EditImageFile(const QString& path) override;
    void ShowMainForm() override;

private:
    const ProgramSettings& settings_;
    WindowEntryMask& mask_;
    ProgramMaskServices* services_ = nullptr;
    TMainForm* mainForm_ = nullptr;
};
