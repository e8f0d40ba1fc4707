// Single instance: the running instance's local server and the start-up check of a new one.
#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/files/filelock.h"

class QLocalServer;
class QLocalSocket;

namespace instance {

// The class name under which the main window is found.
inline const QString kMainWindowClass = QStringLiteral("Ombrix Ltd.QuillanorEntry.Full");
// The two window messages, with the numbers and the tag of the command-line block they have
// always had: WM_USER+1 (wParam 0, lParam 0) and WM_COPYDATA with dwData 0xDE1F1DAB.
inline constexpr quint32 kUserMessage = 1025;
inline constexpr quint32 kCopyData = 0x004A;
inline constexpr quint64 kCommandLineTag = 0xDE1F1DABu;

// The per-user name of the running instance's server: a socket named after the main window's
// class in the user's runtime folder (only the user can reach it).
QString serverName();

// The command-line block of WM_COPYDATA: UTF-16 (little-endian) text, each argument followed
// by one zero character, then one more zero character; its byte size is cbData.
QByteArray commandLineBlock(const QStringList& arguments);
// The arguments of a block; std::nullopt when it is not one (odd size, no final zero).
std::optional<QStringList> argumentsOfBlock(const QByteArray& block);

// One window message as it travels over the socket. On the wire (little-endian): "QEIM",
// msg (32 bits), wParam (64), dwData (64), cbData (32), then cbData bytes of data; the answer
// is 64 bits. WM_USER+1 has dwData 0 and no data.
struct WindowMessage {
    quint32 msg = 0;
    quint64 wParam = 0;
    quint64 dwData = 0;
    QByteArray data;
};
QByteArray encode(const WindowMessage& message);

// The outcome of sending a message: whether an instance took it, and its answer (none when it
// did not answer in time).
struct Delivery {
    bool delivered = false;
    std::optional<quint64> answer;
};
// Sends one message to the instance listening under server and waits for its answer; blocks
// for at most timeoutMs (the check runs before the event loop).
Delivery sendMessage(const QString& server, const WindowMessage& message, int timeoutMs = 3000);

// Sends the arguments as WM_COPYDATA; true when the running instance answers 1.
bool SendCommandLine(const QString& server, const QStringList& arguments);

// Whether this instance may run: true when no instance listens under server. Otherwise, without
// arguments, the running one gets WM_USER+1 and the result is false; with arguments they are
// sent (SendCommandLine), and only when it answers 1 does it get WM_USER+1 and the result is
// false. The running program answers 0, so a start with arguments runs beside it.
bool CanStart(const QStringList& arguments, const QString& server = serverName());

// The claim of the single instance, taken before anything else at start: a lock file beside the
// server's socket ("<server>.lock", naming user, host and process), held until the run ends. Of
// two starts at the same moment one alone holds it, whether or not the other listens yet; it ends
// with its process, so a run that crashed never blocks the next. Owned by the start-up.
class InstanceClaim {
public:
    enum class State { Held, HeldElsewhere, Unknown };
    explicit InstanceClaim(const QString& server = serverName());
    State state() const { return state_; }
    // Why the lock file could not be used (state Unknown): a link, folder or device in its place
    // is refused and left as it is.
    const QString& error() const { return error_; }

private:
    files::DocumentLock lock_;
    State state_ = State::Unknown;
    QString error_;
};

// Whether this start may run, given its claim. Held: no instance runs; true. Held elsewhere: an
// instance runs or is starting; without arguments it gets WM_USER+1 (when it listens already) and
// the result is false; with arguments they are sent as above and the start runs beside it unless
// it answers 1. Unknown (the lock file cannot be made): as CanStart above.
bool CanStart(const InstanceClaim& claim, const QStringList& arguments, const QString& server = serverName());

// The running instance's end: listens under the server name and turns each message into a
// signal. It answers 0 to every message, as the program always has. Owned by the main window.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens under name (per user). A socket left behind by a run that crashed is removed
    // first; false, with errorString(), when a live instance listens there or the name cannot
    // be used.
    bool listen(const QString& name = serverName());
    bool isListening() const;
    QString errorString() const { return error_; }

signals:
    // WM_USER+1.
    void userMessageReceived();
    // WM_COPYDATA: its dwData and data block as sent.
    void copyDataReceived(quint64 dwData, const QByteArray& data);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    QLocalServer* server_;
    QString error_;
};

} // namespace instance
