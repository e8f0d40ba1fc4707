// The common data folder: read from the settings store, with an absolute default.
#include "common/commondata.h"

#include <QDir>
#include <QStandardPaths>

#include "common/fiol.h"
#include "platform/files/files.h"
#include "platform/settings/settings.h"

// ReadMainDataDir sets it. Both of its branches pass the path through files::withTrailingSep.
QString MainDataDir;

namespace {
// Settings key under which the folder is stored as the value MainDataDir.
const QString kCommonDataKey = QStringLiteral("Software\\Ombrix Ltd\\Common Data");
}

QString DefaultMainDataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return files::withTrailingSep(files::toNative(base + QStringLiteral("/Ombrix Ltd/Common Data")));
}

void ReadMainDataDir(const settings::Store& store) {
    // FiolOk records whether the key exists. When it is missing, stored stays empty, which is not
    // absolute, so the default is used.
    FiolOk = store.keyExists(kCommonDataKey);
    const QString stored =
        FiolOk ? store.readString(kCommonDataKey, QStringLiteral("MainDataDir")) : QString();
    const QString native = files::toNative(stored);
    // An empty or relative stored path falls back to the default under the generic data location.
    MainDataDir = QDir::isAbsolutePath(native) ? files::withTrailingSep(native) : DefaultMainDataDir();
}

void ReadMainDataDir() {
    const settings::Store store;
    ReadMainDataDir(store);
}
