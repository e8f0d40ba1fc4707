// The editor frame under the offscreen platform: opening, new images, saving, the close question,
// zoom, counting and Save As in Temp.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"

using namespace editor;

namespace {

// Creates the process-wide QApplication once. The static argc and argv outlive it as QApplication
// requires.
QApplication& paintShopApp() {
    static int argc = 1;
    static char name[] = "editor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Answers the editor's file questions from a script and records what they proposed.
class ScriptedEditorPrompts : public EditorPrompts {
public:
    // Save answers are consumed front first. An empty queue returns an empty name, which the frame
    // takes as Cancel.
    std::deque<QString> saveAnswers;
    // Each start name the frame offered in its save question, in order, so tests can check what
    // was proposed.
    QStringList proposed;
    QString saveFileName(QWidget*, const QString&, const QString& start, const QString&,
                         const QString&) override {
        proposed << start;
        if (saveAnswers.empty()) return {};
        QString a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    // Open and text questions always come back empty or false, as if cancelled.
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    bool askText(QWidget*, const QString&, const QString&, QString&) override { return false; }
};

QImage colour(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Each test gets a fresh frame over a temporary directory holding a 20 × 10 blue PNG at 300 dpi,
// with the frame's TempDir inside that directory. Members are built in declaration order: the app
// first, then messages and prompts, then frame, which holds references to both and is destroyed
// before them.
class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        // Editor is global state, for example LastZoom and OpenedFile; resetting it keeps one
        // test's values out of the next.
        Editor = EditorState{};
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("plate.png");
        imaging::IOParams p;
        p.dpiX = p.dpiY = 300;
        ASSERT_TRUE(imaging::writeImageFile(file, colour(20, 10, qRgb(0, 0, 255)), p));
        frame.environment().TempDir = dir.filePath("temp");
        QDir().mkpath(frame.environment().TempDir);
    }
    QImage fileImage(const QString& path) {
        QImage img;
        imaging::IOParams p;
        EXPECT_TRUE(imaging::readImageFile(path, img, p));
        return img;
    }
    QApplication& a = paintShopApp();
    QTemporaryDir dir;
    QString file;
    dialogs::ScriptedMessages messages;
    ScriptedEditorPrompts prompts;
    TPaintShopMainForm frame{messages, prompts};
};

} // namespace

// Image commands stay disabled until a window holds an image. After two opened windows, New names
// its file New3.png, gives a 300 × 300 image captioned "MDI Child" with nothing to undo, and Save
// As proposes that caption.
TEST_F(Frame, OpeningAndNewImages) {
    EXPECT_FALSE(frame.action("&Negative")->isEnabled());
    TMDIChild* opened = frame.OpenImageWindow(file, false);
    EXPECT_EQ(opened->caption(), file);
    EXPECT_EQ(opened->ImageEnVect1->image().size(), QSize(20, 10));
    EXPECT_EQ(opened->ImageEnVect1->ioParams().dpiX, 300);
    EXPECT_FALSE(opened->Changed);
    EXPECT_TRUE(frame.action("&Negative")->isEnabled());
    frame.OpenImageWindow(file, false);
    frame.action("&New")->trigger();
    EXPECT_EQ(Editor.OpenedFile, "New3.png");
    TMDIChild* fresh = frame.activeChild();
    EXPECT_EQ(fresh->caption(), "MDI Child");
    EXPECT_EQ(fresh->ImageEnVect1->image().size(), QSize(300, 300));
    EXPECT_FALSE(frame.action("&Undo")->isEnabled());
    frame.saveAs(false);
    EXPECT_EQ(prompts.proposed.value(0), "MDI Child");
}

// A file that doesn't exist still gets a window, with the default caption and a null image.
TEST_F(Frame, MissingFileOpensAnEmptyWindow) {
    TMDIChild* child = frame.OpenImageWindow(dir.filePath("none.png"), false);
    EXPECT_EQ(child->caption(), "MDI Child");
    EXPECT_TRUE(child->ImageEnVect1->image().isNull());
}

// A pipe under an image's name: the window stays empty and the user is told what the name holds; the
// editor neither waits for a writer nor takes it for a missing file.
TEST_F(Frame, APipeNamedLikeAnImageIsSaidToBeOne) {
    // mkfifo creates a FIFO with the image's name. Opening it must not block for a writer, and
    // exactly one error message must name it as a pipe.
    const QString pipe = dir.filePath("scan.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TMDIChild* child = frame.OpenImageWindow(pipe, false);
    EXPECT_TRUE(child->ImageEnVect1->image().isNull());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].type, dialogs::MsgType::Error);
    EXPECT_TRUE(messages.texts()[0].contains(pipe + ": it is a pipe")) << messages.texts()[0].toStdString();
}

// Negative turns blue (0, 0, 255) into (255, 255, 0) and marks the window changed. After a
// rotation (20 × 10 → 10 × 20), one Undo restores 20 × 10 and leaves Undo disabled.
TEST_F(Frame, CommandsChangeTheImageAndUndoTakesThemBack) {
    TMDIChild* child = frame.OpenImageWindow(file, false);
    frame.action("&Negative")->trigger();
    EXPECT_EQ(child->ImageEnVect1->image().pixel(0, 0), qRgb(255, 255, 0));
    EXPECT_TRUE(child->Changed);
    EXPECT_TRUE(frame.action("&Undo")->isEnabled());
    frame.action("Rotate right")->trigger();
    EXPECT_EQ(child->ImageEnVect1->image().size(), QSize(10, 20));
    frame.action("&Undo")->trigger();
    EXPECT_EQ(child->ImageEnVect1->image().size(), QSize(20, 10));
    EXPECT_FALSE(frame.action("&Undo")->isEnabled());
}

// Splitting into RGB channels adds three windows, four in all, and the active one is the blue
// channel. The first Save gets an empty answer, so the plate keeps its blue and all windows stay.
// The second writes the channel, whose blue is 0 after Negative, and that window closes, leaving
// three.
TEST_F(Frame, SaveInAChannelWindowNeverWritesOverTheOpenedFile) {
    frame.OpenImageWindow(file, false);
    frame.action("&Negative")->trigger();
    frame.action("Get RGB channels")->trigger();
    EXPECT_EQ(frame.children().size(), 4u);
    EXPECT_TRUE(frame.activeChild()->caption().endsWith(" Blue"));
    // The channel has no file: Save asks for one; Cancel writes nothing and keeps the editor.
    frame.action("Save")->trigger();
    EXPECT_EQ(prompts.proposed.value(0), frame.activeChild()->caption());
    EXPECT_EQ(fileImage(file).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(frame.children().size(), 4u);
    const QString channelFile = dir.filePath("blue.png");
    prompts.saveAnswers.push_back(channelFile);
    frame.action("Save")->trigger();
    EXPECT_EQ(qGray(fileImage(channelFile).pixel(0, 0)), 0);
    EXPECT_EQ(fileImage(file).pixel(0, 0), qRgb(0, 0, 255)); // the plate as it was opened
    EXPECT_EQ(frame.children().size(), 3u);
}

// The first window is reactivated before Negative and Save, so the active window, not the last
// opened one, decides which file is written.
TEST_F(Frame, SaveWritesTheActiveWindowsOwnFile) {
    const QString second = dir.filePath("second.png");
    ASSERT_TRUE(imaging::writeImageFile(second, colour(8, 8, qRgb(0, 255, 0)), imaging::IOParams{}));
    TMDIChild* first = frame.OpenImageWindow(file, false);
    frame.OpenImageWindow(second, false);
    frame.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    frame.action("&Negative")->trigger();
    frame.action("Save")->trigger();
    EXPECT_EQ(fileImage(file).pixel(0, 0), qRgb(255, 255, 0));
    EXPECT_EQ(fileImage(second).pixel(0, 0), qRgb(0, 255, 0)); // the last opened file is untouched
}

// Each row gives the close question's answer, whether the frame stays visible and whether the
// yellow negative reached the file.
TEST_F(Frame, CloseQuestionCancelNoAndYes) {
    struct Case {
        dialogs::Button answer;
        bool stays;
        bool written;
    } cases[] = {{dialogs::Button::Cancel, true, false},
                 {dialogs::Button::No, false, false},
                 {dialogs::Button::Yes, false, true}};
    for (const Case& c : cases) {
        // The plate is rewritten in blue and all windows are closed without asking, so every round
        // starts from the same file and an empty frame.
        ASSERT_TRUE(imaging::writeImageFile(file, colour(20, 10, qRgb(0, 0, 255)), imaging::IOParams{}));
        for (TMDIChild* ch : frame.children())
            ch->closeWithoutAsking();
        const size_t asked = messages.shown().size();
        frame.show();
        frame.OpenImageWindow(file, false);
        frame.close(); // nothing changed: nothing asked
        EXPECT_EQ(messages.shown().size(), asked);
        EXPECT_FALSE(frame.isVisible());
        frame.show();
        frame.OpenImageWindow(file, false);
        frame.action("&Negative")->trigger();
        messages.answer({c.answer});
        frame.close();
        ASSERT_EQ(messages.shown().size(), asked + 1);
        EXPECT_EQ(messages.texts().last(), "Save Changes to " + file + "?");
        EXPECT_EQ(frame.isVisible(), c.stays);
        EXPECT_EQ(fileImage(file).pixel(0, 0) == qRgb(255, 255, 0), c.written);
    }
    EXPECT_EQ(messages.unexpected(), 0);
}

// Corners (0, 0) and (4, 4) are both inclusive, so Crop leaves 5 × 5 in the same window and asks
// nothing.
TEST_F(Frame, InternalWindowNeverAsks) {
    TMDIChild* child = frame.OpenImageWindow(file, false);
    child->ImageEnVect1->selectRect(QPoint(0, 0), QPoint(4, 4));
    frame.action("Crop")->trigger();
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(child->ImageEnVect1->image().size(), QSize(5, 5));
    EXPECT_EQ(frame.children().size(), 1u);
}

// The track bar holds zoom × 10. Text that doesn't parse falls back to zoom 10, track 100. Track
// 1000 gives zoom 100, stored in LastZoom as well. After Fit the track is the rounded zoom × 10.
TEST_F(Frame, ZoomTextsAndTrackBar) {
    frame.OpenImageWindow(file, false);
    frame.applyZoomText("abc");
    EXPECT_DOUBLE_EQ(frame.activeChild()->ImageEnVect1->zoom(), 10.0);
    EXPECT_EQ(frame.zoomTrack()->value(), 100);
    frame.trackZoom(1000);
    EXPECT_DOUBLE_EQ(frame.activeChild()->ImageEnVect1->zoom(), 100.0);
    EXPECT_DOUBLE_EQ(Editor.LastZoom, 100.0);
    frame.applyZoomText("Fit");
    EXPECT_EQ(frame.zoomTrack()->value(),
              static_cast<int>(std::lround(frame.activeChild()->ImageEnVect1->zoom() * 10)));
}

TEST_F(Frame, CountingAndAngleSpin) {
    // A German default locale makes the angle use a decimal comma. It is set back to C below so
    // later steps and tests parse with a point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Steps go by 0.1 in the locale's format, "0,1" → "0,2". Text that doesn't parse stays as it
    // is, and exactly one message is shown.
    frame.spinAngle(false);
    EXPECT_EQ(frame.EditRotationAngle->text(), "0");
    frame.EditRotationAngle->setText("0,1");
    frame.spinAngle(true);
    EXPECT_EQ(frame.EditRotationAngle->text(), "0,2");
    frame.EditRotationAngle->setText("abc");
    frame.spinAngle(true);
    EXPECT_EQ(frame.EditRotationAngle->text(), "abc");
    EXPECT_EQ(messages.shown().size(), 1u);
    QLocale::setDefault(QLocale::c());
    // The first Count Items starts counting surface clicks, three here. The second resets the
    // counter to 0, and clicks after it no longer count.
    frame.action("Count Items")->trigger();
    for (int i = 0; i < 3; ++i)
        frame.surfaceClick();
    EXPECT_EQ(frame.Counter->text(), "3");
    frame.action("Count Items")->trigger();
    EXPECT_EQ(frame.Counter->text(), "0");
    frame.surfaceClick();
    EXPECT_EQ(frame.Counter->text(), "0");
}

// Temp already holds a 5 × 5 plate.png, so Save As in Temp proposes plate_2.png and the waiting
// file keeps its content.
TEST_F(Frame, SaveAsInTempWritesANewNameBesideWaitingImages) {
    const QString temp = frame.environment().TempDir;
    const QString waiting = temp + "/plate.png";
    ASSERT_TRUE(imaging::writeImageFile(waiting, colour(5, 5, qRgb(9, 9, 9)), imaging::IOParams{}));
    frame.OpenImageWindow(file, false);
    prompts.saveAnswers.push_back(temp + "/plate_2.png");
    frame.action("Save As in Temp")->trigger();
    EXPECT_EQ(prompts.proposed.value(0), temp + "/plate_2.png");
    EXPECT_EQ(fileImage(waiting).size(), QSize(5, 5));
    EXPECT_EQ(fileImage(temp + "/plate_2.png").size(), QSize(20, 10));
}

TEST_F(Frame, EditImageFileReturnsWhenTheEditorCloses) {
    // EditImageFile returns only once the editor closes. The zero-delay timer fires inside that
    // call's event processing, checks the editing state and triggers Exit, which lets the call
    // return.
    QTimer::singleShot(0, &frame, [this] {
        EXPECT_TRUE(frame.editing());
        frame.action("E&xit")->trigger();
    });
    frame.EditImageFile(nullptr, file, file);
    EXPECT_FALSE(frame.editing());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(frame.children().empty());
}

TEST_F(Frame, SaveScaleAndAddScaleThroughTheTools) {
    // Scale is global, so it is reset here and again at the end so other tests see none of this
    // scale.
    imaging::Scale = imaging::TScale{};
    frame.environment().AutoRotateScale = true;
    TMDIChild* child = frame.OpenImageWindow(file, false);
    QImage plate = colour(300, 200, qRgb(0, 0, 255));
    child->ImageEnVect1->setImage(plate);
    // Inclusive corners (0, 0) to (199, 39) select 200 × 40.
    child->ImageEnVect1->selectRect(QPoint(0, 0), QPoint(199, 39));
    const QString scaleFile = dir.filePath("ActualScale01.png");
    prompts.saveAnswers.push_back(scaleFile);
    // The clipboard is preset to a 5 × 5 image so the check below proves Save Scale replaced it
    // with the selection.
    QGuiApplication::clipboard()->setImage(colour(5, 5, qRgb(1, 2, 3)));
    frame.action("Save Scale")->trigger();
    // The scale went through the clipboard into the preview.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(200, 40));
    EXPECT_EQ(QGuiApplication::clipboard()->image().pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(imaging::Scale.Width, 200u);
    EXPECT_EQ(imaging::Scale.Height, 40u);
    // With AutoRotateScale set, a copy turned a quarter (40 × 200) is also written beside the
    // scale file under the _90° name.
    EXPECT_EQ(fileImage(dir.filePath(QString::fromUtf8("ActualScale01_90°.png"))).size(), QSize(40, 200));
    child->ImageEnVect1->deselect();
    frame.action("Add Scale")->trigger();
    // Without a selection, Add Scale grows the 300 × 200 image to 241 rows: the scale's 40 rows
    // plus one.
    EXPECT_EQ(child->ImageEnVect1->image().size(), QSize(300, 241));
    frame.action("Remove Scale")->trigger();
    EXPECT_TRUE(imaging::Scale.ScaleFile.isEmpty());
    imaging::Scale = imaging::TScale{};
}

// A long operation's reports move the progress bar, which stands at 0 again when it has ended.
TEST_F(Frame, ProgressBarFollowsALongOperation) {
    TMDIChild* child = frame.OpenImageWindow(file, false);
    // A large patterned image keeps each command long enough to report several progress steps.
    QImage big(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x + y) * 5) & 255));
    child->ImageEnVect1->setImage(big);
    for (const char* command : {"Edge detection", "Convert to BW", "&Rotate"}) {
        SCOPED_TRACE(command);
        // The angle is written with the current locale's decimal separator so the frame parses
        // 7.5.
        if (QString(command) == "&Rotate") frame.EditRotationAngle->setText(QLocale().toString(7.5));
        std::vector<int> values;
        // The lambda captures the loop-local vector by reference, so it is disconnected below
        // before that vector is destroyed and a fresh one is used for the next command.
        QObject::connect(frame.progressBar, &QProgressBar::valueChanged, &frame,
                         [&values](int v) { values.push_back(v); });
        if (QString(command) == "Convert to BW") {
            // Convert to BW opens its dialog; the zero-delay timer accepts it from inside that
            // dialog's event loop.
            QTimer::singleShot(0, [this] { frame.fConvBW->accept(); });
        }
        frame.action(command)->trigger();
        QObject::disconnect(frame.progressBar, &QProgressBar::valueChanged, &frame, nullptr);
        ASSERT_GE(values.size(), 3u);
        EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int v) { return v > 0 && v < 100; }));
        // Values must rise up to the last one, which drops back to 0 when the operation ends.
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end() - 1));
        EXPECT_EQ(values.back(), 0);
        EXPECT_EQ(frame.progressBar->value(), 0);
    }
}

TEST_F(Frame, PickColorTakesThePixelUnderThePressOnce) {
    TMDIChild* child = frame.OpenImageWindow(file, false);
    QImage img = colour(20, 10, qRgb(0, 0, 255));
    img.setPixel(2, 1, qRgb(10, 200, 30));
    child->ImageEnVect1->setImage(img);
    // Zoom 100 and scroll (0, 0) fix the view mapping, so bitmapToView gives the view point over
    // pixel (2, 1).
    child->ImageEnVect1->setZoom(100);
    child->ImageEnVect1->setScrollPosition(QPoint(0, 0));
    frame.pickColorBox->setChecked(true);
    const QPoint at = child->ImageEnVect1->bitmapToView(QPoint(2, 1));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(child->ImageEnVect1->viewport(), &press);
    // The picked colour is stored without its alpha byte, so the expected RGB is masked to 24
    // bits. One press also unticks the pick box.
    EXPECT_EQ(Editor.PickedColor, qRgb(10, 200, 30) & 0xFFFFFFu);
    EXPECT_FALSE(frame.pickColorBox->isChecked());
    // Color Fill with the inclusive selection (0, 0) to (1, 0) paints pixel (1, 0) in the picked
    // colour and leaves (2, 0) blue.
    child->ImageEnVect1->selectRect(QPoint(0, 0), QPoint(1, 0));
    frame.action("Color Fill")->trigger();
    EXPECT_EQ(child->ImageEnVect1->image().pixel(1, 0), qRgb(10, 200, 30));
    EXPECT_EQ(child->ImageEnVect1->image().pixel(2, 0), qRgb(0, 0, 255));
}

TEST_F(Frame, AboutOpensWhatTheProgramGives) {
    // About stays disabled until a handler is set, whether or not image windows exist, and each
    // trigger calls that handler once.
    EXPECT_FALSE(frame.action("&About")->isEnabled());
    int shown = 0;
    frame.setAboutHandler([&shown] { ++shown; });
    frame.OpenImageWindow(file, false); // the item does not depend on image windows
    ASSERT_TRUE(frame.action("&About")->isEnabled());
    frame.action("&About")->trigger();
    EXPECT_EQ(shown, 1);
}

// A hint's "|" parts its tip from its status line's text: no caption, tip or status line shows it.
// The tools keep their work under their short hints.
TEST_F(Frame, NoCaptionOrTipShowsTheBarOfAHint) {
    // Every action's text, tip and status tip and every button's text and tip are searched for
    // "|", and none may contain it.
    TMDIChild* child = frame.OpenImageWindow(file, false);
    QStringList shown;
    for (const QAction* a : frame.findChildren<QAction*>())
        for (const QString& t : {a->text(), a->toolTip(), a->statusTip()})
            if (t.contains(u'|')) shown << t;
    for (const QAbstractButton* b : frame.findChildren<QAbstractButton*>())
        for (const QString& t : {b->text(), b->toolTip()})
            if (t.contains(u'|')) shown << t;
    EXPECT_EQ(shown, QStringList());
    const struct {
        const char* caption;
        imageview::MouseInteract modes;
    } tools[] = {{"Magic Wand", imageview::miSelectMagicWand},
                 {"Hand", imageview::miScroll},
                 {"Zoom", imageview::miZoom | imageview::miScroll}};
    // Each tool's tip is its bare caption with an empty status tip, and triggering it sets the
    // view's mouse modes; Zoom also sets scrolling.
    for (const auto& t : tools) {
        SCOPED_TRACE(t.caption);
        QAction* tool = frame.action(t.caption);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->toolTip(), t.caption);
        EXPECT_EQ(tool->statusTip(), "");
        tool->trigger();
        EXPECT_EQ(child->ImageEnVect1->mouseInteract(), t.modes);
    }
}

// The File menu shows the commands it has; the items that carry none are not shown.
TEST_F(Frame, TheFileMenuShowsOnlyItemsWithACommand) {
    frame.OpenImageWindow(file, false);
    const QList<QAction*> menus = frame.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    QStringList items;
    // Only visible, non-separator items of the first menu count, and each of them must be enabled.
    for (const QAction* a : menus.first()->menu()->actions())
        if (!a->isSeparator() && a->isVisible()) items << a->text();
    EXPECT_EQ(items, QStringList({"&New", "&Open", "&Close", "Save &As...", "Save As in Temp",
                                  "Printer &setup", "Print Preview...", "&Print...", "E&xit"}));
    for (const QString& item : items)
        EXPECT_TRUE(frame.action(item)->isEnabled()) << item.toStdString();
}

// While an edge detection works on this thread, the frame goes on painting: its progress bar is
// drawn again at its steps, not once at the end.
TEST_F(Frame, TheFramePaintsWhileAnEdgeDetectionRuns) {
    // The frame is shown so paint events happen, and pending events are processed first so earlier
    // paints aren't counted.
    frame.show();
    TMDIChild* child = frame.OpenImageWindow(file, false);
    QImage page(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255));
    child->ImageEnVect1->setImage(page);
    QApplication::processEvents();
    struct PaintCount : QObject {
        int paints = 0;
        // Counts paint events on the progress bar; returning false lets each paint go through.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } count;
    frame.progressBar->installEventFilter(&count);
    frame.action("Edge detection")->trigger();
    frame.progressBar->removeEventFilter(&count);
    // At least 20 paints during one trigger show the bar was redrawn at its steps, not only once
    // at the end.
    EXPECT_GE(count.paints, 20);
    frame.hide();
}
