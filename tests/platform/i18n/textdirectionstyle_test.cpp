// Tests of the style under which texts read in their control's direction: a window kept left to right
// in a right-to-left interface draws its captions and menus as it does in a left-to-right one, and a
// window that runs with the interface is drawn as the application's own style draws it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>

#include "platform/i18n/widgets/textdirectionstyle.h"

namespace {

QApplication& styleApp() {
    static int argc = 1;
    static char name[] = "textdirectionstyle_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// A small window with texts that end in signs, which a right-to-left paragraph moves to their front.
struct StyledWindow {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Merge..."));
    QLabel* label = new QLabel(QStringLiteral("Rotate L."));
    QMenu* menu = new QMenu(&window);

    explicit StyledWindow(Qt::LayoutDirection direction) {
        window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(button);
        column->addWidget(label);
        menu->addAction(QStringLiteral("Open..."));
        menu->addAction(QStringLiteral("Print Preview..."));
        window.resize(240, 90);
        window.show();
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
    }
    // The window and its open menu as drawn.
    std::vector<QImage> drawn() { return {window.grab().toImage(), menu->grab().toImage()}; }
};

std::vector<QImage> drawnIn(Qt::LayoutDirection application, Qt::LayoutDirection window) {
    QApplication::setLayoutDirection(application);
    StyledWindow w(window);
    std::vector<QImage> images = w.drawn();
    QApplication::setLayoutDirection(Qt::LeftToRight);
    return images;
}

TEST(TextDirectionStyle, AWindowKeptLeftToRightReadsAsInALeftToRightInterface) {
    styleApp();
    const QString base = QApplication::style()->name();
    i18n::installTextDirectionStyle();
    ASSERT_NE(qobject_cast<i18n::TextDirectionStyle*>(QApplication::style()), nullptr);
    i18n::installTextDirectionStyle(); // once is enough: no style over the style
    EXPECT_EQ(qobject_cast<i18n::TextDirectionStyle*>(QApplication::style())->baseStyle()->name(), base);

    const std::vector<QImage> kept = drawnIn(Qt::RightToLeft, Qt::LeftToRight);
    const std::vector<QImage> plain = drawnIn(Qt::LeftToRight, Qt::LeftToRight);
    ASSERT_EQ(kept.size(), plain.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], plain[i]) << (i == 0 ? "window" : "menu");
}

TEST(TextDirectionStyle, AWindowThatRunsWithTheInterfaceIsDrawnAsTheBaseStyleDrawsIt) {
    styleApp();
    i18n::installTextDirectionStyle();
    const std::vector<QImage> styled = drawnIn(Qt::RightToLeft, Qt::RightToLeft);
    QStyle* own = QStyleFactory::create(
        qobject_cast<i18n::TextDirectionStyle*>(QApplication::style())->baseStyle()->name());
    QApplication::setStyle(own);
    const std::vector<QImage> base = drawnIn(Qt::RightToLeft, Qt::RightToLeft);
    for (std::size_t i = 0; i < styled.size(); ++i)
        EXPECT_EQ(styled[i], base[i]) << (i == 0 ? "window" : "menu");
    // And the right-to-left drawing is not the left-to-right one.
    EXPECT_NE(styled[0], drawnIn(Qt::LeftToRight, Qt::LeftToRight)[0]);
}

// The part of a button's picture where its caption and icon are drawn: what differs from the same
// button without them.
QRect labelOf(const QImage& button, const QImage& bare) {
    QRect box;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            if (button.pixel(x, y) != bare.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// Right to left, a button's icon and caption stand together in its middle, as left to right.
TEST(TextDirectionStyle, ARightToLeftButtonKeepsItsCaptionBesideItsIcon) {
    styleApp();
    i18n::installTextDirectionStyle();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QPixmap icon(16, 16);
    icon.fill(Qt::darkGreen);
    QPushButton button(QIcon(icon), QStringLiteral("\u0646\u0639\u0645")); // "Yes"
    QPushButton bare;
    for (QPushButton* b : {&button, &bare}) {
        b->resize(200, 32);
        b->setAutoDefault(false);
    }
    const QRect label = labelOf(button.grab().toImage().convertToFormat(QImage::Format_RGB32),
                                bare.grab().toImage().convertToFormat(QImage::Format_RGB32));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ASSERT_FALSE(label.isEmpty());
    const int left = label.left(), right = button.width() - 1 - label.right();
    EXPECT_LE(std::abs(left - right), 8)
        << "caption and icon from " << left << " to " << right << " of the edges";
}

} // namespace
