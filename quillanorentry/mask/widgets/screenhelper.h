// The focused control's colouring (TScreenHelper), for every window of the program.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>

// Colours the control that has the keyboard focus, in any window, and gives it its own colours back
// when the focus moves on. Other handlers of the focus change keep working beside it (Qt calls
// every connected handler), so nothing is chained by hand. The program makes one (ScreenHelper) at
// start, inactive; the mask's creation switches it on from the Config setting.
class TScreenHelper : public QObject {
    Q_OBJECT
public:
    TScreenHelper();
    ~TScreenHelper() override;

    bool Active() const { return active_; }
    QColor FocusColor() const { return focusColor_; }
    QColor FocusFontColor() const { return focusFontColor_; }
    QWidget* CurrentControl() const { return current_; }

    // Switches the colouring on or off; the same state again changes nothing.
    void SetActive(bool on);
    // Ignored while active, and ignored when the colour equals the other one (background and font
    // never become equal).
    void SetFocusColor(const QColor& colour);
    void SetFocusFontColor(const QColor& colour);

    // Changes a control's own colours. While the control is coloured for the focus the change goes
    // to the colours it gets back, so that the focus colouring never undoes it.
    void SetOwnPalette(QWidget* control, const QPalette& palette);

    void ActiveControlChanged(QWidget* old, QWidget* now);

private:
    void colour(QWidget* control);
    void restore();

    bool active_ = false;
    QColor focusColor_;
    QColor focusFontColor_;
    // The colours the coloured control had before: its palette, and whether it was its own.
    QPalette savedPalette_;
    bool savedOwnPalette_ = false;
    QPointer<QWidget> current_;
    QMetaObject::Connection connection_;
};
