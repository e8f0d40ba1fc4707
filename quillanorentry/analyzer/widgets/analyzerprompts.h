// What the analyzer window asks of the user and of the program around it, behind interfaces that tests
// answer: file and folder dialogs, the printer, the editor of waiting images, the image editor.
#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "quillanorentry/analyzer/analysisview.h"

class QPrinter;
class QWidget;

namespace editor {
class TPropertiesDlg;
}
namespace dialogs {
class Messages;
}

namespace analyzer::widgets {

// The analyzer's file, folder and printer questions. Not owned by the window.
class AnalyzerPrompts {
public:
    virtual ~AnalyzerPrompts() = default;
    // A file to write (the dialog asks before replacing one); empty on Cancel.
    virtual QString saveImageFile(QWidget* parent, const QString& caption, const QString& proposed) = 0;
    // A file to read; empty on Cancel.
    virtual QString openImageFile(QWidget* parent, const QString& caption, const QString& folder) = 0;
    // A folder; empty on Cancel.
    virtual QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) = 0;
    // The printer the system has set up as its default; nullptr when none is set up.
    virtual std::unique_ptr<QPrinter> defaultPrinter() = 0;
};

// Qt's file dialogs and the system's default printer.
class QtAnalyzerPrompts : public AnalyzerPrompts {
public:
    QString saveImageFile(QWidget* parent, const QString& caption, const QString& proposed) override;
    QString openImageFile(QWidget* parent, const QString& caption, const QString& folder) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override;
    std::unique_ptr<QPrinter> defaultPrinter() override;
};

// What the analyzer window asks of the program's other windows. The program implements it with the
// entry mask, the editor of waiting images, the image editor and the main window.
class AnalyzerWindowHooks {
public:
    virtual ~AnalyzerWindowHooks() = default;
    // Separate wrote its cut-outs: the editor of waiting images, when it is shown, lists the
    // folder's images again.
    virtual void WaitingImagesWritten() = 0;
    // The mask lists the waiting images again.
    virtual void LoadTempImages() = 0;
    // Opens the image in the image editor; returns when the editor is closed.
    virtual void EditImageFile(const QString& path) = 0;
    // The tray icon: the main window is shown.
    virtual void ShowMainForm() = 0;
};

// The settings of the program that the window reads when it needs them (they change during a run).
struct AnalyzerSettings {
    WorkMode workMode = WorkMode::Manual;
    bool StandardUser = false;
    bool AutoRotateScale = false;
    QString TempDir;     // with a trailing separator
    QString ParamsDir;   // the program's parameter workbooks
    // The folders of the records' images and the temporary folder: images only, so an image opened
    // from them (a record's image to cut) gets no parameter workbook beside it.
    QStringList ImageFolders;
    QString MainDataDir; // the suite's common data folder
    QString ProgramName; // the program file's name (screenshots go below MainDataDir under it)
};

// What the window is created with. The pointers are not owned and must outlive the window; hooks and
// properties may be null (no other windows; the window then makes its own properties dialog).
struct AnalyzerEnvironment {
    std::function<AnalyzerSettings()> settings;
    dialogs::Messages* messages = nullptr;
    AnalyzerPrompts* prompts = nullptr;
    AnalyzerWindowHooks* hooks = nullptr;
    editor::TPropertiesDlg* properties = nullptr;
    // Opens a file in the program the desktop associates with it; false when it could not.
    std::function<bool(const QString& path)> openDocument;
};

} // namespace analyzer::widgets
