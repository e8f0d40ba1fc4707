// What the shell's windows ask of the desktop: open dialogs and the desktop's "open".
#pragma once

#include <QString>
#include <QUrl>

class QFileInfo;
class QWidget;

// One open dialog.
struct FileChoice {
    QString title;
    QString folder; // the folder it starts in
    // Qt filter text, e.g. "Excel Files (*.xls *.XLS);;All files (*)".
    QString filter;
    bool mustExist = true; // false: a name that does not exist may be typed
    // Only folders and executable files are offered: no name pattern tells programs apart where
    // they have no ".exe".
    bool programsOnly = false;
    // Images: the selected one is shown beside the list.
    bool imagePreview = false;
};

// Whether a chooser of programs offers the entry: a folder or an executable file.
bool OfferedAsProgram(const QFileInfo& entry);

// The desktop as the shell uses it. The program gives DesktopShellServices; tests record the
// calls and answer the dialogs. Not owned by the windows that use it.
class ShellServices {
public:
    virtual ~ShellServices() = default;
    // The chosen file, or the empty text when the dialog was cancelled.
    virtual QString chooseFile(const FileChoice& choice) = 0;
    // Opens a file in the program that the desktop associates with it; false when it could not.
    virtual bool openDocument(const QString& path) = 0;
    // Opens an address (web page, mail) in the desktop's program for it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// Qt's file dialog and QDesktopServices; dialogs open over parent.
class DesktopShellServices : public ShellServices {
public:
    explicit DesktopShellServices(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    QString chooseFile(const FileChoice& choice) override;
    bool openDocument(const QString& path) override;
    bool openUrl(const QUrl& url) override;

private:
    QWidget* parent_;
};
