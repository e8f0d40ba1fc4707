// The image browser (TBrowseQuillanor1): a folder tree and a file list with thumbnails on Qt's file-system
// model, opening images in the editor, turning them in place and giving them a scale bar.
#pragma once

#include <QCache>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QSlider>
#include <QStatusBar>
#include <QTreeView>

#include "platform/dialogs/messages.h"
#include "platform/imageview/imageview.h"
#include "quillanorentry/editor/widgets/editordialogs.h"
#include "quillanorentry/editor/widgets/editorprompts.h"

class QFileSystemModel;

namespace editor {

class TPaintShopMainForm;

// The file list's model: the file-system model with image thumbnails of a given side as decoration.
class ThumbnailModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit ThumbnailModel(QObject* parent = nullptr);
    void setSide(int side);
    int side() const { return side_; }
    // Drops the cached thumbnails (after files were rewritten).
    void refresh();
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int side_ = 150;
    mutable QCache<QString, QPixmap> cache_;
};

// The browser window. Created once; shown without blocking by the entry mask.
class TBrowseQuillanor1 : public QMainWindow {
    Q_OBJECT
public:
    struct Environment {
        QString imageBase;    // the image base folder (ImageBaseDir)
        QString imagesMarker; // the translated "\Images" in native form
        QString selectionSuffix = QStringLiteral(" item(s) selected.");
        QString newFolderName = QStringLiteral("New Folder");
        QString workbookPath; // the current job's workbook
        bool AutoRotateScale = false;
    };

    TBrowseQuillanor1(const Environment& env, dialogs::Messages& messages, EditorPrompts& prompts,
                      TPaintShopMainForm* editor = nullptr, QWidget* parent = nullptr);

    // The file list shows the folder (the tree's root is not changed).
    void BrowseFolder(const QString& folder);
    void ShowPropertyIOParams(const imaging::IOParams* params);

    // The selected items' full paths, in selection order.
    QStringList selectedPaths() const;
    void selectPaths(const QStringList& paths);
    QString listFolder() const;
    QString treeRoot() const;
    // The double click on the list's selection.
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

    QListView* fileList = nullptr;
    QTreeView* folderTree = nullptr;
    QLineEdit* angleField = nullptr;
    QSlider* thumbSlider = nullptr;
    QStatusBar* lowerStatus = nullptr;
    ThumbnailModel* thumbnails = nullptr;
    QLabel* preview = nullptr;
    imageview::ImageView* ImageEnView3 = nullptr; // the scale preview
    TPropertiesDlg* PropertiesDlg = nullptr;

private slots:
    void showSelectionCount();

private:
    void afterFiles();
    void run(const std::function<void()>& command);
    Environment env_;
    dialogs::Messages& messages_;
    EditorPrompts& prompts_;
    TPaintShopMainForm* editor_;
    QFileSystemModel* fs_ = nullptr;
    QFileSystemModel* dirs_ = nullptr;
};

} // namespace editor
