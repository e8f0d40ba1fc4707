// The state of the entry mask's controls as its core sees them: texts, colours, lists, switches.
#pragma once

#include <map>
#include <set>

#include <QString>
#include <QStringList>

// One control of the mask: what the window shows of it. The window binds its widget to this state.
struct MaskControl {
    QString text;
    bool yellow = false; // highlighted as changed; white otherwise
    bool red = false;    // the main type that the user picked
    bool enabled = true;
    bool visible = true;
    bool checked = false; // check boxes and radio buttons
    QStringList items;    // list controls
    QString hint;
};

// The mask's controls by their names ("CodeEdit", "SaveButton", ...). Owned by the mask core.
// Only the names of ControlNames() are controls: any other name is a fault of the program (a
// mistyped name would make a control that no window shows). With assertions on (the sanitizer
// build that runs the tests, a debug build) it throws std::logic_error naming it; otherwise it is
// told once on the program's error output and serves as a control of its own, as it always did.
class MaskControls {
public:
    MaskControl& operator[](const QString& name);
    // The empty name (a mask slot without a control) reads as an empty control.
    const MaskControl& at(const QString& name) const;
    QString text(const QString& name) const { return at(name).text; }

    // The names of the mask window's controls, and "EditMode1", the main window's menu item that
    // follows the mask.
    static const std::set<QString>& ControlNames();

private:
    // A name that is no control: thrown, or told (once).
    void unknown(const QString& name) const;

    std::map<QString, MaskControl> controls_;
    mutable std::set<QString> told_;
};

// The control that shows mask slot `slot`, or the empty text for a slot without one. Slots 26, 27,
// 30 and 31 all name RecordEdit.
QString ControlOfSlot(int slot);
