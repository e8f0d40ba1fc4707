// The mask in the program: every menu road reaches it, and its image buttons open the program's
// image editor, browser and editor of waiting images on the job's folders.
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "road_fixture.h"

using namespace roadtest;

namespace {

using Wiring = Road;

TEST_F(Wiring, OpenScansDirectoryChoosesTheJobsScansThroughTheMask) {
    start();
    writePng(path("elsewhere/A007b.tiff"), 5);
    shell.answers = {path("elsewhere/A007b.tiff")};
    program->mainForm().menuItem("OpenScansDirecxtory1")->trigger();
    const JobHistory& job = program->store().jobs.CurrentJob;
    EXPECT_EQ(job.ScansDirectory, path("elsewhere"));
    EXPECT_EQ(job.ScansExtension, ".tiff");
    EXPECT_EQ(program->mainForm().statusText(2, 1), path("elsewhere"));
    EXPECT_EQ(mask().statusText(3, 1), path("elsewhere"));
    EXPECT_EQ(registry->readString(regkeys::job(1), "ScansDirectory"), path("elsewhere"));
    ASSERT_EQ(shell.choices.size(), 1u);
    EXPECT_EQ(shell.choices[0].folder, path("scans"));
}

TEST_F(Wiring, NewExcelFileStartsInputModeInTheMaskOnTheNewJob) {
    start();
    shell.answers = {path("Meier1998.xls")};
    bool inputMode = false;
    throughMenu("NewExcelFile1", [&] { inputMode = control<QRadioButton>("InputRadioButton")->isChecked(); });
    EXPECT_TRUE(inputMode);
    EXPECT_TRUE(QFile::exists(path("Meier1998.xls")));
    EXPECT_EQ(program->mainForm().statusText(1, 1), path("Meier1998.xls"));
}

TEST_F(Wiring, TheImageButtonsOpenTheEditorTheBrowserAndTheWaitingImages) {
    start();
    writePng(temp("Image0001.png"), 31);
    editor::TPaintShopMainForm& imageEditor = program->imageEditor();
    QString edited;
    throughMenu("InputMode2", [&] {
        // The analyzer is part of the program: its button of input mode is on.
        EXPECT_TRUE(control<QPushButton>("OpenScan")->isEnabled());

        QTimer::singleShot(0, &imageEditor, [&] {
            edited = imageEditor.activeChild() ? imageEditor.activeChild()->caption() : QString();
            imageEditor.close();
        });
        QTest::mouseClick(mask().ImageEnViewForMask->viewport(), Qt::LeftButton);
        EXPECT_EQ(imageEditor.environment().TempDir, program->store().settings.TempDir);

        press("BrowseTemp");
        EXPECT_TRUE(program->browser().isVisible());
        EXPECT_EQ(QDir(program->browser().listFolder()), QDir(program->store().settings.TempDir));
        EXPECT_EQ(program->browser().environment().workbookPath, path("job.xls"));

        press("EditTempButton1");
        EXPECT_TRUE(mask().EditImagesInTemp->isVisible());
        EXPECT_EQ(mask().EditImagesInTemp->ImageEnMView1->count(), 1);
    });
    EXPECT_EQ(edited, temp("Image0001.png"));
}

} // namespace
