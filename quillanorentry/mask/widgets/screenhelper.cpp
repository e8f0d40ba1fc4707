// The focused control's colouring.
#include "quillanorentry/mask/widgets/screenhelper.h"

#include <QApplication>

namespace {

// The roles that carry a control's background and text, for fields and buttons alike.
constexpr QPalette::ColorRole kBackgroundRoles[] = {QPalette::Base, QPalette::Button};
constexpr QPalette::ColorRole kTextRoles[] = {QPalette::Text, QPalette::ButtonText, QPalette::WindowText};

// The colour the platform calls "info background" in the windows this program came from.
const QColor kInfoBackground(0xFF, 0xFF, 0xE1);

} // namespace

TScreenHelper::TScreenHelper() : focusColor_(kInfoBackground), focusFontColor_(Qt::black) {}

TScreenHelper::~TScreenHelper() {
    SetActive(false);
}

void TScreenHelper::SetActive(bool on) {
    if (on == active_) return;
    active_ = on;
    if (on) {
        if (qApp)
            connection_ =
                connect(qApp, &QApplication::focusChanged, this, &TScreenHelper::ActiveControlChanged);
        if (QWidget* focused = QApplication::focusWidget()) colour(focused);
        return;
    }
    disconnect(connection_);
    if (!QCoreApplication::closingDown()) restore();
    current_ = nullptr;
}

void TScreenHelper::SetFocusColor(const QColor& colour) {
    if (active_ || colour == focusFontColor_) return;
    focusColor_ = colour;
}

void TScreenHelper::SetFocusFontColor(const QColor& colour) {
    if (active_ || colour == focusColor_) return;
    focusFontColor_ = colour;
}

void TScreenHelper::SetOwnPalette(QWidget* control, const QPalette& palette) {
    if (!control) return;
    if (control == current_) {
        savedPalette_ = palette;
        savedOwnPalette_ = true;
        return;
    }
    control->setPalette(palette);
}

void TScreenHelper::ActiveControlChanged(QWidget* old, QWidget* now) {
    Q_UNUSED(old);
    if (QCoreApplication::closingDown()) return;
    restore();
    if (now) colour(now);
}

void TScreenHelper::colour(QWidget* control) {
    savedOwnPalette_ = control->testAttribute(Qt::WA_SetPalette);
    savedPalette_ = control->palette();
    QPalette p = control->palette();
    for (QPalette::ColorRole role : kBackgroundRoles)
        p.setColor(role, focusColor_);
    for (QPalette::ColorRole role : kTextRoles)
        p.setColor(role, focusFontColor_);
    control->setPalette(p);
    control->update();
    current_ = control;
}

void TScreenHelper::restore() {
    if (!current_) return;
    QWidget* control = current_;
    current_ = nullptr;
    if (savedOwnPalette_) {
        control->setPalette(savedPalette_);
    } else {
        // Back to the palette it inherits, as it had no colours of its own.
        control->setPalette(QPalette());
        control->setAttribute(Qt::WA_SetPalette, false);
    }
    control->update();
}

#include "moc_screenhelper.cpp" // moc's code for screenhelper.h, compiled with this file
