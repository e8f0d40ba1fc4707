// The image analyzer's window built: its views, the tool panel, the counter bar, the status bar,
// the pop-up menu and the short cuts.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/version.h"
#include "platform/dialogs/messages.h"
#include "platform/dialogs/widgets/hints.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "quillanorentry/analyzer/widgets/analyzerrules.h"
#include "quillanorentry/analyzer/widgets/mainformiashared.h"
#include "quillanorentry/editor/widgets/editordialogs.h"

namespace analyzer::widgets {

namespace {

using detail::kMouseModeCaptions;
using vectview::InsertItem;
using vectview::KindChange;

// Hints follow kMouseModeCaptions by index in buildToolPanel, so this list needs at least as many
// entries as there are captions.
const QStringList kMouseModeHints = {"Select|", "Select|", "Select|", "Hand|", "Zoom|"};

} // namespace

TMainFormIA::TMainFormIA(AnalyzerEnvironment environment, QWidget* parent)
    : QMainWindow(parent), env_(std::move(environment)), paramsReader_([this](const QString& text) {
          if (env_.messages) env_.messages->showMessage(text);
      }) {
    // When no prompts were given, the window owns a Qt implementation. ownPrompts_ keeps it alive
    // for as long as env_.prompts points at it.
    if (!env_.prompts) {
        ownPrompts_ = std::make_unique<QtAnalyzerPrompts>();
        env_.prompts = ownPrompts_.get();
    }
    // Given properties are used as they are; otherwise a dialog parented to this window is made.
    properties_ = env_.properties ? env_.properties : new editor::TPropertiesDlg(this);
    InitVersionInfo();
    setWindowTitle(analyzerCaption());
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    // The client area it was designed with, within the screen, for when it is not maximised.
    resize(QSize(1109, 981).boundedTo(dialogs::roomOnScreen(this)));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ImageEnVect1 = new AnalyzerVect(central);
    ImageEnVect1->setObjectName(QStringLiteral("ImageEnVect1"));
    // Automatic object undo is on from the start; opening a scan clears this undo list.
    ImageEnVect1->model().SetObjAutoUndo(true);
    ImageEnVect1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ImageEnVect1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport's events go to this window's eventFilter. The custom context menu policy makes
    // the viewport emit the request that the popup menu is connected to below.
    ImageEnVect1->viewport()->installEventFilter(this);
    ImageEnVect1->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    ImageEnView1 = new imageview::ImageView(central);
    ImageEnView1->hide();
    // The scale preview is a child of the vector view, floating 8 pixels in from its top-left
    // corner. It stays hidden until a scale is saved or opened.
    ImageEnView4 = new imageview::ImageView(ImageEnVect1);
    ImageEnView4->setGeometry(8, 8, 240, 160);
    ImageEnView4->hide();

    // The order matters: the analysis view wraps both image views, the pipeline works on that
    // view, and the editor needs the vector view, the analysis view and the pipeline.
    view_ = std::make_unique<vectview::VectAnalysisView>(*ImageEnVect1, *ImageEnView1);
    view_->onCountersChanged = [this] { CountmyiekObjects(); };
    pipeline_ = std::make_unique<AnalysisPipeline>(*view_);
    editor_ = std::make_unique<vectview::AnalysisEditor>(*ImageEnVect1, *view_, *pipeline_);

    // The tool panel must be built first because it creates every command that later code finds
    // through action(). The counter bar creates AdvOfficeStatusBar1, which is added to the column
    // next.
    buildToolPanel();
    buildCounterBar();
    column->addWidget(AdvOfficeStatusBar1);
    column->addWidget(ImageEnVect1, 1);
    setCentralWidget(central);

    // The bottom status bar has a nameless first panel and the scan panel, which takes the spare
    // width.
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
    connect(ImageEnVect1, &TImageEnVect::dragLenEnd, this,
            [this](double) { action("OCRCharXMax")->setText(editor_->EndMeasure()); });

    // Seven Shift+Ctrl shortcuts each pass their key and both modifiers to
    // ApplicationEvents1ShortCut.
    for (int key : {Qt::Key_P, Qt::Key_F, Qt::Key_R, Qt::Key_E, Qt::Key_D, Qt::Key_H, Qt::Key_S}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key(key)), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, key] { ApplicationEvents1ShortCut(key, Qt::ShiftModifier | Qt::ControlModifier); });
    }

    buildTrayIcon();

    // Run with ScanPath still empty, before any scan has opened.
    enableScanCommands();
    ShowVectorsOn = false;
}

// Each command's handler runs inside guarded. A null handler leaves the action disabled. Actions
// are filed under their caption, so a later command with the same caption takes over the entry
// that action() returns.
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
    // The action is looked up by caption, so addCommand must have run for it. Its tool button is
    // kept under the same caption.
    QAction* a = action(caption);
    bar->addAction(a);
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) buttons_[caption] = b;
}

void TMainFormIA::buildToolPanel() {
    auto* modes = addToolBar(QStringLiteral("Tools"));
    modes->setMovable(false);
    mouseModes_ = new QActionGroup(this);
    // ExclusiveOptional allows at most one mouse mode checked, and lets the checked one be
    // cleared, as opening a scan does.
    mouseModes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < kMouseModeCaptions.size(); ++i) {
        QAction* a = addCommand(kMouseModeCaptions[i], [this] { SpeedButton5Click(); });
        a->setCheckable(true);
        dialogs::setHint(a, kMouseModeHints[i]);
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
    // The commands are created first and added afterwards, because addToPanel finds them by
    // caption.
    for (const char* c : {"Separate", "Remove All", "Hide ImgObjs", "Hide OCRLabels", "Show Vectors"})
        addToPanel(modes, QString::fromLatin1(c));
    // The files and scales on a row of their own: one row of every command is wider than a 1280
    // pixel screen.
    addToolBarBreak();
    auto* filesBar = addToolBar(QStringLiteral("Files"));
    filesBar->setMovable(false);
    addCommand(QStringLiteral("Save Vectors"), [this] { SaveVectorsButton1Click(); });
    addCommand(QStringLiteral("Load Vectors"), [this] { LoadVectorsButton1Click(); });
    addCommand(QStringLiteral("Save Frame"), [this] { SaveFrameButton1Click(); });
    addCommand(QStringLiteral("Save Tiff"), [this] { SaveTiffSpeedButton1Click(); });
    addCommand(QStringLiteral("Save Images"), [this] { SaveImagesSpeedButton1Click(); });
    addCommand(QStringLiteral("ScreenShot"), [this] { ScreenShotButton1Click(); });
    addCommand(QStringLiteral("Print"), [this] { PrintSpeedButton1Click(); });
    for (const char* c :
         {"Save Vectors", "Load Vectors", "Save Frame", "Save Tiff", "Save Images", "ScreenShot", "Print"})
        addToPanel(filesBar, QString::fromLatin1(c));
    filesBar->addSeparator();
    addCommand(QStringLiteral("Save Scale"), [this] { SaveScaleSpeedButton1Click(); });
    addCommand(QStringLiteral("Open Scale"), [this] { OpenScaleSpeedButtonClick(); });
    addCommand(QStringLiteral("Remove Scale"), [this] { RemoveScaleSpeedButton1Click(); });
    for (const char* c : {"Save Scale", "Open Scale", "Remove Scale"})
        addToPanel(filesBar, QString::fromLatin1(c));

    addToolBarBreak();
    auto* image = addToolBar(QStringLiteral("Image"));
    image->setMovable(false);
    addCommand(QStringLiteral("Rot.180°"), [this] { Rotate180Click(); });
    addCommand(QStringLiteral("Rotate L."), [this] { RotateLeftClick(); });
    addCommand(QStringLiteral("Rotate R."), [this] { RotateRightClick(); });
    addCommand(QStringLiteral("Rotate Free"), [this] { RotateFreeClick(); });
    for (const char* c : {"Rot.180°", "Rotate L.", "Rotate R.", "Rotate Free"})
        addToPanel(image, QString::fromUtf8(c));
    // The rotation angle starts as "0,1", with a comma as the decimal sign.
    EditRotationAngle = new QLineEdit(QStringLiteral("0,1"), image);
    EditRotationAngle->setMaximumWidth(60);
    image->addWidget(EditRotationAngle);
    // Makes two commands per name, "name/Up" and "name/Down", shown as arrow-only buttons. step
    // receives true for Up. Each button is filed under the action's text, which is the key because
    // it is never changed.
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
    // "Move" and, below, "SelPoly" have no handler, so they appear disabled.
    addCommand(QStringLiteral("Move"), nullptr);
    for (const char* c : {"Skew", "Crop", "Layer", "Image Props", "Move"})
        addToPanel(image, QString::fromLatin1(c));
    addToolBarBreak();
    auto* analysis = addToolBar(QStringLiteral("Analysis"));
    analysis->setMovable(false);
    addCommand(QStringLiteral("Clear"), [this] { ClearButton1Click(); });
    addCommand(QStringLiteral("Analyze"), [this] { AnalyzeButton1Click(); });
    addCommand(QStringLiteral("Params"), [this] { ParamsButton1Click(); });
    addCommand(QStringLiteral("PaintShop"), [this] { PaintShopButtonClick(); });
    addCommand(QStringLiteral("OCRCharXMax"), [this] { OCRScaleSpeedButton1Click(); });
    addCommand(QStringLiteral("SelRect"), [this] { editor_->SelectObjects(); });
    addCommand(QStringLiteral("SelPoly"), nullptr);
    for (const char* c : {"Clear", "Analyze", "Params", "PaintShop", "OCRCharXMax", "SelRect", "SelPoly"})
        addToPanel(analysis, QString::fromLatin1(c));

    // The view's controls beside the analysis commands, on the same row.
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
    // textActivated fires only when the user picks an item or presses Enter, not on setEditText.
    connect(ZoomComboBox1, &QComboBox::textActivated, this,
            [this](const QString& text) { guarded([this, text] { ZoomComboBox1Change(text); }); });
    TrackBar1 = new QSlider(Qt::Horizontal, view);
    // The starting value is set before valueChanged is connected, so building the window does not
    // call TrackBar1Change.
    TrackBar1->setRange(kZoomMin, kZoomMax);
    TrackBar1->setValue(100);
    TrackBar1->setMinimumWidth(200);
    view->addWidget(TrackBar1);
    connect(TrackBar1, &QSlider::valueChanged, this,
            [this](int position) { guarded([this, position] { TrackBar1Change(position); }); });
    view->addSeparator();
    PickColorCheckBox = new QCheckBox(QStringLiteral("Pick Color"), view);
    view->addWidget(PickColorCheckBox);
}

namespace {

// A counter panel at least as wide as its width and never narrower than its text ("300 x 300 dpi").
class CounterLabel : public QLabel {
public:
    // least is the panel's minimum width in pixels.
    CounterLabel(int least, QWidget* parent) : QLabel(parent), least_(least) {}
    // Both size hints are raised to least_, so the layout never makes a panel narrower than that,
    // while longer text can still make it wider.
    QSize minimumSizeHint() const override {
        QSize s = QLabel::minimumSizeHint();
        s.setWidth(std::max(s.width(), least_));
        return s;
    }
    QSize sizeHint() const override {
        QSize s = QLabel::sizeHint();
        s.setWidth(std::max(s.width(), least_));
        return s;
    }

private:
    int least_;
};

} // namespace

void TMainFormIA::buildCounterBar() {
    AdvOfficeStatusBar1 = new QWidget(this);
    AdvOfficeStatusBar1->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    // The counters on one row, the position and the scan's size on a second: on one row they are
    // wider than a 1280 pixel screen and their captions would overlap.
    auto* rows = new QVBoxLayout(AdvOfficeStatusBar1);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    QHBoxLayout* row = nullptr;
    const auto panels = counterPanels();
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // A new row starts at panel 0 and at panel 18, so panels 0–17 share the first row and the
        // rest the second. The stretch closing each row keeps its panels to the left.
        if (i == 0 || i == 18) {
            if (row) row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(4);
            rows->addLayout(row);
        }
        auto* label = new CounterLabel(panels[i].width, AdvOfficeStatusBar1);
        label->setText(panels[i].caption);
        // Captionless panels get a sunken frame, so they stay visible while their text is empty.
        if (panels[i].caption.isEmpty()) label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        // counters_ is indexed by the panel's position in counterPanels().
        counters_[i] = label;
        row->addWidget(label);
    }
    row->addStretch(1);
}

void TMainFormIA::buildPopupMenu() {
    PopupMenuForAnalysis = new QMenu(this);
    // key is the name filed in actions_, and caption is the text shown. Submenu keys carry their
    // menu's name, as in "Insert/Rectangle", so they stay apart from other commands in actions_.
    auto add = [this](QMenu* menu, const QString& key, const QString& caption,
                      std::function<void()> handler) {
        QAction* a = addCommand(key, std::move(handler));
        a->setText(caption);
        menu->addAction(a);
        return a;
    };
    QMenu* m = PopupMenuForAnalysis;
    add(m, "Edit Polygon", "Edit Polygon", [this] { editor_->EditPolygon(); });
    // "Stop Editing" and "Select Object" both return the editor to selecting objects.
    add(m, "Stop Editing", "Stop Editing", [this] { editor_->SelectObjects(); });
    add(m, "Select Object", "Select Object", [this] { editor_->SelectObjects(); });
    QMenu* insert = m->addMenu(QStringLiteral("Insert"));
    const std::pair<const char*, InsertItem> items[] = {{"Rectangle", InsertItem::Rectangle},
                                                        {"Polygon", InsertItem::Polygon},
                                                        {"subFramePolygon", InsertItem::SubFramePolygon},
                                                        {"Header", InsertItem::Header},
                                                        {"Footer", InsertItem::Footer},
                                                        {"Label", InsertItem::Label},
                                                        {"ComplexLabel", InsertItem::ComplexLabel},
                                                        {"Scale", InsertItem::Scale},
                                                        {"Frame", InsertItem::Frame},
                                                        {"Link", InsertItem::Link}};
    for (const auto& [caption, item] : items) {
        const QString c = QString::fromLatin1(caption);
        // The structured binding item is captured under a new name, because C++17 lambdas cannot
        // capture structured bindings directly.
        add(insert, "Insert/" + c, c, [this, item = item] { editor_->Insert(item); });
    }
    // "Finish" ends inserting for whichever item kind was chosen above.
    add(insert, "Insert/Finish", "Finish", [this] { editor_->FinishInserting(); });
    QMenu* selection = m->addMenu(QStringLiteral("Selection"));
    add(selection, "Selection/Delete", "Delete", [this] { editor_->DeleteSelection(); });
    add(selection, "Selection/Join", "Join", [this] { editor_->JoinSelection(); });
    add(selection, "Selection/Join Objects", "Join Objects", [this] { editor_->JoinObjects(); });
    QMenu* change = m->addMenu(QStringLiteral("Change"));
    add(change, "Change/X 2 Rectangle", "X 2 Rectangle",
        [this] { editor_->ChangeKind(KindChange::ToRectangle); });
    add(change, "Change/X 2 Polygon", "X 2 Polygon", [this] { editor_->SelectionToPolygon(); });
    add(change, "Change/X 2 Label", "X 2 Label", [this] { editor_->ChangeKind(KindChange::ToLabel); });
    add(change, "Change/X 2 Header", "X 2 Header", [this] { editor_->ChangeKind(KindChange::ToHeader); });
    add(change, "Change/X 2 Footer", "X 2 Footer", [this] { editor_->ChangeKind(KindChange::ToFooter); });
    add(change, "Change/X 2 Scale", "X 2 Scale", [this] { editor_->ChangeKind(KindChange::ToScale); });
    add(m, "Join Polgyons From Same Label", "Join Polgyons From Same Label",
        [this] { editor_->JoinPolygonsFromSameLabel(); });
}

} // namespace analyzer::widgets
