// Every window of a program inside the room its screen gives windows: placed, shrunk, scrolled.
#pragma once

#include <QMargins>
#include <QRect>
#include <QScrollArea>

class QScreen;
class QWidget;

namespace dialogs {

// What a desktop's title bar and borders take around a window that it has not framed yet: its
// frame is known only once the window was shown.
inline constexpr QMargins kAssumedFrame{8, 32, 8, 8};

// Where a window whose client area is client goes so that its frame lies inside the available area:
// moved in from the edges it crosses, and shrunk where it is larger, but never below least. A window
// that cannot become small enough keeps its top left corner (its title bar) inside.
QRect placeInside(const QRect& client, const QMargins& frame, const QRect& available, QSize least);

// The margins of a window's frame: the desktop's where it framed the window, else the assumed ones.
QMargins frameMarginsOf(const QWidget* window);

// The screen a window lies on most, else its parent's, else the primary one.
QScreen* screenOf(const QWidget* window);

// The largest client area a window can have on its screen, its frame around it.
QSize roomOnScreen(const QWidget* window);

// Places one top-level window inside its screen's available area (see placeInside). A window that
// no code placed is only made small enough (the desktop places it); a maximised, full-screen or
// minimised one is the desktop's.
void keepOnScreen(QWidget* window);

// Places every top-level window and dialog of the application as it is shown, whoever shows it
// (message boxes and file dialogs too). Once per application; later calls do nothing.
void keepWindowsOnScreen();

// A scroll area that asks for the room its content would like, so that a window whose controls lie
// on it opens as large as they need where the screen allows, and scrolls them only where the screen
// is smaller (rather than hiding them beyond its edge).
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

} // namespace dialogs
