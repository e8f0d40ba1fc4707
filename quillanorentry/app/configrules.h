// The configuration dialog's rules without widgets: roles, picture-name and work-mode words, the
// option values and when they are written, the language switch.
#pragma once

#include <QString>
#include <QStringList>

class ProgramSettings;
class ShellServices;
namespace i18n {
class Dispatcher;
}

// The state behind TMyQEConfig, on the program's settings. Owned by the dialog; the settings
// and the dispatcher outlive it.
class ConfigRules {
public:
    ConfigRules(ProgramSettings& settings, i18n::Dispatcher& languages);

    // What the dialog shows after its creation.
    struct Shown {
        QString excelProgram;
        bool useActiveColorsInMask = false;
        bool useColorsInMask = false;
        bool autoRotateScale = false;
        bool autoUpdate = false;   // the stored value; AutoUpdate itself is false from now on
        bool modeControls = false; // picture-name and work-mode lists with their labels
        QStringList pictureNameItems;
        QString pictureNameText;
        QStringList workModeItems;
        QString workModeText;
    };
    // The creation: the boxes from the Config values, then the role's modes (a standard user
    // works in FlatEntry and Manual and sees no lists).
    Shown FormCreate();

    // The picture-name list's items, in their order: "New", "Old", "Quillanor", "FlatAdmin", "FlatEntry".
    static QStringList PictureNameItems();
    // The word that the list shows for the current mode; empty for a mode outside 0 to 4.
    QString PictureNameText() const;
    // Leaving the picture-name list: its text's mode becomes PictureNameMode (any other text
    // keeps the mode) and "PictureNameMode" is written.
    void PictureNameModeExit(const QString& text);
    // Leaving the work-mode list: "Automatic" 0, "Manual" 1; any other text keeps it.
    void WorkModeExit(const QString& text);

    // Written at once.
    void SetUseActiveColorsInMask(bool on);
    void SetUseColorsInMask(bool on);
    // Written on Save.
    void SetAutoRotateScale(bool on);
    void SetAutoUpdate(bool on);

    // Save Configuration: the picture-name mode from the list's text, written; then the four
    // options from their boxes, each written.
    void SaveConfiguration(const QString& pictureNameText, bool useActiveColorsInMask, bool useColorsInMask,
                           bool autoRotateScale, bool autoUpdate);

    // A language button (1 to 20): the interface switches for this run only.
    void ChangeLanguage(int language);

    QString ExcelProgram() const;

    // The spreadsheet-program chooser: starts in the folder of ExcelProgrammPath and needs an
    // existing file; a chosen file becomes ExcelProgrammPath and is written. True when one was.
    bool ChooseExcelProgram(ShellServices& shell);

private:
    ProgramSettings& settings_;
    i18n::Dispatcher& languages_;
};
