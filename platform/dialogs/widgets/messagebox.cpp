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
    return QApplication::applicationDisplayName();
}

struct ButtonLook {
    Button button;
    const char* text;
    QMessageBox::ButtonRole role;
};

constexpr ButtonLook kButtons[] = {
    {Button::Yes, "&Yes", QMessageBox::YesRole},    {Button::No, "&No", QMessageBox::NoRole},
    {Button::OK, "OK", QMessageBox::AcceptRole},    {Button::Cancel, "Cancel", QMessageBox::RejectRole},
    {Button::All, "&All", QMessageBox::AcceptRole},
};

} // namespace

MessageBoxes::MessageBoxes(QWidget* parent) : parent_(parent) {}

Button MessageBoxes::present(const Message& message) {
    QWidget* parent = parent_ ? parent_.data() : QApplication::activeWindow();
    QMessageBox box(parent);
    box.setIcon(iconOf(message.type));
    box.setWindowTitle(titleOf(message.type));
    box.setTextFormat(Qt::PlainText);
    box.setText(message.text);

    std::map<QAbstractButton*, Button> answers;
    QPushButton* first = nullptr;
    for (const ButtonLook& look : kButtons) {
        if (!message.buttons.testFlag(look.button)) continue;
        QPushButton* b = box.addButton(QString::fromLatin1(look.text), look.role);
        b->setObjectName(QString::fromLatin1(look.text).remove(u'&'));
        answers[b] = look.button;
        if (!first) first = b;
    }
    box.setDefaultButton(first);
    const Button closed = closedAnswer(message.buttons);
    for (const auto& [b, answer] : answers)
        if (answer == closed) box.setEscapeButton(b);

    box.exec();
    const auto it = answers.find(box.clickedButton());
    return it == answers.end() ? closed : it->second;
}

} // namespace dialogs
