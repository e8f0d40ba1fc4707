// The image browser window.
#include "quillanorentry/editor/widgets/browsequillanor.h"

#include <exception>

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImageReader>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/version.h"
#include "platform/files/files.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/editor/browsercore.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/scalecommands.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"

namespace editor {

ThumbnailModel::ThumbnailModel(QObject* parent) : QIdentityProxyModel(parent), cache_(400) {}

void ThumbnailModel::setSide(int side) {
    if (side == side_) return;
    side_ = side;
    refresh();
}

void ThumbnailModel::refresh() {
    cache_.clear();
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DecorationRole && index.column() == 0) {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        if (fs) {
            const QString path = fs->filePath(mapToSource(index));
            if (QPixmap* cached = cache_.object(path)) return *cached;
            QImageReader reader(path);
            if (reader.canRead()) {
                const QSize size = reader.size();
                if (size.isValid()) reader.setScaledSize(size.scaled(side_, side_, Qt::KeepAspectRatio));
                const QImage img = reader.read();
                if (!img.isNull()) {
                    auto* pix = new QPixmap(QPixmap::fromImage(img));
                    const QPixmap copy = *pix;
                    cache_.insert(path, pix);
                    return copy;
                }
            }
        }
    }
    return QIdentityProxyModel::data(index, role);
}

TBrowseQuillanor1::TBrowseQuillanor1(const Environment& env, dialogs::Messages& messages,
                                     EditorPrompts& prompts, TPaintShopMainForm* editor, QWidget* parent)
    : QMainWindow(parent), env_(env), messages_(messages), prompts_(prompts), editor_(editor) {
    setObjectName(QStringLiteral("TBrowseQuillanor1"));
    QString identity;
    GetVersionLine(identity);
    setWindowTitle(identity);
    resize(1028, 746);
    dirs_ = new QFileSystemModel(this);
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirs_->setRootPath(QString());
    fs_ = new QFileSystemModel(this);
    fs_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    thumbnails = new ThumbnailModel(this);
    thumbnails->setSourceModel(fs_);
    thumbnails->setSide(kStartThumbnail);

    auto* split = new QSplitter(this);
    auto* left = new QSplitter(Qt::Vertical, split);
    folderTree = new QTreeView(left);
    folderTree->setModel(dirs_);
    for (int c = 1; c < dirs_->columnCount(); ++c)
        folderTree->hideColumn(c);
    preview = new QLabel(QStringLiteral("Thumbnail Preview"), left);
    preview->setAlignment(Qt::AlignCenter);
    preview->setMinimumHeight(150);
    fileList = new QListView(split);
    fileList->setViewMode(QListView::IconMode);
    fileList->setResizeMode(QListView::Adjust);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setIconSize(QSize(kStartThumbnail, kStartThumbnail));
    split->setStretchFactor(1, 3);
    setCentralWidget(split);
    lowerStatus = statusBar();
    ImageEnView3 = new imageview::ImageView(this);
    ImageEnView3->setFixedSize(160, 40);
    ImageEnView3->hide();
    lowerStatus->addPermanentWidget(ImageEnView3);
    PropertiesDlg = new TPropertiesDlg(this);

    folderTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* expand = new QAction(QStringLiteral("Full Expand"), folderTree);
    auto* collapse = new QAction(QStringLiteral("Full Collapse"), folderTree);
    folderTree->addAction(expand);
    folderTree->addAction(collapse);
    connect(expand, &QAction::triggered, this,
            [this] { folderTree->expandRecursively(folderTree->currentIndex()); });
    connect(collapse, &QAction::triggered, this,
            [this] { folderTree->collapse(folderTree->currentIndex()); });
    connect(folderTree, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { BrowseFolder(dirs_->filePath(i)); });
    connect(fileList, &QListView::doubleClicked, this, [this] { openSelection(); });

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Exit"), this, &QWidget::close);
    menuBar()->addMenu(QStringLiteral("Browse"))->addAction(QStringLiteral("Images"), this, [this] {
        showImagesRoot();
    });
    menuBar()->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("About..."));

    QToolBar* bar = addToolBar(QStringLiteral("Browser"));
    bar->addAction(QStringLiteral("Parent Folder"), this, [this] {
        QDir d(listFolder());
        if (d.cdUp()) BrowseFolder(d.absolutePath());
    });
    bar->addAction(QStringLiteral("New Folder"), this, [this] {
        const QModelIndex made = fs_->mkdir(fs_->index(listFolder()), env_.newFolderName);
        if (made.isValid()) fileList->edit(thumbnails->mapFromSource(made));
    });
    bar->addAction(QStringLiteral("Delete"), this, [this] { deleteSelection(); });
    bar->addAction(QStringLiteral("Show Properties"), this, [this] {
        if (fillProperties()) PropertiesDlg->exec();
    });
    auto* views = new QActionGroup(this);
    views->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    struct ViewStyle {
        const char* hint;
        QListView::ViewMode mode;
        int icon;
    } styles[] = {{"Show Large Icons", QListView::IconMode, 48},
                  {"Show Small Icons", QListView::ListMode, 16},
                  {"Show List", QListView::ListMode, 16},
                  {"Show Details", QListView::ListMode, 16},
                  {"Show Thumbnails", QListView::IconMode, 0}};
    for (const ViewStyle& s : styles) {
        QAction* a = bar->addAction(QString::fromLatin1(s.hint));
        a->setCheckable(true);
        views->addAction(a);
        const ViewStyle style = s;
        connect(a, &QAction::triggered, this, [this, style] {
            fileList->setViewMode(style.mode);
            const int side = style.icon > 0 ? style.icon : thumbnails->side();
            fileList->setIconSize(QSize(side, side));
        });
        if (style.icon == 0) a->setChecked(true);
    }
    QAction* previewToggle = bar->addAction(QStringLiteral("Enable/Disable Thumbnail Image"));
    previewToggle->setCheckable(true);
    views->addAction(previewToggle);
    connect(previewToggle, &QAction::toggled, preview, &QWidget::setVisible);
    preview->setVisible(false);
    // Nothing in the window enables the history buttons.
    bar->addAction(QStringLiteral(" <-"))->setEnabled(false);
    bar->addAction(QStringLiteral("-> "))->setEnabled(false);
    bar->addAction(QStringLiteral("Rotate right"), this, [this] { run([this] { rotateSelection(-90); }); });
    bar->addAction(QStringLiteral("Rotate left"), this, [this] { run([this] { rotateSelection(90); }); });
    bar->addAction(QString::fromUtf8("Rotate 180°"), this, [this] { run([this] { rotateSelection(180); }); });
    bar->addAction(QStringLiteral("Rotate Free"), this, [this] { run([this] { rotateFree(); }); });
    angleField = new QLineEdit(QStringLiteral("0,1"), bar);
    angleField->setMaximumWidth(60);
    bar->addWidget(angleField);
    bar->addAction(QStringLiteral("AddScale"), this, [this] { run([this] { AddScale(); }); });
    bar->addAction(QStringLiteral("ChangeScale"), this, [this] { run([this] { ChangeScale(); }); });
    bar->addAction(QStringLiteral("Remove Scale"), this, [this] { RemoveScale(); });
    thumbSlider = new QSlider(Qt::Horizontal, bar);
    thumbSlider->setRange(0, 100);
    bar->addWidget(thumbSlider);
    connect(thumbSlider, &QSlider::valueChanged, this, &TBrowseQuillanor1::setThumbnailSlider);

    folderTree->setRootIndex(dirs_->index(browserRootFor(env_.imageBase, env_.imagesMarker)));
}

void TBrowseQuillanor1::run(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    }
}

void TBrowseQuillanor1::BrowseFolder(const QString& folder) {
    fs_->setRootPath(folder);
    fileList->setModel(thumbnails);
    fileList->setRootIndex(thumbnails->mapFromSource(fs_->index(folder)));
    connect(fileList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBrowseQuillanor1::showSelectionCount, Qt::UniqueConnection);
}

void TBrowseQuillanor1::showSelectionCount() {
    lowerStatus->showMessage(
        selectionCountText(static_cast<int>(selectedPaths().size()), env_.selectionSuffix));
}

QString TBrowseQuillanor1::listFolder() const {
    return fs_->rootPath();
}

QString TBrowseQuillanor1::treeRoot() const {
    return dirs_->filePath(folderTree->rootIndex());
}

QStringList TBrowseQuillanor1::selectedPaths() const {
    QStringList paths;
    if (!fileList->selectionModel()) return paths;
    for (const QModelIndex& i : fileList->selectionModel()->selectedIndexes())
        if (i.column() == 0) paths << fs_->filePath(thumbnails->mapToSource(i));
    return paths;
}

void TBrowseQuillanor1::selectPaths(const QStringList& paths) {
    fileList->clearSelection();
    for (const QString& p : paths)
        fileList->selectionModel()->select(thumbnails->mapFromSource(fs_->index(p)),
                                           QItemSelectionModel::Select);
}

void TBrowseQuillanor1::openSelection() {
    for (const QString& f : selectedPaths()) {
        if (QFileInfo(f).isDir())
            BrowseFolder(f);
        else if (opensInEditor(f) && editor_)
            editor_->EditImageFile(this, f, f);
    }
    afterFiles();
}

void TBrowseQuillanor1::afterFiles() {
    thumbnails->refresh();
}

void TBrowseQuillanor1::rotateSelection(double angle) {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& f : paths) {
        const imaging::IoResult r = turnFileInPlace(f, angle);
        if (!r) {
            QApplication::restoreOverrideCursor();
            afterFiles();
            messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
            return;
        }
    }
    QApplication::restoreOverrideCursor();
    afterFiles();
}

void TBrowseQuillanor1::rotateFree() {
    rotateSelection(readAngleField(Editor, angleField->text(), QLocale()));
}

void TBrowseQuillanor1::AddScale() {
    const QStringList paths = selectedPaths();
    for (const QString& f : paths) {
        bool skipped = false;
        const imaging::IoResult r = addScaleToFile(f, imaging::Scale, env_.AutoRotateScale, skipped);
        if (!r) {
            messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
            break;
        }
    }
    afterFiles();
}

void TBrowseQuillanor1::ChangeScale() {
    const QStringList chosen = prompts_.openFileNames(this, QStringLiteral("Scale"), imaging::Scale.ScaleDir,
                                                      kImageOpenFilter, false);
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

void TBrowseQuillanor1::RemoveScale() {
    removeScale(imaging::Scale, true);
    ImageEnView3->setBackground(qRgb(255, 255, 255));
    ImageEnView3->deselect();
    ImageEnView3->hide();
}

void TBrowseQuillanor1::setThumbnailSlider(int position) {
    const int side = thumbnailSideFor(position, thumbnails->side());
    thumbnails->setSide(side);
    if (fileList->viewMode() == QListView::IconMode) fileList->setIconSize(QSize(side, side));
}

void TBrowseQuillanor1::showImagesRoot() {
    folderTree->setRootIndex(dirs_->index(imagesRootForWorkbook(env_.workbookPath)));
}

int TBrowseQuillanor1::deleteSelection() {
    QStringList paths = selectedPaths();
    if (folderTree->hasFocus() && folderTree->currentIndex().isValid())
        paths = QStringList{dirs_->filePath(folderTree->currentIndex())};
    if (paths.isEmpty()) return 0;
    const QString question = paths.size() == 1
                                 ? "Move \"" + QFileInfo(paths.first()).fileName() + "\" to the trash?"
                                 : "Move these " + QString::number(paths.size()) + " items to the trash?";
    if (messages_.show(dialogs::MsgType::Confirmation, question,
                       dialogs::Button::Yes | dialogs::Button::No) != dialogs::Button::Yes)
        return 0;
    int moved = 0;
    for (const QString& p : paths) {
        if (!QFile::moveToTrash(p)) {
            messages_.show(dialogs::MsgType::Error, "\"" + p + "\" could not be moved to the trash.",
                           dialogs::Button::OK);
            break;
        }
        ++moved;
    }
    afterFiles();
    return moved;
}

bool TBrowseQuillanor1::fillProperties() {
    const QStringList paths = selectedPaths();
    if (paths.isEmpty()) return false;
    QImage img;
    imaging::IOParams params;
    if (!imaging::readImageFile(paths.first(), img, params)) return false;
    PropertiesDlg->setPreview(img);
    ShowPropertyIOParams(&params);
    return true;
}

void TBrowseQuillanor1::ShowPropertyIOParams(const imaging::IOParams* params) {
    PropertiesDlg->ShowPropertyIOParams(params);
}

} // namespace editor
