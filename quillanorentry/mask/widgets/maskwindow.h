// The entry mask's window (the TMask window of the program): its controls bound to the mask core,
// the image views, the status bars and the mask's dialogs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/dialogs/messages.h"
#include "platform/imageview/imageview.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/mask/mask.h"

class QGroupBox;
class TEditImagesInTemp;
class TImageAlreadyExists;
class TScreenHelper;
namespace i18n {
class Dispatcher;
}

// What the mask window asks of the windows around it. The program's start-up implements it with
// the image editor, the image browser, the open-image dialog and the main window; tests give a fake.
class MaskWindowServices {
public:
    virtual ~MaskWindowServices() = default;
    // Opens the image in the image editor and returns when the editor is closed.
    virtual void EditImageFile(const QString& image) = 0;
    // Shows the folder in the image browser, beside the mask.
    virtual void BrowseFolder(const QString& folder) = 0;
    // The open-image dialog with preview, starting in folder; the file chosen, empty on Cancel.
    virtual QString ChooseImageFile(const QString& folder, const QString& title) = 0;
    // Fills the properties dialog and the last image values from an image the mask shows.
    virtual void ShowPropertyIOParams(const imaging::IOParams& params) = 0;
    // The image analyzer: whether the program has it, and opening a scan in it.
    virtual bool AnalyzerAvailable() const = 0;
    virtual bool OpenScanInAnalyzer(const QString& scan) = 0;
    // The name of the scan last opened in the analyzer (without folder and extension).
    virtual QString AnalyzerScanName() const = 0;
    // The current job's scans folder changed; the main window shows it.
    virtual void ScansFolderChanged() = 0;
    // The main window's edit-mode item follows the mask's control "EditMode1".
    virtual void SetEditModeItemEnabled(bool on) = 0;
    // The main window is made visible again (every close of the mask).
    virtual void ShowMainWindow() = 0;
};

// The entry mask's window: every control of the mask under its object name, bound both ways to the
// core's MaskControls; the core's handlers run on the user's actions. Before a handler runs, the
// widgets are copied into the controls and an edit in progress is committed (its exit handler
// runs), so that no button acts on a record without the last edit; afterwards the window shows the
// controls again. Created once at start, after the other windows; shown modally by the main
// window. The mask core, services, messages, languages and screen helper outlive it.
class TMaskWindow : public QDialog, public MaskImageViews, public AnalyzerHooks {
    Q_OBJECT
public:
    TMaskWindow(TMask& mask, MaskWindowServices& services, dialogs::Messages& messages,
                i18n::Dispatcher& languages, TScreenHelper& screenHelper, QWidget* parent = nullptr);
    ~TMaskWindow() override;

    // The creation's window steps: the focused-control colouring from the Config setting, the
    // status bars, the controls shown.
    void FormCreate();
    // Before each show (the core's steps), and the window fitted to its screen.
    void FormShow();
    // Shows the mask modally; MaskResultCode when it closes.
    int ShowModal();
    // The size the window takes on a screen of that free area: roomy where the screen allows, never
    // more than the area less the window's frame.
    QSize sizeOnScreen(const QRect& available) const;

    // Copies the widgets into the controls; shows the controls in the widgets.
    void pullFromWidgets();
    void pushToWidgets();
    // Runs a handler of the core on the user's action: widgets into controls, the edit in
    // progress committed, the handler (an exception is reported, never passed on), controls into
    // widgets. Buttons show the busy cursor meanwhile.
    void runAction(const std::function<void()>& handler, bool busy = true);
    // Runs a step that the program (not the user) asks of the mask and shows the controls after
    // it; the widgets already show the controls, so nothing is read from them first.
    void runStep(const std::function<void()>& step);

    // A widget of the mask by object name (null when none).
    template <class W> W* control(const QString& name) const { return findChild<W*>(name); }
    QString statusText(int bar, int panel) const;
    imageview::ImageView* ImageEnViewForMask = nullptr;
    imageview::ImageView* ObjectLabelImageEnView = nullptr;
    imageview::ImageView* ComplexLabelImageEnView = nullptr;
    imageview::ImageView* ImageEnView1 = nullptr; // screen captures
    TImageAlreadyExists* ImageAlreadyExists = nullptr;
    TEditImagesInTemp* EditImagesInTemp = nullptr;

    // MaskImageViews
    void ShowMaskImage(const QString& path) override;
    void ShowObjectLabel(const QString& path) override;
    void ShowComplexLabel(const QString& path) override;
    void ClearImageViews() override;
    // The waiting images and the existing-image dialog, as the saves use them.
    InputSaveHooks& saveHooks() { return *saveHooks_; }
    // AnalyzerHooks
    bool OpenScanInAnalyzer(const QString& scan) override;
    void EditImageFile(const QString& image) override;
    QString ChooseImageFile(const QString& folder, const QString& title) override;
    void LoadTempImages() override;

    // The window's own handlers.
    void RotateLeftSpeedButton1Click();
    void RotateRightSpeedButton1Click();
    void Rotate180SpeedButton1Click();
    void SaveBtnClick();
    void ScreenShotClick();
    void EditTempButton1Click();
    void BrowseKomplexClick();
    void BrowseTemp1();
    void BrowseForScansDirectory();
    void ExitButtonClick();
    // The path of the last screenshot written.
    QString lastScreenShot() const { return lastScreenShot_; }
    // An administration tool shows its progress in status bar 2 once it has run this long.
    int progressDelayMs = 1000;

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Edit, Combo, Check, Radio, Button, Spin, Label, Group, View };
    struct Bound {
        QWidget* widget;
        QString key; // the control's name in the core
        Kind kind;
    };

    // The controls and their layout (maskwindowlayout.cpp).
    void buildLayout();
    // Make the named widgets.
    QWidget* edit(const char* name, QWidget* parent, int width = 0);
    QWidget* combo(const char* name, QWidget* parent, int width = 0);
    QWidget* button(const char* name, const char* caption, QWidget* parent);
    QWidget* check(const char* name, const char* caption, QWidget* parent);
    QWidget* radio(const char* name, const char* caption, QWidget* parent);
    QWidget* spin(const char* name, QWidget* parent);
    QLabel* label(const char* name, const char* caption, QWidget* parent);
    QGroupBox* group(const char* name, const char* caption, QWidget* parent);
    imageview::ImageView* view(const char* name, QWidget* parent);

    // The user's actions to the core's handlers (maskwindowwiring.cpp).
    void connectInput(QWidget* widget, const QString& key);
    // The control being edited (its exit has not run); its exit handler runs now.
    void commitEdit();
    void connectHandlers();
    void runChange(const QString& key);
    void onFocusChanged(QWidget* old, QWidget* now);

    // The widgets to and from the controls (maskwindowbinding.cpp).
    QWidget* bind(QWidget* widget, Kind kind, const QString& key = {});
    const Bound* boundOf(QWidget* widget) const;
    bool enabledByWindow(const Bound& b) const;
    void setHighlight(QWidget* widget, const MaskControl& c);

    void applyTexts();
    void showImageProperties(const imageview::ImageView& view);
    void rotateShown(int quarterTurns);

    TMask& mask_;
    MaskWindowServices& services_;
    dialogs::Messages& messages_;
    i18n::Dispatcher& languages_;
    TScreenHelper& screenHelper_;

    std::vector<Bound> bound_;
    std::map<QString, std::function<void()>> handlers_; // controls that act, by key
    std::map<QString, std::function<void()>> changes_;  // change handlers by key
    std::unique_ptr<MaskSaveHooks> saveHooks_;
    SystemClipboard clipboard_;
    bool waitingImages_ = false; // images wait in the temporary folder
    int editModeItem_ = -1;      // what the main window's edit-mode item was last told
    QString scansFolder_;        // the scans folder the main window was last told of
    bool scansFolderKnown_ = false;
    // Controls that need the image analyzer.
    std::vector<QString> analyzerControls_;
    QPointer<QWidget> editing_; // the input whose exit is pending
    int depth_ = 0;             // handlers running
    bool pushing_ = false;
    std::vector<std::vector<QLabel*>> panels_; // status bars 1 to 3
    std::vector<QStatusBar*> bars_;
    QProgressBar* adminProgress_ = nullptr;
    QElapsedTimer adminTimer_;
    void showAdminProgress(std::uint32_t done, std::uint32_t total);
    QString lastScreenShot_;
    bool closing_ = false;
    QMetaObject::Connection focusConnection_;
};
