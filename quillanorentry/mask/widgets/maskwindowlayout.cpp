// The entry mask's window: its controls made under their object names and laid out.
#include "quillanorentry/mask/widgets/maskwindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quillanorentry/mask/widgets/spinbutton.h"

namespace {

// The window's widths of the status panels: panel 0 of every bar, then bar 1's panels 1 to 6.
constexpr int kPanel0Width = 60;
constexpr int kBar1Widths[] = {kPanel0Width, 600, 60, 130, 80, 80, 80};

// A status panel at least as wide as its width and never narrower than its text, whatever the
// language: the layout may shrink the stretching path panel, never cut a caption.
class PanelLabel : public QLabel {
public:
    PanelLabel(int least, QWidget* parent) : QLabel(parent), least_(least) {}
    QSize minimumSizeHint() const override {
        QSize s = QLabel::minimumSizeHint();
        s.setWidth(std::max(s.width(), least_));
        return s;
    }
    QSize sizeHint() const override {
        QSize s = QLabel::sizeHint();
        s.setWidth(std::max(s.width(), least_));
        return s;
    }

private:
    int least_;
};

} // namespace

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

QWidget* TMaskWindow::button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter in a field never presses a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    // "+1" reads "+1" also in a right-to-left language, which would turn it into "1+".
    // The mark does it for the text (Qt lays out a text without a letter in the application's direction).
    if (QByteArray(caption) == "+1") {
        b->setLayoutDirection(Qt::LeftToRight);
        b->setText(QChar(0x200E) + b->text());
    }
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
                const int width = b == 1 ? kBar1Widths[p] : (p == 0 ? kPanel0Width : 0);
                QLabel* l = b == 1 && p == 1 ? new QLabel(bar) : new PanelLabel(width, bar);
                l->setObjectName(QStringLiteral("StatusBar%1Panel%2").arg(b).arg(p));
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
