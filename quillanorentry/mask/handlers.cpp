// The field handlers of the mask's record controls: exits and changes, numeric filters, spin and
// "+1" buttons, count modes, links, letter mode, the clipboard and the undo of the last entry.
#include <functional>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/mask/numbering.h"

namespace {

// A whole number other than 0 (the strict conversion: a text that is no number gives none).
bool isNonZeroNumber(const QString& text) {
    // QString::toLongLong accepts only a whole text, so "12a" and "" give false, "0" gives false,
    // and "007" reads as 7 and gives true. Callers use this test so that they zero-pad real
    // non-zero numbers and nothing else.
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok && n != 0;
}

} // namespace

// The null check gives an empty text when the application returns no clipboard object. Otherwise
// the clipboard's plain text is passed through as it is.
QString SystemClipboard::text() const {
    const QClipboard* c = QGuiApplication::clipboard();
    return c ? c->text() : QString();
}

// With no clipboard object the text is dropped without a report.
void SystemClipboard::setText(const QString& text) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
}

// The control's text is compared with its mask buffer slot, and it is stored only when the two
// differ. The return value tells the exit handlers whether to run their follow-up steps. For
// example, leaving a combo box whose text still equals its slot changes nothing and returns false.
bool TMask::storeWhenChanged(const QString& control, int slot, int field) {
    const QString text = controls.text(control);
    if (text == buffer()[std::size_t(slot)]) return false;
    storeAlways(control, slot, field);
    return true;
}

// Any call marks the mask as changed and enables saving, even when the text is the same. A field
// of 0 keeps the value in the buffer slot only and writes no record field; the comment, material
// and type controls use this.
void TMask::storeAlways(const QString& control, int slot, int field) {
    SetSaveEnabled(true);
    MaskUnchanged = false;
    buffer()[std::size_t(slot)] = controls.text(control);
    if (field > 0) store_.records.ActualDataSet.Field[std::size_t(field)] = buffer()[std::size_t(slot)];
}

// Slots 13 to 17 are written to the five fields from fld::Abb1 onward. The values come back to the
// fields that figureRecordToSlots reads (Abb1, Abb1Alpha, Bis, Abb2, Abb2Alpha) only while those
// fields follow one another in that order.
void TMask::figureSlotsToRecord() {
    DATASET& rec = store_.records.ActualDataSet;
    for (int k = 0; k < 5; ++k)
        rec.Field[std::size_t(fld::Abb1 + k)] = buffer()[std::size_t(13 + k)];
}

// Slots 13 to 17 are copied to their controls through ControlOfSlot. The record is left untouched.
void TMask::showFigureSlots() {
    for (int slot = 13; slot <= 17; ++slot)
        controls[ControlOfSlot(slot)].text = buffer()[std::size_t(slot)];
}

void TMask::figureRecordToSlots() {
    const DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    // The figure numbers are padded to two digits (a stored "3" shows as "03"). The letters and
    // the range sign are copied as they are.
    b[13] = PadWithZeros(rec.Field[fld::Abb1], 2);
    b[14] = rec.Field[fld::Abb1Alpha];
    b[15] = rec.Field[fld::Bis];
    b[16] = PadWithZeros(rec.Field[fld::Abb2], 2);
    b[17] = rec.Field[fld::Abb2Alpha];
    showFigureSlots();
}

// A control name is looked up in this table, built once, and its exit or change handler is called.
// A name that is not in the table returns false, so the caller knows that no handler ran.
bool TMask::CommitControl(const QString& name) {
    static const std::map<QString, void (TMask::*)()> kExits = {
        {QStringLiteral("ArchSexComboBox"), &TMask::ArchSexComboBoxExit},
        {QStringLiteral("AnthSexComboBox"), &TMask::AnthSexComboBoxExit},
        {QStringLiteral("RegionComboBox"), &TMask::RegionComboBoxExit},
        {QStringLiteral("ZitatEdit"), &TMask::ZitatEditChange},
        {QStringLiteral("BearbeiterEdit"), &TMask::BearbeiterEditChange},
        {QStringLiteral("KommentarEdit"), &TMask::KommentarEditChange},
        {QStringLiteral("MaterialComboBox"), &TMask::MaterialComboBoxChange},
        {QStringLiteral("AnzahlEdit"), &TMask::AnzahlEditChange},
        {QStringLiteral("ChargeEdit"), &TMask::ChargeEditChange},
        {QStringLiteral("HauptTypComboBox"), &TMask::HauptTypComboBoxChange},
        {QStringLiteral("UnterTypComboBox"), &TMask::UnterTypComboBoxChange},
        {QStringLiteral("SiteTypeComboBox"), &TMask::SiteTypeComboBoxExit},
        {QStringLiteral("LandComboBox"), &TMask::LandComboBoxExit},
        {QStringLiteral("FuOComboBox"), &TMask::FuOComboBoxExit},
        {QStringLiteral("AlterComboBox"), &TMask::AlterComboBoxExit},
        {QStringLiteral("Alter1Edit"), &TMask::Alter1EditExit},
        {QStringLiteral("Alter2Edit"), &TMask::Alter2EditExit},
        {QStringLiteral("CultureComboBox"), &TMask::CultureComboBoxExit},
        {QStringLiteral("KomplexEdit"), &TMask::KomplexEditExit},
        {QStringLiteral("KomplexAlphaEdit"), &TMask::KomplexAlphaEditExit},
        {QStringLiteral("Prefix1ComboBox"), &TMask::Prefix1ComboBoxExit},
        {QStringLiteral("Prefix2ComboBox"), &TMask::Prefix2ComboBoxExit},
        {QStringLiteral("Tafel1Edit"), &TMask::Tafel1EditExit},
        {QStringLiteral("Tafel2Edit"), &TMask::Tafel2EditExit},
        {QStringLiteral("Tafel2AlphaEdit"), &TMask::Tafel2AlphaEditExit},
        {QStringLiteral("Abb1Edit"), &TMask::Abb1EditExit},
        {QStringLiteral("Abb1AlphaEdit"), &TMask::Abb1AlphaEditExit},
        {QStringLiteral("bisComboBox"), &TMask::bisComboBoxExit},
        {QStringLiteral("Abb2Edit"), &TMask::Abb2EditExit},
        {QStringLiteral("Abb2AlphaEdit"), &TMask::Abb2AlphaEditExit},
    };
    const auto it = kExits.find(name);
    if (it == kExits.end()) return false;
    (this->*(it->second))();
    return true;
}

// --- Exit and change handlers ---

void TMask::ArchSexComboBoxExit() {
    // Every handler returns at once while filling() holds, so that the mask filling its own
    // controls is never stored as a user's edit.
    if (!filling()) storeWhenChanged(QStringLiteral("ArchSexComboBox"), 10, fld::ArchSex);
}
void TMask::AnthSexComboBoxExit() {
    if (!filling()) storeWhenChanged(QStringLiteral("AnthSexComboBox"), 11, fld::AnthSex);
}
void TMask::RegionComboBoxExit() {
    if (!filling()) storeWhenChanged(QStringLiteral("RegionComboBox"), 4, fld::Region);
}
void TMask::ZitatEditChange() {
    if (!filling()) storeAlways(QStringLiteral("ZitatEdit"), 23, fld::Zitat);
}
void TMask::BearbeiterEditChange() {
    if (!filling()) storeAlways(QStringLiteral("BearbeiterEdit"), 24, fld::Bearbeiter);
}
void TMask::KommentarEditChange() {
    // Field 0 keeps the comment in buffer slot 19 only; this handler writes no record field.
    if (!filling()) storeAlways(QStringLiteral("KommentarEdit"), 19, 0);
}
void TMask::MaterialComboBoxChange() {
    if (!filling()) storeAlways(QStringLiteral("MaterialComboBox"), 22, 0);
}
void TMask::AnzahlEditChange() {
    if (!filling()) storeAlways(QStringLiteral("AnzahlEdit"), 18, fld::Anzahl);
}

void TMask::ChargeEditChange() {
    if (filling()) return;
    MaskControl& c = controls["ChargeEdit"];
    // A one-character Charge gets a leading zero ("7" becomes "07"). An empty text or a two-digit
    // text stays as it is. The padding happens before storing, so the buffer and the record hold
    // the padded value.
    if (c.text.size() == 1) c.text.prepend(u'0');
    storeAlways(QStringLiteral("ChargeEdit"), 32, fld::Charge);
}

void TMask::HauptTypComboBoxChange() {
    if (filling()) return;
    storeAlways(QStringLiteral("HauptTypComboBox"), 20, 0);
    // The main type is stored first, then the combo box is flagged red, and only then does
    // MainTypePicked run.
    controls["HauptTypComboBox"].red = true;
    MainTypePicked();
}

void TMask::UnterTypComboBoxChange() {
    if (filling()) return;
    storeAlways(QStringLiteral("UnterTypComboBox"), 21, 0);
    SubTypePicked();
}

void TMask::SiteTypeComboBoxExit() {
    // The sex and age controls are reconsidered only when the site type has really changed.
    if (filling() || !storeWhenChanged(QStringLiteral("SiteTypeComboBox"), 34, 0)) return;
    const QString& siteType = buffer()[34];
    // Sex and age entry is enabled only when the site type equals one of the three texts IDS_32,
    // IDS_33 or IDS_34; any other value disables it.
    SetSexAgeEnabled(siteType == tx("IDS_32") || siteType == tx("IDS_33") || siteType == tx("IDS_34"));
}

void TMask::LandComboBoxExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("LandComboBox"), 49, 0)) return;
    const QString country = controls.text("LandComboBox");
    // A typed country that is not in the list is stored, but it leaves the code and the site text
    // as they were.
    if (!controls["LandComboBox"].items.contains(country)) return;
    // For a listed country, CodeEdit takes that country's code and the site text is cleared.
    controls["CodeEdit"].text = CountryCodeOfName(country);
    controls["FuOComboBox"].text.clear();
}

void TMask::FuOComboBoxExit() {
    if (filling()) return;
    // The site is written by hand: slot 5 is compared here, and the save flags are set directly,
    // because the new name also decides the code, the region and the complex fields.
    MaskBufferArray& b = buffer();
    DATASET& rec = store_.records.ActualDataSet;
    const QString name = controls.text("FuOComboBox");
    if (name == b[5]) return;
    SetSaveEnabled(true);
    MaskUnchanged = false;
    const ReferenceWorkbooks& refs = store_.refs;
    const Site* chosen = nullptr;
    // SitesOrder holds 1-based row numbers, so numbers outside 1..Sites.size() are skipped. A site
    // matches when its column 6 equals the name. An empty name never matches, so it always takes
    // the new-site branch.
    for (int number : refs.SitesOrder)
        if (number >= 1 && number <= refs.Sites.size() && refs.Sites[number - 1][6] == name &&
            !name.isEmpty()) {
            chosen = &refs.Sites[number - 1];
            break;
        }
    NewSiteEntered = chosen == nullptr;
    // An unknown name becomes a new site, built from the current code and region. SitesChanged is
    // set only when AddNewSite returns 1, and the site list is then refilled around the name.
    if (NewSiteEntered) {
        b[3] = controls.text("CodeEdit");
        b[4] = controls.text("RegionComboBox");
        b[5] = name;
        if (store_.refs.AddNewSite(b[3], b[4], b[5]) == 1) SitesChanged = true;
        FillSiteList(name);
    } else {
        b[5] = name;
        // A known site overwrites the code, the region and the country shown, using its columns 3
        // and 4. The country name is found again from the code.
        const QString code = chosen->at(3), region = chosen->at(4);
        controls["CodeEdit"].text = code;
        controls["RegionComboBox"].text = region;
        controls["FuOComboBox"].text = name;
        controls["LandComboBox"].text = CountryNameOfCode(code);
    }
    // In entry mode 0 a new site starts with an empty complex number and the IDS_58 letter. The
    // record's complex fields are updated here only for a known site.
    if (EntryMode == 0) {
        b[8].clear();
        b[9] = tx("IDS_58");
        controls["KomplexEdit"].text.clear();
        controls["KomplexAlphaEdit"].text = b[9];
        if (!NewSiteEntered) {
            rec.Field[fld::KomplexNr].clear();
            rec.Field[fld::KomplexAlpha] = b[9];
        }
    }
    // NewSiteEntered is true only while this handler runs.
    NewSiteEntered = false;
}

void TMask::AlterComboBoxExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("AlterComboBox"), 12, 0)) return;
    const ReferenceWorkbooks& refs = store_.refs;
    // The chosen age text is looked up in the combo's own items, and its index picks the bounds
    // from AgeFrom and AgeTo. A text that is not in the list (i < 0) leaves the bounds unchanged.
    const qsizetype i = controls["AlterComboBox"].items.indexOf(buffer()[12]);
    if (i < 0) return;
    // QList::value gives an empty text when the lists are shorter than the index. The bounds go to
    // slots 28 and 29 only, not to the record.
    buffer()[28] = refs.AgeFrom.value(i);
    buffer()[29] = refs.AgeTo.value(i);
    controls["Alter1Edit"].text = buffer()[28];
    controls["Alter2Edit"].text = buffer()[29];
}

void TMask::Alter1EditExit() {
    if (!filling()) storeWhenChanged(QStringLiteral("Alter1Edit"), 28, 0);
}
void TMask::Alter2EditExit() {
    if (!filling()) storeWhenChanged(QStringLiteral("Alter2Edit"), 29, 0);
}

void TMask::KomplexEditExit() {
    if (filling()) return;
    MaskBufferArray& b = buffer();
    DATASET& rec = store_.records.ActualDataSet;
    MaskControl& c = controls["KomplexEdit"];
    // The complex number is stored by hand, because it is padded before it is stored.
    if (c.text == b[8]) return;
    SetSaveEnabled(true);
    MaskUnchanged = false;
    // A number is padded to four digits ("12" becomes "0012"). "0", letters and texts of four or
    // more characters stay as they are.
    if (c.text.size() < 4 && isNonZeroNumber(c.text)) c.text = PadWithZeros(c.text, 4);
    b[8] = c.text;
    rec.Field[fld::KomplexNr] = c.text;
    // A new complex number clears its letter in the slot, the control and the record.
    b[9].clear();
    controls["KomplexAlphaEdit"].text.clear();
    rec.Field[fld::KomplexAlpha].clear();
    // In count mode 0 the plate letter is stepped up for the new complex, and in entry mode 0 the
    // first figure is reset as well.
    if (store_.jobs.CurrentJob.CountMode == 0) {
        TafelAlphaSpinButton2UpClick();
        if (EntryMode == 0) ResetFirstFigure();
    }
}

void TMask::KomplexAlphaEditExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("KomplexAlphaEdit"), 9, fld::KomplexAlpha)) return;
    // A new complex letter resets the first figure only when counting by complex in entry mode 0.
    if (store_.jobs.CurrentJob.CountMode == 0 && EntryMode == 0) ResetFirstFigure();
}

void TMask::Prefix1ComboBoxExit() {
    // Prefix 1 only enables saving when it differs from slot 37. It is stored nowhere here.
    if (!filling() && controls.text("Prefix1ComboBox") != buffer()[37]) SetSaveEnabled(true);
}

void TMask::Prefix2ComboBoxExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("Prefix2ComboBox"), 7, fld::Prefix)) return;
    // While the prefixes are linked by VerbundenCheckBox1, Prefix 1 follows the new Prefix 2.
    if (controls["VerbundenCheckBox1"].checked) controls["Prefix1ComboBox"].text = buffer()[7];
    // When counting by plate (count mode 1) in entry mode 0, a new prefix resets the first figure.
    if (store_.jobs.CurrentJob.CountMode == 1 && EntryMode == 0) ResetFirstFigure();
}

void TMask::Tafel1EditExit() {
    if (filling()) return;
    MaskBufferArray& b = buffer();
    const QString text = controls.text("Tafel1Edit");
    // Plate 1 lives in slot 35 only and has no record field. Saving is enabled only on a real
    // change.
    if (text != b[35]) {
        b[35] = text;
        SetSaveEnabled(true);
    }
    // The padding runs even when the text has not changed: "5" becomes "005".
    if (text.size() < 3 && isNonZeroNumber(text)) {
        b[35] = PadWithZeros(text, 3);
        // While linked by VerbundenCheckBox2, the control shows plate 2's slot 6 instead of its
        // own padded value.
        controls["Tafel1Edit"].text = controls["VerbundenCheckBox2"].checked ? b[6] : b[35];
    }
}

void TMask::Tafel2EditExit() {
    if (filling()) return;
    MaskBufferArray& b = buffer();
    DATASET& rec = store_.records.ActualDataSet;
    MaskControl& c = controls["Tafel2Edit"];
    // An unchanged plate returns here; otherwise it is stored by hand after padding to three
    // digits, so that the buffer and the record hold "005" and not "5".
    if (c.text == b[6]) return;
    SetSaveEnabled(true);
    MaskUnchanged = false;
    if (c.text.size() < 3 && isNonZeroNumber(c.text)) c.text = PadWithZeros(c.text, 3);
    b[6] = c.text;
    rec.Field[fld::Tafel] = c.text;
    // While linked, Plate 1 copies the stored Plate 2.
    if (controls["VerbundenCheckBox2"].checked) controls["Tafel1Edit"].text = rec.Field[fld::Tafel];
    // When counting by plate in entry mode 0, the first figure is reset and the figure controls
    // are reloaded from the record.
    if (store_.jobs.CurrentJob.CountMode == 1 && EntryMode == 0) {
        ResetFirstFigure();
        figureRecordToSlots();
    }
}

void TMask::Tafel2AlphaEditExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("Tafel2AlphaEdit"), 33, fld::TafelAlpha)) return;
    // While linked by VerbundenCheckBox3, the first plate letter follows the second.
    if (controls["VerbundenCheckBox3"].checked) controls["Tafel1AlphaEdit"].text = buffer()[33];
    if (store_.jobs.CurrentJob.CountMode == 1 && EntryMode == 0) ResetFirstFigure();
    // After a possible reset, the figure slots are written back to the record.
    figureSlotsToRecord();
}

void TMask::Abb1EditExit() {
    // A new first figure is padded to two digits.
    if (filling() || !storeWhenChanged(QStringLiteral("Abb1Edit"), 13, fld::Abb1)) return;
    MaskBufferArray& b = buffer();
    b[13] = PadWithZeros(b[13], 2);
    // It clears its letter, the range sign and the last figure (slots 14 to 17), both on screen
    // and in the record.
    for (int slot = 14; slot <= 17; ++slot)
        b[std::size_t(slot)].clear();
    showFigureSlots();
    figureSlotsToRecord();
}

void TMask::Abb1AlphaEditExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("Abb1AlphaEdit"), 14, fld::Abb1Alpha)) return;
    MaskBufferArray& b = buffer();
    // A new first-figure letter clears the range sign and the last figure, but keeps the number.
    for (int slot = 15; slot <= 17; ++slot)
        b[std::size_t(slot)].clear();
    showFigureSlots();
    figureSlotsToRecord();
}

void TMask::bisComboBoxExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("bisComboBox"), 15, fld::Bis)) return;
    MaskBufferArray& b = buffer();
    // The record gets the new sign before the fill runs, and the slots are written once more after
    // it.
    figureSlotsToRecord();
    // "-" and "," each call their own fill of the last figure.
    if (b[15] == QLatin1String("-"))
        FillLastFigureDash();
    else if (b[15] == QLatin1String(","))
        FillLastFigureComma();
    else
        b[16].clear(); // without a range there is no last figure, so the next entry skips none
    // The last figure's letter is always cleared, whatever the sign.
    b[17].clear();
    showFigureSlots();
    figureSlotsToRecord();
}

void TMask::Abb2EditExit() {
    if (filling() || !storeWhenChanged(QStringLiteral("Abb2Edit"), 16, fld::Abb2)) return;
    MaskBufferArray& b = buffer();
    // A non-zero number with one digit is padded: "4" becomes "04".
    if (b[16].size() < 2 && isNonZeroNumber(b[16])) b[16] = PadWithZeros(b[16], 2);
    b[17].clear();
    showFigureSlots();
    figureSlotsToRecord();
}

void TMask::Abb2AlphaEditExit() {
    if (!filling()) storeWhenChanged(QStringLiteral("Abb2AlphaEdit"), 17, fld::Abb2Alpha);
}

// --- Numeric filters ---

QString TMask::RemoveNonNumericChars(const QString& text) {
    // The pattern takes a whole decimal number with an optional sign, fraction and exponent, such
    // as "-1.5e3", ".5" or "7.".
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // A text that matches, or an empty text, comes back unchanged.
    if (text.isEmpty() || number.match(text).hasMatch()) return text;
    QString digits;
    // Any other text keeps its digits only: "12a3" becomes "123" and "-1-" becomes "1". Signs and
    // points therefore survive only within a valid number.
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

namespace {
void filterControl(MaskControls& controls, const char* name) {
    // The filter is applied in place to the named control's text.
    MaskControl& c = controls[QString::fromLatin1(name)];
    c.text = TMask::RemoveNonNumericChars(c.text);
}
} // namespace

void TMask::KomplexPreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "KomplexEdit");
}
void TMask::ChargePreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "ChargeEdit");
}
void TMask::TafelPreventCharInNumericalOnChange() {
    // One change filters both plate edits together.
    if (filling()) return;
    filterControl(controls, "Tafel1Edit");
    filterControl(controls, "Tafel2Edit");
}
void TMask::Alter1PreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "Alter1Edit");
}
void TMask::Alter2PreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "Alter2Edit");
}
void TMask::Abb1PreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "Abb1Edit");
}
void TMask::Abb2PreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "Abb2Edit");
}
void TMask::AnzahlPreventCharInNumericalOnChange() {
    if (!filling()) filterControl(controls, "AnzahlEdit");
}

void TMask::BisPreventNonBisCharOnChange() {
    if (filling()) return;
    MaskControl& c = controls["bisComboBox"];
    // Only the first character is kept, and only if it is "," or "-". For example "-5" becomes "-"
    // and "x" becomes "".
    c.text = c.text.left(1);
    if (c.text != QLatin1String(",") && c.text != QLatin1String("-")) c.text.clear();
    // The exit handler runs at once, so the filtered sign takes effect without the control being
    // left.
    bisComboBoxExit();
}

// --- Spin and "+1" buttons ---

void TMask::TafelNumSpinButton1DownClick() {
    // The spin buttons of plate 1 pass straight on to the auto-step of plate 1.
    AutoDecrementPlate1();
}
void TMask::TafelNumSpinButton1UpClick() {
    AutoIncrementPlate1();
}
void TMask::TafelAlphaSpinButton1DownClick() {
    AutoDecrementPlateAlpha1();
}
void TMask::TafelAlphaSpinButton1UpClick() {
    AutoIncrementPlateAlpha1();
}

// After the record's plate number has been stepped, the plate is reloaded into slot 6, padded to
// three digits, and into slot 33.
void TMask::plateNumberStepped() {
    const DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    b[6] = PadWithZeros(rec.Field[fld::Tafel], 3);
    b[33] = rec.Field[fld::TafelAlpha];
    controls["Tafel2Edit"].text = b[6];
    controls["Tafel2AlphaEdit"].text = b[33];
    // Plate 1 shows plate 2's value while linked, and otherwise its own slot 35.
    controls["Tafel1Edit"].text = controls["VerbundenCheckBox2"].checked ? b[6] : b[35];
    // Only counting by plate makes the figures follow the plate.
    if (store_.jobs.CurrentJob.CountMode == 1) figureRecordToSlots();
}

void TMask::TafelNumSpinButton2DownClick() {
    // Saving is enabled before the step. The same order is used by every stepping button below.
    SetSaveEnabled(true);
    DecrementImagePlate();
    plateNumberStepped();
}
void TMask::TafelNumSpinButton2UpClick() {
    SetSaveEnabled(true);
    IncrementImagePlate();
    plateNumberStepped();
}

void TMask::plateLetterStepped() {
    const DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    b[6] = PadWithZeros(rec.Field[fld::Tafel], 3);
    b[33] = rec.Field[fld::TafelAlpha];
    controls["Tafel2AlphaEdit"].text = b[33];
    // The first plate letter follows the second while linked by VerbundenCheckBox3; otherwise it
    // shows slot 36.
    controls["Tafel1AlphaEdit"].text = controls["VerbundenCheckBox3"].checked ? b[33] : b[36];
    if (store_.jobs.CurrentJob.CountMode == 1) figureRecordToSlots();
    // The figure slots are written to the record in every count mode, not only after a reload.
    figureSlotsToRecord();
}

void TMask::TafelAlphaSpinButton2DownClick() {
    SetSaveEnabled(true);
    DecrementImagePlateLetter();
    plateLetterStepped();
}
void TMask::TafelAlphaSpinButton2UpClick() {
    SetSaveEnabled(true);
    IncrementImagePlateLetter();
    plateLetterStepped();
}

void TMask::complexNumberStepped() {
    DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    // The stepped complex number is taken as the record holds it, and its letter is cleared in the
    // slot, the record and the control.
    b[8] = rec.Field[fld::KomplexNr];
    b[9].clear();
    rec.Field[fld::KomplexAlpha].clear();
    controls["KomplexEdit"].text = b[8];
    controls["KomplexAlphaEdit"].text.clear();
    if (store_.jobs.CurrentJob.CountMode == 0) {
        figureRecordToSlots();
        // In count mode 0 the figures are reloaded, and then the plate letter is stepped up for
        // the new complex.
        TafelAlphaSpinButton2UpClick();
    }
}

void TMask::KomplexNumSpinButton1DownClick() {
    SetSaveEnabled(true);
    DecrementComplex();
    complexNumberStepped();
}
void TMask::KomplexNumSpinButton1UpClick() {
    SetSaveEnabled(true);
    IncrementComplex();
    complexNumberStepped();
}

void TMask::complexLetterStepped() {
    const DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    // After a letter step the complex number shows padded to four digits.
    b[8] = PadWithZeros(rec.Field[fld::KomplexNr], 4);
    b[9] = rec.Field[fld::KomplexAlpha];
    controls["KomplexEdit"].text = b[8];
    controls["KomplexAlphaEdit"].text = b[9];
    if (store_.jobs.CurrentJob.CountMode == 0) figureRecordToSlots();
}

void TMask::KomplexAlphaSpinButton1DownClick() {
    SetSaveEnabled(true);
    DecrementComplexLetter();
    complexLetterStepped();
}
void TMask::KomplexAlphaSpinButton1UpClick() {
    SetSaveEnabled(true);
    IncrementComplexLetter();
    complexLetterStepped();
}

void TMask::Abb1SpinButton1DownClick() {
    SetSaveEnabled(true);
    DecrementFirstFigure();
    // The decrement works on the record. Reloading pads the number for display, and writing back
    // stores the padded form ("3" becomes "03") in the record.
    figureRecordToSlots();
    figureSlotsToRecord();
}
void TMask::Abb1SpinButton1UpClick() {
    SetSaveEnabled(true);
    IncrementFirstFigure();
    figureRecordToSlots();
    figureSlotsToRecord();
}

void TMask::stepFigureLetter(int slot, bool up) {
    SetSaveEnabled(true);
    QString& letter = buffer()[std::size_t(slot)];
    // The control's current text, which may be typed and not yet stored, is the starting point of
    // the step.
    letter = controls.text(ControlOfSlot(slot));
    if (up)
        NextAlnum(letter);
    else
        PreviousAlnum(letter);
    // Stepping the first letter clears the range sign and the last figure. Stepping the last
    // letter clears nothing.
    if (slot == 14)
        for (int s = 15; s <= 17; ++s)
            buffer()[std::size_t(s)].clear();
    // Only the controls are updated here; the record keeps its figure fields until the next write.
    showFigureSlots();
}

void TMask::Abb1AlphaSpinButton1DownClick() {
    stepFigureLetter(14, false);
}
void TMask::Abb1AlphaSpinButton1UpClick() {
    stepFigureLetter(14, true);
}

void TMask::lastFigureStepped() {
    const DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    // The step may set the range sign too ("3" becomes "3,04"): the mask shows it and keeps it.
    b[15] = rec.Field[fld::Bis];
    // The last figure is padded to two digits; the sign and the letter are copied as they are.
    b[16] = PadWithZeros(rec.Field[fld::Abb2], 2);
    b[17] = rec.Field[fld::Abb2Alpha];
    showFigureSlots();
    figureSlotsToRecord();
}

void TMask::Abb2SpinButton1DownClick() {
    SetSaveEnabled(true);
    DecrementLastFigure();
    lastFigureStepped();
}
void TMask::Abb2SpinButton1UpClick() {
    SetSaveEnabled(true);
    IncrementLastFigure();
    lastFigureStepped();
}

void TMask::Abb2AlphaSpinButton1DownClick() {
    stepFigureLetter(17, false);
}
void TMask::Abb2AlphaSpinButton1UpClick() {
    stepFigureLetter(17, true);
}

void TMask::IncAbbGesamtClick() {
    SetSaveEnabled(true);
    AutoIncrementFiguresGesamt();
    // The figures changed in the record are reloaded into the slots and controls.
    figureRecordToSlots();
}

void TMask::IncChargeClick() {
    SetSaveEnabled(true);
    MaskBufferArray& b = buffer();
    // The typed Charge goes into the slot and the record first, so that the increment starts from
    // what is shown.
    b[32] = controls.text("ChargeEdit");
    store_.records.ActualDataSet.Field[fld::Charge] = b[32];
    IncrementCharge();
    // The result is padded to two digits, so a result of "8" shows as "08".
    b[32] = PadWithZeros(store_.records.ActualDataSet.Field[fld::Charge], 2);
    controls["ChargeEdit"].text = b[32];
}

// --- Count mode, links, letter mode, sex from object, count, clipboard ---

void TMask::setCountMode(std::uint8_t mode) {
    JobHistory& job = store_.jobs.CurrentJob;
    // JobsChanged is set only when the mode really changes.
    if (job.CountMode != mode) store_.jobs.JobsChanged = true;
    job.CountMode = mode;
    // Modes 1, 0 and 2 check the plate, complex and normal radio buttons. Any other value leaves
    // all three unchecked.
    controls["TafelRadioButton"].checked = mode == 1;
    controls["KomplexRadioButton"].checked = mode == 0;
    controls["NormalRadioButton"].checked = mode == 2;
}

void TMask::TafelRadioButtonClick() {
    setCountMode(1);
}
void TMask::KomplexRadioButtonClick() {
    setCountMode(0);
}
void TMask::NormalRadioButtonClick() {
    setCountMode(2);
}

void TMask::VerbundenCheckBox1Click() {
    const bool on = controls["VerbundenCheckBox1"].checked;
    // Switching the link on copies Prefix 2 into Prefix 1. The setting is saved in the job either
    // way, and JobsChanged is always set.
    if (on) controls["Prefix1ComboBox"].text = controls.text("Prefix2ComboBox");
    store_.jobs.CurrentJob.Verbunden1 = on;
    store_.jobs.JobsChanged = true;
}

void TMask::VerbundenCheckBox2Click() {
    const bool on = controls["VerbundenCheckBox2"].checked;
    if (on) controls["Tafel1Edit"].text = controls.text("Tafel2Edit");
    store_.jobs.CurrentJob.Verbunden2 = on;
    store_.jobs.JobsChanged = true;
}

void TMask::VerbundenCheckBox3Click() {
    const bool on = controls["VerbundenCheckBox3"].checked;
    // Switching off clears the first plate letter, unlike the other two links, which leave their
    // first control unchanged.
    if (on)
        controls["Tafel1AlphaEdit"].text = controls.text("Tafel2AlphaEdit");
    else
        controls["Tafel1AlphaEdit"].text.clear();
    store_.jobs.CurrentJob.Verbunden3 = on;
    store_.jobs.JobsChanged = true;
}

void TMask::AlphaModeCheckBoxClick() {
    // The member is toggled rather than read from the checkbox, and the checkbox is then set to
    // match it.
    AlphaModeOn = !AlphaModeOn;
    controls["AlphaModeCheckBox"].checked = AlphaModeOn;
    // Leaving letter mode clears the first plate letter.
    if (!AlphaModeOn) controls["Tafel1AlphaEdit"].text.clear();
}

void TMask::SexCheckBoxClick() {
    // The member is toggled, and the checkbox is set to match it.
    SexFromObject = !SexFromObject;
    controls["SexCheckBox"].checked = SexFromObject;
}

void TMask::AnzahlButtonClick() {
    DATASET& rec = store_.records.ActualDataSet;
    bool ok = false;
    // The count is worked out from the figure fields of the record.
    qint64 a = Str2Int(rec.Field[fld::Abb1], 10, ok);
    qint64 b = Str2Int(rec.Field[fld::Abb2], 10, ok);
    const QString& l1 = rec.Field[fld::Abb1Alpha];
    const QString& l2 = rec.Field[fld::Abb2Alpha];
    // When both figures have letters, the letters are counted instead of the numbers: "3a-3d"
    // gives 'd' minus 'a' plus 1, which is 4.
    if (!l1.isEmpty() && !l2.isEmpty()) {
        a = l1.at(0).unicode();
        b = l2.at(0).unicode();
    }
    const QString& sign = rec.Field[fld::Bis];
    // "," always means two figures, "-" covers the range inclusively ("03-07" gives 5), and no
    // sign means one figure.
    const qint64 count = sign == QLatin1String(",") ? 2 : sign == QLatin1String("-") ? b - a + 1 : 1;
    const QString text = QString::number(count);
    rec.Field[fld::Anzahl] = text;
    buffer()[18] = text;
    // The count is always written to the record and to slot 18. Saving is enabled only when the
    // control showed something else.
    if (controls.text("AnzahlEdit") != text) {
        SetSaveEnabled(true);
        controls["AnzahlEdit"].text = text;
    }
}

void TMask::CopyFromClipboard1Click(MaskClipboard& clipboard) {
    // The clipboard's text replaces the complex letter on screen only. It is not stored until the
    // control's exit handler runs.
    controls["KomplexAlphaEdit"].text = clipboard.text();
}

void TMask::Copy2Clipboard1Click(MaskClipboard& clipboard) {
    // The complex letter as shown goes to the clipboard.
    clipboard.setText(controls.text("KomplexAlphaEdit"));
}

// --- Undo of the last entry ---

bool TMask::TakeBackLastEntry() {
    TXLSForm& x = store_.xls;
    RecordVariables& r = store_.records;
    // Every refusal reports in English and German and returns false.
    const auto refuse = [this](const QString& english, const QString& german) {
        reportError(english + QStringLiteral(" Nothing was taken back."),
                    german + QStringLiteral(" Es wurde nichts zur\u00fcckgenommen."));
        return false;
    };
    // The record this run appended last, while its row still holds it as saved (an insertion may
    // lie before the end); otherwise the workbook's last record, whichever run appended it.
    std::uint32_t n = x.RecordCount;
    // AppendedThisRun and appendedKeys_ are kept in step. The newest entry whose row still exists
    // and still has its saved key is chosen. When the list runs empty, the workbook's last row is
    // used.
    while (!AppendedThisRun.empty()) {
        const std::uint32_t last = AppendedThisRun.back();
        // Comparing keys catches a row that was moved or changed after it was appended.
        if (last >= 1 && last <= x.RecordCount && rowKey(last) == appendedKeys_.back()) {
            n = last;
            break;
        }
        // Changed since it was saved (an edit, another program's row): no longer this run's entry.
        AppendedThisRun.pop_back();
        appendedKeys_.pop_back();
    }
    // A value of 0 here means that the workbook has no records and the list gave none either.
    if (n < 1)
        return refuse(QStringLiteral("The job workbook holds no record."),
                      QStringLiteral("Die Auftragsdatei enth\u00e4lt keinen Datensatz."));
    // The record is read from row n of sheet 1.
    DATASET rec;
    x.ReadDataSet(n, 1, rec);
    QString folder, file;
    if (!FindImageOfDataSet(rec, folder, file))
        return refuse(QStringLiteral("The image of the last record was not found: ") + folder + file + u'.',
                      QStringLiteral("Das Bild des letzten Datensatzes wurde nicht gefunden: ") + folder +
                          file + u'.');
    const QString image = folder + file;
    // The waiting images are PNG files: an image of another format goes back converted.
    const QString back = files::withTrailingSep(store_.settings.TempDir) + QStringLiteral("Image0001.png");
    // An existing file of that name refuses the undo, so that no waiting image is overwritten.
    if (files::existsFile(back))
        return refuse(QStringLiteral("The temporary folder already holds ") + back + u'.',
                      QStringLiteral("Im tempor\u00e4ren Ordner liegt schon ") + back + u'.');
    QString failure;
    // A PNG image is copied. Any other image is read and then written to the PNG path.
    if (file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        const files::Result copied = files::copyFile(image, back, false, true);
        if (!copied) failure = copied.message;
    } else {
        QImage picture;
        imaging::IOParams params;
        imaging::IoResult converted = imaging::readImageFile(image, picture, params);
        if (converted) converted = imaging::writeImageFile(back, picture, params);
        if (!converted) failure = converted.message;
    }
    if (!failure.isEmpty())
        return refuse(QStringLiteral("The image could not be put back: ") + failure + u'.',
                      QStringLiteral("Das Bild konnte nicht zur\u00fcckgelegt werden: ") + failure + u'.');
    // The read record becomes the actual one, with its row number, before DeleteRecordRow runs.
    rec.nIndex = n;
    r.ActualDataSet = rec;
    bool deleted = false;
    try {
        // If the deletion throws, the copied image is removed and the exception is passed on, so
        // no image is left waiting for a record that is still saved.
        deleted = DeleteRecordRow();
    } catch (...) {
        files::removeFile(back);
        throw;
    }
    // A deletion that fails also removes the copy and refuses.
    if (!deleted) {
        files::removeFile(back);
        return refuse(QStringLiteral("The row of the last record could not be deleted."),
                      QStringLiteral("Die Zeile des letzten Datensatzes konnte nicht gel\u00f6scht werden."));
    }
    // One image, one place: it waits again and no longer lies under the record's name.
    files::removeFile(image);
    // The record that was taken back becomes the previous one. The next entry is placed after the
    // last row and numbered to match.
    r.PreviousDataSet = rec;
    x.RecordPosition = x.RecordCount + 1;
    r.ActualDataSet.Field[fld::LfdNr] = QString::number(x.RecordPosition);
    return true;
}

void TMask::UndoClick(InputSaveHooks& hooks) {
    // The order matters: a read-only job or a failed take-back stops before anything is loaded or
    // saved.
    if (refuseReadOnly()) return;
    if (!TakeBackLastEntry()) return;
    // The image put back in the temp folder is loaded as a waiting image, then the record is shown
    // and the workbook is saved.
    hooks.LoadTempImages();
    ShowActualDataSet();
    // Result code 100 is set, and the mask counts as unchanged after the save.
    saveWorkbook();
    MaskResultCode = 100;
    MaskUnchanged = true;
}

QString TMask::rowKey(std::uint32_t n) const {
    QStringList parts;
    // The key joins every cell of row n+1 of sheet 1 for fields 1 to kFieldCount, except LfdNr. A
    // renumbered running number therefore leaves the key unchanged, while an edit to any other
    // cell changes it.
    for (int k = 1; k <= kFieldCount; ++k)
        if (k != fld::LfdNr) parts << store_.xls.CellText(1, int(n) + 1, k);
    // The cells are joined with the U+001F separator, so that neighbouring cells cannot run
    // together into the same text.
    return parts.join(QChar(0x1f));
}
