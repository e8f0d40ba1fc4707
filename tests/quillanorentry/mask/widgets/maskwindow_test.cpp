// The mask window on the mask core: its controls under their names, the binding both ways, the
// controls it keeps disabled, the image views with rotation and saving, the status bars, the
// screenshot, the browser and the editor of waiting images, and how it closes.
#include <cstdlib>
#include <functional>
#include <future>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "common/commondata.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/spinbutton.h"
#include <QClipboard>
#include <QMenu>
#include "window_fixture.h"

using namespace windowtest;

namespace {

using MaskWindowTest = WindowTest;

TEST_F(MaskWindowTest, EveryControlStandsUnderItsName) {
    const QStringList edits = {
        "ThesaurusEdit", "CodeEdit",         "Tafel1Edit", "Tafel1AlphaEdit", "Tafel2Edit", "Tafel2AlphaEdit",
        "KomplexEdit",   "KomplexAlphaEdit", "Abb1Edit",   "Abb1AlphaEdit",   "Abb2Edit",   "Abb2AlphaEdit",
        "Alter1Edit",    "Alter2Edit",       "AnzahlEdit", "KommentarEdit",   "ZitatEdit",  "BearbeiterEdit",
        "ChargeEdit",    "LfdNrEdit",        "GesamtEdit", "SortIndexEdit",   "RecordEdit", "SearchField"};
    const QStringList combos = {"CultureComboBox",  "LandComboBox",     "RegionComboBox",   "FuOComboBox",
                                "SiteTypeComboBox", "Prefix1ComboBox",  "Prefix2ComboBox",  "bisComboBox",
                                "HauptTypComboBox", "UnterTypComboBox", "MaterialComboBox", "ArchSexComboBox",
                                "AnthSexComboBox",  "AlterComboBox"};
    const QStringList spins = {"TafelNumSpinButton1",   "TafelAlphaSpinButton1", "TafelNumSpinButton2",
                               "TafelAlphaSpinButton2", "KomplexNumSpinButton1", "KomplexAlphaSpinButton1",
                               "Abb1SpinButton1",       "Abb1AlphaSpinButton1",  "Abb2SpinButton1",
                               "Abb2AlphaSpinButton1"};
    const QStringList buttons = {"OpenScan",
                                 "BrowseForScans",
                                 "IncAbbGesamt",
                                 "AnzahlButton",
                                 "IncCharge",
                                 "FirstButton",
                                 "BackButton",
                                 "ForeButton",
                                 "LastButton",
                                 "GotoButton",
                                 "CloneButton",
                                 "ZitatButton",
                                 "KomplexButton",
                                 "DateTimeButton",
                                 "BearbeiterButton",
                                 "GoNextItem",
                                 "GoLastItem",
                                 "GoNextSubItem",
                                 "GoLastSubItem",
                                 "GoNextError",
                                 "GoLastError",
                                 "SuchButton",
                                 "DataErrors",
                                 "DeleteDoubles",
                                 "MissingFiguresButton1",
                                 "CreateSubplates",
                                 "Move2FlatButton1",
                                 "Move2QuillanorButton1",
                                 "SearchOrphans",
                                 "EditImage",
                                 "SeparateImage",
                                 "InsertImageFromTemp",
                                 "InsertImageFromPlate",
                                 "ReplaceImage",
                                 "DelButton",
                                 "RotateLeftSpeedButton1",
                                 "RotateRightSpeedButton1",
                                 "Rotate180SpeedButton1",
                                 "SaveBtn",
                                 "btnBrowseForSymbol",
                                 "SaveButton",
                                 "ExitButton",
                                 "Undo",
                                 "ScreenShot",
                                 "BrowseKomplex",
                                 "BrowseTemp",
                                 "EditTempButton1",
                                 "ClearTempButton1"};
    const QStringList checks = {"VerbundenCheckBox1", "VerbundenCheckBox2", "VerbundenCheckBox3",
                                "SexCheckBox",        "AlphaModeCheckBox",  "OnlyStampCheckBox"};
    const QStringList radios = {"TafelRadioButton", "KomplexRadioButton", "NormalRadioButton",
                                "InputRadioButton", "EditRadioButton"};
    const QStringList labels = {"SitesNumber", "SortiertNach", "SortedByLabel", "ObjectLabel",
                                "ComplexLabel"};
    const QStringList views = {"ImageEnViewForMask", "ObjectLabelImageEnView", "ComplexLabelImageEnView",
                               "ImageEnView1"};
    for (const QString& n : edits)
        EXPECT_NE(window->control<QLineEdit>(n), nullptr) << n.toStdString();
    for (const QString& n : combos)
        EXPECT_NE(window->control<QComboBox>(n), nullptr) << n.toStdString();
    for (const QString& n : spins)
        EXPECT_NE(window->control<TSpinButton>(n), nullptr) << n.toStdString();
    for (const QString& n : buttons)
        EXPECT_NE(window->control<QPushButton>(n), nullptr) << n.toStdString();
    for (const QString& n : checks)
        EXPECT_NE(window->control<QCheckBox>(n), nullptr) << n.toStdString();
    for (const QString& n : radios)
        EXPECT_NE(window->control<QRadioButton>(n), nullptr) << n.toStdString();
    for (const QString& n : labels)
        EXPECT_NE(window->control<QLabel>(n), nullptr) << n.toStdString();
    for (const QString& n : views)
        EXPECT_NE(window->control<imageview::ImageView>(n), nullptr) << n.toStdString();
    for (const char* n : {"StatusBar1", "StatusBar2", "StatusBar3"})
        EXPECT_NE(window->control<QStatusBar>(n), nullptr) << n;
    EXPECT_EQ(window->objectName(), "TMask");
}

// The core's names of the controls are the window's: a name the core uses and the window lacks
// would be a control that no one sees.
TEST_F(MaskWindowTest, EveryControlTheCoreKnowsIsOneOfTheWindow) {
    for (const QString& name : MaskControls::ControlNames()) {
        if (name == "EditMode1") continue; // the main window's menu item
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name.toStdString();
    }
}

TEST_F(MaskWindowTest, CaptionsFollowTheLanguage) {
    EXPECT_EQ(window->windowTitle(), "Input of data for image:");
    EXPECT_EQ(button("SaveButton")->text(), "Save");
    EXPECT_EQ(button("DateTimeButton")->text(), "Date && Time");
    EXPECT_EQ(button("ExitButton")->toolTip(), "Exit without saving");
    languages.setLanguage(2);
    EXPECT_EQ(window->windowTitle(), "Eingabe der Daten zum Bild:");
    EXPECT_EQ(button("SaveButton")->text(), "Speichern");
    EXPECT_EQ(button("ExitButton")->toolTip(), "Beenden ohne Speichern");
    EXPECT_EQ(w<QLineEdit>("ThesaurusEdit")->toolTip(), "Der Thesaurus wird mit der Kultur ausgew\u00e4hlt!");
    // The core's messages take the table's texts too.
    EXPECT_EQ(tmask.texts.text("IDS_32"), "Gr\u00e4berfeld");
    languages.setLanguage(1);
    EXPECT_EQ(tmask.texts.text("IDS_32"), "Cemetery");
}

// The mode captions come from the table in every language; German keeps the program's own words.
TEST_F(MaskWindowTest, ModeCaptionsAreTranslated) {
    const struct {
        int language;
        const char* entry;
        const char* input;
        const char* link;
        const char* alpha;
    } cases[] = {
        {1, "EntryMode", "InputMode", "Verb.1", "AlphaMode"},
        {2, "EntryMode", "InputMode", "Verb.1", "AlphaMode"},
        {6, "Mode de saisie", "Saisie", "Li\u00e9 1", "Mode lettres"},
        {15, "Tryb wprowadzania", "Wprowadzanie", "Powi\u0105z.1", "Tryb liter"},
        {19, "\u0648\u0636\u0639 \u0627\u0644\u0625\u062f\u062e\u0627\u0644",
         "\u0625\u062f\u062e\u0627\u0644", "\u0631\u0628\u0637 1",
         "\u0648\u0636\u0639 \u0627\u0644\u062d\u0631\u0648\u0641"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        languages.setLanguage(c.language);
        EXPECT_EQ(window->control<QGroupBox>("EntryModeGroupBox")->title(), QString::fromUtf8(c.entry));
        EXPECT_EQ(window->control<QRadioButton>("InputRadioButton")->text(), QString::fromUtf8(c.input));
        EXPECT_EQ(w<QCheckBox>("VerbundenCheckBox1")->text(), QString::fromUtf8(c.link));
        EXPECT_EQ(w<QCheckBox>("AlphaModeCheckBox")->text(), QString::fromUtf8(c.alpha));
    }
    languages.setLanguage(1);
}

// Right to left the "+1" buttons still read "+1"; a status panel is as wide as its text.
TEST_F(MaskWindowTest, PlusOneReadsLeftToRightAndPanelsFitTheirTexts) {
    // The window is given a real size and shown so that the buttons and panels get the geometry
    // that grab() and width() read below.
    window->resize(1280, 800);
    window->show();
    languages.setLanguage(19);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // One caption as the table gives it (with its mark), one as the core's plain "+1".
    tmask.controls["IncAbbGesamt"].text = "+1";
    // An empty step still makes the window take over the changed core texts, as the checks after
    // it show.
    window->runStep([] {});
    // processEvents lets the pending layout and direction-change events arrive before the buttons
    // are measured and grabbed.
    QApplication::processEvents();
    for (const char* name : {"IncAbbGesamt", "IncCharge"}) {
        EXPECT_EQ(button(name)->layoutDirection(), Qt::LeftToRight) << name;
        // U+200E is the left-to-right mark. It is stripped before the comparison, so the caption
        // passes whether or not it carries the mark.
        EXPECT_EQ(button(name)->text().remove(QChar(0x200E)), "+1") << name;
        // Drawn as a left-to-right "+1" of the same size and state is drawn, whatever the text holds.
        QPushButton* shown = button(name);
        // The reference button copies the font, the enabled state and the size from the shown one,
        // so a pixel difference can only come from how the "+1" is laid out and drawn.
        QPushButton plain(QStringLiteral(u"\u200E+1"));
        plain.setLayoutDirection(Qt::LeftToRight);
        plain.setFont(shown->font());
        plain.setEnabled(shown->isEnabled());
        plain.setAutoDefault(false);
        plain.resize(shown->size());
        // Both grabs are converted to RGB32, so a difference in pixel format alone cannot fail the
        // comparison.
        EXPECT_EQ(shown->grab().toImage().convertToFormat(QImage::Format_RGB32),
                  plain.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << name;
    }
    // The direction goes back to left to right before the panel checks, which run in language 6.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    languages.setLanguage(6);
    // Three panels get texts of different origin: a table entry, a long fixed message and a short
    // prefix. Each label must then be at least as wide as the pixel advance of its text, so no
    // text is cut.
    tmask.StatusTexts[{1, 0}] = tmask.texts.text("IDS_2");
    tmask.StatusTexts[{1, 3}] = "ImageMode: Image not found!";
    tmask.StatusTexts[{3, 0}] = "ScansDir: ";
    window->runStep([] {});
    QApplication::processEvents();
    for (const auto& [bar, panel] : {std::pair{1, 0}, std::pair{1, 3}, std::pair{3, 0}}) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("StatusBar%1Panel%2").arg(bar).arg(panel));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    languages.setLanguage(1);
}

// The part of a picture that differs from its top left pixel (the background).
QImage ink(const QImage& picture) {
    // The conversion comes first, so that pixel() returns comparable QRgb values whatever format
    // the source had.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(0, 0);
    // The box grows as the union of the 1x1 rectangles of every differing pixel. For example,
    // differing pixels at (2,3) and (5,4) give a box from x 2 to 5 and y 3 to 4, which is 4 wide
    // and 2 high.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    // Cropping to the differing pixels lets two pictures of different sizes be compared by their
    // drawn content alone.
    return image.copy(box);
}

// A path in a status bar reads left to right also right to left, where it stands at the right end;
// one longer than its panel keeps its start and its end.
TEST_F(MaskWindowTest, StatusBarPathsReadLeftToRightInEveryDirection) {
    // The window width of 1264 is also the limit that the minimum width is held to below, once the
    // long path is set.
    window->resize(1264, 760);
    window->show();
    languages.setLanguage(19);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QString path = "/home/anna/Scans/M/Meier1998";
    tmask.StatusTexts[{3, 1}] = path;
    window->runStep([] {});
    auto* panel = window->findChild<QLabel*>("StatusBar3Panel1");
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    // The path as a left-to-right text drawn at the right end of the panel.
    QImage expected(panel->size(), QImage::Format_RGB32);
    expected.fill(panel->palette().color(QPalette::Window));
    {
        QPainter p(&expected);
        // The painter's own direction is forced to left to right, so the application's
        // right-to-left direction cannot reorder the path's segments.
        p.setLayoutDirection(Qt::LeftToRight);
        p.setFont(panel->font());
        p.setPen(panel->palette().color(QPalette::WindowText));
        p.drawText(panel->contentsRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute, path);
    }
    // This guards that the reference drawing produced visible text at all, before the two crops
    // are compared.
    EXPECT_FALSE(ink(expected).isNull());
    EXPECT_EQ(ink(panel->grab().toImage()), ink(expected));

    // The folder segment is repeated 40 times, which makes the path far wider than the panel so
    // that it must be shortened.
    const QString deep = "/home/anna/" + QString("Grabung 1976/").repeated(40) + "T007.01.gif";
    tmask.StatusTexts[{3, 1}] = deep;
    window->runStep([] {});
    QApplication::processEvents();
    // The window's minimum width must not grow with the panel text. A panel sized to its full text
    // would push the window beyond its 1264 pixels.
    EXPECT_LE(window->minimumSizeHint().width(), 1264) << "the path widens the window";
    // ElideMiddle replaces the middle with an ellipsis. It is computed here with the panel's own
    // font metrics and contents width, so both ends of the path must survive.
    const QString shown =
        panel->fontMetrics().elidedText(deep, Qt::ElideMiddle, panel->contentsRect().width());
    EXPECT_TRUE(shown.startsWith("/home/anna/") && shown.endsWith("T007.01.gif")) << shown.toStdString();
    QApplication::setLayoutDirection(Qt::LeftToRight);
    languages.setLanguage(1);
}

// A list that turns red shows its text in white, which can be read on red.
TEST_F(MaskWindowTest, ARedListKeepsReadableText) {
    // The core's red flag goes to the widget through runStep, and then the palette is read back.
    tmask.controls["HauptTypComboBox"].red = true;
    window->runStep([] {});
    auto* box = w<QComboBox>("HauptTypComboBox");
    const QColor base = box->palette().color(QPalette::Base), text = box->palette().color(QPalette::Text);
    EXPECT_EQ(base, QColor(0xFF, 0, 0));
    // qGray weights red 11, green 16 and blue 5 out of 32. Pure red gives 2805/32 = 87 and white
    // gives 255, a difference of 168, which is more than the 120 required.
    EXPECT_GT(std::abs(qGray(base.rgb()) - qGray(text.rgb())), 120);
    tmask.controls["HauptTypComboBox"].red = false;
    window->runStep([] {});
    // Once the flag is cleared, the text colour must be the application palette's colour for this
    // widget again, not a leftover white.
    EXPECT_EQ(box->palette().color(QPalette::Text), QApplication::palette(box).color(QPalette::Text));
}

TEST_F(MaskWindowTest, TheCreationColoursTheFocusedControlWhenTheSettingSaysSo) {
    // Both values run through FormCreate on the same window, so the second pass also checks that a
    // new creation switches the colouring off again.
    for (const bool on : {true, false}) {
        store.settings.Config.UseActiveColorsInMask = on;
        window->FormCreate();
        EXPECT_EQ(screenHelper.Active(), on);
        if (on) {
            EXPECT_EQ(screenHelper.FocusColor(), QColor(0x00, 0x80, 0x00));
            EXPECT_EQ(screenHelper.FocusFontColor(), QColor(0xFF, 0x00, 0x00));
        }
    }
}

TEST_F(MaskWindowTest, TheMainWindowHearsOfANewScansFolderAndOfTheEditModeItem) {
    // The first push gives the widgets the core state before the browse click.
    window->pushToWidgets();
    // The counter is compared with its value from before the click, so notifications sent earlier
    // in the fixture do not count.
    const int before = services.scansFolderChanges;
    writePng(path("scans2/A007.tif"), 4, 4);
    // The chosen file lies in scans2, and status bar 3 panel 1 is expected to show that folder,
    // not the file.
    services.choices = {path("scans2/A007.tif")};
    button("BrowseForScans")->click();
    EXPECT_EQ(services.scansFolderChanges, before + 1);
    EXPECT_EQ(window->statusText(3, 1), path("scans2"));
    // The edit-mode item of the main window follows the core's EditMode1 entry, which has no
    // widget in the mask and is skipped by the name check above.
    EXPECT_TRUE(services.editModeItem);
    tmask.controls["EditMode1"].enabled = false;
    window->pushToWidgets();
    EXPECT_FALSE(services.editModeItem);
}

// A single push carries text, colour, list items, check states, visibility, enabling, a caption
// and a status text into the widgets. The typing afterwards checks the way back into the core.
TEST_F(MaskWindowTest, ControlsShowTheCoreAndTheCoreGetsWhatIsTyped) {
    tmask.controls["ZitatEdit"].text = "Meier 1998";
    tmask.controls["ZitatEdit"].yellow = true;
    tmask.controls["LandComboBox"].items = {"Austria", "Germany"};
    tmask.controls["LandComboBox"].text = "Germany";
    tmask.controls["SexCheckBox"].checked = true;
    tmask.controls["KomplexRadioButton"].checked = true;
    tmask.controls["CloneButton"].visible = false;
    tmask.controls["GotoButton"].enabled = false;
    tmask.controls["GoNextItem"].text = "Zitat&Komplex";
    tmask.StatusTexts[{3, 1}] = "/scans/M";
    window->pushToWidgets();
    EXPECT_EQ(edit("ZitatEdit")->text(), "Meier 1998");
    // The core's yellow flag shows as the base colour of the line edit.
    EXPECT_EQ(edit("ZitatEdit")->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(combo("LandComboBox")->count(), 2);
    EXPECT_EQ(combo("LandComboBox")->currentText(), "Germany");
    EXPECT_TRUE(w<QCheckBox>("SexCheckBox")->isChecked());
    EXPECT_TRUE(w<QRadioButton>("KomplexRadioButton")->isChecked());
    // isHidden is used because the window is not shown yet. At this point isVisible would be false
    // for every control.
    EXPECT_TRUE(button("CloneButton")->isHidden());
    EXPECT_FALSE(button("GotoButton")->isEnabled());
    // The core's single "&" is doubled, so the button shows it literally and does not take it as a
    // shortcut mark.
    EXPECT_EQ(button("GoNextItem")->text(), "Zitat&&Komplex");
    EXPECT_EQ(window->statusText(3, 1), "/scans/M");

    // The window is shown so that focus and key events reach the widgets.
    window->show();
    edit("KommentarEdit")->setFocus();
    QTest::keyClicks(edit("KommentarEdit"), "Bronze");
    // The core holds the typed text at once, with no save step in between.
    EXPECT_EQ(tmask.controls["KommentarEdit"].text, "Bronze");
    combo("LandComboBox")->setFocus();
    // With "Germany" current, Key_Up selects the item before it, "Austria", and that choice
    // reaches the core's text.
    QTest::keyClick(combo("LandComboBox"), Qt::Key_Up);
    EXPECT_EQ(tmask.controls["LandComboBox"].text, "Austria");
}

// Each case seeds the field, clicks the up or down half, and expects the edit to show the stepped
// value zero-padded. Abb1 goes from 3 to 04 or 02, KomplexNr from 12 to 0013 or 0011, and Tafel
// from 7 to 008 or 006.
TEST_F(MaskWindowTest, SpinButtonsStepTheirFieldEachWay) {
    struct Case {
        const char* spin;
        bool up;
        int field;
        const char* before;
        const char* control;
        const char* after;
    };
    const Case cases[] = {{"Abb1SpinButton1", true, fld::Abb1, "3", "Abb1Edit", "04"},
                          {"Abb1SpinButton1", false, fld::Abb1, "3", "Abb1Edit", "02"},
                          {"KomplexNumSpinButton1", true, fld::KomplexNr, "12", "KomplexEdit", "0013"},
                          {"KomplexNumSpinButton1", false, fld::KomplexNr, "12", "KomplexEdit", "0011"},
                          {"TafelNumSpinButton2", true, fld::Tafel, "7", "Tafel2Edit", "008"},
                          {"TafelNumSpinButton2", false, fld::Tafel, "7", "Tafel2Edit", "006"}};
    store.jobs.CurrentJob.CountMode = 2; // no restarts of the figures
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spin) + (c.up ? " up" : " down"));
        // The field is seeded again for every case, so no case builds on the result of the one
        // before.
        store.records.ActualDataSet.Field[c.field] = c.before;
        TSpinButton* spin = w<TSpinButton>(c.spin);
        (c.up ? spin->upButton() : spin->downButton())->click();
        EXPECT_EQ(edit(c.control)->text(), c.after);
    }
}

// Both actions are found by object name and triggered directly, without opening the pop-up menu.
// One pastes the clipboard into KomplexAlphaEdit, the other copies that field out.
TEST_F(MaskWindowTest, TheComplexLettersPopUpMenuUsesTheClipboard) {
    QApplication::clipboard()->setText("b");
    window->findChild<QAction*>("CopyFromClipboard1")->trigger();
    EXPECT_EQ(edit("KomplexAlphaEdit")->text(), "b");
    edit("KomplexAlphaEdit")->setText("c");
    tmask.controls["KomplexAlphaEdit"].text = "c";
    window->findChild<QAction*>("Copy2Clipboard1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "c");
}

TEST_F(MaskWindowTest, ControlsWithoutTheirFeatureStayDisabled) {
    // The core enables them; without the analyzer the window has nothing to run for them.
    for (const char* name : {"OpenScan", "SeparateImage", "InsertImageFromPlate"})
        tmask.controls[name].enabled = true;
    // Although the core enables them, these three buttons stay disabled until services.analyzer is
    // true.
    window->pushToWidgets();
    for (const char* name : {"OpenScan", "SeparateImage", "InsertImageFromPlate"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    // The administration tools have their handlers: they follow the core.
    for (const char* name : {"DataErrors", "DeleteDoubles", "MissingFiguresButton1", "CreateSubplates",
                             "Move2FlatButton1", "Move2QuillanorButton1"}) {
        // Each tool is switched both ways, with a push after each change, so a button stuck in
        // either state fails.
        tmask.controls[name].enabled = true;
        window->pushToWidgets();
        EXPECT_TRUE(button(name)->isEnabled()) << name;
        tmask.controls[name].enabled = false;
        window->pushToWidgets();
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
    // The analyzer's buttons come on with the analyzer.
    services.analyzer = true;
    window->pushToWidgets();
    for (const char* name : {"OpenScan", "SeparateImage", "InsertImageFromPlate"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
}

// The PNG is written at 40x30 pixels with 300 dpi. Loading it fills panels 0, 1, 4, 5 and 6 of
// status bar 1 and the properties handed to services, and it enables SaveButton.
TEST_F(MaskWindowTest, AShownImageFillsTheStatusBarAndTheProperties) {
    writePng(path("temp/fig.png"), 40, 30, qRgb(1, 2, 3), 300);
    window->runStep([&] { tmask.LoadTempImagesIntoMask(*window); });
    EXPECT_EQ(window->ImageEnViewForMask->image().size(), QSize(40, 30));
    EXPECT_EQ(window->statusText(1, 0), "ImagePath:");
    EXPECT_EQ(window->statusText(1, 1), path("temp/fig.png"));
    EXPECT_EQ(window->statusText(1, 4), "Width: 40");
    EXPECT_EQ(window->statusText(1, 5), "Height: 30");
    EXPECT_EQ(window->statusText(1, 6), "Dpi: 300");
    EXPECT_EQ(services.lastProperties.dpiX, 300);
    EXPECT_TRUE(button("SaveButton")->isEnabled());

    // Clearing the waiting images empties the view and deletes the file from the temp folder.
    window->runStep([&] { tmask.ClearTempButton1Click(*window); });
    EXPECT_TRUE(window->ImageEnViewForMask->image().isNull());
    EXPECT_FALSE(QFile::exists(path("temp/fig.png")));
}

TEST_F(MaskWindowTest, ATurnedWaitingImageIsSavedOverItsFile) {
    writePng(path("temp/fig.png"), 40, 30);
    window->runStep([&] { tmask.LoadTempImagesIntoMask(*window); });
    // Switching the edit-image group on and pushing makes the rotate buttons usable. SaveBtn still
    // starts disabled, because nothing has changed yet.
    tmask.ToggleEditImageGroup(true);
    window->pushToWidgets();
    EXPECT_FALSE(button("SaveBtn")->isEnabled());
    button("RotateLeftSpeedButton1")->click();
    // A left turn swaps the sides, so 40x30 becomes 30x40.
    EXPECT_EQ(window->ImageEnViewForMask->image().size(), QSize(30, 40));
    EXPECT_TRUE(button("SaveBtn")->isEnabled());
    EXPECT_EQ(readImage(path("temp/fig.png")).size(), QSize(40, 30)) << "the file changes only on SaveBtn";
    button("SaveBtn")->click();
    EXPECT_EQ(readImage(path("temp/fig.png")).size(), QSize(30, 40));
    // After a save, SaveBtn is disabled again until the next turn.
    EXPECT_FALSE(button("SaveBtn")->isEnabled());
    // From 30x40, a turn of 180 keeps 30x40 and a right turn gives 40x30, which the saved file
    // must then show.
    button("Rotate180SpeedButton1")->click();
    button("RotateRightSpeedButton1")->click();
    button("SaveBtn")->click();
    EXPECT_EQ(readImage(path("temp/fig.png")).size(), QSize(40, 30));
}

TEST_F(MaskWindowTest, TheErrorImageIsNeverSavedOver) {
    // The record opened here has no image file, so edit mode shows Fehler.gif from the program
    // folder.
    open({rec(1, "Q", 7, 3)}); // its image is missing
    window->runStep([&] { tmask.EditRadioButtonClick(); });
    ASSERT_EQ(tmask.ShownImagePath, path("root/Programm/Fehler.gif"));
    // SaveBtn is forced on and the view gets a different 5x5 image, the state a rotation would
    // leave. The click must still leave the file's content unchanged.
    tmask.controls["SaveBtn"].enabled = true;
    window->ImageEnViewForMask->setImage(QImage(5, 5, QImage::Format_RGB32));
    window->pushToWidgets();
    button("SaveBtn")->click();
    EXPECT_EQ(contentOf(path("root/Programm/Fehler.gif")), "error image");
}

// The number has four digits and rises by one per shot: the first click writes 0001, the second
// 0002.
TEST_F(MaskWindowTest, AScreenShotIsShownAndWrittenUnderTheNextNumber) {
    window->show();
    button("ScreenShot")->click();
    const QString folder = MainDataDir + "QuillanorEntry/ScreenShots/";
    EXPECT_EQ(window->lastScreenShot(), folder + "ScreenShot.0001.png");
    // The written file and the image shown in ImageEnView1 must have the same size, and the shown
    // image must not be empty.
    EXPECT_EQ(readImage(folder + "ScreenShot.0001.png").size(), window->ImageEnView1->image().size());
    EXPECT_FALSE(window->ImageEnView1->image().isNull());
    button("ScreenShot")->click();
    EXPECT_EQ(window->lastScreenShot(), folder + "ScreenShot.0002.png");
}

// BrowseTemp hands the temp folder to the browse service. EditTempButton1 opens the editor with
// the one waiting image.
TEST_F(MaskWindowTest, BrowseAndEditTempOpenTheirWindows) {
    writePng(path("temp/a.png"), 20, 20);
    button("BrowseTemp")->click();
    EXPECT_EQ(services.browsed, QStringList(store.settings.TempDir));
    button("EditTempButton1")->click();
    EXPECT_TRUE(window->EditImagesInTemp->isVisible());
    EXPECT_EQ(window->EditImagesInTemp->ImageEnMView1->count(), 1);
    // The editor's deletion refreshes the mask's waiting images.
    window->EditImagesInTemp->ImageEnMView1->setSelection({0});
    // Deleting the only image leaves the core with no waiting files, and SaveButton goes off.
    window->EditImagesInTemp->DeleteInImageEnMView1Click();
    EXPECT_TRUE(tmask.TempImageFiles.isEmpty());
    EXPECT_FALSE(button("SaveButton")->isEnabled());
}

// The reorderer is replaced by one that blocks on a future before it runs ReorderWaitingImages, so
// the mask can be inspected while a reorder is still in progress.
TEST_F(MaskWindowTest, WhileTheEditorReordersTheWaitingImagesNoneIsTakenOrCleared) {
    writePng(path("temp/a.png"), 20, 20);
    writePng(path("temp/b.png"), 30, 20);
    std::promise<void> release;
    // A shared_future can be copied into the lambda, which a std::function needs; a plain
    // std::future is move-only.
    std::shared_future<void> released = release.get_future().share();
    window->EditImagesInTemp->setReorderer(
        [released](const WaitingReorder& reorder, const std::function<void(int, int)>& progress) {
            released.wait();
            return ReorderWaitingImages(reorder, progress);
        });
    button("EditTempButton1")->click();
    window->EditImagesInTemp->onTempChanged(); // the mask lists them, as after the editor's changes
    // These three buttons take or delete waiting images. They must be enabled first, so that
    // disabling them later can only come from the reorder.
    const QStringList taking = {"SaveButton", "InsertImageFromTemp", "ClearTempButton1"};
    for (const QString& name : taking)
        ASSERT_TRUE(button(name.toLatin1().constData())->isEnabled()) << name.toStdString();

    TImageEnMView* view = window->EditImagesInTemp->ImageEnMView1;
    view->setSelection({1});
    // Dropping the selected second image on the centre of the first cell and ending the drag
    // starts the reorder.
    view->ImageEnView1DragDrop(view->cellRect(0).center());
    view->ImageEnView1EndDrag();
    ASSERT_TRUE(window->EditImagesInTemp->reordering());
    for (const QString& name : taking)
        EXPECT_FALSE(button(name.toLatin1().constData())->isEnabled()) << name.toStdString();
    // The editor's own button stays usable during the reorder, so the editor can still be reached.
    EXPECT_TRUE(button("EditTempButton1")->isEnabled());

    // Releasing the promise lets the blocked reorderer continue. qWaitFor then runs the event loop
    // for up to 20000 ms until reordering ends.
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->EditImagesInTemp->reordering(); }, 20000));
    for (const QString& name : taking)
        EXPECT_TRUE(button(name.toLatin1().constData())->isEnabled()) << name.toStdString();
    // The files are renamed in their new order. b.png, which is 30 wide, now comes first, and the
    // width check confirms it.
    EXPECT_EQ(tmask.TempImageFiles, QStringList({store.settings.TempDir + "ImageObjectS0001_00.png",
                                                 store.settings.TempDir + "ImageObjectS0002_00.png"}));
    EXPECT_EQ(readImage(tmask.TempImageFiles[0]).width(), 30);
}

TEST_F(MaskWindowTest, TheCloseBoxLeavesLikeExitAndEscapeStays) {
    open({rec(1, "Q", 7, 3)});
    // A row that waits in memory, as after a save that failed.
    store.xls.WriteDataSet(1, 1, store.records.ActualDataSet);
    store.records.ActualDataSet.Field[fld::Material] = "waiting";
    store.xls.WriteDataSet(1, 1, store.records.ActualDataSet);
    store.records.ChangeFlags[0] = true;

    int code = 0;
    // The checks run from a zero-delay timer because ShowModal blocks in its own event loop, and
    // the timer fires inside that loop.
    QTimer::singleShot(0, window.get(), [&] {
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible()) << "Escape does not leave the mask";
        window->close();
    });
    code = window->ShowModal();
    // The close box returns 102, shows the main window once and writes the pending row to the
    // workbook.
    EXPECT_EQ(code, 102);
    EXPECT_EQ(services.mainWindowShown, 1);
    // Reopening the job from its file reads what the close wrote, not the store in memory.
    storetest::StoreTest::openJob(path("job.xls"));
    EXPECT_EQ(cell(1, 2, fld::Material), "waiting");
}

} // namespace
