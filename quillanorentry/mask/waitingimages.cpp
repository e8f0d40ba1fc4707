// The waiting images of the temporary folder and the editor's operations on them.
#include "quillanorentry/mask/waitingimages.h"

#include <algorithm>
#include <limits>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>

#include "platform/files/files.h"
#include "quillanorentry/mask/imagenaming.h"

namespace {

// The files of folder matching the patterns, by name without regard to case. An image or label
// whose name is no text gets a readable one first, so that the list, Save and Clear Temp see it.
QStringList filesByName(const QString& folder, const QStringList& patterns) {
    GiveReadableNames(folder);
    QDir dir(folder);
    dir.setNameFilters(patterns);
    dir.setFilter(QDir::Files | QDir::Hidden);
    QStringList names = dir.entryList();
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QImage loadPicture(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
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

int CountPngFiles(const QString& tempDir) {
    return int(filesByName(tempDir, {QStringLiteral("*.png")}).size());
}

std::vector<WaitingImage> ListLoadableTempImages(const QString& tempDir, int capacity) {
    std::vector<WaitingImage> list;
    const QString folder = files::withTrailingSep(tempDir);
    for (const QString& name : filesByName(tempDir, {QStringLiteral("*.png")})) {
        if (int(list.size()) >= capacity) break;
        const QString path = folder + name;
        if (loadPicture(path).isNull()) continue;
        QDateTime born = QFileInfo(path).birthTime();
        if (!born.isValid()) born = QFileInfo(path).lastModified();
        list.push_back({path, QLocale::system().toString(born.toLocalTime().time(), QLocale::LongFormat)});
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
        items_.push_back({w.path, loadPicture(w.path)});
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

bool TempImageEditor::writePng(const QImage& picture, const QString& path) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) return false;
    return files::writeAtomic(path, data).ok;
}

bool TempImageEditor::Duplicate(std::vector<int> selected, const QString& scanName) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    int shift = 0; // copies inserted before the next selected image
    for (const int original : selected) {
        if (original < 0 || original >= int(items_.size()) - shift) continue;
        const int at = original + shift;
        for (int k = 1; k <= DuplicationFactor; ++k) {
            Item copy{EditorName(scanName, at + 1, k), items_[std::size_t(at)].picture};
            if (!writePng(copy.picture, copy.file)) return false;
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

bool TempImageEditor::SaveInOrder(const QString& scanName) {
    // Each image's object label goes with it to its new name; read first, as the new names may
    // be the old names of others.
    std::vector<QByteArray> labels(items_.size());
    std::vector<bool> hasLabel(items_.size(), false);
    for (std::size_t i = 0; i < items_.size(); ++i)
        hasLabel[i] = files::existsFile(ObjectLabelOf(items_[i].file)) &&
                      files::readAll(ObjectLabelOf(items_[i].file), labels[i]).ok;
    std::vector<QString> names(items_.size());
    QSet<QString> written;
    bool ok = true;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        names[i] = EditorName(scanName, int(i) + 1, 0);
        if (!writePng(items_[i].picture, names[i])) ok = false;
        if (hasLabel[i] && !files::writeAtomic(ObjectLabelOf(names[i]), labels[i]).ok) ok = false;
        written << QFileInfo(names[i]).absoluteFilePath()
                << QFileInfo(ObjectLabelOf(names[i])).absoluteFilePath();
    }
    // Only once every image is under its new name do the old files go, so that one image is one file.
    if (!ok) return false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        for (const QString& old : {items_[i].file, ObjectLabelOf(items_[i].file)})
            if (!written.contains(QFileInfo(old).absoluteFilePath()) && files::existsFile(old))
                files::removeFile(old);
        items_[i].file = names[i];
    }
    return true;
}
