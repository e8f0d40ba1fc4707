// The image browser under the offscreen platform: listing a folder's images, the selection count, the
// thumbnail size, turning in place and adding a scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemModel>
#include <QPixmap>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/scalecommands.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"

using namespace editor;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "browser_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

class NoPrompts : public EditorPrompts {
public:
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
};

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QSize fileSize(const QString& path) {
    QImage img;
    imaging::IOParams p;
    return imaging::readImageFile(path, img, p) ? img.size() : QSize();
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.png", "b.tif", "c.gif"})
            ASSERT_TRUE(imaging::writeImageFile(dir.filePath(name), solid(30, 20, qRgb(0, 0, 255)),
                                                imaging::IOParams{}));
        QDir(dir.path()).mkdir("sub");
        env.imageBase = dir.path() + "/Images/User1";
        env.imagesMarker = "/Images";
        browser = std::make_unique<TBrowseQuillanor1>(env, messages, prompts);
        browser->BrowseFolder(dir.path());
        waitForRows(4);
    }
    void TearDown() override { imaging::Scale = imaging::TScale{}; }
    int rows() const { return browser->fileList->model()->rowCount(browser->fileList->rootIndex()); }
    void waitForRows(int n) {
        QDeadlineTimer deadline(5000);
        while (rows() < n && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication& a = app();
    QTemporaryDir dir;
    TBrowseQuillanor1::Environment env;
    dialogs::ScriptedMessages messages;
    NoPrompts prompts;
    std::unique_ptr<TBrowseQuillanor1> browser;
};

} // namespace

TEST_F(Browser, ListsTheFolderWithThumbnailsAndCountsTheSelection) {
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(QDir(browser->treeRoot()), QDir(dir.path())); // the folder above "Images"
    const QModelIndex first = browser->fileList->model()->index(0, 0, browser->fileList->rootIndex());
    EXPECT_FALSE(first.data(Qt::DisplayRole).toString().isEmpty());
    browser->selectPaths({dir.filePath("a.png"), dir.filePath("b.tif"), dir.filePath("c.gif")});
    EXPECT_EQ(browser->selectedPaths().size(), 3);
    EXPECT_EQ(browser->lowerStatus->currentMessage(), "3 item(s) selected.");
    const QModelIndex png = browser->thumbnails->mapFromSource(
        static_cast<const QFileSystemModel*>(browser->thumbnails->sourceModel())
            ->index(dir.filePath("a.png")));
    const QPixmap thumb = png.data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(thumb.size(), QSize(150, 100)); // the image scaled into 150 × 150
    browser->setThumbnailSlider(50);
    EXPECT_EQ(browser->thumbnails->side(), 350);
    browser->setThumbnailSlider(10);
    EXPECT_EQ(browser->thumbnails->side(), 350);
}

TEST_F(Browser, TurnsTheSelectedFilesInPlace) {
    browser->selectPaths({dir.filePath("a.png"), dir.filePath("b.tif")});
    browser->rotateSelection(-90);
    EXPECT_EQ(fileSize(dir.filePath("a.png")), QSize(20, 30));
    EXPECT_EQ(fileSize(dir.filePath("b.tif")), QSize(20, 30));
    EXPECT_EQ(fileSize(dir.filePath("c.gif")), QSize(30, 20));
    browser->angleField->setText("abc");
    EXPECT_THROW(browser->rotateFree(), std::invalid_argument);
    EXPECT_EQ(fileSize(dir.filePath("a.png")), QSize(20, 30));
}

TEST_F(Browser, AddScaleOnlyWithAChosenScale) {
    browser->selectPaths({dir.filePath("a.png")});
    browser->AddScale();
    EXPECT_EQ(fileSize(dir.filePath("a.png")), QSize(30, 20));
    QTemporaryDir scales;
    const QString bar = scales.filePath("bar.png");
    ASSERT_TRUE(imaging::writeImageFile(bar, solid(10, 4, qRgb(255, 0, 0)), imaging::IOParams{}));
    chooseScale(imaging::Scale, bar);
    imaging::Scale.Width = 10;
    browser->AddScale();
    EXPECT_EQ(fileSize(dir.filePath("a.png")), QSize(30, 25));
    browser->RemoveScale();
    browser->AddScale();
    EXPECT_EQ(fileSize(dir.filePath("a.png")), QSize(30, 25));
}

TEST_F(Browser, DoubleClickOnAFolderBrowsesIntoIt) {
    browser->selectPaths({dir.filePath("sub")});
    browser->openSelection();
    EXPECT_EQ(QDir(browser->listFolder()), QDir(dir.filePath("sub")));
}

TEST_F(Browser, ImagesRootsTheTreeAtTheWorkbooksFolder) {
    env.workbookPath = dir.filePath("sub/AB.xls");
    TBrowseQuillanor1 other(env, messages, prompts);
    other.showImagesRoot();
    EXPECT_EQ(QDir(other.treeRoot()), QDir(dir.filePath("sub")));
    EXPECT_FALSE(other.windowTitle().isEmpty());
}

TEST_F(Browser, DeleteAsksAndKeepsTheFileOnNo) {
    browser->selectPaths({dir.filePath("c.gif")});
    messages.answer({dialogs::Button::No});
    EXPECT_EQ(browser->deleteSelection(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("c.gif")));
    EXPECT_EQ(messages.texts().value(0), "Move \"c.gif\" to the trash?");
    // The trash lies in a temporary data folder, not the user's.
    QTemporaryDir data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    messages.answer({dialogs::Button::Yes});
    const int moved = browser->deleteSelection();
    // Where the machine has no trash for this folder the failure is reported and the file stays.
    EXPECT_EQ(QFile::exists(dir.filePath("c.gif")), moved == 0);
    EXPECT_EQ(messages.shown().size(), moved == 1 ? 2u : 3u);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(Browser, PropertiesOfTheSelectedImage) {
    EXPECT_FALSE(browser->fillProperties());
    browser->selectPaths({dir.filePath("b.tif")});
    ASSERT_TRUE(browser->fillProperties());
    EXPECT_EQ(browser->PropertiesDlg->txtSize->text(), "30 x 20 pixel");
    EXPECT_EQ(LastImage.LastImageWidth, 30);
    browser->selectPaths({dir.filePath("sub")});
    EXPECT_FALSE(browser->fillProperties());
}
