// The mask's controls and the table from mask slots to controls.
#include "quillanorentry/mask/maskcontrols.h"

const MaskControl& MaskControls::at(const QString& name) const {
    static const MaskControl none;
    const auto it = controls_.find(name);
    return it == controls_.end() ? none : it->second;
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
