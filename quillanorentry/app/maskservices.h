// What the entry mask's window asks of the program's other windows.
#pragma once

#include "quillanorentry/mask/widgets/maskwindow.h"

class JobStore;
class ShellServices;
class TMainForm;
namespace analyzer::widgets {
class TMainFormIA;
}
namespace editor {
class TBrowseQuillanor1;
class TPaintShopMainForm;
} // namespace editor

// The mask window's services in the program: the image editor's frame and the image browser (fed
// from the job store each time), the desktop's open dialog, the image analyzer and the main window.
// Owned by the start-up; every window it names outlives it.
class ProgramMaskServices : public MaskWindowServices {
public:
    ProgramMaskServices(JobStore& store, ShellServices& shell, editor::TPaintShopMainForm& editor,
                        editor::TBrowseQuillanor1& browser);
    void setMainForm(TMainForm* mainForm) { mainForm_ = mainForm; }
    // The image whose folder the editor's open dialog starts in.
    void setShownImage(std::function<QString()> shownImage) { shownImage_ = std::move(shownImage); }

    void EditImageFile(const QString& image) override;
    void BrowseFolder(const QString& folder) override;
    QString ChooseImageFile(const QString& folder, const QString& title) override;
    void ShowPropertyIOParams(const imaging::IOParams& params) override;
    void setAnalyzer(analyzer::widgets::TMainFormIA* analyzer) { analyzer_ = analyzer; }
    bool AnalyzerAvailable() const override { return analyzer_ != nullptr; }
    bool OpenScanInAnalyzer(const QString& scan) override;
    QString AnalyzerScanName() const override;
    void ScansFolderChanged() override;
    void SetEditModeItemEnabled(bool on) override;
    void ShowMainWindow() override;

    // The editor's and the browser's settings from the job store.
    void feedEditor();
    void feedBrowser();

private:
    JobStore& store_;
    ShellServices& shell_;
    editor::TPaintShopMainForm& editor_;
    editor::TBrowseQuillanor1& browser_;
    TMainForm* mainForm_ = nullptr;
    analyzer::widgets::TMainFormIA* analyzer_ = nullptr;
    std::function<QString()> shownImage_;
};
