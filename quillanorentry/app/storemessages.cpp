// The store's and the common library's messages on the message layer.
#include "quillanorentry/app/storemessages.h"

namespace {

// Each of the four store types maps to the layer's type of the same name; a value outside them
// leaves the switch and is shown as Custom.
dialogs::MsgType typeOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning:
        return dialogs::MsgType::Warning;
    case MsgDlgType::Error:
        return dialogs::MsgType::Error;
    case MsgDlgType::Information:
        return dialogs::MsgType::Information;
    case MsgDlgType::Confirmation:
        return dialogs::MsgType::Confirmation;
    }
    return dialogs::MsgType::Custom;
}

} // namespace

// The store's button flags are turned into the layer's set one bit at a time, and the pressed
// button is turned back; for example, mbYes|mbNo offers Yes and No, and a press of No returns
// mbNo.
MsgDlgButton StoreMessages::MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) {
    dialogs::Buttons b;
    if (buttons & mbYes) b |= dialogs::Button::Yes;
    if (buttons & mbNo) b |= dialogs::Button::No;
    if (buttons & mbOK) b |= dialogs::Button::OK;
    if (buttons & mbCancel) b |= dialogs::Button::Cancel;
    switch (messages_->show(typeOf(type), text, b)) {
    case dialogs::Button::Yes:
        return mbYes;
    case dialogs::Button::No:
        return mbNo;
    case dialogs::Button::OK:
        return mbOK;
    case dialogs::Button::Cancel:
        return mbCancel;
    case dialogs::Button::All:
        break; // the store never offers it
    }
    // Any answer without a case above, All included, is reported to the store as Cancel.
    return mbCancel;
}

CommonMessageRoute::CommonMessageRoute(dialogs::Messages& messages) {
    // The sink keeps a reference to the message layer, so the layer must outlive the route. Errors
    // get an error box with OK, and every other kind goes through showMessage. The sink that was
    // set before is kept so the destructor can put it back.
    previous_ = SetMessageSink([&messages](BoxKind kind, const QString& text) {
        if (kind == BoxKind::Error)
            messages.show(dialogs::MsgType::Error, text, dialogs::Button::OK);
        else
            messages.showMessage(text);
    });
}

// Routes restore correctly only when they end in the reverse order of their creation.
CommonMessageRoute::~CommonMessageRoute() {
    SetMessageSink(std::move(previous_));
}
