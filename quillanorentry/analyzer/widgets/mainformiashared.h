// What the analyzer window's files share: the mouse modes' captions, the program's cursors, the
// busy cursor.
#pragma once

#include <QGuiApplication>
#include <QStringList>

#include "platform/cursors/screencursors.h"

namespace analyzer::widgets::detail {

// The mouse-mode buttons of the tool panel, in their order.
extern const QStringList kMouseModeCaptions;

// The Qt cursor for one of the program's cursor numbers.
Qt::CursorShape cursorOf(int programCursor);

// The program's busy cursor for the lifetime of the guard.
using BusyCursor = cursors::BusyCursor;

} // namespace analyzer::widgets::detail
