// Tests of the configuration dialog through its window: roles, mode words, options and when they
// are written, the language buttons and the spreadsheet-program chooser.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "apptestsupport.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/myqeconfig.h"

using namespace apptest;

namespace {

class Config : public ::testing::Test {
protected:
    StoreFixture f;
    FakeShell shell;
    i18n::Dispatcher languages;
    TConfig& config = f.store.settings.Config;
    std::unique_ptr<TMyQEConfig> window;

    void SetUp() override {
        QString error;
        ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error));
    }
    void create() { window = std::make_unique<TMyQEConfig>(f.store.settings, languages, shell); }
    QString stored(const char* name) { return f.registry.readString(regkeys::config(), name); }
    // Types text into an editable list and leaves it with Return.
    static void typeAndLeave(QComboBox* list, const QString& text) {
        list->lineEdit()->clear();
        QTest::keyClicks(list->lineEdit(), text);
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
    }
};

TEST_F(Config, StandardUsersSeeNoModeListsAndWorkInFlatEntryAndManual) {
    config.StandardUser = true;
    config.PictureNameMode = pnmNew;
    config.LastFoundPictureNameMode = pnmNew;
    f.store.settings.WorkMode = wmAutomatic;
    create();
    for (QWidget* w :
         {static_cast<QWidget*>(window->pictureNameList()), static_cast<QWidget*>(window->workModeList()),
          window->findChild<QWidget*>("PictureNameModeLabel"), window->findChild<QWidget*>("WorkModeLabel")})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(config.PictureNameMode, pnmFlatEntry);
    EXPECT_EQ(config.LastFoundPictureNameMode, pnmFlatEntry);
    EXPECT_EQ(f.store.settings.WorkMode, wmManual);
}

TEST_F(Config, AdministratorsChooseFromTheModeLists) {
    config.StandardUser = false;
    config.PictureNameMode = pnmQuillanor;
    f.store.settings.WorkMode = wmAutomatic;
    create();
    QComboBox* names = window->pictureNameList();
    EXPECT_FALSE(names->isHidden());
    QStringList items;
    for (int i = 0; i < names->count(); ++i)
        items << names->itemText(i);
    EXPECT_EQ(items, QStringList({"New", "Old", "Quillanor", "FlatAdmin", "FlatEntry"}));
    EXPECT_EQ(names->currentText(), "Quillanor");
    EXPECT_EQ(window->workModeList()->currentText(), "Manual");
    EXPECT_EQ(f.store.settings.WorkMode, wmManual);

    // Picking from the drop-down.
    names->setCurrentIndex(1);
    emit names->activated(1);
    EXPECT_EQ(config.PictureNameMode, pnmOld);
    EXPECT_EQ(stored("PictureNameMode"), "Old");
}

TEST_F(Config, ModeWordsTypedIntoTheLists) {
    config.StandardUser = false;
    config.PictureNameMode = pnmNew;
    create();
    const struct {
        const char* text;
        std::uint8_t mode;
    } names[] = {
        {"Old", pnmOld},
        {"Flat", pnmOld},
        {"flatentry", pnmOld},
        {"", pnmOld},
        {"FlatAdmin", pnmFlatAdmin},
        {"Quillanor", pnmQuillanor},
        {"FlatEntry", pnmFlatEntry},
        {"New", pnmNew},
    };
    for (const auto& row : names) {
        typeAndLeave(window->pictureNameList(), row.text);
        EXPECT_EQ(config.PictureNameMode, row.mode) << row.text;
        // Leaving the list writes the mode it keeps.
        EXPECT_EQ(stored("PictureNameMode"), WordOfPictureNameMode(row.mode)) << row.text;
    }
    const struct {
        const char* text;
        std::uint8_t mode;
    } work[] = {
        {"Automatic", wmAutomatic}, {"Auto", wmAutomatic}, {"Manual", wmManual}, {"automatic", wmManual}};
    for (const auto& row : work) {
        typeAndLeave(window->workModeList(), row.text);
        EXPECT_EQ(f.store.settings.WorkMode, row.mode) << row.text;
    }
    // The work mode is never stored.
    EXPECT_TRUE(stored("WorkMode").isEmpty());
}

TEST_F(Config, AModeOutsideTheListShowsNoWord) {
    config.StandardUser = false;
    config.PictureNameMode = pnmNotFound;
    create();
    EXPECT_EQ(window->pictureNameList()->currentText(), "");
}

TEST_F(Config, ColourOptionsAreWrittenAtOnceTheOthersOnSave) {
    config.AutoUpdate = true;
    create();
    EXPECT_TRUE(window->autoUpdateBox()->isChecked());
    EXPECT_FALSE(config.AutoUpdate);

    QTest::mouseClick(window->useColorsBox(), Qt::LeftButton);
    EXPECT_EQ(stored("UseColorsInMask"), "true");
    QTest::mouseClick(window->useColorsBox(), Qt::LeftButton);
    EXPECT_EQ(stored("UseColorsInMask"), "false");
    QTest::mouseClick(window->useActiveColorBox(), Qt::LeftButton);
    EXPECT_EQ(stored("UseActiveColorsInMask"), "true");
    EXPECT_TRUE(config.UseActiveColorsInMask);

    QTest::mouseClick(window->autoRotateBox(), Qt::LeftButton);
    EXPECT_TRUE(config.AutoRotateScale);
    EXPECT_TRUE(stored("AutoRotateScale").isEmpty());
    EXPECT_TRUE(stored("AutoUpdate").isEmpty());

    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    EXPECT_EQ(stored("AutoRotateScale"), "true");
    EXPECT_EQ(stored("AutoUpdate"), "true");
    EXPECT_EQ(stored("UseActiveColorsInMask"), "true");
    EXPECT_EQ(stored("UseColorsInMask"), "false");
    EXPECT_EQ(stored("PictureNameMode"), "Quillanor");
}

TEST_F(Config, LanguageButtonsSwitchTheInterfaceForTheRun) {
    create();
    EXPECT_TRUE(window->languageButton(1)->isChecked());
    const struct {
        int button;
        const char* name;
    } table[] = {{15, "PolishButton"}, {17, "JapaneseButton"}, {16, "ChineseButton"}, {19, "ArabicButton"}};
    for (const auto& row : table) {
        QRadioButton* b = window->languageButton(row.button);
        EXPECT_EQ(b->objectName(), row.name);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(languages.language(), row.button);
        EXPECT_TRUE(b->isChecked());
    }
    EXPECT_EQ(window->languageButton(19)->text(), "ArabicButton");

    QTest::mouseClick(window->languageButton(2), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), "QuillanorEntry Konfiguration");
    EXPECT_EQ(window->tabs()->tabText(1), "Sprache");
    QTest::mouseClick(window->languageButton(1), Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), "QuillanorEntry Configuration");
    EXPECT_EQ(window->tabs()->tabText(2), "Options");
    // The choice is not stored: the next run chooses from the system again.
    EXPECT_TRUE(f.registry.readString(regkeys::params(), "Language").isEmpty());
}

// The interface's language is the ticked one: chosen from the system at the start (before the
// dialog was made) or switched while it exists.
TEST_F(Config, TheActiveLanguagesButtonIsTicked) {
    for (const int n : {6, 15, 19}) {
        SCOPED_TRACE(n);
        languages.setLanguage(n);
        create();
        EXPECT_TRUE(window->languageButton(n)->isChecked());
        EXPECT_FALSE(window->languageButton(1)->isChecked());
        languages.setLanguage(2);
        EXPECT_TRUE(window->languageButton(2)->isChecked());
    }
}

TEST_F(Config, TheSpreadsheetProgramChooser) {
    config.ExcelProgrammPath = "/opt/office/program/soffice";
    create();
    EXPECT_EQ(window->excelEdit()->text(), "/opt/office/program/soffice");
    shell.answers = {"/usr/bin/gnumeric", QString()};
    QTest::mouseClick(window->excelButton(), Qt::LeftButton);
    ASSERT_EQ(shell.choices.size(), 1u);
    EXPECT_EQ(shell.choices[0].folder, "/opt/office/program");
    EXPECT_TRUE(shell.choices[0].mustExist);
    // Programs here have no ".exe": the chooser offers executable files.
    EXPECT_TRUE(shell.choices[0].programsOnly);
    EXPECT_FALSE(shell.choices[0].filter.contains("*.exe"));
    EXPECT_EQ(window->excelEdit()->text(), "/usr/bin/gnumeric");
    EXPECT_EQ(stored("ExcelProgrammPath"), "/usr/bin/gnumeric");
    // A cancel keeps it.
    QTest::mouseClick(window->excelButton(), Qt::LeftButton);
    EXPECT_EQ(config.ExcelProgrammPath, "/usr/bin/gnumeric");
    EXPECT_EQ(window->excelEdit()->text(), "/usr/bin/gnumeric");
}

TEST(ProgramChooser, OffersFoldersAndExecutableFilesOnly) {
    QTemporaryDir dir;
    const QString program = dir.filePath("soffice"), text = dir.filePath("notes.txt");
    for (const QString& p : {program, text}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(text, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_TRUE(OfferedAsProgram(QFileInfo(program)));
    EXPECT_FALSE(OfferedAsProgram(QFileInfo(text)));
    EXPECT_TRUE(OfferedAsProgram(QFileInfo(dir.path())));
}

} // namespace
