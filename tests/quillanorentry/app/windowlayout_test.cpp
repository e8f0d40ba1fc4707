// The program's windows in the languages it ships, on a 1280 x 800 screen: each fits with its title
// bar, cuts no caption and lays no control outside its parent or over another. Windows whose captions
// are English in every language stay left to right in Arabic; the others turn right to left.
#include <gtest/gtest.h>

#include <functional>

#include <QTabWidget>
#include <QTemporaryDir>

#include "apptestsupport.h"
#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/myqeconfig.h"
#include "quillanorentry/app/selectdataset.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/app/webupdater.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/imagealreadyexists.h"
#include "quillanorentry/mask/widgets/maskwindow.h"
#include "tests/layoutsupport.h"

using namespace apptest;

namespace {

class WindowLayout : public ::testing::Test {
protected:
    // The screen is the small one also for the maximised image editor's frame.
    static void SetUpTestSuite() {
        homeFolder();
        layoutcheck::useOffscreenScreen(layoutcheck::kScreenWidth, layoutcheck::kScreenHeight);
    }
    void SetUp() override {
        app();
        if (QGuiApplication::primaryScreen()->size() !=
            QSize(layoutcheck::kScreenWidth, layoutcheck::kScreenHeight))
            GTEST_SKIP() << "needs a process of its own: --qe_test_file=windowlayout_test.cpp";
        ASSERT_TRUE(dir.isValid());
        StartupEnvironment env;
        env.registry = &registry;
        env.messages = &messages;
        env.shell = &shell;
        env.programFile = programFile();
        env.locale = QLocale(QLocale::English);
        env.dataFolder = dir.filePath("data");
        program = std::make_unique<QuillanorEntryApp>(env);
        ASSERT_TRUE(program->ok());
    }
    void TearDown() override {
        if (!program) return;
        program->languages().setLanguage(i18n::kEnglish);
        program->mainForm().close();
        program->afterLoop();
    }

    // What is wrong with a window as the user gets it: too large for the screen, a caption cut, a
    // control misplaced, the wrong direction.
    QStringList faultsOf(QWidget* window, bool englishOnly) {
        QStringList faults;
        for (int i = 0; i < 10; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        if (!layoutcheck::fitsScreen(least))
            faults << QStringLiteral("needs %1 x %2").arg(least.width()).arg(least.height());
        // A maximised window (the image editor's frame) is the screen's size whatever the screen.
        if (!window->isMaximized() && !layoutcheck::fitsScreen(window->size()))
            faults << QStringLiteral("is %1 x %2").arg(window->width()).arg(window->height());
        faults << layoutcheck::cutCaptions(window) << layoutcheck::misplaced(window);
        const Qt::LayoutDirection direction = englishOnly ? Qt::LeftToRight : QApplication::layoutDirection();
        if (window->layoutDirection() != direction) faults << QStringLiteral("runs the wrong way");
        return faults;
    }

    // Shows the window, checks it (and each page of its tabs), hides it again.
    void check(QWidget* window, bool englishOnly, QTabWidget* tabs = nullptr) {
        SCOPED_TRACE(window->metaObject()->className());
        window->show();
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs) tabs->setCurrentIndex(page);
            EXPECT_EQ(faultsOf(window, englishOnly), QStringList()) << "page " << page;
        }
        window->hide();
    }

    QTemporaryDir dir;
    settings::Store registry{dir.filePath("settings")};
    dialogs::ScriptedMessages messages;
    FakeShell shell;
    std::unique_ptr<QuillanorEntryApp> program;
};

TEST_F(WindowLayout, EveryWindowFitsTheSmallScreenInEveryLanguage) {
    TMaskWindow& mask = *program->mask().window();
    for (int language : {i18n::kEnglish, i18n::kGerman, 6, 15, 19}) {
        SCOPED_TRACE(i18n::languageName(language).toStdString());
        program->languages().setLanguage(language);
        // Windows that speak the interface language.
        check(&program->mainForm(), false);
        check(&program->chooser(), false);
        check(&program->config(), false, program->config().tabs());
        check(&program->about(), false);
        check(&program->browser(), false);
        // Windows whose captions are English in every language.
        check(&program->analyzer(), true);
        check(&program->imageEditor(), true);
        for (QDialog* dialog : program->imageEditor().findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            check(dialog, true);
        check(&program->updater(), true);
        check(mask.EditImagesInTemp, true);
        check(mask.ImageAlreadyExists, true);
        check(mask.EditImagesInTemp->findChild<TDuplicationFactor1*>(), true);
    }
}

} // namespace
