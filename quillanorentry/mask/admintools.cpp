// The administrator's tools on the whole job workbook: data errors, duplicates, missing plates and
// figures, sub-plates, and the moves into the FlatAdmin and image-database layouts with the stamp.
#include "quillanorentry/mask/admintools.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include <QFileInfo>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/mask/mask.h"

namespace {

constexpr int kDataSheet = 1;
constexpr int kListSheet = 3; // "OrphanImages"
constexpr int kErrorColumn = 2, kDoubleColumn = 3, kStampColumn = 61, kStampDateColumn = 62,
              kStampTimeColumn = 63;
// How many paths a report of images left behind names.
constexpr int kReportedPaths = 10;

std::int64_t numberOf(const QString& text) {
    bool ok = false;
    return Str2Int(text, 10, ok);
}

// The name a move of srcFile to dstFile writes: a ".png" source keeps ".png".
QString landedName(const QString& srcFile, const QString& dstFile) {
    if (!srcFile.endsWith(QStringLiteral(".png"))) return dstFile;
    return QFileInfo(dstFile).completeBaseName() + QStringLiteral(".png");
}

bool samePlace(const QString& a, const QString& b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The fields in which two neighbours of the quote order must agree to be duplicates.
constexpr std::array<int, 17> kDoubleFields = {54, 55, 53, 1,  26, 27, 28, 29, 30,
                                               37, 38, 39, 40, 41, 42, 43, 44};

bool sameFind(const DATASET& a, const DATASET& b) {
    return std::all_of(kDoubleFields.begin(), kDoubleFields.end(),
                       [&](int k) { return a.Field[std::size_t(k)] == b.Field[std::size_t(k)]; });
}

// One plate of a publication: records of other quotes or prefixes are other plates, whatever
// their plate numbers.
bool samePlate(const DATASET& a, const DATASET& b) {
    return a.Field[fld::Zitat] == b.Field[fld::Zitat] && a.Field[fld::Prefix] == b.Field[fld::Prefix] &&
           a.Field[fld::Tafel] == b.Field[fld::Tafel];
}

bool sameComplex(const DATASET& a, const DATASET& b) {
    return a.Field[fld::KomplexNr] == b.Field[fld::KomplexNr] &&
           a.Field[fld::KomplexAlpha] == b.Field[fld::KomplexAlpha];
}

} // namespace

AdminTools::AdminTools(TMask& mask, JobStore& store, dialogs::Messages& messages)
    : mask_(mask), store_(store), messages_(messages) {}

QString AdminTools::tx(const char* key) const {
    return mask_.texts.text(QString::fromLatin1(key));
}

QString AdminTools::expectedImagePath(const DATASET& rec) {
    std::uint8_t mode = store_.settings.Config.LastFoundPictureNameMode;
    if (mode > pnmFlatAdmin) mode = pnmFlatEntry;
    QString folder, file;
    mask_.BuildNameForMode(mode, rec, folder, file);
    return folder + file;
}

void AdminTools::reportLeftImages(const QString& english, const QString& german, const QStringList& left) {
    if (left.isEmpty()) return;
    QString list = left.mid(0, kReportedPaths).join(u'\n');
    if (left.size() > kReportedPaths) list += QStringLiteral("\n...");
    const QString count = QString::number(left.size());
    mask_.reportError(english.arg(count) + u'\n' + list, german.arg(count) + u'\n' + list);
}

QString AdminTools::lastImageWithProblem() const {
    return mask_.ImageDir + mask_.ImageFile +
           (mask_.ImageNameProblem.isEmpty() ? QString() : QStringLiteral(": ") + mask_.ImageNameProblem);
}

void AdminTools::lookUpLastImage(std::uint32_t first, std::uint32_t last,
                                 const std::function<std::uint32_t(std::uint32_t)>& rowAt) {
    DATASET rec;
    for (std::uint32_t p = last; p >= first && p >= 1; --p) {
        const std::uint32_t row = rowAt(p);
        if (row > 0 && store_.xls.ReadDataSetFields(row, kDataSheet, rec, kImageNameFields) &&
            mask_.findImageForMode(rec))
            return;
    }
}

void AdminTools::reportProgress(std::uint32_t done, std::uint32_t total) {
    // Often enough to move a bar, seldom enough to cost nothing.
    if (mask_.AdminProgress && (done % 256 == 0 || done == total)) mask_.AdminProgress(done, total);
}

bool AdminTools::lookUpImage(std::uint32_t i, DATASET& names, ImageNameParts* parts) {
    store_.xls.ReadDataSetFields(i, kDataSheet, names, kImageNameFields);
    if (!parts) return mask_.FindImageOfDataSet(names, mask_.ImageDir, mask_.ImageFile);
    *parts = ImageNamePartsOf(names);
    return mask_.findImageOfParts(*parts, mask_.ImageDir, mask_.ImageFile);
}

DATASET& AdminTools::readWhole(std::uint32_t i) {
    RecordVariables& r = store_.records;
    store_.xls.ReadDataSetFields(i, kDataSheet, r.ActualDataSet);
    r.ShownDataSet = r.ActualDataSet;
    return r.ActualDataSet;
}

void AdminTools::DataErrors() {
    TXLSForm& x = store_.xls;
    const std::uint32_t n = x.RecordCount;
    int before = 0, after = 0;
    DATASET rec;
    constexpr std::array<int, 1> kMark = {kErrorColumn};
    for (std::uint32_t i = 1; i <= n; ++i) {
        reportProgress(i - 1, n);
        const bool found = lookUpImage(i, rec);
        x.ReadDataSetFields(i, kDataSheet, rec, kMark);
        const int row = int(i) + 1;
        // Column 61 holds the stamp of the image database too: a stamp (with its date) stays.
        const bool stamped = !x.CellText(kDataSheet, row, kStampDateColumn).isEmpty();
        if (!rec.Field[kErrorColumn].isEmpty()) {
            x.Copy2ExcelAsString(kDataSheet, {}, row, kErrorColumn);
            if (!stamped) x.Copy2ExcelAsString(kDataSheet, {}, row, kStampColumn);
            ++before;
        }
        if (!found) {
            x.Copy2ExcelAsString(kDataSheet, QStringLiteral("Error n.f."), row, kErrorColumn);
            if (!stamped) x.Copy2ExcelAsString(kDataSheet, expectedImagePath(rec), row, kStampColumn);
            ++after;
        }
    }
    if (before + after > 0) {
        store_.records.ChangeFlags[0] = true;
        mask_.saveWorkbook();
    }
    reportProgress(n, n);
    // With no records there is nothing to divide by: nothing was found.
    const double share = n > 0 ? double(after) / double(n) * 100.0 : 0.0;
    messages_.showMessage(tx("IDS_123") + u'\n' + tx("IDS_124") + QString::number(before) + u'\n' +
                          tx("IDS_125") + QString::number(after) + u'\n' + QString::number(share, 'g', 15) +
                          u'%');
}

void AdminTools::MarkDoubles() {
    TXLSForm& x = store_.xls;
    RecordVariables& r = store_.records;
    if (store_.jobs.CurrentJob.CountMode == 1 || store_.jobs.CurrentJob.CountMode == 2) {
        x.SortOrder[0] = soQuote;
        x.SortRowsByQuote();
    } else {
        x.SortOrder[0] = soQuoteByComplex;
        x.SortRowsByQuoteByComplex();
    }
    x.SortRowsByQuoteByComplex();
    int count = 0;
    // Each record read as far as it is compared; the last one whole, as the previous entry.
    DATASET current, previous;
    for (std::uint32_t k = 1; k <= x.RecordCount; ++k) {
        reportProgress(k - 1, x.RecordCount);
        const std::uint32_t row = x.GetRowOfSortPosition(k);
        x.ReadDataSetFields(row, kDataSheet, current, kDoubleFields);
        if (k > 1 && sameFind(current, previous)) {
            ++count;
            x.Copy2ExcelAsString(kDataSheet, QStringLiteral("Error double"), int(row) + 1, kDoubleColumn);
        }
        std::swap(current, previous);
    }
    if (x.RecordCount > 0)
        x.ReadDataSetFields(x.GetRowOfSortPosition(x.RecordCount), kDataSheet, r.PreviousDataSet);
    lookUpLastImage(1, x.RecordCount, [&x](std::uint32_t k) { return x.GetRowOfSortPosition(k); });
    if (count > 0) {
        r.ChangeFlags[0] = true;
        mask_.saveWorkbook();
    }
    reportProgress(x.RecordCount, x.RecordCount);
    messages_.showMessage(QStringLiteral("Doubles found: \n") + QString::number(count));
}

void AdminTools::MissingPlatesAndFigures() {
    TXLSForm& x = store_.xls;
    x.SortOrder[0] = soQuote;
    x.SortRowsByQuote();

    // The list ends where the sheet does: a number far beyond the others cannot run it on for ever.
    const std::uint32_t capacity = TMask::MaxRecords();
    std::uint32_t n = 0;
    bool full = false;
    // The records are compared by their place; one that gives entries is read whole.
    DATASET whole;
    std::uint32_t wholeRow = 0;
    const auto list = [&](std::uint32_t fromRow, int field, std::int64_t number, const QString& kind) {
        if (n >= capacity) {
            full = true;
            return false;
        }
        if (wholeRow != fromRow) {
            x.ReadDataSetFields(fromRow, kDataSheet, whole);
            wholeRow = fromRow;
        }
        DATASET entry = whole;
        entry.Field[std::size_t(field)] = QString::number(number);
        entry.Field[kErrorColumn] = kind;
        ++n;
        try {
            x.WriteDataSet(n, kListSheet, entry);
        } catch (const ConvertError&) {
            // A record whose number columns hold other text is listed as it reads.
            for (int k = 1; k <= kFieldCount; ++k)
                x.Copy2ExcelAsString(kListSheet, entry.Field[std::size_t(k)], int(n) + 1, k);
        }
        return true;
    };

    constexpr std::array<int, 5> kPlaceFields = {fld::Zitat, fld::Prefix, fld::Tafel, fld::TafelAlpha,
                                                 fld::Abb1};
    DATASET a, b;
    std::uint32_t aRow = 0, bRow = 0;
    std::uint32_t read = 0; // the positions read
    if (x.RecordCount > 0) {
        bRow = x.GetRowOfSortPosition(1);
        x.ReadDataSetFields(bRow, kDataSheet, b, kPlaceFields);
        read = 1;
    }
    for (std::uint32_t k = 1; k < x.RecordCount && !full; ++k) {
        reportProgress(k - 1, x.RecordCount);
        std::swap(a, b);
        aRow = bRow;
        bRow = x.GetRowOfSortPosition(k + 1);
        x.ReadDataSetFields(bRow, kDataSheet, b, kPlaceFields);
        read = k + 1;
        if (a.Field[fld::Zitat] != b.Field[fld::Zitat]) {
            for (std::int64_t j = 1; j < numberOf(b.Field[fld::Tafel]); ++j)
                if (!list(bRow, fld::Tafel, j, QStringLiteral("Error missing plates"))) break;
        } else if (a.Field[fld::Prefix] != b.Field[fld::Prefix]) {
        } else if (a.Field[fld::Tafel] != b.Field[fld::Tafel]) {
            const std::int64_t from = numberOf(a.Field[fld::Tafel]), to = numberOf(b.Field[fld::Tafel]);
            if (to - from > 2)
                for (std::int64_t j = from + 1; j < to; ++j)
                    if (!list(aRow, fld::Tafel, j, QStringLiteral("Error missing plate"))) break;
        } else if (a.Field[fld::TafelAlpha] != b.Field[fld::TafelAlpha]) {
        } else {
            const std::int64_t from = numberOf(a.Field[fld::Abb1]), to = numberOf(b.Field[fld::Abb1]);
            if (to - from > 2)
                for (std::int64_t j = from + 1; j < to; ++j)
                    if (!list(aRow, fld::Abb1, j, QStringLiteral("Error missing figure"))) break;
        }
    }
    lookUpLastImage(1, read, [&x](std::uint32_t k) { return x.GetRowOfSortPosition(k); });
    if (n > 0) {
        store_.records.ChangeFlags[0] = true;
        mask_.saveWorkbook();
    }
    reportProgress(x.RecordCount, x.RecordCount);
    QString text = QStringLiteral("Missing Entries found: \n") + QString::number(n);
    if (full)
        text += u'\n' + dialogs::bilingualText(
                            store_.settings.Params.Language,
                            QStringLiteral("The sheet \"OrphanImages\" is full: the list ends there."),
                            QStringLiteral("Das Blatt \"OrphanImages\" ist voll: die Liste endet dort."));
    messages_.showMessage(text);
}

void AdminTools::CreateSubplates() {
    TXLSForm& x = store_.xls;
    RecordVariables& r = store_.records;
    DATASET& rec = r.ActualDataSet;
    x.SortOrder[0] = soQuoteByComplex;
    x.SortRowsByQuoteByComplex_TAlpha();
    const std::uint32_t n = x.RecordCount;

    // First pass: the plates in the order and how many complexes each holds.
    std::vector<int> complexes;                // per plate
    std::vector<std::uint32_t> plateOf(n + 1); // per position
    std::vector<int> complexNumber(n + 1);     // per position, 1 for the plate's first complex
    // Each record read as far as it is compared; the last one whole, as the walk leaves it.
    constexpr std::array<int, 5> kGroupFields = {fld::Zitat, fld::Prefix, fld::Tafel, fld::KomplexNr,
                                                 fld::KomplexAlpha};
    DATASET current, previous;
    for (std::uint32_t p = 1; p <= n; ++p) {
        reportProgress(p - 1, 2 * n);
        x.ReadDataSetFields(x.GetRowOfSortPosition(p), kDataSheet, current, kGroupFields);
        if (p == 1 || !samePlate(current, previous)) {
            complexes.push_back(1);
            complexNumber[p] = 1;
        } else if (!sameComplex(current, previous)) {
            complexNumber[p] = ++complexes.back();
        } else {
            complexNumber[p] = complexNumber[p - 1];
        }
        plateOf[p] = std::uint32_t(complexes.size() - 1);
        std::swap(current, previous);
    }
    if (n > 0) x.ReadDataSetFields(x.GetRowOfSortPosition(n), kDataSheet, r.CompareDataSet);
    // Before any image moves, as the first pass would have looked them up.
    lookUpLastImage(1, n, [&x](std::uint32_t p) { return x.GetRowOfSortPosition(p); });

    // Second pass: the records of plates with several complexes lettered, their images moved.
    // The image moves first and the row follows; a record whose image cannot move keeps its letter.
    bool written = false;
    QStringList left;
    const auto severalComplexes = [&](std::uint32_t p) { return complexes[plateOf[p]] >= 2; };
    std::uint32_t lookedUp = 0; // the last position whose image was looked up
    for (std::uint32_t p = 1; p <= n; ++p) {
        reportProgress(n + p - 1, 2 * n);
        if (!severalComplexes(p)) continue;
        const std::uint32_t row = x.GetRowOfSortPosition(p);
        const QString letter(QChar(char16_t(64 + complexNumber[p])));
        // A record that has its letter already keeps its image where it is.
        constexpr std::array<int, 1> kLetter = {fld::TafelAlpha};
        x.ReadDataSetFields(row, kDataSheet, current, kLetter);
        if (current.Field[fld::TafelAlpha] == letter) continue;
        lookedUp = p;
        const bool found = x.ReadDataSet(row, kDataSheet, rec);
        DATASET withLetter = rec;
        withLetter.Field[fld::TafelAlpha] = letter;
        ComputeDerivedTexts(withLetter);
        if (!found) {
            // No image to keep with it: the row alone takes the letter.
            if (x.WriteDataSet(row, kDataSheet, withLetter)) written = true;
            continue;
        }
        const QString srcDir = mask_.ImageDir, srcFile = mask_.ImageFile;
        const QString src = srcDir + srcFile;
        QString dstDir, dstFile;
        if (!mask_.BuildNameByCurrentMode(withLetter, dstDir, dstFile)) {
            left << src + QStringLiteral(": ") + mask_.ImageNameProblem;
            continue;
        }
        const QString landed = files::withTrailingSep(dstDir) + landedName(srcFile, dstFile);
        const bool moves = !samePlace(src, landed);
        if (moves && !mask_.MoveImageIfNew(srcFile, dstFile, srcDir, dstDir)) {
            left << src + QStringLiteral(" -> ") + landed;
            continue;
        }
        QString refused;
        try {
            if (!x.WriteDataSet(row, kDataSheet, withLetter)) refused = QStringLiteral("no row");
        } catch (const std::exception& e) {
            refused = QString::fromStdString(e.what());
        }
        if (refused.isEmpty()) {
            written = true;
            continue;
        }
        if (moves) {
            files::moveNoReplace(landed, src);
            mask_.ForgetListedImage(srcDir, srcFile);
            mask_.ForgetListedImage(QFileInfo(landed).path(), QFileInfo(landed).fileName());
        }
        left << src + QStringLiteral(": ") + refused;
    }
    // After the last move: looking up the images of the records after it would have left the
    // mode of the last one found.
    lookUpLastImage(lookedUp + 1, n,
                    [&](std::uint32_t p) { return severalComplexes(p) ? x.GetRowOfSortPosition(p) : 0; });
    if (written) {
        r.ChangeFlags[0] = true;
        mask_.saveWorkbook();
    }
    reportProgress(2 * n, 2 * n);
    reportLeftImages(
        QStringLiteral("%1 records kept their plate letter: their image could not take its new name."),
        QStringLiteral("%1 Datens\u00e4tze behielten ihren Tafel-Zusatz: ihr Bild konnte den neuen "
                       "Namen nicht annehmen."),
        left);
}

void AdminTools::Move2Flat() {
    TXLSForm& x = store_.xls;
    QStringList left;
    DATASET names;
    for (std::uint32_t i = 1; i <= x.RecordCount; ++i) {
        reportProgress(i - 1, x.RecordCount);
        if (!lookUpImage(i, names)) continue;
        if (store_.settings.Config.PictureNameMode == pnmFlatAdmin) continue;
        readWhole(i);
        if (!mask_.MoveRecordImageToFlat()) left << lastImageWithProblem();
    }
    reportProgress(x.RecordCount, x.RecordCount);
    reportLeftImages(
        QStringLiteral("%1 images were left where they are: the FlatAdmin layout holds an image of "
                       "that name already, or the image could not be moved."),
        QStringLiteral("%1 Bilder blieben, wo sie sind: im FlatAdmin-Layout gibt es das Bild schon, "
                       "oder es lie\u00df sich nicht verschieben."),
        left);
}

void AdminTools::Move2Quillanor(bool onlyStamp) {
    TXLSForm& x = store_.xls;
    DATASET names;
    const QString& administrator = store_.settings.Config.AdministratorName;
    bool stamped = false;
    QStringList notCopied;
    const std::uint32_t steps = 2 * x.RecordCount;
    // What names each record's image, read once for both passes (a stamp changes none of it).
    std::vector<ImageNameParts> kept(std::size_t(x.RecordCount) + 1);
    for (std::uint32_t i = 1; i <= x.RecordCount; ++i) {
        reportProgress(i - 1, steps);
        if (!lookUpImage(i, names, &kept[i])) continue;
        const bool inDatabase = store_.settings.Config.PictureNameMode == pnmQuillanor;
        if (inDatabase && !onlyStamp) continue;
        DATASET& rec = readWhole(i);
        // The stamp says the database holds the image: without the copy there is no stamp.
        if (!inDatabase && !mask_.CopyRecordImageToQuillanor()) {
            notCopied << lastImageWithProblem();
            continue;
        }
        QString date, time;
        GetDateTimeStr(date, time);
        rec.Field[kStampColumn] = administrator;
        rec.Field[kStampDateColumn] = date;
        rec.Field[kStampTimeColumn] = time;
        const int row = int(i) + 1;
        x.Copy2ExcelAsString(kDataSheet, administrator, row, kStampColumn);
        x.Copy2ExcelAsString(kDataSheet, date, row, kStampDateColumn);
        x.Copy2ExcelAsString(kDataSheet, time, row, kStampTimeColumn);
        stamped = true;
    }
    if (stamped) {
        store_.records.ChangeFlags[0] = true;
        mask_.saveWorkbook();
    }
    // A FlatAdmin image goes only when the database layout holds the record's image.
    std::uint32_t lastFlat = 0; // the last record with a FlatAdmin image
    for (std::uint32_t i = 1; i <= x.RecordCount; ++i) {
        reportProgress(x.RecordCount + i - 1, steps);
        QString flatDir, flatFile;
        if (!mask_.findFlatAdminImage(kept[i], flatDir, flatFile, false)) continue;
        lastFlat = i;
        QString dir, file;
        if (!mask_.buildNameForMode(pnmQuillanor, kept[i], dir, file) || !TMask::ImageNameTaken(dir, file))
            continue;
        mask_.DeleteImage(flatFile, flatDir);
    }
    // The records after it: looking up their images would have left the mode last found.
    lookUpLastImage(lastFlat + 1, x.RecordCount, [](std::uint32_t i) { return i; });
    reportProgress(steps, steps);
    reportLeftImages(
        QStringLiteral("%1 images were not copied into the image database's layout (an image of "
                       "that name is there, or the copy failed); their records were not stamped."),
        QStringLiteral("%1 Bilder wurden nicht in das Layout der Bilddatenbank kopiert (dort gibt es "
                       "ein Bild dieses Namens, oder das Kopieren schlug fehl); ihre Datens\u00e4tze "
                       "wurden nicht gestempelt."),
        notCopied);
}
