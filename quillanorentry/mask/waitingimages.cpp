// The waiting images of the temporary folder and the editor's operations on them.
#include "quillanorentry/mask/waitingimages.h"

#include <algorithm>
#include <limits>

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QtEndian>

#include "platform/files/files.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/imagesource.h"
#include "quillanorentry/mask/imagenaming.h"

namespace {

// The files of folder matching the patterns, by name without regard to case. An image or label
// whose name is no text gets a readable one first, so that the list, Save and Clear Temp see it.
QStringList filesByName(const QString& folder, const QStringList& patterns) {
    GiveReadableNames(folder);
    QDir dir(folder);
    dir.setNameFilters(patterns);
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Unsorted);
    QStringList names = dir.entryList();
    // Names that differ only in case keep one order, whatever order the folder gives them in.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

// Read as the mask's view reads it; a pipe or device under a waiting image's name is left out at once.
QImage loadPicture(const QString& path) {
    QImage image;
    imaging::IOParams params;
    imaging::readImageFile(path, image, params);
    return image;
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Whether a decoder takes the file and its header gives a size: what loading it finds out before
// the pixels, read without them. A PNG (nearly every waiting image) is told by its first 24 bytes:
// the signature and the header chunk, which must come first, with its size.
bool readsAsImage(const QString& path) {
    // Only a regular file is opened: a pipe under a waiting image's name would hold the mask.
    imaging::ImageSource source;
    if (!source.open(path)) return false;
    const QByteArray head = source.bytes(0, 24);
    if (head.startsWith(kPngSignature))
        return head.size() == 24 && head.mid(12, 4) == "IHDR" &&
               qFromBigEndian<quint32>(head.constData() + 16) > 0 &&
               qFromBigEndian<quint32>(head.constData() + 20) > 0;
    QFile file;
    if (!file.open(source.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
    QImageReader reader(&file);
    return reader.canRead() && reader.size().isValid();
}

// The file as a PNG: its own bytes when it is one, else its picture written as PNG; a file that
// gives no picture is kept as it is. False when the file cannot be read.
bool pngBytesOf(const QString& path, QByteArray& out) {
    if (!files::readAll(path, out).ok) return false;
    if (out.startsWith(kPngSignature)) return true;
    QBuffer in(&out);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) return true;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) return false;
    out = png;
    return true;
}

QString withExtension(const QString& path, const QString& ext) {
    const QFileInfo fi(path);
    return files::withTrailingSep(fi.path()) + fi.completeBaseName() + ext;
}

} // namespace

QStringList GiveReadableNames(const QString& folder) {
    return files::giveReadableNames(folder,
                                    {QStringLiteral(".png"), QStringLiteral(".tif"), QStringLiteral(".gif")})
        .unreadable;
}

QStringList TempPngNames(const QString& tempDir) {
    return filesByName(tempDir, {QStringLiteral("*.png")});
}

int CountPngFiles(const QString& tempDir) {
    return int(TempPngNames(tempDir).size());
}

std::vector<WaitingImage> ListLoadableTempImages(const QString& tempDir, int capacity) {
    return ListLoadableTempImages(tempDir, TempPngNames(tempDir), capacity);
}

std::vector<WaitingImage> ListLoadableTempImages(const QString& tempDir, const QStringList& names,
                                                 int capacity) {
    std::vector<WaitingImage> list;
    const QString folder = files::withTrailingSep(tempDir);
    const QLocale locale = QLocale::system();
    for (const QString& name : names) {
        if (int(list.size()) >= capacity) break;
        const QString path = folder + name;
        // The first is shown and taken by the next Save: its pixels must decode. The others are
        // only read to their headers, so that a folder of thousands lists at once; each is decoded
        // in full when it comes first, as the list is built again after every Save.
        if (list.empty() ? loadPicture(path).isNull() : !readsAsImage(path)) continue;
        QDateTime born = QFileInfo(path).birthTime();
        if (!born.isValid()) born = QFileInfo(path).lastModified();
        list.push_back({path, locale.toString(born.toLocalTime().time(), QLocale::LongFormat)});
    }
    return list;
}

QString ObjectLabelOf(const QString& imagePath) {
    return withExtension(imagePath, QStringLiteral(".tif"));
}

QString ComplexLabelOf(const QString& imagePath) {
    const QFileInfo fi(imagePath);
    QString base = fi.completeBaseName();
    const qsizetype at = base.indexOf(QStringLiteral("ImageObject"));
    if (at < 0) return {};
    base.remove(at, 15);
    return files::withTrailingSep(fi.path()) + base + QStringLiteral(".gif");
}

int ClearTempFolder(const QString& tempDir, QStringList* left) {
    int failed = 0;
    const QString temp = files::withTrailingSep(tempDir);
    // The label strips lie in "Texts"; every other subfolder holds what is no waiting image ("Flat"
    // the FlatAdmin layout's images, "Scale" the scales, and whatever the user keeps there).
    const QString texts = temp + QStringLiteral("Texts");
    for (const QString& folder : {texts + files::sep(), temp}) {
        // A link in its place leads out of the temporary folder.
        if (folder != temp && QFileInfo(texts).isSymLink()) continue;
        for (const char* pattern : {"*.png", "*.tif", "*.gif"}) {
            for (const QString& name : filesByName(folder, {QString::fromLatin1(pattern)})) {
                // Not there under the name it is listed by: a name that is no text (told below).
                if (!QFileInfo::exists(folder + name) && !QFileInfo(folder + name).isSymLink()) continue;
                if (const files::Result removed = files::removeFile(folder + name); !removed) {
                    ++failed;
                    if (left) *left << removed.message;
                }
            }
        }
        // A name that could not be made readable cannot be deleted by name either.
        for (const QString& name : GiveReadableNames(folder)) {
            ++failed;
            if (left) *left << name;
        }
    }
    return failed;
}

void TempImageEditor::Fill() {
    items_.clear();
    // The waiting images only: their label companions (".tif", ".gif") are shown with them in the
    // mask, never as images of their own.
    for (const WaitingImage& w : ListLoadableTempImages(tempDir_, std::numeric_limits<int>::max()))
        items_.push_back({w.path});
}

bool TempImageEditor::SetFactor(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0) return false;
    DuplicationFactor = n;
    return true;
}

QString TempImageEditor::EditorName(const QString& scanName, int position, int copy) const {
    return files::withTrailingSep(tempDir_) + QStringLiteral("ImageObject") + SafeNameComponent(scanName) +
           QStringLiteral("%1_%2.png")
               .arg(position, 4, 10, QLatin1Char('0'))
               .arg(copy, 2, 10, QLatin1Char('0'));
}

bool TempImageEditor::Duplicate(std::vector<int> selected, const QString& scanName) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    int shift = 0; // copies inserted before the next selected image
    for (const int original : selected) {
        if (original < 0 || original >= int(items_.size()) - shift || DuplicationFactor <= 0) continue;
        const int at = original + shift;
        QByteArray png;
        if (!pngBytesOf(items_[std::size_t(at)].file, png)) return false;
        for (int k = 1; k <= DuplicationFactor; ++k) {
            Item copy{EditorName(scanName, at + 1, k)};
            if (!files::writeAtomic(copy.file, png).ok) return false;
            items_.insert(items_.begin() + at + k, std::move(copy));
            ++shift;
        }
    }
    return true;
}

int TempImageEditor::Delete(const std::vector<int>& selected) {
    int failed = 0;
    for (const int i : selected) {
        if (i < 0 || i >= int(items_.size())) continue;
        if (!files::removeFile(items_[std::size_t(i)].file).ok) ++failed;
    }
    Fill();
    return failed;
}

int TempImageEditor::DeleteAll() {
    std::vector<int> all(items_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return Delete(all);
}

void TempImageEditor::Move(const std::vector<int>& selected, int before) {
    std::vector<Item> moved;
    std::vector<bool> taken(items_.size(), false);
    for (const int i : selected) {
        if (i < 0 || i >= int(items_.size()) || taken[std::size_t(i)]) continue;
        taken[std::size_t(i)] = true;
        moved.push_back(items_[std::size_t(i)]);
    }
    std::vector<Item> rest;
    int insertAt = 0; // the images left in front of the drop place
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (taken[i]) continue;
        if (int(i) < before) ++insertAt;
        rest.push_back(std::move(items_[i]));
    }
    rest.insert(rest.begin() + insertAt, std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
    items_ = std::move(rest);
}

WaitingReorder TempImageEditor::PlanSaveInOrder(const QString& scanName) {
    // An image that a Save took since the editor was filled waits no longer: it is not written back.
    std::erase_if(items_, [](const Item& item) { return !files::existsFile(item.file); });
    WaitingReorder reorder;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        reorder.from << items_[i].file;
        reorder.to << EditorName(scanName, int(i) + 1, 0);
    }
    return reorder;
}

void TempImageEditor::TakeReorder(const WaitingReorderResult& result) {
    for (std::size_t i = 0; i < items_.size() && qsizetype(i) < result.at.size(); ++i)
        items_[i].file = result.at[qsizetype(i)];
}

bool TempImageEditor::SaveInOrder(const QString& scanName, QStringList* from) {
    const WaitingReorder reorder = PlanSaveInOrder(scanName);
    if (from) *from = reorder.from;
    const WaitingReorderResult result = ReorderWaitingImages(reorder);
    TakeReorder(result);
    return result.ok;
}

namespace {

// The moves of one reorder, by renames that never write over a file.
class Reorderer {
public:
    Reorderer(const WaitingReorder& reorder, const std::function<void(int, int)>& progress)
        : reorder_(reorder), progress_(progress) {}

    WaitingReorderResult run() {
        WaitingReorderResult result;
        result.ok = prepare() && moveAll() && flush();
        result.message = error_;
        for (const Image& image : images_)
            result.at << image.at;
        return result;
    }

private:
    struct Image {
        QString at;    // where its file lies now
        QString label; // where its object label lies now; empty: it has none
        QString to, toLabel;
        bool png = true;        // its bytes are a PNG's
        bool link = false;      // its file is a link
        bool labelLink = false; // its label is a link
        bool waiting = false;   // it waits for an image that holds its new name to move
        bool placed = false;
    };

    static QString whole(const QString& path) { return QFileInfo(path).absoluteFilePath(); }
    // Anything under the name: a file, a folder, a link (one that leads nowhere too).
    static bool taken(const QString& path) {
        const QFileInfo fi(path);
        return fi.exists() || fi.isSymLink();
    }

    bool fail(const QString& message) {
        error_ = message;
        return false;
    }

    // Each image's file and label, and what its bytes are, before anything moves.
    bool prepare() {
        const qsizetype n = std::min(reorder_.from.size(), reorder_.to.size());
        images_.resize(std::size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            Image& image = images_[std::size_t(i)];
            image.at = reorder_.from[i];
            image.to = reorder_.to[i];
            image.toLabel = ObjectLabelOf(image.to);
            holder_.insert(whole(image.at), int(i));
            wanted_ << whole(image.to) << whole(image.toLabel);
        }
        for (qsizetype i = 0; i < n; ++i) {
            Image& image = images_[std::size_t(i)];
            // "a.png" and "a.PNG" have one label: it goes with the first of them.
            const QString label = ObjectLabelOf(image.at);
            if (files::existsFile(label) && !holder_.contains(whole(label))) {
                image.label = label;
                image.labelLink = QFileInfo(label).isSymLink();
                holder_.insert(whole(label), int(i));
            }
            // Only a regular file is opened: a pipe put under an image's name would hold the reorder.
            imaging::ImageSource source;
            if (const imaging::IoResult opened = source.open(image.at); !opened) return fail(opened.message);
            const QByteArray head = source.bytes(0, kPngSignature.size());
            if (!source.readError().isEmpty()) return fail(source.readError());
            image.png = head == kPngSignature;
            image.link = QFileInfo(image.at).isSymLink();
        }
        return true;
    }

    // The image other than i whose file or label lies under one of i's new names, or -1.
    int blocker(int i) const {
        const Image& image = images_[std::size_t(i)];
        for (const QString& name : {image.to, image.toLabel}) {
            const int j = holder_.value(whole(name), -1);
            if (j >= 0 && j != i) return j;
        }
        return -1;
    }

    // Each image in turn; one whose new name another image holds waits until that one has moved, and
    // when the images that wait so close a ring, the one waited for moves aside first.
    bool moveAll() {
        const int n = int(images_.size());
        int done = 0;
        for (int first = 0; first < n; ++first) {
            if (images_[std::size_t(first)].placed) continue;
            std::vector<int> chain{first}; // each waits for the one after it
            images_[std::size_t(first)].waiting = true;
            while (!chain.empty()) {
                const int i = chain.back();
                const int b = blocker(i);
                if (b < 0) {
                    if (!place(i)) return false;
                    chain.pop_back();
                    if (progress_) progress_(++done, n);
                } else if (images_[std::size_t(b)].waiting) {
                    if (!moveAside(b)) return false;
                } else {
                    images_[std::size_t(b)].waiting = true;
                    chain.push_back(b);
                }
            }
        }
        return true;
    }

    // Moves a file by renaming it, or writes it anew and removes it: an image that is no PNG as a
    // PNG, a link as the file it points to.
    bool moveFile(QString& at, const QString& to, bool rewrite, bool asPng, int owner) {
        if (rewrite) {
            QByteArray bytes;
            if (asPng ? !pngBytesOf(at, bytes) : !files::readAll(at, bytes).ok)
                return fail(QStringLiteral("The file could not be read: ") + at);
            if (const files::Result written = files::writeNew(to, bytes); !written)
                return fail(written.message);
            if (const files::Result removed = files::removeFile(at); !removed) {
                // One image, one file.
                files::removeFile(to);
                return fail(removed.message);
            }
        } else if (const files::Result moved = files::moveNoReplace(at, to); !moved) {
            return fail(moved.message);
        } else {
            // As a file written anew: a thumbnail kept for the image that had the name before is
            // not taken for this one (a missed time costs that only, so it stops nothing).
            files::setModifiedNow(to);
        }
        holder_.remove(whole(at));
        holder_.insert(whole(to), owner);
        at = to;
        return true;
    }

    // Moves image i and its label to png and label; a label that cannot follow sends the image back.
    bool moveImage(int i, const QString& png, const QString& label, bool rewrite) {
        Image& image = images_[std::size_t(i)];
        const QString was = image.at;
        if (!moveFile(image.at, png, rewrite && (!image.png || image.link), true, i)) return false;
        if (image.label.isEmpty() || whole(image.label) == whole(label)) return true;
        if (moveFile(image.label, label, rewrite && image.labelLink, false, i)) return true;
        const QString why = error_;
        if (files::moveNoReplace(image.at, was)) {
            holder_.remove(whole(image.at));
            holder_.insert(whole(was), i);
            image.at = was;
        }
        return fail(why);
    }

    bool place(int i) {
        Image& image = images_[std::size_t(i)];
        if (whole(image.at) == whole(image.to)) {
            // Under its name already: only bytes that are no PNG are written again, as one.
            if (!image.png) {
                QByteArray bytes;
                if (!pngBytesOf(image.at, bytes))
                    return fail(QStringLiteral("The file could not be read: ") + image.at);
                if (const files::Result written = files::writeAtomic(image.to, bytes); !written)
                    return fail(written.message);
                image.png = true;
            }
        } else {
            // A label under the new name that is no image's own would become this image's.
            if (taken(image.toLabel) && holder_.value(whole(image.toLabel), -1) != i)
                if (const files::Result removed = files::removeFile(image.toLabel); !removed)
                    return fail(removed.message);
            if (!moveImage(i, image.to, image.toLabel, true)) return false;
        }
        image.placed = true;
        image.waiting = false;
        return true;
    }

    // Moves image i out of the way under its own name with ".reorder", where it waits should the run end.
    bool moveAside(int i) {
        const QFileInfo fi(images_[std::size_t(i)].at);
        const QString stem =
            files::withTrailingSep(fi.path()) + fi.completeBaseName() + QStringLiteral(".reorder");
        for (int k = 1; k < 1000; ++k) {
            const QString png = stem + (k > 1 ? QString::number(k) : QString()) + QStringLiteral(".png");
            const QString label = ObjectLabelOf(png);
            if (taken(png) || taken(label) || wanted_.contains(whole(png)) || wanted_.contains(whole(label)))
                continue;
            return moveImage(i, png, label, false);
        }
        return fail(QStringLiteral("No free name to move the image aside: ") + fi.filePath());
    }

    // The renames survive a crash once their folder is flushed.
    bool flush() {
        QSet<QString> folders;
        for (const Image& image : images_)
            folders.insert(QFileInfo(image.at).absolutePath());
        for (const QString& folder : folders)
            if (const files::Result synced = files::syncFolder(folder); !synced) return fail(synced.message);
        return true;
    }

    const WaitingReorder& reorder_;
    const std::function<void(int, int)>& progress_;
    std::vector<Image> images_;
    QHash<QString, int> holder_; // the image whose file or label lies under a path
    QSet<QString> wanted_;       // every new name, of images and labels
    QString error_;
};

} // namespace

WaitingReorderResult ReorderWaitingImages(const WaitingReorder& reorder,
                                          const std::function<void(int, int)>& progress) {
    return Reorderer(reorder, progress).run();
}
