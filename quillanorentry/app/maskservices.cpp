// The mask window's services: the image editor, the browser, the open dialog and the main window.
#include "quillanorentry/app/maskservices.h"

#include <QAction>
#include <QFileInfo>

#include "platform/files/files.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"
#include "quillanorentry/store/jobstore.h"

ProgramMaskServices::ProgramMaskServices(JobStore& store, ShellServices& shell,
                                         editor::TPaintShopMainForm& editor,
                                         editor::TBrowseQuillanor1& browser)
    : store_(store), shell_(shell), editor_(editor), browser_(browser) {}

void ProgramMaskServices::feedEditor() {
    // The editor is fed on every use, so settings changed since the last call reach it.
    const ProgramSettings& s = store_.settings;
    editor::TPaintShopMainForm::Environment& env = editor_.environment();
    env.TempDir = s.TempDir;
    env.AutoRotateScale = s.Config.AutoRotateScale;
    const QString shown = shownImage_ ? shownImage_() : QString();
    // This is the folder of the shown image, ending in a separator. It is empty when no callback
    // is set or the callback gives the empty text.
    env.ShownImagePath = shown.isEmpty() ? QString() : files::withTrailingSep(QFileInfo(shown).path());
    // The scale chosen in a dialog of the editor or the browser stays the program's choice.
    if (imaging::Scale.ScaleDir.isEmpty() && !s.ScaleDir.isEmpty())
        imaging::Scale.ScaleDir = files::withTrailingSep(s.ScaleDir);
}

void ProgramMaskServices::feedBrowser() {
    const ProgramSettings& s = store_.settings;
    editor::TBrowseQuillanor1::Environment& env = browser_.environment();
    env.imageBase = s.ImageBaseDir;
    // The marker is filled only while it is empty, so a value already set on the browser stays.
    if (env.imagesMarker.isEmpty()) env.imagesMarker = files::toNative(QStringLiteral("\\Images"));
    env.workbookPath = store_.jobs.CurrentJob.ExcelFileName;
    env.AutoRotateScale = s.Config.AutoRotateScale;
    // Feeding the browser also feeds the editor, in the same way.
    feedEditor();
}

void ProgramMaskServices::EditImageFile(const QString& image) {
    feedEditor();
    editor_.EditImageFile(nullptr, image, QString());
}

void ProgramMaskServices::BrowseFolder(const QString& folder) {
    feedBrowser();
    browser_.BrowseFolder(folder);
    // The browser is shown without blocking and then raised, so a browser that is already open
    // comes to the front.
    browser_.show();
    browser_.raise();
}

QString ProgramMaskServices::ChooseImageFile(const QString& folder, const QString& title) {
    FileChoice choice;
    choice.title = title;
    choice.folder = folder;
    choice.filter = QStringLiteral(
        "Images (*.tif *.tiff *.TIF *.jpg *.jpeg *.JPG *.png *.PNG *.gif *.GIF *.bmp *.jp2);;All files (*)");
    choice.imagePreview = true;
    const QString chosen = shell_.chooseFile(choice);
    // Empty on cancel; otherwise the native form of the chosen path.
    return chosen.isEmpty() ? QString() : files::toNative(chosen);
}

void ProgramMaskServices::ShowPropertyIOParams(const imaging::IOParams& params) {
    editor_.ShowPropertyIOParams(&params);
}

void ProgramMaskServices::ScansFolderChanged() {
    if (mainForm_) mainForm_->showCurrentJob();
}

void ProgramMaskServices::SetEditModeItemEnabled(bool on) {
    if (!mainForm_) return;
    // The item is found by the object name that buildMenu gives it. With no main form or no such
    // item, the menu stays as it is.
    if (QAction* item = mainForm_->menuItem(QStringLiteral("EditMode1"))) item->setEnabled(on);
}

void ProgramMaskServices::ShowMainWindow() {
    if (mainForm_) mainForm_->show();
}

bool ProgramMaskServices::OpenScanInAnalyzer(const QString& scan) {
    // False when there is no analyzer; AnalyzerScanName then gives the empty text.
    return analyzer_ && analyzer_->OpenScanInQuillanorImageAnalyzer(scan);
}

QString ProgramMaskServices::AnalyzerScanName() const {
    return analyzer_ ? analyzer_->ScanName : QString();
}
