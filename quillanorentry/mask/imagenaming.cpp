// Image names by picture-name mode, the lookup of a record's image and the checked moves.
#include "quillanorentry/mask/imagenaming.h"

#include <QDir>
#include <QRegularExpression>

#include "common/fio.h"
#include "common/fiol.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/store/records.h"

namespace {

QString join(const QString& folder, const QString& file) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + file;
    return folder + files::sep() + file;
}

// A ".png" source gives a ".png" target.
QString pngRule(const QString& srcFile, const QString& dstFile) {
    if (!srcFile.endsWith(QStringLiteral(".png"))) return dstFile;
    const int dot = dstFile.lastIndexOf(u'.');
    return (dot < 0 ? dstFile : dstFile.left(dot)) + QStringLiteral(".png");
}

bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(files::toNative(a)) == QDir::cleanPath(files::toNative(b));
}

} // namespace

QString PlatePart(const DATASET& rec) {
    return rec.Field[fld::Prefix] + PadWithZeros(rec.Field[fld::Tafel], 3) + rec.Field[fld::TafelAlpha];
}

QString FigurePart(const DATASET& rec) {
    QString a = rec.Field[fld::Abb1];
    if (a.size() == 1) a.prepend(u'0');
    a += rec.Field[fld::Abb1Alpha];
    if (!rec.Field[fld::Bis].isEmpty())
        a += rec.Field[fld::Bis] + rec.Field[fld::Abb2] + rec.Field[fld::Abb2Alpha];
    return a;
}

QString SafeNameComponent(const QString& text) {
    QString s = text;
    // The files layer makes these replacements in every name it copies to; making them here
    // means that the name checked for an existing image is the name written.
    for (QChar& c : s) {
        switch (c.unicode()) {
        case u'*':
            c = u'.';
            break;
        case u'?':
            c = u'!';
            break;
        case u'<':
            c = u'[';
            break;
        case u'>':
            c = u']';
            break;
        case u'|':
            c = u'}';
            break;
        case u'/':
        case u'\\':
            c = u'_';
            break;
        default:
            break;
        }
    }
    bool dotsOnly = !s.isEmpty();
    for (QChar c : s)
        dotsOnly = dotsOnly && c == u'.';
    if (dotsOnly) s.fill(u'_');
    return s;
}

QString SafeFolderComponent(const QString& text) {
    QString s = SafeNameComponent(text);
    // The files layer drops the blanks before a separator.
    while (s.endsWith(u' '))
        s.chop(1);
    if (!s.isEmpty() && s.count(u'.') == s.size()) s.fill(u'_');
    return s;
}

QString ImageNameProblemOf(const QString& base, const QString& folder, const QString& file) {
    const QString nativeBase = files::withTrailingSep(files::toNative(base));
    const QString full = folder + file;
    for (QChar c : full)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("A record field holds a control character: ") +
                   QString(full).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")),
                                         QStringLiteral("?"));
    if (!folder.startsWith(nativeBase)) return QStringLiteral("The name leaves the image folder: ") + full;
    const QStringList parts = full.mid(nativeBase.size()).split(files::sep());
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("The name leaves the image folder: ") + full;
        if (part.toUtf8().size() > kMaxNameBytes) return QStringLiteral("A folder or file name is too long: ") + part;
    }
    if (full.toUtf8().size() > kMaxPathBytes) return QStringLiteral("The image path is too long: ") + full;
    return {};
}

bool BuildImageName(std::uint8_t mode, const QString& baseIn, const DATASET& rec, QString& folder,
                    QString& file) {
    const QString base = files::withTrailingSep(files::toNative(baseIn));
    const QString sep = files::sep();
    auto d = [&rec](int k) { return SafeFolderComponent(rec.Field[std::size_t(k)]); };
    const QString zDir = d(fld::Zitat);
    const QString z = SafeNameComponent(rec.Field[fld::Zitat]);
    const QString p = SafeNameComponent(PlatePart(rec));
    const QString a = SafeNameComponent(FigurePart(rec));
    const QString complex = SafeFolderComponent(rec.Field[fld::KomplexNr] + rec.Field[fld::KomplexAlpha]);
    switch (mode) {
    case pnmQuillanor:
        folder = rec.Field[fld::Zitat].isEmpty()
                     ? base
                     : base + SafeFolderComponent(rec.Field[fld::Zitat].left(1)) + sep + zDir + sep +
                           d(fld::SiteCode) + sep + d(fld::Site) + sep + complex + sep;
        file = z + u'.' + p + u'.' + a + QStringLiteral(".gif");
        return true;
    case pnmOld:
        folder = base + d(fld::Bearbeiter) + sep + d(fld::Charge) + sep + zDir + sep + d(fld::Culture) + sep +
                 d(fld::SiteCode) + sep + d(fld::Site) + sep + complex + sep;
        file = p + u'.' + a + u'.' + z + QStringLiteral(".gif");
        return true;
    case pnmNew:
        folder = base + d(fld::Bearbeiter) + sep + d(fld::Charge) + sep + zDir + sep + d(fld::SiteCode) + sep +
                 d(fld::Site) + sep + complex + sep;
        file = z + u'.' + p + u'.' + a + QStringLiteral(".gif");
        return true;
    case pnmFlatEntry:
        folder = base + d(fld::Bearbeiter) + sep + d(fld::Charge) + sep + zDir + sep;
        file = p + u'.' + a + QStringLiteral(".gif");
        return true;
    case pnmFlatAdmin:
        folder = base + zDir + sep;
        file = p + u'.' + a + QStringLiteral(".gif");
        return true;
    default:
        return false;
    }
}

QString PictureNameModeStatus(std::uint8_t mode) {
    switch (mode) {
    case pnmQuillanor:
        return QStringLiteral("ImageMode: Quillanor");
    case pnmOld:
        return QStringLiteral("ImageMode: Old");
    case pnmNew:
        return QStringLiteral("ImageMode: New");
    case pnmFlatEntry:
        return QStringLiteral("ImageMode: FlatEntry");
    case pnmFlatAdmin:
        return QStringLiteral("ImageMode: FlatAdmin");
    case pnmNotFound:
        return QStringLiteral("ImageMode: Image not found!");
    default:
        return {};
    }
}

QString SwapGifPng(const QString& file) {
    if (file.endsWith(QStringLiteral(".gif"))) return file.left(file.size() - 4) + QStringLiteral(".png");
    if (file.endsWith(QStringLiteral(".png"))) return file.left(file.size() - 4) + QStringLiteral(".gif");
    return file;
}

bool TMask::BuildNameByCurrentMode(const DATASET& rec, QString& folder, QString& file) {
    return BuildNameForMode(store_.settings.Config.PictureNameMode, rec, folder, file);
}

bool TMask::BuildNameForMode(std::uint8_t mode, const DATASET& rec, QString& folder, QString& file) {
    ImageNameProblem.clear();
    if (mode <= pnmFlatAdmin) {
        const QString base = mode == pnmQuillanor   ? store_.settings.Params.QuillanorDir
                             : mode == pnmFlatAdmin ? store_.settings.FlatDir
                                                    : store_.settings.Params.ImagePath;
        store_.settings.ImageBaseDir = files::withTrailingSep(files::toNative(base));
        BuildImageName(mode, base, rec, folder, file);
        ImageNameProblem = ImageNameProblemOf(base, folder, file);
    }
    return ImageNameProblem.isEmpty();
}

bool TMask::BuildTargetName(QString& folder, QString& file, const DATASET& rec) {
    if (store_.settings.Config.PictureNameMode == pnmNotFound)
        store_.settings.Config.PictureNameMode = pnmFlatEntry;
    return BuildNameByCurrentMode(rec, folder, file);
}

bool TMask::ImageNameTaken(const QString& folder, const QString& file) {
    const QString dir = files::withTrailingSep(folder);
    return ExistsFile(dir + file) || ExistsFile(dir + SwapGifPng(file));
}

bool TMask::FindImageFile(QString& folder, QString& file) {
    folder = files::withTrailingSep(folder);
    if (ExistsFile(folder + file)) return true;
    file = SwapGifPng(file);
    return ExistsFile(folder + file);
}

bool TMask::ImageExistsInDir(QString& folder, QString& file) {
    if (!FindImageFile(folder, file)) return false;
    file = QFileInfo(folder + file).fileName();
    return true;
}

bool TMask::CheckFileExists(const QString& path) {
    return ExistsFile(path);
}

bool TMask::FindImageOfDataSet(const DATASET& rec, QString& folder, QString& file) {
    TConfig& config = store_.settings.Config;
    for (std::uint8_t mode : {pnmQuillanor, pnmOld, pnmFlatEntry, pnmFlatAdmin, pnmNew}) {
        config.PictureNameMode = mode;
        // A name that cannot be a file is never looked up: a cut name could find another file.
        if (BuildNameByCurrentMode(rec, folder, file) && FindImageFile(folder, file)) {
            config.LastFoundPictureNameMode = mode;
            return true;
        }
    }
    config.PictureNameMode = pnmNotFound;
    return false;
}

bool TMask::FindFlatAdminImage(const DATASET& rec, QString& folder, QString& file) {
    TConfig& config = store_.settings.Config;
    config.PictureNameMode = pnmFlatAdmin;
    if (BuildNameByCurrentMode(rec, folder, file) && FindImageFile(folder, file)) {
        config.LastFoundPictureNameMode = pnmFlatAdmin;
        return true;
    }
    config.PictureNameMode = pnmNotFound;
    return false;
}

void TMask::ToggleEditImageGroup(bool on) {
    EditImageGroupEnabled = on;
    for (const char* name :
         {"EditImageGroupBox", "EditImage", "SeparateImage", "InsertImageFromPlate", "InsertImageFromTemp",
          "ReplaceImage", "DelButton", "RotateLeftButton", "RotateRightButton", "Rotate180Button"})
        controls[QString::fromLatin1(name)].enabled = on;
}

bool TMask::ShowRecordImage() {
    RecordVariables& r = store_.records;
    if (r.ActualDataSet.KomplexGesamt.isEmpty()) return false;
    r.ShownDataSet = r.ActualDataSet;
    QString folder, file;
    RecordImageFound = FindImageOfDataSet(r.ActualDataSet, folder, file);
    ImageDir = folder;
    ImageFile = file;
    if (RecordImageFound) {
        ShownImagePath = folder + file;
        StatusImagePath = ShownImagePath;
    } else {
        ShownImagePath = files::withTrailingSep(store_.settings.RootDir) + QStringLiteral("Programm") +
                         files::sep() + QStringLiteral("Fehler.gif");
        StatusImagePath = files::withTrailingSep(folder) + file;
    }
    if (RecordImageViews) {
        RecordImageViews->ClearImageViews();
        RecordImageViews->ShowMaskImage(ShownImagePath);
    }
    ToggleEditImageGroup(true);
    StatusTexts[{1, 0}] = tx("IDS_2");
    StatusTexts[{1, 1}] = StatusImagePath;
    if (!store_.settings.Config.StandardUser)
        StatusTexts[{1, 3}] = PictureNameModeStatus(store_.settings.Config.PictureNameMode);
    return RecordImageFound;
}

bool TMask::CheckAndCopy(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                         const QString& dstDir) {
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst) || !CanCopyL(src, dst)) return false;
    return FileCopy(src, dst) == 1;
}

bool TMask::CheckAndMove(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                         const QString& dstDir) {
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst) || !CanCopyL(src, dst)) return false;
    return FileMove(src, dst) == 1;
}

bool TMask::CheckAndCopy2(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                          const QString& dstDir) {
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst) || !CanCopyL(src, dst)) return false;
    return FileCopy2(src, dst) == 1;
}

bool TMask::CheckAndReplace(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                            const QString& dstDir) {
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst)) return false;
    return FileMove2(src, dst) == 1;
}

bool TMask::MoveImageIfNew(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                           const QString& dstDir) {
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    // An image under the other extension is the lookup's image of that name just as well.
    if (samePath(src, dst) || ImageNameTaken(dstDir, pngRule(srcFile, dstFile))) return false;
    if (FileMove(src, dst) != 1) return false;
    RemoveEmptyFolders(srcDir);
    return true;
}

bool TMask::MoveImageReplacing(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                               const QString& dstDir) {
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst)) return false;
    // The copy replaces the target in one step, so a failed copy never costs the old image.
    if (FileMove2(src, dst) != 1) return false;
    RemoveEmptyFolders(srcDir);
    return true;
}

bool TMask::DeleteImage(const QString& file, const QString& folder) {
    const bool deleted = DelFile(join(folder, file));
    RemoveEmptyFolders(folder);
    return deleted;
}

bool TMask::MoveRecordImageToFlat() {
    const DATASET& rec = store_.records.ActualDataSet;
    FindImageOfDataSet(rec, ImageDir, ImageFile);
    QString folder, file;
    if (!BuildNameForMode(pnmFlatAdmin, rec, folder, file)) return false;
    if (!ImageExistsInDir(ImageDir, ImageFile)) return false;
    if (ImageNameTaken(folder, pngRule(ImageFile, file))) return false;
    return CheckAndMove(ImageFile, file, ImageDir, folder);
}

bool TMask::CopyRecordImageToQuillanor() {
    const DATASET& rec = store_.records.ActualDataSet;
    FindImageOfDataSet(rec, ImageDir, ImageFile);
    QString folder, file;
    if (!BuildNameForMode(pnmQuillanor, rec, folder, file)) return false;
    if (!ImageExistsInDir(ImageDir, ImageFile)) return false;
    if (ImageNameTaken(folder, pngRule(ImageFile, file))) return false;
    return CheckAndCopy(ImageFile, file, ImageDir, folder);
}

bool TMask::DeleteRecordImage() {
    return DeleteImage(ImageFile, ImageDir);
}
