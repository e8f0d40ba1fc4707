// The screen's numbered cursors (cursor 1 is the program's busy cursor) and the busy cursor shown,
// animated, while a window works.
#pragma once

#include <QString>

#include "platform/cursors/anicursor.h"

namespace cursors {

// The number under which the busy cursor is registered.
constexpr int kBusyCursor = 1;

// The screen's cursors of the run, by number: the program's named state, set once at the start
// (the entry mask's creation loads the busy cursor). Replacing one while it is shown takes effect
// at its next step.
void setScreenCursor(int number, AnimatedCursor cursor);
// Null when none was registered under the number.
const AnimatedCursor* screenCursor(int number);
// Loads a cursor file and registers it; false (nothing registered) with the reason otherwise.
bool loadScreenCursor(int number, const QString& path, QString& error);

// While one exists, the busy cursor is shown over every window of the program, its steps following
// each other whenever the event loop runs; without a registered busy cursor, the platform's wait
// cursor. Nested ones show one cursor; the last to go restores what was shown before. Needs the
// application object; lives on the user-interface thread.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The same for a busy time that no scope encloses: every begin needs its end.
void beginBusy();
void endBusy();
// The step of the busy cursor that is shown now (for tests); -1 while none is shown.
int shownBusyStep();

} // namespace cursors
