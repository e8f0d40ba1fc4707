// The entry mask's window: make-up, binding to the core, image views, status bars, the window's
// own handlers.
#include "quillanorentry/mask/widgets/maskwindow.h"

#include <algorithm>
#include <climits>
#include <exception>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "common/commondata.h"
#include "platform/files/files.h"
#include "platform/i18n/dispatcher.h"
#include "platform/imaging/rotate.h"
#include "quillanorentry/analyzer/screenshots.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/imagealreadyexists.h"
#include "quillanorentry/mask/widgets/screenhelper.h"
#include "quillanorentry/mask/waitingimages.h"
#include "quillanorentry/mask/widgets/spinbutton.h"

namespace {

const QString kTable = QStringLiteral("mask");
const QString kHintSuffix = QStringLiteral(".Hint");

// Shows the busy cursor while it lives.
class BusyCursor {
public:
    explicit BusyCursor(bool on) : on_(on) {
        if (on_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor() {
        if (on_) QApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool on_;
};

// Whether w lies in (or is) container, across the boundary of a pop-up list.
bool inside(const QWidget* w, const QWidget* container) {
    for (; w; w = w->parentWidget())
        if (w == container) return true;
    return false;
}

const QColor kChanged(0xFF, 0xFF, 0x00);
const QColor kPicked(0xFF, 0x00, 0x00);

// The window's widths of the status panels: panel 0 of every bar, then bar 1's panels 1 to 6.
constexpr int kPanel0Width = 60;
constexpr int kBar1Widths[] = {kPanel0Width, 600, 60, 130, 80, 80, 80};

} // namespace

TMaskWindow::TMaskWindow(TMask& mask, MaskWindowServices& services, dialogs::Messages& messages,
                         i18n::Dispatcher& languages, TScreenHelper& screenHelper, QWidget* parent)
    : QDialog(parent), mask_(mask), services_(services), messages_(messages), languages_(languages),
      screenHelper_(screenHelper) {
    setObjectName(QStringLiteral("TMask"));
    setWindowTitle(QStringLiteral("Eingabe der Daten zum Bild:"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ImageAlreadyExists = new TImageAlreadyExists(this);
    EditImagesInTemp = new TEditImagesInTemp(messages_, this);
    EditImagesInTemp->onTempChanged = [this] { runAction([this] { mask_.UpdateTemp(*this); }); };
    EditImagesInTemp->scanName = [this] { return services_.AnalyzerScanName(); };
    saveHooks_ = std::make_unique<MaskSaveHooks>(mask_, *this, *ImageAlreadyExists);
    mask_.RecordImageViews = this;
    buildLayout();
    connectHandlers();
    mask_.AdminProgress = [this](std::uint32_t done, std::uint32_t total) { showAdminProgress(done, total); };
    // The mask starts in input mode: what only edit mode shows is hidden until it starts.
    for (const char* name : {"GoLastError",      "GoNextError",      "SearchOrphans",
                             "SortGroupBox",     "ZitatButton",      "KomplexButton",
                             "DateTimeButton",   "BearbeiterButton", "SortedByLabel",
                             "SortiertNach",     "FirstButton",      "BackButton",
                             "ForeButton",       "LastButton",       "GotoButton",
                             "RecordEdit",       "GoNextItem",       "GoLastItem",
                             "GoNextSubItem",    "GoLastSubItem",    "AdministrationGroupBox",
                             "DataErrors",       "DeleteDoubles",    "MissingFiguresButton1",
                             "CreateSubplates",  "Move2FlatButton1", "Move2QuillanorButton1",
                             "OnlyStampCheckBox"})
        mask_.controls[QString::fromLatin1(name)].visible = false;
    languages_.addWindow(this, kTable);
    connect(&languages_, &i18n::Dispatcher::languageChanged, this, [this] { applyTexts(); });
    applyTexts();
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, &TMaskWindow::onFocusChanged);
}

TMaskWindow::~TMaskWindow() {
    // The focus moves while the children go; this window no longer hears it.
    disconnect(focusConnection_);
    if (mask_.RecordImageViews == this) mask_.RecordImageViews = nullptr;
    mask_.AdminProgress = nullptr;
}

// ---------------------------------------------------------------- make-up

QWidget* TMaskWindow::bind(QWidget* widget, Kind kind, const QString& key) {
    bound_.push_back({widget, key.isEmpty() ? widget->objectName() : key, kind});
    return widget;
}

QWidget* TMaskWindow::edit(const char* name, QWidget* parent, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (width > 0) e->setFixedWidth(width);
    bind(e, Kind::Edit);
    connectInput(e, e->objectName());
    return e;
}

QWidget* TMaskWindow::combo(const char* name, QWidget* parent, int width) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(24);
    if (width > 0)
        c->setFixedWidth(width);
    else
        c->setMinimumContentsLength(12);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bind(c, Kind::Combo);
    connectInput(c, c->objectName());
    return c;
}

void TMaskWindow::connectInput(QWidget* widget, const QString& key) {
    QLineEdit* line = nullptr;
    if (auto* c = qobject_cast<QComboBox*>(widget)) {
        line = c->lineEdit();
        // A pick from the list is an edit of the text.
        connect(c, &QComboBox::activated, this, [this, widget, key] {
            if (pushing_) return;
            editing_ = widget;
            runChange(key);
        });
    } else {
        line = qobject_cast<QLineEdit*>(widget);
    }
    if (!line) return;
    connect(line, &QLineEdit::textEdited, this, [this, widget, key] {
        if (pushing_) return;
        editing_ = widget;
        runChange(key);
    });
}

QWidget* TMaskWindow::button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a field never presses a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    bind(b, Kind::Button);
    return b;
}

QWidget* TMaskWindow::check(const char* name, const char* caption, QWidget* parent) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    bind(c, Kind::Check);
    return c;
}

QWidget* TMaskWindow::radio(const char* name, const char* caption, QWidget* parent) {
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(QString::fromLatin1(name));
    bind(r, Kind::Radio);
    return r;
}

QWidget* TMaskWindow::spin(const char* name, QWidget* parent) {
    auto* s = new TSpinButton(QString::fromLatin1(name), parent);
    bind(s, Kind::Spin);
    return s;
}

QLabel* TMaskWindow::label(const char* name, const char* caption, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    if (name) {
        l->setObjectName(QString::fromLatin1(name));
        bind(l, Kind::Label);
    }
    return l;
}

QGroupBox* TMaskWindow::group(const char* name, const char* caption, QWidget* parent) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    bind(g, Kind::Group);
    return g;
}

imageview::ImageView* TMaskWindow::view(const char* name, QWidget* parent) {
    auto* v = new imageview::ImageView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setMouseInteract({});
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    bind(v, Kind::View);
    return v;
}

void TMaskWindow::buildLayout() {
    const auto row = [](QWidget* parent, std::initializer_list<QWidget*> widgets) {
        auto* box = new QWidget(parent);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        for (QWidget* w : widgets)
            if (w) h->addWidget(w);
        h->addStretch(1);
        return box;
    };
    const auto vbox = [](QGroupBox* g) {
        auto* v = new QVBoxLayout(g);
        v->setContentsMargins(6, 4, 6, 4);
        v->setSpacing(3);
        return v;
    };

    auto* fields = new QWidget(this);
    auto* left = new QVBoxLayout(fields);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);

    // Culture and thesaurus.
    auto* cultureRow = new QWidget(fields);
    {
        auto* h = new QHBoxLayout(cultureRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(label("CultureLabel", "Kultur:", cultureRow));
        h->addWidget(combo("CultureComboBox", cultureRow, 180));
        h->addWidget(label("ThesaurusLabel", "Thesaurus:", cultureRow));
        auto* thesaurus = static_cast<QLineEdit*>(edit("ThesaurusEdit", cultureRow, 160));
        thesaurus->setReadOnly(true);
        h->addWidget(thesaurus);
        h->addStretch(1);
    }
    left->addWidget(cultureRow);

    // Site.
    QGroupBox* site = group("SiteGroupBox", "Fundort", fields);
    {
        auto* grid = new QGridLayout(site);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(3);
        grid->addWidget(label("LandLabel", "Land:", site), 0, 0);
        grid->addWidget(combo("LandComboBox", site, 200), 0, 1);
        grid->addWidget(label("CodeLabel", "Code:", site), 0, 2);
        auto* code = static_cast<QLineEdit*>(edit("CodeEdit", site, 60));
        code->setReadOnly(true);
        grid->addWidget(code, 0, 3);
        grid->addWidget(label("RegionLabel", "Region:", site), 1, 0);
        grid->addWidget(combo("RegionComboBox", site, 200), 1, 1);
        grid->addWidget(label("SitesNumber", "", site), 1, 2, 1, 2);
        grid->addWidget(label("FuOLabel", "Fundort:", site), 2, 0);
        grid->addWidget(combo("FuOComboBox", site, 330), 2, 1, 1, 3);
        grid->addWidget(label("SiteTypeLabel", "Fundortart:", site), 3, 0);
        grid->addWidget(combo("SiteTypeComboBox", site, 200), 3, 1);
        grid->setColumnStretch(4, 1);
    }
    left->addWidget(site);

    // Plates: the plate to open and the record's plate, linked column by column.
    QGroupBox* plates = group("PlateGroupBox", "Tafel, Abbildung etc.", fields);
    {
        auto* grid = new QGridLayout(plates);
        grid->setContentsMargins(6, 4, 6, 4);
        grid->setVerticalSpacing(2);
        grid->addWidget(label("Tafel1Label", "Tafel zu \u00d6ffnen", plates), 0, 0);
        grid->addWidget(combo("Prefix1ComboBox", plates, 48), 0, 1);
        grid->addWidget(row(plates, {edit("Tafel1Edit", plates, 50), spin("TafelNumSpinButton1", plates)}), 0,
                        2);
        grid->addWidget(
            row(plates, {edit("Tafel1AlphaEdit", plates, 40), spin("TafelAlphaSpinButton1", plates)}), 0, 3);
        grid->addWidget(
            row(plates, {button("OpenScan", "Open Scan", plates), button("BrowseForScans", "..", plates)}), 0,
            4);
        grid->addWidget(check("VerbundenCheckBox1", "Verb.1", plates), 1, 1);
        grid->addWidget(check("VerbundenCheckBox2", "Verb.2", plates), 1, 2);
        grid->addWidget(check("VerbundenCheckBox3", "Verb.3", plates), 1, 3);
        grid->addWidget(label("Tafel2Label", "Tafel in Quillanor", plates), 2, 0);
        grid->addWidget(combo("Prefix2ComboBox", plates, 48), 2, 1);
        grid->addWidget(row(plates, {edit("Tafel2Edit", plates, 50), spin("TafelNumSpinButton2", plates)}), 2,
                        2);
        grid->addWidget(
            row(plates, {edit("Tafel2AlphaEdit", plates, 40), spin("TafelAlphaSpinButton2", plates)}), 2, 3);
        grid->setColumnStretch(5, 1);
    }
    analyzerControls_ = {QStringLiteral("OpenScan"), QStringLiteral("SeparateImage"),
                         QStringLiteral("InsertImageFromPlate")};
    left->addWidget(plates);

    // Complex and figure.
    auto* complexAndFigure = new QWidget(fields);
    {
        auto* h = new QHBoxLayout(complexAndFigure);
        h->setContentsMargins(0, 0, 0, 0);
        QGroupBox* complex = group("KomplexGroupBox", "Komplex:", complexAndFigure);
        vbox(complex)->addWidget(
            row(complex, {edit("KomplexEdit", complex, 60), spin("KomplexNumSpinButton1", complex),
                          edit("KomplexAlphaEdit", complex, 60), spin("KomplexAlphaSpinButton1", complex)}));
        auto* alpha = control<QLineEdit>(QStringLiteral("KomplexAlphaEdit"));
        alpha->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* menu = new QMenu(alpha);
        menu->setObjectName(QStringLiteral("KomplexPopupMenu"));
        menu->addAction(QStringLiteral("CopyFromClipboard"))
            ->setObjectName(QStringLiteral("CopyFromClipboard1"));
        menu->addAction(QStringLiteral("CopyToClipboard"))->setObjectName(QStringLiteral("Copy2Clipboard1"));
        connect(alpha, &QWidget::customContextMenuRequested, menu,
                [menu, alpha](QPoint at) { menu->popup(alpha->mapToGlobal(at)); });
        h->addWidget(complex);

        QGroupBox* figure = group("FigureGroupBox", "Abbildung", complexAndFigure);
        auto* range = static_cast<QComboBox*>(combo("bisComboBox", figure, 44));
        vbox(figure)->addWidget(
            row(figure, {edit("Abb1Edit", figure, 44), spin("Abb1SpinButton1", figure),
                         edit("Abb1AlphaEdit", figure, 34), spin("Abb1AlphaSpinButton1", figure), range,
                         edit("Abb2Edit", figure, 44), spin("Abb2SpinButton1", figure),
                         edit("Abb2AlphaEdit", figure, 34), spin("Abb2AlphaSpinButton1", figure),
                         button("IncAbbGesamt", "+1", figure)}));
        h->addWidget(figure, 1);
    }
    left->addWidget(complexAndFigure);

    // Types, sex and age.
    auto* typesRow = new QWidget(fields);
    {
        auto* h = new QHBoxLayout(typesRow);
        h->setContentsMargins(0, 0, 0, 0);
        QGroupBox* types = group("TypesGroupBox", "Typen", typesRow);
        auto* v = vbox(types);
        v->addWidget(combo("HauptTypComboBox", types, 220));
        v->addWidget(combo("UnterTypComboBox", types, 220));
        v->addWidget(combo("MaterialComboBox", types, 220));
        h->addWidget(types);

        QGroupBox* sex = group("SexGroupBox", "Geschlecht", typesRow);
        auto* sv = vbox(sex);
        sv->addWidget(combo("ArchSexComboBox", sex, 150));
        sv->addWidget(combo("AnthSexComboBox", sex, 150));
        sv->addWidget(check("SexCheckBox", "vom Gegenstand", sex));
        h->addWidget(sex);

        QGroupBox* age = group("AlterGroupBox", "Alter", typesRow);
        auto* av = vbox(age);
        av->addWidget(combo("AlterComboBox", age, 150));
        av->addWidget(
            row(age, {edit("Alter1Edit", age, 50), label(nullptr, "-", age), edit("Alter2Edit", age, 50)}));
        av->addStretch(1);
        h->addWidget(age);
        h->addStretch(1);
    }
    left->addWidget(typesRow);

    // Single fields.
    auto* single = new QWidget(fields);
    {
        auto* grid = new QGridLayout(single);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(3);
        grid->addWidget(label("AnzahlLabel", "Anzahl:", single), 0, 0);
        grid->addWidget(row(single, {edit("AnzahlEdit", single, 50), button("AnzahlButton", "?", single)}), 0,
                        1);
        grid->addWidget(label("ChargeLabel", "Charge:", single), 0, 2);
        grid->addWidget(row(single, {edit("ChargeEdit", single, 50), button("IncCharge", "+1", single)}), 0,
                        3);
        grid->addWidget(label("KommentarLabel", "Kommentar:", single), 1, 0);
        grid->addWidget(edit("KommentarEdit", single), 1, 1, 1, 3);
        grid->addWidget(label("ZitatLabel", "Zitat:", single), 2, 0);
        grid->addWidget(edit("ZitatEdit", single), 2, 1, 1, 3);
        grid->addWidget(label("BearbeiterLabel", "Bearbeiter:", single), 3, 0);
        grid->addWidget(edit("BearbeiterEdit", single, 200), 3, 1);
        auto* numbers =
            row(single, {label("LfdNrLabel", "LfdNr:", single), edit("LfdNrEdit", single, 60),
                         label("GesamtLabel", "Gesamt:", single), edit("GesamtEdit", single, 60),
                         label("SortIndexLabel", "SortIndex:", single), edit("SortIndexEdit", single, 60)});
        for (const char* name : {"LfdNrEdit", "GesamtEdit", "SortIndexEdit"})
            control<QLineEdit>(QString::fromLatin1(name))->setReadOnly(true);
        grid->addWidget(numbers, 4, 0, 1, 4);
        grid->setColumnStretch(3, 1);
    }
    left->addWidget(single);

    // Modes, entry mode and navigation, sort orders, search.
    auto* modesRow = new QWidget(fields);
    {
        auto* h = new QHBoxLayout(modesRow);
        h->setContentsMargins(0, 0, 0, 0);
        QGroupBox* modes = group("ModesGroupBox", "Modi", modesRow);
        auto* mv = vbox(modes);
        mv->addWidget(radio("TafelRadioButton", "Tafel-", modes));
        mv->addWidget(radio("KomplexRadioButton", "Komplex-", modes));
        mv->addWidget(radio("NormalRadioButton", "Normal-", modes));
        mv->addWidget(check("AlphaModeCheckBox", "AlphaMode", modes));
        h->addWidget(modes);

        QGroupBox* entry = group("EntryModeGroupBox", "EntryMode", modesRow);
        auto* ev = vbox(entry);
        ev->addWidget(row(entry, {radio("InputRadioButton", "InputMode", entry),
                                  radio("EditRadioButton", "EditMode", entry)}));
        ev->addWidget(row(entry, {button("FirstButton", " < <", entry), button("BackButton", " <", entry),
                                  button("ForeButton", "> ", entry), button("LastButton", "> > ", entry)}));
        ev->addWidget(row(
            entry, {edit("RecordEdit", entry, 70), button("GotoButton", "Gehe zu Record Nummer", entry)}));
        ev->addWidget(button("CloneButton", "Klone Datensatz", entry));
        for (const char* name : {"FirstButton", "BackButton", "ForeButton", "LastButton"})
            control<QPushButton>(QString::fromLatin1(name))->setFixedWidth(44);
        h->addWidget(entry);

        QGroupBox* sort = group("SortGroupBox", "Sortiere nach:", modesRow);
        auto* sg = new QGridLayout(sort);
        sg->setContentsMargins(6, 4, 6, 4);
        sg->setVerticalSpacing(2);
        sg->addWidget(button("ZitatButton", "Zitat", sort), 0, 0);
        sg->addWidget(button("BearbeiterButton", "Bearbeiter", sort), 0, 1);
        sg->addWidget(button("KomplexButton", "Komplex", sort), 1, 0);
        sg->addWidget(button("DateTimeButton", "Datum && Zeit", sort), 1, 1);
        sg->addWidget(label("SortedByLabel", "Sortiert nach:", sort), 2, 0);
        sg->addWidget(label("SortiertNach", "", sort), 2, 1);
        sg->addWidget(button("GoLastItem", "Zitat zur\u00fcck<", sort), 3, 0);
        sg->addWidget(button("GoNextItem", ">Zitat vor", sort), 3, 1);
        sg->addWidget(button("GoLastSubItem", "Tafel zur\u00fcck<", sort), 4, 0);
        sg->addWidget(button("GoNextSubItem", ">Tafel vor", sort), 4, 1);
        sg->addWidget(button("GoLastError", "GoLastError", sort), 5, 0);
        sg->addWidget(button("GoNextError", "GoNextError", sort), 5, 1);
        h->addWidget(sort);

        auto* right = new QWidget(modesRow);
        auto* rv = new QVBoxLayout(right);
        rv->setContentsMargins(0, 0, 0, 0);
        QGroupBox* search = group("SearchGroupBox", "Suche", right);
        vbox(search)->addWidget(
            row(search, {edit("SearchField", search, 140), button("SuchButton", "Suche!", search)}));
        rv->addWidget(search);
        QGroupBox* admin = group("AdministrationGroupBox", "Administration", right);
        auto* ag = new QGridLayout(admin);
        ag->setContentsMargins(6, 4, 6, 4);
        ag->setVerticalSpacing(2);
        ag->addWidget(button("DataErrors", "DatenFehler", admin), 0, 0);
        ag->addWidget(button("DeleteDoubles", "Markiere Doubletten", admin), 0, 1);
        ag->addWidget(button("MissingFiguresButton1", "MissingFigures", admin), 1, 0);
        ag->addWidget(button("CreateSubplates", "Create Subplates", admin), 1, 1);
        ag->addWidget(button("Move2FlatButton1", "Move2Flat", admin), 2, 0);
        ag->addWidget(button("Move2QuillanorButton1", "Move2Quillanor", admin), 2, 1);
        ag->addWidget(check("OnlyStampCheckBox", "OnlyStamp", admin), 3, 0);
        rv->addWidget(admin);
        rv->addWidget(button("SearchOrphans", "SearchOrphans", right));
        rv->addStretch(1);
        h->addWidget(right);
        h->addStretch(1);
    }
    left->addWidget(modesRow);

    // Image processing.
    QGroupBox* tools = group("EditImageGroupBox", "Bildbearbeitung", fields);
    {
        auto* h = new QHBoxLayout(tools);
        h->setContentsMargins(6, 4, 6, 4);
        h->setSpacing(4);
        h->addWidget(button("EditImage", "Bearbeite", tools));
        h->addWidget(button("SeparateImage", "Teile", tools));
        h->addWidget(button("InsertImageFromTemp", "Insert from Temp", tools));
        h->addWidget(button("InsertImageFromPlate", "Insert from Plate", tools));
        h->addWidget(button("ReplaceImage", "Ersetzen", tools));
        h->addWidget(button("DelButton", "L\u00f6schen", tools));
        h->addWidget(button("RotateLeftSpeedButton1", "\u21ba", tools));
        h->addWidget(button("RotateRightSpeedButton1", "\u21bb", tools));
        h->addWidget(button("Rotate180SpeedButton1", "180\u00b0", tools));
        h->addWidget(button("SaveBtn", "Save", tools));
        h->addWidget(button("btnBrowseForSymbol", "..", tools));
        h->addStretch(1);
        for (const char* name :
             {"RotateLeftSpeedButton1", "RotateRightSpeedButton1", "Rotate180SpeedButton1"})
            control<QPushButton>(QString::fromLatin1(name))->setFixedWidth(36);
    }
    // The core knows the rotation buttons by their short names.
    for (Bound& b : bound_) {
        if (b.key == QLatin1String("RotateLeftSpeedButton1")) b.key = QStringLiteral("RotateLeftButton");
        if (b.key == QLatin1String("RotateRightSpeedButton1")) b.key = QStringLiteral("RotateRightButton");
        if (b.key == QLatin1String("Rotate180SpeedButton1")) b.key = QStringLiteral("Rotate180Button");
    }
    left->addWidget(tools);
    left->addStretch(1);

    // The image views.
    auto* images = new QWidget(this);
    {
        auto* v = new QVBoxLayout(images);
        v->setContentsMargins(0, 0, 0, 0);
        ImageEnViewForMask = view("ImageEnViewForMask", images);
        ImageEnViewForMask->setMinimumSize(360, 300);
        ImageEnViewForMask->setCursor(Qt::PointingHandCursor);
        v->addWidget(ImageEnViewForMask, 1);
        auto* labels = new QWidget(images);
        auto* g = new QGridLayout(labels);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(label("ObjectLabel", "ObjectLabel", labels), 0, 0);
        g->addWidget(label("ComplexLabel", "ComplexLabel", labels), 0, 1);
        g->addWidget(label("ScreenShotLabel", "ScreenShot", labels), 0, 2);
        ObjectLabelImageEnView = view("ObjectLabelImageEnView", labels);
        ComplexLabelImageEnView = view("ComplexLabelImageEnView", labels);
        ImageEnView1 = view("ImageEnView1", labels);
        for (imageview::ImageView* lv : {ObjectLabelImageEnView, ComplexLabelImageEnView, ImageEnView1})
            lv->setFixedHeight(110);
        g->addWidget(ObjectLabelImageEnView, 1, 0);
        g->addWidget(ComplexLabelImageEnView, 1, 1);
        g->addWidget(ImageEnView1, 1, 2);
        v->addWidget(labels);
    }

    // Buttons at the bottom.
    auto* bottom = new QWidget(this);
    {
        auto* h = new QHBoxLayout(bottom);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(button("SaveButton", "Speichern", bottom));
        h->addWidget(button("ExitButton", "Beenden", bottom));
        h->addWidget(button("Undo", "R\u00fcckg\u00e4ngig", bottom));
        h->addWidget(button("ScreenShot", "Screen Shot", bottom));
        h->addWidget(button("BrowseKomplex", "Browse Komplex", bottom));
        h->addWidget(button("BrowseTemp", "Browse Temp", bottom));
        h->addWidget(button("EditTempButton1", "Edit Temp", bottom));
        h->addWidget(button("ClearTempButton1", "Clear Temp", bottom));
        h->addStretch(1);
        QFont bold = control<QPushButton>(QStringLiteral("SaveButton"))->font();
        bold.setBold(true);
        control<QPushButton>(QStringLiteral("SaveButton"))->setFont(bold);
    }

    // Status bars.
    auto* status = new QWidget(this);
    {
        auto* v = new QVBoxLayout(status);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (int b = 1; b <= 3; ++b) {
            auto* bar = new QStatusBar(status);
            bar->setObjectName(QStringLiteral("StatusBar%1").arg(b));
            bar->setSizeGripEnabled(false);
            std::vector<QLabel*> panels;
            const int count = b == 1 ? 7 : 2;
            for (int p = 0; p < count; ++p) {
                auto* l = new QLabel(bar);
                l->setObjectName(QStringLiteral("StatusBar%1Panel%2").arg(b).arg(p));
                const int width = b == 1 ? kBar1Widths[p] : (p == 0 ? kPanel0Width : 0);
                if (width > 0 && !(b == 1 && p == 1)) l->setFixedWidth(width);
                if (b == 1 && p == 1) l->setMinimumWidth(kBar1Widths[1] / 2);
                bar->addWidget(l, (p == 1) ? 1 : 0);
                panels.push_back(l);
            }
            panels_.push_back(panels);
            bars_.push_back(bar);
            v->addWidget(bar);
        }
        adminProgress_ = new QProgressBar(bars_[1]);
        adminProgress_->setObjectName(QStringLiteral("AdminProgressBar"));
        adminProgress_->setMaximumWidth(kPanel0Width * 2);
        adminProgress_->hide();
        bars_[1]->addPermanentWidget(adminProgress_);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(fields, 0);
    top->addWidget(images, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 0);
    outer->setSpacing(4);
    outer->addLayout(top, 1);
    outer->addWidget(bottom);
    outer->addWidget(status);
}

void TMaskWindow::connectHandlers() {
    TMask& m = mask_;
    InputSaveHooks& hooks = *saveHooks_;
    const auto click = [this](const char* name, std::function<void()> handler, bool busy = true) {
        QAbstractButton* b = control<QAbstractButton>(QString::fromLatin1(name));
        if (!b) return;
        handlers_[b->objectName()] = handler;
        connect(b, &QAbstractButton::clicked, this, [this, handler, busy] { runAction(handler, busy); });
    };
    const auto spinner = [this](const char* name, std::function<void()> down, std::function<void()> up) {
        TSpinButton* s = control<TSpinButton>(QString::fromLatin1(name));
        handlers_[s->objectName()] = up;
        connect(s, &TSpinButton::downClicked, this, [this, down] { runAction(down, false); });
        connect(s, &TSpinButton::upClicked, this, [this, up] { runAction(up, false); });
    };

    // Scans, plates and the links between the two plate rows.
    click("OpenScan", [&m, this] { m.OpenScanClick(*this); });
    click("BrowseForScans", [this] { BrowseForScansDirectory(); });
    spinner(
        "TafelNumSpinButton1", [&m] { m.TafelNumSpinButton1DownClick(); },
        [&m] { m.TafelNumSpinButton1UpClick(); });
    spinner(
        "TafelAlphaSpinButton1", [&m] { m.TafelAlphaSpinButton1DownClick(); },
        [&m] { m.TafelAlphaSpinButton1UpClick(); });
    spinner(
        "TafelNumSpinButton2", [&m] { m.TafelNumSpinButton2DownClick(); },
        [&m] { m.TafelNumSpinButton2UpClick(); });
    spinner(
        "TafelAlphaSpinButton2", [&m] { m.TafelAlphaSpinButton2DownClick(); },
        [&m] { m.TafelAlphaSpinButton2UpClick(); });
    click(
        "VerbundenCheckBox1", [&m] { m.VerbundenCheckBox1Click(); }, false);
    click(
        "VerbundenCheckBox2", [&m] { m.VerbundenCheckBox2Click(); }, false);
    click(
        "VerbundenCheckBox3", [&m] { m.VerbundenCheckBox3Click(); }, false);

    // Complex and figures.
    spinner(
        "KomplexNumSpinButton1", [&m] { m.KomplexNumSpinButton1DownClick(); },
        [&m] { m.KomplexNumSpinButton1UpClick(); });
    spinner(
        "KomplexAlphaSpinButton1", [&m] { m.KomplexAlphaSpinButton1DownClick(); },
        [&m] { m.KomplexAlphaSpinButton1UpClick(); });
    spinner(
        "Abb1SpinButton1", [&m] { m.Abb1SpinButton1DownClick(); }, [&m] { m.Abb1SpinButton1UpClick(); });
    spinner(
        "Abb1AlphaSpinButton1", [&m] { m.Abb1AlphaSpinButton1DownClick(); },
        [&m] { m.Abb1AlphaSpinButton1UpClick(); });
    spinner(
        "Abb2SpinButton1", [&m] { m.Abb2SpinButton1DownClick(); }, [&m] { m.Abb2SpinButton1UpClick(); });
    spinner(
        "Abb2AlphaSpinButton1", [&m] { m.Abb2AlphaSpinButton1DownClick(); },
        [&m] { m.Abb2AlphaSpinButton1UpClick(); });
    click(
        "IncAbbGesamt", [&m] { m.IncAbbGesamtClick(); }, false);
    for (const char* name : {"CopyFromClipboard1", "Copy2Clipboard1"}) {
        QAction* a = findChild<QAction*>(QString::fromLatin1(name));
        const bool from = name[4] == 'F';
        connect(a, &QAction::triggered, this, [this, &m, from] {
            runAction([this, &m, from] {
                if (from)
                    m.CopyFromClipboard1Click(clipboard_);
                else
                    m.Copy2Clipboard1Click(clipboard_);
            });
        });
    }

    // Single fields, modes and flags.
    click(
        "AnzahlButton", [&m] { m.AnzahlButtonClick(); }, false);
    click(
        "IncCharge", [&m] { m.IncChargeClick(); }, false);
    click(
        "TafelRadioButton", [&m] { m.TafelRadioButtonClick(); }, false);
    click(
        "KomplexRadioButton", [&m] { m.KomplexRadioButtonClick(); }, false);
    click(
        "NormalRadioButton", [&m] { m.NormalRadioButtonClick(); }, false);
    click(
        "AlphaModeCheckBox", [&m] { m.AlphaModeCheckBoxClick(); }, false);
    click(
        "SexCheckBox", [&m] { m.SexCheckBoxClick(); }, false);

    // Entry mode, navigation, sort orders, search, orphans.
    click("InputRadioButton", [&m, &hooks] { m.InputRadioButtonClick(hooks); });
    click("EditRadioButton", [&m] { m.EditRadioButtonClick(); });
    click("FirstButton", [&m] { m.FirstButtonClick(); });
    click("BackButton", [&m] { m.BackButtonClick(); });
    click("ForeButton", [&m] { m.ForeButtonClick(); });
    click("LastButton", [&m] { m.LastButtonClick(); });
    click("GotoButton", [&m] { m.GotoButtonClick(); });
    click("CloneButton", [&m, this] { m.CloneButtonClick(*this); });
    click("ZitatButton", [&m] { m.ZitatButtonClick(); });
    click("BearbeiterButton", [&m] { m.BearbeiterButtonClick(); });
    click("KomplexButton", [&m] { m.KomplexButtonClick(); });
    click("DateTimeButton", [&m] { m.DateTimeButtonClick(); });
    click("GoNextItem", [&m] { m.GoNextItemClick(); });
    click("GoLastItem", [&m] { m.GoLastItemClick(); });
    click("GoNextSubItem", [&m] { m.GoNextSubItemClick(); });
    click("GoLastSubItem", [&m] { m.GoLastSubItemClick(); });
    click("GoNextError", [&m] { m.GoNextErrorClick1(); });
    click("GoLastError", [&m] { m.GoLastErrorClick1(); });
    click("SuchButton", [&m] { m.SuchButtonClick(); });
    click("SearchOrphans", [&m] { m.SearchOrphansClick1(); });

    // The administrator's tools.
    click("DataErrors", [&m] { m.DataErrorsClick(); });
    click("DeleteDoubles", [&m] { m.MarkDoublesClick(); });
    click("MissingFiguresButton1", [&m] { m.MissingPlatesAndFiguresClick(); });
    click("CreateSubplates", [&m] { m.CreateSubplatesClick(); });
    click("Move2FlatButton1", [&m] { m.Move2FlatButton1Click(); });
    click("Move2QuillanorButton1", [&m] { m.Move2QuillanorButton1Click(); });

    // Images.
    click("EditImage", [&m, this] { m.EditImageClick(*this, *this); });
    click("SeparateImage", [&m, this] { m.SeparateImageClick(*this); });
    click("InsertImageFromTemp", [&m, &hooks] { m.InsertImageFromTempClick(hooks); });
    click("InsertImageFromPlate", [&m, this] { m.InsertImageFromPlateClick(*this); });
    click("ReplaceImage", [&m, &hooks, this] { m.ReplaceImageClick(*this, hooks); });
    click("DelButton", [&m, &hooks] { m.DelButtonClick(hooks); });
    click(
        "RotateLeftSpeedButton1", [this] { RotateLeftSpeedButton1Click(); }, false);
    click(
        "RotateRightSpeedButton1", [this] { RotateRightSpeedButton1Click(); }, false);
    click(
        "Rotate180SpeedButton1", [this] { Rotate180SpeedButton1Click(); }, false);
    click("SaveBtn", [this] { SaveBtnClick(); });
    click("btnBrowseForSymbol", [&m, this] { m.btnBrowseForSymbolClick(*this); });

    // The buttons at the bottom.
    click("SaveButton", [&m, &hooks] { m.SaveButtonClick(hooks); });
    click("ExitButton", [this] { ExitButtonClick(); });
    click("Undo", [&m, &hooks] { m.UndoClick(hooks); });
    click("ScreenShot", [this] { ScreenShotClick(); });
    click("BrowseKomplex", [this] { BrowseKomplexClick(); });
    click("BrowseTemp", [this] { BrowseTemp1(); });
    click("EditTempButton1", [this] { EditTempButton1Click(); });
    click("ClearTempButton1", [&m, this] { m.ClearTempButton1Click(*this); });

    // What runs on every change of a field's text (the filters keep numbers numbers).
    changes_ = {
        {QStringLiteral("KomplexEdit"), [&m] { m.KomplexPreventCharInNumericalOnChange(); }},
        {QStringLiteral("ChargeEdit"), [&m] { m.ChargePreventCharInNumericalOnChange(); }},
        {QStringLiteral("Tafel1Edit"), [&m] { m.TafelPreventCharInNumericalOnChange(); }},
        {QStringLiteral("Tafel2Edit"), [&m] { m.TafelPreventCharInNumericalOnChange(); }},
        {QStringLiteral("Alter1Edit"), [&m] { m.Alter1PreventCharInNumericalOnChange(); }},
        {QStringLiteral("Alter2Edit"), [&m] { m.Alter2PreventCharInNumericalOnChange(); }},
        {QStringLiteral("Abb1Edit"), [&m] { m.Abb1PreventCharInNumericalOnChange(); }},
        {QStringLiteral("Abb2Edit"), [&m] { m.Abb2PreventCharInNumericalOnChange(); }},
        {QStringLiteral("AnzahlEdit"), [&m] { m.AnzahlPreventCharInNumericalOnChange(); }},
        {QStringLiteral("bisComboBox"), [&m] { m.BisPreventNonBisCharOnChange(); }},
        {QStringLiteral("Abb1AlphaEdit"), [&m] { m.Abb1AlphaEditExit(); }},
        {QStringLiteral("Abb2AlphaEdit"), [&m] { m.Abb2AlphaEditExit(); }},
        {QStringLiteral("RecordEdit"),
         [&m] { m.RecordEditChange(m.controls.text(QStringLiteral("RecordEdit"))); }},
    };
}

// ---------------------------------------------------------------- binding

const TMaskWindow::Bound* TMaskWindow::boundOf(QWidget* widget) const {
    for (; widget; widget = widget->parentWidget())
        for (const Bound& b : bound_)
            if (b.widget == widget && (b.kind == Kind::Edit || b.kind == Kind::Combo)) return &b;
    return nullptr;
}

void TMaskWindow::pullFromWidgets() {
    for (const Bound& b : bound_) {
        switch (b.kind) {
        case Kind::Edit:
            mask_.controls[b.key].text = static_cast<QLineEdit*>(b.widget)->text();
            break;
        case Kind::Combo:
            mask_.controls[b.key].text = static_cast<QComboBox*>(b.widget)->currentText();
            break;
        case Kind::Check:
            mask_.controls[b.key].checked = static_cast<QCheckBox*>(b.widget)->isChecked();
            break;
        case Kind::Radio:
            mask_.controls[b.key].checked = static_cast<QRadioButton*>(b.widget)->isChecked();
            break;
        default:
            break;
        }
    }
}

bool TMaskWindow::enabledByWindow(const Bound& b) const {
    const QString name = b.widget->objectName();
    if (b.kind == Kind::Button || b.kind == Kind::Spin || b.kind == Kind::Check || b.kind == Kind::Radio) {
        // A control whose handler does not exist yet stays disabled; OnlyStampCheckBox only holds
        // a choice that Move2Quillanor reads.
        if (!handlers_.count(name) && name != QLatin1String("OnlyStampCheckBox")) return false;
    }
    if (mask_.WorkbookReadOnly() && TMask::WorkbookChangingControls().contains(name)) return false;
    if (std::find(analyzerControls_.begin(), analyzerControls_.end(), name) != analyzerControls_.end())
        return services_.AnalyzerAvailable();
    // Without waiting images a replacement goes through the analyzer.
    if (name == QLatin1String("ReplaceImage")) return waitingImages_ || services_.AnalyzerAvailable();
    return true;
}

void TMaskWindow::setHighlight(QWidget* widget, const MaskControl& c) {
    QPalette p = widget->palette();
    const QColor base = c.red      ? kPicked
                        : c.yellow ? kChanged
                                   : QApplication::palette(widget).color(QPalette::Base);
    if (p.color(QPalette::Base) == base) return;
    p.setColor(QPalette::Base, base);
    screenHelper_.SetOwnPalette(widget, p);
}

void TMaskWindow::pushToWidgets() {
    pushing_ = true;
    for (const Bound& b : bound_) {
        const MaskControl& c = mask_.controls.at(b.key);
        QWidget* w = b.widget;
        const QSignalBlocker block(w);
        switch (b.kind) {
        case Kind::Edit: {
            auto* e = static_cast<QLineEdit*>(w);
            if (e->text() != c.text) e->setText(c.text);
            setHighlight(e, c);
            break;
        }
        case Kind::Combo: {
            auto* box = static_cast<QComboBox*>(w);
            QStringList now;
            for (int i = 0; i < box->count(); ++i)
                now << box->itemText(i);
            if (now != c.items) {
                const QSignalBlocker blockLine(box->lineEdit());
                box->clear();
                box->addItems(c.items);
            }
            if (box->currentText() != c.text) {
                const int at = box->findText(c.text, Qt::MatchExactly);
                if (at >= 0) box->setCurrentIndex(at);
                box->setEditText(c.text);
            }
            setHighlight(box, c);
            break;
        }
        case Kind::Check:
            static_cast<QCheckBox*>(w)->setChecked(c.checked);
            break;
        case Kind::Radio:
            static_cast<QRadioButton*>(w)->setChecked(c.checked);
            break;
        case Kind::Button:
            // The core's captions are plain text; "&" would make a shortcut.
            if (!c.text.isEmpty())
                static_cast<QPushButton*>(w)->setText(
                    QString(c.text).replace(QStringLiteral("&"), QStringLiteral("&&")));
            break;
        case Kind::Label:
            if (!c.text.isEmpty()) static_cast<QLabel*>(w)->setText(c.text);
            break;
        default:
            break;
        }
        w->setEnabled(c.enabled && enabledByWindow(b));
        if (w->isHidden() == c.visible) w->setVisible(c.visible);
        if (!c.hint.isEmpty()) w->setToolTip(c.hint);
    }
    for (const auto& [place, text] : mask_.StatusTexts) {
        const int bar = place.first, panel = place.second;
        if (bar < 1 || bar > 3 || panel < 0) continue;
        std::vector<QLabel*>& panels = panels_[std::size_t(bar - 1)];
        while (int(panels.size()) <= panel) {
            auto* l = new QLabel(bars_[std::size_t(bar - 1)]);
            l->setObjectName(QStringLiteral("StatusBar%1Panel%2").arg(bar).arg(panels.size()));
            bars_[std::size_t(bar - 1)]->addWidget(l);
            panels.push_back(l);
        }
        panels[std::size_t(panel)]->setText(text);
    }
    if (QLabel* sites = control<QLabel>(QStringLiteral("SitesNumber")))
        sites->setText(QString::number(mask_.SitesCount));
    // The main window shows the current job's scans folder, which a scan's pick may have changed.
    const QString scans = mask_.store().jobs.CurrentJob.ScansDirectory;
    if (!scansFolderKnown_ || scans != scansFolder_) {
        if (scansFolderKnown_) services_.ScansFolderChanged();
        scansFolder_ = scans;
        scansFolderKnown_ = true;
    }
    const int editModeItem = mask_.controls.at(QStringLiteral("EditMode1")).enabled ? 1 : 0;
    if (editModeItem != editModeItem_) {
        editModeItem_ = editModeItem;
        services_.SetEditModeItemEnabled(editModeItem == 1);
    }
    pushing_ = false;
}

QString TMaskWindow::statusText(int bar, int panel) const {
    if (bar < 1 || bar > 3 || panel < 0) return {};
    const std::vector<QLabel*>& panels = panels_[std::size_t(bar - 1)];
    return panel < int(panels.size()) ? panels[std::size_t(panel)]->text() : QString();
}

void TMaskWindow::showAdminProgress(std::uint32_t done, std::uint32_t total) {
    if (done == 0 && !adminProgress_->isVisible()) adminTimer_.start();
    if (done >= total) {
        adminProgress_->hide();
        return;
    }
    if (!adminProgress_->isVisible()) {
        // Short runs end before a bar would be seen: it would only flicker.
        if (!adminTimer_.isValid() || adminTimer_.elapsed() < progressDelayMs) return;
        adminProgress_->show();
    }
    adminProgress_->setRange(0, int(std::min<std::uint32_t>(total, INT_MAX)));
    adminProgress_->setValue(int(std::min<std::uint32_t>(done, INT_MAX)));
    // The tool runs on this thread: let the bar paint, but take no clicks meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMaskWindow::runAction(const std::function<void()>& handler, bool busy) {
    BusyCursor cursor(busy);
    ++depth_;
    try {
        pullFromWidgets();
        commitEdit();
        handler();
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    } catch (...) {
        messages_.show(dialogs::MsgType::Error, QStringLiteral("An unexpected error occurred."),
                       dialogs::Button::OK);
    }
    --depth_;
    waitingImages_ = CountPngFiles(mask_.store().settings.TempDir) > 0;
    pushToWidgets();
}

void TMaskWindow::runStep(const std::function<void()>& step) {
    ++depth_;
    try {
        step();
    } catch (...) {
        --depth_;
        pushToWidgets();
        throw;
    }
    --depth_;
    waitingImages_ = CountPngFiles(mask_.store().settings.TempDir) > 0;
    pushToWidgets();
}

void TMaskWindow::commitEdit() {
    if (!editing_) return;
    const Bound* b = boundOf(editing_);
    editing_ = nullptr;
    if (b) mask_.CommitControl(b->key);
}

void TMaskWindow::runChange(const QString& key) {
    const auto it = changes_.find(key);
    if (it == changes_.end()) {
        // Without a change handler the text only goes into the controls.
        if (const Bound* b = boundOf(control<QWidget>(key))) {
            if (b->kind == Kind::Edit)
                mask_.controls[key].text = static_cast<QLineEdit*>(b->widget)->text();
            else
                mask_.controls[key].text = static_cast<QComboBox*>(b->widget)->currentText();
        }
        return;
    }
    ++depth_;
    try {
        pullFromWidgets();
        it->second();
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    }
    --depth_;
    // Keeps the caret where the user typed when the handler changed nothing before it.
    QLineEdit* line = qobject_cast<QLineEdit*>(control<QWidget>(key));
    if (auto* box = qobject_cast<QComboBox*>(control<QWidget>(key))) line = box->lineEdit();
    const int caret = line ? line->cursorPosition() : 0;
    const QString before = line ? line->text() : QString();
    pushToWidgets();
    if (line && line->text() != before) line->setCursorPosition(std::min(caret, int(line->text().size())));
}

void TMaskWindow::onFocusChanged(QWidget* old, QWidget* now) {
    if (pushing_ || closing_) return;
    // Focus going to a message box or another window is no exit; the exit comes when it returns
    // and moves on inside the mask.
    if (!now || !inside(now, this)) return;
    if (editing_ && !inside(now, editing_)) {
        if (depth_ == 0)
            runAction([this] {}, false);
        else
            editing_ = nullptr;
    }
    Q_UNUSED(old);
    if (const Bound* b = boundOf(now)) editing_ = b->widget;
}

// ---------------------------------------------------------------- window steps

void TMaskWindow::applyTexts() {
    const i18n::Table& table = languages_.table(kTable);
    for (const QString& key : table.keys()) {
        if (key.startsWith(QLatin1String("IDS_"))) {
            mask_.texts.set(key, languages_.text(kTable, key));
        } else if (key.endsWith(kHintSuffix)) {
            const QString name = key.left(key.size() - kHintSuffix.size());
            if (QWidget* w = control<QWidget>(name))
                if (mask_.controls.at(name).hint.isEmpty()) w->setToolTip(languages_.text(kTable, key));
        }
    }
    pushToWidgets();
}

void TMaskWindow::FormCreate() {
    const TConfig& config = mask_.store().settings.Config;
    if (config.UseActiveColorsInMask) {
        screenHelper_.SetActive(false);
        screenHelper_.SetFocusColor(QColor(0x00, 0x80, 0x00));
        screenHelper_.SetFocusFontColor(QColor(0xFF, 0x00, 0x00));
        screenHelper_.SetActive(true);
    } else {
        screenHelper_.SetActive(false);
    }
    pushToWidgets();
}

void TMaskWindow::FormShow() {
    runStep([this] { mask_.FormShow(); });
}

int TMaskWindow::ShowModal() {
    FormShow();
    closing_ = false;
    exec();
    return mask_.MaskResultCode;
}

void TMaskWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window fits the screen it is on.
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        QSize size = sizeHint().expandedTo(QSize(1280, 860)).boundedTo(area.size());
        resize(size);
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft().x() < area.left() ? area.left() : frame.topLeft().x(),
             frame.topLeft().y() < area.top() ? area.top() : frame.topLeft().y());
    }
    pushToWidgets();
}

void TMaskWindow::reject() {
    // The close box (Escape does nothing) leaves the mask as Exit does: what waits is saved.
    if (closing_) return;
    closing_ = true;
    runAction([this] { mask_.FormClose(); });
    services_.ShowMainWindow();
    QDialog::reject();
}

void TMaskWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void TMaskWindow::ExitButtonClick() {
    mask_.ExitButtonClick();
    mask_.FormClose();
    closing_ = true;
    services_.ShowMainWindow();
    done(QDialog::Rejected);
}

bool TMaskWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ImageEnViewForMask->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A click on the image opens it in the image editor.
        runAction([this] { mask_.EditImageClick(*this, *this); });
        return true;
    }
    if (event->type() == QEvent::Resize) {
        for (imageview::ImageView* v :
             {ImageEnViewForMask, ObjectLabelImageEnView, ComplexLabelImageEnView, ImageEnView1})
            if (watched == v && !v->image().isNull()) v->fit();
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- image views

void TMaskWindow::showImageProperties(const imageview::ImageView& view) {
    const imaging::IOParams& p = view.ioParams();
    mask_.StatusTexts[{1, 4}] = QStringLiteral("Width: ") + QString::number(view.image().width());
    mask_.StatusTexts[{1, 5}] = QStringLiteral("Height: ") + QString::number(view.image().height());
    mask_.StatusTexts[{1, 6}] = QStringLiteral("Dpi: ") + QString::number(p.dpiX);
    services_.ShowPropertyIOParams(p);
}

void TMaskWindow::ShowMaskImage(const QString& path) {
    ImageEnViewForMask->blank();
    const imaging::IoResult r = ImageEnViewForMask->loadFromFile(path);
    if (!r) {
        mask_.StatusTexts[{1, 2}] = r.message;
        return;
    }
    mask_.StatusTexts[{1, 2}].clear();
    ImageEnViewForMask->clearUndo();
    ImageEnViewForMask->fit();
    showImageProperties(*ImageEnViewForMask);
    mask_.controls["SaveBtn"].enabled = false;
}

void TMaskWindow::ShowObjectLabel(const QString& path) {
    if (ObjectLabelImageEnView->loadFromFile(path)) ObjectLabelImageEnView->fit();
}

void TMaskWindow::ShowComplexLabel(const QString& path) {
    if (ComplexLabelImageEnView->loadFromFile(path)) ComplexLabelImageEnView->fit();
}

void TMaskWindow::ClearImageViews() {
    ImageEnViewForMask->setBackground(qRgb(255, 255, 255));
    for (imageview::ImageView* v : {ImageEnViewForMask, ObjectLabelImageEnView, ComplexLabelImageEnView}) {
        v->blank();
        v->clearUndo();
        v->viewport()->update();
    }
    mask_.controls["SaveBtn"].enabled = false;
}

void TMaskWindow::LoadTempImages() {
    mask_.LoadTempImagesIntoMask(*this);
}

bool TMaskWindow::OpenScanInAnalyzer(const QString& scan) {
    return services_.AnalyzerAvailable() && services_.OpenScanInAnalyzer(scan);
}

void TMaskWindow::EditImageFile(const QString& image) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    services_.EditImageFile(image);
    QApplication::restoreOverrideCursor();
}

QString TMaskWindow::ChooseImageFile(const QString& folder, const QString& title) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const QString chosen = services_.ChooseImageFile(folder, title);
    QApplication::restoreOverrideCursor();
    return chosen;
}

void TMaskWindow::rotateShown(int quarterTurns) {
    if (ImageEnViewForMask->image().isNull()) return;
    ImageEnViewForMask->changeImage(imaging::rotateQuarterTurns(ImageEnViewForMask->image(), quarterTurns));
    ImageEnViewForMask->fit();
    mask_.controls["SaveBtn"].enabled = true;
}

void TMaskWindow::RotateLeftSpeedButton1Click() {
    rotateShown(1);
}

void TMaskWindow::RotateRightSpeedButton1Click() {
    rotateShown(-1);
}

void TMaskWindow::Rotate180SpeedButton1Click() {
    rotateShown(2);
}

void TMaskWindow::SaveBtnClick() {
    const bool waiting = mask_.EntryMode == 0 || mask_.ReplaceImageMode;
    QString path;
    if (waiting)
        path = mask_.TempImageFiles.isEmpty() ? QString() : mask_.TempImageFiles.first();
    else if (mask_.RecordImageFound)
        // Never over the error image that stands in for a missing one.
        path = mask_.ShownImagePath;
    if (path.isEmpty()) return;
    const imaging::IoResult r = ImageEnViewForMask->saveToFile(path);
    if (!r) {
        messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
        return;
    }
    mask_.controls["SaveBtn"].enabled = false;
}

void TMaskWindow::ScreenShotClick() {
    QWidget* target = QApplication::activeWindow() ? QApplication::activeWindow() : window();
    const QImage capture = target->grab().toImage();
    ImageEnView1->setImage(capture);
    ImageEnView1->fit();
    QString program = QFileInfo(mask_.store().settings.ProgramFile).fileName();
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) program.chop(4);
    const imaging::IoResult r = analyzer::WriteScreenShot(capture, MainDataDir, program, lastScreenShot_);
    if (!r) messages_.show(dialogs::MsgType::Error, r.message, dialogs::Button::OK);
}

void TMaskWindow::EditTempButton1Click() {
    EditImagesInTemp->Fill(mask_.store().settings.TempDir);
    // Beside the mask, not over it.
    const QRect frame = frameGeometry();
    EditImagesInTemp->move(frame.right() + 1 - EditImagesInTemp->width() / 2, frame.top());
    EditImagesInTemp->show();
    EditImagesInTemp->raise();
}

void TMaskWindow::BrowseKomplexClick() {
    services_.BrowseFolder(mask_.BrowseKomplexPath());
}

void TMaskWindow::BrowseTemp1() {
    services_.BrowseFolder(mask_.BrowseTemp1());
}

void TMaskWindow::BrowseForScansDirectory() {
    mask_.BrowseForScansDirectory(*this);
}
