// The entry mask's window: its widgets bound both ways to the core's MaskControls.
#include "quillanorentry/mask/widgets/maskwindow.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/screenhelper.h"

namespace {

// The base colour of a control the core marks yellow.
const QColor kChanged(0xFF, 0xFF, 0x00);
// The base colour of a control the core marks red; red wins over yellow in setHighlight.
const QColor kPicked(0xFF, 0x00, 0x00);

} // namespace

QWidget* TMaskWindow::bind(QWidget* widget, Kind kind, const QString& key) {
    // With no key given, the widget's object name is its key in the core. The widget is returned,
    // so creation and binding fit in one expression.
    bound_.push_back({widget, key.isEmpty() ? widget->objectName() : key, kind});
    return widget;
}

const TMaskWindow::Bound* TMaskWindow::boundOf(QWidget* widget) const {
    // The search walks up through the parents, so a child such as a combo's line edit finds its
    // combo. Only Edit and Combo entries match; bound_ is searched in a linear scan.
    for (; widget; widget = widget->parentWidget())
        for (const Bound& b : bound_)
            if (b.widget == widget && (b.kind == Kind::Edit || b.kind == Kind::Combo)) return &b;
    return nullptr;
}

void TMaskWindow::pullFromWidgets() {
    // Only edits, combos, checks and radios hold input. operator[] adds a control under a key the
    // core does not have yet.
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
    // The checks run in order, and the first that decides returns. An analyzer control's state
    // depends only on the analyzer, so it skips the reordering and ReplaceImage checks below.
    if (b.kind == Kind::Button || b.kind == Kind::Spin || b.kind == Kind::Check || b.kind == Kind::Radio) {
        // A control whose handler does not exist yet stays disabled; OnlyStampCheckBox only holds
        // a choice that Move2Quillanor reads.
        if (!handlers_.count(name) && name != QLatin1String("OnlyStampCheckBox")) return false;
    }
    if (mask_.WorkbookReadOnly() && TMask::WorkbookChangingControls().contains(name)) return false;
    if (std::find(analyzerControls_.begin(), analyzerControls_.end(), name) != analyzerControls_.end())
        return services_.AnalyzerAvailable();
    // While the editor of waiting images moves them to new names, none is taken or deleted.
    if (EditImagesInTemp && EditImagesInTemp->reordering() &&
        (name == QLatin1String("SaveButton") || name == QLatin1String("InsertImageFromTemp") ||
         name == QLatin1String("ReplaceImage") || name == QLatin1String("ClearTempButton1")))
        return false;
    // Without waiting images a replacement goes through the analyzer.
    if (name == QLatin1String("ReplaceImage")) return waitingImages_ || services_.AnalyzerAvailable();
    return true;
}

void TMaskWindow::setHighlight(QWidget* widget, const MaskControl& c) {
    QPalette p = widget->palette();
    const QPalette plain = QApplication::palette(widget);
    const QColor base = c.red ? kPicked : c.yellow ? kChanged : plain.color(QPalette::Base);
    // On red the text is white: the style's text colour there can hardly be read.
    const QColor text = c.red ? QColor(Qt::white) : plain.color(QPalette::Text);
    const QColor buttonText = c.red ? QColor(Qt::white) : plain.color(QPalette::ButtonText);
    // The palette is set only when a colour differs, so an unchanged push does not touch the
    // widget.
    if (p.color(QPalette::Base) == base && p.color(QPalette::Text) == text &&
        p.color(QPalette::ButtonText) == buttonText)
        return;
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, buttonText);
    screenHelper_.SetOwnPalette(widget, p);
}

void TMaskWindow::pushToWidgets() {
    // pushing_ marks that the widgets are being changed by this push and not by the user.
    pushing_ = true;
    for (const Bound& b : bound_) {
        // at() throws when a bound key has no control in the core.
        const MaskControl& c = mask_.controls.at(b.key);
        QWidget* w = b.widget;
        // Signals are blocked, so setting a widget here runs no handler.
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
            // The items are rebuilt only when they differ. The line edit is blocked too, since the
            // box's blocker does not cover its child.
            if (now != c.items) {
                const QSignalBlocker blockLine(box->lineEdit());
                box->clear();
                box->addItems(c.items);
            }
            if (box->currentText() != c.text) {
                const int at = box->findText(c.text, Qt::MatchExactly);
                if (at >= 0) box->setCurrentIndex(at);
                // setEditText also shows a text that is not among the items, as editable combos
                // allow.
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
            if (!c.text.isEmpty()) {
                QString caption = QString(c.text).replace(QStringLiteral("&"), QStringLiteral("&&"));
                // Qt lays out a text without a letter ("+1") in the application's direction,
                // whatever the button's: a left-to-right mark keeps such a button left to right.
                if (w->testAttribute(Qt::WA_SetLayoutDirection) && w->layoutDirection() == Qt::LeftToRight &&
                    !caption.startsWith(QChar(0x200E)))
                    caption.prepend(QChar(0x200E));
                static_cast<QPushButton*>(w)->setText(caption);
            }
            break;
        case Kind::Label:
            if (!c.text.isEmpty()) static_cast<QLabel*>(w)->setText(c.text);
            break;
        default:
            break;
        }
        // The widget is enabled only when both the core and the window's own rules allow it.
        w->setEnabled(c.enabled && enabledByWindow(b));
        // Visibility is set only when it changes.
        if (w->isHidden() == c.visible) w->setVisible(c.visible);
        if (!c.hint.isEmpty()) w->setToolTip(c.hint);
    }
    for (const auto& [place, text] : mask_.StatusTexts) {
        const int bar = place.first, panel = place.second;
        if (bar < 1 || bar > 3 || panel < 0) continue;
        std::vector<QLabel*>& panels = panels_[std::size_t(bar - 1)];
        // Panels are made as needed. For example, {1, 6} with three panels in bar 1 adds
        // StatusBar1Panel3 to StatusBar1Panel6.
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
    // The first push only records the folder; the main window is told only when the folder changes
    // later.
    if (!scansFolderKnown_ || scans != scansFolder_) {
        if (scansFolderKnown_) services_.ScansFolderChanged();
        scansFolder_ = scans;
        scansFolderKnown_ = true;
    }
    const int editModeItem = mask_.controls.at(QStringLiteral("EditMode1")).enabled ? 1 : 0;
    // editModeItem_ starts at -1, so the first push always tells the main window, and later pushes
    // tell it only when the state changes.
    if (editModeItem != editModeItem_) {
        editModeItem_ = editModeItem;
        services_.SetEditModeItemEnabled(editModeItem == 1);
    }
    pushing_ = false;
}
