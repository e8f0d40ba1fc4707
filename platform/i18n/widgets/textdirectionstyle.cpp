// The style under which every text reads in the direction of the control it is drawn on.
#include "platform/i18n/widgets/textdirectionstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace i18n {

namespace {

// The painter in the direction of the widget it paints (given, or the device it paints on) while it
// lives; its own direction back afterwards.
class WidgetDirection {
public:
    WidgetDirection(QPainter* painter, const QWidget* widget) : painter_(painter) {
        if (!painter_) return;
        if (!widget && painter_->device() && painter_->device()->devType() == QInternal::Widget)
            widget = static_cast<const QWidget*>(painter_->device());
        before_ = painter_->layoutDirection();
        if (widget) painter_->setLayoutDirection(widget->layoutDirection());
    }
    ~WidgetDirection() {
        if (painter_) painter_->setLayoutDirection(before_);
    }
    WidgetDirection(const WidgetDirection&) = delete;
    WidgetDirection& operator=(const WidgetDirection&) = delete;

private:
    QPainter* painter_;
    Qt::LayoutDirection before_ = Qt::LeftToRight;
};

// Set while a right-to-left button with an icon draws its caption: Qt places that caption beside the
// icon itself and asks for its right end without marking it as the end on screen, which a
// right-to-left painter turns into the left end, so the caption lands at the button's far edge.
thread_local bool placedCaption = false;

bool hasIcon(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && !button->icon.isNull() && !button->text.isEmpty();
}

} // namespace

void TextDirectionStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
                                      const QPalette& palette, bool enabled, const QString& text,
                                      QPalette::ColorRole textRole) const {
    const WidgetDirection direction(painter, nullptr);
    if (placedCaption) flags |= Qt::AlignAbsolute;
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
}

void TextDirectionStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    const WidgetDirection direction(painter, widget);
    const bool before = placedCaption;
    placedCaption =
        element == CE_PushButtonLabel && option && option->direction == Qt::RightToLeft && hasIcon(option);
    QProxyStyle::drawControl(element, option, painter, widget);
    placedCaption = before;
}

void TextDirectionStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
    const WidgetDirection direction(painter, widget);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void installTextDirectionStyle() {
    if (qobject_cast<TextDirectionStyle*>(QApplication::style())) return;
    // The proxy takes the application's style as its base, by name.
    QApplication::setStyle(new TextDirectionStyle(QApplication::style()->name()));
}

} // namespace i18n
