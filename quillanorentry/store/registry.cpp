// QuillanorEntry's settings in the settings store and the derivation of the program folders.
#include "quillanorentry/store/registry.h"

#include <algorithm>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>

#include "common/commondata.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/version.h"
#include "platform/files/files.h"
#include "platform/settings/settings.h"
#include "quillanorentry/store/jobhistory.h"
#include "quillanorentry/store/records.h"

namespace regkeys {
// Root key of all the program's settings; every other key in regkeys is built by appending a
// subkey to it.
QString base() {
    return QStringLiteral("Software\\Ombrix Ltd\\QuillanorEntry");
}
QString params() {
    return base() + QStringLiteral("\\Params");
}
QString config() {
    return base() + QStringLiteral("\\Config");
}
QString modes() {
    return base() + QStringLiteral("\\Modes");
}
QString jobs() {
    return base() + QStringLiteral("\\Jobs");
}
// Job i lives under Jobs as "Job" plus i padded by ZeroPadStr to width 3; ReadJobsFromRegistry and
// WriteJobsToRegistry both index jobs from 1 here.
QString job(int i) {
    return jobs() + QStringLiteral("\\Job") + ZeroPadStr(i, 3);
}
// The last data set is kept under job 1's key, the slot that WriteJobsToRegistry fills from
// CurrentJob.
QString lastDataSet() {
    return job(1) + QStringLiteral("\\lastDataSet");
}
} // namespace regkeys

namespace {

// Link flags are written as these exact texts, and readLinkFlag compares against them
// case-sensitively, so "true" in lower case is neither and leaves the flag unchanged.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// WriteJobsToRegistry writes nothing when this returns empty, so for such a mode the previously
// stored SortMode word stays in the store.
QString sortModeWord(std::uint8_t mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("ByComplex");
    case 2:
        return QStringLiteral("ByDateTime");
    case 3:
        return QStringLiteral("ByQuote");
    case 6:
        return QStringLiteral("Unsorted");
    default:
        return {}; // orders 0 and 4 are not stored
    }
}

// Inverse of sortModeWord; an empty or unknown word leaves mode as it was, so the job keeps its
// prior sort order.
void readSortMode(const QString& word, std::uint8_t& mode) {
    if (word == u"ByComplex")
        mode = 1;
    else if (word == u"ByDateTime")
        mode = 2;
    else if (word == u"ByQuote")
        mode = 3;
    else if (word == u"Unsorted")
        mode = 6;
}

// Round-trips with readCountMode: 0, 1 and 2 map to the three words; any other mode gives empty
// and is not written.
QString countModeWord(std::uint8_t mode) {
    switch (mode) {
    case 0:
        return QStringLiteral("ComplexCount");
    case 1:
        return QStringLiteral("PlateCount");
    case 2:
        return QStringLiteral("NormalCount");
    default:
        return {};
    }
}

void readCountMode(const QString& word, std::uint8_t& mode) {
    if (word == u"ComplexCount")
        mode = 0;
    else if (word == u"PlateCount")
        mode = 1;
    else if (word == u"NormalCount")
        mode = 2;
}

// An empty value reads as true; a text other than "True" or "False" leaves the flag.
void readLinkFlag(const QString& word, bool& flag) {
    if (word.isEmpty() || word == kTrue)
        flag = true;
    else if (word == kFalse)
        flag = false;
}

// Every folder SetupPaths and GetSitesDir need goes through here, so the first folder that cannot
// be created aborts them with a runtime_error carrying the path and the files message; an empty
// path is skipped without error.
void makeFolder(const QString& path) {
    if (path.isEmpty()) return;
    const files::Result r = files::makePath(path);
    if (!r) throw std::runtime_error(("cannot create the folder " + path + ": " + r.message).toStdString());
}

// The drive of a path; an empty path stands for the current folder, as on Windows.
QString driveOfPath(const QString& path) {
    return files::driveOf(path.isEmpty() ? QDir::currentPath() : path);
}

// Callers append folder names directly, e.g. mainDataDir() + "Scales", so a configured MainDataDir
// gets a trailing separator added here.
QString mainDataDir() {
    return MainDataDir.isEmpty() ? DefaultMainDataDir() : files::withTrailingSep(MainDataDir);
}

// The value names of the plate controls stored beside the last record.
QString plateValueName(const FieldMappings& m, int field) {
    // Number, key and a trailing '1': field 3 with key "X" gives "3X1", unlike the per-field name
    // "03X" that WriteLastDataSet builds.
    return QString::number(field) + m.FieldKeys[std::size_t(field)] + u'1';
}

} // namespace

// Anything else, including the empty text of a missing value, gives pnmFlatEntry.
std::uint8_t PictureNameModeOfWord(const QString& word) {
    if (word == u"Old") return pnmOld;
    if (word == u"New") return pnmNew;
    if (word == u"Quillanor") return pnmQuillanor;
    if (word == u"FlatAdmin") return pnmFlatAdmin;
    return pnmFlatEntry;
}

// Inverse of PictureNameModeOfWord; a mode with no word yields empty, and WritePictureNameMode
// then writes nothing.
QString WordOfPictureNameMode(std::uint8_t mode) {
    switch (mode) {
    case pnmQuillanor:
        return QStringLiteral("Quillanor");
    case pnmOld:
        return QStringLiteral("Old");
    case pnmNew:
        return QStringLiteral("New");
    case pnmFlatEntry:
        return QStringLiteral("FlatEntry");
    case pnmFlatAdmin:
        return QStringLiteral("FlatAdmin");
    default:
        return {};
    }
}

ProgramSettings::ProgramSettings(settings::Store& store, MessageDialogs& messages)
    : store_(&store), messages_(&messages) {}

// With no Params key yet, the Config key is written and Params keep their in-memory values; either
// way the folders are derived from the program path afterwards, so RootDir, ParamsDir and
// CulturesDir are set on every call.
void ProgramSettings::ReadParamsFromRegistry() {
    const QString key = regkeys::params();
    if (!store_->keyExists(key)) {
        WriteConfigToRegistry();
    } else {
        const auto read = [&](const char* name) {
            return store_->readString(key, QString::fromLatin1(name));
        };
        Params.Charge = read("Charge");
        Params.ImagePath = read("ImagePath");
        Params.Language = read("Language");
        Params.lastSearch = read("lastSearch");
        Params.QuillanorDir = read("QuillanorDir");
        Params.ScansPath = read("ScansPath");
        Params.TablesPath = read("TablesPath");
        Params.ObsoleteTablesPath = read("ObsoleteTablesPath");
        Params.Prefix = read("Prefix");
        Params.ProjectName = read("ProjectName");
        Params.Quote = read("Quote");
        Params.User = read("User");
    }

    // A non-empty global ProgramFile takes precedence over the running executable's path.
    const QString path = files::toNative(ProgramFile.isEmpty() ? ProgramFilePath() : ProgramFile);
    const int p = PosStr(path, files::sep() + QStringLiteral("Programm") + files::sep());
    // The root must sit above a "Programm" folder; without that segment an error is shown, its
    // answer is ignored, and the whole program path becomes RootDir.
    if (p < 0) {
        messages_->MessageDlg(QStringLiteral("wrong path with:") + path, MsgDlgType::Error, mbYes | mbNo);
        RootDir = path;
    } else {
        RootDir = path.left(p - 1);
    }
    ParamsDir = RootDir + files::sep() + QStringLiteral("Params");
    CulturesDir = ParamsDir + files::sep() + QStringLiteral("Cultures");
}

// An empty ProjectName does not overwrite a stored one; the path values and Language are read by
// ReadParamsFromRegistry but never written here.
void ProgramSettings::WriteParamsToRegistry() {
    const QString key = regkeys::params();
    if (!Params.ProjectName.isEmpty())
        store_->writeString(key, QStringLiteral("ProjectName"), Params.ProjectName);
    store_->writeString(key, QStringLiteral("Charge"), Params.Charge);
    store_->writeString(key, QStringLiteral("User"), Params.User);
    store_->writeString(key, QStringLiteral("Quote"), Params.Quote);
    store_->writeString(key, QStringLiteral("Prefix"), Params.Prefix);
    store_->writeString(key, QStringLiteral("lastSearch"), Params.lastSearch);
}

// Writes only lastSearch, leaving the other Params values in the store untouched.
void ProgramSettings::WriteLastSearch() {
    store_->writeString(regkeys::params(), QStringLiteral("lastSearch"), Params.lastSearch);
}

// A missing Config key leaves Config as it is; otherwise every listed value is overwritten, with
// absent values reading as empty.
void ProgramSettings::ReadConfigFromRegistry() {
    const QString key = regkeys::config();
    if (!store_->keyExists(key)) return;
    const auto read = [&](const char* name) { return store_->readString(key, QString::fromLatin1(name)); };
    Config.AdministratorName = read("AdministratorName");
    // Any value other than exactly "Administrator", an absent one included, makes the user a
    // standard user; WriteConfigToRegistry writes "Standard" or "Administrator" to match.
    Config.StandardUser = read("Benutzer") != u"Administrator";
    Config.EditorProgrammPath = read("EditorProgrammPath");
    Config.ExcelProgrammPath = read("ExcelProgrammPath");
    Config.LastFoundPictureNameMode = PictureNameModeOfWord(read("LastFoundPictureNameMode"));
    Config.PictureNameMode = PictureNameModeOfWord(read("PictureNameMode"));
    // The colour and update flags are true only for the exact lower-case text "true".
    Config.UseActiveColorsInMask = read("UseActiveColorsInMask") == u"true";
    Config.UseColorsInMask = read("UseColorsInMask") == u"true";
    Config.AutoRotateScale = read("AutoRotateScale") == u"true";
    Config.AutoUpdate = read("AutoUpdate") == u"true";
}

void ProgramSettings::WriteConfigToRegistry() {
    const QString key = regkeys::config();
    store_->writeString(key, QStringLiteral("Benutzer"),
                        Config.StandardUser ? QStringLiteral("Standard") : QStringLiteral("Administrator"));
    store_->writeString(key, QStringLiteral("AdministratorName"), Config.AdministratorName);
    WritePictureNameMode(QStringLiteral("PictureNameMode"));
    WritePictureNameMode(QStringLiteral("LastFoundPictureNameMode"));
}

// The word always comes from Config.PictureNameMode, whatever valueName is given; a mode without a
// word writes nothing.
void ProgramSettings::WritePictureNameMode(const QString& valueName) {
    const QString word = WordOfPictureNameMode(Config.PictureNameMode);
    if (word.isEmpty()) return;
    store_->writeString(regkeys::config(), valueName, word);
}

// Each of these setters writes just its one value under Config, without rewriting the rest of the
// key.
void ProgramSettings::WriteUseActiveColorsInMask() {
    store_->writeBool(regkeys::config(), QStringLiteral("UseActiveColorsInMask"),
                      Config.UseActiveColorsInMask);
}

void ProgramSettings::WriteUseColorsInMask() {
    store_->writeBool(regkeys::config(), QStringLiteral("UseColorsInMask"), Config.UseColorsInMask);
}

void ProgramSettings::WriteAutoRotateScale() {
    store_->writeBool(regkeys::config(), QStringLiteral("AutoRotateScale"), Config.AutoRotateScale);
}

void ProgramSettings::WriteAutoUpdate() {
    store_->writeBool(regkeys::config(), QStringLiteral("AutoUpdate"), Config.AutoUpdate);
}

void ProgramSettings::WriteExcelProgrammPath() {
    store_->writeString(regkeys::config(), QStringLiteral("ExcelProgrammPath"), Config.ExcelProgrammPath);
}

// Debug mode is on only for the exact text "On"; a missing Modes key leaves DebugMode unchanged.
void ProgramSettings::ReadModesFromRegistry() {
    if (!store_->keyExists(regkeys::modes())) return;
    DebugMode = store_->readString(regkeys::modes(), QStringLiteral("debugMode")) == u"On";
}

void ProgramSettings::WriteModesToRegistry() {
    store_->writeString(regkeys::modes(), QStringLiteral("debugMode"),
                        DebugMode ? QStringLiteral("On") : QStringLiteral("Off"));
}

void ProgramSettings::ReadJobsFromRegistry(JobList& jobs) {
    const QString key = regkeys::jobs();
    if (!store_->keyExists(key)) return;
    bool ok = false;
    // The stored count is clamped to 0..kMaxJobs before it bounds the loop, so a negative text
    // such as "-3" gives no jobs and Jobs is never indexed past its limit.
    const std::int32_t stored = Str2Int(store_->readString(key, QStringLiteral("JobsNumber")), 10, ok);
    jobs.JobsNumber = std::clamp<std::int32_t>(stored, 0, JobList::kMaxJobs);
    for (int i = 1; i <= jobs.JobsNumber; ++i) {
        const QString jobKey = regkeys::job(i);
        // A job whose subkey is missing keeps whatever its slot held before.
        if (!store_->keyExists(jobKey)) continue;
        const auto read = [&](const char* name) {
            return store_->readString(jobKey, QString::fromLatin1(name));
        };
        JobHistory& job = jobs.Jobs[std::size_t(i - 1)];
        job.ExcelFileName = read("ExcelFileName");
        // BookmarkFile is not stored; it is derived again from the Excel file name on each read.
        job.BookmarkFile = BookmarkFileOf(job.ExcelFileName);
        job.ScansDirectory = read("ScansDirectory");
        job.ScansExtension = read("ScansExtension");
        readSortMode(read("SortMode"), job.SortMode);
        readCountMode(read("CountMode"), job.CountMode);
        readLinkFlag(read("Verbunden1"), job.Verbunden1);
        readLinkFlag(read("Verbunden2"), job.Verbunden2);
        readLinkFlag(read("Verbunden3"), job.Verbunden3);
    }
    // Job 1 becomes the current job, and LastExcelDir is the folder of its Excel file, or empty
    // when it has none.
    jobs.CurrentJob = jobs.Jobs[0];
    jobs.LastExcelDir =
        jobs.CurrentJob.ExcelFileName.isEmpty() ? QString() : QFileInfo(jobs.CurrentJob.ExcelFileName).path();
}

// CurrentJob is first copied into slot 0 so that Job001 holds the current job; stored jobs beyond
// JobsNumber are not deleted, but ReadJobsFromRegistry never reads past JobsNumber.
void ProgramSettings::WriteJobsToRegistry(JobList& jobs) {
    jobs.Jobs[0] = jobs.CurrentJob;
    store_->writeString(regkeys::jobs(), QStringLiteral("JobsNumber"), QString::number(jobs.JobsNumber));
    for (int i = 1; i <= jobs.JobsNumber; ++i) {
        const QString key = regkeys::job(i);
        const JobHistory& job = jobs.Jobs[std::size_t(i - 1)];
        store_->writeString(key, QStringLiteral("ExcelFileName"), job.ExcelFileName);
        store_->writeString(key, QStringLiteral("ScansDirectory"), job.ScansDirectory);
        store_->writeString(key, QStringLiteral("ScansExtension"), job.ScansExtension);
        const QString sortWord = sortModeWord(job.SortMode);
        if (!sortWord.isEmpty()) store_->writeString(key, QStringLiteral("SortMode"), sortWord);
        const QString countWord = countModeWord(job.CountMode);
        if (!countWord.isEmpty()) store_->writeString(key, QStringLiteral("CountMode"), countWord);
        store_->writeString(key, QStringLiteral("Verbunden1"), job.Verbunden1 ? kTrue : kFalse);
        store_->writeString(key, QStringLiteral("Verbunden2"), job.Verbunden2 ? kTrue : kFalse);
        store_->writeString(key, QStringLiteral("Verbunden3"), job.Verbunden3 ? kTrue : kFalse);
    }
    jobs.CurrentJob = jobs.Jobs[0];
}

// Value names combine the field number padded to width 2 with the field's key, e.g. field 7 with
// key "Foo" gives "07Foo"; ReadLastDataSet must use the same FieldMappings, or its names will not
// match what was written.
void ProgramSettings::WriteLastDataSet(const DATASET& rec, const FieldMappings& mappings,
                                       const PlateToOpen& plate) {
    const QString key = regkeys::lastDataSet();
    for (int k = 1; k <= kFieldCount; ++k)
        store_->writeString(key, ZeroPadStr(k, 2) + mappings.FieldKeys[std::size_t(k)],
                            rec.Field[std::size_t(k)]);
    store_->writeString(key, plateValueName(mappings, fld::Prefix), plate.prefix);
    store_->writeString(key, plateValueName(mappings, fld::Tafel), plate.plate);
    store_->writeString(key, plateValueName(mappings, fld::TafelAlpha), plate.letter);
}

// Returns false and leaves rec and plate untouched when no last data set was stored; otherwise
// every field from 1 to kFieldCount is overwritten.
bool ProgramSettings::ReadLastDataSet(DATASET& rec, const FieldMappings& mappings, PlateToOpen& plate) const {
    const QString key = regkeys::lastDataSet();
    if (!store_->keyExists(key)) return false;
    for (int k = 1; k <= kFieldCount; ++k)
        rec.Field[std::size_t(k)] =
            store_->readString(key, ZeroPadStr(k, 2) + mappings.FieldKeys[std::size_t(k)]);
    plate.prefix = store_->readString(key, plateValueName(mappings, fld::Prefix));
    plate.plate = store_->readString(key, plateValueName(mappings, fld::Tafel));
    plate.letter = store_->readString(key, plateValueName(mappings, fld::TafelAlpha));
    return true;
}

// Turns a project name into a single folder name below CulturesDir: "A/B:C" becomes "A_B_C", and
// "." or ".." become "_" or "__" so they cannot mean the current or parent folder.
QString ProgramSettings::CultureFolderName(const QString& culture) {
    QString name = culture;
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) c = u'_';
    if (name == u"." || name == u"..") name.fill(u'_');
    return name;
}

// Needs ReadParamsFromRegistry (for ParamsDir, CulturesDir and Params) and ReadConfigFromRegistry
// (for PictureNameMode) to have run; folders are created in order, so a thrown error leaves the
// later paths unset.
void ProgramSettings::SetupPaths() {
    const QString sep = files::sep();
    // The root is taken again from ParamsDir, which the reading of Params derived.
    const qsizetype cut = ParamsDir.lastIndexOf(sep);
    // Without a separator in ParamsDir, the root is ParamsDir itself.
    const QString root = cut >= 0 ? ParamsDir.left(cut) : ParamsDir;

    // Only outside Quillanor mode is the image folder created; in Quillanor mode QuillanorDir is
    // used as it stands.
    if (Config.PictureNameMode != pnmQuillanor) {
        ImageBaseDir = files::toNative(Params.ImagePath);
        makeFolder(ImageBaseDir);
    } else {
        ImageBaseDir = files::toNative(Params.QuillanorDir);
    }
    CultureDir = CulturesDir + sep + CultureFolderName(Params.ProjectName);
    ImageDrive = driveOfPath(ImageBaseDir);

    // The temporary folders sit on the drive of ImagePath even when ImageBaseDir comes from
    // QuillanorDir; Flat and Texts get no trailing separator, unlike Temp and Scales.
    TempDir = driveOfPath(files::toNative(Params.ImagePath)) + QStringLiteral("QuillanorEntry") + sep +
              QStringLiteral("Temp") + sep;
    makeFolder(TempDir);
    ScaleDir = mainDataDir() + QStringLiteral("Scales") + sep;
    makeFolder(ScaleDir);
    FlatDir = TempDir + QStringLiteral("Flat");
    makeFolder(FlatDir);
    TextsDir = TempDir + QStringLiteral("Texts");
    makeFolder(TextsDir);

    HelpFile = root + sep + QStringLiteral("Help") + sep + QStringLiteral("QuillanorEntry.chm");
    NewsFile = root + sep + QStringLiteral("whatsnew") + sep + QStringLiteral("whatsnew.txt");
    // Only Windows has a Windows folder with Notepad; elsewhere the stored value stays, and the
    // news file is opened as a document.
#ifdef _WIN32
    Config.EditorProgrammPath =
        QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot")) + QStringLiteral("\\Notepad.exe");
#endif
    SitesDir = SitesDirPath();
}

QString ProgramSettings::SitesDirPath() const {
    // Gives mainDataDir, the program name, then "Sites" with a trailing separator, without
    // creating the folder.
    const QString program = ProgNameOf(ProgramFile.isEmpty() ? ProgramFilePath() : ProgramFile);
    return mainDataDir() + program + files::sep() + QStringLiteral("Sites") + files::sep();
}

// Unlike SitesDirPath, this also creates the folder and throws when it cannot.
QString ProgramSettings::GetSitesDir() {
    SitesDir = SitesDirPath();
    makeFolder(SitesDir);
    return SitesDir;
}

// German text is chosen only when Language is exactly "Deutsch"; any other value, including empty,
// gives English.
MsgDlgButton ProgramSettings::BilingualMessageDlg(const QString& englishText, const QString& germanText,
                                                  MsgDlgButtons buttons, MsgDlgType type) {
    return messages_->MessageDlg(Params.Language == u"Deutsch" ? germanText : englishText, type, buttons);
}
