// The image browser (TBrowseQuillanor1): a folder tree, a folder combo box and a file list with
// thumbnails made off the GUI thread and kept in the desktop's shared cache; opening images in the
// editor, turning them in place and giving them a scale bar.
#pragma once

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeView>

#include "platform/dialogs/messages.h"
#include "platform/imageview/imageview.h"
#include "quillanorentry/editor/foldermodel.h"
#include "quillanorentry/editor/thumbnails.h"
#include "quillanorentry/editor/widgets/editordialogs.h"
#include "quillanorentry/editor/widgets/editorprompts.h"

class QActionGroup;
class QFileSystemModel;
class QSplitter;
namespace i18n {
class Dispatcher;
}

namespace editor {

class TPaintShopMainForm;

// The browser window. Created once; shown without blocking by the entry mask.
class TBrowseQuillanor1 : public QMainWindow {
    Q_OBJECT
public:
    struct Environment {
        QString imageBase;    // the image base folder (ImageBaseDir)
        QString imagesMarker; // the translated "\Images" in native form (the table's IDS_3 with languages)
        QString selectionSuffix = QStringLiteral(" item(s) selected.");
        QString newFolderName = QStringLiteral("New Folder");
        QString workbookPath; // the current job's workbook
        bool AutoRotateScale = false;
        // The browser's translation table; without it the English texts above.
        i18n::Dispatcher* languages = nullptr;
        // The folder made current at creation (RootDir's "Programm"); empty: unchanged.
        QString programFolder;
        // Folders on network shares that the user added, and where to keep them for the next run.
        QStringList networkFolders;
        std::function<void(const QStringList&)> storeNetworkFolders;
        // Opens the About box; without it "About..." is disabled.
        std::function<void()> showAbout;
        // The shared thumbnail cache; empty: the desktop's ($XDG_CACHE_HOME/thumbnails).
        QString thumbnailCache;
    };

    TBrowseQuillanor1(const Environment& env, dialogs::Messages& messages, EditorPrompts& prompts,
                      TPaintShopMainForm* editor = nullptr, QWidget* parent = nullptr);
    ~TBrowseQuillanor1() override;

    Environment& environment() { return env_; }
    // What "About..." opens; the item is disabled until it is given.
    void setAboutHandler(std::function<void()> showAbout);

    // The file list shows the folder (the tree's root is not changed).
    void BrowseFolder(const QString& folder);
    void ShowPropertyIOParams(const imaging::IOParams* params);

    // The selected items' full paths, in selection order, as text and as their files' own bytes.
    QStringList selectedPaths() const;
    QList<QByteArray> selectedNativePaths() const;
    void selectPaths(const QStringList& paths);
    void selectNativePaths(const QList<QByteArray>& paths);
    QString listFolder() const;
    QString treeRoot() const;
    // The double click on the list's selection. The commands that pass a selected item's path on as
    // text (opening, turning, adding a scale, the properties) refuse with a message, before any file is
    // touched, an item whose name another system wrote and whose text does not name it.
    void openSelection();
    // Turns the selection by the angle; Rotate Free reads the angle field (throws on a non-number).
    void rotateSelection(double angle);
    void rotateFree();
    void AddScale();
    void ChangeScale();
    void RemoveScale();
    void setThumbnailSlider(int position);
    void showImagesRoot();
    // "Delete": the selected items (or the tree's folder when the tree has the focus) go to the trash
    // after the user confirms; returns how many went.
    int deleteSelection();
    // "Show Properties": the properties dialog filled from the first selected image file; false when
    // it is no readable image.
    bool fillProperties();
    // "New Folder": made in the listed folder, selected and opened for naming.
    void newFolder();
    // "Full Collapse": the tree's selected folder and every folder below it.
    void fullCollapse();
    // "Connect network drive": the mounted network shares, one of whose folders the user adds.
    void connectNetworkDrive();
    // Adds a folder to the folder combo box's places (kept for the next run) and shows it.
    void addNetworkFolder(const QString& folder);

    // The view style buttons: large icons, small icons, list, details, thumbnails.
    enum class ViewStyle { LargeIcons, SmallIcons, List, Details, Thumbnails };
    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return style_; }

    QListView* fileList = nullptr;
    QTreeView* detailsView = nullptr;
    QStackedWidget* listStack = nullptr;
    QTreeView* folderTree = nullptr;
    QComboBox* folderCombo = nullptr;
    QLineEdit* angleField = nullptr;
    QSlider* thumbSlider = nullptr;
    QStatusBar* upperStatus = nullptr;
    QStatusBar* lowerStatus = nullptr;
    QLabel* folderLabel = nullptr;    // the upper status bar's folder and item count
    QLabel* selectionLabel = nullptr; // the lower status bar's selection count
    FolderModel* files = nullptr;
    ThumbnailLoader* thumbnailLoader = nullptr;
    QLabel* preview = nullptr;
    QWidget* previewPanel = nullptr;
    imageview::ImageView* ImageEnView3 = nullptr; // the scale preview
    TPropertiesDlg* PropertiesDlg = nullptr;
    QAction* action(const QString& objectName) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void showSelectionCount();

private:
    void showFolderLabel();
    QString text(const char* key, const QString& english) const;
    void relabel();
    void afterFiles();
    void run(const std::function<void()>& command);
    void showPreview();
    void fillFolderCombo();
    void showFolderInTree(const QString& folder);
    QAbstractItemView* currentView() const;
    // The name column's selected indexes, in selection order.
    QModelIndexList selectedRows() const;
    void selectRows(const QModelIndexList& rows);
    // True, after telling the user, when one of the rows cannot be passed on by its text.
    bool refuseForeignNames(const QModelIndexList& rows);
    void showForeignName(const QString& path);
    QAction* makeAction(QWidget* to, const QString& name, const QString& english,
                        std::function<void()> handler);

    Environment env_;
    dialogs::Messages& messages_;
    EditorPrompts& prompts_;
    TPaintShopMainForm* editor_;
    QFileSystemModel* dirs_ = nullptr;
    QActionGroup* views_ = nullptr;
    QSplitter* leftSplit_ = nullptr;
    ViewStyle style_ = ViewStyle::Thumbnails;
    QString previewPath_;
    QList<QByteArray> keptSelection_;
};

} // namespace editor
