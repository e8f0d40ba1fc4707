// Tests of the main window and the About box: language from the locale, menu, status bars, Exit;
// the About box's version line and addresses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include "apptestsupport.h"
#include "common/version.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/mainform.h"

using namespace apptest;

namespace {

class MainForm : public ::testing::Test {
protected:
    StoreFixture f;
    FakeShell shell;
    i18n::Dispatcher languages;

    void SetUp() override {
        QString error;
        ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error));
    }
    std::unique_ptr<TMainForm> create(const QLocale& locale, const QString& server = QString()) {
        return std::make_unique<TMainForm>(f.store, f.mask, shell, f.messages, languages, locale, server);
    }
};

TEST_F(MainForm, TheLocaleChoosesTheInterfaceLanguage) {
    const struct {
        QLocale locale;
        int language;
        const char* file;
        const char* exit;
    } table[] = {
        {QLocale(QLocale::German, QLocale::Germany), 2, "Datei", "Beenden"},
        {QLocale(QLocale::German, QLocale::Switzerland), 2, "Datei", "Beenden"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1, "File", "Exit"},
        {QLocale(QLocale::Polish), 15, "Plik", "Zakończ"},
        {QLocale(QLocale::Japanese), 17, "ファイル", "終了"},
        {QLocale(QLocale::NorwegianNynorsk), 5, "Fil", "Avslutt"},
        {QLocale(QLocale::Arabic, QLocale::Egypt), 19, "ملف", "خروج"},
        {QLocale(QLocale::Swahili), 1, "File", "Exit"},
    };
    for (const auto& row : table) {
        auto form = create(row.locale);
        EXPECT_EQ(languages.language(), row.language) << row.locale.name().toStdString();
        EXPECT_EQ(form->findChild<QMenu*>("File1")->title(), QString::fromUtf8(row.file));
        EXPECT_EQ(form->menuItem("Exit1")->text(), QString::fromUtf8(row.exit));
    }
}

TEST_F(MainForm, MenuCaptionsStatusBarsAndCaption) {
    fillHistory(f.store.jobs, {"/jobs/Meier1998.xls"});
    f.registry.writeString(regkeys::jobs(), "JobsNumber", "1");
    f.registry.writeString(regkeys::job(1), "ExcelFileName", "/jobs/Meier1998.xls");
    f.registry.writeString(regkeys::job(1), "ScansDirectory", "/scans/M/Meier1998");
    auto form = create(QLocale(QLocale::English));
    const struct {
        const char* item;
        const char* english;
    } items[] = {
        {"InputMode2", "Input Mode"},
        {"EditMode1", "Data Entry"},
        {"Select", "Select from History"},
        {"NewExcelFile1", "New Excel-File"},
        {"EditExcelFile1", "Edit Excel-File"},
        {"EditThesaurus1", "Edit Thesaurus"},
        {"OpenScansDirecxtory1", "Open Scans Directory"},
        {"Exit1", "Exit"},
        {"Configuration1", "Configuration"},
        {"Contents1", "Contents"},
        {"UpdatesHistory1", "Updates History"},
        {"N5", "Install Update!"},
        {"About1", "About..."},
    };
    for (const auto& row : items) {
        QAction* action = form->menuItem(row.item);
        ASSERT_NE(action, nullptr) << row.item;
        EXPECT_EQ(action->text(), row.english);
    }
    EXPECT_EQ(form->findChild<QMenu*>("Help1")->title(), "Help");
    // Separators after Data Entry, New Excel-File, Edit Thesaurus, Open Scans Directory.
    QStringList file;
    for (QAction* a : form->findChild<QMenu*>("File1")->actions())
        file << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(file,
              QStringList({"InputMode2", "EditMode1", "-", "Select", "NewExcelFile1", "-", "EditExcelFile1",
                           "EditThesaurus1", "-", "OpenScansDirecxtory1", "-", "Exit1"}));

    QString line;
    GetVersionLine(line);
    EXPECT_EQ(form->windowTitle(), line);
    EXPECT_EQ(form->statusText(1, 0), "Active Excel-File:");
    EXPECT_EQ(form->statusText(1, 1), "/jobs/Meier1998.xls");
    EXPECT_EQ(form->statusText(2, 0), "Active ScansDir:");
    EXPECT_EQ(form->statusText(2, 1), "/scans/M/Meier1998");

    // Switching the language relabels the menu.
    languages.setLanguage(2);
    EXPECT_EQ(form->menuItem("NewExcelFile1")->text(), "Neue Excel-Datei");
    EXPECT_EQ(form->menuItem("InputMode2")->text(), "Input Mode");
    EXPECT_EQ(form->statusText(1, 0), "Aktive Excel-Datei:");
    EXPECT_EQ(form->statusText(2, 0), "Aktives Scans-Verzeichnis:");
    EXPECT_EQ(form->statusText(2, 1), "/scans/M/Meier1998");
}

TEST_F(MainForm, MenuItemsRunTheirCommands) {
    auto form = create(QLocale(QLocale::English));
    form->menuItem("OpenScansDirecxtory1")->trigger();
    EXPECT_EQ(f.mask.calls, QStringList("BrowseForScansDirectory"));
    f.store.settings.HelpFile = rootDir() + "/Help/QuillanorEntry.chm";
    form->menuItem("Contents1")->trigger();
    EXPECT_EQ(shell.documents, QStringList(rootDir() + "/Help/QuillanorEntry.html"));
}

TEST_F(MainForm, ExitWritesTheSettingsAndCloses) {
    auto form = create(QLocale(QLocale::English));
    form->show();
    f.store.settings.Params.User = "Meier";
    fillHistory(f.store.jobs, {"/jobs/A.xls", "/jobs/B.xls"});
    form->menuItem("Exit1")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(f.registry.readString(regkeys::params(), "User"), "Meier");
    EXPECT_EQ(f.registry.readString(regkeys::job(2), "ExcelFileName"), "/jobs/B.xls");
    EXPECT_EQ(f.registry.readString(regkeys::config(), "Benutzer"), "Administrator");
}

TEST(AboutBox, VersionLineAndAddresses) {
    app();
    i18n::Dispatcher languages;
    QString error;
    ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error));
    FakeShell shell;
    languages.setLanguage(2);
    TAboutBox box(languages, shell);
    InitVersionInfo();
    EXPECT_EQ(box.versionLabel()->text(), "QuillanorEntry " + VersionStr + " Build:" + BuildStr);
    EXPECT_EQ(AboutVersionText("QuillanorEntry ", "6.3.3", "9621"), "QuillanorEntry 6.3.3 Build:9621");
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("Über QuillanorEntry"));

    box.show();
    QTest::mouseClick(box.urlLabel(), Qt::LeftButton);
    QTest::mouseClick(box.contactLabel(), Qt::LeftButton);
    EXPECT_EQ(shell.urls, QList<QUrl>({TAboutBox::kMakerUrl, TAboutBox::kContactUrl}));
    EXPECT_EQ(TAboutBox::kContactUrl.scheme(), "mailto");

    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box.urlLabel(), &move);
    EXPECT_EQ(box.urlLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QApplication::sendEvent(box.urlLabel()->parentWidget(), &move);
    EXPECT_EQ(box.urlLabel()->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

} // namespace
