// What a laid-out window shows cut, outside its parent or on top of another control: the checks of
// the windows' layout tests (every language, the smallest screen the program is used on); and the
// small screens of those tests, on which every window must open where the user can use it.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryFile>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace layoutcheck {

// A scroll area's content is not hidden where it passes the area's edge: the user scrolls to it.
// Its controls are checked as those of a window are.
inline const QWidget* scrolledContent(const QWidget* w) {
    const auto* area = qobject_cast<const QScrollArea*>(w);
    return area ? area->widget() : nullptr;
}

// The smallest screen: 1280 x 800, less room for the desktop's panel and the window's title bar and
// borders.
inline constexpr int kScreenWidth = 1280, kScreenHeight = 800;
inline constexpr int kFrameWidth = 16, kFrameHeight = 40;

inline bool fitsScreen(QSize windowSize) {
    return windowSize.width() <= kScreenWidth - kFrameWidth &&
           windowSize.height() <= kScreenHeight - kFrameHeight;
}

// The frame of kFrameWidth x kFrameHeight: a title bar and borders.
inline constexpr QMargins kFrame{8, 32, 8, 8};
// What a desktop's panel (a task bar) takes from the screen's height.
inline constexpr int kPanelHeight = 32;

// Makes Qt's offscreen platform show one screen of the given size and frame no window, as a desktop
// that has not framed a window yet. Call before the application is made; false when one exists.
inline bool useOffscreenScreen(int width, int height) {
    if (QCoreApplication::instance()) return false;
    // Read when the application is made; removed when the test program ends.
    static QTemporaryFile config(QDir::temp().filePath(QStringLiteral("qe-screen-XXXXXX.json")));
    if (!config.open()) return false;
    config.resize(0);
    config.write(
        QStringLiteral(R"({"windowFrameMargins": false, "screens": [{"name": "small", "x": 0, "y": 0, )"
                       R"("width": %1, "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            .arg(width)
            .arg(height)
            .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    return true;
}

// What keeps a shown window from being used on its screen: its frame (a title bar and borders
// around it) reaching beyond the screen's available area, or its least size too large for that area
// less a panel's room (there no desktop can fit it).
inline QStringList offScreen(const QWidget* window) {
    QStringList faults;
    const QScreen* screen = window->screen();
    if (!screen) return {QStringLiteral("is on no screen")};
    const QRect available = screen->availableGeometry();
    const QRect frame = window->geometry().marginsAdded(kFrame);
    // A maximised window is the desktop's to size; one that the program does not place is placed by
    // the desktop, inside the area where it fits.
    const bool fits = window->isMaximized() ? true
                      : window->testAttribute(Qt::WA_Moved)
                          ? available.contains(frame)
                          : available.size().expandedTo(frame.size()) == available.size();
    if (!fits)
        faults << QStringLiteral("opens at %1,%2 %3 x %4 (with its frame), beyond %5 x %6")
                      .arg(frame.x())
                      .arg(frame.y())
                      .arg(frame.width())
                      .arg(frame.height())
                      .arg(available.width())
                      .arg(available.height());
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() + kFrame.left() + kFrame.right() > available.width() ||
        least.height() + kFrame.top() + kFrame.bottom() + kPanelHeight > available.height())
        faults << QStringLiteral("needs at least %1 x %2").arg(least.width()).arg(least.height());
    return faults;
}

inline QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        name += QStringLiteral(" \"%1\"").arg(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(w)) name += QStringLiteral(" \"%1\"").arg(l->text());
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) name += QStringLiteral(" \"%1\"").arg(g->title());
    return name;
}

// A caption as drawn: "&&" is one "&", a single "&" marks a shortcut and takes no room.
inline QString shownText(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The room a control's caption needs beside its own parts (frame, indicator, icon).
inline int captionRoom(const QWidget* w) {
    const QStyle* style = w->style();
    if (const auto* c = qobject_cast<const QCheckBox*>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        return style->pixelMetric(QStyle::PM_IndicatorWidth, &o, c) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &o, c);
    }
    if (const auto* r = qobject_cast<const QRadioButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(r);
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &o, r) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &o, r);
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        int room = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (!b->icon().isNull()) room += b->iconSize().width() + 4;
        return room;
    }
    if (qobject_cast<const QGroupBox*>(w))
        return 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    return 0;
}

// Controls whose own children are theirs to lay out (an edit inside a list, the viewport of a view).
inline bool isLeaf(const QWidget* w) {
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QMenuBar*>(w) ||
           qobject_cast<const QAbstractButton*>(w);
}

// Visible captions (buttons, check boxes, labels, group titles) wider than the room their control
// gives them. A label that wraps its text is cut when it is lower than its text needs.
inline void findCutCaptions(const QWidget* w, QStringList& cut) {
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (!child || !child->isVisible() || child->isWindow()) continue;
        const QFontMetrics fm = child->fontMetrics();
        int needed = -1, has = child->width();
        const auto* tool = qobject_cast<const QToolButton*>(child);
        // A tool button that shows only its icon or arrow keeps its caption for the tip.
        const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly &&
                              (!tool->icon().isNull() || tool->arrowType() != Qt::NoArrow);
        if (const auto* b = qobject_cast<const QAbstractButton*>(child); b && !iconOnly) {
            if (!b->text().isEmpty()) needed = fm.horizontalAdvance(shownText(b->text())) + captionRoom(b);
        } else if (const auto* l = qobject_cast<const QLabel*>(child)) {
            // A label may shorten a long path on purpose (its tip shows the whole).
            if (!l->text().isEmpty() && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text()) &&
                !l->property("elidesText").toBool()) {
                const QRect room = l->contentsRect();
                if (l->wordWrap()) {
                    const int height = fm.boundingRect(room, Qt::TextWordWrap, l->text()).height();
                    if (height > room.height())
                        cut << QStringLiteral("%1 is %2 high, its text %3")
                                   .arg(nameOf(l))
                                   .arg(room.height())
                                   .arg(height);
                } else {
                    needed = fm.horizontalAdvance(shownText(l->text()));
                    has = room.width();
                }
            }
        } else if (const auto* g = qobject_cast<const QGroupBox*>(child)) {
            if (!g->title().isEmpty()) needed = fm.horizontalAdvance(shownText(g->title())) + captionRoom(g);
        }
        // A tool bar too narrow for its controls hides the last ones behind its "»" button.
        if (qobject_cast<const QToolBar*>(child)) {
            const auto* more = child->findChild<const QToolButton*>(QStringLiteral("qt_toolbar_ext_button"),
                                                                    Qt::FindDirectChildrenOnly);
            if (more && more->isVisible()) cut << QStringLiteral("%1 hides controls").arg(nameOf(child));
        }
        // A tab bar shows every tab whole or none is cut: "Equa…" or a tab behind the scroll arrows.
        if (const auto* tabs = qobject_cast<const QTabBar*>(child)) {
            needed = tabs->sizeHint().width();
            has = tabs->width();
        }
        if (needed > has)
            cut << QStringLiteral("%1 is %2 wide, needs %3").arg(nameOf(child)).arg(has).arg(needed);
        if (const QWidget* content = scrolledContent(child))
            findCutCaptions(content, cut);
        else if (!isLeaf(child))
            findCutCaptions(child, cut);
    }
}

inline QStringList cutCaptions(const QWidget* window) {
    QStringList cut;
    findCutCaptions(window, cut);
    return cut;
}

// Visible controls that reach outside their parent, and visible siblings laid on top of each other.
inline void findMisplaced(const QWidget* w, QStringList& faults) {
    // A splitter places its panes and handles itself (a pixel over its edge right to left).
    const bool own = !qobject_cast<const QSplitter*>(w);
    std::vector<const QWidget*> shown;
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        if (!child || !child->isVisible() || child->isWindow()) continue;
        // The size grip lies over the corner of the window on purpose.
        if (child->width() <= 0 || child->height() <= 0 || qobject_cast<const QSizeGrip*>(child)) continue;
        if (own && !w->rect().contains(child->geometry()))
            faults << QStringLiteral("%1 (%2,%3 %4x%5) outside %6 (%7x%8)")
                          .arg(nameOf(child))
                          .arg(child->x())
                          .arg(child->y())
                          .arg(child->width())
                          .arg(child->height())
                          .arg(nameOf(w))
                          .arg(w->width())
                          .arg(w->height());
        shown.push_back(child);
    }
    for (std::size_t i = 0; own && i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(nameOf(shown[i]), nameOf(shown[j]));
    for (const QWidget* child : shown) {
        if (const QWidget* content = scrolledContent(child))
            findMisplaced(content, faults);
        else if (!isLeaf(child))
            findMisplaced(child, faults);
    }
}

inline QStringList misplaced(const QWidget* window) {
    QStringList faults;
    findMisplaced(window, faults);
    return faults;
}

} // namespace layoutcheck
