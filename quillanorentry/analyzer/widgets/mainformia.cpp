// The image analyzer's window.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <cmath>
#include <exception>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/numbers.h"
#include "common/version.h"
#include "platform/dialogs/messages.h"
#include "platform/files/files.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/rotate.h"
#include "platform/imaging/scale.h"
#include "platform/imaging/skew.h"
#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/printlayout.h"
#include "quillanorentry/analyzer/scalefiles.h"
#include "quillanorentry/analyzer/screenshots.h"
#include "quillanorentry/analyzer/vectview/vectorfiles.h"
#include "quillanorentry/analyzer/widgets/analyzerrules.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/widgets/editordialogs.h"

namespace analyzer::widgets {

namespace {

using vectview::InsertItem;
using vectview::KindChange;

const QStringList kMouseModeCaptions = {"Select", "Select Polygon", "Select Circle", "Hand", "Zoom"};
const QStringList kMouseModeHints = {"Select|", "Select|", "Select|", "Hand|", "Zoom|"};

// The buttons that work on an open scan's files; disabled until a scan is open.
const QStringList kScanCommands = {"Separate",    "Save Vectors", "Load Vectors", "Save Frame", "Save Tiff",
                                   "Save Images", "Params",       "PaintShop"};

Qt::CursorShape cursorOf(int programCursor) {
    switch (programCursor) {
    case 1782:
        return Qt::OpenHandCursor;
    case 1779:
        return Qt::PointingHandCursor;
    default:
        return Qt::CrossCursor;
    }
}

// The busy cursor for the lifetime of the guard.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString numberedName(const QString& scanName, int i) {
    return "ImageObject" + scanName + ZeroPadStr(std::int32_t(i), 4) + ".png";
}

} // namespace

TMainFormIA::TMainFormIA(AnalyzerEnvironment environment, QWidget* parent)
    : QMainWindow(parent), env_(std::move(environment)),
      paramsReader_([this](const QString& text) {
          if (env_.messages) env_.messages->showMessage(text);
      }) {
    if (!env_.prompts) {
        ownPrompts_ = std::make_unique<QtAnalyzerPrompts>();
        env_.prompts = ownPrompts_.get();
    }
    properties_ = env_.properties ? env_.properties : new editor::TPropertiesDlg(this);
    InitVersionInfo();
    setWindowTitle(analyzerCaption());
    resize(1109, 981);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ImageEnVect1 = new AnalyzerVect(central);
    ImageEnVect1->setObjectName(QStringLiteral("ImageEnVect1"));
    ImageEnVect1->model().SetObjAutoUndo(true);
    ImageEnVect1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ImageEnVect1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ImageEnVect1->viewport()->installEventFilter(this);
    ImageEnVect1->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    ImageEnView1 = new imageview::ImageView(central);
    ImageEnView1->hide();
    ImageEnView4 = new imageview::ImageView(ImageEnVect1);
    ImageEnView4->setGeometry(8, 8, 240, 160);
    ImageEnView4->hide();

    view_ = std::make_unique<vectview::VectAnalysisView>(*ImageEnVect1, *ImageEnView1);
    view_->onCountersChanged = [this] { CountmyiekObjects(); };
    pipeline_ = std::make_unique<AnalysisPipeline>(*view_);
    editor_ = std::make_unique<vectview::AnalysisEditor>(*ImageEnVect1, *view_, *pipeline_);

    buildToolPanel();
    buildCounterBar();
    column->addWidget(AdvOfficeStatusBar1);
    column->addWidget(ImageEnVect1, 1);
    setCentralWidget(central);

    AdvOfficeStatusBar6 = new QStatusBar(this);
    auto* panel0 = new QLabel(AdvOfficeStatusBar6);
    scanPanel_ = new QLabel(AdvOfficeStatusBar6);
    AdvOfficeStatusBar6->addWidget(panel0);
    AdvOfficeStatusBar6->addWidget(scanPanel_, 1);
    setStatusBar(AdvOfficeStatusBar6);

    buildPopupMenu();
    connect(ImageEnVect1->viewport(), &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { PopupMenuForAnalysis->popup(ImageEnVect1->viewport()->mapToGlobal(at)); });
    connect(&ImageEnVect1->model(), &TImageEnVectModel::measureHint, this,
            [this](const QString&, double value) { editor_->MeasureHint(value); });
    connect(ImageEnVect1, &TImageEnVect::dragLenEnd, this, [this](double) {
        action("OCRCharXMax")->setText(editor_->EndMeasure());
    });

    for (int key : {Qt::Key_P, Qt::Key_F, Qt::Key_R, Qt::Key_E, Qt::Key_D, Qt::Key_H, Qt::Key_S}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key(key)), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, key] { ApplicationEvents1ShortCut(key, Qt::ShiftModifier | Qt::ControlModifier); });
    }

    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    trayIcon = new QSystemTrayIcon(icon, this);
    trayIcon->setToolTip(QStringLiteral("QuillanorEntry"));
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && env_.hooks) guarded([this] { env_.hooks->ShowMainForm(); });
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon->show();

    enableScanCommands();
    ShowVectorsOn = false;
}

TMainFormIA::~TMainFormIA() = default;

AnalyzerSettings TMainFormIA::settings() const {
    return env_.settings ? env_.settings() : AnalyzerSettings{};
}

QAction* TMainFormIA::action(const QString& caption) const {
    const auto it = actions_.find(caption);
    return it == actions_.end() ? nullptr : it->second;
}

QToolButton* TMainFormIA::button(const QString& caption) const {
    const auto it = buttons_.find(caption);
    return it == buttons_.end() ? nullptr : it->second;
}

QString TMainFormIA::measureCaption() const {
    return action("OCRCharXMax")->text();
}

QAction* TMainFormIA::addCommand(const QString& caption, std::function<void()> handler) {
    auto* a = new QAction(caption, this);
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] { guarded(handler); });
    else
        a->setEnabled(false); // the program never gave it a command
    actions_[caption] = a;
    return a;
}

void TMainFormIA::addToPanel(QToolBar* bar, const QString& caption) {
    QAction* a = action(caption);
    bar->addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) buttons_[caption] = b;
}

void TMainFormIA::buildToolPanel() {
    auto* modes = addToolBar(QStringLiteral("Tools"));
    modes->setMovable(false);
    mouseModes_ = new QActionGroup(this);
    mouseModes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < kMouseModeCaptions.size(); ++i) {
        QAction* a = addCommand(kMouseModeCaptions[i], [this] { SpeedButton5Click(); });
        a->setCheckable(true);
        a->setToolTip(kMouseModeHints[i].chopped(1));
        mouseModes_->addAction(a);
        addToPanel(modes, kMouseModeCaptions[i]);
    }
    addCommand(QStringLiteral("Undo"), [this] { Undo1Click(); })->setToolTip(QStringLiteral("Undo"));
    addToPanel(modes, QStringLiteral("Undo"));
    modes->addSeparator();
    addCommand(QStringLiteral("Separate"), [this] { SeparateButton1Click(); });
    addCommand(QStringLiteral("Remove All"), [this] { RemoveAllButtonClick(); });
    addCommand(QStringLiteral("Hide ImgObjs"), [this] { HideImageObjsButton1Click(); });
    addCommand(QStringLiteral("Hide OCRLabels"), [this] { HideOCRLabelsButton1Click(); });
    addCommand(QStringLiteral("Show Vectors"), [this] { ShowVectorsButtonClick(); });
    for (const char* c : {"Separate", "Remove All", "Hide ImgObjs", "Hide OCRLabels", "Show Vectors"})
        addToPanel(modes, QString::fromLatin1(c));
    modes->addSeparator();
    addCommand(QStringLiteral("Save Vectors"), [this] { SaveVectorsButton1Click(); });
    addCommand(QStringLiteral("Load Vectors"), [this] { LoadVectorsButton1Click(); });
    addCommand(QStringLiteral("Save Frame"), [this] { SaveFrameButton1Click(); });
    addCommand(QStringLiteral("Save Tiff"), [this] { SaveTiffSpeedButton1Click(); });
    addCommand(QStringLiteral("Save Images"), [this] { SaveImagesSpeedButton1Click(); });
    addCommand(QStringLiteral("ScreenShot"), [this] { ScreenShotButton1Click(); });
    addCommand(QStringLiteral("Print"), [this] { PrintSpeedButton1Click(); });
    for (const char* c :
         {"Save Vectors", "Load Vectors", "Save Frame", "Save Tiff", "Save Images", "ScreenShot", "Print"})
        addToPanel(modes, QString::fromLatin1(c));

    addToolBarBreak();
    auto* image = addToolBar(QStringLiteral("Image"));
    image->setMovable(false);
    addCommand(QStringLiteral("Save Scale"), [this] { SaveScaleSpeedButton1Click(); });
    addCommand(QStringLiteral("Open Scale"), [this] { OpenScaleSpeedButtonClick(); });
    addCommand(QStringLiteral("Remove Scale"), [this] { RemoveScaleSpeedButton1Click(); });
    for (const char* c : {"Save Scale", "Open Scale", "Remove Scale"})
        addToPanel(image, QString::fromLatin1(c));
    image->addSeparator();
    addCommand(QStringLiteral("Rot.180°"), [this] { Rotate180Click(); });
    addCommand(QStringLiteral("Rotate L."), [this] { RotateLeftClick(); });
    addCommand(QStringLiteral("Rotate R."), [this] { RotateRightClick(); });
    addCommand(QStringLiteral("Rotate Free"), [this] { RotateFreeClick(); });
    for (const char* c : {"Rot.180°", "Rotate L.", "Rotate R.", "Rotate Free"})
        addToPanel(image, QString::fromUtf8(c));
    EditRotationAngle = new QLineEdit(QStringLiteral("0,1"), image);
    EditRotationAngle->setMaximumWidth(60);
    image->addWidget(EditRotationAngle);
    auto spin = [this](QToolBar* bar, const QString& name, std::function<void(bool)> step) {
        for (bool up : {true, false}) {
            QAction* a = addCommand(name + (up ? "/Up" : "/Down"), [step, up] { step(up); });
            bar->addAction(a);
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                b->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
                b->setToolButtonStyle(Qt::ToolButtonIconOnly);
                buttons_[a->text()] = b;
            }
        }
    };
    spin(image, QStringLiteral("RotationSpinButton"), [this](bool up) { RotationSpinClick(up); });
    addCommand(QStringLiteral("Skew"), [this] { SkewClick(); });
    addCommand(QStringLiteral("Crop"), [this] { CropClick(); });
    addCommand(QStringLiteral("Layer"), [this] { LayerClick(); });
    addCommand(QStringLiteral("Image Props"), [this] { ImagePropsClick(); });
    addCommand(QStringLiteral("Move"), nullptr);
    for (const char* c : {"Skew", "Crop", "Layer", "Image Props", "Move"})
        addToPanel(image, QString::fromLatin1(c));
    image->addSeparator();
    addCommand(QStringLiteral("Clear"), [this] { ClearButton1Click(); });
    addCommand(QStringLiteral("Analyze"), [this] { AnalyzeButton1Click(); });
    addCommand(QStringLiteral("Params"), [this] { ParamsButton1Click(); });
    addCommand(QStringLiteral("PaintShop"), [this] { PaintShopButtonClick(); });
    addCommand(QStringLiteral("OCRCharXMax"), [this] { OCRScaleSpeedButton1Click(); });
    addCommand(QStringLiteral("SelRect"), [this] { editor_->SelectObjects(); });
    addCommand(QStringLiteral("SelPoly"), nullptr);
    for (const char* c : {"Clear", "Analyze", "Params", "PaintShop", "OCRCharXMax", "SelRect", "SelPoly"})
        addToPanel(image, QString::fromLatin1(c));

    addToolBarBreak();
    auto* view = addToolBar(QStringLiteral("View"));
    view->setMovable(false);
    view->addWidget(new QLabel(QStringLiteral(" Size "), view));
    EditImageSize = new QLineEdit(view);
    EditImageSize->setMaximumWidth(60);
    view->addWidget(EditImageSize);
    spin(view, QStringLiteral("ImageSizeSpinButton"), [this](bool up) { ImageSizeSpinClick(up); });
    view->addSeparator();
    view->addWidget(new QLabel(QStringLiteral(" Zoom % "), view));
    ZoomComboBox1 = new QComboBox(view);
    ZoomComboBox1->setEditable(true);
    ZoomComboBox1->addItems(zoomItems());
    ZoomComboBox1->setEditText(QStringLiteral("Fit2Height"));
    ZoomComboBox1->setMinimumWidth(110);
    view->addWidget(ZoomComboBox1);
    connect(ZoomComboBox1, &QComboBox::textActivated, this,
            [this](const QString& text) { guarded([this, text] { ZoomComboBox1Change(text); }); });
    TrackBar1 = new QSlider(Qt::Horizontal, view);
    TrackBar1->setRange(kZoomMin, kZoomMax);
    TrackBar1->setValue(100);
    TrackBar1->setMinimumWidth(300);
    view->addWidget(TrackBar1);
    connect(TrackBar1, &QSlider::valueChanged, this,
            [this](int position) { guarded([this, position] { TrackBar1Change(position); }); });
    view->addSeparator();
    PickColorCheckBox = new QCheckBox(QStringLiteral("Pick Color"), view);
    view->addWidget(PickColorCheckBox);
}

void TMainFormIA::buildCounterBar() {
    AdvOfficeStatusBar1 = new QWidget(this);
    AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    auto* row = new QHBoxLayout(AdvOfficeStatusBar1);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);
    const auto panels = counterPanels();
    for (std::size_t i = 0; i < panels.size(); ++i) {
        auto* label = new QLabel(panels[i].caption, AdvOfficeStatusBar1);
        label->setMinimumWidth(std::max(panels[i].width, label->sizeHint().width()));
        if (panels[i].caption.isEmpty()) label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        counters_[i] = label;
        row->addWidget(label);
    }
    row->addStretch(1);
}

void TMainFormIA::buildPopupMenu() {
    PopupMenuForAnalysis = new QMenu(this);
    auto add = [this](QMenu* menu, const QString& key, const QString& caption, std::function<void()> handler) {
        QAction* a = addCommand(key, std::move(handler));
        a->setText(caption);
        menu->addAction(a);
        return a;
    };
    QMenu* m = PopupMenuForAnalysis;
    add(m, "Edit Polygon", "Edit Polygon", [this] { editor_->EditPolygon(); });
    add(m, "Stop Editing", "Stop Editing", [this] { editor_->SelectObjects(); });
    add(m, "Select Object", "Select Object", [this] { editor_->SelectObjects(); });
    QMenu* insert = m->addMenu(QStringLiteral("Insert"));
    const std::pair<const char*, InsertItem> items[] = {
        {"Rectangle", InsertItem::Rectangle}, {"Polygon", InsertItem::Polygon},
        {"subFramePolygon", InsertItem::SubFramePolygon}, {"Header", InsertItem::Header},
        {"Footer", InsertItem::Footer}, {"Label", InsertItem::Label},
        {"ComplexLabel", InsertItem::ComplexLabel}, {"Scale", InsertItem::Scale},
        {"Frame", InsertItem::Frame}, {"Link", InsertItem::Link}};
    for (const auto& [caption, item] : items) {
        const QString c = QString::fromLatin1(caption);
        add(insert, "Insert/" + c, c, [this, item = item] { editor_->Insert(item); });
    }
    add(insert, "Insert/Finish", "Finish", [this] { editor_->FinishInserting(); });
    QMenu* selection = m->addMenu(QStringLiteral("Selection"));
    add(selection, "Selection/Delete", "Delete", [this] { editor_->DeleteSelection(); });
    add(selection, "Selection/Join", "Join", [this] { editor_->JoinSelection(); });
    add(selection, "Selection/Join Objects", "Join Objects", [this] { editor_->JoinObjects(); });
    QMenu* change = m->addMenu(QStringLiteral("Change"));
    add(change, "Change/X 2 Rectangle", "X 2 Rectangle", [this] { editor_->ChangeKind(KindChange::ToRectangle); });
    add(change, "Change/X 2 Polygon", "X 2 Polygon", [this] { editor_->SelectionToPolygon(); });
    add(change, "Change/X 2 Label", "X 2 Label", [this] { editor_->ChangeKind(KindChange::ToLabel); });
    add(change, "Change/X 2 Header", "X 2 Header", [this] { editor_->ChangeKind(KindChange::ToHeader); });
    add(change, "Change/X 2 Footer", "X 2 Footer", [this] { editor_->ChangeKind(KindChange::ToFooter); });
    add(change, "Change/X 2 Scale", "X 2 Scale", [this] { editor_->ChangeKind(KindChange::ToScale); });
    add(m, "Join Polgyons From Same Label", "Join Polgyons From Same Label",
        [this] { editor_->JoinPolygonsFromSameLabel(); });
}

void TMainFormIA::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QStringLiteral("An unexpected error occurred."));
    }
}

void TMainFormIA::showError(const QString& text) {
    if (env_.messages) env_.messages->show(dialogs::MsgType::Error, text, dialogs::Button::OK);
}

void TMainFormIA::enableScanCommands() {
    const bool open = !ScanPath.isEmpty();
    for (const QString& c : kScanCommands)
        if (QAction* a = action(c)) a->setEnabled(open);
    if (!env_.hooks) action("PaintShop")->setEnabled(false); // no image editor to open
}

// ---- creation, showing, closing

void TMainFormIA::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) guarded([this] { FormShow(); });
}

void TMainFormIA::FormShow() {
    editor_->ResetMeasure();
    action("OCRCharXMax")->setText(QStringLiteral("OCRCharXMax"));
    action("Insert/Link")->setVisible(vectview::linkItemVisible(pipeline_->params));
    applyVisibility();
    ZoomComboBox1->setEditText(QStringLiteral("Fit2Height"));
    ZoomComboBox1Change(QStringLiteral("Fit2Height"));
    ImageEnVect1->setMouseInteract(imageview::miSelect);
    ImageEnVect1->viewport()->setCursor(cursorOf(1785));
    action("Select")->setChecked(true);
}

void TMainFormIA::applyVisibility() {
    const AnalyzerSettings s = settings();
    const PanelVisibility v = panelVisibility(s.StandardUser, s.workMode);
    action("Analyze")->setVisible(v.analyzeButton);
    AdvOfficeStatusBar1->setVisible(v.counterBar);
    for (const char* c : {"Hide ImgObjs", "Hide OCRLabels", "Show Vectors"})
        if (QAction* a = actions_.at(QString::fromLatin1(c)); a) a->setVisible(v.hideShowButtons);
}

void TMainFormIA::closeEvent(QCloseEvent* event) {
    // The objects stay in the view until the next scan; only the lists go.
    emptyAnalysis(pipeline_->lists);
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

// ---- opening a scan

bool TMainFormIA::OpenScanInQuillanorImageAnalyzer(const QString& fileName) {
    bool opened = false;
    guarded([&] {
        if (!isVisible()) showMaximized();
        raise();
        activateWindow();
        scanPanel_->setText(fileName);
        BusyCursor busy;
        const ScanNameParts parts = splitScanPath(fileName);
        ScanName = parts.name;
        ScanDir = parts.dir;
        ScanExt = parts.ext;
        ScanPath.clear();
        enableScanCommands();

        const AnalyzerSettings s = settings();
        paramsPath_ = chooseParamsWorkbook(s.ParamsDir, fileName);
        const ParamsResult read = paramsReader_.ReadAnalyzerParams(paramsPath_, pipeline_->params);
        if (!read) {
            showError(read.message);
            return;
        }

        TImageEnVectModel& model = ImageEnVect1->model();
        model.RemoveAllObjects();
        ImageEnVect1->blank();
        ImageEnVect1->setMouseInteract(imageview::miSelect | imageview::miMoveLayers | imageview::miResizeLayers);
        const imaging::IoResult loaded = ImageEnVect1->loadFromFile(fileName);
        if (!loaded) {
            showError(loaded.message.isEmpty() ? QStringLiteral("Cannot read %1").arg(fileName) : loaded.message);
            return;
        }
        // The undo lists belong to the scan that was open before.
        ImageEnVect1->clearUndo();
        model.ClearObjectsUndo();
        ScanPath = fileName;
        pipeline_->workMode = s.workMode;
        pipeline_->FrameFileLoaded = false;
        pipeline_->ManualLinks = false;
        ImageEnVect1->showOutlines(nullptr);
        ShowVectorsOn = false;
        action("Show Vectors")->setText(QStringLiteral("Show Vectors"));

        ZoomComboBox1->setEditText(QStringLiteral("Fit2Height"));
        ZoomComboBox1Change(QStringLiteral("Fit2Height"));
        imaging::IOParams params = ImageEnVect1->ioParams();
        properties_->setPreview(ImageEnVect1->image());
        ShowPropertyIOParams(&params);

        QString line;
        GetVersionLine(line);
        setWindowTitle(line);

        const QString frame = vectview::FrameFileName(ScanDir, ScanName);
        if (files::existsFile(frame)) {
            if (model.LoadObjectsFromFile(frame, false)) {
                pipeline_->FrameFileLoaded = true;
                pipeline_->Redraw();
            } else if (env_.messages) {
                env_.messages->show(dialogs::MsgType::Warning,
                                    QStringLiteral("The frame file %1 could not be read: %2")
                                        .arg(frame, model.LastStreamError().text()),
                                    dialogs::Button::OK);
            }
        }
        ImageEnVect1->SetMouseInteractVt(ImageEnVect1->MouseInteractVt() | miObjectSelect);
        if (QAction* checked = mouseModes_->checkedAction()) checked->setChecked(false);
        pipeline_->ManualLinks = false;
        enableScanCommands();
        if (s.workMode == WorkMode::Automatic) {
            // The preparation starts from an empty view; the frame file's objects come back after it,
            // so that they stand in place of the frame it would draw.
            const QByteArray loadedObjects = pipeline_->FrameFileLoaded ? model.ObjectsToStream() : QByteArray();
            pipeline_->PrepareAnalyze();
            if (pipeline_->FrameFileLoaded) model.ReadObjectsFromBytes(loadedObjects, false);
        }
        CountmyiekObjects();
        opened = true;
    });
    return opened;
}

void TMainFormIA::ShowPropertyIOParams(const imaging::IOParams* params) {
    properties_->ShowPropertyIOParams(params);
    properties_->txtFilename->clear();
    if (params) counters_[23]->setText(properties_->txtSize->text() + ", " + properties_->txtDPI->text());
}

void TMainFormIA::CountmyiekObjects() {
    const auto numbers = counterNumbers(pipeline_->lists, ImageEnVect1->model().ObjectCount());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        counters_[2 * i + 1]->setText(QString::number(numbers[i]));
}

// ---- short cuts

bool TMainFormIA::ApplicationEvents1ShortCut(int key, Qt::KeyboardModifiers modifiers) {
    const ShortCutCommand command = shortCutFor(key, modifiers);
    guarded([&] {
        switch (command) {
        case ShortCutCommand::InsertPolygon:
            editor_->Insert(InsertItem::Polygon);
            break;
        case ShortCutCommand::FinishInserting:
            editor_->FinishInserting();
            break;
        case ShortCutCommand::InsertRectangle:
            editor_->Insert(InsertItem::Rectangle);
            break;
        case ShortCutCommand::EditPolygon:
            editor_->EditPolygon();
            break;
        case ShortCutCommand::DeleteSelection:
            editor_->DeleteSelection();
            break;
        case ShortCutCommand::ShowShortCuts:
            ShowShortCuts();
            break;
        case ShortCutCommand::StopEditing:
            editor_->SelectObjects();
            break;
        case ShortCutCommand::None:
            break;
        }
    });
    return command != ShortCutCommand::None;
}

void TMainFormIA::ShowShortCuts() {
    if (env_.messages) env_.messages->showMessage(shortCutsText());
}

// ---- the mouse on the view

bool TMainFormIA::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageEnVect1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            guarded([&] { editor_->MouseDown(ImageEnVect1->viewToBitmap(at), PickColorCheckBox->isChecked()); });
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                const QPoint at = e->position().toPoint();
                counters_[19]->setText(QString::number(at.x()));
                counters_[21]->setText(QString::number(at.y()));
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFormIA::SpeedButton5Click() {
    std::array<bool, 5> down{};
    for (int i = 0; i < 5; ++i)
        down[std::size_t(i)] = action(kMouseModeCaptions[i])->isChecked();
    const vectview::ToolMode mode = vectview::toolModeFor(down);
    if (!mode.anyDown) {
        ImageEnView1->setSelectionVisible(false);
        return;
    }
    ImageEnVect1->setMouseInteract(mode.modes);
    ImageEnVect1->viewport()->setCursor(cursorOf(mode.cursor));
}

void TMainFormIA::Undo1Click() {
    editor_->Undo();
    CountmyiekObjects();
}

void TMainFormIA::RemoveAllButtonClick() {
    editor_->RemoveAll();
}

void TMainFormIA::OCRScaleSpeedButton1Click() {
    editor_->StartMeasure();
}

// ---- zoom

void TMainFormIA::ZoomComboBox1Change(const QString& text) {
    const ZoomFit fit = zoomFitOf(text);
    if (fit != ZoomFit::None) {
        if (fit == ZoomFit::Width)
            ImageEnVect1->fitToWidth();
        else if (fit == ZoomFit::Height)
            ImageEnVect1->fitToHeight();
        else
            ImageEnVect1->fit();
        TrackBar1->setValue(std::clamp(int(ImageEnVect1->zoom()), kZoomMin, kZoomMax));
        return;
    }
    TrackBar1->setValue(zoomPositionForText(text, QLocale()));
    ImageEnVect1->setZoom(TrackBar1->value());
}

void TMainFormIA::TrackBar1Change(int position) {
    ImageEnVect1->setZoom(position);
    ZoomComboBox1->setEditText(QLocale().toString(position));
}

// ---- rotation and the image commands

void TMainFormIA::rotateBy(double angle) {
    if (ImageEnVect1->image().isNull()) return;
    BusyCursor busy;
    ImageEnVect1->changeImage(imaging::rotate(ImageEnVect1->image(), angle, ImageEnVect1->background()));
}

void TMainFormIA::Rotate180Click() {
    rotateBy(180);
}

void TMainFormIA::RotateLeftClick() {
    rotateBy(90);
}

void TMainFormIA::RotateRightClick() {
    rotateBy(-90);
}

void TMainFormIA::RotateFreeClick() {
    AnalyzerAngle = editor::readDecimal(EditRotationAngle->text(), QLocale());
    rotateBy(AnalyzerAngle);
}

void TMainFormIA::RotationSpinClick(bool up) {
    AnalyzerAngle = editor::readDecimal(EditRotationAngle->text(), QLocale()) + (up ? 0.1 : -0.1);
    EditRotationAngle->setText(editor::writeDecimal(AnalyzerAngle, QLocale()));
}

void TMainFormIA::ImageSizeSpinClick(bool up) {
    MinImageSize = stepImageSize(EditImageSize->text(), MinImageSize, up ? 1 : -1, QLocale());
    EditImageSize->setText(editor::writeDecimal(MinImageSize, QLocale()));
}

void TMainFormIA::SkewClick() {
    if (ImageEnVect1->image().isNull()) return;
    double angle = 0;
    {
        BusyCursor busy;
        imaging::SkewParams p;
        p.sampleWidth = 300;
        p.range = 15;
        p.precision = 0.1;
        p.edgeDetection = true;
        angle = imaging::detectSkew(ImageEnVect1->image(), p);
    }
    ImageEnVect1->setBackground(qRgb(255, 255, 255));
    rotateBy(angle);
}

void TMainFormIA::CropClick() {
    if (ImageEnVect1->selection().isEmpty()) return;
    const QPoint origin = ImageEnVect1->selection().boundingRect().topLeft();
    TImageEnVectModel& model = ImageEnVect1->model();
    model.SaveObjectsState();
    ImageEnVect1->cropToSelection();
    // The objects keep their place on the page.
    for (const VectorObject& o : view_->objects()) {
        if (o.kind == DrawKind::Polyline) {
            std::vector<TIEVPoint> points;
            for (QPoint p : o.points)
                points.push_back({p.x() - origin.x(), p.y() - origin.y()});
            model.SetObjPolylinePoints(o.handle, points);
        } else {
            TIEVRect r = model.GetObjRect(o.handle);
            r.left -= origin.x();
            r.right -= origin.x();
            r.top -= origin.y();
            r.bottom -= origin.y();
            model.SetObjRect(o.handle, r);
        }
    }
}

void TMainFormIA::LayerClick() {
    const int current = ImageEnVect1->currentLayer();
    ImageEnVect1->setLayerVisible(current, !ImageEnVect1->layers().layer(current).visible);
    ImageEnVect1->viewport()->update();
}

void TMainFormIA::ImagePropsClick() {
    imaging::IOParams params = ImageEnVect1->ioParams();
    params.width = ImageEnVect1->image().width();
    params.height = ImageEnVect1->image().height();
    properties_->setPreview(ImageEnVect1->image());
    ShowPropertyIOParams(&params);
    properties_->exec();
}

void TMainFormIA::ClearButton1Click() {
    pipeline_->Clear(editor_->ScanColorPicked, editor_->PickedScanColor);
}

void TMainFormIA::AnalyzeButton1Click() {
    pipeline_->Analyze();
    CountmyiekObjects();
}

void TMainFormIA::ParamsButton1Click() {
    if (paramsPath_.isEmpty() || !files::existsFile(paramsPath_)) return;
    if (env_.openDocument) env_.openDocument(paramsPath_);
    const ParamsResult read = paramsReader_.ReadAnalyzerParams(paramsPath_, pipeline_->params);
    if (!read) showError(read.message);
}

void TMainFormIA::PaintShopButtonClick() {
    if (ScanPath.isEmpty() || !env_.hooks) return;
    const QString scan = ScanPath;
    env_.hooks->EditImageFile(scan);
    OpenScanInQuillanorImageAnalyzer(scan);
}

// ---- showing and hiding objects

void TMainFormIA::toggleKind(MyObjKind kind, const QString& caption) {
    TImageEnVectModel& model = ImageEnVect1->model();
    bool any = false, lastWasVisible = false;
    for (int h : model.LiveHandles()) {
        if (MyObjKind(model.MyObjKind(h)) != kind) continue;
        const TIEVStyle style = model.ObjStyle(h);
        lastWasVisible = (style & ievsVisible) != 0;
        model.SetObjStyle(h, TIEVStyle(style ^ ievsVisible));
        any = true;
    }
    if (any) action(caption)->setText(hideButtonCaption(kind, lastWasVisible));
}

void TMainFormIA::HideImageObjsButton1Click() {
    toggleKind(MyObjKind::myiekImgObj, QStringLiteral("Hide ImgObjs"));
}

void TMainFormIA::HideOCRLabelsButton1Click() {
    toggleKind(MyObjKind::myiekOCRLabel, QStringLiteral("Hide OCRLabels"));
}

void TMainFormIA::ShowVectorsButtonClick() {
    if (!ShowVectorsOn) {
        ImageEnVect1->showOutlines(&pipeline_->lists.OutlinePolylines);
        action("Show Vectors")->setText(QStringLiteral("Hide Vectors"));
        ShowVectorsOn = true;
        return;
    }
    ImageEnVect1->showOutlines(nullptr);
    pipeline_->Redraw();
    action("Show Vectors")->setText(QStringLiteral("Show Vectors"));
    ShowVectorsOn = false;
}

// ---- Separate

SeparateSettings TMainFormIA::separateSettings() const {
    const AnalyzerSettings s = settings();
    SeparateSettings out;
    out.TempDir = s.TempDir;
    out.ScanName = ScanName;
    out.MinImageSize = std::uint32_t(std::max(0.0, std::trunc(MinImageSize)));
    out.workMode = s.workMode;
    out.AutoRotateScale = s.AutoRotateScale;
    out.ScanColorPicked = editor_->ScanColorPicked;
    out.PickedScanColor = editor_->PickedScanColor;
    out.scale = imaging::Scale;
    const imaging::IOParams io = ImageEnVect1->ioParams();
    out.dpiX = io.dpiX;
    out.dpiY = io.dpiY;
    return out;
}

void TMainFormIA::SeparateButton1Click() {
    if (ScanPath.isEmpty()) return;
    SeparateResult result;
    {
        BusyCursor busy;
        pipeline_->workMode = settings().workMode;
        result = Separate(*view_, pipeline_->lists, separateSettings(), pipeline_->PreparedFramePieces());
    }
    CountmyiekObjects();
    switch (result.status) {
    case SeparateResult::Status::NothingToSeparate:
        if (env_.messages) env_.messages->show(dialogs::MsgType::Information, result.error, dialogs::Button::OK);
        return;
    case SeparateResult::Status::WriteFailed:
        showError(result.error);
        return;
    case SeparateResult::Status::Done:
        break;
    }
    if (!result.notCut.isEmpty() && env_.messages)
        env_.messages->show(dialogs::MsgType::Warning,
                            QStringLiteral("These polygons have fewer than 4 points and were not cut:\n") +
                                result.notCut.join(QLatin1Char('\n')),
                            dialogs::Button::OK);
    if (env_.hooks) env_.hooks->WaitingImagesWritten();
    close();
    if (env_.hooks) env_.hooks->LoadTempImages();
}

// ---- files

void TMainFormIA::SaveVectorsButton1Click() {
    if (ScanPath.isEmpty()) return;
    const files::Result r = vectview::SaveObjects(ImageEnVect1->model(), vectview::VectorFileName(ScanDir, ScanName));
    if (!r) showError(r.message);
}

void TMainFormIA::SaveFrameButton1Click() {
    if (ScanPath.isEmpty()) return;
    const files::Result r = vectview::SaveObjects(ImageEnVect1->model(), vectview::FrameFileName(ScanDir, ScanName));
    if (!r) showError(r.message);
}

void TMainFormIA::LoadVectorsButton1Click() {
    if (ScanPath.isEmpty()) return;
    pipeline_->workMode = settings().workMode;
    const vectview::LoadVectorsResult r =
        vectview::LoadVectors(ImageEnVect1->model(), *pipeline_, vectview::VectorFileName(ScanDir, ScanName));
    if (r.loaded)
        setWindowTitle(r.caption);
    else if (r.fileExists)
        showError(r.error);
}

void TMainFormIA::SaveTiffSpeedButton1Click() {
    if (ScanPath.isEmpty() || ImageEnVect1->image().isNull()) return;
    const dialogs::Button answer =
        env_.messages ? env_.messages->show(dialogs::MsgType::Confirmation,
                                            QStringLiteral("Replace the scan %1 with the image shown?").arg(ScanPath),
                                            dialogs::Button::Yes | dialogs::Button::No)
                      : dialogs::Button::No;
    if (answer != dialogs::Button::Yes) return;
    BusyCursor busy;
    const imaging::IoResult r = imaging::writeImageFile(ScanPath, ImageEnVect1->layers().base().image,
                                                        ImageEnVect1->ioParams());
    if (!r) showError(r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(ScanPath) : r.message);
}

void TMainFormIA::SaveImagesSpeedButton1Click() {
    if (ScanPath.isEmpty()) return;
    const AnalyzerSettings s = settings();
    const QString folder = env_.prompts->chooseFolder(this, QStringLiteral("Save Images"), s.TempDir);
    if (folder.isEmpty()) return;
    pipeline_->workMode = s.workMode;
    CutOuts cut;
    {
        BusyCursor busy;
        GetObjectsFromImageEnVect(*view_, pipeline_->lists, s.workMode);
        cut = CutOutImages(ImageEnVect1->image(), pipeline_->lists, separateSettings());
    }
    CountmyiekObjects();
    if (!cut.ok) {
        showError(cut.error);
        return;
    }
    if (cut.images.empty()) {
        if (env_.messages)
            env_.messages->show(dialogs::MsgType::Information,
                                QStringLiteral("Nothing to save, no rectangles or polygons on the page!"),
                                dialogs::Button::OK);
        return;
    }
    const QString dir = files::withTrailingSep(files::toNative(folder));
    int existing = 0;
    for (int i = 1; i <= int(cut.images.size()); ++i)
        if (files::existsFile(dir + numberedName(ScanName, i))) ++existing;
    if (existing > 0 && env_.messages &&
        env_.messages->show(dialogs::MsgType::Confirmation,
                            QStringLiteral("%1 of the %2 images already exist in %3. Replace them?")
                                .arg(existing)
                                .arg(cut.images.size())
                                .arg(dir),
                            dialogs::Button::Yes | dialogs::Button::No) != dialogs::Button::Yes)
        return;
    int written = 0;
    imaging::IOParams params;
    params.dpiX = ImageEnVect1->ioParams().dpiX;
    params.dpiY = ImageEnVect1->ioParams().dpiY;
    {
        BusyCursor busy;
        for (const QImage& image : cut.images) {
            const QString path = dir + numberedName(ScanName, written + 1);
            const imaging::IoResult r = imaging::writeImageFile(path, image, params);
            if (!r) {
                showError(r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(path) : r.message);
                return;
            }
            ++written;
        }
    }
    QString text = QStringLiteral("%1 images written to %2").arg(written).arg(dir);
    if (!cut.notCut.isEmpty())
        text += QStringLiteral("\nThese polygons have fewer than 4 points and were not cut:\n") +
                cut.notCut.join(QLatin1Char('\n'));
    if (env_.messages) env_.messages->show(dialogs::MsgType::Information, text, dialogs::Button::OK);
}

void TMainFormIA::ScreenShotButton1Click() {
    const AnalyzerSettings s = settings();
    const QImage capture = grab().toImage();
    QString path;
    const imaging::IoResult r = WriteScreenShot(capture, s.MainDataDir, s.ProgramName, path);
    if (!r) {
        showError(r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(path) : r.message);
        return;
    }
    AdvOfficeStatusBar6->showMessage(path, 5000);
}

QImage TMainFormIA::mergedImage() const {
    return ImageEnVect1->layers().merged(ImageEnVect1->background());
}

void TMainFormIA::PrintSpeedButton1Click() {
    if (ImageEnVect1->image().isNull()) return;
    std::unique_ptr<QPrinter> printer = env_.prompts->choosePrinter(this);
    if (!printer) return;
    const QImage page = mergedImage();
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        showError(QStringLiteral("The printer could not be started."));
        return;
    }
    const QRect area = painter.viewport();
    QRect target = fitCentred(page.size(), area.size());
    target.translate(area.topLeft());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, page);
    if (!painter.end()) showError(QStringLiteral("The page could not be printed."));
}

// ---- the scale

void TMainFormIA::SaveScaleSpeedButton1Click() {
    if (ImageEnVect1->selection().isEmpty()) {
        if (env_.messages)
            env_.messages->show(dialogs::MsgType::Information,
                                QStringLiteral("Select the scale on the scan first."), dialogs::Button::OK);
        return;
    }
    const QImage selected = ImageEnVect1->selectedImage();
    const AnalyzerSettings s = settings();
    const QString folder = ScaleFolder(s.TempDir);
    if (!files::existsDir(folder)) {
        const files::Result made = files::makePath(folder);
        if (!made) {
            showError(made.message);
            return;
        }
    }
    const QString file = env_.prompts->saveImageFile(this, QStringLiteral("Save Scale"), ProposedScaleFile(s.TempDir));
    if (file.isEmpty()) return;
    // The saved file is what the cut-outs get: the selection on white.
    QImage scale(selected.size(), QImage::Format_RGB32);
    scale.fill(Qt::white);
    {
        QPainter p(&scale);
        p.drawImage(0, 0, selected);
    }
    const imaging::IoResult r = SaveScale(scale, file, s.AutoRotateScale, imaging::Scale);
    if (!r) {
        showError(r.message);
        return;
    }
    imaging::IOParams params;
    QImage written;
    if (imaging::readImageFile(file, written, params)) {
        ShowPropertyIOParams(&params);
        ImageEnView4->setImage(written);
        ImageEnView4->fit();
    }
    ImageEnView4->show();
}

void TMainFormIA::OpenScaleSpeedButtonClick() {
    const AnalyzerSettings s = settings();
    const QString file = env_.prompts->openImageFile(this, QStringLiteral("Open PNG scale"),
                                                     ScaleFolder(s.TempDir) + QString(files::kSep));
    if (file.isEmpty()) return;
    QImage preview;
    const imaging::IoResult r = OpenScale(file, imaging::Scale, preview);
    if (!r) {
        showError(r.message);
        return;
    }
    ImageEnView4->setImage(preview);
    ImageEnView4->show();
    ImageEnView4->fit();
}

void TMainFormIA::RemoveScaleSpeedButton1Click() {
    RemoveScale(imaging::Scale);
    ImageEnView4->setBackground(qRgb(255, 255, 255));
    ImageEnView4->blank();
    ImageEnView4->hide();
}

} // namespace analyzer::widgets
