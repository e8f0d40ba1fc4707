// The QMessageBox behind the message layer.
#include "platform/dialogs/widgets/messagebox.h"

#include <map>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace dialogs {

namespace {

QMessageBox::Icon iconOf(MsgType type) {
    switch (type) {
    case MsgType::Warning:
        return QMessageBox::Warning;
    case MsgType::Error:
        return QMessageBox::Critical;
    case MsgType::Information:
        return QMessageBox::Information;
    case MsgType::Confirmation:
        return QMessageBox::Question;
    case MsgType::Custom:
        break;
    }
    // Custom, and any value the switch does not name, shows no icon.
    return QMessageBox::NoIcon;
}

QString titleOf(MsgType type) {
    switch (type) {
    case MsgType::Warning:
        return QStringLiteral("Warning");
    case MsgType::Error:
        return QStringLiteral("Error");
    case MsgType::Information:
        return QStringLiteral("Information");
    case MsgType::Confirmation:
        return QStringLiteral("Confirm");
    case MsgType::Custom:
        break;
    }
    // Custom takes the application's display name as its title.
    return QApplication::applicationDisplayName();
}

// Yes, No, OK and Cancel are Qt's standard buttons, whose captions Qt's translation gives in the
// interface language; All has none and reads "&All" in every language.
struct ButtonLook {
    Button button;
    const char* name;
    QMessageBox::StandardButton standard;
};

// The order of these entries sets the order the buttons are added in, and so which offered button
// becomes the default.
constexpr ButtonLook kButtons[] = {
    {Button::Yes, "Yes", QMessageBox::Yes},      {Button::No, "No", QMessageBox::No},
    {Button::OK, "OK", QMessageBox::Ok},         {Button::Cancel, "Cancel", QMessageBox::Cancel},
    {Button::All, "All", QMessageBox::NoButton},
};

} // namespace

MessageBoxes::MessageBoxes(QWidget* parent) : parent_(parent) {}

Button MessageBoxes::present(const Message& message) {
    // parent_ is a QPointer, so a parent deleted since construction reads as null and the active
    // window is used.
    QWidget* parent = parent_ ? parent_.data() : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setIcon(iconOf(message.type));
    box.setWindowTitle(titleOf(message.type));
    box.setTextFormat(Qt::PlainText);
    box.setText(message.text);

    // Maps each added button back to its answer so that clickedButton() can be translated after
    // exec().
    std::map<QAbstractButton*, Button> answers;
    QPushButton* first = nullptr;
    for (const ButtonLook& look : kButtons) {
        if (!message.buttons.testFlag(look.button)) continue;
        // All has no standard button, so it is added as a plain button with the accept role and
        // the caption "&All".
        QPushButton* b = look.standard == QMessageBox::NoButton
                             ? box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)
                             : box.addButton(look.standard);
        b->setObjectName(QString::fromLatin1(look.name));
        answers[b] = look.button;
        if (!first) first = b;
    }
    // The first offered button in kButtons order: Yes|No makes Yes the default, OK|Cancel makes
    // OK.
    box.setDefaultButton(first);
    const Button closed = closedAnswer(message.buttons);
    // Only a button matching closedAnswer becomes the escape button; for Yes|All, closedAnswer is
    // Cancel, which is not offered, so no escape button is set.
    for (const auto& [b, answer] : answers)
        if (answer == closed) box.setEscapeButton(b);

    box.exec();
    // A null or unmapped clicked button gives the closed answer.
    const auto it = answers.find(box.clickedButton());
    return it == answers.end() ? closed : it->second;
}

} // namespace dialogs
