// Tests of the QMessageBox messages: icon, title, buttons, plain text, and the answer clicked.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "platform/dialogs/widgets/messagebox.h"

namespace {

using dialogs::Button;
using dialogs::Buttons;
using dialogs::MsgType;

// One QApplication is made on the first call and kept for the whole run. Each test calls this
// first because QMessageBox needs a widget application. The statics keep argc and argv alive for
// as long as the application refers to them.
QApplication& messageBoxApp() {
    static int argc = 1;
    static char name[] = "messagebox_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Runs inspect on the message box once it is shown; inspect answers it.
void whenBoxShown(std::function<void(QMessageBox*)> inspect) {
    // The zero-delay timer fires only once an event loop runs. That loop is the modal one started
    // by the show call that follows, so by then activeModalWidget is the box. If the ASSERT fails,
    // it returns from this lambda only, and inspect is not run.
    QTimer::singleShot(0, [inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        inspect(box);
    });
}

// The object names are sorted so that the comparison does not depend on the order in which the box
// holds its buttons.
QStringList buttonNames(QMessageBox* box) {
    QStringList names;
    for (QAbstractButton* b : box->buttons())
        names.append(b->objectName());
    names.sort();
    return names;
}

TEST(MessageBoxes, ShowsTypeButtonsAndPlainTextAndReturnsTheClickedButton) {
    messageBoxApp();
    // The Custom row expects this display name as its window title; the other rows expect a fixed
    // title for their type.
    QApplication::setApplicationDisplayName("QuillanorEntry");
    const struct {
        MsgType type;
        Buttons buttons;
        QMessageBox::Icon icon;
        const char* title;
        QStringList names;
        const char* click;
        Button answer;
    } table[] = {
        {MsgType::Warning, Button::OK, QMessageBox::Warning, "Warning", {"OK"}, "OK", Button::OK},
        {MsgType::Error,
         Button::Yes | Button::No,
         QMessageBox::Critical,
         "Error",
         {"No", "Yes"},
         "Yes",
         Button::Yes},
        {MsgType::Information,
         Button::OK | Button::Cancel,
         QMessageBox::Information,
         "Information",
         {"Cancel", "OK"},
         "Cancel",
         Button::Cancel},
        {MsgType::Confirmation,
         Button::Yes | Button::No | Button::Cancel,
         QMessageBox::Question,
         "Confirm",
         {"Cancel", "No", "Yes"},
         "No",
         Button::No},
        {MsgType::Custom,
         Button::Yes | Button::Cancel | Button::All,
         QMessageBox::NoIcon,
         "QuillanorEntry",
         {"All", "Cancel", "Yes"},
         "All",
         Button::All},
    };
    // The text mixes slashes, wildcards, angle brackets and a bold tag. With Qt::PlainText as the
    // format it must come back exactly as given.
    const QString text = QStringLiteral("Illegal Character.\\/:*? <> | in Field Name:<b>Fund</b>");
    dialogs::MessageBoxes boxes;
    for (const auto& row : table) {
        // The lambda captures row by reference. That is sound because it runs inside the show call
        // of the same iteration, while row is still the current entry.
        whenBoxShown([&](QMessageBox* box) {
            EXPECT_EQ(box->icon(), row.icon);
            EXPECT_EQ(box->windowTitle(), row.title);
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(buttonNames(box), row.names);
            auto* b = box->findChild<QPushButton*>(row.click);
            ASSERT_NE(b, nullptr);
            // The click ends the modal box, and show returns the answer compared below with
            // row.answer.
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(boxes.show(row.type, text, row.buttons), row.answer) << row.title;
    }
}

TEST(MessageBoxes, FirstButtonIsDefaultAndEscapeGivesTheClosedAnswer) {
    messageBoxApp();
    dialogs::MessageBoxes boxes;
    // The default button is the first of Yes or OK that is offered. Escape gives the answer of a
    // closed box: Cancel when offered, else No, else OK.
    const struct {
        Buttons buttons;
        const char* defaultButton;
        Button escape;
    } table[] = {
        {Button::Yes | Button::No, "Yes", Button::No},
        {Button::OK | Button::Cancel, "OK", Button::Cancel},
        {Button::OK, "OK", Button::OK},
        {Button::Yes | Button::Cancel | Button::All, "Yes", Button::Cancel},
    };
    for (const auto& row : table) {
        whenBoxShown([&](QMessageBox* box) {
            ASSERT_NE(box->defaultButton(), nullptr);
            EXPECT_EQ(box->defaultButton()->objectName(), row.defaultButton);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(boxes.show(MsgType::Error, "x", row.buttons), row.escape) << row.defaultButton;
    }
    // The plain message box: no icon, one OK.
    whenBoxShown([](QMessageBox* box) {
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(buttonNames(box), QStringList{"OK"});
        box->close();
    });
    // showMessage returns nothing. The box is checked only in the lambda, which closes it so that
    // this call can return.
    boxes.showMessage("A new version is available ! Please go to Menu Help/Install updates! ");
}

// Yes, No, OK and Cancel read in the language of Qt's translation; All has no translation.
TEST(MessageBoxes, ButtonsSpeakTheInterfaceLanguage) {
    messageBoxApp();
    QTranslator french;
    // This loads Qt's own qtbase French catalogue from Qt's translations folder. The test stops
    // here if that catalogue is missing.
    ASSERT_TRUE(french.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        << "Qt's translations (qt6-translations-l10n) are not installed";
    QCoreApplication::installTranslator(&french);
    dialogs::MessageBoxes boxes;
    // The captions are collected in the fixed order Yes, No, OK, Cancel, All, not in layout order.
    // Only buttons the box holds are collected, and then the box is rejected.
    const auto captions = [&](Buttons buttons) {
        QStringList texts;
        whenBoxShown([&](QMessageBox* box) {
            for (const char* name : {"Yes", "No", "OK", "Cancel", "All"})
                if (auto* b = box->findChild<QPushButton*>(name)) texts << b->text();
            box->reject();
        });
        boxes.show(MsgType::Confirmation, "x", buttons);
        return texts;
    };
    EXPECT_EQ(captions(Button::Yes | Button::No | Button::Cancel), QStringList({"&Oui", "&Non", "Annuler"}));
    // OK reads the same in French, and All keeps its English text with its mnemonic.
    EXPECT_EQ(captions(Button::OK | Button::All), QStringList({"OK", "&All"}));
    QCoreApplication::removeTranslator(&french);
    // Once the translator is removed, the texts are English again, so none is kept from the
    // earlier French boxes.
    EXPECT_EQ(captions(Button::Yes | Button::No), QStringList({"&Yes", "&No"}));
}

} // namespace
