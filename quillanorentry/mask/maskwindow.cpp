// The mask window's own steps without the window: creation, showing, closing, the culture change.
#include "platform/cursors/screencursors.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"

namespace {

const char* const kImageTools[] = {"EditImage",           "SeparateImage", "InsertImageFromPlate",
                                   "InsertImageFromTemp", "ReplaceImage",  "DateTimeButton",
                                   "KomplexButton"};

} // namespace

void TMask::resetCreationFlags() {
    CutMode = false;
    ReplaceImageMode = false;
    CloneMode = false;
    for (const char* name : kImageTools)
        controls[QString::fromLatin1(name)].enabled = false;
}

bool TMask::FormCreate() {
    ProgramSettings& s = store_.settings;
    ReferenceWorkbooks& refs = store_.refs;
    // The busy cursor of every window; without its file the platform's wait cursor serves.
    if (!s.RootDir.isEmpty()) {
        QString error;
        cursors::loadScreenCursor(cursors::kBusyCursor,
                                  s.RootDir + files::sep() + QStringLiteral("Cursors") + files::sep() +
                                      QStringLiteral("hourglas.ani"),
                                  error);
    }
    StatusTexts[{3, 0}] = QStringLiteral("ScansDir: ");
    StatusTexts[{3, 1}] = store_.jobs.CurrentJob.ScansDirectory;
    resetCreationFlags();
    buffer()[1] = s.Params.ProjectName;

    s.SetupPaths();
    refs.LoadCultureMappings();
    store_.LoadFieldMappings();
    refs.LoadAgesAndCountries();

    refs.LoadSitesDatabase();
    SitesChanged = false;
    FillSiteList(buffer()[5]);
    QString thesaurus, frequencies, col5;
    int number = 0;
    for (int c = 0; c < refs.CultureCount && c < int(refs.Cultures.size()); ++c) {
        if (refs.FindOrAddCulture(refs.Cultures[c].name, thesaurus, frequencies, number, col5)) continue;
        const dialogs::Button answer =
            dialogs::BilingualMessageDlg(*messages_, s.Params.Language, tx("IDS_101"), tx("IDS_102"),
                                         dialogs::Button::OK, dialogs::MsgType::Error);
        if (answer == dialogs::Button::OK) return false;
    }
    for (int k = 1; k <= refs.ThesaurusCount; ++k) {
        refs.ThesaurusIndex = k;
        refs.ThesaurusName = refs.ThesaurusNames.value(k - 1);
        refs.FrequenciesName = refs.ThesaurusFrequencyNames.value(k - 1);
        refs.LoadThesaurus();
        const QString frequenciesPath = refs.FrequenciesPath(refs.FrequenciesName);
        if (files::existsFile(frequenciesPath)) refs.LoadFrequencies(frequenciesPath);
    }
    if (!s.Params.ProjectName.isEmpty())
        refs.FindOrAddCulture(s.Params.ProjectName, thesaurus, frequencies, refs.CultureNumber, col5);

    AlphaModeOn = false;
    resetCreationFlags();
    ReadBookmark();
    controls["SearchField"].text = s.Params.lastSearch;
    return true;
}

void TMask::FormShow() {
    ToggleEditImageGroup(false);
    const bool automatic = store_.settings.WorkMode == wmAutomatic;
    for (const char* name :
         {"ObjectLabelImageEnView", "ComplexLabelImageEnView", "ObjectLabel", "ComplexLabel"})
        controls[QString::fromLatin1(name)].visible = automatic;
    const JobHistory& job = store_.jobs.CurrentJob;
    // The job may have changed since the last show (a new workbook, another job of the history).
    StatusTexts[{3, 1}] = job.ScansDirectory;
    controls["VerbundenCheckBox1"].checked = job.Verbunden1;
    controls["VerbundenCheckBox2"].checked = job.Verbunden2;
    controls["VerbundenCheckBox3"].checked = job.Verbunden3;
    // Each show tells once why the changing tools are off.
    readOnlyTold_ = false;
    refuseReadOnly();
}

void TMask::ClearModeFlags(MaskImageViews& views) {
    ImageDeleted = false;
    SearchMode = false;
    MaskUnchanged = false;
    CutMode = false;
    NewSiteEntered = false;
    views.ClearImageViews();
}

void TMask::CultureComboBoxExit() {
    if (controls.text("CultureComboBox") == buffer()[1]) return;
    SetSaveEnabled(true);
    MaskUnchanged = false;
    CultureChange();
}

void TMask::switchCulture(const QString& culture) {
    ProgramSettings& s = store_.settings;
    ReferenceWorkbooks& refs = store_.refs;
    s.Params.ProjectName = culture;
    if (SitesChanged) refs.SaveSitesDatabase();
    s.SetupPaths();
    QString thesaurus, frequencies, col5;
    refs.FindOrAddCulture(culture, thesaurus, frequencies, refs.CultureNumber, col5);
    SitesChanged = false;
}

void TMask::CultureChange() {
    const QString culture = controls.text("CultureComboBox");
    switchCulture(culture);
    const DATASET& rec = store_.records.ActualDataSet;
    MaskBufferArray& b = buffer();
    b[20] = rec.Field[fld::Gegenstand];
    b[21] = rec.Field[fld::Typ];
    b[22] = rec.Field[fld::Material];
    controls["HauptTypComboBox"].text = b[20];
    controls["UnterTypComboBox"].text = b[21];
    controls["MaterialComboBox"].text = b[22];
    FillTypeLists();
    b[1] = store_.settings.Params.ProjectName;
    controls["CultureComboBox"].text = b[1];
    controls["ThesaurusEdit"].text = store_.refs.ThesaurusName;
}

void TMask::CultureChangeFromFile() {
    CultureChange();
}

void TMask::switchToRecordCulture() {
    DATASET& rec = store_.records.ActualDataSet;
    const QString culture = rec.Field[fld::Culture];
    if (culture.isEmpty() || culture == store_.settings.Params.ProjectName) return;
    switchCulture(culture);
    FillMaskControls();
    const ThesaurusTables* t = thesaurus();
    if (t && !t->TypologyTable.isEmpty()) {
        const TypologyEntry& e = t->TypologyTable.first();
        rec.Field[fld::Gegenstand] = e.mainType;
        rec.Field[fld::Typ] = e.subType;
        rec.Field[fld::Material] = e.material;
    }
}
