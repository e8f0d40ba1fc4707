// The four programs' icons and the names under which a desktop knows them.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace programicons {

enum class Program { QuillanorEntry, Brelvane, Wexmoor, Ondrelle };

inline constexpr Program kPrograms[] = {Program::QuillanorEntry, Program::Brelvane, Program::Wexmoor,
                                        Program::Ondrelle};
// The sizes in pixels that the icon is drawn at, and that the build lays out as icon files.
inline constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The program's name, as its file and its menu entry spell it.
QString programName(Program program);
// The name of the program's desktop entry (<name>.desktop) and of its icon files (<name>.png): the
// program's name in lower case.
QString desktopName(Program program);

// The icon at one size: a disc in the program's colour with its initial in white, on a
// transparent square. Needs a QGuiApplication (the letter is set in the default font).
QImage draw(Program program, int size);
// The icon at every size of kSizes.
QIcon icon(Program program);

} // namespace programicons
