// The administration tools through the whole program: the administrator reaches them in edit
// mode and they act; other users do not see them; a job workbook that another program holds
// leaves every control that would change it off.
#include <QCheckBox>
#include <QGroupBox>
#include <QProgressBar>

#include "platform/files/filelock.h"
#include "road_fixture.h"

using namespace roadtest;

namespace {

class AdminRoad : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        registry->writeString(regkeys::params(), "ProjectName", "Awaren");
        storetest::writeBook(path("job.xls"),
                             {{"Data", {storetest::headerRow(), plateRecord(1, 1), plateRecord(2, 3)}},
                              {"Indices", {}},
                              {"OrphanImages", {}}});
        writePng(image("T007.01.gif"), 41);
    }
    static constexpr const char* kTools[] = {"DataErrors",      "DeleteDoubles",    "MissingFiguresButton1",
                                             "CreateSubplates", "Move2FlatButton1", "Move2QuillanorButton1"};
};

TEST_F(AdminRoad, TheAdministratorReachesTheToolsInEditMode) {
    start();
    QString flat;
    throughMenu("EditMode1", [&] {
        EXPECT_TRUE(control<QGroupBox>("AdministrationGroupBox")->isVisible());
        for (const char* name : kTools) {
            EXPECT_TRUE(control<QPushButton>(name)->isVisible()) << name;
            EXPECT_TRUE(control<QPushButton>(name)->isEnabled()) << name;
        }
        EXPECT_TRUE(control<QCheckBox>("OnlyStampCheckBox")->isEnabled());
        press("DataErrors");
        press("Move2FlatButton1");
        flat = program->store().settings.FlatDir;
    });
    EXPECT_EQ(messages.texts(), QStringList{"Errors found: \nbefore:0\nafter: 1\n50%"});
    EXPECT_EQ(field(onDisk(), 2, 2), "Error n.f.");
    EXPECT_EQ(widthOf(files::withTrailingSep(flat) + "Q/T007.01.gif"), 41);
    EXPECT_FALSE(QFile::exists(image("T007.01.gif")));
}

// A tool that runs long shows its progress in the status bar and takes it away at its end.
TEST_F(AdminRoad, ALongRunShowsItsProgressUntilItEnds) {
    start();
    bool shownDuringRun = false;
    throughMenu("EditMode1", [&] {
        mask().progressDelayMs = 0; // every run counts as long here
        auto* bar = control<QProgressBar>("AdminProgressBar");
        ASSERT_NE(bar, nullptr);
        QObject::connect(bar, &QProgressBar::valueChanged, [&] { shownDuringRun |= bar->isVisible(); });
        press("DataErrors");
        EXPECT_FALSE(bar->isVisible());
    });
    EXPECT_TRUE(shownDuringRun);
}

TEST_F(AdminRoad, OtherUsersDoNotSeeThem) {
    registry->writeString(regkeys::config(), "Benutzer", "Bea");
    start();
    throughMenu("EditMode1", [&] {
        EXPECT_FALSE(control<QGroupBox>("AdministrationGroupBox")->isVisible());
        for (const char* name : kTools)
            EXPECT_FALSE(control<QPushButton>(name)->isVisible()) << name;
    });
}

TEST_F(AdminRoad, AWorkbookHeldElsewhereLeavesEveryChangingControlOff) {
    files::DocumentLock otherProgram;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(otherProgram.acquire(path("job.xls"), "Other", holder, error),
              files::DocumentLock::Outcome::Taken);
    start();
    messages.answer({dialogs::Button::Yes}); // open it read-only
    throughMenu("EditMode1", [&] {
        for (const char* name : {"SaveButton", "DelButton", "ReplaceImage", "InsertImageFromTemp",
                                 "CloneButton", "Undo", "SearchOrphans"})
            EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;
        for (const char* name : kTools)
            EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;
        EXPECT_TRUE(control<QPushButton>("ForeButton")->isEnabled());
        press("ForeButton");
        EXPECT_EQ(text("Abb1Edit"), "03");
        // A field changed and left still gives no Save.
        type("Abb1Edit", "4");
        QTest::keyClick(control("Abb1Edit"), Qt::Key_Tab);
        EXPECT_FALSE(control<QPushButton>("SaveButton")->isEnabled());
    });
    int told = 0;
    for (const QString& text : messages.texts())
        told += text.contains("is open read-only") ? 1 : 0;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(field(onDisk(), 2, fld::Abb1), "3");
}

} // namespace
