// The browser's file list: its order, its details read from the files' headers, renaming and new
// folders, a folder read beside the GUI thread (a stale listing dropped, a new one changing rows in
// place), and the thumbnails of a folder arriving for every image, again after a file changed.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/foldermodel.h"
#include "quillanorentry/editor/thumbnails.h"

using namespace editor;

namespace {

QImage solidPicture(int w, int h, QRgb c) {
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
            ASSERT_TRUE(
                imaging::writeImageFile(dir.filePath(name), solidPicture(60, 40, qRgb(0, 0, 255)), p));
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
    // Lets the event loop run for a while, so that listings under way come back.
    void settle(int milliseconds) {
        QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }
    // Shows the folder and waits for its rows (it is read beside the GUI thread).
    bool show(const QString& folder) {
        model.setFolder(folder);
        return waitFor([&] { return !model.isListing(); });
    }
    QApplication& a = editortest::app(); // before the model's folder watcher
    QTemporaryDir dir, cache;
    ThumbnailLoader loader{nullptr, 2};
    FolderModel model{loader};
};

} // namespace

TEST_F(Folder, FoldersFirstThenFilesInNaturalOrder) {
    ASSERT_TRUE(show(dir.path()));
    EXPECT_EQ(names(), QStringList({"archive", "Scans", "notes.txt", "t1.JPG", "T2.png", "T10.png"}));
    EXPECT_TRUE(model.isDir(model.indexOf(dir.filePath("Scans"))));
    EXPECT_EQ(model.filePath(model.indexOf(dir.filePath("T2.png"))), dir.filePath("T2.png"));
    model.setFolder(QString());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(Folder, DetailsComeFromTheHeaders) {
    model.setThumbnails(false, 150);
    ASSERT_TRUE(show(dir.path()));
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
    ASSERT_TRUE(show(dir.path()));
    const QModelIndex t2 = model.indexOf(dir.filePath("T2.png"));
    EXPECT_FALSE(model.setData(t2, "T10.png", Qt::EditRole)); // taken
    EXPECT_FALSE(model.setData(t2, "../T2.png", Qt::EditRole));
    EXPECT_TRUE(QFile::exists(dir.filePath("T2.png")));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QItemSelectionModel selection(&model);
    selection.select(model.indexOf(dir.filePath("T2.png")), QItemSelectionModel::Select);
    EXPECT_TRUE(model.setData(model.indexOf(dir.filePath("T2.png")), "T20.png", Qt::EditRole));
    EXPECT_TRUE(QFile::exists(dir.filePath("T20.png")));
    EXPECT_TRUE(model.indexOf(dir.filePath("T20.png")).isValid());
    // The row moved to its place at once, the selection with it.
    EXPECT_EQ(names(), QStringList({"archive", "Scans", "notes.txt", "t1.JPG", "T10.png", "T20.png"}));
    EXPECT_EQ(selection.selectedIndexes(), QModelIndexList({model.indexOf(dir.filePath("T20.png"))}));
    const QModelIndex first = model.makeFolder("New Folder");
    const QModelIndex second = model.makeFolder("New Folder");
    EXPECT_EQ(model.filePath(first), dir.filePath("New Folder"));
    EXPECT_EQ(model.filePath(second), dir.filePath("New Folder (2)"));
    EXPECT_TRUE(QFileInfo(dir.filePath("New Folder (2)")).isDir());
    // The listings that follow find what is shown: no reset, so a name being edited stays open.
    const QPersistentModelIndex editing(second);
    ASSERT_TRUE(waitFor([&] { return !model.isListing(); }));
    settle(300); // the folder watch's listing too
    ASSERT_TRUE(waitFor([&] { return !model.isListing(); }));
    EXPECT_EQ(names(), QStringList({"archive", "New Folder", "New Folder (2)", "Scans", "notes.txt", "t1.JPG",
                                    "T10.png", "T20.png"}));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(editing, model.indexOf(dir.filePath("New Folder (2)")));
}

// A folder left before it was read: only the last one shown gets rows, the old folder's go at once.
TEST_F(Folder, AFolderLeftWhileItIsReadShowsOnlyTheNewOne) {
    QTemporaryDir other;
    for (const char* name : {"X2.png", "X1.png"}) {
        QFile f(other.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(show(dir.path()));
    int listings = 0;
    QObject::connect(&model, &FolderModel::listed, [&listings] { ++listings; });
    model.setFolder(QString());
    model.setFolder(dir.path());
    model.setFolder(other.path());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.isListing());
    EXPECT_EQ(model.folder(), QDir::cleanPath(other.path()));
    ASSERT_TRUE(waitFor([&] { return !model.isListing(); }));
    // The first folder's listing comes back meanwhile; it is dropped.
    settle(300);
    EXPECT_EQ(names(), QStringList({"X1.png", "X2.png"}));
    EXPECT_EQ(listings, 2); // the empty folder's, shown at once, and the last one's
    // Left for no folder while the listing runs: nothing.
    model.setFolder(dir.path());
    model.setFolder(QString());
    settle(300);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isListing());
}

// A new listing of the same folder inserts, removes and renews rows in place: the selection and the
// rows' places in the view stay, and a rewritten file's details are read again.
TEST_F(Folder, ANewListingChangesTheRowsInPlace) {
    model.setThumbnails(false, 150);
    ASSERT_TRUE(show(dir.path()));
    const QString t2 = dir.filePath("T2.png");
    const auto dimensions = [&] {
        return model.index(model.indexOf(t2).row(), FolderModel::DimensionsColumn).data().toString();
    };
    dimensions();
    ASSERT_TRUE(waitFor([&] { return dimensions() == QString::fromUtf8("60 × 40"); }));
    QItemSelectionModel selection(&model);
    selection.select(model.indexOf(dir.filePath("T10.png")), QItemSelectionModel::Select);
    const QPersistentModelIndex t1(model.indexOf(dir.filePath("t1.JPG")));
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    ASSERT_TRUE(imaging::writeImageFile(dir.filePath("T3.png"), solidPicture(10, 10, qRgb(0, 0, 0)),
                                        imaging::IOParams{}));
    ASSERT_TRUE(QFile::remove(dir.filePath("notes.txt")));
    ASSERT_TRUE(QDir(dir.path()).rmdir("archive"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("zeta"));
    ASSERT_TRUE(imaging::writeImageFile(t2, solidPicture(80, 50, qRgb(0, 0, 0)), imaging::IOParams{}));
    QFile changed(t2);
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    changed.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    changed.close();
    model.refresh();
    ASSERT_TRUE(waitFor([&] { return !model.isListing(); }));

    EXPECT_EQ(names(), QStringList({"Scans", "zeta", "t1.JPG", "T2.png", "T3.png", "T10.png"}));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(selection.selectedIndexes(), QModelIndexList({model.indexOf(dir.filePath("T10.png"))}));
    EXPECT_EQ(t1, model.indexOf(dir.filePath("t1.JPG")));
    dimensions();
    EXPECT_TRUE(waitFor([&] { return dimensions() == QString::fromUtf8("80 × 50"); }));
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
    ASSERT_TRUE(imaging::writeImageFile(dir.filePath("T2.png"), solidPicture(20, 40, qRgb(255, 0, 0)),
                                        imaging::IOParams{}));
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
