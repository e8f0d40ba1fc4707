// The entry mask's core (TMask without its window): the mask buffer and its controls, the field
// checks, image naming and moves, numbering, the Save dispatch and the field handlers.
//
// How the window drives it: every control is bound to controls[name] (its object name). Before a
// handler runs, the window copies the widgets' texts, check states and list picks into controls;
// after it, the window shows controls again (texts, colours, enabled, visible, checked, items).
// A control's exit handler runs when the control loses focus, and CommitControl(name) runs it for
// the control being edited before any button acts on the record (Qt sends no focus-out to a field
// when a button is clicked with the keyboard or by a shortcut). The busy cursor around a handler
// is the window's. On a close of the window by any means the window calls FormClose.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/dialogs/messages.h"
#include "quillanorentry/mask/imagefolders.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/mask/maskcontrols.h"
#include "quillanorentry/mask/masktexts.h"
#include "quillanorentry/mask/orphans.h"
#include "quillanorentry/store/jobstore.h"

class AdminTools;
class TMask;

// The answer of the existing-image dialog ("Image already Exists?").
enum class ExistingImageAnswer : std::uint8_t { Cancel = 0, Replace = 1, Increment = 2 };

// The existing-image dialog TImageAlreadyExists: the window implements it.
class ExistingImageDialog {
public:
    virtual ~ExistingImageDialog() = default;
    // Shows the dialog modally over the image at existingImage with the caption given; a dialog
    // closed without a button answers Cancel.
    virtual ExistingImageAnswer AskImageAlreadyExists(const QString& caption,
                                                      const QString& existingImage) = 0;
};

// The clipboard's text as the mask's pop-up menu uses it.
class MaskClipboard {
public:
    virtual ~MaskClipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The system clipboard (Qt Gui's; a QGuiApplication must exist).
class SystemClipboard : public MaskClipboard {
public:
    QString text() const override;
    void setText(const QString& text) override;
};

// What the input-mode save asks of the mask's windows: the waiting images (the list of images in
// the temporary folder and its views) and the existing-image dialog. The mask window implements
// it; tests give a fake.
class InputSaveHooks {
public:
    virtual ~InputSaveHooks() = default;
    // TMask.UpdateTemp: refreshes the list of waiting images; their full paths, the one the mask
    // shows first.
    virtual QStringList UpdateTemp() = 0;
    virtual void ClearImageViews() = 0;
    virtual void LoadTempImages() = 0;
    // Shows the existing-image dialog modally over the image at existingImage, with the caption
    // given; a dialog closed without a button answers Cancel.
    virtual ExistingImageAnswer AskImageAlreadyExists(const QString& caption,
                                                      const QString& existingImage) = 0;
};

// The mask's image views as the waiting images use them: the mask window implements it, tests
// give a fake.
class MaskImageViews {
public:
    virtual ~MaskImageViews() = default;
    virtual void ShowMaskImage(const QString& path) = 0;
    virtual void ShowObjectLabel(const QString& path) = 0;
    virtual void ShowComplexLabel(const QString& path) = 0;
    // TMask.ClearImageViews: the mask's view on white, all three emptied.
    virtual void ClearImageViews() = 0;
};

// The program's InputSaveHooks: the waiting images through TMask::UpdateTemp and
// TMask::LoadTempImagesIntoMask on the window's views, and the window's existing-image dialog.
// The window makes one and passes it to the Save dispatch and the handlers that save.
class MaskSaveHooks : public InputSaveHooks {
public:
    MaskSaveHooks(TMask& mask, MaskImageViews& views, ExistingImageDialog& dialog)
        : mask_(mask), views_(views), dialog_(dialog) {}
    QStringList UpdateTemp() override;
    void ClearImageViews() override;
    void LoadTempImages() override;
    ExistingImageAnswer AskImageAlreadyExists(const QString& caption, const QString& existingImage) override;

private:
    TMask& mask_;
    MaskImageViews& views_;
    ExistingImageDialog& dialog_;
};

// What the mask's image tools ask of the windows around it: the image analyzer, the image
// editor, the open-image dialog and the refresh of the waiting images. The mask window
// implements it.
class AnalyzerHooks {
public:
    virtual ~AnalyzerHooks() = default;
    // Opens a scan (or a record's image) in the image analyzer; false when it could not be opened.
    virtual bool OpenScanInAnalyzer(const QString& scan) = 0;
    // Opens an image in the image editor and returns when the editor is closed.
    virtual void EditImageFile(const QString& image) = 0;
    // The open-image dialog in folder; the file chosen, empty when the user cancelled.
    virtual QString ChooseImageFile(const QString& folder, const QString& title) = 0;
    virtual void LoadTempImages() = 0;
};

// The entry mask's logic. It owns the state of the mask's controls; the mask window binds its
// widgets to that state and forwards the user's actions. The shell owns the one mask of the run;
// the job store, the message layer and the texts must outlive it.
class TMask : public MaskHooks {
public:
    TMask(JobStore& store, dialogs::Messages& messages, MaskTexts texts = MaskTexts::english());
    TMask(const TMask&) = delete;
    TMask& operator=(const TMask&) = delete;

    MaskControls controls;
    MaskTexts texts;

    int EntryMode = 0; // 0 input mode, 1 edit mode
    bool SearchMode = false;
    bool SaveEnabled = false;
    bool ReplaceImageMode = false;
    bool AlphaModeOn = false;
    bool SexFromObject = false;  // a picked main type or subtype also sets both sex fields
    bool NewSiteEntered = false; // the site box holds a site that is not in the list

    // --- The window as a whole ---
    // The creation steps: the flags, mask slot 1 from ProjectName, the program folders, the
    // culture and field mappings, ages, countries, the sites with the site list, every thesaurus
    // with its frequencies, the current culture, the bookmark and SearchField from lastSearch.
    // False when a culture of the mappings cannot be looked up and the user confirmed that the
    // program ends.
    bool FormCreate();
    // Before each show: the image tools disabled, the label views (controls "ObjectLabelImageEnView",
    // "ComplexLabelImageEnView", "ObjectLabel", "ComplexLabel") visible only in work mode
    // Automatic, the link check boxes from the current job.
    void FormShow();
    // Every close of the window (Exit or the close box): a workbook changed since its last save
    // (a save that failed) and a changed sites workbook are saved, and the result
    // becomes 102. The bookmark is written by Exit alone. False when something could not be saved.
    bool FormClose();
    // The main window's start of a mode: ImageDeleted, SearchMode, MaskUnchanged and CutMode
    // cleared, the image views emptied on white.
    void ClearModeFlags(MaskImageViews& views);
    // Leaving the culture box: a text that differs from slot 1 enables Save and changes the culture.
    void CultureComboBoxExit();
    // Switches the mask to the culture of the culture box: ProjectName, a changed sites workbook
    // saved, folders, culture looked up or added, type lists refilled for the new thesaurus.
    void CultureChange();
    // A record put into the controls brought another culture than slot 1.
    void CultureChangeFromFile();

    // --- Mask buffer and record transfer ---
    void GetAllFromMask();
    void PutAllToMask();
    bool ShowActualDataSet();
    void FillMaskControls();
    void SetSaveEnabled(bool on);
    void SetSexAgeEnabled(bool on);
    void SetNavigationEnabled(bool on);
    void SetSearchMode(bool on);
    QString CountryNameOfCode(const QString& code) const;
    // The code of the country of that name (countries table); empty when none has it.
    QString CountryCodeOfName(const QString& name) const;
    void SetCultureText(const QString& text);
    // Refills the subtype and material lists for the chosen main type and subtype (the type
    // cascade); with the sex-from-object flag it also takes the type's archaeological sex.
    void FillTypeLists();
    // The user picked a main type or a subtype: the frequencies workbook supplies the rest.
    void MainTypePicked();
    void SubTypePicked();
    // Fills the site list and shows the site of that name with its code and country.
    void FillSiteList(const QString& siteName);

    // --- Field checks ---
    // The number of figures that the last figure-range check found in its range.
    int FigureCount = 0;
    // Checks ActualDataSet's fields 1 to 89 (number, length, required, file-name characters),
    // reporting the first faulty field; when all pass, tidies the blanks of every field.
    bool CheckValues();
    // Reports a backwards figure range (false) and sets FigureCount; may set the range sign to ",".
    bool CheckFigureRange(const QString& first, const QString& firstLetter, const QString& last,
                          const QString& lastLetter, QString& rangeSign);

    // --- Image naming, lookup and moves ---
    QString ImageDir;  // folder of the image last looked up (with a trailing separator)
    QString ImageFile; // its file name
    QString TargetDir; // target of the image being saved
    QString TargetFileName;
    QString ShownImagePath; // the image the mask shows (the placeholder when none was found)
    // Where ShowRecordImage shows the record's image; the mask window sets it (none: not shown).
    MaskImageViews* RecordImageViews = nullptr;
    QString StatusImagePath; // the path the status bar names
    bool RecordImageFound = false;
    bool EditImageGroupEnabled = false;
    // Status bar texts by (bar, panel), as the store and the mask put them.
    std::map<std::pair<int, int>, QString> StatusTexts;

    // Builds by the stored picture-name mode; a stored mode 5 becomes 3 first (and stays 3). The
    // name is final: the one that is checked and the one that is written. False (nothing to
    // write there) when the name would leave its base folder or cannot be a file name (control
    // characters, too long); ImageNameProblem then says why.
    bool BuildTargetName(QString& folder, QString& file, const DATASET& rec);
    // Builds by the stored mode 0 to 4; mode 5 builds nothing. False as BuildTargetName.
    bool BuildNameByCurrentMode(const DATASET& rec, QString& folder, QString& file);
    // The same for the mode given (0 to 4; any other builds nothing), the one checked builder.
    bool BuildNameForMode(std::uint8_t mode, const DATASET& rec, QString& folder, QString& file);
    QString ImageNameProblem; // why the last name built could not be used; empty when it could
    // Whether an image of that name lies in folder under any extension the lookup tries.
    static bool ImageNameTaken(const QString& folder, const QString& file);
    static bool FindImageFile(QString& folder, QString& file);
    static bool ImageExistsInDir(QString& folder, QString& file);
    // Tries the layouts 0, 1, 3, 4, 2; stores the mode of the first hit (5 when none).
    bool FindImageOfDataSet(const DATASET& rec, QString& folder, QString& file);
    bool FindFlatAdminImage(const DATASET& rec, QString& folder, QString& file);
    // While a walk over many records runs (from Begin to End), the lookups above answer from one
    // listing of each image folder. For a walk that acts on the images found, an image reported
    // found is there when the lookup returns (checkFound); for one that acts on the records whose
    // images are missing, a missing image was looked for in the folders themselves
    // (checkMissing). The mask's copies, moves and deletions, and ForgetListedImage (a file named
    // so, or with the other extension, changed in folder), make the lookups ask the folders for
    // the names they change.
    void BeginImageListings(bool checkFound, bool checkMissing);
    void EndImageListings();
    void ForgetListedImage(const QString& folder, const QString& file);
    static bool CheckFileExists(const QString& path);
    // Finds the current record's image (or the placeholder) and names it in the status bar.
    bool ShowRecordImage();
    void ToggleEditImageGroup(bool on);

    // Checked copies and moves: true only when the operation was done and succeeded.
    bool CheckAndCopy(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                      const QString& dstDir);
    bool CheckAndMove(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                      const QString& dstDir);
    bool CheckAndCopy2(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                       const QString& dstDir);
    bool CheckAndReplace(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                         const QString& dstDir);
    bool MoveImageIfNew(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                        const QString& dstDir);
    bool MoveImageReplacing(const QString& srcFile, const QString& dstFile, const QString& srcDir,
                            const QString& dstDir);
    bool DeleteImage(const QString& file, const QString& folder);
    bool MoveRecordImageToFlat();
    bool CopyRecordImageToQuillanor();
    bool DeleteRecordImage();

    // --- Field handlers (each after the window has copied its widgets into controls) ---
    // Runs the exit handler of the named control (CommitControl before a button acts); false for
    // a control without one.
    bool CommitControl(const QString& name);
    void ArchSexComboBoxExit();
    void AnthSexComboBoxExit();
    void RegionComboBoxExit();
    void ZitatEditChange();
    void BearbeiterEditChange();
    void KommentarEditChange();
    void MaterialComboBoxChange();
    void AnzahlEditChange();
    void ChargeEditChange();
    void HauptTypComboBoxChange();
    void UnterTypComboBoxChange();
    void SiteTypeComboBoxExit();
    void LandComboBoxExit();
    void FuOComboBoxExit();
    void AlterComboBoxExit();
    void Alter1EditExit();
    void Alter2EditExit();
    void KomplexEditExit();
    void KomplexAlphaEditExit();
    void Prefix1ComboBoxExit();
    void Prefix2ComboBoxExit();
    void Tafel1EditExit();
    void Tafel2EditExit();
    void Tafel2AlphaEditExit();
    void Abb1EditExit();
    void Abb1AlphaEditExit(); // on change and on exit
    void bisComboBoxExit();
    void Abb2EditExit();
    void Abb2AlphaEditExit(); // on change and on exit
    // (Tafel1AlphaEdit's exit and the key-down handlers of ZitatEdit and KomplexAlphaEdit have
    // no effect; the window binds nothing to them.)

    // The numeric filter: a text that converts as a whole to a number (sign, decimal point,
    // exponent) stays; otherwise every character that is not a digit goes.
    static QString RemoveNonNumericChars(const QString& text);
    // On every change of their edits.
    void KomplexPreventCharInNumericalOnChange();
    void ChargePreventCharInNumericalOnChange();
    void TafelPreventCharInNumericalOnChange(); // both plate-number edits
    void Alter1PreventCharInNumericalOnChange();
    void Alter2PreventCharInNumericalOnChange();
    void Abb1PreventCharInNumericalOnChange();
    void Abb2PreventCharInNumericalOnChange();
    void AnzahlPreventCharInNumericalOnChange();
    // On change of bisComboBox: only a first "," or "-" stays; then bisComboBoxExit.
    void BisPreventNonBisCharOnChange();

    // Spin and "+1" buttons.
    void TafelNumSpinButton1DownClick();
    void TafelNumSpinButton1UpClick();
    void TafelAlphaSpinButton1DownClick();
    void TafelAlphaSpinButton1UpClick();
    void TafelNumSpinButton2DownClick();
    void TafelNumSpinButton2UpClick();
    void TafelAlphaSpinButton2DownClick();
    void TafelAlphaSpinButton2UpClick();
    void KomplexNumSpinButton1DownClick();
    void KomplexNumSpinButton1UpClick();
    void KomplexAlphaSpinButton1DownClick();
    void KomplexAlphaSpinButton1UpClick();
    void Abb1SpinButton1DownClick();
    void Abb1SpinButton1UpClick();
    void Abb1AlphaSpinButton1DownClick();
    void Abb1AlphaSpinButton1UpClick();
    void Abb2SpinButton1DownClick();
    void Abb2SpinButton1UpClick();
    void Abb2AlphaSpinButton1DownClick();
    void Abb2AlphaSpinButton1UpClick();
    void IncAbbGesamtClick();
    void IncChargeClick();

    // Count mode, links, letter mode, sex from object.
    void TafelRadioButtonClick();
    void KomplexRadioButtonClick();
    void NormalRadioButtonClick();
    // Each reads its check box's state from controls (the window has put the new state there).
    void VerbundenCheckBox1Click();
    void VerbundenCheckBox2Click();
    void VerbundenCheckBox3Click();
    // Toggle their flag and set the check box to match.
    void AlphaModeCheckBoxClick();
    void SexCheckBoxClick();
    // The figure count of the record's range into the count field.
    void AnzahlButtonClick();
    void CopyFromClipboard1Click(MaskClipboard& clipboard);
    void Copy2Clipboard1Click(MaskClipboard& clipboard);

    // Undo ("Rückgängig"): takes back the record that this run appended last (while its row
    // still holds it as saved), else the workbook's last record, also one of an earlier run: its
    // image goes back into the temporary folder as "Image0001.png" (a ".gif" image converted, so
    // that the list of waiting images takes it), and only then its row is deleted; the record is
    // shown for entering again and the workbook saved. Nothing is taken back (and the user is told
    // why) when the workbook holds no record or the image cannot be put back.
    void UndoClick(InputSaveHooks& hooks);
    // The taking back itself; true when the row was deleted.
    bool TakeBackLastEntry();
    // Record numbers of the rows this run appended, oldest first (kept right when rows are
    // inserted or deleted before them).
    std::vector<std::uint32_t> AppendedThisRun;

    // --- Numbering of figures, plates, complexes and batches ---
    void AutoIncrementFiguresGesamt() override;
    void ResetFirstFigure();
    void IncrementFirstFigure();
    void DecrementFirstFigure();
    void IncrementLastFigure();
    void DecrementLastFigure();
    void FillLastFigureComma();
    void FillLastFigureDash();
    void IncrementFigures1Alpha();
    void ClearFigureRange();
    void AutoIncrementPlate1();
    void AutoDecrementPlate1();
    void AutoIncrementPlateAlpha1();
    void AutoDecrementPlateAlpha1();
    void IncrementImagePlate();
    void DecrementImagePlate();
    void IncrementImagePlateLetter();
    void DecrementImagePlateLetter();
    void IncrementComplex();
    void DecrementComplex();
    void IncrementComplexLetter();
    void DecrementComplexLetter();
    void IncrementCharge();

    // --- What the store asks of the mask ---
    int SitesCount = 0;
    bool FindImageOfDataSet(const DATASET& rec) override;
    void ShowStatusText(int bar, int panel, const QString& text) override;
    void ShowSitesCount(int count) override;
    PlateToOpen GetPlateToOpen() const override;
    void SetPlateToOpen(const PlateToOpen& plate) override;

    // --- Waiting images ---
    QStringList TempImageFiles; // full paths, the first is the one the next Save takes
    QStringList TempImageTimes; // creation time of each, local long-format time text
    int TempImageCount = 0;     // PNG files counted in the temporary folder
    // Counts the PNG files; with none clears the views and disables Save (false). A waiting file
    // whose name is no text and could not be given a readable one is told, once per run.
    bool CountTempImages(int& count, MaskImageViews& views);
    // Builds the list (at most count + 1 entries); with word "Normal" an empty list is reported.
    bool ListTempImages(int& count, const QString& word);
    bool UpdateTemp(MaskImageViews& views);
    // Shows a waiting image, with its label companions in work mode Automatic.
    void ShowTempImage(const QString& path, MaskImageViews& views);
    bool LoadTempImagesIntoMask(MaskImageViews& views);
    // "Clear Temp": deletes the waiting images and their companions; false (and the files named)
    // when a file stayed.
    bool ClearTempButton1Click(MaskImageViews& views);

    // --- Edit mode, sort orders and navigation ---
    std::uint32_t BookmarkPosition = 0; // read from the job's bookmark file
    std::uint32_t ReplacePosition = 0;
    void EditRadioButtonClick();
    // Reads the bookmarked record (by record number) or the first of the order.
    void GetActualDataSet();
    void ZitatButtonClick();
    void BearbeiterButtonClick();
    void KomplexButtonClick();
    void DateTimeButtonClick();
    void FirstButtonClick();
    void BackButtonClick();
    void ForeButtonClick();
    void LastButtonClick();
    void GoNextItemClick();
    void GoLastItemClick();
    void GoNextSubItemClick();
    void GoLastSubItemClick();
    // The next (previous) record of the order whose image no picture-name mode finds.
    void GoNextErrorClick1();
    void GoLastErrorClick1();
    // Reads the record whose number RecordEdit holds, kept between 1 and RecordCount.
    void GotoButtonClick();
    void RecordEditChange(const QString& text);
    void CloneButtonClick(MaskImageViews& views);
    // Gives the shown record the first waiting image (through the input-mode switch and the Save
    // dispatch); with none waiting, opens the plate's scan in the analyzer (asking for one until
    // a scan is found or the user cancels) so that the user cuts the image first. True when the
    // record got a new image.
    bool ReplaceImageClick(AnalyzerHooks& analyzer, InputSaveHooks& hooks);
    // Deletes the shown record's row, saves the workbook and only then deletes its image (never
    // the error image "Fehler.gif"), and goes through the Save dispatch. A row that cannot be
    // deleted, or whose deletion cannot be saved, stays with its image (the workbook in memory as
    // it was).
    void DelButtonClick(InputSaveHooks& hooks);
    // Stores SearchField as lastSearch and moves to the next record of the order (after the
    // shown one, from the start again after the last) that holds the text in one of its fields,
    // without regard to case; false when none does.
    bool SuchButtonClick();
    void CheckMoveButtons();

    // --- Edit-mode saves, image replacement, insertion and cutting ---
    bool CutMode = false; // set by the cut button; the input-mode button then does nothing
    // Moves the shown record's image to the name of the corrected record (the row is rewritten
    // where the image moved or kept its name); true when record and image agree afterwards.
    bool SaveEditedRecord();
    // Puts the first waiting image in place of the record's image; true when it was put there.
    bool ReplaceRecordImage();
    // Inserts the mask's record after WritePosition with the first waiting image; true when a
    // row was inserted.
    bool InsertClonedRecord();
    void InsertImageFromPlateClick(AnalyzerHooks& hooks);
    void SeparateImageClick(AnalyzerHooks& hooks);
    // Splits a scan's name (folder and extension left out): first character, three plate
    // characters, the rest (up to 100 characters).
    static void AnalyzeScanName(const QString& name, QString& prefix, QString& plate, QString& letter);
    // The scans of the plate to open: with its letter, then without.
    QStringList PlateScanCandidates() const;

    // --- Scans, images, exit and bookmark ---
    QString ChosenScanPath, ChosenScanName; // the scan last chosen with the scans-folder dialog
    QString BrowsePath;                     // the folder last opened in the image browser
    QString SymbolDir, SymbolExt;           // the symbol image last chosen
    // The plate's scan with its letter, without it, then with ".tiff", ".jpg" and ".png".
    QStringList OpenScanCandidates() const;
    // Opens the first scan candidate that exists in the analyzer, or one the user picks; false
    // when nothing was opened.
    bool OpenScanClick(AnalyzerHooks& hooks);
    // The user picks a scan; its folder and extension become the current job's (stored at once).
    bool BrowseForScansDirectory(AnalyzerHooks& hooks);
    // The record's image folder in the current layout (mode 5: FlatEntry), cut back to the
    // deepest folder that exists; it becomes BrowsePath.
    QString BrowseKomplexPath();
    // The temporary folder, which becomes BrowsePath.
    QString BrowseTemp1();
    // Opens the shown record's image (edit mode) or the first waiting image (input mode) in the
    // image editor and shows it again afterwards; false when there is no image to edit (a record
    // whose image was not found is told so: the error image is never opened).
    bool EditImageClick(AnalyzerHooks& hooks, MaskImageViews& views);
    // Copies the chosen symbol image into the temporary folder as "Symbol.01.png" (never over an
    // existing one); false when nothing was copied.
    bool btnBrowseForSymbolClick(AnalyzerHooks& hooks);
    // Saves the workbook (and a changed sites workbook), writes the bookmark and closes with 102;
    // false when something could not be saved.
    bool ExitButtonClick();
    QString BookmarkFileName() const;
    bool WriteBookmark();
    void ReadBookmark();

    // --- Orphan-image search (orphans: OrphanSearch) ---
    // What the last orphan search counted.
    using OrphanCounts = OrphanSearch::Counts;
    // Derives every record's expected image name, scans the folders of those images and writes
    // each image that no record expects as a row of the sheet "OrphanImages"; saves the workbook.
    OrphanCounts SearchOrphansClick1();

    // --- Administration tools (edit mode, the administrator; admintools: AdminTools) ---
    // Each works on the whole job workbook, saves it once when it wrote to it (the sort indices
    // are not rebuilt afterwards) and then shows the record that was shown before, read again, so
    // that the mask never holds a record other than the one it shows. False when refused (a
    // workbook open read-only).
    // Told how far a tool has come (records done of total) as it walks the job, and done == total
    // at its end, so that the window can show the progress of a long run.
    std::function<void(std::uint32_t done, std::uint32_t total)> AdminProgress;
    // Marks every record whose image no layout holds ("Error n.f." in column 2, where its image
    // is expected in column 61) after clearing the earlier marks; a stamp in column 61 stays.
    bool DataErrorsClick();
    // Marks with "Error double" every record that equals the one before it in the quote order.
    bool MarkDoublesClick();
    // Lists the missing plates and figures of the quote order in the sheet "OrphanImages".
    bool MissingPlatesAndFiguresClick();
    // Letters the complexes of a plate with several complexes A, B, ... and moves their images
    // to the new names. A record whose image cannot take its new name keeps its letter.
    bool CreateSubplatesClick();
    // Moves every record's image into the FlatAdmin layout (never over an image there).
    bool Move2FlatButton1Click();
    // Copies every record's image into the image database's layout and stamps the record (with
    // OnlyStampCheckBox also those already there); then deletes the FlatAdmin images of the
    // records whose image the database layout holds.
    bool Move2QuillanorButton1Click();

    // The job workbook was opened read-only: nothing may change it.
    bool WorkbookReadOnly() const { return store_.xls.ReadOnly(); }
    // The controls whose handlers change the job workbook or its images; the window disables them
    // while the workbook is open read-only.
    static const QStringList& WorkbookChangingControls();

    // --- The Save dispatch and input mode ---
    // The Save button: the common start, then the clone, input or edit branch. A save that is
    // refused (a failed field check in input mode, a name that cannot be written, a full sheet, a
    // row the workbook refuses) is reported; no exception leaves it. The workbook is saved once
    // per saved record.
    void SaveButtonClick(InputSaveHooks& hooks);
    // The "InputMode" radio button: ends an image replacement or a clone by preparing its save,
    // or switches edit mode to input mode.
    void InputRadioButtonClick(InputSaveHooks& hooks);
    // Input mode's controls: what walks, sorts, searches, clones and administers records is turned
    // off, and what only edit mode shows is hidden, as the input-mode button leaves them. The main
    // window's way into input mode needs it too: the mask may still show what edit mode turned on.
    void HideEditModeControls();
    // "Insert from Temp": a clone save of the mask's record with the first waiting image.
    void InsertImageFromTempClick(InputSaveHooks& hooks);

    bool CloneMode = false;
    bool MaskUnchanged = false;
    bool ImageDeleted = false;
    bool SitesChanged = false;
    int MaskResultCode = 100;
    // The record number (stored order) after which an inserted record goes: in a sorted order the
    // shown record's position is no row of the workbook.
    std::uint32_t WritePosition = 0;
    ExistingImageAnswer ImageAnswer = ExistingImageAnswer::Cancel;
    QString SourceFileName; // the waiting image being saved
    QString SourceDir;

    // Checks the record, moves the first waiting image to its target and appends the record;
    // true when a row was appended. A record whose field check fails writes no row and moves no
    // image: the mask keeps its values (with the characters the check replaced).
    bool CopyAndCheckAll(InputSaveHooks& hooks);
    // The row operations of every save; false when the workbook took no row (a full sheet, a
    // row number outside it). A record that the workbook refuses (a field that is no number)
    // throws ConvertError with the workbook unchanged.
    bool RewriteRecordRow();
    bool AppendRecordRow();
    bool InsertRecordAfter();
    bool DeleteRecordRow();
    // The most records a job workbook holds (its rows below the header).
    static std::uint32_t MaxRecords();

    JobStore& store() { return store_; }
    dialogs::Messages& messages() { return *messages_; }
    void setMessages(dialogs::Messages& messages) { messages_ = &messages; }

private:
    MaskBufferArray& buffer() { return store_.records.MaskBuffer; }
    bool filling() const { return store_.records.ChangeFlags[1]; }
    // Sets a control by the change-highlighting rule.
    void showValue(const QString& control, const QString& value);
    // Sets a list's text to value, or to its first entry when value is empty outside search mode.
    void setListText(const QString& control, const QString& value);
    const ThesaurusTables* thesaurus() const;
    // After a plate or complex step: restarts the figures in input mode when the job counts by it.
    void restartFiguresInCountMode(int countMode);
    void showFigureControls(const QString& first, const QString& firstLetter);
    enum class GroupKey { None, Quote, Worker, Plate, Complex, PlateWhole };
    GroupKey groupKey(bool item, bool forward) const;
    // Walks the order from the shown record to the first record whose key differs.
    void walkGroup(GroupKey key, bool forward);
    void walkToMissingImage(bool forward);
    // Shows position p of the order (kept between 1 and RecordCount).
    void showOrderPosition(std::uint32_t p);
    // The end of every move: buttons, image, controls, result code.
    void finishMove();
    void showSortCaptions(std::uint8_t order, bool byButton);
    void sortButton(std::uint8_t order);
    // Reads record number n (stored order) as the shown record.
    bool readRecordNumber(std::uint32_t n);
    // The creation's flags and disabled image tools.
    void resetCreationFlags();
    // ProjectName, a changed sites workbook saved, the folders, the culture looked up or added.
    void switchCulture(const QString& culture);
    // Edit mode showing a record of another culture: the mask switches to it.
    void switchToRecordCulture();
    // The branches of the Save dispatch.
    void inputSave(InputSaveHooks& hooks);
    void cloneSave(InputSaveHooks& hooks);
    void editSave(InputSaveHooks& hooks);
    // What the last edit save did with the row: rewrote it, leaves it to the dispatch to
    // rewrite, or keeps it as it was (an answered No, a refused name, a failed move).
    enum class EditSaveOutcome { Rewritten, Rewrite, Keep };
    EditSaveOutcome lastEditSave_ = EditSaveOutcome::Keep;
    bool replaced_ = false; // the last replacement put the waiting image in place
    // Saves the workbook; the changed flag is cleared once the file holds it.
    bool saveWorkbook();
    // The name a move of the source (SourceFileName) to TargetFileName really writes.
    QString landedFileName() const;
    void reportNameProblem();
    void reportSheetFull();
    void reportRowRefused();
    // Keeps AppendedThisRun right when record n was inserted (delta 1) or deleted (delta -1).
    void shiftAppended(std::uint32_t n, int delta);
    // The texts of record n's cells but its running number: what an undo finds the entry by.
    QString rowKey(std::uint32_t n) const;
    std::vector<QString> appendedKeys_; // rowKey of each entry of AppendedThisRun
    // What the spin buttons show after their step.
    void plateNumberStepped();
    void plateLetterStepped();
    void complexNumberStepped();
    void complexLetterStepped();
    void lastFigureStepped();
    void stepFigureLetter(int slot, bool up);
    void setCountMode(std::uint8_t mode);
    // The common pattern of an exit handler: a text that differs from its slot enables Save,
    // clears MaskUnchanged and goes into the slot and (field > 0) the record; true when it differed.
    bool storeWhenChanged(const QString& control, int slot, int field);
    // The same without comparing first.
    void storeAlways(const QString& control, int slot, int field);
    // Record fields 40 to 44 := mask slots 13 to 17.
    void figureSlotsToRecord();
    // Mask slots 13 to 17 := record fields 40 to 44 (figures padded to two when not empty), shown.
    void figureRecordToSlots();
    void showFigureSlots();
    enum class MoveOutcome { Moved, NotAttempted, Failed };
    // The checked move of the waiting image to the target, telling a refused move (target there,
    // source gone, same file) from one that failed inside the file operation.
    MoveOutcome moveWaitingImage();
    // The two-text error message with an OK button.
    void reportError(const QString& english, const QString& german);
    // Puts the fields the field check changed (replaced characters, "$") back into their slots
    // and controls; typed is the record before the check.
    void showCheckedValues(const DATASET& typed);
    // The store's checks of rec written over record n (0: a new row); false, told, when it would
    // refuse it.
    bool checkRecordWrite(const DATASET& rec, std::uint32_t n = 0);
    // True (and the reason told, once per show of the mask) while the workbook is open read-only.
    bool refuseReadOnly();
    bool readOnlyTold_ = false;
    QStringList unreadableTold_; // waiting files whose names are no text, told once
    // The names CountTempImages found, for the ListTempImages right after it: a folder of
    // thousands is read once, not twice.
    QStringList countedTempNames_;
    // The end of every administration tool: record number row (kept within the records) shown
    // again at its position in the current order.
    void reshowRecord(std::uint32_t row);
    // The position of record number row in the current order (row itself when unsorted or not
    // found).
    std::uint32_t positionOfRecord(std::uint32_t row) const;
    // The record number of the shown record (stored order), 0 with no records.
    std::uint32_t shownRecordNumber() const;
    // Runs an administration tool: refused while the workbook is read-only; afterwards the sort
    // captions (when the tool sorted the records) and the record shown before, read again.
    // What the tool does with the images it looks up: it moves, copies or deletes those found
    // (actsOnFound), it changes the records whose images are missing (actsOnMissing).
    bool runAdminTool(const std::function<void(AdminTools&)>& tool, bool sorts, bool actsOnFound,
                      bool actsOnMissing);
    // The lookup of rec's image in modes, in their order, with the settings' side effects;
    // listed: by the listings of the folders (a folder that cannot be listed is asked).
    // fromListing: the image found was found in a listing, not asked of the system.
    bool findImageInModes(std::initializer_list<std::uint8_t> modes, const ImageNameParts& parts,
                          QString& folder, QString& file, bool listed, bool* fromListing = nullptr);
    // askWhenMissing: an image the listings lack is looked for in the folders themselves (when the
    // walk acts on missing images).
    bool findImage(std::initializer_list<std::uint8_t> modes, const ImageNameParts& parts, QString& folder,
                   QString& file, bool askWhenMissing = true, bool namesWhenMissing = true);
    // FindImageOfDataSet for the picture-name modes alone, which nothing acts on: a missing image
    // is taken from the listings as they are. The folder and file last looked up stay.
    bool findImageForMode(const DATASET& rec);
    // FindImageOfDataSet and FindFlatAdminImage of the parts of a record's image names.
    bool findImageOfParts(const ImageNameParts& parts, QString& folder, QString& file,
                          bool askWhenMissing = true);
    // namesWhenMissing false: a missing image leaves folder and file as they are (for a walk that
    // never uses them).
    bool findFlatAdminImage(const ImageNameParts& parts, QString& folder, QString& file,
                            bool namesWhenMissing = true);
    // The base folder of mode's layout, as the settings give it.
    const QString& baseOfMode(std::uint8_t mode) const;
    // Whether the listings hold rec's image in mode's layout; held: the name found (".gif", else
    // ".png").
    ImageFolderListings::Answer listedImage(std::uint8_t mode, const ImageNameParts& parts, QString& held);
    bool buildNameForMode(std::uint8_t mode, const ImageNameParts& parts, QString& folder, QString& file);
    // A copy, move or deletion of srcFile to dstFile (a ".png" source keeps ".png").
    void imagesChanged(const QString& srcDir, const QString& srcFile, const QString& dstDir,
                       const QString& dstFile);
    // The tools save the workbook and report their errors as the mask does.
    friend class AdminTools;
    QString tx(const char* key) const { return texts.text(QString::fromLatin1(key)); }

    JobStore& store_;
    dialogs::Messages* messages_;
    std::unique_ptr<ImageFolderListings> listings_; // while a walk over the records runs
    bool checkListedFound_ = true, checkListedMissing_ = true;
};
