// The image browser under the offscreen platform: listing a folder's images with thumbnails, the
// selection count, the thumbnail size, turning in place, adding a scale, the views, the folder combo
// box, network folders, the tree's pop-up menu, its translation, and an image opened in the editor from
// the list, changed and saved; names from another system that are no UTF-8, each row acting on its own
// file.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemModel>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

#include "platform/i18n/dispatcher.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/editor/backgroundwork.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/scalecommands.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/networkdrivedialog.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"

using namespace editor;

namespace {

QApplication& browserApp() {
    static int argc = 1;
    static char name[] = "browser_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

class ScriptedBrowserPrompts : public EditorPrompts {
public:
    QStringList openAnswer;
    QString folderAnswer;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&, bool) override {
        return openAnswer;
    }
    bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
    QString existingFolder(QWidget*, const QString&, const QString&) override { return folderAnswer; }
};

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

QImage fileImage(const QString& path) {
    QImage img;
    imaging::IOParams p;
    return imaging::readImageFile(path, img, p) ? img : QImage();
}

QSize fileSize(const QString& path) {
    return fileImage(path).size();
}

template <typename F> bool waitFor(F done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The folder is read beside the GUI thread: its rows are there once the listing is done.
bool listed(const TBrowseQuillanor1& browser) {
    return waitFor([&] { return !browser.files->isListing(); });
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        imaging::IOParams p;
        p.dpiX = p.dpiY = 300;
        for (const char* name : {"a.png", "b.tif", "c.gif"})
            ASSERT_TRUE(imaging::writeImageFile(dir.filePath(name), solid(30, 20, qRgb(0, 0, 255)), p));
        QDir(dir.path()).mkdir("sub");
        env.imageBase = dir.path() + "/Images/User1";
        env.imagesMarker = "/Images";
        env.thumbnailCache = cache.filePath("thumbnails");
        browser = std::make_unique<TBrowseQuillanor1>(env, messages, prompts);
        browser->BrowseFolder(dir.path());
        ASSERT_TRUE(listed(*browser));
    }
    void TearDown() override { imaging::Scale = imaging::TScale{}; }
    int rows() const { return browser->files->rowCount(); }
    QApplication& a = browserApp();
    QTemporaryDir dir, cache;
    TBrowseQuillanor1::Environment env;
    dialogs::ScriptedMessages messages;
    ScriptedBrowserPrompts prompts;
    std::unique_ptr<TBrowseQuillanor1> browser;
};

} // namespace

TEST_F(Browser, ListsTheFolderWithThumbnailsAndCountsTheSelection) {
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(browser->files->thumbnailSide(), 150);
    EXPECT_EQ(QDir(browser->treeRoot()), QDir(dir.path())); // the folder above "Images"
    browser->selectPaths({dir.filePath("a.png"), dir.filePath("b.tif"), dir.filePath("c.gif")});
    EXPECT_EQ(browser->selectedPaths().size(), 3);
    EXPECT_EQ(browser->selectionLabel->text(), "3 item(s) selected.");
    // Thumbnails of 150 × 150 arrive from the workers and land in the shared cache; an image smaller
    // than that is shown as it is.
    const QString wide = dir.filePath("wide.png");
    ASSERT_TRUE(imaging::writeImageFile(wide, solid(300, 200, qRgb(0, 255, 0)), imaging::IOParams{}));
    browser->BrowseFolder(dir.path());
    ASSERT_TRUE(waitFor([&] {
        return browser->files->indexOf(wide).data(Qt::DecorationRole).value<QPixmap>().size() ==
               QSize(150, 100);
    }));
    const QString a = dir.filePath("a.png");
    ASSERT_TRUE(waitFor([&] {
        return browser->files->indexOf(a).data(Qt::DecorationRole).value<QPixmap>().size() == QSize(30, 20);
    }));
    ASSERT_TRUE(
        waitFor([&] { return QDir(cache.filePath("thumbnails/large")).entryList(QDir::Files).size() == 4; }));
    browser->setThumbnailSlider(50);
    EXPECT_EQ(browser->files->thumbnailSide(), 350);
    EXPECT_EQ(browser->fileList->iconSize(), QSize(350, 350));
    browser->setThumbnailSlider(10);
    EXPECT_EQ(browser->files->thumbnailSide(), 350);
    // The upper status bar names the folder and its items.
    EXPECT_TRUE(browser->folderLabel->text().startsWith(QDir::toNativeSeparators(dir.path())));
    EXPECT_TRUE(browser->folderLabel->text().contains("5 object(s)"));
}

// Closed while its workers make thumbnails, the window stops them without waiting; shown again it
// asks for them again; destroyed while they work, nothing of theirs outlives it.
TEST_F(Browser, ClosingStopsTheThumbnailsAndNothingOutlivesTheWindow) {
    QTemporaryDir pages;
    QImage noise(900, 1200, QImage::Format_Grayscale8);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = static_cast<uchar>((x * 7919 + y * 104729 + x * y) >> 3);
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        paths << pages.filePath(QStringLiteral("P%1.png").arg(i));
        ASSERT_TRUE(imaging::writeImageFile(paths.last(), noise, imaging::IOParams{}));
    }
    browser->show();
    browser->BrowseFolder(pages.path());
    ASSERT_TRUE(listed(*browser));
    browser->close();
    EXPECT_FALSE(browser->isVisible());
    EXPECT_EQ(browser->thumbnailLoader->pending(), 0);
    const auto thumbnailed = [&] {
        for (const QString& p : paths)
            if (browser->files->indexOf(p).data(Qt::DecorationRole).userType() != QMetaType::QPixmap)
                return false;
        return true;
    };
    browser->show();
    ASSERT_TRUE(waitFor(thumbnailed));
    // A larger size: made anew, and the window goes meanwhile.
    browser->setThumbnailSlider(60);
    ASSERT_GT(browser->thumbnailLoader->pending(), 0);
    browser.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(background::waitForAdopted(20000));
}

// A tall picture fits inside its cell, aspect kept, and leaves the room of its name below it; a small
// one is not enlarged.
TEST_F(Browser, ATallThumbnailFitsItsCellAboveItsName) {
    const QString tall = dir.filePath("tall.png");
    ASSERT_TRUE(imaging::writeImageFile(tall, solid(100, 400, qRgb(0, 255, 0)), imaging::IOParams{}));
    browser->resize(1000, 700);
    browser->show();
    browser->BrowseFolder(dir.path());
    const auto shown = [&](const QString& path) {
        return browser->files->indexOf(path).data(Qt::DecorationRole).value<QPixmap>().size();
    };
    ASSERT_TRUE(waitFor([&] { return shown(tall).height() == 150; }));
    EXPECT_NEAR(shown(tall).width(), 37.5, 1.0);
    ASSERT_TRUE(waitFor([&] { return shown(dir.filePath("a.png")) == QSize(30, 20); }));
    browser->fileList->doItemsLayout();
    QApplication::processEvents();
    const int line = browser->fileList->fontMetrics().height();
    for (const QString& path : {tall, dir.filePath("a.png"), dir.filePath("b.tif")}) {
        const QRect cell = browser->fileList->visualRect(browser->files->indexOf(path));
        EXPECT_GE(cell.height(), 150 + line) << path.toStdString();
        EXPECT_GE(cell.width(), 150) << path.toStdString();
    }
    QStyleOptionViewItem option;
    option.initFrom(browser->fileList);
    option.decorationSize = QSize(150, 150);
    const QSize hint = browser->fileList->itemDelegate()->sizeHint(option, browser->files->indexOf(tall));
    EXPECT_GE(hint.height(), 150 + line);
}

TEST_F(Browser, TurnsTheSelectedFilesInPlace) {
    browser->selectPaths({dir.filePath("a.png"), dir.filePath("b.tif")});
    browser->rotateSelection(-90);
    EXPECT_EQ(fileSize(dir.filePath("a.png")), QSize(20, 30));
    EXPECT_EQ(fileSize(dir.filePath("b.tif")), QSize(20, 30));
    EXPECT_EQ(fileSize(dir.filePath("c.gif")), QSize(30, 20));
    EXPECT_EQ(browser->selectedPaths().size(), 2); // the new listing keeps the selection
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
    EXPECT_EQ(browser->folderCombo->currentText(), QDir::toNativeSeparators(dir.filePath("sub")));
}

TEST_F(Browser, AboutOpensWhatTheProgramGives) {
    EXPECT_FALSE(browser->action("About1")->isEnabled());
    int shown = 0;
    browser->setAboutHandler([&shown] { ++shown; });
    ASSERT_TRUE(browser->action("About1")->isEnabled());
    browser->action("About1")->trigger();
    EXPECT_EQ(shown, 1);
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

TEST_F(Browser, DetailsViewShowsSizeDateDimensionsAndResolution) {
    browser->setViewStyle(TBrowseQuillanor1::ViewStyle::Details);
    EXPECT_EQ(browser->listStack->currentWidget(), browser->detailsView);
    EXPECT_FALSE(browser->files->thumbnailsOn());
    QStringList titles;
    for (int c = 0; c < browser->files->columnCount(); ++c)
        titles << browser->files->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(titles, QStringList({"Name", "Size", "Date", QString::fromUtf8("Width × Height"), "DPI"}));
    const int row = browser->files->indexOf(dir.filePath("b.tif")).row();
    const auto cell = [&](int column) { return browser->files->index(row, column).data().toString(); };
    cell(FolderModel::DimensionsColumn); // asks for the header
    ASSERT_TRUE(waitFor([&] { return !cell(FolderModel::DimensionsColumn).isEmpty(); }));
    EXPECT_EQ(cell(FolderModel::DimensionsColumn), QString::fromUtf8("30 × 20"));
    EXPECT_EQ(cell(FolderModel::ResolutionColumn), "300");
    EXPECT_FALSE(cell(FolderModel::SizeColumn).isEmpty());
    EXPECT_FALSE(cell(FolderModel::DateColumn).isEmpty());
    // One selection for every view.
    browser->selectPaths({dir.filePath("a.png")});
    browser->setViewStyle(TBrowseQuillanor1::ViewStyle::Thumbnails);
    EXPECT_EQ(browser->selectedPaths(), QStringList({dir.filePath("a.png")}));
    EXPECT_TRUE(browser->files->thumbnailsOn());
}

TEST_F(Browser, FullCollapseClosesTheWholeSubtree) {
    QDir(dir.path()).mkpath("sub/a/b/c");
    QDir(dir.path()).mkpath("sub/d");
    QTreeView* tree = browser->folderTree;
    auto* model = tree->model();
    const auto indexOf = [&](const QString& rel) {
        return static_cast<QFileSystemModel*>(model)->index(dir.filePath(rel));
    };
    for (const char* rel : {"sub", "sub/a", "sub/a/b"}) {
        ASSERT_TRUE(indexOf(rel).isValid()) << rel;
        tree->expand(indexOf(rel));
        EXPECT_TRUE(tree->isExpanded(indexOf(rel))) << rel;
    }
    tree->setCurrentIndex(indexOf("sub"));
    browser->action("FullCollapse")->trigger();
    for (const char* rel : {"sub", "sub/a", "sub/a/b"})
        EXPECT_FALSE(tree->isExpanded(indexOf(rel))) << rel;
    // Expanding "sub" again shows its children closed: the collapse went all the way down.
    tree->expand(indexOf("sub"));
    EXPECT_FALSE(tree->isExpanded(indexOf("sub/a")));
}

TEST_F(Browser, FolderComboBoxBrowsesItsPlacesAndTypedFolders) {
    QComboBox* combo = browser->folderCombo;
    ASSERT_GE(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Workplace");
    EXPECT_EQ(combo->itemData(0).toString(), "/");
    EXPECT_EQ(combo->itemData(1).toString(), QDir::homePath());
    combo->setEditText(dir.filePath("sub"));
    emit combo->lineEdit()->returnPressed();
    EXPECT_EQ(QDir(browser->listFolder()), QDir(dir.filePath("sub")));
    combo->setEditText(dir.filePath("missing"));
    emit combo->lineEdit()->returnPressed();
    EXPECT_EQ(QDir(browser->listFolder()), QDir(dir.filePath("sub")));
    EXPECT_EQ(messages.shown().size(), 1u);
    emit combo->activated(0);
    EXPECT_EQ(browser->listFolder(), "/");
}

TEST_F(Browser, NetworkFoldersJoinThePlacesAndAreKept) {
    QStringList stored;
    browser->environment().storeNetworkFolders = [&stored](const QStringList& f) { stored = f; };
    browser->addNetworkFolder(dir.filePath("sub"));
    EXPECT_EQ(stored, QStringList({dir.filePath("sub")}));
    EXPECT_EQ(QDir(browser->listFolder()), QDir(dir.filePath("sub")));
    EXPECT_GE(browser->folderCombo->findData(dir.filePath("sub")), 0);
    browser->addNetworkFolder(dir.filePath("sub")); // once only
    EXPECT_EQ(stored.size(), 1);
    // A browser made with them offers them again.
    env.networkFolders = stored;
    TBrowseQuillanor1 next(env, messages, prompts);
    EXPECT_GE(next.folderCombo->findData(dir.filePath("sub")), 0);

    NetworkDriveDialog dlg(prompts, nullptr);
    dlg.showShares({NetworkMount{dir.path(), "//server/finds", "cifs"}});
    EXPECT_TRUE(dlg.emptyNote->isHidden());
    EXPECT_EQ(dlg.shares->topLevelItemCount(), 1);
    prompts.folderAnswer.clear();
    EXPECT_FALSE(dlg.addFolder()); // the folder dialog cancelled
    prompts.folderAnswer = dir.filePath("sub");
    EXPECT_TRUE(dlg.addFolder());
    EXPECT_EQ(dlg.chosenFolder(), dir.filePath("sub"));
    dlg.showShares({});
    EXPECT_FALSE(dlg.emptyNote->isHidden());
    EXPECT_FALSE(dlg.addButton->isEnabled());
}

TEST_F(Browser, TextsFollowTheInterfaceLanguage) {
    i18n::Dispatcher languages;
    QString error;
    ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error)) << error.toStdString();
    env.languages = &languages;
    TBrowseQuillanor1 german(env, messages, prompts);
    german.BrowseFolder(dir.path());
    ASSERT_TRUE(listed(german));
    EXPECT_EQ(german.action("FullCollapse")->text(), "Full Collapse");
    languages.setLanguage(2);
    EXPECT_EQ(german.action("FullCollapse")->text(), "Komplett Schliessen");
    EXPECT_EQ(german.action("FullExpand")->text(), QString::fromUtf8("Komplett Öffnen"));
    german.selectPaths({dir.filePath("a.png"), dir.filePath("c.gif")});
    EXPECT_EQ(german.selectionLabel->text(), QString::fromUtf8("2\u00a0Einzelteile vorgewählt."));
    EXPECT_EQ(german.files->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("Größe"));
    // The questions that stand in for the desktop's own, with the names and counts filled in.
    messages.answer({dialogs::Button::No, dialogs::Button::No});
    EXPECT_EQ(german.deleteSelection(), 0);
    german.selectPaths({dir.filePath("c.gif")});
    EXPECT_EQ(german.deleteSelection(), 0);
    EXPECT_EQ(messages.texts().mid(messages.texts().size() - 2),
              QStringList({"Diese 2 Elemente in den Papierkorb verschieben?",
                           QString::fromUtf8("„c.gif“ in den Papierkorb verschieben?")}));
    german.newFolder();
    EXPECT_TRUE(QFileInfo(dir.filePath("Neues Faltblatt")).isDir());
    // The tool bars' own menu names them in the language too.
    QStringList bars;
    for (const char* name : {"BrowserTools", "FileTools", "ScaleTools"})
        bars << german.findChild<QToolBar*>(name)->toggleViewAction()->text();
    EXPECT_EQ(bars, QStringList({"Browser", "Dateien", QString::fromUtf8("Maßstäbe")}));
}

TEST(BrowserAndEditor, AnImageOpensInTheEditorAndIsSavedWhereItWasShown) {
    browserApp();
    QTemporaryDir dir, cache;
    // Upper-case and .jpg extensions open in the editor as the others do.
    const QString shown = dir.filePath("T007.03.PNG");
    ASSERT_TRUE(imaging::writeImageFile(shown, solid(30, 20, qRgb(0, 0, 255)), imaging::IOParams{}));
    const QString other = dir.filePath("T007.04.png");
    ASSERT_TRUE(imaging::writeImageFile(other, solid(30, 20, qRgb(0, 255, 0)), imaging::IOParams{}));
    const QString bar = dir.filePath("bar.png");
    ASSERT_TRUE(imaging::writeImageFile(bar, solid(10, 4, qRgb(255, 0, 0)), imaging::IOParams{}));
    chooseScale(imaging::Scale, bar);
    dialogs::ScriptedMessages messages;
    ScriptedBrowserPrompts prompts;
    TPaintShopMainForm frame(messages, prompts);
    TBrowseQuillanor1::Environment env;
    env.thumbnailCache = cache.filePath("thumbnails");
    TBrowseQuillanor1 browser(env, messages, prompts, &frame);
    browser.BrowseFolder(dir.path());
    ASSERT_TRUE(listed(browser));
    browser.selectPaths({shown});
    bool edited = false;
    QTimer::singleShot(0, &frame, [&] {
        // In the editor, shown modally: the window shows the file, which is changed and saved.
        edited = frame.editing() && frame.activeChild() && frame.activeChild()->caption() == shown;
        frame.OpenImageWindow(other, false); // another file opened later must not take the save
        frame.mdiArea()->setActiveSubWindow(frame.mdiArea()->subWindowList().first());
        frame.action("&Negative")->trigger();
        frame.action("Add Scale")->trigger();
        frame.action("Save")->trigger();
    });
    browser.openSelection();
    EXPECT_TRUE(edited);
    EXPECT_FALSE(frame.editing());
    const QImage saved = fileImage(shown);
    EXPECT_EQ(saved.size(), QSize(30, 25)); // the scale one pixel below
    EXPECT_EQ(saved.pixel(0, 0), qRgb(255, 255, 0));
    EXPECT_EQ(saved.pixel(1, 21), qRgb(255, 0, 0));
    EXPECT_EQ(fileImage(other).pixel(0, 0), qRgb(0, 255, 0));
    imaging::Scale = imaging::TScale{};
}

namespace {

// Three names that another system wrote: the first two are no UTF-8, and all three show as "a�.png".
const QByteArray kForeign[] = {"a\xff.png", "a\xfe.png", "a\xef\xbf\xbd.png"};
// Each file a picture of its own size, so that what is shown or changed tells whose it is.
const QSize kForeignSizes[] = {{11, 7}, {13, 5}, {17, 3}};

QByteArray rawContent(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    QByteArray all;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        all.append(buf, n);
    ::close(fd);
    return all;
}

// QTemporaryDir cannot remove what it cannot name.
void removeTree(const QByteArray& path) {
    ::nftw(
        path.constData(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

class ForeignNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = QFile::encodeName(dir.path()) + '/';
        for (int i = 0; i < 3; ++i) {
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            ASSERT_TRUE(solid(kForeignSizes[i].width(), kForeignSizes[i].height(), qRgb(0, 0, 255))
                            .save(&png, "PNG"));
            const int fd =
                ::open((folder + kForeign[i]).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, png.data().constData(), size_t(png.data().size())), png.data().size());
            ::close(fd);
            content[i] = png.data();
        }
        ASSERT_EQ(::mkdir((folder + "d\xff").constData(), 0755), 0);
        env.thumbnailCache = cache.filePath("thumbnails");
        browser = std::make_unique<TBrowseQuillanor1>(env, messages, prompts, &frame);
        browser->BrowseFolder(dir.path());
        ASSERT_TRUE(listed(*browser));
        ASSERT_EQ(rows(), 4);
    }
    void TearDown() override {
        imaging::Scale = imaging::TScale{};
        browser.reset();
        removeTree(QFile::encodeName(dir.path()));
        removeTree(QFile::encodeName(data.path()));
    }
    int rows() const { return browser->files->rowCount(); }
    QByteArray path(int i) const { return folder + kForeign[i]; }
    QModelIndex row(int i) const { return browser->files->indexOfNative(path(i)); }
    void select(int i) { browser->selectNativePaths({path(i)}); }
    // The three files as they were, each under its own name, and how many of them are so.
    int untouched() const {
        int same = 0;
        for (int i = 0; i < 3; ++i)
            same += rawContent(path(i)) == content[i];
        return same;
    }
    QApplication& a = browserApp();
    QTemporaryDir dir, cache, data;
    QByteArray folder;
    QByteArray content[3];
    TBrowseQuillanor1::Environment env;
    dialogs::ScriptedMessages messages;
    ScriptedBrowserPrompts prompts;
    TPaintShopMainForm frame{messages, prompts};
    std::unique_ptr<TBrowseQuillanor1> browser;
};

} // namespace

// Opening, turning, adding a scale and the properties pass a path on as text: on a row whose text
// names another file (or none) each refuses with a message naming it and touches nothing; on the row
// whose name is its text they act on that file alone.
TEST_F(ForeignNames, CommandsThatPassThePathOnAsTextActOnlyOnTheRowsOwnFile) {
    QTemporaryDir scales;
    const QString bar = scales.filePath("bar.png");
    ASSERT_TRUE(imaging::writeImageFile(bar, solid(10, 4, qRgb(255, 0, 0)), imaging::IOParams{}));
    chooseScale(imaging::Scale, bar);
    imaging::Scale.Width = 10;
    QString opened;
    const auto openAndClose = [&] {
        // An editor that opens is closed at once: a wrong open fails the test rather than hanging it.
        QTimer::singleShot(0, &frame, [&] {
            if (!frame.editing()) return;
            if (frame.activeChild()) opened = frame.activeChild()->caption();
            frame.close();
        });
        browser->openSelection();
    };
    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"open", openAndClose},
        {"rotate", [&] { browser->rotateSelection(-90); }},
        {"add scale", [&] { browser->AddScale(); }},
        {"properties", [&] { EXPECT_FALSE(browser->fillProperties()); }},
    };
    const QString shown = dir.filePath(QString::fromUtf8("a\xef\xbf\xbd.png"));
    for (int r : {0, 1}) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.name) + " on row " + std::to_string(r));
            select(r);
            ASSERT_EQ(browser->selectedNativePaths(), QList<QByteArray>({path(r)}));
            const size_t before = messages.shown().size();
            opened.clear();
            c.run();
            EXPECT_EQ(untouched(), 3);
            EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
            ASSERT_EQ(messages.shown().size(), before + 1);
            EXPECT_TRUE(messages.texts().last().contains(QDir::toNativeSeparators(shown)))
                << messages.texts().last().toStdString();
        }
    }
    // A folder of such a name is not browsed into, neither from the list nor as a folder given as text.
    const QString listing = browser->listFolder();
    browser->selectNativePaths({folder + "d\xff"});
    const size_t before = messages.shown().size();
    browser->openSelection();
    browser->BrowseFolder(dir.filePath(QString::fromUtf8("d\xef\xbf\xbd")));
    EXPECT_EQ(messages.shown().size(), before + 2);
    EXPECT_EQ(browser->listFolder(), listing);

    // The third name is its text: every command acts on its file and no other.
    select(2);
    openAndClose();
    EXPECT_EQ(opened, shown);
    ASSERT_TRUE(browser->fillProperties());
    EXPECT_EQ(browser->PropertiesDlg->txtSize->text(), "17 x 3 pixel");
    select(2);
    browser->rotateSelection(-90);
    EXPECT_EQ(fileSize(shown), QSize(3, 17));
    select(2);
    browser->AddScale();
    EXPECT_GT(fileSize(shown).height(), 17); // the bar below it
    EXPECT_EQ(rawContent(path(0)), content[0]);
    EXPECT_EQ(rawContent(path(1)), content[1]);
    EXPECT_EQ(messages.shown().size(), before + 2);
}

// Renaming and the trash take a row's own bytes: the file the row shows is renamed or trashed, also
// after a new listing, and the trash keeps its name and place byte for byte.
TEST_F(ForeignNames, RenameAndTrashTakeTheRowsOwnFile) {
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QByteArray trash = QFile::encodeName(data.path()) + "/Trash/";

    ASSERT_TRUE(browser->files->setData(row(0), "b.png", Qt::EditRole));
    EXPECT_EQ(rawContent(folder + "b.png"), content[0]);
    EXPECT_EQ(rawContent(path(0)), "<missing>");
    EXPECT_EQ(rawContent(path(1)), content[1]);
    EXPECT_EQ(rawContent(path(2)), content[2]);

    // The selection stays on its row through a new listing.
    select(1);
    browser->files->refresh();
    ASSERT_TRUE(listed(*browser));
    ASSERT_EQ(browser->selectedNativePaths(), QList<QByteArray>({path(1)}));
    messages.answer({dialogs::Button::Yes});
    EXPECT_EQ(browser->deleteSelection(), 1);
    EXPECT_EQ(rawContent(path(1)), "<missing>");
    EXPECT_EQ(rawContent(trash + "files/" + kForeign[1]), content[1]);
    EXPECT_TRUE(rawContent(trash + "info/" + kForeign[1] + ".trashinfo")
                    .contains("\nPath=" + path(1).toPercentEncoding("/") + '\n'));
    EXPECT_EQ(rawContent(path(2)), content[2]);
    // The third row as itself.
    select(2);
    messages.answer({dialogs::Button::Yes});
    EXPECT_EQ(browser->deleteSelection(), 1);
    EXPECT_EQ(rawContent(trash + "files/" + kForeign[2]), content[2]);
    EXPECT_EQ(rawContent(folder + "b.png"), content[0]);
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

// Thumbnails, details and the preview are made from a path as text: the third row gets its own, the
// two whose text names the third file show none rather than the third's.
TEST_F(ForeignNames, ThumbnailsDetailsAndThePreviewAreOnlyARowsOwn) {
    browser->show();
    const auto thumb = [&](int i) { return row(i).data(Qt::DecorationRole); };
    ASSERT_TRUE(waitFor([&] { return thumb(2).value<QPixmap>().size() == QSize(17, 3); }));
    browser->action("ThumbnailImage")->setChecked(true);
    select(2);
    ASSERT_TRUE(waitFor([&] { return browser->preview->pixmap().size() == QSize(17, 3); }));
    browser->setViewStyle(TBrowseQuillanor1::ViewStyle::Details);
    const auto dimensions = [&](int i) {
        return browser->files->index(row(i).row(), FolderModel::DimensionsColumn).data().toString();
    };
    for (int i = 0; i < 3; ++i)
        dimensions(i);
    ASSERT_TRUE(waitFor([&] { return dimensions(2) == QString::fromUtf8("17 × 3"); }));
    select(0);
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(browser->preview->pixmap().isNull());
    browser->setViewStyle(TBrowseQuillanor1::ViewStyle::Thumbnails);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(thumb(i).userType(), QMetaType::QIcon);
        EXPECT_TRUE(dimensions(i).isEmpty());
    }
}
