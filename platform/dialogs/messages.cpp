// The message interface, the two-text message and the scripted messages of tests.
#include "platform/dialogs/messages.h"

namespace dialogs {

// Tries Cancel, then No, then OK, so Yes|No answers No and OK|Cancel answers Cancel; a set of only
// Yes and All holds none of the three and still answers Cancel, a button it does not offer.
Button closedAnswer(Buttons buttons) {
    for (Button b : {Button::Cancel, Button::No, Button::OK})
        if (buttons.testFlag(b)) return b;
    return Button::Cancel;
}

Button Messages::show(MsgType type, const QString& text, Buttons buttons) {
    // A dialog without a button could not be answered.
    if (!buttons) buttons = Button::OK;
    // Every derived class receives the message through present(), so the empty-buttons default
    // reaches each of them.
    return present(Message{type, text, buttons});
}

void Messages::showMessage(const QString& text) {
    show(MsgType::Custom, text, Button::OK);
}

QString bilingualText(const QString& languageSetting, const QString& englishText, const QString& germanText) {
    return languageSetting == QLatin1String("Deutsch") ? germanText : englishText;
}

Button BilingualMessageDlg(Messages& messages, const QString& languageSetting, const QString& englishText,
                           const QString& germanText, Buttons buttons, MsgType type) {
    return messages.show(type, bilingualText(languageSetting, englishText, germanText), buttons);
}

void ScriptedMessages::answer(std::initializer_list<Button> answers) {
    // Appends instead of replacing, so several calls queue their answers in the order given.
    script_.insert(script_.end(), answers.begin(), answers.end());
}

QStringList ScriptedMessages::texts() const {
    QStringList r;
    for (const Message& m : shown_)
        r.append(m.text);
    return r;
}

Button ScriptedMessages::present(const Message& message) {
    // Recorded before answering, so shown() and texts() list every message, including those
    // answered as closed.
    shown_.push_back(message);
    if (!script_.empty()) {
        const Button a = script_.front();
        // The scripted answer is used up even when the message does not offer it.
        script_.pop_front();
        if (message.buttons.testFlag(a)) return a;
        ++unexpected_;
        return closedAnswer(message.buttons);
    }
    // A single button: only one answer is possible.
    const auto bits = static_cast<unsigned>(message.buttons.toInt());
    // Clearing the lowest set bit leaves zero only for a single flag: OK is 0x1 and 0x1 & 0x0 is
    // 0, but OK|Cancel is 0x3 and 0x3 & 0x2 is 2, which makes it a question.
    if ((bits & (bits - 1)) == 0) return static_cast<Button>(bits);
    ++unexpected_;
    return closedAnswer(message.buttons);
}

} // namespace dialogs
