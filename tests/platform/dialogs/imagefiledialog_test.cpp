// Tests of the image file dialog: Qt's own dialog with the selected image and its size beside the
// list (also of the formats only the program's own decoders read), nothing shown for a file that is no
// image, and the open and save questions through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/dialogs/widgets/imagefiledialog.h"
#include "platform/imaging/imageio.h"

namespace {

QApplication& fileDialogApp() {
    static int argc = 1;
    static char name[] = "imagefiledialog_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

void writeImage(const QString& path, int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    ASSERT_TRUE(image.save(path, format));
}

// Runs answer on the dialog once it is shown modally.
void whenDialogShown(std::function<void(dialogs::ImageFileDialog*)> answer) {
    QTimer::singleShot(0, [answer] {
        auto* d = qobject_cast<dialogs::ImageFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        answer(d);
    });
}

class ImageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        fileDialogApp();
        ASSERT_TRUE(dir.isValid());
        writeImage(dir.filePath("wide.png"), 300, 150, "PNG");
        writeImage(dir.filePath("scan.jpg"), 2400, 3300, "JPEG");
        writeImage(dir.filePath("tiny.bmp"), 5, 7, "BMP");
        // Formats that Qt's own readers do not read, but the program does.
        QImage plate(320, 160, QImage::Format_RGB32);
        plate.fill(qRgb(40, 40, 200));
        ASSERT_TRUE(imaging::writeImageFile(dir.filePath("plate.pcx"), plate, imaging::IOParams{}).ok);
        ASSERT_TRUE(imaging::writeImageFile(dir.filePath("plate.jp2"),
                                            plate.transformed(QTransform().rotate(90)), imaging::IOParams{})
                        .ok);
        QFile text(dir.filePath("notes.png"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("no image here");
    }
    QTemporaryDir dir;
};

TEST_F(ImageDialog, TheSelectedImageIsShownBesideTheList) {
    dialogs::ImageFileDialog d(nullptr, "Open", dir.path(), "Images (*.png *.jpg *.bmp *.pcx *.jp2)");
    EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
    d.show();
    QWidget* pane = d.findChild<QWidget*>("ImagePreview");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    const struct {
        const char* file;
        QSize shown;
        const char* text;
    } cases[] = {
        {"wide.png", {200, 100}, "300 x 150"},
        {"scan.jpg", {145, 200}, "2400 x 3300"}, // a large scan, brought down
        {"tiny.bmp", {5, 7}, "5 x 7"},           // a small one never enlarged
        {"plate.pcx", {200, 100}, "320 x 160"},
        {"plate.jp2", {100, 200}, "160 x 320"},
        {"notes.png", {0, 0}, ""}, // no image: nothing shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        d.selectFile(dir.filePath(c.file));
        // The list fills in the background; the selection follows once the folder is read.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return d.previewImage().size() == c.shown && d.previewText() == c.text; }, 5000));
        EXPECT_EQ(d.previewImage().size(), c.shown);
        EXPECT_EQ(d.previewText(), QString(c.text));
        EXPECT_EQ(d.findChild<QLabel*>("PreviewPicture")->pixmap().isNull(), c.shown.isEmpty());
    }
    // The list beside it has room for its columns, and the dialog fits a 1280 x 800 screen.
    QWidget* list = d.findChild<QWidget*>("treeView");
    if (!list || !list->isVisible()) list = d.findChild<QWidget*>("listView");
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->width(), 2 * pane->width()) << list->width();
    EXPECT_LE(d.width(), 1264);
    EXPECT_LE(d.height(), 760);
}

TEST_F(ImageDialog, OpenAndSaveQuestions) {
    whenDialogShown([this](dialogs::ImageFileDialog* d) {
        d->selectFile(dir.filePath("wide.png"));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(dialogs::openImageFiles(nullptr, "Open", dir.path(), "Images (*.png)", false),
              QStringList{dir.filePath("wide.png")});

    whenDialogShown([](dialogs::ImageFileDialog* d) { d->reject(); });
    EXPECT_TRUE(dialogs::openImageFiles(nullptr, "Open", dir.path(), "Images (*.png)", true).isEmpty());

    // The proposed name is taken; the default suffix completes a name typed without one.
    whenDialogShown([](dialogs::ImageFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(dialogs::saveImageFile(nullptr, "Save Scale", dir.filePath("ActualScale01.png"), "PNG (*.png)",
                                     "png"),
              dir.filePath("ActualScale01.png"));
    whenDialogShown([this](dialogs::ImageFileDialog* d) {
        d->selectFile(dir.filePath("bar"));
        static_cast<QDialog*>(d)->accept();
    });
    EXPECT_EQ(dialogs::saveImageFile(nullptr, "Save Scale", dir.path(), "PNG (*.png)", "png"),
              dir.filePath("bar.png"));
}

} // namespace
