// The entry mask's core (TMask without its window): the mask buffer and its controls, the field
// checks, image naming and moves, numbering and the input-mode save.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include <QString>
#include <QStringList>

#include "platform/dialogs/messages.h"
#include "quillanorentry/mask/maskcontrols.h"
#include "quillanorentry/mask/masktexts.h"
#include "quillanorentry/store/jobstore.h"

// The answer of the existing-image dialog ("Image already Exists?").
enum class ExistingImageAnswer : std::uint8_t { Cancel = 0, Replace = 1, Increment = 2 };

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

    // The culture change of the mask window, run when a shown record brings another culture.
    std::function<void()> CultureChange;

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
    QString ShownImagePath;  // the image the mask shows (the placeholder when none was found)
    QString StatusImagePath; // the path the status bar names
    bool RecordImageFound = false;
    bool EditImageGroupEnabled = false;
    // Status bar texts by (bar, panel), as the store and the mask put them.
    std::map<std::pair<int, int>, QString> StatusTexts;

    // Builds by the stored picture-name mode; a stored mode 5 becomes 3 first (and stays 3).
    bool BuildTargetName(QString& folder, QString& file, const DATASET& rec);
    // Builds by the stored mode 0 to 4; mode 5 builds nothing.
    bool BuildNameByCurrentMode(const DATASET& rec, QString& folder, QString& file);
    static bool FindImageFile(QString& folder, QString& file);
    static bool ImageExistsInDir(QString& folder, QString& file);
    // Tries the layouts 0, 1, 3, 4, 2; stores the mode of the first hit (5 when none).
    bool FindImageOfDataSet(const DATASET& rec, QString& folder, QString& file);
    bool FindFlatAdminImage(const DATASET& rec, QString& folder, QString& file);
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
    // Counts the PNG files; with none clears the views and disables Save (false).
    bool CountTempImages(int& count, MaskImageViews& views);
    // Builds the list (at most count + 1 entries); with word "Normal" an empty list is reported.
    bool ListTempImages(int& count, const QString& word);
    bool UpdateTemp(MaskImageViews& views);
    // Shows a waiting image, with its label companions in work mode Automatic.
    void ShowTempImage(const QString& path, MaskImageViews& views);
    bool LoadTempImagesIntoMask(MaskImageViews& views);
    // "Clear Temp": deletes the waiting images and their companions; false when a file stayed.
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
    // Gives the shown record the first waiting image; with none waiting, opens the plate's scan
    // in the analyzer (asking for one until a scan is found or the user cancels) so that the user
    // cuts the image first. True when the record got a new image.
    bool ReplaceImageClick(AnalyzerHooks& hooks, MaskImageViews& views);
    // Deletes the shown record's row and its image (never the error image "Fehler.gif").
    void DelButtonClick();
    void SuchButtonClick();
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
    // image editor and shows it again afterwards; false when there is no image to edit.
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

    // --- Orphan-image search ---
    // What the last orphan search counted.
    struct OrphanCounts {
        int orphans = 0;
        int found = 0;
        int scanned = 0;
    };
    // Derives every record's expected image name, scans the folders of those images and writes
    // each image that no record expects as a row of the sheet "OrphanImages"; saves the workbook.
    OrphanCounts SearchOrphansClick1();

    // --- Save in input mode ---
    bool CloneMode = false;
    bool MaskUnchanged = false;
    bool ImageDeleted = false;
    bool SitesChanged = false;
    int MaskResultCode = 100;
    std::uint32_t WritePosition = 0;
    ExistingImageAnswer ImageAnswer = ExistingImageAnswer::Cancel;
    QString SourceFileName; // the waiting image being saved
    QString SourceDir;

    // The Save button in input mode: collects the record, offers its site to the sites workbook,
    // stores it as the last data set, moves the first waiting image into place and appends the row.
    void SaveInputMode(InputSaveHooks& hooks);
    // Checks the record, moves the first waiting image to its target and appends the record;
    // true when a row was appended.
    bool CopyAndCheckAll(InputSaveHooks& hooks);
    // The row operations of every save. A record that the workbook refuses (a field that is no
    // number) throws ConvertError with the workbook unchanged.
    void RewriteRecordRow();
    void AppendRecordRow();
    void InsertRecordAfter();
    void DeleteRecordRow();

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
    enum class MoveOutcome { Moved, NotAttempted, Failed };
    // The checked move of the waiting image to the target, telling a refused move (target there,
    // source gone, same file) from one that failed inside the file operation.
    MoveOutcome moveWaitingImage();
    // The two-text error message with an OK button.
    void reportError(const QString& english, const QString& german);
    QString tx(const char* key) const { return texts.text(QString::fromLatin1(key)); }

    JobStore& store_;
    dialogs::Messages* messages_;
};
