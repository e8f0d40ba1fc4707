// The message layer: message dialogs of a type with buttons, shown through one interface.
#pragma once

#include <deque>
#include <vector>

#include <QFlags>
#include <QString>
#include <QStringList>

namespace dialogs {

// The look of a message: its icon and title.
enum class MsgType { Warning, Error, Information, Confirmation, Custom };

enum class Button : unsigned { OK = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, All = 0x10 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

struct Message {
    MsgType type = MsgType::Custom;
    QString text;
    Buttons buttons;
};

// The answer of a dialog closed without a button (close box, Escape): Cancel when it is offered,
// else No, else OK; Cancel when none of them is.
Button closedAnswer(Buttons buttons);

// Where the program's messages go. The core gets one of these and never opens a window itself:
// the programs hand it MessageBoxes (platform/dialogs/widgets), tests a ScriptedMessages. Not
// owned by the code that uses it.
class Messages {
public:
    virtual ~Messages() = default;

    // Shows text as a message of the type with the buttons (OK when none are given) and returns
    // the button chosen, or closedAnswer() when the dialog was closed without one.
    Button show(MsgType type, const QString& text, Buttons buttons);
    // The plain message box: no icon, one OK button.
    void showMessage(const QString& text);

protected:
    virtual Button present(const Message& message) = 0;
};

// The text of the two-text message: germanText when the Params setting "Language" is exactly
// "Deutsch", englishText for any other setting.
QString bilingualText(const QString& languageSetting, const QString& englishText, const QString& germanText);
// The two-text message: shows the text that bilingualText chooses.
Button BilingualMessageDlg(Messages& messages, const QString& languageSetting, const QString& englishText,
                           const QString& germanText, Buttons buttons, MsgType type);

// Messages for tests: records every message and answers from a script. Each message takes the
// next scripted answer; without one, a message with a single button answers it and any other
// answers as closed. A scripted answer that the message does not offer, and a question (two
// buttons or more) that finds no answer, answer as closed and are counted in unexpected().
class ScriptedMessages : public Messages {
public:
    // Appends answers to the script.
    void answer(std::initializer_list<Button> answers);

    const std::vector<Message>& shown() const { return shown_; }
    QStringList texts() const;
    int unexpected() const { return unexpected_; }
    // Answers not yet used.
    std::size_t pendingAnswers() const { return script_.size(); }

protected:
    Button present(const Message& message) override;

private:
    std::deque<Button> script_;
    std::vector<Message> shown_;
    int unexpected_ = 0;
};

} // namespace dialogs
