// Tests of the mask's controls by name: a name that is no control of the mask is a fault that shows.
#include <stdexcept>

#include <gtest/gtest.h>

#include <QStringList>

#include "quillanorentry/mask/maskcontrols.h"

namespace {

QStringList criticals;
void keepCriticals(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg) criticals << text;
}

TEST(MaskControlsTest, ANameThatIsNoControlFailsLoudly) {
    MaskControls controls;
    controls["SaveButton"].enabled = false;
    EXPECT_FALSE(controls.at("SaveButton").enabled);
    EXPECT_EQ(controls.text(""), ""); // a mask slot without a control
    for (int slot = 1; slot <= 100; ++slot) {
        const QString name = ControlOfSlot(slot);
        EXPECT_TRUE(name.isEmpty() || MaskControls::ControlNames().count(name)) << slot;
    }

    // Mistyped, in the wrong case, or a name the window does not use.
    criticals.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepCriticals);
    for (const char* name : {"SaveButon", "saveButton", "RotateLeftButton"}) {
#ifndef NDEBUG
        EXPECT_THROW(controls[name], std::logic_error) << name;
        EXPECT_THROW(controls.at(name), std::logic_error) << name;
#else
        controls[name].enabled = false;
        controls.at(name);
        EXPECT_EQ(criticals.filter(name).size(), 1) << name; // told once
#endif
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(controls.at("SaveButton").visible);
}

} // namespace
