// The configuration dialog (TMyQEConfig): helper program, interface language and options.
#pragma once

#include <array>

#include <QDialog>

#include "quillanorentry/app/configrules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class ProgramSettings;
class ShellServices;
namespace i18n {
class Dispatcher;
}

// "QuillanorEntry Configuration": three tabs over the Config settings. Created once at start,
// after the main window has read the settings; shown modally by the main window. Settings,
// dispatcher and shell services outlive it.
class TMyQEConfig : public QDialog {
    Q_OBJECT
public:
    TMyQEConfig(ProgramSettings& settings, i18n::Dispatcher& languages, ShellServices& shell,
                QWidget* parent = nullptr);

    ConfigRules& rules() { return rules_; }
    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* excelEdit() const { return ExcelEdit_; }
    QPushButton* excelButton() const { return ExcelButton1_; }
    // Language n (1 to 20).
    QRadioButton* languageButton(int n) const { return languageButtons_[std::size_t(n - 1)]; }
    QComboBox* pictureNameList() const { return PictureNameModeComboBox1_; }
    QComboBox* workModeList() const { return WorkModeComboBox1_; }
    QCheckBox* useActiveColorBox() const { return UseActiveColorInMaskCheckBox_; }
    QCheckBox* useColorsBox() const { return UseColorsInMaskCheckBox_; }
    QCheckBox* autoUpdateBox() const { return AutoUpdateCheckBox1_; }
    QCheckBox* autoRotateBox() const { return AutoRotateScaleCheckBox1_; }
    QPushButton* saveButton() const { return SaveConfigurationButton_; }

private:
    QWidget* helpersTab();
    QWidget* languageTab();
    QWidget* optionsTab();
    void tickActiveLanguage();
    void labelTabs();
    void FormCreate();

    ConfigRules rules_;
    i18n::Dispatcher& languages_;
    ShellServices& shell_;
    QTabWidget* tabs_;
    QLineEdit* ExcelEdit_ = nullptr;
    QPushButton* ExcelButton1_ = nullptr;
    std::array<QRadioButton*, 20> languageButtons_{};
    QComboBox* PictureNameModeComboBox1_ = nullptr;
    QComboBox* WorkModeComboBox1_ = nullptr;
    QLabel* pictureNameLabel_ = nullptr;
    QLabel* workModeLabel_ = nullptr;
    QCheckBox* UseActiveColorInMaskCheckBox_ = nullptr;
    QCheckBox* UseColorsInMaskCheckBox_ = nullptr;
    QCheckBox* AutoUpdateCheckBox1_ = nullptr;
    QCheckBox* AutoRotateScaleCheckBox1_ = nullptr;
    QPushButton* SaveConfigurationButton_ = nullptr;
};
