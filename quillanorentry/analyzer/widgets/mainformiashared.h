// What the analyzer window's files share: the mouse modes' captions, the program's cursors, the
// busy cursor.
#pragma once

#include <QGuiApplication>
#include <QStringList>

namespace analyzer::widgets::detail {

// The mouse-mode buttons of the tool panel, in their order.
extern const QStringList kMouseModeCaptions;

// The Qt cursor for one of the program's cursor numbers.
Qt::CursorShape cursorOf(int programCursor);

// The busy cursor for the lifetime of the guard.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace analyzer::widgets::detail
