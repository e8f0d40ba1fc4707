// The job store's and the common library's messages, shown through the program's message layer.
#pragma once

#include "common/fio.h"
#include "platform/dialogs/messages.h"
#include "quillanorentry/store/storehooks.h"

// The store's message interface on the message layer: the same texts, types and buttons. Not
// owning; the message layer must outlive it.
class StoreMessages : public MessageDialogs {
public:
    explicit StoreMessages(dialogs::Messages& messages) : messages_(&messages) {}

    MsgDlgButton MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) override;

    dialogs::Messages& messages() { return *messages_; }

private:
    dialogs::Messages* messages_;
};

// Routes the common library's message boxes to the message layer while the route lives; its end puts
// the previous sink back.
class CommonMessageRoute {
public:
    explicit CommonMessageRoute(dialogs::Messages& messages);
    ~CommonMessageRoute();
    CommonMessageRoute(const CommonMessageRoute&) = delete;
    CommonMessageRoute& operator=(const CommonMessageRoute&) = delete;

private:
    MessageSink previous_;
};
