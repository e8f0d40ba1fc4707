// What the image analyzer's window asks of the program.
#include "quillanorentry/app/analyzerhooks.h"

#include <QFileInfo>

#include "common/commondata.h"
#include "quillanorentry/app/entrymaskwindow.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/maskservices.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/store/registry.h"

// Built afresh on each call: any WorkMode other than wmAutomatic maps to Manual, the image folders
// keep the order Quillanor dir, image path, flat dir, temp dir, and only the program file's name,
// without its folder, is passed.
analyzer::widgets::AnalyzerSettings AnalyzerSettingsOf(const ProgramSettings& s) {
    analyzer::widgets::AnalyzerSettings a;
    a.workMode = s.WorkMode == wmAutomatic ? analyzer::WorkMode::Automatic : analyzer::WorkMode::Manual;
    a.StandardUser = s.Config.StandardUser;
    a.AutoRotateScale = s.Config.AutoRotateScale;
    a.TempDir = s.TempDir;
    a.ParamsDir = s.ParamsDir;
    a.ImageFolders = {s.Params.QuillanorDir, s.Params.ImagePath, s.FlatDir, s.TempDir};
    a.MainDataDir = MainDataDir;
    a.ProgramName = QFileInfo(s.ProgramFile).fileName();
    return a;
}

void ProgramAnalyzerHooks::WaitingImagesWritten() {
    TMaskWindow* window = mask_.window();
    // The waiting-images editor is refilled from TempDir only while the mask window and that
    // editor exist and it is shown; otherwise nothing happens.
    if (window && window->EditImagesInTemp && window->EditImagesInTemp->isVisible())
        window->EditImagesInTemp->Fill(settings_.TempDir);
}

void ProgramAnalyzerHooks::LoadTempImages() {
    mask_.LoadTempImages();
}

void ProgramAnalyzerHooks::EditImageFile(const QString& path) {
    // Ignored until setMaskServices has given services.
    if (services_) services_->EditImageFile(path);
}

void ProgramAnalyzerHooks::ShowMainForm() {
    if (!mainForm_) return;
    mainForm_->show();
    mainForm_->raise();
}
