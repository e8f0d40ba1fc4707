// The waiting images of the temporary folder and the editor's operations on them.
#include "quillanorentry/mask/waitingimages.h"

#include <algorithm>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>

#include "platform/files/files.h"
#include "quillanorentry/mask/imagenaming.h"

namespace {

// The files of folder matching the patterns, by name without regard to case.
QStringList filesByName(const QString& folder, const QStringList& patterns) {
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

int ClearTempFolder(const QString& tempDir) {
    int failed = 0;
    const QString temp = files::withTrailingSep(tempDir);
    for (const QString& folder : {temp + QStringLiteral("Texts") + files::sep(), temp}) {
        for (const char* pattern : {"*.png", "*.tif", "*.gif"}) {
            for (const QString& name : filesByName(folder, {QString::fromLatin1(pattern)}))
                if (!files::removeFile(folder + name).ok) ++failed;
        }
    }
    return failed;
}

void TempImageEditor::Fill() {
    items_.clear();
    const QString folder = files::withTrailingSep(tempDir_);
    for (const QString& name : filesByName(tempDir_, {})) {
        QImage picture = loadPicture(folder + name);
        if (!picture.isNull()) items_.push_back({folder + name, std::move(picture)});
    }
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
    bool ok = true;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const QString name = EditorName(scanName, int(i) + 1, 0);
        if (writePng(items_[i].picture, name))
            items_[i].file = name;
        else
            ok = false;
    }
    return ok;
}
