// The module UCommon: the suite's common data folder, as the settings store names it.
#pragma once

#include <QString>

namespace settings {
class Store;
}

// The common data folder; it ends with a separator. Empty until ReadMainDataDir has run.
extern QString MainDataDir;

// Reads "MainDataDir" of the key "Software\Ombrix Ltd\Common Data"; FiolOk := whether the key
// exists. A missing key or value, or one that is no absolute path, gives DefaultMainDataDir():
// the program changes its current folder, so a relative data folder would wander.
// Throws settings::ReadError when the stored value is not text.
void ReadMainDataDir(const settings::Store& store);
// The same on the current user's store.
void ReadMainDataDir();

// "<the user's data folder>/Ombrix Ltd/Common Data/" (XDG data home on Linux).
QString DefaultMainDataDir();
