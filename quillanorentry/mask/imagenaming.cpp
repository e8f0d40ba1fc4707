// Image names by picture-name mode, the lookup of a record's image and the checked moves.
#include "quillanorentry/mask/imagenaming.h"

#include <algorithm>

#include <QDir>
#include <QRegularExpression>

#include "common/fio.h"
#include "common/fiol.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/store/records.h"

namespace {

// Joins folder and file with a separator only when needed: an empty folder gives the file alone,
// and a folder that already ends in "/" or "\" gets none added; "img" + "a.gif" gives "img", the
// platform separator, then "a.gif".
QString join(const QString& folder, const QString& file) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + file;
    return folder + files::sep() + file;
}

// A ".png" source gives a ".png" target.
QString pngRule(const QString& srcFile, const QString& dstFile) {
    // Only a source ending exactly in ".png" (case-sensitive) changes the target. The target's
    // last extension is replaced, or ".png" is appended when it has no dot, so "x.png" to
    // "A001.07.gif" gives "A001.07.png".
    if (!srcFile.endsWith(QStringLiteral(".png"))) return dstFile;
    const int dot = dstFile.lastIndexOf(u'.');
    return (dot < 0 ? dstFile : dstFile.left(dot)) + QStringLiteral(".png");
}

// Both paths are put in native form and cleaned first, so "a/./b" and "a/b" compare equal; the
// comparison itself is an exact, case-sensitive text match.
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(files::toNative(a)) == QDir::cleanPath(files::toNative(b));
}

} // namespace

QString PlatePart(const DATASET& rec) {
    // The plate number goes through PadWithZeros with width 3 between the prefix and the plate
    // letter.
    return rec.Field[fld::Prefix] + PadWithZeros(rec.Field[fld::Tafel], 3) + rec.Field[fld::TafelAlpha];
}

QString FigurePart(const DATASET& rec) {
    QString a = rec.Field[fld::Abb1];
    // A first figure of exactly one character gets a leading "0" ("7" gives "07"); an empty or
    // longer one stays as it is.
    if (a.size() == 1) a.prepend(u'0');
    a += rec.Field[fld::Abb1Alpha];
    // The second figure and its letter are added only when the range field is filled, and they are
    // not padded.
    if (!rec.Field[fld::Bis].isEmpty())
        a += rec.Field[fld::Bis] + rec.Field[fld::Abb2] + rec.Field[fld::Abb2Alpha];
    return a;
}

namespace {

// Must list exactly the characters that SafeNameComponent's switch replaces. A character missing
// here would take the fast path and reach the name unreplaced.
bool needsReplacement(QChar c) {
    switch (c.unicode()) {
    case u'*':
    case u'?':
    case u'<':
    case u'>':
    case u'|':
    case u'/':
    case u'\\':
        return true;
    default:
        return false;
    }
}

bool dotsOnly(const QString& s) {
    // An empty text is not dots-only, so SafeNameComponent returns it unchanged and it becomes an
    // empty level.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c != u'.') return false;
    return true;
}

// The bytes of text in UTF-8, as QString::toUtf8 makes them.
qsizetype utf8Size(QStringView text) {
    // Counts UTF-8 bytes per UTF-16 unit without building the encoded text: "é" (0xE9) counts 2,
    // "€" (0x20AC) counts 3, and a surrogate pair counts 4 and skips its second half.
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone half of a pair: left to the encoder.
            return text.toUtf8().size();
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace

QString SafeNameComponent(const QString& text) {
    // Most texts need nothing: they are given back as they are, without a copy.
    if (std::none_of(text.begin(), text.end(), needsReplacement) && !dotsOnly(text)) return text;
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
    // Runs after the replacements because "*" becomes ".": "**" turns into ".." and then into
    // "__". Every character is filled, so "..." gives "___".
    if (dotsOnly(s)) s.fill(u'_');
    return s;
}

QString SafeFolderComponent(const QString& text) {
    // The blanks are chopped after the replacements and dots are checked again: ". " becomes "."
    // and then "_". A text of blanks only ends up empty, which stays an empty level.
    QString s = SafeNameComponent(text);
    // The files layer drops the blanks before a separator.
    while (s.endsWith(u' '))
        s.chop(1);
    if (dotsOnly(s)) s.fill(u'_');
    return s;
}

QString ImageNameProblemOf(const QString& base, const QString& folder, const QString& file) {
    // The same normalized base that BuildImageName puts in front of folder, so a folder built from
    // this base passes the prefix test below.
    const QString nativeBase = files::withTrailingSep(files::toNative(base));
    const QString full = folder + file;
    // Control characters are checked before anything else. The message swaps them for "?" so that
    // the message text itself stays printable.
    for (QChar c : full)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("A record field holds a control character: ") +
                   QString(full).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")),
                                         QStringLiteral("?"));
    if (!folder.startsWith(nativeBase)) return QStringLiteral("The name leaves the image folder: ") + full;
    // Each level below base, the file name last.
    const QStringView below = QStringView(full).mid(nativeBase.size());
    // Splits the part after base at each separator; the last piece is the file name. With base
    // "B/", folder "B/x/y/" and file "f.gif" the pieces are "x", "y" and "f.gif". Empty pieces
    // from empty levels pass.
    for (qsizetype from = 0; from <= below.size();) {
        qsizetype to = below.indexOf(QChar(files::kSep), from);
        if (to < 0) to = below.size();
        const QStringView part = below.mid(from, to - from);
        if (part == u"." || part == u"..") return QStringLiteral("The name leaves the image folder: ") + full;
        // The limit applies to each single piece, and a piece is measured in UTF-8 bytes, not in
        // characters.
        if (utf8Size(part) > kMaxNameBytes)
            return QStringLiteral("A folder or file name is too long: ") + part.toString();
        from = to + 1;
    }
    // The path limit counts the whole of folder + file, base included.
    if (utf8Size(full) > kMaxPathBytes) return QStringLiteral("The image path is too long: ") + full;
    return {};
}

ImageNameParts ImageNamePartsOf(const DATASET& rec) {
    // Each record text is made safe once here, so that a lookup across all layouts can share it.
    ImageNameParts n;
    const QString& quote = rec.Field[fld::Zitat];
    // noQuote is taken from the raw field. The quote appears in three forms: as a part of the file
    // name, as a folder level, and, by its first character ("Ab" gives "A"), as a folder level of
    // its own.
    n.noQuote = quote.isEmpty();
    n.quote = SafeNameComponent(quote);
    n.quoteFolder = SafeFolderComponent(quote);
    n.quoteInitial = SafeFolderComponent(quote.left(1));
    n.plate = SafeNameComponent(PlatePart(rec));
    n.figure = SafeNameComponent(FigurePart(rec));
    n.complex = SafeFolderComponent(rec.Field[fld::KomplexNr] + rec.Field[fld::KomplexAlpha]);
    n.worker = SafeFolderComponent(rec.Field[fld::Bearbeiter]);
    n.batch = SafeFolderComponent(rec.Field[fld::Charge]);
    n.culture = SafeFolderComponent(rec.Field[fld::Culture]);
    n.siteCode = SafeFolderComponent(rec.Field[fld::SiteCode]);
    n.site = SafeFolderComponent(rec.Field[fld::Site]);
    return n;
}

bool BuildImageName(std::uint8_t mode, const QString& baseIn, const DATASET& rec, QString& folder,
                    QString& file) {
    // Out-of-range modes are refused before the parts are made, so an unknown mode costs no work.
    if (mode > pnmFlatAdmin) return false;
    return BuildImageName(mode, baseIn, ImageNamePartsOf(rec), folder, file);
}

ImageFolderLevels ImageFolderLevelsOf(std::uint8_t mode, const ImageNameParts& n) {
    ImageFolderLevels l;
    // Writes into the fixed array of seven. The longest list below, pnmOld, has exactly seven
    // levels, so any new level must grow the array too.
    const auto add = [&l](std::initializer_list<const QString*> levels) {
        for (const QString* level : levels)
            l.level[l.count++] = level;
    };
    switch (mode) {
    case pnmQuillanor:
        // With no quote, pnmQuillanor has no levels at all and its image lies directly in the base
        // folder.
        if (!n.noQuote) add({&n.quoteInitial, &n.quoteFolder, &n.siteCode, &n.site, &n.complex});
        break;
    case pnmOld:
        add({&n.worker, &n.batch, &n.quoteFolder, &n.culture, &n.siteCode, &n.site, &n.complex});
        break;
    case pnmNew:
        add({&n.worker, &n.batch, &n.quoteFolder, &n.siteCode, &n.site, &n.complex});
        break;
    case pnmFlatEntry:
        add({&n.worker, &n.batch, &n.quoteFolder});
        break;
    case pnmFlatAdmin:
        add({&n.quoteFolder});
        break;
    default:
        break;
    }
    return l;
}

QString ImageFileNameOf(std::uint8_t mode, const ImageNameParts& n) {
    // The name orders are: quote.plate.figure.gif for pnmQuillanor and pnmNew,
    // plate.figure.quote.gif for pnmOld, and plate.figure.gif for both flat modes. Quote "Q",
    // plate "P001" and figure "07" give "Q.P001.07.gif" in pnmNew and "P001.07.Q.gif" in pnmOld.
    if (mode > pnmFlatAdmin) return {};
    QString name;
    // The extra 6 covers up to two added dots plus ".gif".
    name.reserve(n.quote.size() + n.plate.size() + n.figure.size() + 6);
    if (mode == pnmQuillanor || mode == pnmNew) {
        name += n.quote;
        name += u'.';
    }
    name += n.plate;
    name += u'.';
    name += n.figure;
    if (mode == pnmOld) {
        name += u'.';
        name += n.quote;
    }
    name += QLatin1String(".gif");
    return name;
}

bool BuildImageName(std::uint8_t mode, const QString& baseIn, const ImageNameParts& n, QString& folder,
                    QString& file) {
    if (mode > pnmFlatAdmin) return false;
    // folder always ends with a separator. An empty level still gets its separator, which leaves a
    // doubled separator in the path.
    const QString base = files::withTrailingSep(files::toNative(baseIn));
    const ImageFolderLevels levels = ImageFolderLevelsOf(mode, n);
    QString f;
    f.reserve(base.size() + 8 * 24);
    f += base;
    for (const QString* level : levels.span()) {
        f += *level;
        f += QChar(files::kSep);
    }
    folder = std::move(f);
    file = ImageFileNameOf(mode, n);
    return true;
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
    // pnmNotFound has a status text too, although no name can be built for it; any other unknown
    // mode gives an empty text.
    case pnmNotFound:
        return QStringLiteral("ImageMode: Image not found!");
    default:
        return {};
    }
}

QString SwapGifPng(const QString& file) {
    // Only the exact lowercase extensions are swapped, so ".GIF" stays as it is.
    if (file.endsWith(QStringLiteral(".gif"))) return file.left(file.size() - 4) + QStringLiteral(".png");
    if (file.endsWith(QStringLiteral(".png"))) return file.left(file.size() - 4) + QStringLiteral(".gif");
    return file;
}

bool TMask::BuildNameByCurrentMode(const DATASET& rec, QString& folder, QString& file) {
    return BuildNameForMode(store_.settings.Config.PictureNameMode, rec, folder, file);
}

bool TMask::BuildNameForMode(std::uint8_t mode, const DATASET& rec, QString& folder, QString& file) {
    // An out-of-range mode clears the problem and returns true, leaving folder and file as the
    // caller passed them.
    if (mode > pnmFlatAdmin) {
        ImageNameProblem.clear();
        return true;
    }
    return buildNameForMode(mode, ImageNamePartsOf(rec), folder, file);
}

bool TMask::buildNameForMode(std::uint8_t mode, const ImageNameParts& parts, QString& folder, QString& file) {
    // Besides building the name, this sets settings.ImageBaseDir to the normalized base of the
    // mode and keeps any name problem in ImageNameProblem. It returns true only when there is no
    // problem.
    ImageNameProblem.clear();
    if (mode <= pnmFlatAdmin) {
        const QString& base = baseOfMode(mode);
        store_.settings.ImageBaseDir = files::withTrailingSep(files::toNative(base));
        BuildImageName(mode, base, parts, folder, file);
        ImageNameProblem = ImageNameProblemOf(base, folder, file);
    }
    return ImageNameProblem.isEmpty();
}

bool TMask::BuildTargetName(QString& folder, QString& file, const DATASET& rec) {
    // pnmNotFound is replaced for good in the config, so a target name is always built in the
    // pnmFlatEntry layout after a failed lookup.
    if (store_.settings.Config.PictureNameMode == pnmNotFound)
        store_.settings.Config.PictureNameMode = pnmFlatEntry;
    return BuildNameByCurrentMode(rec, folder, file);
}

bool TMask::ImageNameTaken(const QString& folder, const QString& file) {
    const QString dir = files::withTrailingSep(folder);
    // A name counts as taken when either its ".gif" form or its ".png" form exists.
    return ExistsFile(dir + file) || ExistsFile(dir + SwapGifPng(file));
}

bool TMask::FindImageFile(QString& folder, QString& file) {
    folder = files::withTrailingSep(folder);
    // Tries the exact name first, then the swapped extension. On a miss, file is left holding the
    // swapped name, which findImage depends on.
    if (ExistsFile(folder + file)) return true;
    file = SwapGifPng(file);
    return ExistsFile(folder + file);
}

bool TMask::ImageExistsInDir(QString& folder, QString& file) {
    if (!FindImageFile(folder, file)) return false;
    // Replaces file with the last component of the found path, as QFileInfo returns it.
    file = QFileInfo(folder + file).fileName();
    return true;
}

bool TMask::CheckFileExists(const QString& path) {
    return ExistsFile(path);
}

const QString& TMask::baseOfMode(std::uint8_t mode) const {
    // Returns a reference into the settings, so it stays valid only while those settings are not
    // replaced.
    return mode == pnmQuillanor   ? store_.settings.Params.QuillanorDir
           : mode == pnmFlatAdmin ? store_.settings.FlatDir
                                  : store_.settings.Params.ImagePath;
}

ImageFolderListings::Answer TMask::listedImage(std::uint8_t mode, const ImageNameParts& parts,
                                               QString& held) {
    using Answer = ImageFolderListings::Answer;
    const ImageFolderListings::Folder* folder = nullptr;
    // The folder is asked first. NotHeld or Unknown for the folder is passed on without any name
    // being looked up.
    const Answer there = listings_->folder(baseOfMode(mode), ImageFolderLevelsOf(mode, parts).span(), folder);
    if (there != Answer::Held) return there;
    // The name, else the name with the other extension, as FindImageFile tries them.
    for (QString name = ImageFileNameOf(mode, parts);; name = SwapGifPng(name)) {
        const Answer a = ImageFolderListings::holds(*folder, name);
        if (a == Answer::Held) held = name;
        if (a != Answer::NotHeld || name.endsWith(QLatin1String(".png"))) return a;
    }
}

bool TMask::findImageInModes(std::initializer_list<std::uint8_t> modes, const ImageNameParts& parts,
                             QString& folder, QString& file, bool listed, bool* fromListing) {
    using Answer = ImageFolderListings::Answer;
    TConfig& config = store_.settings.Config;
    for (std::uint8_t mode : modes) {
        // Every mode tried is written to the config. On success it stays at the mode that found
        // the image; when no mode finds one it ends as pnmNotFound.
        config.PictureNameMode = mode;
        QString held;
        // Without listings each mode is Unknown, so the system is always asked for it.
        const Answer a = listed ? listedImage(mode, parts, held) : Answer::Unknown;
        // No name of the mode lies there: whether it could be a file at all does not matter.
        if (a == Answer::NotHeld) continue;
        // A name that cannot be a file is never looked up: a cut name could find another file.
        if (!buildNameForMode(mode, parts, folder, file)) continue;
        // The first mode in the list that finds an image wins, so the order of modes is the order
        // of preference.
        if (a == Answer::Held) {
            file = held;
        } else if (!FindImageFile(folder, file)) {
            continue;
        }
        if (fromListing) *fromListing = a == Answer::Held;
        // The last-found mode changes only on a success.
        config.LastFoundPictureNameMode = mode;
        return true;
    }
    config.PictureNameMode = pnmNotFound;
    return false;
}

bool TMask::findImage(std::initializer_list<std::uint8_t> modes, const ImageNameParts& parts, QString& folder,
                      QString& file, bool askWhenMissing, bool namesWhenMissing) {
    TConfig& config = store_.settings.Config;
    // Saved so that a stale listed hit, or a missing image that is asked for again, does not leave
    // the listing pass's last-found mode in the config before the asking pass.
    const std::uint8_t lastFound = config.LastFoundPictureNameMode;
    if (listings_) {
        // What a tool acts on is asked of the folders: an image the listing holds must still be
        // there, and one it lacks is looked for as without listings (it may have come since).
        bool fromListing = false;
        if (findImageInModes(modes, parts, folder, file, true, &fromListing)) {
            // A listed hit is trusted unless checkListedFound_ is set and the file is gone. In
            // that case the name is forgotten and the lookup falls through to asking the system.
            if (!fromListing || !checkListedFound_ || ExistsFile(folder + file)) return true;
            listings_->changed(folder, {file});
        } else if (!askWhenMissing || !checkListedMissing_) {
            // The names of the last layout tried, as FindImageFile leaves them when it finds nothing.
            if (namesWhenMissing && buildNameForMode(*(modes.end() - 1), parts, folder, file)) {
                folder = files::withTrailingSep(folder);
                file = SwapGifPng(file);
            }
            return false;
        }
        config.LastFoundPictureNameMode = lastFound;
    }
    // This pass asks the system for each mode. An image found this way is forgotten in the
    // listings, so later lookups ask for it again instead of trusting an old listing.
    const bool found = findImageInModes(modes, parts, folder, file, false);
    if (found && listings_) listings_->changed(folder, {file});
    return found;
}

bool TMask::FindImageOfDataSet(const DATASET& rec, QString& folder, QString& file) {
    return findImageOfParts(ImageNamePartsOf(rec), folder, file);
}

bool TMask::findImageOfParts(const ImageNameParts& parts, QString& folder, QString& file,
                             bool askWhenMissing) {
    // pnmNew is tried last, after both flat layouts, so an image in an earlier layout wins over
    // it.
    return findImage({pnmQuillanor, pnmOld, pnmFlatEntry, pnmFlatAdmin, pnmNew}, parts, folder, file,
                     askWhenMissing);
}

bool TMask::FindFlatAdminImage(const DATASET& rec, QString& folder, QString& file) {
    return findFlatAdminImage(ImageNamePartsOf(rec), folder, file);
}

bool TMask::findFlatAdminImage(const ImageNameParts& parts, QString& folder, QString& file,
                               bool namesWhenMissing) {
    // Only the flat admin layout is tried, and a missing image is always asked of the system when
    // checkListedMissing_ allows it.
    return findImage({pnmFlatAdmin}, parts, folder, file, true, namesWhenMissing);
}

bool TMask::findImageForMode(const DATASET& rec) {
    QString folder, file;
    // The names found are thrown away; the call is kept for its effect on the config's
    // picture-name modes.
    return findImageOfParts(ImageNamePartsOf(rec), folder, file, false);
}

void TMask::BeginImageListings(bool checkFound, bool checkMissing) {
    // Each call starts with empty listings and drops any earlier ones.
    listings_ = std::make_unique<ImageFolderListings>();
    checkListedFound_ = checkFound;
    checkListedMissing_ = checkMissing;
}

void TMask::EndImageListings() {
    // After this, every lookup asks the system again.
    listings_.reset();
}

void TMask::ForgetListedImage(const QString& folder, const QString& file) {
    // Both extensions are forgotten, because a lookup tries both. Without listings this does
    // nothing.
    if (listings_) listings_->changed(folder, {file, SwapGifPng(file)});
}

void TMask::imagesChanged(const QString& srcDir, const QString& srcFile, const QString& dstDir,
                          const QString& dstFile) {
    ForgetListedImage(srcDir, srcFile);
    ForgetListedImage(dstDir, dstFile);
    // The target is forgotten both as given and under the ".png" rule, because the file is written
    // under the latter name.
    ForgetListedImage(dstDir, pngRule(srcFile, dstFile));
}

void TMask::ToggleEditImageGroup(bool on) {
    EditImageGroupEnabled = on;
    // Each named control is switched through the controls map.
    for (const char* name : {"EditImageGroupBox", "EditImage", "SeparateImage", "InsertImageFromPlate",
                             "InsertImageFromTemp", "ReplaceImage", "DelButton", "RotateLeftSpeedButton1",
                             "RotateRightSpeedButton1", "Rotate180SpeedButton1"})
        controls[QString::fromLatin1(name)].enabled = on;
}

bool TMask::ShowRecordImage() {
    RecordVariables& r = store_.records;
    // Without a full complex number nothing is shown and the shown record is left as it was.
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
        // On a miss the error image under RootDir's "Programm" folder is shown, while the status
        // bar shows the folder and file the lookup left behind.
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
    // The picture-name mode is shown only to users who are not standard users.
    if (!store_.settings.Config.StandardUser)
        StatusTexts[{1, 3}] = PictureNameModeStatus(store_.settings.Config.PictureNameMode);
    return RecordImageFound;
}

bool TMask::CheckAndCopy(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                         const QString& dstDir) {
    // The listings are forgotten before the copy is tried, so they are forgotten even when the
    // copy is refused.
    imagesChanged(srcDir, srcFile, dstDir, dstFile);
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    // A source equal to its target is refused. The result is true only when FileCopy returns 1.
    if (samePath(src, dst) || !CanCopyL(src, dst)) return false;
    return FileCopy(src, dst) == 1;
}

bool TMask::CheckAndMove(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                         const QString& dstDir) {
    imagesChanged(srcDir, srcFile, dstDir, dstFile);
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst) || !CanCopyL(src, dst)) return false;
    return FileMove(src, dst) == 1;
}

bool TMask::CheckAndCopy2(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                          const QString& dstDir) {
    imagesChanged(srcDir, srcFile, dstDir, dstFile);
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst) || !CanCopyL(src, dst)) return false;
    return FileCopy2(src, dst) == 1;
}

bool TMask::CheckAndReplace(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                            const QString& dstDir) {
    imagesChanged(srcDir, srcFile, dstDir, dstFile);
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    // Unlike the other transfers, the target here is not checked with CanCopyL before the move.
    if (samePath(src, dst)) return false;
    return FileMove2(src, dst) == 1;
}

bool TMask::MoveImageIfNew(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                           const QString& dstDir) {
    imagesChanged(srcDir, srcFile, dstDir, dstFile);
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    // An image under the other extension is the lookup's image of that name just as well.
    if (samePath(src, dst) || ImageNameTaken(dstDir, pngRule(srcFile, dstFile))) return false;
    if (FileMove(src, dst) != 1) return false;
    // Empty folders above the source are removed only after a successful move.
    RemoveEmptyFolders(srcDir);
    return true;
}

bool TMask::MoveImageReplacing(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                               const QString& dstDir) {
    imagesChanged(srcDir, srcFile, dstDir, dstFile);
    const QString src = join(srcDir, srcFile), dst = join(dstDir, pngRule(srcFile, dstFile));
    if (samePath(src, dst)) return false;
    // The copy replaces the target in one step, so a failed copy never costs the old image.
    if (FileMove2(src, dst) != 1) return false;
    RemoveEmptyFolders(srcDir);
    return true;
}

bool TMask::DeleteImage(const QString& file, const QString& folder) {
    ForgetListedImage(folder, file);
    // Empty folders are removed whether or not the delete succeeded.
    const bool deleted = DelFile(join(folder, file));
    RemoveEmptyFolders(folder);
    return deleted;
}

bool TMask::MoveRecordImageToFlat() {
    const DATASET& rec = store_.records.ActualDataSet;
    // Refreshes ImageDir and ImageFile from a lookup whose result is not used; the existence check
    // below decides.
    FindImageOfDataSet(rec, ImageDir, ImageFile);
    QString folder, file;
    // A flat-admin name with a problem stops the move before any file is touched.
    if (!BuildNameForMode(pnmFlatAdmin, rec, folder, file)) return false;
    if (!ImageExistsInDir(ImageDir, ImageFile)) return false;
    // The target counts as taken under either extension, after the ".png" rule is applied to it.
    if (ImageNameTaken(folder, pngRule(ImageFile, file))) return false;
    return CheckAndMove(ImageFile, file, ImageDir, folder);
}

bool TMask::CopyRecordImageToQuillanor() {
    const DATASET& rec = store_.records.ActualDataSet;
    // The same steps as MoveRecordImageToFlat, but the image is copied into the Quillanor layout
    // instead of moved.
    FindImageOfDataSet(rec, ImageDir, ImageFile);
    QString folder, file;
    if (!BuildNameForMode(pnmQuillanor, rec, folder, file)) return false;
    if (!ImageExistsInDir(ImageDir, ImageFile)) return false;
    if (ImageNameTaken(folder, pngRule(ImageFile, file))) return false;
    return CheckAndCopy(ImageFile, file, ImageDir, folder);
}

bool TMask::DeleteRecordImage() {
    // Uses the ImageDir and ImageFile left by the last lookup or by ShowRecordImage.
    return DeleteImage(ImageFile, ImageDir);
}
