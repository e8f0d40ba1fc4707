// The mask buffer between the controls and the record, the list controls and the control switches.
#include <QStringList>

#include "quillanorentry/mask/mask.h"
#include "quillanorentry/store/records.h"

namespace {

// SetNavigationEnabled switches every control named here together. SuchButton is in this list, so
// SetSearchMode must set it again afterwards. Move2QuillanorButton1 is not in the list and is
// forced on separately.
const QStringList kNavigationControls = {"FirstButton",     "BackButton",
                                         "ForeButton",      "LastButton",
                                         "GoNextItem",      "GoLastItem",
                                         "GoNextSubItem",   "GoLastSubItem",
                                         "GoNextError",     "GoLastError",
                                         "SearchOrphans",   "DataErrors",
                                         "DeleteDoubles",   "MissingFiguresButton1",
                                         "CreateSubplates", "CloneButton",
                                         "GotoButton",      "RecordEdit",
                                         "SuchButton",      "Move2FlatButton1"};

// SetSexAgeEnabled enables or disables all eight controls here. When it disables them, it clears
// the text of only the five value controls, not of the check box or the two group boxes.
const QStringList kSexAgeControls = {"ArchSexComboBox", "AnthSexComboBox", "AlterComboBox", "Alter1Edit",
                                     "Alter2Edit",      "SexCheckBox",     "SexGroupBox",   "AlterGroupBox"};

// Every slot whose control GetAllFromMask reads, in index order.
constexpr int kReadSlots[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                              20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 49};

// Appends to list the entries that differ from the one before.
void appendChanged(QStringList& list, const QString& value, QString& before, bool& first) {
    // Only a repeat of the immediately preceding value is dropped, so the table must be grouped
    // for the list to have no duplicates. For example, A, A, B, A yields A, B, A. While first is
    // true, the value is appended whatever before holds.
    if (first || value != before) list << value;
    before = value;
    first = false;
}

} // namespace

// The range separator list is empty, comma or dash; FillMaskControls sets the same three entries
// again. Move2QuillanorButton1 starts enabled and stays that way, because SetNavigationEnabled
// re-enables it each time.
TMask::TMask(JobStore& store, dialogs::Messages& messages, MaskTexts maskTexts)
    : texts(std::move(maskTexts)), store_(store), messages_(&messages) {
    controls["bisComboBox"].items = QStringList{QString(), QStringLiteral(","), QStringLiteral("-")};
    controls["Move2QuillanorButton1"].enabled = true;
}

// ThesaurusIndex counts from 1 and is used directly as the array index, so slot 0 of Thesauri is
// never returned. An index of 0 or above kMaxThesauri gives nullptr, and every typology and list
// filler then does nothing or uses empty lists.
const ThesaurusTables* TMask::thesaurus() const {
    const int t = store_.refs.ThesaurusIndex;
    if (t < 1 || t > ReferenceWorkbooks::kMaxThesauri) return nullptr;
    return &store_.refs.Thesauri[std::size_t(t)];
}

// Each slot in kReadSlots receives the text of the control that ControlOfSlot maps to it. Slots 25
// and 38 to 48 are left as they were. Only slots 4 and 5, the region and the site, lose trailing
// blanks.
void TMask::GetAllFromMask() {
    for (int slot : kReadSlots)
        buffer()[std::size_t(slot)] = controls.text(ControlOfSlot(slot));
    TrimTrailingBlanks(buffer()[4]);
    TrimTrailingBlanks(buffer()[5]);
}

// Colouring applies only when it is configured and EntryMode is 1. In that mode, yellow marks a
// value that differs from what the control already shows. For example, text "12" with value "13"
// becomes "13" and yellow, while value "12" keeps "12" and is not yellow. An empty value clears
// the control and removes the mark.
void TMask::showValue(const QString& control, const QString& value) {
    MaskControl& c = controls[control];
    if (store_.settings.Config.UseColorsInMask && EntryMode == 1) {
        if (value.isEmpty()) {
            c.text.clear();
            c.yellow = false;
        } else if (value != c.text) {
            c.text = value;
            c.yellow = true;
        } else {
            c.yellow = false;
        }
        return;
    }
    c.text = value;
    c.yellow = false;
}

// Outside search mode an empty value falls back to the first list entry, so a list control is not
// left blank while it has entries. In search mode an empty value stays empty.
void TMask::setListText(const QString& control, const QString& value) {
    MaskControl& c = controls[control];
    if (value.isEmpty() && !SearchMode && !c.items.isEmpty())
        c.text = c.items.first();
    else
        c.text = value;
}

// The lookup scans the two parallel lists only up to the shorter one. The first equal name wins,
// and an unknown name gives an empty string.
QString TMask::CountryCodeOfName(const QString& name) const {
    const ReferenceWorkbooks& refs = store_.refs;
    for (int i = 0; i < refs.CountryCodes.size() && i < refs.CountryNames.size(); ++i)
        if (refs.CountryNames[i] == name) return refs.CountryCodes[i];
    return {};
}

// This is the reverse of CountryCodeOfName under the same rules: first match wins, and an empty
// string is returned when the code is absent.
QString TMask::CountryNameOfCode(const QString& code) const {
    const ReferenceWorkbooks& refs = store_.refs;
    for (int i = 0; i < refs.CountryCodes.size() && i < refs.CountryNames.size(); ++i)
        if (refs.CountryCodes[i] == code) return refs.CountryNames[i];
    return {};
}

void TMask::SetCultureText(const QString& text) {
    controls["CultureComboBox"].text = text;
}

// ChangeFlags[1] is held true while the controls are filled and is set back to false before saving
// is disabled at the end.
void TMask::PutAllToMask() {
    MaskBufferArray& b = buffer();
    store_.records.ChangeFlags[1] = true;

    MaskControl& culture = controls["CultureComboBox"];
    // Only a culture that differs from the one shown runs CultureChangeFromFile. The thesaurus
    // name is then refreshed, and both controls are marked yellow.
    if (culture.text != b[1]) {
        culture.text = b[1];
        culture.yellow = true;
        CultureChangeFromFile();
        controls["ThesaurusEdit"].text = store_.refs.ThesaurusName;
        controls["ThesaurusEdit"].yellow = true;
    } else {
        culture.yellow = false;
        controls["ThesaurusEdit"].yellow = false;
    }

    controls["SortIndexEdit"].text = QString::number(store_.xls.RecordPosition);
    controls["LfdNrEdit"].text = b[2];
    controls["GesamtEdit"].text = QString::number(store_.xls.RecordCount);

    showValue("CodeEdit", b[3]);
    // Slot 49 is rebuilt from the country code each time, overwriting any country name the record
    // carried.
    b[49] = CountryNameOfCode(b[3]);
    showValue("LandComboBox", b[49]);

    controls["RegionComboBox"].text = b[4];
    showValue("FuOComboBox", b[5]);

    // When a link box is checked, the first control shows the same slot as the second (7, 6 or
    // 33). Otherwise it shows its own slot (37, 35 or 36).
    const bool link1 = controls["VerbundenCheckBox1"].checked;
    const bool link2 = controls["VerbundenCheckBox2"].checked;
    const bool link3 = controls["VerbundenCheckBox3"].checked;
    showValue("Prefix1ComboBox", link1 ? b[7] : b[37]);
    showValue("Prefix2ComboBox", b[7]);
    showValue("Tafel1Edit", link2 ? b[6] : b[35]);
    showValue("Tafel2Edit", b[6]);
    showValue("Tafel1AlphaEdit", link3 ? b[33] : b[36]);
    showValue("Tafel2AlphaEdit", b[33]);

    showValue("KomplexEdit", b[8]);
    showValue("KomplexAlphaEdit", b[9]);
    showValue("ArchSexComboBox", b[10]);
    showValue("AnthSexComboBox", b[11]);
    showValue("AlterComboBox", b[12]);

    // Only the displayed figure number is padded here; slot 13 itself is left unchanged.
    // FillMaskControls, by contrast, writes the padded value back into the buffer.
    showValue("Abb1Edit", PadWithZeros(b[13], 2));
    showValue("Abb1AlphaEdit", b[14]);
    showValue("bisComboBox", b[15]);
    showValue("Abb2Edit", b[16]);
    showValue("Abb2AlphaEdit", b[17]);

    // Outside EntryMode 1 the count shows "1". The comment is cleared unless ReplaceImageMode is
    // on, in which case it keeps its current text.
    showValue("AnzahlEdit", EntryMode == 1 ? b[18] : QStringLiteral("1"));
    if (EntryMode == 1)
        showValue("KommentarEdit", b[19]);
    else if (!ReplaceImageMode)
        showValue("KommentarEdit", QString());

    showValue("HauptTypComboBox", b[20]);
    showValue("UnterTypComboBox", b[21]);
    showValue("MaterialComboBox", b[22]);
    FillTypeLists();

    showValue("ZitatEdit", b[23]);
    showValue("BearbeiterEdit", b[24]);
    for (int slot : {26, 27, 30, 31})
        controls["RecordEdit"].text = b[std::size_t(slot)];
    showValue("Alter1Edit", b[28]);
    showValue("Alter2Edit", b[29]);
    showValue("ChargeEdit", b[32]);
    showValue("SiteTypeComboBox", b[34]);

    // Sex and age are enabled only for the three site types IDS_32, IDS_33 and IDS_34. Any other
    // site type clears those five value controls.
    const QString& siteType = b[34];
    SetSexAgeEnabled(siteType == texts.text("IDS_32") || siteType == texts.text("IDS_33") ||
                     siteType == texts.text("IDS_34"));

    controls["LandComboBox"].text = b[49];
    controls["ThesaurusEdit"].text = store_.refs.ThesaurusName;
    store_.records.ChangeFlags[1] = false;
    // A record that has just been shown counts as unchanged, so saving stays off until something
    // is edited.
    SetSaveEnabled(false);
}

// The current record is copied into the buffer first, because PutAllToMask reads only the buffer.
// The method always returns true.
bool TMask::ShowActualDataSet() {
    store_.CopyDataSetToMaskBuffer();
    PutAllToMask();
    return true;
}

// The three lists cascade. Main types come from the whole table, subtypes from the rows with the
// shown main type, and materials from the rows matching both. An empty subtype outside search mode
// defaults to column 1 of the first FrequencyTable[0] row, which is not checked against the main
// type.
void TMask::FillTypeLists() {
    const ThesaurusTables* t = thesaurus();
    if (!t) return;
    MaskControl& mainList = controls["HauptTypComboBox"];
    MaskControl& subList = controls["UnterTypComboBox"];
    MaskControl& materialList = controls["MaterialComboBox"];

    mainList.items.clear();
    QString before;
    bool first = true;
    for (const TypologyEntry& e : t->TypologyTable)
        appendChanged(mainList.items, e.mainType, before, first);
    if (mainList.text.isEmpty() && !SearchMode && !t->TypologyTable.isEmpty())
        mainList.text = t->TypologyTable.first().mainType;

    subList.items.clear();
    first = true;
    for (const TypologyEntry& e : t->TypologyTable)
        if (e.mainType == mainList.text) appendChanged(subList.items, e.subType, before, first);
    if (subList.text.isEmpty() && !SearchMode && !t->FrequencyTable[0].isEmpty())
        subList.text = t->FrequencyTable[0].first()[1];

    materialList.items.clear();
    first = true;
    for (const TypologyEntry& e : t->TypologyTable)
        if (e.mainType == mainList.text && e.subType == subList.text)
            appendChanged(materialList.items, e.material, before, first);

    // A found sex overwrites both sex slots and both sex controls, replacing whatever the record
    // held.
    if (SexFromObject && !t->ArchSexRows.isEmpty()) {
        QString sex;
        store_.refs.LookupArchSex(mainList.text, subList.text, sex);
        if (!sex.isEmpty()) {
            buffer()[10] = sex;
            buffer()[11] = sex;
            controls["ArchSexComboBox"].text = sex;
            controls["AnthSexComboBox"].text = sex;
        }
    }
}

// The loop has no break, so every matching row refills the lists and the last matching row decides
// subtype and material. SubTypePicked, by contrast, stops at its first match.
void TMask::MainTypePicked() {
    const ThesaurusTables* t = thesaurus();
    if (!t) return;
    const QString mainType = controls.text("HauptTypComboBox");
    for (const TextTriple& row : t->FrequencyTable[0])
        if (row[0] == mainType) {
            controls["UnterTypComboBox"].text = row[1];
            controls["MaterialComboBox"].text = row[2];
            FillTypeLists();
        }
}

void TMask::SubTypePicked() {
    const ThesaurusTables* t = thesaurus();
    if (!t) return;
    const QString mainType = controls.text("HauptTypComboBox");
    const QString subType = controls.text("UnterTypComboBox");
    for (const TextTriple& row : t->FrequencyTable[1])
        if (row[0] == mainType && row[1] == subType) {
            controls["MaterialComboBox"].text = row[2];
            FillTypeLists();
            return;
        }
}

// SitesOrder holds 1-based numbers into Sites. Numbers out of range and sites with an empty name
// in column 6 are skipped. The code comes from column 3 of the named site, or else stays as
// CodeEdit holds it. An empty name outside search mode takes the first listed site, and the
// country is always derived from the resulting code.
void TMask::FillSiteList(const QString& siteName) {
    const ReferenceWorkbooks& refs = store_.refs;
    MaskControl& list = controls["FuOComboBox"];
    list.items.clear();
    list.hint = refs.SitesXlsFile.sheetCount() > 0 ? refs.SitesXlsFile.sheet(0).text(0, 0) : QString();
    const Site* firstSite = nullptr;
    const Site* named = nullptr;
    for (int number : refs.SitesOrder) {
        if (number < 1 || number > refs.Sites.size()) continue;
        const Site& site = refs.Sites[number - 1];
        if (site[6].isEmpty()) continue;
        list.items << site[6];
        if (!firstSite) firstSite = &site;
        if (!named && site[6] == siteName) named = &site;
    }
    QString name = siteName;
    QString code = named ? named->at(3) : controls.text("CodeEdit");
    if (name.isEmpty() && !SearchMode && firstSite) {
        name = firstSite->at(6);
        code = firstSite->at(3);
    }
    controls["CodeEdit"].text = code;
    controls["LandComboBox"].text = CountryNameOfCode(code);
    list.text = name;
}

// Unlike PutAllToMask, this fills the item lists and writes defaults back into the buffer, for
// example the age slots and the padded figure number. It sets text without any yellow marking.
void TMask::FillMaskControls() {
    MaskBufferArray& b = buffer();
    ReferenceWorkbooks& refs = store_.refs;
    store_.records.ChangeFlags[1] = true;

    MaskControl& culture = controls["CultureComboBox"];
    culture.items = refs.CultureNames().mid(0, refs.CultureCount);
    culture.text = b[1].isEmpty() && !SearchMode ? texts.text("IDS_99") : b[1];

    // A count mode of 1 checks Tafel, 0 checks Komplex, and any other value checks Normal.
    const int countMode = store_.jobs.CurrentJob.CountMode;
    controls["TafelRadioButton"].checked = countMode == 1;
    controls["KomplexRadioButton"].checked = countMode == 0;
    controls["NormalRadioButton"].checked = countMode != 0 && countMode != 1;

    controls["SexCheckBox"].checked = SexFromObject;
    controls["AlphaModeCheckBox"].checked = AlphaModeOn;

    controls["LfdNrEdit"].text = store_.records.ActualDataSet.Field[fld::LfdNr];
    controls["GesamtEdit"].text = QString::number(store_.xls.RecordCount);

    controls["LandComboBox"].items = refs.CountryNames.mid(0, ReferenceWorkbooks::kMaxCountries);
    setListText("LandComboBox", b[49]);

    const ThesaurusTables* t = thesaurus();
    const QStringList prefixes = t ? t->PrefixTable.mid(0, ReferenceWorkbooks::kMaxPrefixes) : QStringList();
    controls["Prefix1ComboBox"].items = prefixes;
    controls["Prefix2ComboBox"].items = prefixes;
    const bool link1 = controls["VerbundenCheckBox1"].checked;
    const bool link2 = controls["VerbundenCheckBox2"].checked;
    const bool link3 = controls["VerbundenCheckBox3"].checked;
    setListText("Prefix1ComboBox", link1 ? b[7] : b[37]);
    setListText("Prefix2ComboBox", b[7]);
    controls["Tafel1Edit"].text = link2 ? b[6] : b[35];
    controls["Tafel2Edit"].text = b[6];
    controls["Tafel1AlphaEdit"].text = link3 ? b[33] : b[36];
    controls["Tafel2AlphaEdit"].text = b[33];

    controls["KomplexEdit"].text = b[8];
    controls["KomplexAlphaEdit"].text = b[9];
    controls["ArchSexComboBox"].items =
        t ? t->ArchSexTable.mid(0, ReferenceWorkbooks::kMaxSexValues) : QStringList();
    controls["AnthSexComboBox"].items =
        t ? t->AnthSexTable.mid(0, ReferenceWorkbooks::kMaxSexValues) : QStringList();
    setListText("ArchSexComboBox", b[10]);
    setListText("AnthSexComboBox", b[11]);

    controls["AlterComboBox"].items = refs.AgeGroups.mid(0, ReferenceWorkbooks::kMaxAgeGroups);
    // When both the group and the from-age are empty outside search mode, the first age group and
    // its bounds are taken. When only the group is missing, FindAgeGroup derives it from the two
    // ages, and the group stays empty if no group is found.
    if (b[12].isEmpty() && b[28].isEmpty() && !SearchMode && refs.AgeGroupCount > 0 &&
        !refs.AgeGroups.isEmpty()) {
        b[12] = refs.AgeGroups.value(0);
        b[28] = refs.AgeFrom.value(0);
        b[29] = refs.AgeTo.value(0);
    } else if (b[12].isEmpty() && !b[28].isEmpty()) {
        QString group;
        if (refs.FindAgeGroup(b[28], b[29], group)) b[12] = group;
    }
    controls["AlterComboBox"].text = b[12];
    controls["Alter1Edit"].text = b[28];
    controls["Alter2Edit"].text = b[29];

    b[13] = PadWithZeros(b[13], 2);
    controls["Abb1Edit"].text = b[13];
    controls["Abb1AlphaEdit"].text = b[14];
    controls["bisComboBox"].items = QStringList{QString(), QStringLiteral(","), QStringLiteral("-")};
    controls["bisComboBox"].text = b[15];
    controls["Abb2Edit"].text = b[16];
    controls["Abb2AlphaEdit"].text = b[17];
    controls["AnzahlEdit"].text = b[18];
    controls["KommentarEdit"].text = b[19];

    controls["HauptTypComboBox"].text = b[20];
    controls["UnterTypComboBox"].text = b[21];
    controls["MaterialComboBox"].text = b[22];
    FillTypeLists();
    controls["ZitatEdit"].text = b[23];
    controls["BearbeiterEdit"].text = b[24];
    controls["ChargeEdit"].text = b[32];

    controls["SiteTypeComboBox"].items =
        t ? t->SiteTypeTable.mid(0, ReferenceWorkbooks::kMaxPrefixes) : QStringList();
    setListText("SiteTypeComboBox", b[34]);
    controls["RecordEdit"].text = b[26];

    store_.records.ChangeFlags[1] = false;
    controls["ThesaurusEdit"].text = refs.ThesaurusName;
    // Edit mode can be chosen only when the workbook holds at least one record.
    controls["EditRadioButton"].enabled = store_.xls.RecordCount > 0;
}

void TMask::SetSaveEnabled(bool on) {
    SaveEnabled = on;
    controls["SaveButton"].enabled = on;
}

void TMask::SetSexAgeEnabled(bool on) {
    for (const QString& name : kSexAgeControls)
        controls[name].enabled = on;
    if (!on)
        for (const char* name :
             {"ArchSexComboBox", "AnthSexComboBox", "AlterComboBox", "Alter1Edit", "Alter2Edit"})
            controls[QString::fromLatin1(name)].text.clear();
}

// EntryMode follows this switch: 1 when navigation is on, 0 when it is off. EntryMode 1 is also
// what enables colouring in showValue.
void TMask::SetNavigationEnabled(bool on) {
    for (const QString& name : kNavigationControls)
        controls[name].enabled = on;
    controls["Move2QuillanorButton1"].enabled = true;
    EntryMode = on ? 1 : 0;
}

// The order matters here. SetNavigationEnabled runs first and sets SuchButton to the opposite of
// on, and the line below sets it back. SaveButton is switched directly, leaving SaveEnabled
// untouched.
void TMask::SetSearchMode(bool on) {
    SetNavigationEnabled(!on);
    controls["SaveButton"].enabled = !on;
    controls["ExitButton"].enabled = !on;
    controls["SuchButton"].enabled = on;
    for (const char* name : {"Prefix1ComboBox", "Prefix2ComboBox", "ArchSexComboBox", "AnthSexComboBox",
                             "AlterComboBox", "KommentarEdit", "Alter1Edit", "Alter2Edit"})
        controls[QString::fromLatin1(name)].enabled = !on;
    SearchMode = on;
}
