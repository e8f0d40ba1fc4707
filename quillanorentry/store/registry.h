// QuillanorEntry's settings in the settings store (Params, Config, Modes, Jobs, lastDataSet) and
// the program folders derived from them.
#pragma once

#include <cstdint>

#include <QString>

#include "quillanorentry/store/storehooks.h"

namespace settings {
class Store;
}
struct DATASET;
struct FieldMappings;
struct JobList;

// The key "Software\Ombrix Ltd\QuillanorEntry\Params".
struct TParams {
    QString Charge;
    QString ImagePath;
    QString Language;
    QString lastSearch;
    QString QuillanorDir;
    QString ScansPath;
    QString TablesPath;
    QString ObsoleteTablesPath;
    QString Prefix;
    QString ProjectName;
    QString Quote;
    QString User;
};

// Picture-name modes: how the mask names and places an entered image.
enum PictureNameModes : std::uint8_t {
    pnmQuillanor = 0,
    pnmOld = 1,
    pnmNew = 2,
    pnmFlatEntry = 3,
    pnmFlatAdmin = 4,
    pnmNotFound = 5, // the record's image was not found; never stored
};
// "Old" 1, "New" 2, "Quillanor" 0, "FlatAdmin" 4, every other text 3.
std::uint8_t PictureNameModeOfWord(const QString& word);
// The word of modes 0 to 4; the empty text for any other.
QString WordOfPictureNameMode(std::uint8_t mode);

// The key "Software\Ombrix Ltd\QuillanorEntry\Config". The start values are those of a first run:
// the administrator role and the mode "Quillanor".
struct TConfig {
    QString AdministratorName;
    bool StandardUser = false;
    QString EditorProgrammPath;
    QString ExcelProgrammPath;
    std::uint8_t LastFoundPictureNameMode = pnmQuillanor;
    std::uint8_t PictureNameMode = pnmQuillanor;
    bool UseActiveColorsInMask = false;
    bool UseColorsInMask = false;
    bool AutoRotateScale = false;
    bool AutoUpdate = false;
};

enum WorkModes : std::uint8_t { wmAutomatic = 0, wmManual = 1 };

// QuillanorEntry's settings, owned by the job store: the records of the settings store's keys, the
// program folders, and their readers and writers. Folder texts are native paths; TempDir, ScaleDir
// and SitesDir end with a separator, the others do not.
class ProgramSettings {
public:
    ProgramSettings(settings::Store& store, MessageDialogs& messages);

    TParams Params;
    TConfig Config;
    bool DebugMode = false;
    std::uint8_t WorkMode = wmManual; // not stored; Manual from the start of every run

    // The running program's file; RootDir and the sites folder derive from it.
    QString ProgramFile;

    QString RootDir;
    QString ParamsDir;
    QString CulturesDir;
    QString CultureDir;
    QString ImageBaseDir;
    QString ImageDrive;
    QString TempDir;
    QString FlatDir;
    QString TextsDir;
    QString ScaleDir;
    QString SitesDir;
    QString HelpFile;
    QString NewsFile;

    // Reads Params (a missing key writes Config instead) and derives RootDir, ParamsDir, CulturesDir.
    void ReadParamsFromRegistry();
    // Writes ProjectName (only when not empty), Charge, User, Quote, Prefix and lastSearch.
    void WriteParamsToRegistry();
    void WriteLastSearch();

    // A missing Config key changes nothing.
    void ReadConfigFromRegistry();
    // Writes Benutzer, AdministratorName, PictureNameMode and LastFoundPictureNameMode (both with
    // the word of PictureNameMode).
    void WriteConfigToRegistry();
    // Writes the word of PictureNameMode under the given value name (nothing for modes above 4).
    void WritePictureNameMode(const QString& valueName);
    void WriteUseActiveColorsInMask();
    void WriteUseColorsInMask();
    void WriteAutoRotateScale();
    void WriteAutoUpdate();
    void WriteExcelProgrammPath();

    void ReadModesFromRegistry();
    void WriteModesToRegistry();

    // The job list; at most JobList::kMaxJobs are read, whatever "JobsNumber" says.
    void ReadJobsFromRegistry(JobList& jobs);
    void WriteJobsToRegistry(JobList& jobs);

    // The last entered record and the scan-to-open plate, under Jobs\Job001\lastDataSet.
    void WriteLastDataSet(const DATASET& rec, const FieldMappings& mappings, const PlateToOpen& plate);
    // A missing key changes nothing and returns false.
    bool ReadLastDataSet(DATASET& rec, const FieldMappings& mappings, PlateToOpen& plate) const;

    // Derives the folders from the settings and creates the ones the program writes into.
    // Throws std::runtime_error when a folder cannot be created.
    void SetupPaths();
    // SitesDir, created when missing (throws std::runtime_error when it cannot be).
    QString GetSitesDir();
    // MainDataDir + the program's name + "\Sites\".
    QString SitesDirPath() const;

    // The culture's folder below CulturesDir: a culture name that would leave that folder
    // (separators, "." or "..") is made into one plain folder name.
    static QString CultureFolderName(const QString& culture);

    // The two-text message: germanText when the Params setting Language is "Deutsch".
    MsgDlgButton BilingualMessageDlg(const QString& englishText, const QString& germanText,
                                     MsgDlgButtons buttons, MsgDlgType type);

    MessageDialogs& messages() { return *messages_; }
    void setMessages(MessageDialogs& messages) { messages_ = &messages; }
    settings::Store& store() { return *store_; }

private:
    settings::Store* store_;
    MessageDialogs* messages_;
};

// The key paths of the settings store.
namespace regkeys {
QString base();        // "Software\Ombrix Ltd\QuillanorEntry"
QString params();      // base + "\Params"
QString config();      // base + "\Config"
QString modes();       // base + "\Modes"
QString jobs();        // base + "\Jobs"
QString job(int i);    // jobs + "\Job" + i as three digits
QString lastDataSet(); // jobs + "\Job001\lastDataSet"
} // namespace regkeys
