// The image browser window.
#include "quillanorentry/editor/widgets/browsequillanor.h"

#include <exception>

#include <QActionGroup>
#include <QCloseEvent>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/datetimeformat.h"
#include "common/version.h"
#include "platform/cursors/screencursors.h"
#include "platform/files/files.h"
#include "platform/i18n/dispatcher.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/editor/browsercore.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/scalecommands.h"
#include "quillanorentry/editor/widgets/networkdrivedialog.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"

namespace editor {

namespace {

// Name of the language table for this window: text() looks its keys up here, and the constructor
// registers the window under it with the dispatcher.
const QString kTable = QStringLiteral("browsequillanor");
// Side of the preview picture: the preview label's minimum size and the displaySide of its
// requests. The thumbnailReady handler accepts only results of this side, so thumbnails made for
// the list at another side never land in the preview.
constexpr int kPreviewSide = 256;

// Every thumbnail cell is one size (the view lays out uniform items), so a tall picture never takes
// the room of its name: the picture fits inside the square above the name, never enlarged.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // side is the largest edge a picture may take inside the cell, and cell is the fixed item
    // size. setCell(0, QSize()) makes the cell invalid, which sends sizeHint and initStyleOption
    // back to the base delegate's behaviour for the non-thumbnail styles.
    void setCell(int side, QSize cell) {
        side_ = side;
        cell_ = cell;
    }
    // The list uses uniform item sizes, so the size it takes from one item sets every cell; with a
    // valid cell_ each item gets exactly that size, whatever its picture or name.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return cell_.isValid() ? cell_ : QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // Shrinks the icon's drawn size to fit side_ × side_ and keeps the aspect ratio. For example,
    // a 256×512 decoration with side_ 128 becomes 64×128, while a 100×60 one stays as it is
    // because only larger sides are scaled.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Outside the thumbnail view (invalid cell), or for an item without an icon, the base
        // delegate's option stays untouched.
        if (!cell_.isValid() || !(option->features & QStyleOptionViewItem::HasDecoration)) return;
        const QSize shown = option->decorationSize;
        if (shown.width() > side_ || shown.height() > side_)
            option->decorationSize = shown.scaled(side_, side_, Qt::KeepAspectRatio);
    }

private:
    // Zero while cell_ is invalid; initStyleOption never reads it then.
    int side_ = 0;
    QSize cell_; // invalid outside the thumbnail view
};

// The combo box's places: the item's folder is its data.
constexpr int kFolderRole = Qt::UserRole;

} // namespace

// Builds the whole window. The loader comes first because the folder model is given it by
// reference. relabel, setViewStyle and fillFolderCombo run last because they reach the model, the
// views, the combo box and the actions by name.
TBrowseQuillanor1::TBrowseQuillanor1(const Environment& env, dialogs::Messages& messages,
                                     EditorPrompts& prompts, TPaintShopMainForm* editor, QWidget* parent)
    : QMainWindow(parent), env_(env), messages_(messages), prompts_(prompts), editor_(editor) {
    setObjectName(QStringLiteral("TBrowseQuillanor1"));
    // Changes the working folder of the whole process, so relative paths used anywhere afterwards
    // resolve against the program folder.
    if (!env_.programFolder.isEmpty()) QDir::setCurrent(env_.programFolder);
    QString identity;
    // GetVersionLine fills identity, which becomes the window title.
    GetVersionLine(identity);
    setWindowTitle(identity);
    resize(1028, 746);

    // The loader is a child of the window, yet the destructor deletes it explicitly so that it
    // goes before the other children.
    thumbnailLoader = new ThumbnailLoader(this);
    // An empty setting leaves the loader on its default cache root.
    if (!env_.thumbnailCache.isEmpty()) thumbnailLoader->setCacheRoot(env_.thumbnailCache);
    files = new FolderModel(*thumbnailLoader, this);
    // Thumbnails are on from the start at kStartThumbnail; setViewStyle later reads this side back
    // through thumbnailSide().
    files->setThumbnails(true, kStartThumbnail);
    files->setDateFormatter([](const QDateTime& t) { return FormatDateTime(t); });
    files->setFallbackIcons(style()->standardIcon(QStyle::SP_DirIcon),
                            style()->standardIcon(QStyle::SP_FileIcon));

    // The tree's model holds folders only: AllDirs without "." and "..", so no files appear in the
    // tree.
    dirs_ = new QFileSystemModel(this);
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // An empty root path lets the model cover the whole file system; the tree's visible root is
    // chosen at the end of the constructor.
    dirs_->setRootPath(QString());

    auto* split = new QSplitter(this);
    leftSplit_ = new QSplitter(Qt::Vertical, split);
    folderTree = new QTreeView(leftSplit_);
    folderTree->setModel(dirs_);
    folderTree->setHeaderHidden(true);
    // Column 0 holds the name; hiding the others leaves a plain folder tree.
    for (int c = 1; c < dirs_->columnCount(); ++c)
        folderTree->hideColumn(c);
    // The preview sits under the folder tree in the left vertical splitter and stays hidden until
    // the ThumbnailImage action is checked.
    previewPanel = new QWidget(leftSplit_);
    auto* previewLayout = new QVBoxLayout(previewPanel);
    auto* previewTitle =
        new QLabel(text("ThumbnailPreview", QStringLiteral("Thumbnail Preview")), previewPanel);
    previewTitle->setObjectName(QStringLiteral("ThumbnailPreview"));
    preview = new QLabel(previewPanel);
    preview->setAlignment(Qt::AlignCenter);
    // Keeps room for a whole kPreviewSide picture.
    preview->setMinimumSize(kPreviewSide, kPreviewSide);
    previewLayout->addWidget(previewTitle);
    previewLayout->addWidget(preview, 1);
    previewPanel->hide();

    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    listStack = new QStackedWidget(right);
    // The list view serves the four icon and list styles, and detailsView serves Details;
    // listStack shows one of them at a time.
    fileList = new QListView(listStack);
    fileList->setModel(files);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // One size for every item, so a folder of thousands is laid out without asking each one.
    fileList->setUniformItemSizes(true);
    // Batched layout places items 200 at a time, so the GUI keeps responding while a large folder
    // is laid out.
    fileList->setLayoutMode(QListView::Batched);
    fileList->setBatchSize(200);
    fileList->setResizeMode(QListView::Adjust);
    // Static movement keeps items in their places; they cannot be dragged around inside the view.
    fileList->setMovement(QListView::Static);
    fileList->setItemDelegate(new ThumbnailDelegate(fileList));
    detailsView = new QTreeView(listStack);
    detailsView->setModel(files);
    // Both views share the list's selection model, so selectedRows, the selection count and the
    // preview read one selection whichever view is shown.
    detailsView->setSelectionModel(fileList->selectionModel()); // one selection for both
    detailsView->setRootIsDecorated(false);
    detailsView->setUniformRowHeights(true);
    detailsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    detailsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailsView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    detailsView->setIconSize(QSize(16, 16));
    detailsView->header()->setStretchLastSection(false);
    detailsView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    detailsView->header()->setSectionResizeMode(FolderModel::NameColumn, QHeaderView::Stretch);
    // Sizes columns from a sample of 64 rows, so that ResizeToContents does not measure every row
    // of a large folder.
    detailsView->header()->setResizeContentsPrecision(64); // a few rows decide, not thousands
    listStack->addWidget(fileList);
    listStack->addWidget(detailsView);
    upperStatus = new QStatusBar(right);
    upperStatus->setSizeGripEnabled(false);
    folderLabel = new QLabel(upperStatus);
    upperStatus->addWidget(folderLabel, 1);
    rightLayout->addWidget(listStack, 1);
    rightLayout->addWidget(upperStatus);
    // Index 1 is the right-hand panel; it takes three parts of extra width for each part the left
    // splitter takes.
    split->setStretchFactor(1, 3);
    setCentralWidget(split);

    lowerStatus = statusBar(); // the application's hints appear here
    selectionLabel = new QLabel(lowerStatus);
    lowerStatus->addWidget(selectionLabel, 1);
    // Shows the scale picture loaded by ChangeScale at the right of the lower status bar;
    // RemoveScale hides it again.
    ImageEnView3 = new imageview::ImageView(this);
    ImageEnView3->setFixedSize(160, 40);
    ImageEnView3->hide();
    lowerStatus->addPermanentWidget(ImageEnView3);
    // Filled by fillProperties and opened by the ShowProperties action.
    PropertiesDlg = new TPropertiesDlg(this);

    // With ActionsContextMenu, the actions added to the tree below, Full Expand and Full Collapse,
    // make up its right-click menu.
    folderTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    makeAction(folderTree, QStringLiteral("FullExpand"), QStringLiteral("Full Expand"),
               [this] { folderTree->expandRecursively(folderTree->currentIndex()); });
    makeAction(folderTree, QStringLiteral("FullCollapse"), QStringLiteral("Full Collapse"),
               [this] { fullCollapse(); });
    // The tree's path goes through BrowseFolder, which refuses a folder whose text does not name
    // exactly one entry.
    connect(folderTree, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { BrowseFolder(dirs_->filePath(i)); });
    // Double-clicking in either view opens the whole selection, not only the clicked item.
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(fileList), static_cast<QAbstractItemView*>(detailsView)})
        connect(v, &QAbstractItemView::doubleClicked, this, [this] { openSelection(); });
    // One connection serves both views because they share this selection model.
    connect(fileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBrowseQuillanor1::showSelectionCount);
    connect(fileList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showPreview(); });
    // A new listing keeps what was selected.
    connect(files, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { keptSelection_ = selectedNativePaths(); });
    // Restores the selection by native path bytes, so an item whose name is not valid text is
    // still found again after the listing is rebuilt.
    connect(files, &QAbstractItemModel::modelReset, this, [this] {
        selectNativePaths(keptSelection_);
        showFolderLabel();
    });
    // listed comes once the folder has been read, and only then does showFolderLabel add the
    // object count.
    connect(files, &FolderModel::listed, this, [this] { showFolderLabel(); });
    // Only the result for the path now in the preview, at the preview's side, is shown. Results
    // for an earlier current item, or at the list's side, are ignored, and a null thumbnail clears
    // the label.
    connect(thumbnailLoader, &ThumbnailLoader::thumbnailReady, this,
            [this](const QString& path, int side, const QImage& thumb, bool) {
                if (path == previewPath_ && side == kPreviewSide)
                    preview->setPixmap(thumb.isNull() ? QPixmap() : QPixmap::fromImage(thumb));
            });

    // A menu's object name doubles as its language key; text() falls back to the English title.
    QMenu* file = menuBar()->addMenu(text("File1", QStringLiteral("File")));
    file->setObjectName(QStringLiteral("File1"));
    makeAction(file, QStringLiteral("Exit1"), QStringLiteral("Exit"), [this] { close(); });
    QMenu* browse = menuBar()->addMenu(text("Browse1", QStringLiteral("Browse")));
    browse->setObjectName(QStringLiteral("Browse1"));
    makeAction(browse, QStringLiteral("Images1"), QStringLiteral("Images"), [this] { showImagesRoot(); });
    QMenu* help = menuBar()->addMenu(text("Help1", QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("Help1"));
    makeAction(help, QStringLiteral("About1"), QStringLiteral("About..."), [this] {
        // showAbout may be empty: the action starts disabled then, and setAboutHandler enables it
        // once a handler is given.
        if (env_.showAbout) env_.showAbout();
    })->setEnabled(static_cast<bool>(env_.showAbout));

    QToolBar* bar = addToolBar(QStringLiteral("Browser"));
    bar->setObjectName(QStringLiteral("BrowserTools"));
    // The combo box is editable so that a path can be typed. NoInsert keeps typed text out of the
    // item list, so the list holds only the places that fillFolderCombo adds.
    folderCombo = new QComboBox(bar);
    folderCombo->setObjectName(QStringLiteral("FolderCombo"));
    folderCombo->setEditable(true);
    folderCombo->setInsertPolicy(QComboBox::NoInsert);
    folderCombo->setMinimumContentsLength(28);
    folderCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bar->addWidget(folderCombo);
    // An item's folder comes from its data; an item without a folder does nothing.
    connect(folderCombo, &QComboBox::activated, this, [this](int i) {
        const QString folder = folderCombo->itemData(i, kFolderRole).toString();
        if (!folder.isEmpty()) BrowseFolder(folder);
    });
    // Pressing Enter browses the typed text, trimmed of spaces, when it is an existing folder;
    // anything else gives a warning with the text as typed.
    connect(folderCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString typed = folderCombo->currentText().trimmed();
        if (QFileInfo(typed).isDir())
            BrowseFolder(typed);
        else
            messages_.show(dialogs::MsgType::Warning,
                           text("IDS_NoFolder", QStringLiteral("There is no folder ")) + typed,
                           dialogs::Button::OK);
    });
    // Shorthand for the style's standard icons used by the tool buttons below.
    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    // With no folder listed (the Workplace state) nothing happens, and cdUp fails at the file
    // system's root, so the listing stays as it is.
    makeAction(bar, QStringLiteral("ParentFolder"), QStringLiteral("Parent Folder"), [this] {
        QDir d(listFolder());
        if (!listFolder().isEmpty() && d.cdUp()) BrowseFolder(d.absolutePath());
    })->setIcon(icon(QStyle::SP_FileDialogToParent));
    makeAction(bar, QStringLiteral("NewFolder"), QStringLiteral("New Folder"), [this] {
        newFolder();
    })->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    makeAction(bar, QStringLiteral("DeleteItems"), QStringLiteral("Delete"), [this] {
        deleteSelection();
    })->setIcon(icon(QStyle::SP_TrashIcon));
    makeAction(bar, QStringLiteral("ShowProperties"), QStringLiteral("Show Properties"), [this] {
        // The dialog opens only when fillProperties could read the first selected file as an
        // image.
        if (fillProperties()) PropertiesDlg->exec();
    })->setIcon(icon(QStyle::SP_FileDialogInfoView));
    // ExclusiveOptional lets at most one action of the group be checked while still allowing none.
    views_ = new QActionGroup(this);
    views_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // name is both the action's object name and its language key; english is the text used when no
    // translation exists.
    const struct {
        const char* name;
        const char* english;
        ViewStyle style;
    } styles[] = {{"LargeIcons", "Show Large Icons", ViewStyle::LargeIcons},
                  {"SmallIcons", "Show Small Icons", ViewStyle::SmallIcons},
                  {"ListStyle", "Show List", ViewStyle::List},
                  {"DetailsStyle", "Show Details", ViewStyle::Details},
                  {"ThumbnailStyle", "Show Thumbnails", ViewStyle::Thumbnails}};
    for (const auto& s : styles) {
        // The style is copied into a local so that the lambda captures it by value.
        const ViewStyle style = s.style;
        QAction* a = makeAction(bar, QString::fromLatin1(s.name), QString::fromLatin1(s.english),
                                [this, style] { setViewStyle(style); });
        a->setCheckable(true);
        views_->addAction(a);
    }
    // Only these three styles get standard icons; the others show their text.
    action(QStringLiteral("DetailsStyle"))->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    action(QStringLiteral("ListStyle"))->setIcon(icon(QStyle::SP_FileDialogListView));
    action(QStringLiteral("LargeIcons"))->setIcon(icon(QStyle::SP_FileDialogContentsView));
    // The commands on files go on rows of their own, so that every button shows at the window's size.
    addToolBarBreak();
    bar = addToolBar(QStringLiteral("Files"));
    bar->setObjectName(QStringLiteral("FileTools"));
    // A null handler makes makeAction connect nothing; the toggled signal is connected below
    // instead.
    QAction* previewToggle = makeAction(bar, QStringLiteral("ThumbnailImage"),
                                        QStringLiteral("Enable/Disable Thumbnail Image"), nullptr);
    previewToggle->setCheckable(true);
    // In the same exclusive group, checking this toggle unchecks whichever view style action was
    // checked, and the reverse.
    views_->addAction(previewToggle);
    // showPreview returns at once while the panel is hidden, so turning the panel on asks for the
    // current item's preview again.
    connect(previewToggle, &QAction::toggled, this, [this](bool on) {
        previewPanel->setVisible(on);
        if (on) showPreview();
    });
    makeAction(bar, QStringLiteral("ConnectNetworkDrive"), QStringLiteral("Connect network drive"), [this] {
        connectNetworkDrive();
    })->setIcon(icon(QStyle::SP_DriveNetIcon));
    // Nothing in the window enables the history buttons.
    makeAction(bar, QStringLiteral("HistoryBack"), QStringLiteral(" <-"), nullptr)->setEnabled(false);
    makeAction(bar, QStringLiteral("HistoryForward"), QStringLiteral("-> "), nullptr)->setEnabled(false);
    // Right passes -90 and left +90 to turnFileInPlace. run shows any std::exception that a
    // command throws as an error message.
    makeAction(bar, QStringLiteral("RotateRight"), QStringLiteral("Rotate right"),
               [this] { run([this] { rotateSelection(-90); }); });
    makeAction(bar, QStringLiteral("RotateLeft"), QStringLiteral("Rotate left"),
               [this] { run([this] { rotateSelection(90); }); });
    makeAction(bar, QStringLiteral("Rotate180"), QString::fromUtf8("Rotate 180°"),
               [this] { run([this] { rotateSelection(180); }); });
    makeAction(bar, QStringLiteral("RotateFree"), QStringLiteral("Rotate Free"),
               [this] { run([this] { rotateFree(); }); });
    // Read by rotateFree through readAngleField, which is given the default QLocale, so the
    // decimal separator accepted follows the user's locale.
    angleField = new QLineEdit(QStringLiteral("0,1"), bar);
    angleField->setMaximumWidth(60);
    bar->addWidget(angleField);
    // A third toolbar row holds the scale commands and the size slider.
    addToolBarBreak();
    bar = addToolBar(QStringLiteral("Scales"));
    bar->setObjectName(QStringLiteral("ScaleTools"));
    makeAction(bar, QStringLiteral("AddScaleButton"), QStringLiteral("AddScale"),
               [this] { run([this] { AddScale(); }); });
    makeAction(bar, QStringLiteral("ChangeScaleButton"), QStringLiteral("ChangeScale"),
               [this] { run([this] { ChangeScale(); }); });
    // RemoveScale is not wrapped in run, so an exception it throws is not turned into a message
    // here.
    makeAction(bar, QStringLiteral("RemoveScaleButton"), QStringLiteral("Remove Scale"),
               [this] { RemoveScale(); });
    // The slider's 0–100 position is turned into a thumbnail side by thumbnailSideFor.
    thumbSlider = new QSlider(Qt::Horizontal, bar);
    thumbSlider->setRange(0, 100);
    thumbSlider->setMaximumWidth(120);
    bar->addWidget(thumbSlider);
    // Every change of the slider sets a new thumbnail side and, in the thumbnail view, lays the
    // cells out again.
    connect(thumbSlider, &QSlider::valueChanged, this, &TBrowseQuillanor1::setThumbnailSlider);

    // The language dispatcher is optional; without it text() always returns the English texts.
    if (env_.languages) {
        env_.languages->addWindow(this, kTable);
        connect(env_.languages, &i18n::Dispatcher::languageChanged, this, [this] { relabel(); });
    }
    // relabel sets the status tips, the column headers and the selection label, all of which need
    // the model and the actions made above.
    relabel();
    setViewStyle(ViewStyle::Thumbnails);
    // setChecked emits toggled but not triggered, so this only marks the button and does not run
    // setViewStyle a second time.
    action(QStringLiteral("ThumbnailStyle"))->setChecked(true);
    fillFolderCombo();
    // The tree's root comes from the image base and the images marker in the environment.
    folderTree->setRootIndex(dirs_->index(browserRootFor(env_.imageBase, env_.imagesMarker)));
}

// Deleting the child loader here removes it from the window's children, so QObject does not delete
// it a second time when the remaining children are destroyed.
TBrowseQuillanor1::~TBrowseQuillanor1() {
    // The workers are told before the model that receives their results goes; the loader does not
    // wait for the thumbnail they have in hand.
    delete thumbnailLoader;
    thumbnailLoader = nullptr;
}

// Stores the handler and enables the About action only when the handler is not empty.
void TBrowseQuillanor1::setAboutHandler(std::function<void()> showAbout) {
    env_.showAbout = std::move(showAbout);
    action(QStringLiteral("About1"))->setEnabled(static_cast<bool>(env_.showAbout));
}

// Returns the dispatcher's text for key in this window's table. With no dispatcher, or an empty
// translation, the English text is used.
QString TBrowseQuillanor1::text(const char* key, const QString& english) const {
    if (!env_.languages) return english;
    const QString t = env_.languages->text(kTable, QString::fromLatin1(key));
    return t.isEmpty() ? english : t;
}

// Called once from the constructor and again on each language change. Without a dispatcher the
// env_ strings keep their current values.
void TBrowseQuillanor1::relabel() {
    if (env_.languages) {
        // The marker is stored with native separators.
        env_.imagesMarker = files::toNative(text("IDS_3", QStringLiteral("\\Images")));
        env_.selectionSuffix = text("IDS_23", QStringLiteral(" item(s) selected."));
        env_.newFolderName = text("IDS_27", QStringLiteral("New Folder"));
    }
    // Hints show in the lower status bar and as tool tips.
    for (QAction* a : findChildren<QAction*>())
        if (!a->objectName().isEmpty()) a->setStatusTip(a->text());
    files->setHeaderTexts({text("ColName", QStringLiteral("Name")), text("ColSize", QStringLiteral("Size")),
                           text("ColDate", QStringLiteral("Date")),
                           text("ColDimensions", QString::fromUtf8("Width × Height")),
                           text("ColResolution", QStringLiteral("DPI"))});
    // With no folder listed, the combo box shows Workplace in the current language.
    if (listFolder().isEmpty()) folderCombo->setEditText(text("Workplace", QStringLiteral("Workplace")));
    showSelectionCount();
}

// Each action is owned by the window and added to the given widget, toolbar or menu. Its object
// name is also its language key, converted to Latin-1 for text(). A null handler leaves triggered
// unconnected, and the returned action lets callers set an icon or make it checkable.
QAction* TBrowseQuillanor1::makeAction(QWidget* to, const QString& name, const QString& english,
                                       std::function<void()> handler) {
    auto* a = new QAction(text(name.toLatin1().constData(), english), this);
    a->setObjectName(name);
    to->addAction(a);
    if (handler) connect(a, &QAction::triggered, this, [handler] { handler(); });
    return a;
}

// Searches all of the window's descendants by object name and returns null when none matches;
// callers dereference the result, so the name must be one that makeAction created.
QAction* TBrowseQuillanor1::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

// Turns a std::exception thrown by a command into an error message, reading what() in the local
// 8-bit encoding; exceptions of other types pass on to the caller.
void TBrowseQuillanor1::run(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    }
}

// Rebuilds the places list: Workplace (the root folder), the home folder, each mounted volume and
// each stored network folder. It then leaves no item chosen and puts the listed folder, or
// Workplace, back into the edit field.
void TBrowseQuillanor1::fillFolderCombo() {
    const QString shown = listFolder();
    folderCombo->clear();
    const QIcon drive = style()->standardIcon(QStyle::SP_DriveHDIcon);
    // "Workplace": the whole machine, as a file browser's "Computer".
    folderCombo->addItem(style()->standardIcon(QStyle::SP_ComputerIcon),
                         text("Workplace", QStringLiteral("Workplace")), QStringLiteral("/"));
    folderCombo->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon),
                         QDir::toNativeSeparators(QDir::homePath()), QDir::homePath());
    // Volumes are skipped when invalid, not ready, mounted at the root (Workplace covers it) or
    // backed by something other than a /dev device. A tmpfs mount, for example, whose device does
    // not start with "/dev/", never appears.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || root == u"/" || !volume.device().startsWith("/dev/"))
            continue;
        folderCombo->addItem(drive, QDir::toNativeSeparators(root), root);
    }
    for (const QString& folder : std::as_const(env_.networkFolders))
        folderCombo->addItem(style()->standardIcon(QStyle::SP_DriveNetIcon), QDir::toNativeSeparators(folder),
                             folder);
    for (int i = 0; i < folderCombo->count(); ++i)
        folderCombo->setItemData(i, folderCombo->itemData(i), kFolderRole);
    // With no current item, no place seems chosen, and the edit text set next is what shows.
    folderCombo->setCurrentIndex(-1);
    folderCombo->setEditText(shown.isEmpty() ? text("Workplace", QStringLiteral("Workplace"))
                                             : QDir::toNativeSeparators(shown));
}

// Lists a folder and brings the label, the combo box, the tree and the selection count into line
// with it. A folder name that does not name exactly one entry shows a message instead, and the
// listing stays as it was.
void TBrowseQuillanor1::BrowseFolder(const QString& folder) {
    // A folder given as text (the tree's, the combo box's) whose name another system wrote could be
    // listed in place of the one shown.
    if (!files::namesOneEntry(folder)) {
        showForeignName(folder);
        return;
    }
    files->setFolder(folder);
    showFolderLabel();
    // The text is read back from the model, so the combo box shows the folder the model actually
    // took rather than the argument.
    folderCombo->setEditText(QDir::toNativeSeparators(listFolder()));
    showFolderInTree(listFolder());
    showSelectionCount();
}

// A folder the tree's model does not hold gives an invalid index, and then the tree is left alone.
void TBrowseQuillanor1::showFolderInTree(const QString& folder) {
    const QModelIndex at = dirs_->index(folder);
    if (!at.isValid()) return;
    folderTree->setCurrentIndex(at);
    folderTree->scrollTo(at);
}

void TBrowseQuillanor1::showFolderLabel() {
    // The count only once the folder has been read.
    QString label = QDir::toNativeSeparators(listFolder());
    if (!files->isListing())
        label += QStringLiteral("   ") + QString::number(files->rowCount()) +
                 text("IDS_Objects", QStringLiteral(" object(s)"));
    folderLabel->setText(label);
}

// The window is not destroyed by closing, so a later showEvent asks for thumbnails again.
void TBrowseQuillanor1::closeEvent(QCloseEvent* event) {
    // Closed, the window only hides: its thumbnails are no longer made, and nothing waits for the one
    // in hand.
    thumbnailLoader->cancelAll();
    QMainWindow::closeEvent(event);
}

void TBrowseQuillanor1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Asks again for the thumbnails that a previous close called off.
    files->askForThumbnails();
}

// Counts selected rows (name-column indexes), so the details view's many columns do not inflate
// the count.
void TBrowseQuillanor1::showSelectionCount() {
    selectionLabel->setText(
        selectionCountText(static_cast<int>(selectedPaths().size()), env_.selectionSuffix));
}

QString TBrowseQuillanor1::listFolder() const {
    return files->folder();
}

QString TBrowseQuillanor1::treeRoot() const {
    return dirs_->filePath(folderTree->rootIndex());
}

// In the details view a selected row yields one index per column; keeping only the name column
// gives one entry per row. For example, 3 rows × 5 columns = 15 indexes become 3.
QModelIndexList TBrowseQuillanor1::selectedRows() const {
    QModelIndexList rows;
    for (const QModelIndex& i : fileList->selectionModel()->selectedIndexes())
        if (i.column() == FolderModel::NameColumn) rows << i;
    return rows;
}

QStringList TBrowseQuillanor1::selectedPaths() const {
    QStringList paths;
    for (const QModelIndex& i : selectedRows())
        paths << files->filePath(i);
    return paths;
}

// Native paths keep a file's exact bytes, so names that are not valid text can still be found and
// moved to the trash.
QList<QByteArray> TBrowseQuillanor1::selectedNativePaths() const {
    QList<QByteArray> paths;
    for (const QModelIndex& i : selectedRows())
        paths << files->nativePath(i);
    return paths;
}

// Clears the selection, makes the first valid index current without changing the selection, then
// selects each valid index's whole row. Invalid indexes, from paths that are no longer listed, are
// skipped, and an empty list leaves nothing selected.
void TBrowseQuillanor1::selectRows(const QModelIndexList& rows) {
    QItemSelectionModel* sel = fileList->selectionModel();
    sel->clearSelection();
    bool first = true;
    for (const QModelIndex& i : rows) {
        if (!i.isValid()) continue;
        if (first) sel->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
        first = false;
        sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Looks each path up in the model; a path that is not listed gives an invalid index, which
// selectRows skips.
void TBrowseQuillanor1::selectPaths(const QStringList& paths) {
    QModelIndexList rows;
    for (const QString& p : paths)
        rows << files->indexOf(p);
    selectRows(rows);
}

void TBrowseQuillanor1::selectNativePaths(const QList<QByteArray>& paths) {
    QModelIndexList rows;
    for (const QByteArray& p : paths)
        rows << files->indexOfNative(p);
    selectRows(rows);
}

// Reports a file name that is not valid text here, with the path shown in native separators.
void TBrowseQuillanor1::showForeignName(const QString& path) {
    messages_.show(
        dialogs::MsgType::Error,
        text("IDS_ForeignName", QStringLiteral("The name of \"%1\" comes from another system and is "
                                               "no valid text here; rename it first."))
            .arg(QDir::toNativeSeparators(path)),
        dialogs::Button::OK);
}

// Returns true and shows the message for the first row whose path is not valid text; an empty list
// returns false.
bool TBrowseQuillanor1::refuseForeignNames(const QModelIndexList& rows) {
    for (const QModelIndex& i : rows) {
        if (files->hasTextPath(i)) continue;
        showForeignName(files->filePath(i));
        return true;
    }
    return false;
}

// Details uses the tree view, and every other style uses the list view.
QAbstractItemView* TBrowseQuillanor1::currentView() const {
    return style_ == ViewStyle::Details ? static_cast<QAbstractItemView*>(detailsView)
                                        : static_cast<QAbstractItemView*>(fileList);
}

// The delegate's cell is cleared each time, so only the Thumbnails case ends with fixed cells. The
// side is read back from the model, so each style keeps the size last set by the slider; only
// Thumbnails turns thumbnails on in the model.
void TBrowseQuillanor1::setViewStyle(ViewStyle style) {
    style_ = style;
    const int side = files->thumbnailSide();
    auto* cells = static_cast<ThumbnailDelegate*>(fileList->itemDelegate());
    cells->setCell(0, QSize());
    switch (style) {
    case ViewStyle::LargeIcons:
        files->setThumbnails(false, side);
        fileList->setViewMode(QListView::IconMode);
        fileList->setIconSize(QSize(48, 48));
        fileList->setGridSize(QSize(110, 80));
        break;
    case ViewStyle::SmallIcons:
        files->setThumbnails(false, side);
        fileList->setViewMode(QListView::ListMode);
        fileList->setFlow(QListView::LeftToRight);
        fileList->setWrapping(true);
        fileList->setIconSize(QSize(16, 16));
        fileList->setGridSize(QSize(180, 22));
        break;
    case ViewStyle::List:
        files->setThumbnails(false, side);
        fileList->setViewMode(QListView::ListMode);
        fileList->setFlow(QListView::TopToBottom);
        fileList->setWrapping(true);
        fileList->setIconSize(QSize(16, 16));
        fileList->setGridSize(QSize());
        break;
    case ViewStyle::Details:
        files->setThumbnails(false, side);
        break;
    case ViewStyle::Thumbnails:
        files->setThumbnails(true, side);
        fileList->setViewMode(QListView::IconMode);
        // Cells and grid follow the side and the font height. With side 128 and a 16-pixel font,
        // for example, the cell is 144×168 and the grid 152×172, which leaves a margin of 8×4
        // around each cell.
        fileList->setIconSize(QSize(side, side));
        // Two lines of name below the picture.
        cells->setCell(side, QSize(side + 16, side + fontMetrics().height() * 2 + 8));
        fileList->setGridSize(QSize(side + 24, side + fontMetrics().height() * 2 + 12));
        break;
    }
    // Names wrap only under icons; the list styles keep each name on one line.
    fileList->setWordWrap(style == ViewStyle::Thumbnails || style == ViewStyle::LargeIcons);
    listStack->setCurrentWidget(currentView());
}

// Shows the current item's preview. With no current index, the first selected index is used. A
// name that is not valid text, a folder, or a file the editor does not open leaves the preview
// empty; otherwise an urgent request is made at kPreviewSide. While the panel is hidden, nothing
// changes, previewPath_ included.
void TBrowseQuillanor1::showPreview() {
    if (!previewPanel->isVisible()) return;
    QModelIndex current = fileList->selectionModel()->currentIndex();
    if (!current.isValid() && fileList->selectionModel()->hasSelection())
        current = fileList->selectionModel()->selectedIndexes().first();
    previewPath_ = files->hasTextPath(current) ? files->filePath(current) : QString();
    preview->setPixmap(QPixmap());
    if (previewPath_.isEmpty() || files->isDir(current) || !opensInEditor(previewPath_)) return;
    thumbnailLoader->request(previewPath_, kPreviewSide, true);
}

// Refuses the whole action when any folder or image to be opened has a name that is not valid
// text. Otherwise each folder is browsed in turn, so the last one stays listed, and each image is
// opened in the editor; the list is refreshed afterwards.
void TBrowseQuillanor1::openSelection() {
    // Only the items that something is done with: a folder is browsed into, an image opened.
    QModelIndexList opened;
    for (const QModelIndex& i : selectedRows())
        if (files->isDir(i) || opensInEditor(files->filePath(i))) opened << i;
    if (refuseForeignNames(opened)) return;
    for (const QString& f : selectedPaths()) {
        if (QFileInfo(f).isDir())
            BrowseFolder(f);
        else if (opensInEditor(f) && editor_)
            editor_->EditImageFile(this, f, f);
    }
    afterFiles();
}

// Reads the folder again so that renamed, turned or removed files show.
void TBrowseQuillanor1::afterFiles() {
    files->refresh();
}

// Turns every selected file in place and stops at the first failure. The busy cursor lasts only
// for the loop, so it is gone before any message. The list is refreshed even after a failure, so
// files turned before it show their new state.
void TBrowseQuillanor1::rotateSelection(double angle) {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || refuseForeignNames(selectedRows())) return;
    imaging::IoResult result = imaging::IoResult::success();
    {
        cursors::BusyCursor busy;
        for (const QString& f : paths) {
            result = turnFileInPlace(f, angle);
            if (!result) break;
        }
    }
    afterFiles();
    if (!result) messages_.show(dialogs::MsgType::Error, result.message, dialogs::Button::OK);
}

// Turns the selection by the angle typed into the field.
void TBrowseQuillanor1::rotateFree() {
    rotateSelection(readAngleField(Editor, angleField->text(), QLocale()));
}

// Adds the scale to each selected file and stops at the first failure. With nothing selected the
// result stays success and only the refresh happens. The per-file skipped flag is not read.
void TBrowseQuillanor1::AddScale() {
    if (refuseForeignNames(selectedRows())) return;
    const QStringList paths = selectedPaths();
    imaging::IoResult result = imaging::IoResult::success();
    {
        cursors::BusyCursor busy;
        for (const QString& f : paths) {
            bool skipped = false;
            result = addScaleToFile(f, imaging::Scale, env_.AutoRotateScale, skipped);
            if (!result) break;
        }
    }
    if (!result) messages_.show(dialogs::MsgType::Error, result.message, dialogs::Button::OK);
    afterFiles();
}

// Takes the first chosen file as the scale. On success, the scale's width and height go to the
// properties dialog and the picture goes to the status bar view; on failure, an error message
// shows and nothing else changes.
void TBrowseQuillanor1::ChangeScale() {
    const QStringList chosen = prompts_.openFileNames(this, text("IDS_ScaleTitle", QStringLiteral("Scale")),
                                                      imaging::Scale.ScaleDir, kImageOpenFilter, false);
    if (chosen.isEmpty()) return;
    QImage shown;
    const imaging::IoResult r = changeScaleFromFile(chosen.first(), imaging::Scale, &shown);
    if (!r) {
        messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
        return;
    }
    imaging::IOParams p;
    p.width = static_cast<int>(imaging::Scale.Width);
    p.height = static_cast<int>(imaging::Scale.Height);
    ShowPropertyIOParams(&p);
    ImageEnView3->setImage(shown);
    ImageEnView3->show();
}

// Clears the scale, then resets the status bar view to white with no selection and hides it.
void TBrowseQuillanor1::RemoveScale() {
    removeScale(imaging::Scale, true);
    ImageEnView3->setBackground(qRgb(255, 255, 255));
    ImageEnView3->deselect();
    ImageEnView3->hide();
}

// Keeps thumbnails on or off as they are and changes only the side; the thumbnail view is set
// again so that its cells and grid follow the new side.
void TBrowseQuillanor1::setThumbnailSlider(int position) {
    const int side = thumbnailSideFor(position, files->thumbnailSide());
    files->setThumbnails(files->thumbnailsOn(), side);
    if (style_ == ViewStyle::Thumbnails) setViewStyle(ViewStyle::Thumbnails);
}

// Moves the tree's root to the images folder found for the workbook path.
void TBrowseQuillanor1::showImagesRoot() {
    folderTree->setRootIndex(dirs_->index(imagesRootForWorkbook(env_.workbookPath)));
}

// Makes a folder named by the current language and selects it. It then becomes current and opens
// for editing in whichever view is shown, so the user can rename it at once.
void TBrowseQuillanor1::newFolder() {
    const QModelIndex made = files->makeFolder(env_.newFolderName);
    if (!made.isValid()) {
        messages_.show(dialogs::MsgType::Error,
                       text("IDS_NoNewFolder", QStringLiteral("The folder could not be made in ")) +
                           QDir::toNativeSeparators(listFolder()),
                       dialogs::Button::OK);
        return;
    }
    selectPaths({files->filePath(made)});
    fileList->selectionModel()->setCurrentIndex(made, QItemSelectionModel::NoUpdate);
    currentView()->edit(made);
}

// Closes the current folder and every folder below it, children first. Only rows the model has
// already loaded are visited. With no current folder, nothing happens.
void TBrowseQuillanor1::fullCollapse() {
    const std::function<void(const QModelIndex&)> collapse = [&](const QModelIndex& at) {
        // Only loaded folders can be open.
        for (int r = 0; r < dirs_->rowCount(at); ++r)
            collapse(dirs_->index(r, 0, at));
        folderTree->collapse(at);
    };
    const QModelIndex at = folderTree->currentIndex();
    if (at.isValid()) collapse(at);
}

// Adds the folder only when the dialog is accepted and gives a non-empty folder.
void TBrowseQuillanor1::connectNetworkDrive() {
    NetworkDriveDialog dlg(prompts_, env_.languages, this);
    if (dlg.exec() != QDialog::Accepted || dlg.chosenFolder().isEmpty()) return;
    addNetworkFolder(dlg.chosenFolder());
}

// The path is cleaned before the duplicate check, so "/mnt/share/" and "/mnt/share" are stored
// once. The store callback is optional; the combo box is rebuilt after browsing so that its edit
// text shows the new folder.
void TBrowseQuillanor1::addNetworkFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (!env_.networkFolders.contains(clean)) {
        env_.networkFolders << clean;
        if (env_.storeNetworkFolders) env_.storeNetworkFolders(env_.networkFolders);
    }
    BrowseFolder(clean);
    fillFolderCombo();
}

// With the tree focused and a folder current, that folder replaces the list's selection. paths and
// natives are parallel lists, so index i names the same item in both. After confirmation each item
// goes to the trash until the first failure. The list is refreshed, and the number moved is
// returned (0 when refused, cancelled or empty).
int TBrowseQuillanor1::deleteSelection() {
    // The list's items go by their own bytes; the tree's folder only where its text names it alone.
    QStringList paths = selectedPaths();
    QList<QByteArray> natives = selectedNativePaths();
    if (folderTree->hasFocus() && folderTree->currentIndex().isValid()) {
        const QString folder = dirs_->filePath(folderTree->currentIndex());
        if (!files::namesOneEntry(folder)) {
            showForeignName(folder);
            return 0;
        }
        paths = QStringList{folder};
        natives = {files::nativePath(folder)};
    }
    if (paths.isEmpty()) return 0;
    // One item is named by its file name; several are counted.
    const QString question =
        paths.size() == 1
            ? text("IDS_TrashOne", QStringLiteral("Move \"%1\" to the trash?"))
                  .arg(QFileInfo(paths.first()).fileName())
            : text("IDS_TrashMany", QStringLiteral("Move these %1 items to the trash?")).arg(paths.size());
    if (messages_.show(dialogs::MsgType::Confirmation, question,
                       dialogs::Button::Yes | dialogs::Button::No) != dialogs::Button::Yes)
        return 0;
    int moved = 0;
    for (qsizetype i = 0; i < natives.size(); ++i) {
        const files::Result r = files::moveToTrash(natives[i]);
        if (!r) {
            messages_.show(dialogs::MsgType::Error,
                           text("IDS_TrashFailed", QStringLiteral("\"%1\" could not be moved to the trash."))
                                   .arg(paths[i]) +
                               u'\n' + r.message,
                           dialogs::Button::OK);
            break;
        }
        ++moved;
    }
    afterFiles();
    return moved;
}

// Reads only the first selected item. A foreign name or an unreadable file returns false, and then
// the dialog is not opened. selectedPaths() follows the same row order as rows, so its first path
// is rows.first().
bool TBrowseQuillanor1::fillProperties() {
    const QModelIndexList rows = selectedRows();
    if (rows.isEmpty() || refuseForeignNames({rows.first()})) return false;
    const QStringList paths = selectedPaths();
    QImage img;
    imaging::IOParams params;
    if (!imaging::readImageFile(paths.first(), img, params)) return false;
    PropertiesDlg->setPreview(img);
    ShowPropertyIOParams(&params);
    return true;
}

// Hands the parameters to the properties dialog.
void TBrowseQuillanor1::ShowPropertyIOParams(const imaging::IOParams* params) {
    PropertiesDlg->ShowPropertyIOParams(params);
}

} // namespace editor

#include "moc_browsequillanor.cpp" // moc's code for browsequillanor.h, compiled with this file
