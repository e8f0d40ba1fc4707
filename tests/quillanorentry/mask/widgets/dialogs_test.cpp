// The mask's dialogs: the existing-image dialog's answers, and the editor of waiting images with
// its factor dialog, duplicates, deletion and the reordering by drag and drop.
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/imaging/imageio.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/imagealreadyexists.h"

namespace {

QApplication& dialogsApp() {
    static int argc = 1;
    static char name[] = "maskdialogs_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// A PNG of one colour whose width tells the images apart.
void writeDialogPng(const QString& path, int width, QRgb colour = qRgb(90, 60, 30)) {
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(imaging::writeImageFile(path, image, imaging::IOParams{}).ok);
}

int imageWidthOf(const QString& path) {
    QImage image;
    imaging::IOParams params;
    imaging::readImageFile(path, image, params);
    return image.width();
}

QStringList names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(ImageAlreadyExists, EachWayOfLeavingGivesItsAnswer) {
    dialogsApp();
    QTemporaryDir dir;
    const QString existing = dir.filePath("T007.01.png");
    writeDialogPng(existing, 33);
    struct Case {
        const char* button; // null: closed without a button
        ExistingImageAnswer answer;
    };
    const Case cases[] = {{"IncrementImageButton", ExistingImageAnswer::Increment},
                          {"ReplaceImageButton", ExistingImageAnswer::Replace},
                          {"CancelButton", ExistingImageAnswer::Cancel},
                          {nullptr, ExistingImageAnswer::Cancel}};
    TImageAlreadyExists dialog;
    for (const Case& c : cases) {
        QString title;
        int shownWidth = 0;
        QTimer::singleShot(0, &dialog, [&] {
            title = dialog.windowTitle();
            shownWidth = dialog.ImageEnView1->image().width();
            if (c.button)
                dialog.findChild<QPushButton*>(c.button)->click();
            else
                dialog.close();
        });
        const ExistingImageAnswer answer =
            dialog.AskImageAlreadyExists("Image already Exists?" + existing, existing);
        EXPECT_EQ(answer, c.answer) << (c.button ? c.button : "close box");
        EXPECT_EQ(title, "Image already Exists?" + existing);
        EXPECT_EQ(shownWidth, 33);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(dialog.IncrementImageButton->text(), "Increment Image Number");
    EXPECT_EQ(dialog.ReplaceImageButton->text(), "Replace Image");
}

class WaitingEditor : public ::testing::Test {
protected:
    QTemporaryDir dir;
    dialogs::ScriptedMessages messages;
    std::unique_ptr<TEditImagesInTemp> editor;
    int refreshed = 0;

    void SetUp() override {
        dialogsApp();
        // Widths 11, 12, 13 tell the three images apart.
        writeDialogPng(dir.filePath("a.png"), 11);
        writeDialogPng(dir.filePath("b.png"), 12);
        writeDialogPng(dir.filePath("c.png"), 13);
        editor = std::make_unique<TEditImagesInTemp>(messages);
        editor->onTempChanged = [this] { ++refreshed; };
        editor->scanName = [] { return QStringLiteral("S"); };
        editor->setThumbnailCache(dir.filePath("thumbnails"));
        editor->resize(600, 400);
        editor->show();
        editor->Fill(dir.path());
        ASSERT_EQ(editor->ImageEnMView1->count(), 3);
    }
    std::vector<int> widths() const {
        std::vector<int> w;
        for (const TempImageEditor::Item& item : editor->editor()->items())
            w.push_back(imageWidthOf(item.file));
        return w;
    }
    void setFactor(const QString& text) {
        QTimer::singleShot(0, editor.get(), [this, text] {
            editor->DuplicationFactor1->Edit1->setText(text);
            editor->DuplicationFactor1->SaveFactor->click();
        });
        editor->findChild<QAction*>("Factor1")->trigger();
    }
};

TEST_F(WaitingEditor, ThePopUpMenuHasItsItems) {
    QStringList items;
    for (QAction* a : editor->PopupMenu1->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "=" + a->text());
    EXPECT_EQ(items, QStringList({"Factor1=Factor", "DuplicateInImageEnMView1=Duplicate",
                                  "DeleteInImageEnMView1=Delete", "-", "SelectAll1=SelectAll",
                                  "DeleteAll1=DeleteAll"}));
    EXPECT_EQ(editor->DuplicationFactor1->Edit1->text(), "02");
    EXPECT_EQ(editor->DuplicationFactor1->windowTitle(), "DuplicationFactor");
}

TEST_F(WaitingEditor, DuplicatesFollowTheirImageUnderTheEditorsNames) {
    editor->ImageEnMView1->setSelection({1});
    editor->findChild<QAction*>("DuplicateInImageEnMView1")->trigger();
    EXPECT_EQ(names(dir.path()).size(), 3) << "no factor yet, no copy";

    setFactor("3");
    editor->ImageEnMView1->setSelection({1});
    editor->findChild<QAction*>("DuplicateInImageEnMView1")->trigger();
    EXPECT_EQ(widths(), std::vector<int>({11, 12, 12, 12, 12, 13}));
    for (const char* name : {"ImageObjectS0002_01.png", "ImageObjectS0002_02.png", "ImageObjectS0002_03.png"})
        EXPECT_EQ(imageWidthOf(dir.filePath(name)), 12) << name;
    EXPECT_EQ(editor->ImageEnMView1->count(), 6);
    EXPECT_EQ(refreshed, 2);
}

TEST_F(WaitingEditor, AFactorThatIsNoWholeNumberIsReportedAndKeepsTheFactor) {
    setFactor("2");
    setFactor("zwei");
    EXPECT_EQ(editor->editor()->DuplicationFactor, 2);
    EXPECT_EQ(messages.texts(), QStringList("'zwei' is not a valid integer value"));
}

TEST_F(WaitingEditor, DeleteRemovesTheSelectedFilesAndRefreshesTheMask) {
    editor->ImageEnMView1->setSelection({0, 2});
    editor->findChild<QAction*>("DeleteInImageEnMView1")->trigger();
    EXPECT_EQ(names(dir.path()), QStringList("b.png"));
    EXPECT_EQ(editor->ImageEnMView1->count(), 1);
    EXPECT_EQ(refreshed, 1);
    editor->findChild<QAction*>("DeleteAll1")->trigger();
    EXPECT_TRUE(names(dir.path()).isEmpty());
    EXPECT_EQ(refreshed, 2);
}

TEST_F(WaitingEditor, DraggingShowsTheDropLineAndReordersAndResavesTheImages) {
    TImageEnMView* view = editor->ImageEnMView1;
    view->setSelection({2, 0}); // in this order
    const QRect second = view->cellRect(1);
    view->ImageEnView1DragOver(second.center());
    EXPECT_EQ(view->dropLine(), QLine(second.left() + 10, second.top(), second.right() - 10, second.top()));
    view->ImageEnView1DragOver(QPoint(-50, -50));
    EXPECT_TRUE(view->dropLine().isNull());

    view->ImageEnView1DragDrop(second.center());
    EXPECT_EQ(widths(), std::vector<int>({13, 11, 12}));
    EXPECT_TRUE(view->dropLine().isNull());
    view->ImageEnView1EndDrag();
    EXPECT_TRUE(view->mouseSelects());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->reordering(); }, 20000));
    EXPECT_EQ(names(dir.path()),
              QStringList({"ImageObjectS0001_00.png", "ImageObjectS0002_00.png", "ImageObjectS0003_00.png"}));
    EXPECT_EQ(imageWidthOf(dir.filePath("ImageObjectS0001_00.png")), 13);
    EXPECT_EQ(imageWidthOf(dir.filePath("ImageObjectS0002_00.png")), 11);
    EXPECT_EQ(imageWidthOf(dir.filePath("ImageObjectS0003_00.png")), 12);
    // The images now have other names: the mask lists them again.
    EXPECT_EQ(refreshed, 1);
}

// A reorder that the test holds at its start, so that what the window does meanwhile is seen.
class HeldReorder {
public:
    int runs = 0;
    TEditImagesInTemp::Reorderer reorderer() {
        return [this](const WaitingReorder& reorder, const std::function<void(int, int)>& progress) {
            ++runs;
            release_.get_future().wait();
            return ReorderWaitingImages(reorder, progress);
        };
    }
    void release() { release_.set_value(); }

private:
    std::promise<void> release_;
};

TEST_F(WaitingEditor, AReorderMovesTheFilesBesideTheWindowWhichPaintsAndRefusesWhatWouldDisturbIt) {
    HeldReorder held;
    editor->setReorderer(held.reorderer());
    int changes = 0;
    editor->onReorderingChanged = [&] { ++changes; };
    TImageEnMView* view = editor->ImageEnMView1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->picturesInViewShown(); }, 20000));
    view->setSelection({2});
    view->ImageEnView1DragDrop(view->cellRect(0).center());
    view->ImageEnView1EndDrag();

    EXPECT_TRUE(editor->reordering());
    EXPECT_EQ(changes, 1);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor";
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->ReorderProgress->isVisible(); }, 5000));
    // The window paints: every cell with its picture and name.
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixel(view->cellRect(0).center().x(), view->cellRect(0).top() + 5),
              QColor(90, 60, 30).rgb());
    // No second reorder, no move, duplication or deletion meanwhile; a new filling waits.
    view->setSelection({0});
    view->ImageEnView1DragDrop(view->cellRect(2).center());
    view->ImageEnView1EndDrag();
    setFactor("2");
    editor->ImageEnMView1->setSelection({0});
    editor->findChild<QAction*>("DuplicateInImageEnMView1")->trigger();
    editor->findChild<QAction*>("DeleteAll1")->trigger();
    EXPECT_FALSE(editor->findChild<QAction*>("DeleteInImageEnMView1")->isEnabled());
    editor->Fill(dir.path());
    EXPECT_EQ(names(dir.path()), QStringList({"a.png", "b.png", "c.png"}));
    EXPECT_EQ(widths(), std::vector<int>({13, 11, 12}));
    EXPECT_EQ(refreshed, 0);

    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->reordering(); }, 20000));
    EXPECT_EQ(held.runs, 1);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(editor->ReorderProgress->isVisible());
    EXPECT_EQ(names(dir.path()),
              QStringList({"ImageObjectS0001_00.png", "ImageObjectS0002_00.png", "ImageObjectS0003_00.png"}));
    EXPECT_EQ(widths(), std::vector<int>({13, 11, 12}));
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(messages.texts().isEmpty());
    // The filling asked for meanwhile came at the end: it shows the folder as it is now.
    EXPECT_EQ(view->count(), 3);
    EXPECT_TRUE(editor->findChild<QAction*>("DeleteInImageEnMView1")->isEnabled());
}

TEST_F(WaitingEditor, DroppingBehindTheLastImageMovesTheSelectionToTheEnd) {
    editor->ImageEnMView1->setSelection({0});
    editor->ImageEnMView1->ImageEnView1DragDrop(QPoint(590, 390));
    EXPECT_EQ(widths(), std::vector<int>({12, 13, 11}));
}

// The colour of the picture painted in a cell of the view.
QRgb shownColour(const TImageEnMView& view, int index) {
    const QRect cell = view.cellRect(index);
    const QPoint centre(cell.center().x(), cell.top() + TImageEnMView::kThumb / 2);
    return view.viewport()->grab().toImage().pixel(centre);
}

TEST(ManyWaitingImages, TheEditorListsEveryNameAtOnceAndPicturesComeAsTheirCellsComeIntoView) {
    dialogsApp();
    QTemporaryDir dir;
    constexpr int kImages = 60;
    const auto colourOf = [](int n) { return qRgb(n * 4, 255 - n * 4, (n * 37) % 256); };
    QStringList files;
    for (int n = 0; n < kImages; ++n) {
        const QString file = dir.filePath(QString("T001ImageObject%1_00.png").arg(n + 1, 4, 10, QChar('0')));
        writeDialogPng(file, 30 + n % 7, colourOf(n));
        files << file;
    }
    dialogs::ScriptedMessages messages;
    TEditImagesInTemp editor(messages);
    editor.setThumbnailCache(dir.filePath("thumbnails"));
    editor.resize(300, 320); // two columns, a few rows in view
    editor.show();
    editor.Fill(dir.path());
    TImageEnMView& view = *editor.ImageEnMView1;
    // Every name is there before a single picture has come.
    ASSERT_EQ(view.count(), kImages);
    QStringList listed;
    for (const TempImageEditor::Item& item : editor.editor()->items())
        listed << item.file;
    EXPECT_EQ(listed, files);
    for (int i = 0; i < kImages; ++i)
        ASSERT_FALSE(view.hasPicture(i)) << i;

    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesInViewShown(); }, 20000));
    EXPECT_TRUE(view.hasPicture(0));
    EXPECT_EQ(shownColour(view, 0), colourOf(0));
    // The end of the list lies far out of view: its pictures are not made.
    EXPECT_FALSE(view.hasPicture(kImages - 1));

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasPicture(kImages - 1); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.picturesInViewShown(); }, 20000));
    EXPECT_EQ(shownColour(view, kImages - 1), colourOf(kImages - 1));

    // A reorder renames the files: the pictures go with their images, none is made again.
    view.setSelection({kImages - 1});
    view.ImageEnView1DragDrop(view.cellRect(kImages - 2).center());
    view.ImageEnView1EndDrag();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.reordering(); }, 20000));
    EXPECT_TRUE(view.hasPicture(kImages - 2));
    EXPECT_EQ(shownColour(view, kImages - 2), colourOf(kImages - 1));
    EXPECT_EQ(shownColour(view, kImages - 1), colourOf(kImages - 2));
}
