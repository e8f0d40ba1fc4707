// The mask's controls and the table from mask slots to controls.
#include "quillanorentry/mask/maskcontrols.h"

#include <iterator>
#include <stdexcept>

#include <QtGlobal>

namespace {

// clang-format off
const char* const kControlNames[] = {
    "Abb1AlphaEdit", "Abb1AlphaSpinButton1", "Abb1Edit", "Abb1SpinButton1", "Abb2AlphaEdit",
    "Abb2AlphaSpinButton1", "Abb2Edit", "Abb2SpinButton1", "AdministrationGroupBox", "AlphaModeCheckBox",
    "Alter1Edit", "Alter2Edit", "AlterComboBox", "AlterGroupBox", "AnthSexComboBox", "AnzahlButton",
    "AnzahlEdit", "AnzahlLabel", "ArchSexComboBox", "BackButton", "BearbeiterButton", "BearbeiterEdit",
    "BearbeiterLabel", "BrowseForScans", "BrowseKomplex", "BrowseTemp", "ChargeEdit", "ChargeLabel",
    "ClearTempButton1", "CloneButton", "CodeEdit", "CodeLabel", "ComplexLabel", "ComplexLabelImageEnView",
    "CreateSubplates", "CultureComboBox", "CultureLabel", "DataErrors", "DateTimeButton", "DelButton",
    "DeleteDoubles", "EditImage", "EditImageGroupBox", "EditMode1", "EditRadioButton", "EditTempButton1",
    "EntryModeGroupBox", "ExitButton", "FigureGroupBox", "FirstButton", "ForeButton", "FuOComboBox",
    "FuOLabel", "GesamtEdit", "GesamtLabel", "GoLastError", "GoLastItem", "GoLastSubItem", "GoNextError",
    "GoNextItem", "GoNextSubItem", "GotoButton", "HauptTypComboBox", "ImageEnView1", "ImageEnViewForMask",
    "IncAbbGesamt", "IncCharge", "InputRadioButton", "InsertImageFromPlate", "InsertImageFromTemp",
    "KommentarEdit", "KommentarLabel", "KomplexAlphaEdit", "KomplexAlphaSpinButton1", "KomplexButton",
    "KomplexEdit", "KomplexGroupBox", "KomplexNumSpinButton1", "KomplexRadioButton", "LandComboBox",
    "LandLabel", "LastButton", "LfdNrEdit", "LfdNrLabel", "MaterialComboBox", "MissingFiguresButton1",
    "ModesGroupBox", "Move2FlatButton1", "Move2QuillanorButton1", "NormalRadioButton", "ObjectLabel",
    "ObjectLabelImageEnView", "OnlyStampCheckBox", "OpenScan", "PlateGroupBox", "Prefix1ComboBox",
    "Prefix2ComboBox", "RecordEdit", "RegionComboBox", "RegionLabel", "ReplaceImage", "Rotate180SpeedButton1",
    "RotateLeftSpeedButton1", "RotateRightSpeedButton1", "SaveBtn", "SaveButton", "ScreenShot",
    "ScreenShotLabel", "SearchField", "SearchGroupBox", "SearchOrphans", "SeparateImage", "SexCheckBox",
    "SexGroupBox", "SiteGroupBox", "SiteTypeComboBox", "SiteTypeLabel", "SitesNumber", "SortGroupBox",
    "SortIndexEdit", "SortIndexLabel", "SortedByLabel", "SortiertNach", "SuchButton", "Tafel1AlphaEdit",
    "Tafel1Edit", "Tafel1Label", "Tafel2AlphaEdit", "Tafel2Edit", "Tafel2Label", "TafelAlphaSpinButton1",
    "TafelAlphaSpinButton2", "TafelNumSpinButton1", "TafelNumSpinButton2", "TafelRadioButton",
    "ThesaurusEdit", "ThesaurusLabel", "TypesGroupBox", "Undo", "UnterTypComboBox", "VerbundenCheckBox1",
    "VerbundenCheckBox2", "VerbundenCheckBox3", "ZitatButton", "ZitatEdit", "ZitatLabel", "bisComboBox",
    "btnBrowseForSymbol",
};
// clang-format on

} // namespace

const std::set<QString>& MaskControls::ControlNames() {
    static const std::set<QString> names(std::begin(kControlNames), std::end(kControlNames));
    return names;
}

void MaskControls::unknown(const QString& name) const {
#ifndef NDEBUG
    throw std::logic_error("The entry mask has no control named \"" + name.toStdString() + '"');
#else
    if (told_.insert(name).second) qCritical("The entry mask has no control named \"%s\"", qPrintable(name));
#endif
}

MaskControl& MaskControls::operator[](const QString& name) {
    const auto it = controls_.find(name);
    if (it != controls_.end()) return it->second;
    if (!ControlNames().count(name)) unknown(name);
    return controls_[name];
}

const MaskControl& MaskControls::at(const QString& name) const {
    static const MaskControl none;
    const auto it = controls_.find(name);
    if (it != controls_.end()) return it->second;
    if (!name.isEmpty() && !ControlNames().count(name)) unknown(name);
    return none;
}

QString ControlOfSlot(int slot) {
    switch (slot) {
    case 1:
        return QStringLiteral("CultureComboBox");
    case 2:
        return QStringLiteral("LfdNrEdit");
    case 3:
        return QStringLiteral("CodeEdit");
    case 4:
        return QStringLiteral("RegionComboBox");
    case 5:
        return QStringLiteral("FuOComboBox");
    case 6:
        return QStringLiteral("Tafel2Edit");
    case 7:
        return QStringLiteral("Prefix2ComboBox");
    case 8:
        return QStringLiteral("KomplexEdit");
    case 9:
        return QStringLiteral("KomplexAlphaEdit");
    case 10:
        return QStringLiteral("ArchSexComboBox");
    case 11:
        return QStringLiteral("AnthSexComboBox");
    case 12:
        return QStringLiteral("AlterComboBox");
    case 13:
        return QStringLiteral("Abb1Edit");
    case 14:
        return QStringLiteral("Abb1AlphaEdit");
    case 15:
        return QStringLiteral("bisComboBox");
    case 16:
        return QStringLiteral("Abb2Edit");
    case 17:
        return QStringLiteral("Abb2AlphaEdit");
    case 18:
        return QStringLiteral("AnzahlEdit");
    case 19:
        return QStringLiteral("KommentarEdit");
    case 20:
        return QStringLiteral("HauptTypComboBox");
    case 21:
        return QStringLiteral("UnterTypComboBox");
    case 22:
        return QStringLiteral("MaterialComboBox");
    case 23:
        return QStringLiteral("ZitatEdit");
    case 24:
        return QStringLiteral("BearbeiterEdit");
    case 26:
    case 27:
    case 30:
    case 31:
        return QStringLiteral("RecordEdit");
    case 28:
        return QStringLiteral("Alter1Edit");
    case 29:
        return QStringLiteral("Alter2Edit");
    case 32:
        return QStringLiteral("ChargeEdit");
    case 33:
        return QStringLiteral("Tafel2AlphaEdit");
    case 34:
        return QStringLiteral("SiteTypeComboBox");
    case 35:
        return QStringLiteral("Tafel1Edit");
    case 36:
        return QStringLiteral("Tafel1AlphaEdit");
    case 37:
        return QStringLiteral("Prefix1ComboBox");
    case 49:
        return QStringLiteral("LandComboBox");
    default:
        return {};
    }
}
