// The entry mask's core (TMask without its window): the mask buffer and its controls, the field
// checks, image naming and moves, numbering and the input-mode save.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include <QString>

#include "platform/dialogs/messages.h"
#include "quillanorentry/mask/maskcontrols.h"
#include "quillanorentry/mask/masktexts.h"
#include "quillanorentry/store/jobstore.h"

// The entry mask's logic. It owns the state of the mask's controls; the mask window binds its
// widgets to that state and forwards the user's actions. The shell owns the one mask of the run;
// the job store, the message layer and the texts must outlive it.
class TMask {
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
    // The two-text error message with an OK button.
    void reportError(const QString& english, const QString& german);
    QString tx(const char* key) const { return texts.text(QString::fromLatin1(key)); }

    JobStore& store_;
    dialogs::Messages* messages_;
};
