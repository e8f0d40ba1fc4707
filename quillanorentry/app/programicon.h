// The program's icon, drawn at run time (the program file carries no icon resource).
#pragma once

#include <QIcon>

// The icon of QuillanorEntry's windows.
QIcon ProgramIcon();
