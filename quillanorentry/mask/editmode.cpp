// Edit mode: the switch into it, the sort-order buttons, the record, group, error and number
// navigation, clone, delete and search.
#include <algorithm>

#include <QFileInfo>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/mask/waitingimages.h"

namespace {

// The five captions showSortCaptions writes: the sorted-by label, then the item walk's forward and
// back captions, then the sub-item walk's forward and back captions.
struct SortCaptions {
    const char* sortedBy;
    const char* nextItem;
    const char* lastItem;
    const char* nextSub;
    const char* lastSub;
};

// The four sort-order buttons; showSortCaptions enables all but the one for the current order, so
// the active order cannot be chosen again.
const char16_t* const kOrderButtons[] = {u"ZitatButton", u"BearbeiterButton", u"KomplexButton",
                                         u"DateTimeButton"};

QString u16(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// Enables the move buttons by the 1-based RecordPosition p against RecordCount n. For example, p=1
// disables First, Back and every backward walk; p=2 keeps Back, which leads to record 1, but
// disables First and the backward walks; p=n-1 disables Last and the forward walks; p=n also
// disables Fore. Any other position enables everything.
void TMask::CheckMoveButtons() {
    const std::uint32_t p = store_.xls.RecordPosition, n = store_.xls.RecordCount;
    bool first = true, back = true, fore = true, last = true, forward = true, backward = true;
    if (p == 1) {
        first = back = backward = false;
    } else if (p == 2) {
        first = backward = false;
    } else if (p + 1 == n) {
        last = forward = false;
    } else if (p == n) {
        fore = last = forward = false;
    }
    controls["FirstButton"].enabled = first;
    controls["BackButton"].enabled = back;
    controls["ForeButton"].enabled = fore;
    controls["LastButton"].enabled = last;
    for (const char* name : {"GoNextItem", "GoNextSubItem", "GoNextError"})
        controls[QString::fromLatin1(name)].enabled = forward;
    for (const char* name : {"GoLastItem", "GoLastSubItem", "GoLastError"})
        controls[QString::fromLatin1(name)].enabled = backward;
}

// Starts from the quote captions with ZitatButton disabled, and each order overrides them.
// byButton picks between two caption sets for date-time and complex order: true comes from
// sortButton, false from entering edit mode. soQuote, soUnsorted and any other value keep the
// quote defaults.
void TMask::showSortCaptions(std::uint8_t order, bool byButton) {
    SortCaptions c{"Zitat", ">Zitat vor", "Zitat zur\u00fcck<", ">Tafel vor", "Tafel zur\u00fcck<"};
    QString disabled = QStringLiteral("ZitatButton");
    switch (order) {
    case soQuoteByComplex:
        c = {"Zitat&Komplex", ">Tafel vor", "Tafel zur\u00fcck<", ">Komplex vor", "Komplex zur\u00fcck<"};
        break;
    case soDateTime:
        disabled = QStringLiteral("DateTimeButton");
        c = byButton ? SortCaptions{"Date&Time", ">Tafel vor", "Tafel zur\u00fcck<", ">Komplex vor",
                                    "Komplex zur\u00fcck<"}
                     : SortCaptions{"Date&Time", ">Tag vor", "Tag zur\u00fcck<", ">Tafel vor",
                                    "Tafel zur\u00fcck<"};
        break;
    case soComplex:
        disabled = QStringLiteral("KomplexButton");
        c = byButton ? SortCaptions{"Komplex", ">Tafel vor", "Tafel zur\u00fcck<", ">Komplex vor",
                                    "Komplex zur\u00fcck<"}
                     : SortCaptions{"Komplex", ">Komplex vor", "Komplex zur\u00fcck<", ">Tafel vor",
                                    "Tafel zur\u00fcck<"};
        break;
    case soWorker:
        disabled = QStringLiteral("BearbeiterButton");
        break;
    default:
        break;
    }
    // Every order button is enabled except the one named in disabled. For soQuoteByComplex and the
    // default case that is still ZitatButton.
    for (const char16_t* b : kOrderButtons) {
        const QString name = QString::fromUtf16(b);
        controls[name].enabled = name != disabled;
    }
    // Worker order takes translated texts after a button press and fixed German texts otherwise;
    // its sub-item captions are the quote defaults, because c is never changed for soWorker.
    if (order == soWorker) {
        controls["SortiertNach"].text = byButton ? tx("IDS_107") : u16("Bearbeiter");
        controls["GoNextItem"].text = byButton ? tx("IDS_108") : u16(">Bearbeiter vor");
        controls["GoLastItem"].text = byButton ? tx("IDS_109") : u16("Bearbeiter zur\u00fcck<");
    } else {
        controls["SortiertNach"].text = u16(c.sortedBy);
        controls["GoNextItem"].text = u16(c.nextItem);
        controls["GoLastItem"].text = u16(c.lastItem);
    }
    // The sub-item captions always come from c, including for soWorker.
    controls["GoNextSubItem"].text = u16(c.nextSub);
    controls["GoLastSubItem"].text = u16(c.lastSub);
}

// Runs after every move: it refreshes the move buttons, image and fields, then marks the newly
// shown record as unedited with result code 100.
void TMask::finishMove() {
    CheckMoveButtons();
    ShowRecordImage();
    ShowActualDataSet();
    MaskResultCode = 100;
    MaskUnchanged = true;
}

// CurrentRow is set first, so a later rewrite targets this row. ShownDataSet keeps the record as
// it was read; SaveEditedRecord looks up the image under those old values. The result is whether
// ReadDataSet found the row.
bool TMask::readRecordNumber(std::uint32_t n) {
    TXLSForm& x = store_.xls;
    x.CurrentRow = n;
    const bool found = x.ReadDataSet(n, 1, store_.records.ActualDataSet);
    store_.records.ShownDataSet = store_.records.ActualDataSet;
    return found;
}

// A bookmark counts only if it is nonzero and within RecordCount. For example, bookmark 7 with 5
// records reads the first record instead.
void TMask::GetActualDataSet() {
    TXLSForm& x = store_.xls;
    if (BookmarkPosition != 0 && BookmarkPosition <= x.RecordCount) {
        x.RecordPosition = BookmarkPosition;
        readRecordNumber(BookmarkPosition);
    } else {
        x.ReadFirstRecord(store_.records.ActualDataSet);
    }
    CheckMoveButtons();
}

// Switches the mask into edit mode: it enables and shows the edit controls, fixes the sort
// captions, loads or keeps the record, and shows it.
void TMask::EditRadioButtonClick() {
    TXLSForm& x = store_.xls;
    SetNavigationEnabled(true);
    for (const char* name : {"EditImage", "SeparateImage", "InsertImageFromPlate", "InsertImageFromTemp",
                             "ReplaceImage", "CloneButton", "SuchButton", "RecordEdit", "GotoButton"})
        controls[QString::fromLatin1(name)].enabled = true;
    for (const char* name :
         {"GoLastError",   "GoNextError",    "SearchOrphans",    "SortGroupBox",  "ZitatButton",
          "KomplexButton", "DateTimeButton", "BearbeiterButton", "SortedByLabel", "SortiertNach",
          "FirstButton",   "BackButton",     "ForeButton",       "LastButton",    "GotoButton",
          "RecordEdit",    "GoNextItem",     "GoLastItem",       "GoNextSubItem", "GoLastSubItem"})
        controls[QString::fromLatin1(name)].visible = true;
    // The configured role (Config "Benutzer"), not the co-worker's name.
    if (!store_.settings.Config.StandardUser) {
        // Only the admin controls are shown here; they are never hidden in this method.
        for (const char* name :
             {"AdministrationGroupBox", "DataErrors", "DeleteDoubles", "MissingFiguresButton1",
              "CreateSubplates", "Move2FlatButton1", "Move2QuillanorButton1", "OnlyStampCheckBox"})
            controls[QString::fromLatin1(name)].visible = true;
        controls["Move2FlatButton1"].enabled = true;
        controls["Move2QuillanorButton1"].enabled = true;
    }
    // The indices are rebuilt before SortOrder[0] is read, so the captions and walks match the
    // rows.
    x.SortAllIndices();
    const std::uint8_t order = x.SortOrder[0];
    showSortCaptions(order, false);
    // An unsorted file disables the group walks and shows "Unsorted". SortOrder[0] becomes soQuote
    // so that later walks and searches have an order, while the local order stays soUnsorted for
    // the check further down.
    if (order == soUnsorted) {
        for (const char* name : {"GoNextItem", "GoLastItem", "GoNextSubItem", "GoLastSubItem"})
            controls[QString::fromLatin1(name)].enabled = false;
        controls["SortiertNach"].text = QStringLiteral("Unsorted");
        x.SortOrder[0] = soQuote;
    }
    controls["SaveButton"].enabled = false;
    SaveEnabled = false;
    // After a replace or a clone the record already in the mask is kept, with Save enabled,
    // instead of being re-read. Only ReplaceImageMode is cleared here; CloneMode stays as it is.
    if (ReplaceImageMode || CloneMode) {
        SaveEnabled = true;
        ReplaceImageMode = false;
    } else {
        GetActualDataSet();
    }
    CheckMoveButtons();
    // CheckMoveButtons has just re-enabled the four group walks through forward/backward, so an
    // unsorted file needs them disabled again.
    if (order == soUnsorted)
        for (const char* name : {"GoNextItem", "GoLastItem", "GoNextSubItem", "GoLastSubItem"})
            controls[QString::fromLatin1(name)].enabled = false;
    ShowActualDataSet();
    ShowRecordImage();
    switchToRecordCulture();
    MaskResultCode = 100;
    MaskUnchanged = true;
}

// Sets the order, shows its button captions and re-sorts the rows. Orders other than the four
// listed, such as soQuoteByComplex, are not re-sorted. GetActualDataSet then moves to the bookmark
// or the first record.
void TMask::sortButton(std::uint8_t order) {
    TXLSForm& x = store_.xls;
    x.SortOrder[0] = order;
    showSortCaptions(order, true);
    switch (order) {
    case soQuote:
        x.SortRowsByQuote();
        break;
    case soWorker:
        x.SortRowsByWorker();
        break;
    case soComplex:
        x.SortRowsByComplex();
        break;
    case soDateTime:
        x.SortRowsByDateTime();
        break;
    default:
        break;
    }
    GetActualDataSet();
    CheckMoveButtons();
    ShowRecordImage();
    ShowActualDataSet();
}

void TMask::ZitatButtonClick() {
    sortButton(soQuote);
}
void TMask::BearbeiterButtonClick() {
    sortButton(soWorker);
}
void TMask::KomplexButtonClick() {
    sortButton(soComplex);
}
void TMask::DateTimeButtonClick() {
    sortButton(soDateTime);
}

// Every move button disables Save, because an unsaved edit of the record being left is dropped.
void TMask::FirstButtonClick() {
    store_.xls.ReadFirstRecord(store_.records.ActualDataSet);
    SaveEnabled = false;
    controls["SaveButton"].enabled = false;
    finishMove();
}
void TMask::BackButtonClick() {
    store_.xls.ReadPreviousRecord(store_.records.ActualDataSet);
    SaveEnabled = false;
    controls["SaveButton"].enabled = false;
    finishMove();
}
void TMask::ForeButtonClick() {
    // The step starts from the current RecordPosition.
    store_.xls.ReadNextRecord(store_.xls.RecordPosition, store_.records.ActualDataSet);
    SaveEnabled = false;
    controls["SaveButton"].enabled = false;
    finishMove();
}
void TMask::LastButtonClick() {
    store_.xls.ReadLastRecord(store_.records.ActualDataSet);
    SaveEnabled = false;
    controls["SaveButton"].enabled = false;
    finishMove();
}

// Picks the field whose change ends a group, from the first sort order, whether this is an item or
// sub-item walk, and the direction. Complex order uses the complex for both kinds of walk.
// Quote-by-complex only walks items forward; everything else there gives None, which just shows
// the current record again.
TMask::GroupKey TMask::groupKey(bool item, bool forward) const {
    switch (store_.xls.SortOrder[0]) {
    case soQuote:
        return item ? GroupKey::Quote : GroupKey::Plate;
    case soWorker:
        return item ? GroupKey::Worker : GroupKey::Plate;
    case soDateTime:
        return item ? GroupKey::PlateWhole : GroupKey::Complex;
    case soComplex:
        return GroupKey::Complex;
    case soQuoteByComplex:
        return item && forward ? GroupKey::Complex : GroupKey::None;
    default:
        return GroupKey::None;
    }
}

namespace {
// Works on a copy, so ComputeDerivedTexts fills KomplexGesamt and TafelGesamt without touching the
// caller's record. Unknown keys give an empty string.
QString keyOf(const DATASET& record, int key) {
    DATASET rec = record;
    ComputeDerivedTexts(rec);
    switch (key) {
    case 1:
        return rec.Field[fld::Zitat];
    case 2:
        return rec.Field[fld::Bearbeiter];
    case 3:
        return rec.Field[fld::Tafel];
    case 4:
        return rec.KomplexGesamt;
    case 5:
        return rec.TafelGesamt;
    default:
        return {};
    }
}
} // namespace

// With no records nothing is read, and RecordPosition is left as it is.
void TMask::showOrderPosition(std::uint32_t p) {
    TXLSForm& x = store_.xls;
    if (x.RecordCount == 0) return;
    // The store's step shows a position through the order's index, the mask buffer and ShownDataSet.
    std::uint32_t before = std::clamp<std::uint32_t>(p, 1, x.RecordCount) - 1;
    x.ReadNextRecord(before, store_.records.ActualDataSet);
    x.RecordPosition = before;
}

// Steps from the current sort position until a record's key differs from the shown one's. For
// example, if positions 3 to 6 share a quote, a forward walk from 3 reads 4, 5 and 6 and stops at
// 7. If no record differs, it lands on the last record going forward or the first going back.
void TMask::walkGroup(GroupKey key, bool forward) {
    TXLSForm& x = store_.xls;
    DATASET& rec = store_.records.ActualDataSet;
    if (key != GroupKey::None && x.RecordCount > 0) {
        const int k = int(key);
        const QString shown = keyOf(rec, k);
        // The clamp keeps a position of 0, or one past the end, inside the records.
        std::uint32_t p = std::clamp<std::uint32_t>(x.RecordPosition, 1, x.RecordCount);
        bool found = false;
        DATASET probe;
        while (forward ? p < x.RecordCount : p > 1) {
            p = forward ? p + 1 : p - 1;
            // Sort positions are turned into rows so that the walk follows the current order
            // rather than the file order.
            x.ReadDataSet(x.GetRowOfSortPosition(p), 1, probe);
            if (keyOf(probe, k) != shown) {
                found = true;
                break;
            }
        }
        x.RecordPosition = found ? p : (forward ? x.RecordCount : 1);
    }
    showOrderPosition(x.RecordPosition);
    finishMove();
}

void TMask::GoNextItemClick() {
    walkGroup(groupKey(true, true), true);
}
void TMask::GoLastItemClick() {
    walkGroup(groupKey(true, false), false);
}
void TMask::GoNextSubItemClick() {
    walkGroup(groupKey(false, true), true);
}
void TMask::GoLastSubItemClick() {
    walkGroup(groupKey(false, false), false);
}

// Uses the same stepping as walkGroup, but stops at the first record whose image
// FindImageOfDataSet cannot find; the error buttons use this.
void TMask::walkToMissingImage(bool forward) {
    TXLSForm& x = store_.xls;
    if (x.RecordCount > 0) {
        std::uint32_t p = std::clamp<std::uint32_t>(x.RecordPosition, 1, x.RecordCount);
        bool found = false;
        DATASET probe;
        while (forward ? p < x.RecordCount : p > 1) {
            p = forward ? p + 1 : p - 1;
            x.ReadDataSet(x.GetRowOfSortPosition(p), 1, probe);
            QString folder, file;
            if (!FindImageOfDataSet(probe, folder, file)) {
                found = true;
                break;
            }
        }
        // With no missing image, the walk ends on the last or first record.
        showOrderPosition(found ? p : (forward ? x.RecordCount : 1));
    }
    finishMove();
}

void TMask::GoNextErrorClick1() {
    walkToMissingImage(true);
}
void TMask::GoLastErrorClick1() {
    walkToMissingImage(false);
}

// Parses the typed number. n stays RecordCount unless the value lies in 0..RecordCount-1. For
// example, with 5 records "3" gives 3, while "5", "9" and "-2" give 5, and "abc" gives 0 and then
// 1.
void TMask::GotoButtonClick() {
    TXLSForm& x = store_.xls;
    bool ok = false;
    qint64 asked = controls.text("RecordEdit").trimmed().toLongLong(&ok);
    if (!ok) asked = 0; // a text that is no number converts to 0
    std::uint32_t n = x.RecordCount;
    if (asked >= 0 && asked < qint64(x.RecordCount)) n = std::uint32_t(asked);
    // Number 0 would read the header row as a record: the first record is read instead.
    if (n == 0 && x.RecordCount > 0) n = 1;
    // The number actually used replaces the typed text in the same buffer slot that
    // RecordEditChange fills.
    buffer()[26] = QString::number(n);
    x.RecordPosition = n;
    CheckMoveButtons();
    // n is 0 only when there are no records; then nothing is read.
    if (n > 0) readRecordNumber(n);
    finishMove();
}

void TMask::RecordEditChange(const QString& text) {
    buffer()[26] = text;
    // Typing a number counts as a change and enables Save.
    controls["SaveButton"].enabled = true;
}

// Prepares a clone of the shown record. It refuses a read-only file, numbers the copy by the
// current position, keeps the original in PreviousDataSet, and shows the first waiting image if
// any were counted and listed.
void TMask::CloneButtonClick(MaskImageViews& views) {
    if (refuseReadOnly()) return;
    DATASET& rec = store_.records.ActualDataSet;
    rec.Field[fld::LfdNr] = QString::number(store_.xls.RecordPosition);
    // "Insert from Temp" puts the clone right after the record it was made from.
    WritePosition = shownRecordNumber();
    store_.records.PreviousDataSet = rec;
    int count = 0;
    // The images are listed only if counting succeeded, and shown only if listing succeeded.
    if (CountTempImages(count, views) && ListTempImages(count, QStringLiteral("Show")))
        ShowTempImage(TempImageFiles.first(), views);
    ShowActualDataSet();
    // Showing a record disables Save; the clone is there to be saved.
    SetSaveEnabled(true);
    MaskUnchanged = false;
    MaskResultCode = 100;
}

// Deletes the shown row, re-sorts and saves. If the save fails, the snapshot and both run lists
// are restored, so row and image stay together. Only after a successful deletion is the shown
// image removed. The record now at the clamped position is then re-read and shown.
void TMask::DelButtonClick(InputSaveHooks& hooks) {
    if (refuseReadOnly()) return;
    TXLSForm& x = store_.xls;
    ImageDeleted = true;
    // The row's removal reaches the file before the image goes: a save that fails takes the
    // removal back, so that row and image stay together.
    TXLSForm::Snapshot before = x.TakeSnapshot();
    // Copies of the run lists, restored together with the snapshot if the save fails.
    const std::vector<std::uint32_t> appended = AppendedThisRun;
    const std::vector<QString> appendedKeys = appendedKeys_;
    bool deleted = DeleteRecordRow();
    if (deleted) {
        // A non-zero CountMode re-sorts by quote; zero re-sorts by quote within complex.
        if (store_.jobs.CurrentJob.CountMode != 0)
            x.SortRowsByQuote();
        else
            x.SortRowsByQuoteByComplex();
        if (!saveWorkbook()) {
            x.RestoreSnapshot(std::move(before));
            AppendedThisRun = appended;
            appendedKeys_ = appendedKeys;
            deleted = false;
        }
    }
    CheckMoveButtons();
    controls["SaveButton"].enabled = false;
    SaveEnabled = false;
    // A row that stays keeps its image; the error image stands in for every missing image and is
    // never deleted.
    if (deleted && !ShownImagePath.isEmpty() && !ShownImagePath.contains(QLatin1String("Fehler.gif")) &&
        files::existsFile(ShownImagePath)) {
        if (const files::Result removed = files::removeFile(ShownImagePath); !removed)
            reportError(QStringLiteral("The record was deleted, but its image stays: ") + removed.message,
                        QStringLiteral("Der Datensatz wurde gel\u00f6scht, sein Bild bleibt: ") +
                            removed.message);
    }
    if (!deleted)
        reportError(
            QStringLiteral("The record could not be deleted; it and its image stay."),
            QStringLiteral("Der Datensatz konnte nicht gel\u00f6scht werden; er und sein Bild bleiben."));
    // After the last record was deleted its number lies beyond the records: the new last is shown.
    if (x.RecordPosition > x.RecordCount) x.RecordPosition = x.RecordCount;
    // With no records left, nothing is read.
    if (x.RecordPosition > 0) readRecordNumber(x.RecordPosition);
    SaveButtonClick(hooks);
    ShowRecordImage();
    ShowActualDataSet();
    MaskResultCode = 100;
    MaskUnchanged = true;
}

// Stores and writes the search text before searching. An empty text or an empty file returns false
// with no message. Otherwise every field of every record is searched once, case-insensitively,
// starting after the current record. The first hit is shown; no hit gives an information message.
bool TMask::SuchButtonClick() {
    TXLSForm& x = store_.xls;
    const QString wanted = controls.text("SearchField");
    store_.settings.Params.lastSearch = wanted;
    store_.settings.WriteLastSearch();
    x.FindItem();
    if (wanted.isEmpty() || x.RecordCount == 0) return false;
    const std::uint32_t n = x.RecordCount;
    const std::uint32_t from = std::clamp<std::uint32_t>(x.RecordPosition, 1, n);
    DATASET probe;
    for (std::uint32_t step = 1; step <= n; ++step) {
        // Wraps around and ends on the current record. For example, with n=5 and from=4 it visits
        // 5, 1, 2, 3, 4.
        const std::uint32_t p = (from - 1 + step) % n + 1;
        // The sort index maps the position to a row when that index is built or the order is
        // beyond soQuoteByComplex; otherwise the position is used as the row.
        const std::uint32_t row = x.IndexBuilt(x.SortOrder[0]) || x.SortOrder[0] > soQuoteByComplex
                                      ? x.GetRowOfSortPosition(p)
                                      : p;
        QString text;
        bool hit = false;
        for (int k = 1; k <= kFieldCount && !hit; ++k) {
            x.CopyFromExcelData(1, text, int(row) + 1, k);
            hit = text.contains(wanted, Qt::CaseInsensitive);
        }
        if (!hit) continue;
        x.RecordPosition = p;
        showOrderPosition(p);
        finishMove();
        return true;
    }
    messages_->show(dialogs::MsgType::Information, QStringLiteral("Not found: ") + wanted, dialogs::Button::OK);
    return false;
}

// Remembers where the replacement goes and switches to entry mode 1. With no PNG waiting in
// TempDir, it looks for the plate scan and opens it in the analyzer, or asks for the scans
// directory and tries again with the chosen name. It then lists the waiting images and saves
// through input mode. It returns replaced_ as it stands after SaveButtonClick; the flag is cleared
// first, so an earlier value is never returned.
bool TMask::ReplaceImageClick(AnalyzerHooks& analyzer, InputSaveHooks& hooks) {
    // Refused before anything moves: the row could not follow the image.
    if (refuseReadOnly()) return false;
    TXLSForm& x = store_.xls;
    ReplaceImageMode = true;
    ReplacePosition = x.RecordPosition;
    WritePosition = shownRecordNumber();
    EntryMode = 1;
    if (CountPngFiles(store_.settings.TempDir) == 0) {
        for (;;) {
            QString found;
            QString lastWithLetter;
            const QStringList named = PlateScanCandidates();
            const QString ext = store_.jobs.CurrentJob.ScansExtension;
            // Both candidate names have the job's extension length cut off, so each extension
            // below can be appended in turn.
            const QString withLetter = named[0].chopped(ext.size()),
                          withoutLetter = named[1].chopped(ext.size());
            for (const QString& e :
                 {ext, QStringLiteral(".tiff"), QStringLiteral(".jpg"), QStringLiteral(".png")}) {
                lastWithLetter = withLetter + e;
                // Only the first existing scan is kept. The job's extension is tried before .tiff,
                // .jpg and .png, and the name with the letter before the one without.
                for (const QString& scan : {withLetter + e, withoutLetter + e})
                    if (found.isEmpty() && files::existsFile(scan)) found = scan;
            }
            if (!found.isEmpty()) {
                analyzer.OpenScanInAnalyzer(found);
                break;
            }
            // The message names the with-letter candidate with the last extension tried, .png.
            messages_->showMessage(QStringLiteral("Scan does not exist:") + lastWithLetter);
            // A cancelled pick ends the search: the record keeps its image.
            if (!BrowseForScansDirectory(analyzer)) return false;
            QString prefix, plate, letter;
            // Splits the chosen scan name by position. For example, "A123b.tif" gives prefix "A",
            // plate "123" and letter "b".
            AnalyzeScanName(ChosenScanName, prefix, plate, letter);
            controls["Prefix1ComboBox"].text = prefix;
            controls["Tafel1Edit"].text = plate;
            controls["Tafel1AlphaEdit"].text = letter;
        }
        // If the analyzer left no PNG in TempDir, the replace ends here with the move buttons
        // refreshed.
        if (CountPngFiles(store_.settings.TempDir) == 0) {
            CheckMoveButtons();
            return false;
        }
    }
    TempImageCount = CountPngFiles(store_.settings.TempDir);
    int count = TempImageCount;
    if (!ListTempImages(count, QStringLiteral("Normal"))) return false;
    InputRadioButtonClick(hooks);
    replaced_ = false;
    SaveButtonClick(hooks);
    return replaced_;
}
