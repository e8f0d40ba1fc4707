// The mask's spin buttons.
#include "quillanorentry/mask/widgets/spinbutton.h"

#include <QVBoxLayout>

// The two arrow buttons are children of this widget, so Qt deletes them with it. The layout stacks
// them with no margins or gaps, up above down.
TSpinButton::TSpinButton(const QString& name, QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    setObjectName(name);
    up_->setObjectName(QStringLiteral("Up"));
    down_->setObjectName(QStringLiteral("Down"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both buttons get a fixed 16 by 11 size and auto-repeat. Holding a button down keeps emitting
    // clicked, and each click reaches upClicked or downClicked.
    for (QToolButton* b : {up_, down_}) {
        b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    // Signal-to-signal connections pass each arrow's click on as this control's own signal. Users
    // connect to the wrapper, not to the inner buttons.
    connect(up_, &QToolButton::clicked, this, &TSpinButton::upClicked);
    connect(down_, &QToolButton::clicked, this, &TSpinButton::downClicked);
}

#include "moc_spinbutton.cpp" // moc's code for spinbutton.h, compiled with this file
