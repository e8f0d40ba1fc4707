// Tests of the busy cursor: the registered cursor shown over the program and stepped on by its
// times, another part's cursor over it left alone, nesting, and the wait cursor without one.
#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "platform/cursors/screencursors.h"

using namespace cursors;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "screencursors_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

QImage frame(QRgb colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

AnimatedCursor threeSteps() {
    AnimatedCursor c;
    c.frames = {{frame(qRgb(255, 0, 0)), QPoint(1, 2)}, {frame(qRgb(0, 255, 0)), QPoint(3, 4)}};
    c.sequence = {0, 1, 1};
    c.stepsMs = {15, 15, 15};
    return c;
}

// The colour of the override cursor's picture; 0 when it has none.
QRgb shownColour() {
    const QCursor* c = QGuiApplication::overrideCursor();
    if (!c || c->shape() != Qt::BitmapCursor) return 0;
    return c->pixmap().toImage().pixel(0, 0);
}

class BusyCursorTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override {
        setScreenCursor(kBusyCursor, AnimatedCursor{});
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
};

TEST_F(BusyCursorTest, WithoutABusyCursorThePlatformsWaitCursor) {
    setScreenCursor(kBusyCursor, AnimatedCursor{});
    {
        BusyCursor busy;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_EQ(shownBusyStep(), -1);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, TheRegisteredCursorStepsOnWhileWorkRuns) {
    setScreenCursor(kBusyCursor, threeSteps());
    {
        BusyCursor busy;
        EXPECT_EQ(shownBusyStep(), 0);
        EXPECT_EQ(shownColour(), qRgb(255, 0, 0));
        EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 2));
        // Each step shows its frame; the steps go round.
        QSet<int> seen;
        QElapsedTimer clock;
        clock.start();
        while (seen.size() < 3 && clock.elapsed() < 5000) {
            QTest::qWait(5);
            const int step = shownBusyStep();
            seen.insert(step);
            EXPECT_EQ(shownColour(), step == 0 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) << step;
        }
        EXPECT_EQ(seen.size(), 3);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(shownBusyStep(), -1);
}

TEST_F(BusyCursorTest, NestedAndCoveredBusyTimes) {
    setScreenCursor(kBusyCursor, threeSteps());
    beginBusy();
    {
        BusyCursor inner;
        // A dialog puts the arrow over it: the steps go on underneath and leave the arrow.
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        QTest::qWait(60);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        QGuiApplication::restoreOverrideCursor();
        QTest::qWait(60);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    }
    // The outer busy time still shows the busy cursor, stepping on.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    endBusy();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    endBusy(); // one end too many changes nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, LoadingAFileRegistersItOrNothing) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(loadScreenCursor(kBusyCursor, dir.path() + "/hourglas.ani", error));
    EXPECT_TRUE(!screenCursor(kBusyCursor) || screenCursor(kBusyCursor)->isNull());
    QFile file(dir.path() + "/hourglas.ani");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(writeAni(threeSteps()));
    file.close();
    ASSERT_TRUE(loadScreenCursor(kBusyCursor, file.fileName(), error)) << error.toStdString();
    EXPECT_EQ(screenCursor(kBusyCursor)->sequence, (std::vector<int>{0, 1, 1}));
}

} // namespace
