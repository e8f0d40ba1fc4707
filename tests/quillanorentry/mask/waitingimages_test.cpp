// Tests of the waiting images: the list's order and what it leaves out, the companions shown, the
// folder cleared, and the editor's duplicate, delete and reorder on real files.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>

#include "mask_fixture.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/waitingimages.h"

using namespace masktest;

namespace {

class FakeWaitingViews : public MaskImageViews {
public:
    QStringList shown, objectLabels, complexLabels;
    int clears = 0;
    void ShowMaskImage(const QString& p) override { shown << p; }
    void ShowObjectLabel(const QString& p) override { objectLabels << p; }
    void ShowComplexLabel(const QString& p) override { complexLabels << p; }
    void ClearImageViews() override { ++clears; }
};

// A PNG whose one pixel tells it apart.
void writeWaitingPng(const QString& file, QRgb colour) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(colour);
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(img.save(file, "PNG"));
}
QRgb waitingColourOf(const QString& file) {
    const QImage img(file);
    return img.isNull() ? 0 : img.pixel(0, 0);
}
QStringList namesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class WaitingImagesTest : public MaskTest {
protected:
    FakeWaitingViews views;
    QString temp;
    void SetUp() override {
        MaskTest::SetUp();
        temp = path("temp/");
        store.settings.TempDir = temp;
        QDir().mkpath(temp);
    }
};

TEST_F(WaitingImagesTest, ListIsByNameWithoutCaseAndLeavesOutFilesThatAreNoImages) {
    writeWaitingPng(temp + "fig2.png", 0xff000002);
    writeWaitingPng(temp + "Fig1.png", 0xff000001);
    writeWaitingPng(temp + "fig3.PNG", 0xff000003);
    touch(temp + "notanimage.png", "just text");
    touch(temp + "label.tif");
    int count = 0;
    ASSERT_TRUE(tmask.CountTempImages(count, views));
    EXPECT_EQ(count, 4); // the text file is counted ...
    ASSERT_TRUE(tmask.UpdateTemp(views));
    // ... but never listed, and stays in the folder.
    EXPECT_EQ(tmask.TempImageFiles, (QStringList{temp + "Fig1.png", temp + "fig2.png", temp + "fig3.PNG"}));
    EXPECT_EQ(tmask.TempImageTimes.size(), 3);
    EXPECT_TRUE(QFileInfo::exists(temp + "notanimage.png"));
    EXPECT_EQ(views.shown, QStringList{temp + "Fig1.png"});
    EXPECT_TRUE(views.objectLabels.isEmpty()); // label.tif is no companion of Fig1.png
    EXPECT_TRUE(tmask.controls["SaveButton"].enabled);
    // A folder that grew after it was counted never overruns the list.
    EXPECT_EQ(ListLoadableTempImages(temp, 2).size(), 2u);
}

TEST_F(WaitingImagesTest, HundredsOfWaitingImagesAreListedByNameWhateverTheirCaseAndOrderOfWriting) {
    // Written last to first, every third name in capitals, a text file, a JPEG and a label among them.
    QStringList expected;
    for (int n = 200; n >= 1; --n) {
        QString name = QString("t001imageobject%1_00.png").arg(n, 4, 10, QChar('0'));
        if (n % 3 == 0) name = name.toUpper();
        writeWaitingPng(temp + name, 0xff000000u + QRgb(n));
        expected.prepend(temp + name);
    }
    touch(temp + "T001ImageObject0150_01.png", "no picture");
    touch(temp + "T001ImageObject0150_00.tif");
    // A JPEG under a PNG's name loads as any other picture.
    QImage jpeg(8, 8, QImage::Format_RGB32);
    jpeg.fill(Qt::gray);
    ASSERT_TRUE(jpeg.save(temp + "t001imageobject0100_01.png", "JPEG"));
    expected.insert(100, temp + "t001imageobject0100_01.png");
    ASSERT_TRUE(tmask.LoadTempImagesIntoMask(views));
    EXPECT_EQ(tmask.TempImageCount, 202);
    EXPECT_EQ(tmask.TempImageFiles, expected);
    EXPECT_EQ(tmask.TempImageTimes.size(), 201);
    EXPECT_EQ(views.shown, QStringList{expected.first()});
}

TEST_F(WaitingImagesTest, AWaitingImageWhosePixelsDoNotDecodeIsPassedOverWhenItComesFirst) {
    // Whole headers, cut-off pixels: what a write broken off leaves.
    const auto writeCutOff = [&](const QString& file) {
        QImage noise(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noise.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * y) % 256, (x + y * 53) % 256));
        ASSERT_TRUE(noise.save(file, "PNG"));
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() / 2));
    };
    writeCutOff(temp + "a.png");
    writeWaitingPng(temp + "b.png", 0xff00000b);
    writeCutOff(temp + "c.png");
    ASSERT_TRUE(tmask.UpdateTemp(views));
    EXPECT_EQ(tmask.TempImageFiles.first(), temp + "b.png");
    EXPECT_EQ(views.shown, QStringList{temp + "b.png"});
    EXPECT_TRUE(QFileInfo::exists(temp + "a.png"));
    // b.png taken by a Save: the next in line does not decode either, and none is left to show.
    ASSERT_TRUE(QFile::remove(temp + "b.png"));
    EXPECT_FALSE(tmask.UpdateTemp(views));
    EXPECT_EQ(views.shown, QStringList{temp + "b.png"});
    ASSERT_EQ(dialogsShown.shown().size(), 1u);
    EXPECT_EQ(dialogsShown.shown()[0].text, "No picture exists in PSP temp Directory!!!!");
}

TEST_F(WaitingImagesTest, EmptyFolderOrOnlyBrokenImagesDisableSaveAndReportInNormalListing) {
    EXPECT_FALSE(tmask.UpdateTemp(views));
    EXPECT_FALSE(tmask.controls["SaveButton"].enabled);
    EXPECT_EQ(views.clears, 1);
    EXPECT_TRUE(dialogsShown.shown().empty()); // nothing counted: no listing, no message

    touch(temp + "broken.png", "not a png");
    EXPECT_FALSE(tmask.UpdateTemp(views));
    ASSERT_EQ(dialogsShown.shown().size(), 1u);
    EXPECT_EQ(dialogsShown.shown()[0].text, "No picture exists in PSP temp Directory!!!!");
    // The refresh after a Save ("Show") reports nothing and, outside clone and replace, says false.
    EXPECT_FALSE(tmask.LoadTempImagesIntoMask(views));
    EXPECT_EQ(dialogsShown.shown().size(), 1u);
}

TEST_F(WaitingImagesTest, CompanionsShownOnlyInAutomaticWorkMode) {
    const QString image = temp + "T007ImageObject0003.png";
    writeWaitingPng(image, 0xff112233);
    touch(temp + "T007ImageObject0003.tif");
    touch(temp + "T007.gif"); // without "ImageObject" and the object number
    EXPECT_EQ(ComplexLabelOf(image), temp + "T007.gif");
    EXPECT_EQ(ComplexLabelOf(temp + "fig.png"), QString());

    store.settings.WorkMode = wmManual;
    tmask.ShowTempImage(image, views);
    EXPECT_TRUE(views.objectLabels.isEmpty());
    store.settings.WorkMode = wmAutomatic;
    tmask.ShowTempImage(image, views);
    EXPECT_EQ(views.objectLabels, QStringList{temp + "T007ImageObject0003.tif"});
    EXPECT_EQ(views.complexLabels, QStringList{temp + "T007.gif"});
    EXPECT_EQ((tmask.StatusTexts[{1, 1}]), image);

    tmask.ShowTempImage(temp + "gone.png", views);
    EXPECT_FALSE(tmask.controls["SaveButton"].enabled);
}

TEST_F(WaitingImagesTest, LoadingWithoutImagesInCloneModeGoesBackToTheWritePosition) {
    tmask.CloneMode = true;
    tmask.WritePosition = 4;
    store.xls.RecordPosition = 9;
    EXPECT_TRUE(tmask.LoadTempImagesIntoMask(views));
    EXPECT_EQ(store.xls.RecordPosition, 4u);
}

TEST_F(WaitingImagesTest, ClearTempDeletesImagesAndLabelsOfTheFolderAndOfTextsOnly) {
    writeWaitingPng(temp + "a.png", 0xff000001);
    touch(temp + "a.tif");
    touch(temp + "a.gif");
    touch(temp + "Texts/t.png");
    touch(temp + "Texts/t.gif");
    touch(temp + "Texts/t.tif");
    touch(temp + "keep.txt");
    // No other subfolder holds waiting images: the FlatAdmin layout's images, the scales and
    // whatever else lies below stay.
    touch(temp + "sub/deep.png");
    touch(temp + "sub/deeper/x.tif");
    touch(temp + "Flat/Q/T007.01.gif");
    touch(temp + "Scale/ActualScale01.png");
    tmask.ToggleEditImageGroup(true);
    EXPECT_TRUE(tmask.ClearTempButton1Click(views));
    EXPECT_EQ(namesIn(temp), QStringList{"keep.txt"});
    EXPECT_TRUE(namesIn(temp + "Texts").isEmpty());
    EXPECT_TRUE(QFileInfo::exists(temp + "sub/deep.png"));
    EXPECT_TRUE(QFileInfo::exists(temp + "sub/deeper/x.tif"));
    EXPECT_TRUE(QFileInfo::exists(temp + "Flat/Q/T007.01.gif"));
    EXPECT_TRUE(QFileInfo::exists(temp + "Scale/ActualScale01.png"));
    EXPECT_FALSE(tmask.EditImageGroupEnabled);
    // An empty folder changes nothing and clears the views again.
    EXPECT_TRUE(tmask.ClearTempButton1Click(views));
    EXPECT_EQ(views.clears, 2);
}

// A file whose name is no text (here Latin-1 bytes, as an older system writes them) was never
// listed, saved or cleared: it gets a readable name, and its label goes with it. One that cannot
// get one is told once, and Clear Temp names it.
TEST_F(WaitingImagesTest, AWaitingImageWhoseNameIsNoTextIsListedUnderAReadableName) {
    const auto rawPath = [&](const QByteArray& name) { return QFile::encodeName(temp) + name; };
    const auto writeRaw = [&](const QByteArray& name, const QByteArray& content) {
        const int fd = ::open(rawPath(name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    };
    writeWaitingPng(temp + "x.png", 0xff0000e4);
    QFile png(temp + "x.png");
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray picture = png.readAll();
    png.close();
    QFile::remove(temp + "x.png");
    writeRaw("Fibel\xe4.png", picture);
    writeRaw("Fibel\xe4.tif", "label");
    const QByteArray tooLong = QByteArray(246, '\xe4') + ".png"; // 250 bytes; twice as long as text
    writeRaw(tooLong, picture);

    store.settings.WorkMode = wmAutomatic;
    ASSERT_TRUE(tmask.LoadTempImagesIntoMask(views));
    EXPECT_EQ(tmask.TempImageFiles, QStringList{temp + QString::fromUtf8("Fibel\u00e4.png")});
    EXPECT_EQ(waitingColourOf(tmask.TempImageFiles.value(0)), 0xff0000e4u);
    EXPECT_EQ(views.objectLabels, QStringList{temp + QString::fromUtf8("Fibel\u00e4.tif")});
    ASSERT_EQ(dialogsShown.texts().size(), 1);
    EXPECT_TRUE(dialogsShown.texts()[0].contains("not valid text")) << dialogsShown.texts()[0].toStdString();
    EXPECT_TRUE(dialogsShown.texts()[0].contains(files::errorText(ENAMETOOLONG)));
    // Told once, not at every refresh.
    ASSERT_TRUE(tmask.LoadTempImagesIntoMask(views));
    EXPECT_EQ(dialogsShown.texts().size(), 1);

    EXPECT_FALSE(tmask.ClearTempButton1Click(views));
    // Only the one whose name could not be made readable stays (no listing by name shows it).
    EXPECT_TRUE(namesIn(temp).isEmpty());
    EXPECT_FALSE(QFile::exists(temp + QString::fromUtf8("Fibel\u00e4.png")));
    EXPECT_FALSE(QFile::exists(temp + QString::fromUtf8("Fibel\u00e4.tif")));
    ASSERT_EQ(dialogsShown.texts().size(), 2);
    EXPECT_TRUE(
        dialogsShown.texts()[1].startsWith("These files of the temporary folder could not be deleted"));
    struct stat st {};
    EXPECT_EQ(::lstat(rawPath(tooLong).constData(), &st), 0);
    ::unlink(rawPath(tooLong).constData()); // the temporary folder's cleanup goes by name
}

// "Texts" as a link leads out of the temporary folder: nothing there is deleted.
TEST_F(WaitingImagesTest, ClearTempFollowsNoLinkInPlaceOfTexts) {
    touch(path("elsewhere/mine.png"));
    ASSERT_TRUE(QFile::link(path("elsewhere"), temp + "Texts"));
    touch(temp + "a.png");
    EXPECT_TRUE(tmask.ClearTempButton1Click(views));
    EXPECT_TRUE(QFileInfo::exists(path("elsewhere/mine.png")));
    EXPECT_FALSE(QFileInfo::exists(temp + "a.png"));
}

TEST_F(WaitingImagesTest, DuplicateWritesFactorCopiesRightAfterTheImage) {
    writeWaitingPng(temp + "a.png", 0xff0000aa);
    writeWaitingPng(temp + "b.png", 0xff0000bb);
    TempImageEditor editor(temp);
    editor.Fill();
    ASSERT_EQ(editor.items().size(), 2u);
    // Before any factor was entered a duplication makes no copy.
    EXPECT_TRUE(editor.Duplicate({1}, "S"));
    EXPECT_EQ(editor.items().size(), 2u);

    EXPECT_FALSE(editor.SetFactor("x3"));
    EXPECT_EQ(editor.DuplicationFactor, 0);
    ASSERT_TRUE(editor.SetFactor("03"));
    ASSERT_TRUE(editor.Duplicate({1}, "S"));
    ASSERT_EQ(editor.items().size(), 5u);
    for (int k = 1; k <= 3; ++k) {
        const QString name = temp + QString("ImageObjectS0002_0%1.png").arg(k);
        EXPECT_EQ(editor.items()[std::size_t(1 + k)].file, name);
        EXPECT_EQ(waitingColourOf(name), 0xff0000bbu) << name.toStdString();
    }
    EXPECT_EQ(editor.items()[0].file, temp + "a.png");
}

TEST_F(WaitingImagesTest, ReorderResavesEveryImageUnderItsNewPositionAndLeavesNoOldFile) {
    writeWaitingPng(temp + "a.png", 0xff00000a);
    writeWaitingPng(temp + "b.png", 0xff00000b);
    writeWaitingPng(temp + "c.png", 0xff00000c);
    touch(temp + "a.tif", "label of a");
    touch(temp + "T007.gif", "complex label");
    TempImageEditor editor(temp);
    editor.Fill();
    ASSERT_EQ(editor.items().size(), 3u); // the label companions are no waiting images
    // c and then a dropped in front of b (index 1), in selection order.
    editor.Move({2, 0}, 1);
    ASSERT_TRUE(editor.SaveInOrder("S"));
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0001_00.png"), 0xff00000cu);
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0002_00.png"), 0xff00000au);
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0003_00.png"), 0xff00000bu);
    // One image, one file: the old names are gone, and a's label went with it.
    EXPECT_EQ(namesIn(temp), (QStringList{"ImageObjectS0001_00.png", "ImageObjectS0002_00.png",
                                          "ImageObjectS0002_00.tif", "ImageObjectS0003_00.png", "T007.gif"}));
    EXPECT_EQ(contentOf(temp + "ImageObjectS0002_00.tif"), "label of a");
    int count = 0;
    ASSERT_TRUE(tmask.CountTempImages(count, views));
    EXPECT_EQ(count, 3);

    // Re-saving after another reorder overwrites names that the images held before: each is read
    // before its old name is written over, so none is lost.
    editor.Move({2}, 0);
    ASSERT_TRUE(editor.SaveInOrder("S"));
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0001_00.png"), 0xff00000bu);
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0002_00.png"), 0xff00000cu);
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0003_00.png"), 0xff00000au);
    // Dropped past the end: to the end.
    editor.Move({0}, 99);
    EXPECT_EQ(waitingColourOf(editor.items().back().file), 0xff00000bu);
}

TEST_F(WaitingImagesTest, AReorderGivesEachImageItsOwnLabelOrNone) {
    // Already under the editor's names: each new name is the old name of another image.
    for (int n = 1; n <= 12; ++n) {
        const QString stem = temp + QString("ImageObjectS%1_00").arg(n, 4, 10, QChar('0'));
        writeWaitingPng(stem + ".png", 0xff000000u + QRgb(n));
        if (n % 2 == 1) touch(stem + ".tif", "label " + QByteArray::number(n));
    }
    TempImageEditor editor(temp);
    editor.Fill();
    ASSERT_EQ(editor.items().size(), 12u);
    editor.Move({11, 1}, 0); // 12 and 2, neither with a label, to the front
    ASSERT_TRUE(editor.SaveInOrder("S"));
    const int order[] = {12, 2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 12; ++i) {
        const QString stem = temp + QString("ImageObjectS%1_00").arg(i + 1, 4, 10, QChar('0'));
        const int was = order[i];
        EXPECT_EQ(waitingColourOf(stem + ".png"), 0xff000000u + QRgb(was)) << i;
        if (was % 2 == 1)
            EXPECT_EQ(contentOf(stem + ".tif"), "label " + QByteArray::number(was)) << i;
        else
            EXPECT_FALSE(QFileInfo::exists(stem + ".tif")) << i << ": another image's label";
    }
    EXPECT_EQ(namesIn(temp).size(), 12u + 6u);
}

TEST_F(WaitingImagesTest, AReorderWritesNoImageBackThatASaveTookMeanwhile) {
    writeWaitingPng(temp + "a.png", 0xff00000a);
    writeWaitingPng(temp + "b.png", 0xff00000b);
    writeWaitingPng(temp + "c.png", 0xff00000c);
    TempImageEditor editor(temp);
    editor.Fill();
    ASSERT_TRUE(QFile::remove(temp + "a.png")); // moved to its record by a Save
    editor.Move({2}, 0);
    QStringList from;
    ASSERT_TRUE(editor.SaveInOrder("S", &from));
    EXPECT_EQ(from, (QStringList{temp + "c.png", temp + "b.png"}));
    EXPECT_EQ(namesIn(temp), (QStringList{"ImageObjectS0001_00.png", "ImageObjectS0002_00.png"}));
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0001_00.png"), 0xff00000cu);
    EXPECT_EQ(waitingColourOf(temp + "ImageObjectS0002_00.png"), 0xff00000bu);
}

TEST_F(WaitingImagesTest, AReorderOfAMixedFolderMovesEachImagesBytesAndLabelToItsNewName) {
    const auto stem = [&](int position) {
        return temp + QString("ImageObjectS%1_00").arg(position, 4, 10, QChar('0'));
    };
    writeWaitingPng(stem(1) + ".png", 0xff000001);
    touch(stem(1) + ".tif", "label 1");
    writeWaitingPng(stem(2) + ".png", 0xff000002);
    writeWaitingPng(stem(3) + ".png", 0xff000003);
    touch(stem(3) + ".tif", "label 3");
    writeWaitingPng(temp + "b.png", 0xff00000b);
    touch(temp + "b.tif", "label b");
    QImage grey(8, 8, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    ASSERT_TRUE(grey.save(temp + "c.png", "JPEG")); // a JPEG under a PNG's name
    writeWaitingPng(path("elsewhere/d.png"), 0xff00000d);
    ASSERT_TRUE(QFile::link(path("elsewhere/d.png"), temp + "d.png"));
    touch(stem(5) + ".tif", "label of an image a Save took");
    touch(temp + "T007.gif", "complex label");
    touch(temp + "notanimage.png", "text");
    QHash<QString, QByteArray> bytes;
    for (const QString& name : namesIn(temp))
        bytes[name] = contentOf(temp + name);
    const QByteArray outside = contentOf(path("elsewhere/d.png"));
    const QImage jpegPicture(temp + "c.png");

    TempImageEditor editor(temp);
    editor.Fill();
    ASSERT_EQ(editor.items().size(), 6u); // b c d 0001 0002 0003
    // 0002 and 0001 swap their names, 0003 keeps its own, the rest follow.
    editor.Move({4, 3, 5}, 0);
    QStringList from;
    ASSERT_TRUE(editor.SaveInOrder("S", &from));
    EXPECT_EQ(from, (QStringList{stem(2) + ".png", stem(1) + ".png", stem(3) + ".png", temp + "b.png",
                                 temp + "c.png", temp + "d.png"}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(editor.items()[std::size_t(i)].file, stem(i + 1) + ".png");

    // A PNG keeps its bytes, a label goes with its image, an image without one gets none (not the
    // label its new name had, nor a label of another image that lay there).
    EXPECT_EQ(contentOf(stem(1) + ".png"), bytes["ImageObjectS0002_00.png"]);
    EXPECT_EQ(contentOf(stem(2) + ".png"), bytes["ImageObjectS0001_00.png"]);
    EXPECT_EQ(contentOf(stem(2) + ".tif"), "label 1");
    EXPECT_EQ(contentOf(stem(3) + ".png"), bytes["ImageObjectS0003_00.png"]);
    EXPECT_EQ(contentOf(stem(3) + ".tif"), "label 3");
    EXPECT_EQ(contentOf(stem(4) + ".png"), bytes["b.png"]);
    EXPECT_EQ(contentOf(stem(4) + ".tif"), "label b");
    // The JPEG is written as a PNG of its picture; the link as the file it points to, left as it was.
    const QByteArray converted = contentOf(stem(5) + ".png");
    EXPECT_TRUE(converted.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(converted).convertToFormat(QImage::Format_RGB32),
              jpegPicture.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(QFileInfo(stem(6) + ".png").isSymLink());
    EXPECT_EQ(contentOf(stem(6) + ".png"), outside);
    EXPECT_EQ(contentOf(path("elsewhere/d.png")), outside);
    // Nothing else is left: no old name, no name moved aside, no temporary file.
    EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"ImageObjectS0001_00.png", "ImageObjectS0002_00.png", "ImageObjectS0002_00.tif",
                           "ImageObjectS0003_00.png", "ImageObjectS0003_00.tif", "ImageObjectS0004_00.png",
                           "ImageObjectS0004_00.tif", "ImageObjectS0005_00.png", "ImageObjectS0006_00.png",
                           "T007.gif", "notanimage.png"}));
    EXPECT_EQ(contentOf(temp + "notanimage.png"), "text");
    EXPECT_EQ(contentOf(temp + "T007.gif"), "complex label");
}

// Six images under the editor's names, the odd ones with a label; the last dragged in front of the
// first, so that each is to take the name of the one after it. What stops the reorder midway
// leaves every image waiting under a name with its own label (or none), writes over nothing, and
// the editor holds each image by the file it lies in; a second reorder once the way is clear ends it.
TEST_F(WaitingImagesTest, AReorderStoppedMidwayLeavesEveryImageWaitingWithItsOwnLabel) {
    const auto stem = [&](int position) {
        return temp + QString("ImageObjectS%1_00").arg(position, 4, 10, QChar('0'));
    };
    const auto colour = [](int n) { return 0xff000000u + QRgb(n); };
    const auto label = [](int n) { return "label " + QByteArray::number(n); };
    struct Case {
        const char* what;
        int after; // images placed before it strikes (-1: once planned, before the reorder runs)
        std::function<void(const QString&temp)> strike, clear;
    };
    const Case cases[] = {
        {"a new name taken by a file that is no waiting image", 2,
         [&](const QString&) { touch(stem(4) + ".png", "another program's file"); },
         [&](const QString&) {
             EXPECT_EQ(contentOf(stem(4) + ".png"), "another program's file");
             QFile::remove(stem(4) + ".png");
         }},
        {"a label that cannot be cleared from a new name", 1,
         [&](const QString&) { ASSERT_TRUE(QDir().mkpath(stem(5) + ".tif")); },
         [&](const QString&) { QDir().rmdir(stem(5) + ".tif"); }},
        {"an image that cannot be opened", -1,
         [&](const QString&) {
             ASSERT_TRUE(QFile::rename(stem(2) + ".png", path("held.png")));
             ASSERT_EQ(::mkfifo(QFile::encodeName(stem(2) + ".png").constData(), 0600), 0);
         },
         [&](const QString&) {
             QFile::remove(stem(2) + ".png");
             ASSERT_TRUE(QFile::rename(path("held.png"), stem(2) + ".png"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(temp).removeRecursively();
        QDir().mkpath(temp);
        for (int n = 1; n <= 6; ++n) {
            writeWaitingPng(stem(n) + ".png", colour(n));
            if (n % 2 == 1) touch(stem(n) + ".tif", label(n));
        }
        TempImageEditor editor(temp);
        editor.Fill();
        editor.Move({5}, 0);
        const int order[] = {6, 1, 2, 3, 4, 5};
        const WaitingReorder reorder = editor.PlanSaveInOrder("S");
        if (c.after < 0) c.strike(temp);
        const WaitingReorderResult result = ReorderWaitingImages(reorder, [&](int done, int total) {
            EXPECT_EQ(total, 6);
            if (done == c.after) c.strike(temp);
        });
        editor.TakeReorder(result);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.isEmpty());
        if (c.after < 0) c.clear(temp);

        // Each image once, under a PNG name the list of waiting images takes, its label beside it.
        QList<QRgb> seen;
        for (const WaitingImage& w : ListLoadableTempImages(temp, 100)) {
            const QRgb shown = waitingColourOf(w.path);
            seen << shown;
            const int n = int(shown - 0xff000000u);
            if (n % 2 == 1)
                EXPECT_EQ(contentOf(ObjectLabelOf(w.path)), label(n)) << w.path.toStdString();
            else
                EXPECT_FALSE(QFileInfo::exists(ObjectLabelOf(w.path))) << w.path.toStdString();
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (QList<QRgb>{colour(1), colour(2), colour(3), colour(4), colour(5), colour(6)}));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(waitingColourOf(editor.items()[std::size_t(i)].file), colour(order[i])) << i;
        if (c.after >= 0) c.clear(temp);

        ASSERT_TRUE(editor.SaveInOrder("S"));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(waitingColourOf(stem(i + 1) + ".png"), colour(order[i])) << i;
            if (order[i] % 2 == 1)
                EXPECT_EQ(contentOf(stem(i + 1) + ".tif"), label(order[i])) << i;
            else
                EXPECT_FALSE(QFileInfo::exists(stem(i + 1) + ".tif")) << i;
        }
        EXPECT_EQ(namesIn(temp).size(), 9);
    }
}

TEST_F(WaitingImagesTest, DeleteRemovesTheSelectedFilesAndRefills) {
    writeWaitingPng(temp + "a.png", 0xff00000a);
    writeWaitingPng(temp + "b.png", 0xff00000b);
    writeWaitingPng(temp + "c.png", 0xff00000c);
    TempImageEditor editor(temp);
    editor.Fill();
    EXPECT_EQ(editor.Delete({0, 2, 7}), 0);
    EXPECT_EQ(namesIn(temp), QStringList{"b.png"});
    ASSERT_EQ(editor.items().size(), 1u);
    EXPECT_EQ(editor.DeleteAll(), 0);
    EXPECT_TRUE(namesIn(temp).isEmpty());
}

TEST_F(WaitingImagesTest, ScanNameCannotLeadTheEditorsFilesOutOfTheFolder) {
    TempImageEditor editor(temp);
    const QString name = editor.EditorName("../x", 1, 0);
    EXPECT_EQ(QFileInfo(name).absolutePath(), QDir(temp).absolutePath());
    EXPECT_TRUE(name.startsWith(temp + "ImageObject"));
}

} // namespace
