// The entry mask's stand-in and the reference data that the mask's creation loads.
#include "quillanorentry/app/unavailablemask.h"

#include "platform/dialogs/messages.h"
#include "platform/files/files.h"
#include "quillanorentry/store/jobstore.h"

const QString UnavailableEntryMask::kNotAvailableText =
    QStringLiteral("The entry mask is not available yet in this version of QuillanorEntry.");

// The paths are set up before any workbook is loaded. The cultures are checked only after the
// culture mappings and the sites database are in place.
bool LoadMaskReferenceData(JobStore& store) {
    ProgramSettings& s = store.settings;
    ReferenceWorkbooks& refs = store.refs;
    s.SetupPaths();
    refs.LoadCultureMappings();
    store.LoadFieldMappings();
    refs.LoadAgesAndCountries();

    refs.LoadSitesDatabase();
    QString thesaurus, frequencies, col5;
    int number = 0;
    // The loop stops at the smaller of CultureCount and the list's size; with CultureCount 5 and
    // three entries, only c = 0..2 are visited.
    for (int c = 0; c < refs.CultureCount && c < int(refs.Cultures.size()); ++c) {
        const QString name = refs.Cultures[c].name;
        // The same thesaurus, frequencies, number and col5 variables are passed on every pass and
        // again for the project's culture below.
        if (refs.FindOrAddCulture(name, thesaurus, frequencies, number, col5)) continue;
        const MsgDlgButton answer = s.BilingualMessageDlg(
            QStringLiteral("Filename for thesaurus does not exist!!. Press ok to finish program!"),
            QStringLiteral(
                "Dateiname für Thesaurus existiert nicht!!. O.k. betätigen, um programm zu beenden!"),
            mbOK, MsgDlgType::Error);
        // Only OK ends the load with false. Any other answer goes on with the next culture.
        if (answer == mbOK) return false;
    }
    // Thesaurus numbers start at 1 and the name lists at 0, so k = 1 loads ThesaurusNames[0]. A
    // frequencies file that does not exist is skipped without a message.
    for (int k = 1; k <= refs.ThesaurusCount; ++k) {
        refs.ThesaurusIndex = k;
        refs.ThesaurusName = refs.ThesaurusNames[k - 1];
        refs.FrequenciesName = refs.ThesaurusFrequencyNames[k - 1];
        refs.LoadThesaurus();
        const QString frequenciesPath = refs.FrequenciesPath(refs.FrequenciesName);
        if (files::existsFile(frequenciesPath)) refs.LoadFrequencies(frequenciesPath);
    }
    // An empty project name skips this lookup. Its result is not checked, so the load returns true
    // either way.
    if (!s.Params.ProjectName.isEmpty())
        refs.FindOrAddCulture(s.Params.ProjectName, thesaurus, frequencies, refs.CultureNumber, col5);
    return true;
}

UnavailableEntryMask::UnavailableEntryMask(JobStore& store, dialogs::Messages& messages)
    : store_(store), messages_(messages) {}

bool UnavailableEntryMask::FormCreate() {
    return LoadMaskReferenceData(store_);
}

// The notice is followed at once by kLeaveMode, so the caller leaves the mode without any entry.
int UnavailableEntryMask::ShowMaskModal() {
    messages_.show(dialogs::MsgType::Information, kNotAvailableText, dialogs::Button::OK);
    return kLeaveMode;
}

void UnavailableEntryMask::BrowseForScansDirectory() {
    messages_.show(dialogs::MsgType::Information, kNotAvailableText, dialogs::Button::OK);
}
