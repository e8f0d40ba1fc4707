// The browser's file list: its order, its details read from the files' headers, renaming and new
// folders, and the thumbnails of a folder arriving for every image, again after a file changed.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/foldermodel.h"
#include "quillanorentry/editor/thumbnails.h"

using namespace editor;

namespace {

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        editortest::app();
        ASSERT_TRUE(dir.isValid());
        imaging::IOParams p;
        p.dpiX = p.dpiY = 300;
        for (const char* name : {"T10.png", "T2.png", "t1.JPG"})
            ASSERT_TRUE(imaging::writeImageFile(dir.filePath(name), solid(60, 40, qRgb(0, 0, 255)), p));
        QFile notes(dir.filePath("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("x");
        notes.close();
        QFile hidden(dir.filePath(".hidden.png"));
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
        hidden.close();
        QDir(dir.path()).mkdir("Scans");
        QDir(dir.path()).mkdir("archive");
        loader.setCacheRoot(cache.filePath("thumbnails"));
    }
    QStringList names() const {
        QStringList n;
        for (int r = 0; r < model.rowCount(); ++r)
            n << model.index(r, 0).data().toString();
        return n;
    }
    template <typename F> bool waitFor(F done) {
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    QApplication& a = editortest::app(); // before the model's folder watcher
    QTemporaryDir dir, cache;
    ThumbnailLoader loader{nullptr, 2};
    FolderModel model{loader};
};

} // namespace

TEST_F(Folder, FoldersFirstThenFilesInNaturalOrder) {
    model.setFolder(dir.path());
    EXPECT_EQ(names(), QStringList({"archive", "Scans", "notes.txt", "t1.JPG", "T2.png", "T10.png"}));
    EXPECT_TRUE(model.isDir(model.indexOf(dir.filePath("Scans"))));
    EXPECT_EQ(model.filePath(model.indexOf(dir.filePath("T2.png"))), dir.filePath("T2.png"));
    model.setFolder(QString());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(Folder, DetailsComeFromTheHeaders) {
    model.setThumbnails(false, 150);
    model.setFolder(dir.path());
    const int row = model.indexOf(dir.filePath("T2.png")).row();
    EXPECT_FALSE(model.index(row, FolderModel::SizeColumn).data().toString().isEmpty());
    EXPECT_TRUE(model.index(row, FolderModel::DimensionsColumn).data().toString().isEmpty()); // asked for now
    ASSERT_TRUE(waitFor([&] { return model.info(dir.filePath("T2.png")).valid(); }));
    EXPECT_EQ(model.index(row, FolderModel::DimensionsColumn).data().toString(),
              QString::fromUtf8("60 × 40"));
    EXPECT_EQ(model.index(row, FolderModel::ResolutionColumn).data().toString(), "300");
    const int txt = model.indexOf(dir.filePath("notes.txt")).row();
    EXPECT_TRUE(model.index(txt, FolderModel::DimensionsColumn).data().toString().isEmpty());
    model.setHeaderTexts({"Name", "Größe", "Datum", "Breite × Höhe", "DPI"});
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("Größe"));
}

TEST_F(Folder, RenamingNeverReplacesAndNewFoldersGetFreeNames) {
    model.setThumbnails(false, 150);
    model.setFolder(dir.path());
    const QModelIndex t2 = model.indexOf(dir.filePath("T2.png"));
    EXPECT_FALSE(model.setData(t2, "T10.png", Qt::EditRole)); // taken
    EXPECT_FALSE(model.setData(t2, "../T2.png", Qt::EditRole));
    EXPECT_TRUE(QFile::exists(dir.filePath("T2.png")));
    EXPECT_TRUE(model.setData(model.indexOf(dir.filePath("T2.png")), "T20.png", Qt::EditRole));
    EXPECT_TRUE(QFile::exists(dir.filePath("T20.png")));
    EXPECT_TRUE(model.indexOf(dir.filePath("T20.png")).isValid());
    const QModelIndex first = model.makeFolder("New Folder");
    const QModelIndex second = model.makeFolder("New Folder");
    EXPECT_EQ(model.filePath(first), dir.filePath("New Folder"));
    EXPECT_EQ(model.filePath(second), dir.filePath("New Folder (2)"));
    EXPECT_TRUE(QFileInfo(dir.filePath("New Folder (2)")).isDir());
}

TEST_F(Folder, ThumbnailsArriveForEveryImageAndAfterAChange) {
    int arrived = 0;
    QObject::connect(&model, &FolderModel::thumbnailArrived, [&arrived] { ++arrived; });
    model.setThumbnails(true, 50);
    model.setFolder(dir.path());
    // The whole folder is asked for at once, without any view asking.
    ASSERT_TRUE(waitFor([&] { return arrived >= 3; }));
    const QModelIndex t2 = model.indexOf(dir.filePath("T2.png"));
    const QPixmap thumb = t2.data(Qt::DecorationRole).value<QPixmap>();
    EXPECT_EQ(thumb.size(), QSize(50, 33));
    // The file is rewritten: a new thumbnail of the new image, shown after the folder is listed again (an
    // image smaller than the thumbnail is not enlarged).
    ASSERT_TRUE(
        imaging::writeImageFile(dir.filePath("T2.png"), solid(20, 40, qRgb(255, 0, 0)), imaging::IOParams{}));
    QFile changed(dir.filePath("T2.png"));
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    changed.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    changed.close();
    model.refresh();
    const QString path = dir.filePath("T2.png");
    ASSERT_TRUE(waitFor([&] {
        return model.indexOf(path).data(Qt::DecorationRole).value<QPixmap>().size() == QSize(20, 40);
    }));
}
