// The mask's spin buttons: an up and a down arrow in one control.
#pragma once

#include <QToolButton>
#include <QWidget>

// One spin button of the mask (TafelNumSpinButton1 ...): two small arrow buttons, one control with
// one object name. Owned by its parent.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(const QString& name, QWidget* parent = nullptr);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    void upClicked();
    void downClicked();

private:
    QToolButton* up_;
    QToolButton* down_;
};
