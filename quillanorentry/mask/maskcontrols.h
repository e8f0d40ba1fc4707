// The state of the entry mask's controls as its core sees them: texts, colours, lists, switches.
#pragma once

#include <map>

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
class MaskControls {
public:
    MaskControl& operator[](const QString& name) { return controls_[name]; }
    const MaskControl& at(const QString& name) const;
    QString text(const QString& name) const { return at(name).text; }

private:
    std::map<QString, MaskControl> controls_;
};

// The control that shows mask slot `slot`, or the empty text for a slot without one. Slots 26, 27,
// 30 and 31 all name RecordEdit.
QString ControlOfSlot(int slot);
