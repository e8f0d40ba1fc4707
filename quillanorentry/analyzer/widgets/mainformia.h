// The image analyzer's window (TMainFormIA): the scan with its vector objects, the tool panel, the
// object counters, the pop-up menu of the editing commands, and the analyzer's files.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>

#include <QMainWindow>
#include <QString>

#include "platform/imageview/imageview.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "quillanorentry/analyzer/separate.h"
#include "quillanorentry/analyzer/vectview/analysiseditor.h"
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"
#include "quillanorentry/analyzer/widgets/analyzerprompts.h"
#include "quillanorentry/analyzer/widgets/analyzervect.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QStatusBar;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace imaging {
struct IOParams;
}

namespace analyzer::widgets {

// The analyzer window. Created once at program start and shown, not modally, whenever a scan is
// opened in it; closing only hides it. Owns its views, the analysis pipeline and the editing
// commands; the environment's interfaces belong to the program.
class TMainFormIA : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFormIA(AnalyzerEnvironment environment, QWidget* parent = nullptr);
    ~TMainFormIA() override;

    // Shows the window, loads the scan with its parameter workbook (and its ".frame" file) and, in
    // work mode Automatic, prepares the analysis. Returns once the scan is open; false (after saying
    // why) when it could not be opened.
    bool OpenScanInQuillanorImageAnalyzer(const QString& fileName);
    // Writes the object counters.
    void CountmyiekObjects();
    // The Shift+Ctrl short cuts; true when the key was one of them and was handled.
    bool ApplicationEvents1ShortCut(int key, Qt::KeyboardModifiers modifiers);
    void ShowShortCuts();
    // Fills the properties dialog from an image's parameters (without the file name) and, with
    // parameters, the counter bar's scan panel.
    void ShowPropertyIOParams(const imaging::IOParams* params);

    // The open scan: name without folder and extension, folder with a trailing separator, extension
    // with its dot, and the whole path.
    QString ScanName, ScanDir, ScanExt, ScanPath;
    double MinImageSize = 50;
    double AnalyzerAngle = 0;
    bool ShowVectorsOn = false;

    AnalysisPipeline& pipeline() { return *pipeline_; }
    vectview::AnalysisEditor& analysisEditor() { return *editor_; }
    // The parameter workbook chosen for the open scan.
    const QString& paramsWorkbook() const { return paramsPath_; }

    // ---- controls (named as the program names them)
    AnalyzerVect* ImageEnVect1 = nullptr;
    imageview::ImageView* ImageEnView1 = nullptr; // hidden: the composition view
    imageview::ImageView* ImageEnView4 = nullptr; // the preview of the chosen scale, inside ImageEnVect1
    QLineEdit* EditRotationAngle = nullptr;
    QLineEdit* EditImageSize = nullptr;
    QComboBox* ZoomComboBox1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QCheckBox* PickColorCheckBox = nullptr;
    QWidget* AdvOfficeStatusBar1 = nullptr; // the counters, at the top
    QStatusBar* AdvOfficeStatusBar6 = nullptr;
    QMenu* PopupMenuForAnalysis = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    // The tool panel's buttons and the pop-up menu's items by caption ("Insert/Rectangle" for the
    // items of a submenu; the mouse-mode buttons are "Select", "Select Polygon", "Select Circle",
    // "Hand", "Zoom"); nullptr for an unknown caption.
    QAction* action(const QString& caption) const;
    QToolButton* button(const QString& caption) const;
    // Counter panel 0 to 23 of the top bar; panel 1 of the bottom bar.
    QLabel* counterPanel(int index) const { return counters_.at(std::size_t(index)); }
    QLabel* scanPanel() const { return scanPanel_; }
    // The measure button's caption.
    QString measureCaption() const;

    // ---- handlers of the tool panel (by the program's names)
    void SpeedButton5Click();
    void Undo1Click();
    void SeparateButton1Click();
    void RemoveAllButtonClick();
    void HideImageObjsButton1Click();
    void HideOCRLabelsButton1Click();
    void ShowVectorsButtonClick();
    void SaveVectorsButton1Click();
    void LoadVectorsButton1Click();
    void SaveFrameButton1Click();
    void SaveTiffSpeedButton1Click();
    void SaveImagesSpeedButton1Click();
    void ScreenShotButton1Click();
    void PrintSpeedButton1Click();
    void SaveScaleSpeedButton1Click();
    void OpenScaleSpeedButtonClick();
    void RemoveScaleSpeedButton1Click();
    void Rotate180Click();
    void RotateLeftClick();
    void RotateRightClick();
    void RotateFreeClick();
    void RotationSpinClick(bool up);
    void ImageSizeSpinClick(bool up);
    void SkewClick();
    void CropClick();
    void LayerClick();
    void ImagePropsClick();
    void ClearButton1Click();
    void AnalyzeButton1Click();
    void ParamsButton1Click();
    void PaintShopButtonClick();
    void OCRScaleSpeedButton1Click();
    void ZoomComboBox1Change(const QString& text);
    void TrackBar1Change(int position);

signals:
    // The window was hidden by its close (also Separate's).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window built (mainformiawindow.cpp), its tray icon (mainformiatray.cpp).
    void buildToolPanel();
    void buildCounterBar();
    void buildPopupMenu();
    void buildTrayIcon();
    QAction* addCommand(const QString& caption, std::function<void()> handler);
    void addToPanel(QToolBar* bar, const QString& caption);
    // Runs a command: an error is shown as a message, never passed on to Qt.
    void guarded(const std::function<void()>& command);
    void showError(const QString& text);
    AnalyzerSettings settings() const;
    void FormShow();
    void applyVisibility();
    void rotateBy(double angle);
    void toggleKind(MyObjKind kind, const QString& caption);
    void enableScanCommands();
    SeparateSettings separateSettings() const;
    // The image shown (all layers merged over the background), as printed.
    QImage mergedImage() const;

    AnalyzerEnvironment env_;
    std::unique_ptr<QtAnalyzerPrompts> ownPrompts_;
    editor::TPropertiesDlg* properties_ = nullptr;
    std::unique_ptr<vectview::VectAnalysisView> view_;
    std::unique_ptr<AnalysisPipeline> pipeline_;
    std::unique_ptr<vectview::AnalysisEditor> editor_;
    ParamsReader paramsReader_;
    QString paramsPath_;

    std::map<QString, QAction*> actions_;
    std::map<QString, QToolButton*> buttons_;
    QActionGroup* mouseModes_ = nullptr;
    std::array<QLabel*, 24> counters_{};
    QLabel* scanPanel_ = nullptr;
    bool zoomUpdating_ = false;
};

} // namespace analyzer::widgets
