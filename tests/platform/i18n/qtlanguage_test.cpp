// Tests of Qt's own texts and the layout direction following the interface language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"
#include "platform/i18n/qtlanguage.h"

namespace {

// Gives this binary its one shared QApplication, built in the same way as in the dispatcher tests.
QApplication& languageApp() {
    static int argc = 1;
    static char name[] = "qtlanguage_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// The Cancel button's text as a newly made button box shows it now.
QString cancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Looks for the named file in Qt's installed translations folder.
bool qtHasFile(const char* name) {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/") +
                         QLatin1String(name));
}

TEST(QtLanguage, DialogButtonsAndDirectionFollowEverySwitch) {
    languageApp();
    // The expectations below depend on Qt's own translation files being present. Without them the
    // test fails here with this hint.
    ASSERT_TRUE(qtHasFile("qtbase_fr.qm")) << "Qt's translations (qt6-translations-l10n) are not installed";
    i18n::Dispatcher dispatcher;
    i18n::QtLanguage follower(dispatcher);
    // English is captured before any switch. Cases with no fixed Cancel text only require the text
    // to differ from it.
    const QString english = cancelText();
    EXPECT_EQ(english, QStringLiteral("Cancel"));

    // Language, Cancel as Qt's file gives it (empty: English), direction.
    struct Case {
        int language;
        const char* file;
        const char* cancel;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {6, "qtbase_fr.qm", "Annuler", Qt::LeftToRight},
        {19, "qtbase_ar.qm", nullptr, Qt::RightToLeft},
        {15, "qtbase_pl.qm", "Anuluj", Qt::LeftToRight},
        {2, "qtbase_de.qm", "Abbrechen", Qt::LeftToRight},
        {16, "qtbase_zh_CN.qm", nullptr, Qt::LeftToRight},
        {8, "qtbase_pt_BR.qm", "Cancelar", Qt::LeftToRight},
        {4, "", "Cancel", Qt::LeftToRight}, // Swedish: Qt ships no file
        {9, "", "Cancel", Qt::LeftToRight}, // Romanian neither
        {1, "", "Cancel", Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(i18n::languageName(c.language).toStdString());
        dispatcher.setLanguage(c.language);
        // An empty file name means no Qt file may be loaded, and Cancel stays in English.
        if (*c.file)
            EXPECT_TRUE(follower.loadedFile().endsWith(QLatin1String(c.file)))
                << follower.loadedFile().toStdString();
        else
            EXPECT_TRUE(follower.loadedFile().isEmpty()) << follower.loadedFile().toStdString();
        if (c.cancel)
            EXPECT_EQ(cancelText(), QString::fromUtf8(c.cancel));
        else
            EXPECT_NE(cancelText(), english);
        // Only Arabic (19) among these cases turns the application right to left.
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
    }
}

// The window exists before the switch and must still take on the new direction. Turkish (20) turns
// it back to left to right.
TEST(QtLanguage, OpenWindowsTurnWithTheDirection) {
    languageApp();
    i18n::Dispatcher dispatcher;
    i18n::QtLanguage follower(dispatcher);
    QWidget window;
    dispatcher.setLanguage(19);
    EXPECT_TRUE(window.isRightToLeft());
    dispatcher.setLanguage(20);
    EXPECT_FALSE(window.isRightToLeft());
}

// A follower built while Polish is already active applies it immediately. Destroying the follower
// removes its translation and restores left-to-right, leaving later tests in English.
TEST(QtLanguage, StartsOnTheActiveLanguageAndLeavesNoTranslationBehind) {
    languageApp();
    i18n::Dispatcher dispatcher;
    dispatcher.setLanguage(15);
    {
        i18n::QtLanguage follower(dispatcher);
        EXPECT_EQ(cancelText(), QStringLiteral("Anuluj"));
    }
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
    dispatcher.setLanguage(19);
    {
        i18n::QtLanguage follower(dispatcher);
        EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    }
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(QtLanguage, AFolderWithoutQtFilesKeepsQtEnglish) {
    languageApp();
    QTemporaryDir empty;
    i18n::Dispatcher dispatcher;
    // The second argument replaces Qt's translations folder. An empty folder offers no file for
    // French, so Qt keeps its English texts.
    i18n::QtLanguage follower(dispatcher, empty.path());
    dispatcher.setLanguage(6);
    EXPECT_TRUE(follower.loadedFile().isEmpty());
    EXPECT_EQ(cancelText(), QStringLiteral("Cancel"));
}

} // namespace
