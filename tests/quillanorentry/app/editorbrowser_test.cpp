// The image editor and the image browser in the program: made at start with the frame hidden, an image
// opened from the browser in the editor, changed, given a scale bar and saved where it was shown; their
// About items opening the About box; network folders kept for the next run; the frame closed with the
// main window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "apptestsupport.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/editor/scalecommands.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"

using namespace apptest;

namespace {

struct BrowserRun {
    dialogs::ScriptedMessages messages;
    FakeShell shell;
    std::unique_ptr<QuillanorEntryApp> program;

    explicit BrowserRun(settings::Store& registry, const QString& dataFolder) {
        app();
        StartupEnvironment env;
        env.registry = &registry;
        env.messages = &messages;
        env.shell = &shell;
        env.programFile = programFile();
        env.locale = QLocale(QLocale::English);
        env.dataFolder = dataFolder;
        program = std::make_unique<QuillanorEntryApp>(env);
    }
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

class EditorInProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        run = std::make_unique<BrowserRun>(registry, dir.filePath("data"));
        ASSERT_TRUE(run->program->ok());
        run->program->show();
    }
    void TearDown() override {
        imaging::Scale = imaging::TScale{};
        run->program->mainForm().close();
        run->program->afterLoop();
    }
    QuillanorEntryApp& p() { return *run->program; }
    QTemporaryDir dir;
    settings::Store registry{dir.filePath("settings")};
    std::unique_ptr<BrowserRun> run;
};

} // namespace

TEST_F(EditorInProgram, AnImageFromTheBrowserIsEditedAndSavedWhereItWasShown) {
    editor::TPaintShopMainForm& frame = p().imageEditor();
    EXPECT_FALSE(frame.isVisible()); // made at start, hidden until an image is edited
    const QString images = dir.filePath("images");
    QDir().mkpath(images);
    const QString shown = images + "/T007.03.PNG";
    const QString other = images + "/T007.04.jpg";
    ASSERT_TRUE(imaging::writeImageFile(shown, solid(30, 20, qRgb(0, 0, 255)), imaging::IOParams{}));
    ASSERT_TRUE(imaging::writeImageFile(other, solid(30, 20, qRgb(0, 255, 0)), imaging::IOParams{}));
    const QString bar = dir.filePath("bar.png");
    ASSERT_TRUE(imaging::writeImageFile(bar, solid(10, 4, qRgb(255, 0, 0)), imaging::IOParams{}));
    editor::chooseScale(imaging::Scale, bar);

    editor::TBrowseQuillanor1& browser = p().browser();
    browser.BrowseFolder(images);
    // The folder is read beside the GUI thread.
    QDeadlineTimer listing(10000);
    while (browser.files->isListing() && !listing.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(browser.files->isListing());
    browser.selectPaths({shown});
    bool editing = false;
    QTimer::singleShot(0, &frame, [&] {
        editing = frame.isVisible() && frame.editing() && frame.activeChild() &&
                  frame.activeChild()->caption() == shown;
        frame.OpenImageWindow(other, false); // opened later, it must not take the save
        frame.mdiArea()->setActiveSubWindow(frame.mdiArea()->subWindowList().first());
        frame.action("&Negative")->trigger();
        frame.action("Add Scale")->trigger();
        frame.action("Save")->trigger();
    });
    browser.openSelection();
    EXPECT_TRUE(editing);
    EXPECT_FALSE(frame.isVisible());
    const QImage saved = fileImage(shown);
    EXPECT_EQ(saved.size(), QSize(30, 25));
    EXPECT_EQ(saved.pixel(0, 0), qRgb(255, 255, 0));
    EXPECT_EQ(saved.pixel(1, 21), qRgb(255, 0, 0));
    const QRgb untouched = fileImage(other).pixel(0, 0); // JPEG: near its green
    EXPECT_LT(qRed(untouched), 8);
    EXPECT_GT(qGreen(untouched), 247);
    EXPECT_EQ(run->messages.texts(), QStringList());
}

TEST_F(EditorInProgram, TheAboutItemsOpenTheAboutBox) {
    for (QAction* item : {p().imageEditor().action("&About"), p().browser().action("About1")}) {
        ASSERT_TRUE(item->isEnabled());
        bool shown = false;
        QTimer::singleShot(0, &p().about(), [&] {
            shown = p().about().isVisible();
            p().about().accept();
        });
        item->trigger();
        EXPECT_TRUE(shown) << item->objectName().toStdString();
    }
}

TEST_F(EditorInProgram, TheBrowsersTreeStartsAboveTheImageBasesImagesFolder) {
    // The first run's mode Quillanor: the image database's folder, which holds no "Images".
    EXPECT_EQ(p().browser().treeRoot(), dir.filePath("data/Quillanor"));
    // The flat layouts below the image path ".../Images": the folder above it.
    registry.writeString(regkeys::config(), "PictureNameMode", "FlatEntry");
    registry.sync();
    BrowserRun next(registry, dir.filePath("data"));
    EXPECT_EQ(next.program->browser().treeRoot(), dir.filePath("data"));
    next.program->mainForm().close();
}

TEST_F(EditorInProgram, NetworkFoldersComeBackInTheNextRun) {
    const QString share = dir.filePath("share/finds");
    QDir().mkpath(share);
    p().browser().addNetworkFolder(share);
    EXPECT_EQ(ReadBrowserNetworkFolders(registry), QStringList({share}));
    BrowserRun next(registry, dir.filePath("data"));
    EXPECT_GE(next.program->browser().folderCombo->findData(share), 0);
    next.program->mainForm().close();
}

TEST_F(EditorInProgram, ClosingTheMainWindowClosesTheEditorsFrame) {
    const QString image = dir.filePath("plate.png");
    ASSERT_TRUE(imaging::writeImageFile(image, solid(20, 10, qRgb(0, 0, 255)), imaging::IOParams{}));
    editor::TPaintShopMainForm& frame = p().imageEditor();
    frame.OpenImageWindow(image, false);
    frame.action("&Negative")->trigger();
    run->messages.answer({dialogs::Button::No});
    p().mainForm().close();
    // The frame asked about its changed window, was told not to save, and closed it.
    EXPECT_EQ(run->messages.texts(), QStringList({"Save Changes to " + image + "?"}));
    EXPECT_TRUE(frame.children().empty());
    EXPECT_EQ(fileImage(image).pixel(0, 0), qRgb(0, 0, 255));
}
