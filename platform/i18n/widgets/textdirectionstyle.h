// The style under which every text reads in the direction of the control it is drawn on.
#pragma once

#include <QProxyStyle>

namespace i18n {

// Qt starts every painter in the application's direction, whatever the widget's: a window that stays
// left to right while the interface runs right to left (Arabic) would show "Rotate L." as ".Rotate L"
// and "Open..." as "...Open". This style draws each control, and each text, in the direction of its
// widget; in a window that runs with the application nothing changes, except that the caption of a
// right-to-left button with an icon stands beside its icon (Qt puts it at the button's far edge). It
// lies over the application's own style.
class TextDirectionStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Puts the style over the application's (once; a second call changes nothing). Call it before the
// windows are made.
void installTextDirectionStyle();

} // namespace i18n
