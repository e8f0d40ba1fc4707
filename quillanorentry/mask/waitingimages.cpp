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

bool TempImageEditor::SaveInOrder(const QString& scanName, QStringList* from) {
    // An image that a Save took since the editor was filled waits no longer: it is not written back.
    std::erase_if(items_, [](const Item& item) { return !files::existsFile(item.file); });
    if (from) {
        from->clear();
        for (const Item& item : items_)
            *from << item.file;
    }
    const auto whole = [](const QString& path) { return QFileInfo(path).absoluteFilePath(); };
    const std::size_t n = items_.size();
    std::vector<QString> names(n);
    QHash<QString, std::size_t> holder; // each image's file and object label, by path
    for (std::size_t i = 0; i < n; ++i) {
        names[i] = EditorName(scanName, int(i) + 1, 0);
        holder.insert(whole(items_[i].file), i);
        holder.insert(whole(ObjectLabelOf(items_[i].file)), i);
    }
    // An image is read just before its file could be overwritten, so that only the images whose
    // old names are new names of images in front of them lie in memory, never the whole folder.
    struct Held {
        QByteArray picture, label;
        bool read = false, failed = false, hasLabel = false;
    };
    std::vector<Held> held(n);
    const auto hold = [&](std::size_t i) {
        Held& h = held[i];
        if (!h.read && !h.failed) {
            if (pngBytesOf(items_[i].file, h.picture)) {
                const QString label = ObjectLabelOf(items_[i].file);
                h.hasLabel = files::existsFile(label);
                h.read = !h.hasLabel || files::readAll(label, h.label).ok;
            }
            h.failed = !h.read;
        }
        return h.read;
    };
    QSet<QString> written;
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
        bool free = true; // nothing unread lies under the new names
        for (const QString& target : {names[i], ObjectLabelOf(names[i])}) {
            const auto at = holder.constFind(whole(target));
            if (at != holder.cend() && *at > i && !hold(*at)) free = false;
        }
        if (!free || !hold(i)) {
            ok = false;
            continue;
        }
        Held& h = held[i];
        if (files::writeAtomic(names[i], h.picture).ok)
            written << whole(names[i]);
        else
            ok = false;
        // Each image's object label goes with it to its new name.
        if (h.hasLabel) {
            if (files::writeAtomic(ObjectLabelOf(names[i]), h.label).ok)
                written << whole(ObjectLabelOf(names[i]));
            else
                ok = false;
        }
        h.picture.clear();
        h.label.clear();
    }
    // Only once every image is under its new name do the old files go, so that one image is one file.
    if (!ok) return false;
    for (std::size_t i = 0; i < n; ++i) {
        for (const QString& old : {items_[i].file, ObjectLabelOf(items_[i].file)})
            if (!written.contains(whole(old)) && files::existsFile(old)) files::removeFile(old);
        items_[i].file = names[i];
    }
    return true;
}
