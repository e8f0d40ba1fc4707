// The configuration dialog's make-up and the binding of its controls to ConfigRules.
#include "quillanorentry/app/myqeconfig.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"

namespace {

// The dispatcher's table for this dialog, used both for its named widgets and for the tab texts
// set by labelTabs.
const QString kConfigTable = QStringLiteral("myqeconfig");

// The buttons' object names; the Arabic one's caption is "ArabicButton" in every language.
const char* const kLanguageButtons[i18n::kLanguageCount] = {
    "EnglishButton", "GermanButton",    "DutchButton",      "SwedishButton",  "NorwegianButton",
    "FrenchButton",  "ItalianButton",   "PortugueseButton", "RomanianButton", "SpanishButton",
    "GreekButton",   "HungarianButton", "FinnishButton",    "RussianButton",  "PolishButton",
    "ChineseButton", "JapaneseButton",  "KoreanButton",     "ArabicButton",   "TurkishButton",
};

// Sets the object name and gives the widget back with its own type, so a control can be made,
// named and stored in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TMyQEConfig::TMyQEConfig(ProgramSettings& settings, i18n::Dispatcher& languages, ShellServices& shell,
                         QWidget* parent)
    : QDialog(parent), rules_(settings, languages), languages_(languages), shell_(shell) {
    setObjectName(QStringLiteral("TMyQEConfig"));
    // Modal, so exec from the main window's Options item blocks until the dialog closes.
    setModal(true);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(helpersTab(), QString());
    tabs_->addTab(languageTab(), QString());
    tabs_->addTab(optionsTab(), QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    resize(520, 360);

    // Registered once all three tabs are built. Tab texts are not named widgets, so labelTabs sets
    // them from keys here and again on every language change.
    languages_.addWindow(this, kConfigTable);
    labelTabs();
    // A language change, whether from this dialog's own buttons or from elsewhere, relabels the
    // tabs and moves the tick.
    connect(&languages_, &i18n::Dispatcher::languageChanged, this, [this] {
        labelTabs();
        tickActiveLanguage();
    });
    tickActiveLanguage();
    // FormCreate comes last, once every control it fills exists.
    FormCreate();
}

void TMyQEConfig::labelTabs() {
    // keys[i] follows the order of addTab in the constructor: 0 is helpers, 1 is language and 2 is
    // options.
    const char* const keys[] = {"HelpersTab", "LanguageTab", "OptionsTab"};
    for (int i = 0; i < 3; ++i)
        tabs_->setTabText(i, languages_.text(kConfigTable, QString::fromLatin1(keys[i])));
}

// The interface's language is the ticked one, however it was chosen (the system's language at the
// start, this tab, a language switched elsewhere).
void TMyQEConfig::tickActiveLanguage() {
    const int n = languages_.language();
    // Language numbers start at 1, and button n - 1 belongs to language n, so 2 ticks
    // GermanButton. Any other number leaves the ticks as they were.
    if (n >= 1 && n <= i18n::kLanguageCount) languageButtons_[std::size_t(n - 1)]->setChecked(true);
}

QWidget* TMyQEConfig::helpersTab() {
    auto* page = new QWidget;
    auto* label = named(new QLabel(page), "ExcelLabel");
    ExcelEdit_ = named(new QLineEdit(page), "ExcelEdit");
    ExcelButton1_ = named(new QPushButton(page), "ExcelButton1");
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(ExcelEdit_, 1);
    row->addWidget(ExcelButton1_);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(ExcelButton1_, &QPushButton::clicked, this, [this] {
        rules_.ChooseExcelProgram(shell_);
        // The edit shows the rules' program as it stands after the choice.
        ExcelEdit_->setText(rules_.ExcelProgram());
    });
    return page;
}

QWidget* TMyQEConfig::languageTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* group = new QButtonGroup(page);
    for (int n = 1; n <= i18n::kLanguageCount; ++n) {
        // Entry n - 1 of kLanguageButtons names the button of language n, and n is also that
        // button's id in the group.
        auto* button = named(new QRadioButton(page), kLanguageButtons[n - 1]);
        languageButtons_[std::size_t(n - 1)] = button;
        group->addButton(button, n);
        // Ten rows per column: languages 1 to 10 fill column 0, and 11 onward fill column 1.
        // Language 13 sits in row 2, column 1.
        grid->addWidget(button, (n - 1) % 10, (n - 1) / 10);
    }
    // idClicked passes the group id, which is the language number itself.
    connect(group, &QButtonGroup::idClicked, this, [this](int n) {
        rules_.ChangeLanguage(n);
        languageButtons_[std::size_t(n - 1)]->setChecked(true);
    });
    return page;
}

QWidget* TMyQEConfig::optionsTab() {
    auto* page = new QWidget;
    pictureNameLabel_ = named(new QLabel(page), "PictureNameModeLabel");
    PictureNameModeComboBox1_ = named(new QComboBox(page), "PictureNameModeComboBox1");
    PictureNameModeComboBox1_->setEditable(true);
    // The list is editable, but NoInsert keeps typed text out of its items.
    PictureNameModeComboBox1_->setInsertPolicy(QComboBox::NoInsert);
    // A typed word counts as typed: "Flat" is no mode and must not become "FlatAdmin".
    PictureNameModeComboBox1_->setCompleter(nullptr);
    workModeLabel_ = named(new QLabel(page), "WorkModeLabel");
    WorkModeComboBox1_ = named(new QComboBox(page), "WorkModeComboBox1");
    WorkModeComboBox1_->setEditable(true);
    WorkModeComboBox1_->setInsertPolicy(QComboBox::NoInsert);
    WorkModeComboBox1_->setCompleter(nullptr);
    UseActiveColorInMaskCheckBox_ = named(new QCheckBox(page), "UseActiveColorInMaskCheckBox");
    UseColorsInMaskCheckBox_ = named(new QCheckBox(page), "UseColorsInMaskCheckBox");
    AutoUpdateCheckBox1_ = named(new QCheckBox(page), "AutoUpdateCheckBox1");
    AutoRotateScaleCheckBox1_ = named(new QCheckBox(page), "AutoRotateScaleCheckBox1");
    SaveConfigurationButton_ = named(new QPushButton(page), "SaveConfigurationButton");
    auto* cutting = named(new QLabel(page), "CuttingParametersLabel");
    auto* rectangle = named(new QLabel(page), "RectangleSizeLabel");
    auto* points = named(new QLabel(page), "PolygonPointsLabel");
    auto* rectangleEdit = new QLineEdit(QStringLiteral("100"), page);
    auto* pointsEdit = new QLineEdit(QStringLiteral("4"), page);

    auto* grid = new QGridLayout(page);
    grid->addWidget(pictureNameLabel_, 0, 0);
    grid->addWidget(PictureNameModeComboBox1_, 0, 1);
    grid->addWidget(workModeLabel_, 1, 0);
    grid->addWidget(WorkModeComboBox1_, 1, 1);
    grid->addWidget(UseActiveColorInMaskCheckBox_, 2, 0, 1, 2);
    grid->addWidget(UseColorsInMaskCheckBox_, 3, 0, 1, 2);
    grid->addWidget(AutoUpdateCheckBox1_, 4, 0, 1, 2);
    grid->addWidget(AutoRotateScaleCheckBox1_, 5, 0, 1, 2);
    grid->addWidget(cutting, 0, 2, 1, 2);
    grid->addWidget(rectangle, 1, 2);
    grid->addWidget(rectangleEdit, 1, 3);
    grid->addWidget(points, 2, 2);
    grid->addWidget(pointsEdit, 2, 3);
    grid->addWidget(SaveConfigurationButton_, 6, 0, 1, 4, Qt::AlignRight);
    grid->setRowStretch(7, 1);

    // Leaving a list applies its text; picking from the drop-down is leaving it with that text.
    connect(PictureNameModeComboBox1_, &QComboBox::activated, this,
            [this] { rules_.PictureNameModeExit(PictureNameModeComboBox1_->currentText()); });
    // Both activated and editingFinished can fire for one choice, so PictureNameModeExit may run
    // twice with the same text.
    connect(PictureNameModeComboBox1_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { rules_.PictureNameModeExit(PictureNameModeComboBox1_->currentText()); });
    connect(WorkModeComboBox1_, &QComboBox::activated, this,
            [this] { rules_.WorkModeExit(WorkModeComboBox1_->currentText()); });
    connect(WorkModeComboBox1_->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { rules_.WorkModeExit(WorkModeComboBox1_->currentText()); });
    // clicked fires only on a user's click, never on setChecked, so FormCreate filling the boxes
    // does not call the rules.
    connect(UseActiveColorInMaskCheckBox_, &QCheckBox::clicked, this,
            [this](bool on) { rules_.SetUseActiveColorsInMask(on); });
    connect(UseColorsInMaskCheckBox_, &QCheckBox::clicked, this,
            [this](bool on) { rules_.SetUseColorsInMask(on); });
    connect(AutoRotateScaleCheckBox1_, &QCheckBox::clicked, this,
            [this](bool on) { rules_.SetAutoRotateScale(on); });
    connect(AutoUpdateCheckBox1_, &QCheckBox::clicked, this, [this](bool on) { rules_.SetAutoUpdate(on); });
    connect(SaveConfigurationButton_, &QPushButton::clicked, this, [this] {
        rules_.SaveConfiguration(PictureNameModeComboBox1_->currentText(),
                                 UseActiveColorInMaskCheckBox_->isChecked(),
                                 UseColorsInMaskCheckBox_->isChecked(),
                                 AutoRotateScaleCheckBox1_->isChecked(), AutoUpdateCheckBox1_->isChecked());
    });
    return page;
}

void TMyQEConfig::FormCreate() {
    // Every value comes from rules_.FormCreate; the dialog only copies the values into its
    // controls.
    const ConfigRules::Shown shown = rules_.FormCreate();
    ExcelEdit_->setText(shown.excelProgram);
    UseActiveColorInMaskCheckBox_->setChecked(shown.useActiveColorsInMask);
    UseColorsInMaskCheckBox_->setChecked(shown.useColorsInMask);
    AutoRotateScaleCheckBox1_->setChecked(shown.autoRotateScale);
    AutoUpdateCheckBox1_->setChecked(shown.autoUpdate);
    // modeControls shows or hides both lists and their two labels together.
    for (QWidget* w :
         {static_cast<QWidget*>(PictureNameModeComboBox1_), static_cast<QWidget*>(WorkModeComboBox1_),
          static_cast<QWidget*>(pictureNameLabel_), static_cast<QWidget*>(workModeLabel_)})
        w->setVisible(shown.modeControls);
    // clear and addItems change the index but emit no activated, so refilling the lists does not
    // reach the rules.
    PictureNameModeComboBox1_->clear();
    PictureNameModeComboBox1_->addItems(shown.pictureNameItems);
    // No entry is selected, and the edit then shows the stored text, which need not be one of the
    // items.
    PictureNameModeComboBox1_->setCurrentIndex(-1);
    PictureNameModeComboBox1_->setEditText(shown.pictureNameText);
    WorkModeComboBox1_->clear();
    WorkModeComboBox1_->addItems(shown.workModeItems);
    WorkModeComboBox1_->setEditText(shown.workModeText);
}

#include "moc_myqeconfig.cpp" // moc's code for myqeconfig.h, compiled with this file
