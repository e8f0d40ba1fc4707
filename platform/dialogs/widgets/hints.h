// A control's hint as the programs write it: "short|long", the tip and the status line's text.
#pragma once

#include <QString>

class QAction;

namespace dialogs {

// The part before the "|": the tip shown beside the control (the whole hint when it has no "|").
QString shortHint(const QString& hint);
// The part after the "|": the text of the status line (the whole hint when it has no "|").
QString longHint(const QString& hint);

// Gives an action its tip and its status line's text from a hint; the "|" shows in neither.
void setHint(QAction* action, const QString& hint);

} // namespace dialogs
