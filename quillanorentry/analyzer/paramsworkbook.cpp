// The analyzer's parameter workbook: choice and reading.
#include "quillanorentry/analyzer/paramsworkbook.h"

#include <cmath>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "common/fio.h"
#include "common/numbers.h"
#include "platform/files/files.h"

namespace analyzer {

namespace {

// Workbook names are built as prefix, middle part, suffix: the per-folder one is kPrefix +
// kSuffix, and for a scan "plate.tif" the per-scan one is kPrefix + "plate." + kSuffix.
const QString kPrefix = QStringLiteral("QuillanorImageAnalyzer.Params.");
const QString kSuffix = QStringLiteral("QIA.xls");
const QString kOnOffMessage = QStringLiteral("OnOffVariable with wrong value");

// A path counts as existing when the case-insensitive lookup finds any spelling of it.
bool exists(const QString& path) {
    return !files::resolveCaseInsensitive(path).isEmpty();
}

// The file as it is spelt on disk when it exists in another case, else the path itself.
QString onDisk(const QString& path) {
    const QString found = files::resolveCaseInsensitive(path);
    return found.isEmpty() ? path : found;
}

// Whether folder dir is folder or lies below it (links resolved where the folders exist).
bool liesIn(const QString& dir, const QString& folder) {
    // An empty folder contains nothing, so an unset image folder never captures a scan directory.
    if (folder.isEmpty()) return false;
    const auto normal = [](const QString& path) {
        const QFileInfo fi(files::toNative(path));
        const QString canonical = fi.canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, so the absolute path stands
        // in, cleaned of "." and "..".
        return QDir::cleanPath(canonical.isEmpty() ? fi.absoluteFilePath() : canonical);
    };
    const QString d = normal(dir), f = normal(folder);
    // The separator keeps "/scans/ab" from counting as inside "/scans/a"; a folder already ending
    // in '/' (the root) is used as it is.
    return d == f || d.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

enum class Kind { Integer, Position, OnOff, Real };

// Maps each workbook row to how its cell is read. Rows 2 to 26 are all read, and every row that
// falls to Integer here must have a case in integerField, because ReadAnalyzerParams dereferences
// its result unchecked.
Kind kindOfRow(int row) {
    switch (row) {
    case 10:
    case 11:
    case 22:
    case 23:
    case 24:
        return Kind::Position;
    case 12:
        return Kind::OnOff;
    case 25:
        return Kind::Real;
    default:
        return Kind::Integer;
    }
}

// Gives the field an integer row fills; null for any other row.
std::uint32_t* integerField(AnalyzerParams& p, int row) {
    switch (row) {
    case 2:
        return &p.MinArea;
    case 3:
        return &p.unused3;
    case 4:
        return &p.unused4;
    case 5:
        return &p.unused5;
    case 6:
        return &p.ComplexCharXMax;
    case 7:
        return &p.ComplexCharXMin;
    case 8:
        return &p.ComplexCharYMax;
    case 9:
        return &p.ComplexCharYMin;
    case 13:
        return &p.CharBoxXMax;
    case 14:
        return &p.CharBoxYMax;
    case 15:
        return &p.unused15;
    case 16:
        return &p.JoinDistance;
    case 17:
        return &p.MaxRows;
    case 18:
        return &p.OCRCharXMax;
    case 19:
        return &p.OCRCharXMin;
    case 20:
        return &p.OCRCharYMax;
    case 21:
        return &p.OCRCharYMin;
    case 26:
        return &p.SizesDpi;
    default:
        return nullptr;
    }
}

// Gives the field a position row fills, for the same rows kindOfRow marks Position.
LabelPosition* positionField(AnalyzerParams& p, int row) {
    switch (row) {
    case 10:
        return &p.ComplexLabelPosition;
    case 11:
        return &p.ComplexLabelPosition2;
    case 22:
        return &p.LinkRule1;
    case 23:
        return &p.LinkRule2;
    case 24:
        return &p.LinkRule3;
    default:
        return nullptr;
    }
}

QString rowError(int row, const QString& text) {
    return QStringLiteral("Row %1 of the parameter workbook: %2").arg(row).arg(text);
}

// A size or count: a whole number from 0 up; a number cell by its value.
bool readInteger(const xls::CellValue& cell, const QString& shown, int row, std::uint32_t& out,
                 QString& error) {
    // A number cell must be whole and no larger than the int32 maximum in magnitude: 3.0 gives 3,
    // while 12.5 and 3e10 are refused. A negative number passes here and is refused below.
    long long value = 0;
    if (cell.type == xls::CellType::Number) {
        if (std::floor(cell.number) != cell.number ||
            std::fabs(cell.number) > std::numeric_limits<std::int32_t>::max()) {
            error = rowError(row, QStringLiteral("'%1' is not a valid integer value").arg(shown));
            return false;
        }
        value = static_cast<long long>(cell.number);
    } else {
        bool ok = false;
        try {
            // A text cell is parsed in base 10, and a conversion exception becomes the row's error
            // message.
            value = Str2IntStrict(shown, 10, ok);
        } catch (const ConvertError& e) {
            error = rowError(row, QString::fromStdString(e.what()));
            return false;
        }
        if (!ok) {
            error = rowError(row, QStringLiteral("'%1' is not a valid integer value").arg(shown));
            return false;
        }
    }
    // The sign test covers both paths, so "-4" typed as text is refused as well.
    if (value < 0) {
        error = rowError(row, QStringLiteral("%1 is negative; sizes and counts start at 0").arg(value));
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// A number cell is taken as it is. Text is trimmed and parsed in the system locale, so its decimal
// separator applies.
bool readReal(const xls::CellValue& cell, const QString& shown, int row, double& out, QString& error) {
    if (cell.type == xls::CellType::Number) {
        out = cell.number;
        return true;
    }
    bool ok = false;
    const double value = QLocale::system().toDouble(shown.trimmed(), &ok);
    if (!ok) {
        error = rowError(row, QStringLiteral("'%1' is not a valid floating point value").arg(shown));
        return false;
    }
    out = value;
    return true;
}

} // namespace

QString paramsTemplatePath(const QString& paramsDir) {
    return files::withTrailingSep(paramsDir) + kPrefix + QStringLiteral("Template.") + kSuffix;
}

QString paramsFolderPath(const QString& scanDir) {
    return files::withTrailingSep(scanDir) + kPrefix + kSuffix;
}

QString paramsScanPath(const QString& scanDir, const QString& scanFileName) {
    // completeBaseName drops only the last suffix: "plate.01.tif" gives a middle part of
    // "plate.01".
    return files::withTrailingSep(scanDir) + kPrefix + QFileInfo(scanFileName).completeBaseName() + "." +
           kSuffix;
}

// The order is the scan's own workbook, then its folder's, then the template itself when the scan
// lies in an image folder. Otherwise the template is copied next to the scan. If no template
// exists, the per-folder path is returned without a copy being made.
QString chooseParamsWorkbook(const QString& paramsDir, const QString& scanPath,
                             const QStringList& imageFolders) {
    const QFileInfo scan(scanPath);
    const QString dir = scan.absolutePath();
    const QString perScan = paramsScanPath(dir, scan.fileName());
    const QString perFolder = paramsFolderPath(dir);
    const QString templ = paramsTemplatePath(paramsDir);
    if (exists(perScan)) return onDisk(perScan);
    if (exists(perFolder)) return onDisk(perFolder);
    // The image folders hold images only: a copy there would stay among the images for good.
    for (const QString& folder : imageFolders)
        if (liesIn(dir, folder)) return onDisk(templ);
    if (exists(templ)) FileCopy(onDisk(templ), perFolder);
    return onDisk(perFolder);
}

// A word's index in kWords is the enum value it gives, so "All" is 0 and "RightMiddle" is 10.
// Matching is case-sensitive, and an unknown word leaves position unchanged and returns false.
bool labelPositionFromWord(const QString& word, LabelPosition& position) {
    static const char* const kWords[] = {"All",        "Left",      "Right",      "Above",
                                         "Below",      "LeftAbove", "RightAbove", "LeftBelow",
                                         "RightBelow", "NoLabel",   "RightMiddle"};
    for (int i = 0; i < int(std::size(kWords)); ++i)
        if (word == QLatin1String(kWords[i])) {
            position = static_cast<LabelPosition>(i);
            return true;
        }
    return false;
}

ParamsResult ParamsReader::OpenParamsWorkbook(const QString& path) {
    // The workbook object is created on the first call and kept for later loads.
    if (!workbook_) workbook_.emplace();
    const xls::Result r = workbook_->load(path);
    if (!r) return {false, r.error.message};
    if (workbook_->sheetCount() < 1)
        return {false, QStringLiteral("The parameter workbook %1 has no sheet").arg(path)};
    return {true, {}};
}

ParamsResult ParamsReader::ReadAnalyzerParams(const QString& path, AnalyzerParams& params) {
    const ParamsResult opened = OpenParamsWorkbook(path);
    if (!opened) return opened;
    const xls::Sheet& sheet = workbook_->sheet(0);
    // Reading goes into a copy, so a row that fails leaves the caller's params as they were. Rows
    // that set nothing keep their prior values.
    AnalyzerParams read = params;
    for (int row = 2; row <= 26; ++row) {
        // Workbook row n sits at index n - 1; the value is always taken from column index 1.
        const xls::CellValue cell = sheet.value(row - 1, 1);
        const QString shown = sheet.text(row - 1, 1);
        QString error;
        switch (kindOfRow(row)) {
        case Kind::Integer:
            if (!readInteger(cell, shown, row, *integerField(read, row), error)) return {false, error};
            break;
        case Kind::Position:
            // A non-text cell or an unknown word keeps the previous position without any error.
            if (cell.type == xls::CellType::Text) labelPositionFromWord(cell.text, *positionField(read, row));
            break;
        case Kind::OnOff:
            // A Boolean cell is true when its number is non-zero. Text must be exactly "True" or
            // "False". Anything else sets false and shows kOnOffMessage when a message box is set,
            // and reading goes on.
            if (cell.type == xls::CellType::Boolean) {
                read.ShowDiagnostics = cell.number != 0;
            } else if (shown == QLatin1String("True") || shown == QLatin1String("False")) {
                read.ShowDiagnostics = shown == QLatin1String("True");
            } else {
                read.ShowDiagnostics = false;
                if (messageBox_) messageBox_(kOnOffMessage);
            }
            break;
        case Kind::Real:
            if (!readReal(cell, shown, row, read.unused25, error)) return {false, error};
            break;
        }
    }
    // Only a fully read sheet replaces the caller's params.
    params = read;
    return {true, {}};
}

} // namespace analyzer
