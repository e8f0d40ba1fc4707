// Tests of the message interface: the two-text choice, closed dialogs and the scripted messages.
#include <gtest/gtest.h>

#include "platform/dialogs/messages.h"

namespace {

using dialogs::Button;
using dialogs::Buttons;
using dialogs::MsgType;

// The rule is Cancel when offered, else No, else OK when offered. A set without any of these, such
// as Yes with All, or no buttons at all, also gives Cancel.
TEST(Messages, ClosedDialogAnswersCancelElseNoElseOK) {
    const struct {
        Buttons buttons;
        Button answer;
    } table[] = {
        {Button::OK, Button::OK},
        {Button::OK | Button::Cancel, Button::Cancel},
        {Button::Yes | Button::No, Button::No},
        {Button::Yes | Button::No | Button::Cancel, Button::Cancel},
        {Button::Yes | Button::Cancel | Button::All, Button::Cancel},
        {Button::Yes | Button::All, Button::Cancel},
        {Buttons(), Button::Cancel},
    };
    // The button set's integer value identifies the failing row.
    for (const auto& row : table)
        EXPECT_EQ(dialogs::closedAnswer(row.buttons), row.answer) << row.buttons.toInt();
}

// Only the exact string "Deutsch" picks the German text. A change of case, a trailing space, the
// English name or an empty language all give the English text.
TEST(Messages, TwoTextMessageShowsGermanOnlyForDeutsch) {
    const struct {
        const char* language;
        const char* shown;
    } table[] = {
        {"Deutsch", "Fehler mit Abbildungen:"}, {"", "Error with Figures:"},
        {"deutsch", "Error with Figures:"},     {"German", "Error with Figures:"},
        {"Deutsch ", "Error with Figures:"},    {"English", "Error with Figures:"},
    };
    for (const auto& row : table) {
        // A fresh ScriptedMessages for each row means shown() holds only this row's message.
        dialogs::ScriptedMessages m;
        // With a single OK button and no script, the scripted box answers OK by itself.
        const Button b = dialogs::BilingualMessageDlg(
            m, row.language, "Error with Figures:", "Fehler mit Abbildungen:", Button::OK, MsgType::Error);
        EXPECT_EQ(b, Button::OK);
        ASSERT_EQ(m.shown().size(), 1u);
        EXPECT_EQ(m.shown()[0].text, QString::fromUtf8(row.shown)) << row.language;
        EXPECT_EQ(m.shown()[0].type, MsgType::Error);
        EXPECT_EQ(m.shown()[0].buttons, Buttons(Button::OK));
        // bilingualText must pick the same text as the message without showing anything.
        EXPECT_EQ(dialogs::bilingualText(row.language, "Error with Figures:", "Fehler mit Abbildungen:"),
                  QString::fromUtf8(row.shown));
    }
}

TEST(Messages, ScriptedAnswersInOrder) {
    dialogs::ScriptedMessages m;
    // The answers are used in order, one for each show call.
    m.answer({Button::No, Button::All});
    EXPECT_EQ(m.show(MsgType::Error, "Picture already exists! Inc FAlpha1!!!!", Button::Yes | Button::No),
              Button::No);
    EXPECT_EQ(m.show(MsgType::Custom, "Files does not exist: x", Button::Yes | Button::Cancel | Button::All),
              Button::All);
    // Without a script a single button answers itself, and no buttons mean OK.
    EXPECT_EQ(m.show(MsgType::Warning, "QuillanorEntry: Only one instance is allowed!!!", Button::OK),
              Button::OK);
    // An empty button set answers OK and is recorded as OK only, as the check of shown()[3] below
    // confirms.
    EXPECT_EQ(m.show(MsgType::Information, "no buttons", {}), Button::OK);
    // This is recorded as the fifth entry, of type Custom with only OK.
    m.showMessage("A new version is available ! Please go to Menu Help/Install updates! ");
    EXPECT_EQ(m.unexpected(), 0);
    // Zero pending answers means both scripted answers were used.
    EXPECT_EQ(m.pendingAnswers(), 0u);
    ASSERT_EQ(m.shown().size(), 5u);
    EXPECT_EQ(m.shown()[3].buttons, Buttons(Button::OK));
    EXPECT_EQ(m.shown()[4].type, MsgType::Custom);
    EXPECT_EQ(m.shown()[4].buttons, Buttons(Button::OK));
    EXPECT_EQ(m.texts().at(1), "Files does not exist: x");
}

TEST(Messages, UnscriptedQuestionsAndUnofferedAnswersAreCounted) {
    dialogs::ScriptedMessages m;
    // A question without an answer: closed.
    EXPECT_EQ(
        m.show(MsgType::Confirmation, "Save Changes to a.png?", Button::Yes | Button::No | Button::Cancel),
        Button::Cancel);
    // A question with more than one button and no scripted answer gets the closed-box answer and
    // is counted as unexpected.
    EXPECT_EQ(m.unexpected(), 1);
    // An answer the message does not offer: closed, and the script moves on.
    m.answer({Button::Yes, Button::OK});
    // Yes is not among OK and Cancel, so the box answers as closed (Cancel), the call is counted,
    // and Yes is dropped. The next call therefore gets OK.
    EXPECT_EQ(m.show(MsgType::Error, "file not found:x", Button::OK | Button::Cancel), Button::Cancel);
    EXPECT_EQ(m.unexpected(), 2);
    EXPECT_EQ(m.show(MsgType::Error, "again", Button::OK | Button::Cancel), Button::OK);
    EXPECT_EQ(m.unexpected(), 2);
}

} // namespace
