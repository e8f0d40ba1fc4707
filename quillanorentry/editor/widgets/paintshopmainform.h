// The image editor's frame (TPaintShopMainForm), a multi-document window, and its image windows
// (TMDIChild).
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QSlider>

#include "platform/dialogs/messages.h"
#include "platform/imageview/imageview.h"
#include "quillanorentry/editor/widgets/editordialogs.h"
#include "quillanorentry/editor/widgets/editorprompts.h"

namespace editor {

class TPaintShopMainForm;

// One image window: the view filling it and whether its image changed since it was opened or saved.
// Owned by the frame's client area; freed when closed.
class TMDIChild : public QWidget {
    Q_OBJECT
public:
    explicit TMDIChild(TPaintShopMainForm& frame, QWidget* parent = nullptr);
    imageview::ImageView* ImageEnVect1 = nullptr;
    bool Changed = false;
    // The file this window was opened on (or a new image's generated name); empty for channel windows.
    // Save writes here, so a save never lands on another window's file.
    QString FileName;
    // The window's caption (the file path, "MDI Child", a channel name or "Only internal").
    QString caption() const { return windowTitle(); }
    // Closes without the close query.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TPaintShopMainForm& frame_;
    bool noQuery_ = false;
};

// The image editor's frame. Created once at start, hidden; EditImageFile shows it modally.
class TPaintShopMainForm : public QMainWindow {
    Q_OBJECT
public:
    // What the editor takes from the program's settings.
    struct Environment {
        QString TempDir; // the temporary folder of waiting images
        bool AutoRotateScale = false;
        QString ShownImagePath; // the folder of the image shown in the entry mask
    };

    TPaintShopMainForm(dialogs::Messages& messages, EditorPrompts& prompts, QWidget* parent = nullptr);
    ~TPaintShopMainForm() override;

    Environment& environment() { return env_; }
    // What "&About" opens (the program's About box, made after the frame); the item is disabled
    // until it is given.
    void setAboutHandler(std::function<void()> showAbout);

    // Opens the file in a new image window and shows the frame modally until it closes.
    void EditImageFile(QObject* sender, const QString& fileName, const QString& ignored);
    // Creates and shows one image window on the file, or on a blank image when isNew.
    TMDIChild* OpenImageWindow(const QString& fileName, bool isNew);
    // Save: the active image to its window's own file (through Save As when it has none); closes the
    // active window and the frame.
    void FileSaveItemClick();
    // Writes the active image to name and closes the frame (Save As, Save As in Temp).
    void FileSaveItemClick1(const QString& name);
    void UpdateMenuItems();
    void ShowPropertyIOParams(const imaging::IOParams* params);

    // The commands by their captions, for the window's own tests and the tool panel.
    QAction* action(const QString& caption) const;
    TMDIChild* activeChild() const;
    std::vector<TMDIChild*> children() const;
    QMdiArea* mdiArea() const { return mdi_; }
    QComboBox* zoomCombo() const { return zoomCombo_; }
    QSlider* zoomTrack() const { return zoomTrack_; }
    QLineEdit* EditRotationAngle = nullptr;
    QLineEdit* Counter = nullptr;
    QCheckBox* pickColorBox = nullptr;
    QProgressBar* progressBar = nullptr;

    // Save As and Save As in Temp.
    void saveAs(bool inTemp);
    // The zoom combo box's text applied; the track bar moved.
    void applyZoomText(const QString& text);
    void trackZoom(int position);
    // The angle field's spin button.
    void spinAngle(bool up);
    // Whether the frame is shown modally now.
    bool editing() const { return loop_ != nullptr; }
    // The channel split of the active window.
    void splitChannelsCommand(bool hsv);
    // "Count Items" and a click on the frame's surface.
    void countItemsClick();
    void surfaceClick();

    // The dialogs, created once.
    TfResize* fResize = nullptr;
    TfConvBW* fConvBW = nullptr;
    TfMergeDialog* fMergeDialog = nullptr;
    TfZProp* fZProp = nullptr;
    TPaintShopUnit1Form1* fHiddenText = nullptr;
    TfHistogram* fHistogram = nullptr;
    TfColorSel* fColorSel = nullptr;
    TfColorAdjust* fColorAdjust = nullptr;
    TfEffects* fEffects = nullptr;
    TPropertiesDlg* PropertiesDlg = nullptr;

    // The scale previews of the frame.
    imageview::ImageView* ImageEnView3 = nullptr;
    imageview::ImageView* ImageEnVect1 = nullptr;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TMDIChild;
    QAction* addCommand(QMenu* menu, const QString& caption, std::function<void()> handler,
                        bool needsWindow = true);
    void buildMenus();
    void buildToolPanel();
    void applyTool(TMDIChild* child);
    // The size of the area in which the image windows lie, also while the frame is hidden.
    QSize imageArea();
    // Runs a command on the active view: errors reach the message interface, the progress bar goes back
    // to 0. Nothing without an active window.
    void onView(const std::function<void(imageview::ImageView&)>& command);
    bool childCloseQuery(TMDIChild* child);
    // Writes the window's image to its own file; false (after saying why) when it failed or the user
    // gave no name for a window without a file.
    bool saveChild(TMDIChild* child);
    void watchChild(TMDIChild* child);
    void closeFrame();

    dialogs::Messages& messages_;
    EditorPrompts& prompts_;
    Environment env_;
    QMdiArea* mdi_ = nullptr;
    QComboBox* zoomCombo_ = nullptr;
    QSlider* zoomTrack_ = nullptr;
    // The six tool buttons, told apart by the data of their actions.
    enum class Tool { SelectRectangle, SelectPolygon, SelectEllipse, MagicWand, Hand, Zoom };
    QActionGroup* tools_ = nullptr;
    std::vector<QAction*> needsWindow_;
    std::map<QString, QAction*> actions_;
    QEventLoop* loop_ = nullptr;
    bool closing_ = false;
    int closeCount_ = 0; // frame closings so far, to see that a Yes in a close query closed it
    int childSerial_ = 0;
    std::function<void()> showAbout_;
};

} // namespace editor
