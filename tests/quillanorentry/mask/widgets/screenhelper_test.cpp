// The focused control's colouring: off by default, colours restored exactly, the two colours kept
// apart, and colour changes of a coloured control kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "quillanorentry/mask/widgets/screenhelper.h"

namespace {

QApplication& screenApp() {
    static int argc = 1;
    static char name[] = "screenhelper_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// A window with two fields, the second with colours of its own.
struct TwoFields {
    QWidget window;
    QLineEdit* plain = new QLineEdit(&window);
    QLineEdit* own = new QLineEdit(&window);
    TwoFields() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(plain);
        layout->addWidget(own);
        QPalette p = own->palette();
        p.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
        p.setColor(QPalette::Text, QColor(0xAB, 0xCD, 0xEF));
        own->setPalette(p);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
};

QColor base(const QWidget* w) {
    return w->palette().color(QPalette::Base);
}
QColor text(const QWidget* w) {
    return w->palette().color(QPalette::Text);
}

} // namespace

TEST(ScreenHelper, InactiveItNeverRecolours) {
    screenApp();
    TwoFields f;
    TScreenHelper helper;
    const QColor plainBase = base(f.plain);
    f.focus(f.plain);
    f.focus(f.own);
    EXPECT_EQ(base(f.plain), plainBase);
    EXPECT_EQ(base(f.own), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(helper.CurrentControl(), nullptr);
}

TEST(ScreenHelper, FocusMovesColourAndGivesEachControlItsOwnColoursBack) {
    screenApp();
    TwoFields f;
    TScreenHelper helper;
    const QColor plainBase = base(f.plain), plainText = text(f.plain);
    helper.SetFocusColor(QColor(0x00, 0x80, 0x00));
    helper.SetFocusFontColor(QColor(0xFF, 0x00, 0x00));
    f.focus(f.own);
    helper.SetActive(true);
    // The control that has the focus when it is switched on is coloured at once.
    EXPECT_EQ(helper.CurrentControl(), f.own);
    EXPECT_EQ(base(f.own), QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(text(f.own), QColor(0xFF, 0x00, 0x00));

    f.focus(f.plain);
    EXPECT_EQ(base(f.own), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(text(f.own), QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(base(f.plain), QColor(0x00, 0x80, 0x00));

    helper.SetActive(false);
    EXPECT_EQ(base(f.plain), plainBase);
    EXPECT_EQ(text(f.plain), plainText);
    EXPECT_FALSE(f.plain->testAttribute(Qt::WA_SetPalette) && f.plain->palette().resolveMask() != 0);
    // Off, focus changes colour nothing.
    f.focus(f.own);
    EXPECT_EQ(base(f.own), QColor(0x12, 0x34, 0x56));
}

TEST(ScreenHelper, TheTwoColoursNeverBecomeEqualAndStayWhileActive) {
    screenApp();
    TScreenHelper helper;
    EXPECT_EQ(helper.FocusColor(), QColor(0xFF, 0xFF, 0xE1));
    EXPECT_EQ(helper.FocusFontColor(), QColor(Qt::black));
    helper.SetFocusColor(QColor(Qt::black)); // the font colour
    EXPECT_EQ(helper.FocusColor(), QColor(0xFF, 0xFF, 0xE1));
    helper.SetFocusFontColor(QColor(0xFF, 0xFF, 0xE1)); // the background
    EXPECT_EQ(helper.FocusFontColor(), QColor(Qt::black));
    helper.SetActive(true);
    helper.SetFocusColor(QColor(Qt::green));
    EXPECT_EQ(helper.FocusColor(), QColor(0xFF, 0xFF, 0xE1));
    helper.SetActive(false);
    helper.SetFocusColor(QColor(Qt::green));
    EXPECT_EQ(helper.FocusColor(), QColor(Qt::green));
}

TEST(ScreenHelper, AColourChangeOfTheColouredControlIsWhatItGetsBack) {
    screenApp();
    TwoFields f;
    TScreenHelper helper;
    helper.SetActive(true);
    f.focus(f.plain);
    ASSERT_EQ(helper.CurrentControl(), f.plain);
    QPalette changed = f.plain->palette();
    changed.setColor(QPalette::Base, Qt::yellow);
    helper.SetOwnPalette(f.plain, changed);
    EXPECT_EQ(base(f.plain), helper.FocusColor()); // still coloured for the focus
    f.focus(f.own);
    EXPECT_EQ(base(f.plain), QColor(Qt::yellow));
}
