// Message dialogs of the programs: the message layer on QMessageBox.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialogs/messages.h"

namespace dialogs {

// Shows each message as a modal QMessageBox over parent (or the active window when it has
// none): the type's icon and title ("Warning", "Error", "Information", "Confirm", the
// application's name for Custom), the text as plain text (a "<" in a file name stays a "<"),
// the buttons in the order Yes, No, OK, Cancel, All with the first as the default. Escape and the
// close box give closedAnswer(). Owned by the program's start-up; lives for the whole run.
class MessageBoxes : public Messages {
public:
    explicit MessageBoxes(QWidget* parent = nullptr);

protected:
    Button present(const Message& message) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace dialogs
