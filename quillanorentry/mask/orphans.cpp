// The orphan-image search: the images in the job's image folders that no record expects.
#include "quillanorentry/mask/orphans.h"

#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/imagenaming.h"

namespace {

constexpr int kOrphanSheet = 3;

// The name a record expects in a picture-name mode, relative to the image base folder, and the
// number of levels that lead from it to its quote folder. Empty in mode 5.
QString expectedName(std::uint8_t mode, const DATASET& rec, int& levels) {
    const auto& f = rec.Field;
    const QString s = files::sep();
    // The parts of the name as the image names make them, so that an image is found by its name.
    const auto d = [&f](int k) { return SafeFolderComponent(f[std::size_t(k)]); };
    const auto n = [](const QString& text) { return SafeNameComponent(text); };
    const QString plate = f[fld::Tafel] == QLatin1String("0") ? QStringLiteral("000") : f[fld::Tafel];
    const QString figure = f[fld::Abb1] == QLatin1String("0") ? QStringLiteral("00") : f[fld::Abb1];
    const QString figures = n(figure + f[fld::Abb1Alpha] + f[fld::Bis] + f[fld::Abb2] + f[fld::Abb2Alpha]);
    const QString platePart = n(f[fld::Prefix] + plate + f[fld::TafelAlpha]);
    const QString quote = n(f[53]);
    const QString gif = QStringLiteral(".gif");
    const QString complexPath = d(26) + s + d(28) + s + SafeFolderComponent(f[29] + f[30]) + s;
    switch (mode) {
    case pnmOld:
        levels = 5;
        return d(54) + s + d(55) + s + d(53) + s + d(1) + s + complexPath + platePart + u'.' + figures +
               u'.' + quote + gif;
    case pnmNew:
        levels = 4;
        return d(54) + s + d(55) + s + d(53) + s + complexPath + quote + u'.' + platePart + u'.' + figures +
               gif;
    case pnmQuillanor:
        levels = 5;
        return d(53) + s + complexPath + quote + u'.' + platePart + u'.' + figures + gif;
    case pnmFlatAdmin:
        levels = 1;
        return d(53) + s + platePart + u'.' + figures + gif;
    case pnmFlatEntry:
        levels = 1;
        return d(54) + s + d(55) + s + d(53) + s + platePart + u'.' + figures + gif;
    default:
        levels = 0;
        return {};
    }
}

// The folder itself and, where the layout puts images below the quote folder (modes 0, 1 and
// 2: culture, site and complex levels), every folder under it; links are not followed.
QStringList foldersToScan(const QString& folder, std::uint8_t mode) {
    QStringList list{folder};
    if (mode != pnmQuillanor && mode != pnmOld && mode != pnmNew) return list;
    QStringList below;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        below << files::withTrailingSep(it.next());
    below.sort();
    return list + below;
}

// Removes levels from the end: each cut takes the text from the last separator on.
QString removeLevels(QString text, int levels) {
    for (int i = 0; i < levels; ++i) {
        const qsizetype at = text.lastIndexOf(files::sep());
        if (at < 0) break;
        text.truncate(at);
    }
    return text;
}

// What an image file's name and folder tell of its record.
struct OrphanFields {
    QString prefix, plate, plateLetter, first, firstLetter, sign, last, lastLetter, quote, worker, batch;
};

// Leading digits of text, and the rest.
void splitDigits(const QString& text, QString& digits, QString& rest) {
    qsizetype n = 0;
    while (n < text.size() && text[n].isDigit())
        ++n;
    digits = text.left(n);
    rest = text.mid(n);
}

OrphanFields readName(std::uint8_t mode, const QString& name, const QString& relFolder) {
    OrphanFields o;
    QStringList parts = name.split(u'.');
    parts.removeLast(); // the extension is no part
    const bool plateFirst = mode == pnmOld || mode == pnmFlatEntry || mode == pnmFlatAdmin;
    const auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    const QString platePart = part(plateFirst ? 0 : 1), figurePart = part(plateFirst ? 1 : 2);
    o.quote = part(plateFirst ? 2 : 0);

    o.prefix = platePart.left(1);
    splitDigits(platePart.mid(1), o.plate, o.plateLetter);

    const qsizetype dash = figurePart.indexOf(u'-'), comma = figurePart.indexOf(u',');
    const qsizetype at = dash >= 0 ? dash : comma;
    splitDigits(at >= 0 ? figurePart.left(at) : figurePart, o.first, o.firstLetter);
    if (at >= 0) {
        o.sign = figurePart.mid(at, 1);
        splitDigits(figurePart.mid(at + 1), o.last, o.lastLetter);
    }

    QStringList folder = relFolder.split(files::sep(), Qt::SkipEmptyParts);
    if (mode == pnmOld || mode == pnmNew || mode == pnmFlatEntry) {
        o.worker = folder.value(0);
        o.batch = folder.value(1);
        o.quote = folder.value(2);
    } else {
        o.quote = folder.value(0);
    }
    return o;
}

} // namespace

OrphanSearch::OrphanSearch(JobStore& store, dialogs::Messages& messages,
                           std::map<std::pair<int, int>, QString>& statusTexts)
    : store_(store), messages_(messages), statusTexts_(statusTexts) {}

OrphanSearch::Counts OrphanSearch::Run() {
    Counts counts;
    TXLSForm& x = store_.xls;
    TConfig& config = store_.settings.Config;
    messages_.show(dialogs::MsgType::Information,
                   QStringLiteral("Suche nach verwaisten Bildern bei den Eingaben"), dialogs::Button::OK);

    // Each folder is scanned by the layout its record's image was found in, below that layout's
    // base folder: a job whose last image is missing, or whose images lie in several layouts,
    // still has every folder scanned the way its names were built.
    struct Folder {
        QString entry;
        std::uint8_t mode;
        QString base;
    };
    QHash<QString, std::uint32_t> expected;
    std::vector<Folder> folders;
    for (std::uint32_t i = 1; i <= x.RecordCount; ++i) {
        DATASET& rec = store_.records.ActualDataSet;
        x.ReadDataSet(i, 1, rec);
        store_.records.ShownDataSet = rec;
        int levels = 0;
        const std::uint8_t mode = config.PictureNameMode;
        const QString name = expectedName(mode, rec, levels);
        if (name.isEmpty()) continue;
        expected.insert(name, rec.nIndex);
        const QString entry = removeLevels(name, levels);
        if (folders.empty() || folders.back().entry != entry || folders.back().mode != mode)
            folders.push_back({entry, mode, store_.settings.ImageBaseDir});
    }

    const QString s = files::sep();
    for (const auto& [entry, mode, base] : folders) {
        QString folder;
        if (mode == pnmFlatEntry || mode == pnmFlatAdmin)
            folder = files::withTrailingSep(base) + entry;
        else if (mode == pnmQuillanor)
            folder = files::withTrailingSep(base) + SafeFolderComponent(entry.left(1)) + s + entry + s;
        else
            folder = files::withTrailingSep(base) + entry + s;
        if (!files::existsDir(folder)) continue;
        folder = files::withTrailingSep(folder);

        struct Found {
            QString folder, relFolder, name;
        };
        std::vector<Found> images;
        for (const QString& scanned : foldersToScan(folder, mode)) {
            // Below the quote folder the path below it is part of the name the records expect.
            const QString relFolder = entry + s + scanned.mid(folder.size());
            for (const char* pattern : {"*.gif", "*.png"}) {
                QDir dir(scanned);
                dir.setNameFilters({QString::fromLatin1(pattern)});
                dir.setFilter(QDir::Files);
                dir.setSorting(QDir::Name);
                for (const QString& name : dir.entryList())
                    images.push_back({scanned, relFolder, name});
            }
        }
        statusTexts_[{1, 0}] = QStringLiteral("ImagePath: ");
        statusTexts_[{1, 1}] = folder;

        QString date, time;
        for (const Found& image : images) {
            const QString& n = image.name;
            const QString& scanned = image.folder;
            if (!n.contains(QLatin1String(".gif")) && !n.contains(QLatin1String(".png"))) continue;
            ++counts.scanned;
            const OrphanFields o = readName(mode, n, image.relFolder);
            QString key = image.relFolder + n;
            if (key.endsWith(QLatin1String(".png"))) key = key.chopped(4) + QStringLiteral(".gif");
            const QDateTime modified = QFileInfo(scanned + n).lastModified();
            if (modified.isValid()) {
                date = QLocale::system().toString(modified.date(), QLocale::ShortFormat);
                time = QLocale::system().toString(modified.time(), QLocale::LongFormat);
            }
            const QString pathText = n.count(u'.') > 2 ? scanned + n : scanned;
            const auto hit = expected.constFind(key);
            if (hit != expected.constEnd()) {
                x.ReadDataSet(*hit, 1, store_.records.ActualDataSet);
                ++counts.found;
                continue;
            }
            ++counts.orphans;
            const int row = counts.orphans + 1;
            const auto text = [&](int col, const QString& v) {
                x.Copy2ExcelAsString(kOrphanSheet, v, row, col);
            };
            // A number column that gets a text that is no number keeps it as text, so that one odd
            // folder name cannot stop the search.
            const auto number = [&](int col, const QString& v) {
                try {
                    x.Copy2ExcelAsNumberX(kOrphanSheet, v, row, col);
                } catch (const ConvertError&) {
                    text(col, v);
                }
            };
            text(1, pathText);
            text(4, QStringLiteral("Waise"));
            text(26, {});
            text(28, {});
            text(30, {});
            number(29, {});
            number(37, o.plate);
            text(38, o.plateLetter);
            text(39, o.prefix);
            number(40, o.first);
            text(41, o.firstLetter);
            text(42, o.sign);
            number(43, o.last);
            text(44, o.lastLetter);
            text(53, o.quote);
            text(54, o.worker);
            number(55, o.batch);
            text(56, date);
            text(57, time);
        }
    }
    messages_.show(dialogs::MsgType::Custom,
                   QStringLiteral("verwaiste Bilder gefunden: ") + QString::number(counts.orphans) +
                       QStringLiteral(", Bilder in Excel gefunden: ") + QString::number(counts.found),
                   dialogs::Button::OK);
    x.SaveExcelFile();
    return counts;
}
