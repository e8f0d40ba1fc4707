// The entry mask's window: its controls made under their object names and laid out.
#include "quillanorentry/mask/widgets/maskwindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/dialogs/widgets/screenfit.h"
#include "quillanorentry/mask/widgets/spinbutton.h"

namespace {

// The window's widths of the status panels: panel 0 of every bar, then bar 1's panels 1 to 6.
constexpr int kPanel0Width = 60;
constexpr int kBar1Widths[] = {kPanel0Width, 600, 60, 130, 80, 80, 80};

// A status panel at least as wide as its width and never narrower than its text, whatever the
// language: the layout may shrink the stretching path panel, never cut a caption.
class PanelLabel : public QLabel {
public:
    // least is the floor width in pixels that both size hints keep to.
    PanelLabel(int least, QWidget* parent) : QLabel(parent), least_(least) {}
    // Raises only the width to the floor. A caption needing 40 px reports 60 under a floor of 60,
    // and one needing 90 reports 90; the height is QLabel's own.
    QSize minimumSizeHint() const override {
        QSize s = QLabel::minimumSizeHint();
        s.setWidth(std::max(s.width(), least_));
        return s;
    }
    // Same floor as the minimum, so the layout's preferred width is never below the panel's
    // nominal width either.
    QSize sizeHint() const override {
        QSize s = QLabel::sizeHint();
        s.setWidth(std::max(s.width(), least_));
        return s;
    }

private:
    int least_;
};

// A status panel that shows a path: it takes the room left over and, where a path is longer than
// that, shows its start and end with "…" between them and the whole path as its tip. A deep folder
// would otherwise widen the window beyond the screen.
class PathPanel : public QLabel {
public:
    explicit PathPanel(QWidget* parent) : QLabel(parent) {
        // The layout checks of the tests know a panel that shortens its text on purpose.
        setProperty("elidesText", true);
    }
    // Caps only the minimum width at kLeast. The layout may squeeze the panel to 120 px however
    // long the path is, while sizeHint still asks for the whole path when there is room.
    QSize minimumSizeHint() const override {
        QSize s = QLabel::minimumSizeHint();
        s.setWidth(std::min(s.width(), kLeast));
        return s;
    }

protected:
    // Paints the elided text itself instead of letting QLabel paint; text() keeps the whole path,
    // so the tooltip and callers still see it unshortened.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect room = contentsRect();
        QString shown = this->shown(room.width());
        // A path reads left to right also where the window runs right to left (its leading "/"
        // would stand at its end); the panel keeps its place.
        if (!shown.isEmpty() && !shown.isRightToLeft()) shown = QChar(0x202A) + shown + QChar(0x202C);
        // visualAlignment mirrors the label's alignment in a right-to-left layout, so the panel's
        // text sits on the same side as the layout's other text.
        style()->drawItemText(&p, room,
                              QStyle::visualAlignment(layoutDirection(), alignment() | Qt::AlignVCenter),
                              palette(), isEnabled(), shown, foregroundRole());
    }
    // Only an elided path shows its full text as a tip. When the whole path fits, the event goes
    // on to QLabel like any other.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && shown(contentsRect().width()) != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
            return true;
        }
        return QLabel::event(e);
    }

private:
    // Floor in pixels below which the path panel's minimum width never goes.
    static constexpr int kLeast = 120;
    QString shown(int width) const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, width); }
};

} // namespace

// The object name is the key connectInput uses for runChange and the one later lookups through
// control<>() pass. A width of 0 or less leaves the width to the layout.
QWidget* TMaskWindow::edit(const char* name, QWidget* parent, int width) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (width > 0) e->setFixedWidth(width);
    bind(e, Kind::Edit);
    connectInput(e, e->objectName());
    return e;
}

// Editable so the user can type, with NoInsert so typed text never becomes a new list entry. A
// width of 0 or less gives a minimum of 12 characters instead of a fixed width.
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
    // Sizes the box by that minimum length rather than its longest item, so a long list entry
    // can't widen the mask.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bind(c, Kind::Combo);
    connectInput(c, c->objectName());
    return c;
}

// Captions are UTF-8 (umlauts, arrows, degree sign), names Latin-1. A button is bound but not
// connected here; connectHandlers wires its click.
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
    // A sign or two ("..", "?", "+1") needs no button as wide as a word.
    if (QByteArray(caption).size() <= 2) {
        const QFontMetrics fm = b->fontMetrics();
        // At least as wide as the button is tall, so a one-sign button is never narrower than
        // square; otherwise the text's advance plus two average characters and 6 px of padding.
        b->setFixedWidth(std::max(b->sizeHint().height(),
                                  fm.horizontalAdvance(b->text()) + 2 * fm.averageCharWidth() + 6));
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

// TSpinButton takes the name itself; connectHandlers reaches its down and up signals by that name.
QWidget* TMaskWindow::spin(const char* name, QWidget* parent) {
    auto* s = new TSpinButton(QString::fromLatin1(name), parent);
    bind(s, Kind::Spin);
    return s;
}

// A null name makes a free caption (the "-" between the two ages): it gets no object name and is
// not bound, so nothing can look it up.
QLabel* TMaskWindow::label(const char* name, const char* caption, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    if (name) {
        l->setObjectName(QString::fromLatin1(name));
        bind(l, Kind::Label);
    }
    return l;
}

// Bound like the controls, though nothing is wired to a group box here.
QGroupBox* TMaskWindow::group(const char* name, const char* caption, QWidget* parent) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    bind(g, Kind::Group);
    return g;
}

// Filters on the view and on its viewport both go to this window, since a scroll area's mouse and
// paint events arrive at the viewport, not the view.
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
    // Null entries are skipped. The trailing stretch packs the widgets to the leading side instead
    // of spreading them. The braced list is evaluated left to right, so its widgets are made in
    // reading order.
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
    // Shared margins and spacing of every group box that stacks its content.
    const auto vbox = [](QGroupBox* g) {
        auto* v = new QVBoxLayout(g);
        v->setContentsMargins(6, 4, 6, 4);
        v->setSpacing(3);
        return v;
    };
    // Shared margins and spacing of the grid-laid group boxes; some callers tighten the vertical
    // spacing to 2 afterwards.
    const auto grid = [](QWidget* parent) {
        auto* g = new QGridLayout(parent);
        g->setContentsMargins(6, 4, 6, 4);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(3);
        return g;
    };

    // The window on a 1280 x 800 screen: the record's fields on the left, the image with its tools on
    // the right, below both the modes, navigation, sort orders, search, administration and the label
    // views, then the buttons and the status bars. Controls are made in the order the Tab key visits them.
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
        // edit() returns the QLineEdit it made, typed as QWidget, so the cast holds; the thesaurus
        // field is shown, not typed into.
        auto* thesaurus = static_cast<QLineEdit*>(edit("ThesaurusEdit", cultureRow, 160));
        thesaurus->setReadOnly(true);
        h->addWidget(thesaurus);
        h->addStretch(1);
    }
    left->addWidget(cultureRow);

    // Site, in two rows.
    QGroupBox* site = group("SiteGroupBox", "Fundort", fields);
    {
        auto* g = grid(site);
        g->addWidget(label("LandLabel", "Land:", site), 0, 0);
        g->addWidget(combo("LandComboBox", site, 200), 0, 1);
        g->addWidget(label("CodeLabel", "Code:", site), 0, 2);
        auto* code = static_cast<QLineEdit*>(edit("CodeEdit", site, 60));
        code->setReadOnly(true);
        g->addWidget(code, 0, 3);
        g->addWidget(label("RegionLabel", "Region:", site), 0, 4);
        g->addWidget(combo("RegionComboBox", site, 200), 0, 5);
        g->addWidget(label("SitesNumber", "", site), 0, 6);
        g->addWidget(label("FuOLabel", "Fundort:", site), 1, 0);
        // Spans row 1, columns 1 to 3, so the wider site box reaches under Land, the code label
        // and the code field.
        g->addWidget(combo("FuOComboBox", site, 330), 1, 1, 1, 3);
        g->addWidget(label("SiteTypeLabel", "Fundortart:", site), 1, 4);
        g->addWidget(combo("SiteTypeComboBox", site, 200), 1, 5);
        // Column 7 lies past the last used column 6; its stretch takes the spare width, so the
        // fixed-width columns keep their places.
        g->setColumnStretch(7, 1);
    }
    left->addWidget(site);

    // Plates: the plate to open and the record's plate, linked column by column; beside them the
    // complex over the figure.
    auto* platesRow = new QWidget(fields);
    auto* platesBeside = new QHBoxLayout(platesRow);
    platesBeside->setContentsMargins(0, 0, 0, 0);
    platesBeside->setSpacing(6);
    QGroupBox* plates = group("PlateGroupBox", "Tafel, Abbildung etc.", platesRow);
    {
        auto* g = grid(plates);
        g->setVerticalSpacing(2);
        g->addWidget(label("Tafel1Label", "Tafel zu \u00d6ffnen", plates), 0, 0);
        g->addWidget(combo("Prefix1ComboBox", plates, 48), 0, 1);
        // Each cell holds a row widget, so a field and its spin button share one grid column.
        g->addWidget(row(plates, {edit("Tafel1Edit", plates, 50), spin("TafelNumSpinButton1", plates)}), 0,
                     2);
        g->addWidget(
            row(plates, {edit("Tafel1AlphaEdit", plates, 40), spin("TafelAlphaSpinButton1", plates)}), 0, 3);
        g->addWidget(
            row(plates, {button("OpenScan", "Open Scan", plates), button("BrowseForScans", "..", plates)}), 0,
            4);
        // The three links sit under columns 1 to 3 (prefix, number, letter), between the two plate
        // rows they link.
        g->addWidget(check("VerbundenCheckBox1", "Verb.1", plates), 1, 1);
        g->addWidget(check("VerbundenCheckBox2", "Verb.2", plates), 1, 2);
        g->addWidget(check("VerbundenCheckBox3", "Verb.3", plates), 1, 3);
        g->addWidget(label("Tafel2Label", "Tafel in Quillanor", plates), 2, 0);
        g->addWidget(combo("Prefix2ComboBox", plates, 48), 2, 1);
        g->addWidget(row(plates, {edit("Tafel2Edit", plates, 50), spin("TafelNumSpinButton2", plates)}), 2,
                     2);
        g->addWidget(
            row(plates, {edit("Tafel2AlphaEdit", plates, 40), spin("TafelAlphaSpinButton2", plates)}), 2, 3);
        // Column 5 is past the last used column 4 and takes the slack, as in the site box.
        g->setColumnStretch(5, 1);
    }
    // Only names are stored, so it does not matter that SeparateImage and InsertImageFromPlate are
    // made further down in the tools box.
    analyzerControls_ = {QStringLiteral("OpenScan"), QStringLiteral("SeparateImage"),
                         QStringLiteral("InsertImageFromPlate")};
    // Stretch 1 here and 0 for the complex and figure column, so the plate box takes the spare
    // width of the row.
    platesBeside->addWidget(plates, 1);

    auto* complexAndFigure = new QWidget(platesRow);
    {
        auto* v = new QVBoxLayout(complexAndFigure);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        QGroupBox* complex = group("KomplexGroupBox", "Komplex:", complexAndFigure);
        vbox(complex)->addWidget(
            row(complex, {edit("KomplexEdit", complex, 60), spin("KomplexNumSpinButton1", complex),
                          edit("KomplexAlphaEdit", complex, 60), spin("KomplexAlphaSpinButton1", complex)}));
        auto* alpha = control<QLineEdit>(QStringLiteral("KomplexAlphaEdit"));
        // The custom policy replaces the line edit's standard menu with the one below, which is
        // its child and goes with it.
        alpha->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* menu = new QMenu(alpha);
        menu->setObjectName(QStringLiteral("KomplexPopupMenu"));
        // The action's text and its object name differ. connectHandlers finds the actions by the
        // object names "CopyFromClipboard1" and "Copy2Clipboard1", so those must stay as they are.
        menu->addAction(QStringLiteral("CopyFromClipboard"))
            ->setObjectName(QStringLiteral("CopyFromClipboard1"));
        menu->addAction(QStringLiteral("CopyToClipboard"))->setObjectName(QStringLiteral("Copy2Clipboard1"));
        // The requested point is in the line edit's coordinates, hence mapToGlobal. With the menu
        // as context the connection ends when the menu is destroyed.
        connect(alpha, &QWidget::customContextMenuRequested, menu,
                [menu, alpha](QPoint at) { menu->popup(alpha->mapToGlobal(at)); });
        v->addWidget(complex);

        QGroupBox* figure = group("FigureGroupBox", "Abbildung", complexAndFigure);
        // Made before the braced list so it can stand between the two figure numbers in the row.
        auto* range = static_cast<QComboBox*>(combo("bisComboBox", figure, 44));
        vbox(figure)->addWidget(
            row(figure, {edit("Abb1Edit", figure, 44), spin("Abb1SpinButton1", figure),
                         edit("Abb1AlphaEdit", figure, 34), spin("Abb1AlphaSpinButton1", figure), range,
                         edit("Abb2Edit", figure, 44), spin("Abb2SpinButton1", figure),
                         edit("Abb2AlphaEdit", figure, 34), spin("Abb2AlphaSpinButton1", figure),
                         button("IncAbbGesamt", "+1", figure)}));
        v->addWidget(figure);
        // Keeps the complex and figure boxes at the top when the plates box beside them is taller.
        v->addStretch(1);
    }
    platesBeside->addWidget(complexAndFigure);
    left->addWidget(platesRow);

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
        // The unnamed "-" label is not bound; only the two age fields are.
        av->addWidget(
            row(age, {edit("Alter1Edit", age, 50), label(nullptr, "-", age), edit("Alter2Edit", age, 50)}));
        av->addStretch(1);
        h->addWidget(age);
        h->addStretch(1);
    }
    left->addWidget(typesRow);

    // Single fields, several to a row.
    auto* single = new QWidget(fields);
    {
        // A plain grid without the group-box margins, so the single fields line up with the boxes'
        // outer edges above.
        auto* g = new QGridLayout(single);
        g->setContentsMargins(0, 0, 0, 0);
        g->setVerticalSpacing(3);
        g->addWidget(label("AnzahlLabel", "Anzahl:", single), 0, 0);
        // The row in column 1 ends with the comment label, so the comment field can take the wide,
        // stretching column 2.
        g->addWidget(
            row(single, {edit("AnzahlEdit", single, 50), button("AnzahlButton", "?", single),
                         label("ChargeLabel", "Charge:", single), edit("ChargeEdit", single, 50),
                         button("IncCharge", "+1", single), label("KommentarLabel", "Kommentar:", single)}),
            0, 1);
        g->addWidget(edit("KommentarEdit", single), 0, 2, 1, 3);
        g->addWidget(label("ZitatLabel", "Zitat:", single), 1, 0);
        g->addWidget(edit("ZitatEdit", single), 1, 1, 1, 2);
        g->addWidget(label("BearbeiterLabel", "Bearbeiter:", single), 1, 3);
        g->addWidget(edit("BearbeiterEdit", single, 200), 1, 4);
        auto* numbers =
            row(single, {label("LfdNrLabel", "LfdNr:", single), edit("LfdNrEdit", single, 60),
                         label("GesamtLabel", "Gesamt:", single), edit("GesamtEdit", single, 60),
                         label("SortIndexLabel", "SortIndex:", single), edit("SortIndexEdit", single, 60)});
        // These lookups succeed only because the row above has just made the three fields.
        for (const char* name : {"LfdNrEdit", "GesamtEdit", "SortIndexEdit"})
            control<QLineEdit>(QString::fromLatin1(name))->setReadOnly(true);
        // The numbers row spans all five columns of row 2 and is not bound to any one column's
        // width.
        g->addWidget(numbers, 2, 0, 1, 5);
        g->setColumnStretch(2, 1);
    }
    left->addWidget(single);
    // Keeps the field groups at the top of the left column when the image column is taller.
    left->addStretch(1);

    // Modes, entry mode and navigation, sort orders, search and administration.
    auto* band = new QWidget(this);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(0, 0, 0, 0);
    {
        QGroupBox* modes = group("ModesGroupBox", "Modi", band);
        auto* mv = vbox(modes);
        mv->addWidget(radio("TafelRadioButton", "Tafel-", modes));
        mv->addWidget(radio("KomplexRadioButton", "Komplex-", modes));
        mv->addWidget(radio("NormalRadioButton", "Normal-", modes));
        mv->addWidget(check("AlphaModeCheckBox", "AlphaMode", modes));
        mv->addStretch(1);
        bandRow->addWidget(modes);

        QGroupBox* entry = group("EntryModeGroupBox", "EntryMode", band);
        auto* ev = vbox(entry);
        ev->addWidget(row(entry, {radio("InputRadioButton", "InputMode", entry),
                                  radio("EditRadioButton", "EditMode", entry)}));
        ev->addWidget(row(entry, {button("FirstButton", " < <", entry), button("BackButton", " <", entry),
                                  button("ForeButton", "> ", entry), button("LastButton", "> > ", entry)}));
        ev->addWidget(row(
            entry, {edit("RecordEdit", entry, 70), button("GotoButton", "Gehe zu Record Nummer", entry)}));
        ev->addWidget(button("CloneButton", "Klone Datensatz", entry));
        ev->addStretch(1);
        for (const char* name : {"FirstButton", "BackButton", "ForeButton", "LastButton"})
            control<QPushButton>(QString::fromLatin1(name))->setFixedWidth(44);
        bandRow->addWidget(entry);

        QGroupBox* sort = group("SortGroupBox", "Sortiere nach:", band);
        auto* sg = grid(sort);
        sg->setVerticalSpacing(2);
        sg->addWidget(button("ZitatButton", "Zitat", sort), 0, 0);
        sg->addWidget(button("BearbeiterButton", "Bearbeiter", sort), 0, 1);
        sg->addWidget(button("KomplexButton", "Komplex", sort), 1, 0);
        // A doubled ampersand shows one "&". A single one would mark the next letter as a shortcut
        // and vanish from the caption.
        sg->addWidget(button("DateTimeButton", "Datum && Zeit", sort), 1, 1);
        sg->addWidget(label("SortedByLabel", "Sortiert nach:", sort), 2, 0);
        sg->addWidget(label("SortiertNach", "", sort), 2, 1);
        sg->addWidget(button("GoLastItem", "Zitat zur\u00fcck<", sort), 3, 0);
        sg->addWidget(button("GoNextItem", ">Zitat vor", sort), 3, 1);
        sg->addWidget(button("GoLastSubItem", "Tafel zur\u00fcck<", sort), 4, 0);
        sg->addWidget(button("GoNextSubItem", ">Tafel vor", sort), 4, 1);
        sg->addWidget(button("GoLastError", "GoLastError", sort), 5, 0);
        sg->addWidget(button("GoNextError", "GoNextError", sort), 5, 1);
        // Row 6 is below the last button row 5 and takes the spare height, so the buttons keep
        // their spacing.
        sg->setRowStretch(6, 1);
        bandRow->addWidget(sort);

        auto* right = new QWidget(band);
        auto* rv = new QVBoxLayout(right);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(4);
        QGroupBox* search = group("SearchGroupBox", "Suche", right);
        vbox(search)->addWidget(
            row(search, {edit("SearchField", search, 140), button("SuchButton", "Suche!", search)}));
        rv->addWidget(search);
        QGroupBox* admin = group("AdministrationGroupBox", "Administration", right);
        auto* ag = grid(admin);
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
        bandRow->addWidget(right);
    }

    // The image and its tools.
    auto* images = new QWidget(this);
    auto* iv = new QVBoxLayout(images);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(4);
    QGroupBox* tools = group("EditImageGroupBox", "Bildbearbeitung", images);
    {
        auto* g = grid(tools);
        g->setVerticalSpacing(2);
        // Each tool row is one row widget in column 0 of the tools grid, so rows of different
        // lengths don't force shared columns.
        const auto toolRow = [&](int at, std::initializer_list<QWidget*> widgets) {
            g->addWidget(row(tools, widgets), at, 0);
        };
        toolRow(0, {button("EditImage", "Bearbeite", tools), button("SeparateImage", "Teile", tools),
                    button("InsertImageFromTemp", "Insert from Temp", tools)});
        toolRow(1, {button("InsertImageFromPlate", "Insert from Plate", tools),
                    button("ReplaceImage", "Ersetzen", tools), button("DelButton", "L\u00f6schen", tools)});
        toolRow(2, {button("RotateLeftSpeedButton1", "\u21ba", tools),
                    button("RotateRightSpeedButton1", "\u21bb", tools),
                    button("Rotate180SpeedButton1", "180\u00b0", tools), button("SaveBtn", "Save", tools),
                    button("btnBrowseForSymbol", "..", tools)});
        for (const char* name :
             {"RotateLeftSpeedButton1", "RotateRightSpeedButton1", "Rotate180SpeedButton1"})
            control<QPushButton>(QString::fromLatin1(name))->setFixedWidth(36);
    }
    // The three views are kept in members as well as bound by name; the main image gets stretch 1
    // and the tools stay at their height below it.
    ImageEnViewForMask = view("ImageEnViewForMask", images);
    ImageEnViewForMask->setMinimumSize(360, 240);
    ImageEnViewForMask->setCursor(Qt::PointingHandCursor);
    iv->addWidget(ImageEnViewForMask, 1);
    iv->addWidget(tools);

    // The label views over the screen capture, beside the modes.
    auto* labels = new QWidget(band);
    {
        auto* g = new QGridLayout(labels);
        g->setContentsMargins(0, 0, 0, 0);
        g->setVerticalSpacing(2);
        g->addWidget(label("ObjectLabel", "ObjectLabel", labels), 0, 0);
        g->addWidget(label("ComplexLabel", "ComplexLabel", labels), 0, 1);
        // Each view gets this window's event filters through view().
        ObjectLabelImageEnView = view("ObjectLabelImageEnView", labels);
        ComplexLabelImageEnView = view("ComplexLabelImageEnView", labels);
        g->addWidget(label("ScreenShotLabel", "ScreenShot", labels), 2, 0, 1, 2);
        ImageEnView1 = view("ImageEnView1", labels);
        for (imageview::ImageView* lv : {ObjectLabelImageEnView, ComplexLabelImageEnView, ImageEnView1})
            lv->setMinimumSize(60, 50);
        g->addWidget(ObjectLabelImageEnView, 1, 0);
        g->addWidget(ComplexLabelImageEnView, 1, 1);
        g->addWidget(ImageEnView1, 3, 0, 1, 2);
        // Rows 1 and 3 hold the views, so the extra height goes to the images and not to their
        // captions.
        g->setRowStretch(1, 1);
        g->setRowStretch(3, 1);
        bandRow->addWidget(labels, 1);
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
        // Only the save button is bold; its font is taken from the button so size and family stay
        // its own.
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
        // Three bars, StatusBar1 to StatusBar3. Bar 1 has seven panels and bars 2 and 3 two each;
        // the index p is each panel's number in its name.
        for (int b = 1; b <= 3; ++b) {
            auto* bar = new QStatusBar(status);
            bar->setObjectName(QStringLiteral("StatusBar%1").arg(b));
            bar->setSizeGripEnabled(false);
            std::vector<QLabel*> panels;
            const int count = b == 1 ? 7 : 2;
            for (int p = 0; p < count; ++p) {
                // For bar 1 the width comes from kBar1Widths[p]. For bars 2 and 3, panel 0 gets 60
                // and panel 1 gets 0: with b = 2, p = 0 gives a 60 px PanelLabel, and p = 1 makes
                // a PathPanel.
                const int width = b == 1 ? kBar1Widths[p] : (p == 0 ? kPanel0Width : 0);
                // Panel 1 of every bar is a path panel. The cast only gives the conditional's two
                // branches one type.
                QLabel* l = p == 1 ? static_cast<QLabel*>(new PathPanel(bar)) : new PanelLabel(width, bar);
                l->setObjectName(QStringLiteral("StatusBar%1Panel%2").arg(b).arg(p));
                // Panel 1 alone gets stretch 1, so it takes the bar's spare width; every other
                // panel keeps its floor or its text width.
                bar->addWidget(l, (p == 1) ? 1 : 0);
                panels.push_back(l);
            }
            // panels_[b − 1] holds bar b's panels in panel order, and bars_[0] is StatusBar1, so
            // later code indexes both from zero.
            panels_.push_back(panels);
            bars_.push_back(bar);
            v->addWidget(bar);
        }
        // bars_[1] is StatusBar2. The bar is at most 120 px wide and hidden until shown; as a
        // permanent widget it sits at the bar's trailing end, after the panels.
        adminProgress_ = new QProgressBar(bars_[1]);
        adminProgress_->setObjectName(QStringLiteral("AdminProgressBar"));
        adminProgress_->setMaximumWidth(kPanel0Width * 2);
        adminProgress_->hide();
        bars_[1]->addPermanentWidget(adminProgress_);
    }

    // Where the screen's free area is smaller than the controls need (a laptop's, below a title bar
    // and above a panel), they scroll; the buttons and the status bars stay in sight below them.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("MaskContent"));
    // fields and images go into it, so the two columns scroll together with the band below them.
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(fields, 0);
    top->addWidget(images, 1);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(6, 6, 6, 0);
    inner->setSpacing(4);
    inner->addLayout(top, 1);
    inner->addWidget(band);
    auto* scroller = new dialogs::FittingScrollArea(this);
    scroller->setObjectName(QStringLiteral("MaskScrollArea"));
    scroller->setWidget(content);
    bottom->layout()->setContentsMargins(6, 4, 6, 0);
    status->layout()->setContentsMargins(6, 0, 6, 0);
    // The window's own layout. Only the scroller stretches; the buttons and bars stand outside it
    // and stay at their height.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scroller, 1);
    outer->addWidget(bottom);
    outer->addWidget(status);
}
