// The configuration dialog's rules on the program's settings.
#include "quillanorentry/app/configrules.h"

#include <QFileInfo>

#include "platform/files/files.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/store/registry.h"

namespace {

const QString kAutomatic = QStringLiteral("Automatic");
const QString kManual = QStringLiteral("Manual");
const QString kPictureNameValue = QStringLiteral("PictureNameMode");

// The list's words: the store's reading maps every unknown word to FlatEntry, the list keeps the
// mode instead.
bool modeOfListText(const QString& text, std::uint8_t& mode) {
    // Tries each mode from pnmQuillanor to pnmFlatAdmin against its word; when nothing matches,
    // mode is left untouched, which is how an unknown list text keeps the current mode.
    for (std::uint8_t m = pnmQuillanor; m <= pnmFlatAdmin; ++m) {
        if (text == WordOfPictureNameMode(m)) {
            mode = m;
            return true;
        }
    }
    return false;
}

} // namespace

ConfigRules::ConfigRules(ProgramSettings& settings, i18n::Dispatcher& languages)
    : settings_(settings), languages_(languages) {}

QStringList ConfigRules::PictureNameItems() {
    return {QStringLiteral("New"), QStringLiteral("Old"), QStringLiteral("Quillanor"),
            QStringLiteral("FlatAdmin"), QStringLiteral("FlatEntry")};
}

ConfigRules::Shown ConfigRules::FormCreate() {
    TConfig& c = settings_.Config;
    Shown shown;
    shown.excelProgram = c.ExcelProgrammPath;
    shown.useActiveColorsInMask = c.UseActiveColorsInMask;
    shown.useColorsInMask = c.UseColorsInMask;
    shown.autoRotateScale = c.AutoRotateScale;
    // The stored value goes into the box first, then AutoUpdate is cleared in memory only;
    // SaveConfiguration or SetAutoUpdate sets it again.
    shown.autoUpdate = c.AutoUpdate;
    c.AutoUpdate = false;

    // A standard user gets FlatEntry for both picture-name modes and manual work, and returns
    // before the list fields are filled, so modeControls stays false and both lists are empty.
    if (c.StandardUser) {
        c.PictureNameMode = pnmFlatEntry;
        c.LastFoundPictureNameMode = pnmFlatEntry;
        settings_.WorkMode = wmManual;
        return shown;
    }
    shown.modeControls = true;
    shown.pictureNameItems = PictureNameItems();
    shown.pictureNameText = PictureNameText();
    // Every role starts in manual mode, and the work-mode list shows Manual to match.
    settings_.WorkMode = wmManual;
    shown.workModeItems = {kAutomatic, kManual};
    shown.workModeText = kManual;
    return shown;
}

QString ConfigRules::PictureNameText() const {
    return WordOfPictureNameMode(settings_.Config.PictureNameMode);
}

void ConfigRules::PictureNameModeExit(const QString& text) {
    // The mode is written even when the text matched no word, which stores the unchanged mode.
    modeOfListText(text, settings_.Config.PictureNameMode);
    settings_.WritePictureNameMode(kPictureNameValue);
}

void ConfigRules::WorkModeExit(const QString& text) {
    if (text == kAutomatic)
        settings_.WorkMode = wmAutomatic;
    else if (text == kManual)
        settings_.WorkMode = wmManual;
}

void ConfigRules::SetUseActiveColorsInMask(bool on) {
    settings_.Config.UseActiveColorsInMask = on;
    settings_.WriteUseActiveColorsInMask();
}

void ConfigRules::SetUseColorsInMask(bool on) {
    settings_.Config.UseColorsInMask = on;
    settings_.WriteUseColorsInMask();
}

void ConfigRules::SetAutoRotateScale(bool on) {
    settings_.Config.AutoRotateScale = on;
}

void ConfigRules::SetAutoUpdate(bool on) {
    settings_.Config.AutoUpdate = on;
}

// Each value is set and then written in turn, picture-name mode first; auto-rotate and auto-update
// are written only here, while the two colour setters also write on their own.
void ConfigRules::SaveConfiguration(const QString& pictureNameText, bool useActiveColorsInMask,
                                    bool useColorsInMask, bool autoRotateScale, bool autoUpdate) {
    PictureNameModeExit(pictureNameText);
    SetUseActiveColorsInMask(useActiveColorsInMask);
    SetUseColorsInMask(useColorsInMask);
    settings_.Config.AutoRotateScale = autoRotateScale;
    settings_.WriteAutoRotateScale();
    settings_.Config.AutoUpdate = autoUpdate;
    settings_.WriteAutoUpdate();
}

void ConfigRules::ChangeLanguage(int language) {
    languages_.setLanguage(1);
    languages_.setLanguage(language);
}

QString ConfigRules::ExcelProgram() const {
    return settings_.Config.ExcelProgrammPath;
}

bool ConfigRules::ChooseExcelProgram(ShellServices& shell) {
    FileChoice choice;
    const QString current = settings_.Config.ExcelProgrammPath;
    // With no stored program the chooser gets an empty folder; otherwise it starts in the
    // directory of the native form of the stored path.
    choice.folder = current.isEmpty() ? QString() : QFileInfo(files::toNative(current)).path();
#ifdef _WIN32
    choice.filter = QStringLiteral("Excel (*.exe);;All files (*)");
#else
    choice.filter = QStringLiteral("Programs (*)");
    // Outside Windows the filter matches every file, and programsOnly narrows the choice instead.
    choice.programsOnly = true;
#endif
    choice.mustExist = true;
    const QString chosen = shell.chooseFile(choice);
    // An empty result, such as a cancelled chooser, leaves the stored path and the written
    // settings as they were.
    if (chosen.isEmpty()) return false;
    settings_.Config.ExcelProgrammPath = files::toNative(chosen);
    settings_.WriteExcelProgrammPath();
    return true;
}
