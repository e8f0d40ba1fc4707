// The images waiting in the temporary folder: their list, their label companions, clearing the
// folder, and the logic of the editor of waiting images (duplicate, delete, reorder).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

// One waiting image: its full path and its creation time as local long-format time text.
struct WaitingImage {
    QString path;
    QString time;
};

// Gives the png, tif and gif files of folder whose names are no valid text a readable name (see
// files::giveReadableNames); every listing below does so first. The names it could not rename,
// each with the reason.
QStringList GiveReadableNames(const QString& folder);
// The "*.png" files of tempDir (names matched without regard to case), by name without regard
// to case.
QStringList TempPngNames(const QString& tempDir);
// The number of "*.png" files in tempDir (names matched without regard to case).
int CountPngFiles(const QString& tempDir);
// The "*.png" files of tempDir that load as images, by name without regard to case; at most
// capacity entries, so that a folder that grew since it was counted cannot overrun the list. The
// first is decoded whole; the others are read to their headers only (a decoder takes them, their
// size is given), so the list costs no decoding per waiting image.
std::vector<WaitingImage> ListLoadableTempImages(const QString& tempDir, int capacity);
// The same over the names TempPngNames gave.
std::vector<WaitingImage> ListLoadableTempImages(const QString& tempDir, const QStringList& names,
                                                 int capacity);
// The object label of a waiting image: the same name with ".tif".
QString ObjectLabelOf(const QString& imagePath);
// The complex label: the same name with ".gif" and "ImageObject" with the four-digit object
// number after it (15 characters) removed; empty when the name has no "ImageObject".
QString ComplexLabelOf(const QString& imagePath);
// Deletes every png, tif and gif file of tempDir + "Texts" and then of tempDir; no other subfolder
// is touched, and a link in place of "Texts" is not followed. The number of files that could not be
// deleted; left, when given, gets each with the reason.
int ClearTempFolder(const QString& tempDir, QStringList* left = nullptr);

// A reorder of waiting images: image i goes, with its object label, from the file from[i] to the
// name to[i].
struct WaitingReorder {
    QStringList from, to;
};
// What a reorder did: at[i] is where image i lies now (to[i], or where a failure left it); ok when
// every image reached its new name and the folder was flushed; message tells the failure.
struct WaitingReorderResult {
    QStringList at;
    bool ok = false;
    QString message;
};
// Carries out a reorder by renaming the files: images and labels keep their bytes; only an image that
// is no PNG is written anew as one, and an image or label that is a link as the file it points to.
// Nothing is ever written over: an image that is to take the name of one that has not moved yet waits
// for it, and one image of a ring of such moves aside first, under its own name with ".reorder" (a
// PNG name, so that it waits there should the run end). A label under a new name that belongs to no
// image of the reorder (its image was taken by a Save) is removed, so that no image takes it for its
// own. At every moment every image waits under some name, and no image beside another's label (an
// image's own lies under its old name between the two renames); an image that cannot be read stops
// the reorder before anything moves, a move that fails stops it there, its image with its label.
// The renames are flushed once, by their folder, at the end. progress(done, total) is told after each
// image. It touches only the files, so it may run beside the GUI thread.
WaitingReorderResult ReorderWaitingImages(const WaitingReorder& reorder,
                                          const std::function<void(int done, int total)>& progress = {});

// The logic of the editor of waiting images: the images of the temporary folder in the editor's
// order, by their files; a picture is read from its file only when it is copied or re-saved. The
// editor window owns one and shows its images; it passes the selection as indices.
class TempImageEditor {
public:
    explicit TempImageEditor(QString tempDir) : tempDir_(std::move(tempDir)) {}

    struct Item {
        QString file; // full path of the file it came from or was saved as
    };

    // The number of copies one duplication makes; 0 until a factor was entered.
    int DuplicationFactor = 0;

    // Loads the waiting images of the folder (not their label companions), in the mask's order.
    void Fill();
    const std::vector<Item>& items() const { return items_; }
    // The factor dialog's text; false (factor unchanged) when it is no whole number from 0.
    bool SetFactor(const QString& text);
    // The name the editor writes for position (1-based) and copy number.
    QString EditorName(const QString& scanName, int position, int copy) const;
    // Makes DuplicationFactor copies of each selected image right after it and writes them; false
    // when an image could not be read or a copy written (the copies written so far stay).
    bool Duplicate(std::vector<int> selected, const QString& scanName);
    // Deletes the selected files and fills the editor again; the number that could not be deleted.
    int Delete(const std::vector<int>& selected);
    int DeleteAll();
    // Moves the selected images, in selection order, in front of the image at index before (past
    // the end: to the end).
    void Move(const std::vector<int>& selected, int before);
    // Puts every image, first to last, under its position with copy number 00 (as PNG: a PNG file
    // keeps its bytes), its object label (".tif") with it: the three steps below at once. False
    // when an image could not be read or moved; each image is then where the failure left it. from,
    // when given, receives for each image the file it came from.
    bool SaveInOrder(const QString& scanName, QStringList* from = nullptr);
    // The reorder that SaveInOrder carries out (ReorderWaitingImages). An image whose file is gone
    // (a Save took it) is left out of the editor first.
    WaitingReorder PlanSaveInOrder(const QString& scanName);
    // Takes a reorder's outcome: each image's file is where it lies now.
    void TakeReorder(const WaitingReorderResult& result);

private:
    QString tempDir_;
    std::vector<Item> items_;
};
