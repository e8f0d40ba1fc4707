// The numbering and writing of screenshots, shared by the analyzer and the entry mask.
#include "quillanorentry/analyzer/screenshots.h"

#include <QDir>

#include "common/numbers.h"
#include "platform/files/files.h"

namespace analyzer {

bool NextScreenShotNumber(const QString& mainDataDir, const QString& programName, QString& folder,
                          QString& number, QString& error) {
    QString name = programName;
    // Everything from the first ".exe", in any letter case, is cut off: "Analyzer.EXE" gives
    // "Analyzer".
    const qsizetype exe = name.indexOf(QStringLiteral(".exe"), 0, Qt::CaseInsensitive);
    if (exe >= 0) name.truncate(exe);
    folder = files::withTrailingSep(mainDataDir) + name + QString(files::kSep) + "ScreenShots" +
             QString(files::kSep);
    if (!files::existsDir(folder)) {
        const files::Result made = files::makePath(folder);
        if (!made) {
            error = made.message;
            return false;
        }
    }
    // Changes the current folder of the whole process, so relative paths used anywhere afterwards
    // resolve inside the screenshots folder.
    QDir::setCurrent(folder);
    // Name order, as the system of the program's origin lists a folder, so the last name is the highest.
    const QStringList pngs = QDir(folder).entryList(
        {QStringLiteral("*.png")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    QString t;
    if (!pngs.isEmpty()) {
        const QString& last = pngs.last();
        // Up to four characters before the last four (the ".png"): "ScreenShot.0041.png" has 19
        // characters, so end is 15, start is 11 and t is "0041"; names shorter than eight
        // characters are clamped at 0.
        const qsizetype end = std::max<qsizetype>(last.size() - 4, 0);
        const qsizetype start = std::max<qsizetype>(end - 4, 0);
        t = last.mid(start, end - start);
    }
    bool ok = false;
    // With no png file t stays empty and n is 1, so the first screenshot is numbered "0001".
    const std::int32_t n = t.isEmpty() ? 1 : Str2Int(t, 10, ok) + 1;
    number = ZeroPadStr(n, 4);
    return true;
}

imaging::IoResult WriteScreenShot(const QImage& capture, const QString& mainDataDir,
                                  const QString& programName, QString& path) {
    QString folder, number, error;
    if (!NextScreenShotNumber(mainDataDir, programName, folder, number, error))
        return imaging::IoResult::failure(error);
    bool ok = false;
    std::int32_t n = Str2Int(number, 10, ok);
    path = folder + "ScreenShot." + number + ".png";
    // Steps past files that already exist: with "ScreenShot.0042.png" and "ScreenShot.0043.png"
    // present and number "0042", the file written is "ScreenShot.0044.png".
    while (files::existsFile(path))
        path = folder + "ScreenShot." + ZeroPadStr(++n, 4) + ".png";
    return imaging::writeImageFile(path, capture, imaging::IOParams{});
}

} // namespace analyzer
