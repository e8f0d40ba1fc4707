// The settings store on QSettings INI files, one file per application of "Ombrix Ltd".
#include "platform/settings/settings.h"

#include <QSettings>
#include <QVariant>

namespace settings {

namespace {

// One name serves twice: as the second part every key must carry (compared without regard to case)
// and as the organisation under which QSettings places the files, or as the folder below a store's
// own folder.
const QString kOrganisation = QStringLiteral("Ombrix Ltd");

// The special value name that marks a key's default value is never used by the program, and an
// empty name cannot be a QSettings key.
void checkName(const QString& name) {
    if (name.isEmpty()) throw std::invalid_argument("settings: empty value name");
}

} // namespace

// Each character is handled once, so a literal "%2F" in a name becomes "%252F" and decodes back to
// "%2F" rather than to "/". Example: "a/b%" gives "a%2Fb%25".
QString escapeName(const QString& name) {
    QString r;
    r.reserve(name.size());
    for (QChar c : name) {
        if (c == u'%')
            r += QStringLiteral("%25");
        else if (c == u'/')
            r += QStringLiteral("%2F");
        else if (c == u'\\')
            r += QStringLiteral("%5C");
        else
            r += c;
    }
    return r;
}

QString unescapeName(const QString& escaped) {
    QString r;
    r.reserve(escaped.size());
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        // Only the three codes escapeName produces are decoded, in either case ("%2f" too). Any
        // other "%" sequence, or a "%" without two characters after it, is copied unchanged.
        if (escaped[i] == u'%' && i + 2 < escaped.size()) {
            const QStringView code = QStringView(escaped).mid(i + 1, 2);
            if (code.compare(u"25", Qt::CaseInsensitive) == 0) {
                r += u'%';
                i += 2;
                continue;
            }
            if (code.compare(u"2F", Qt::CaseInsensitive) == 0) {
                r += u'/';
                i += 2;
                continue;
            }
            if (code.compare(u"5C", Qt::CaseInsensitive) == 0) {
                r += u'\\';
                i += 2;
                continue;
            }
        }
        r += escaped[i];
    }
    return r;
}

Store::Store() = default;
Store::Store(const QString& folder) : folder_(folder) {}
Store::~Store() = default; // QSettings writes its pending changes when it ends
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

// Empty parts are skipped, so doubled or trailing backslashes change nothing. Example:
// "Software\Ombrix Ltd\QuillanorEntry\Recent\Files" selects the file of QuillanorEntry and the
// group "Recent/Files".
Store::Location Store::locate(const QString& key) const {
    const QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0 ||
        parts[1].compare(kOrganisation, Qt::CaseInsensitive) != 0)
        throw std::invalid_argument("settings: key outside \"Software\\Ombrix Ltd\": " + key.toStdString());
    const QString& app = parts[2];
    // Each application's QSettings is made on first use and kept for the store's life. The map
    // compares names with case, so "App" and "app" get separate entries.
    auto it = files_.find(app);
    if (it == files_.end()) {
        std::unique_ptr<QSettings> s;
        if (folder_.isEmpty())
            s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
        else
            s = std::make_unique<QSettings>(
                folder_ + u'/' + kOrganisation + u'/' + app + QStringLiteral(".ini"), QSettings::IniFormat);
        it = files_.emplace(app, std::move(s)).first;
    }
    QStringList group;
    // Parts from the fourth on become groups, each escaped, so a "/" inside one part stays within
    // that part.
    for (qsizetype i = 3; i < parts.size(); ++i)
        group << escapeName(parts[i]);
    return Location{it->second.get(), group.join(u'/')};
}

QString Store::fileName(const QString& application) const {
    return locate(QStringLiteral("Software\\") + kOrganisation + u'\\' + application).file->fileName();
}

bool Store::keyExists(const QString& key) const {
    const Location loc = locate(key);
    // With an empty group this looks at the file's root, so any value in the application's file
    // makes the key exist.
    loc.file->beginGroup(loc.group);
    const bool exists = !loc.file->childKeys().isEmpty() || !loc.file->childGroups().isEmpty();
    loc.file->endGroup();
    return exists;
}

QString Store::readString(const QString& key, const QString& name) const {
    checkName(name);
    const Location loc = locate(key);
    const QString path = loc.group.isEmpty() ? escapeName(name) : loc.group + u'/' + escapeName(name);
    const QVariant v = loc.file->value(path);
    // A missing value reads as the empty text, which cannot be told apart from a stored empty
    // text.
    if (!v.isValid()) return {};
    // Any value QSettings returns as another type, such as a list, throws ReadError rather than
    // being turned into text.
    if (v.metaType().id() != QMetaType::QString)
        throw ReadError("settings: the value \"" + name.toStdString() + "\" of \"" + key.toStdString() +
                        "\" is not text");
    return v.toString();
}

void Store::writeString(const QString& key, const QString& name, const QString& value) {
    checkName(name);
    const Location loc = locate(key);
    const QString path = loc.group.isEmpty() ? escapeName(name) : loc.group + u'/' + escapeName(name);
    loc.file->setValue(path, value);
}

bool Store::readBool(const QString& key, const QString& name) const {
    // The comparison is exact and case-sensitive: "True" or "1" read as false.
    return readString(key, name) == u"true";
}

void Store::writeBool(const QString& key, const QString& name, bool value) {
    writeString(key, name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList Store::subKeys(const QString& key) const {
    const Location loc = locate(key);
    loc.file->beginGroup(loc.group);
    // Only groups count as subkeys; values directly under the key are not listed. The names are
    // decoded, then sorted with case.
    const QStringList groups = loc.file->childGroups();
    loc.file->endGroup();
    QStringList r;
    for (const QString& g : groups)
        r << unescapeName(g);
    r.sort();
    return r;
}

void Store::deleteKey(const QString& key) {
    const Location loc = locate(key);
    // A key naming only the application empties that application's whole file.
    if (loc.group.isEmpty()) {
        loc.file->clear();
        return;
    }
    loc.file->remove(loc.group);
}

bool Store::sync() {
    // Every opened file is synced, even after one fails. Files never reached through locate are
    // not touched.
    bool ok = true;
    for (auto& [app, file] : files_) {
        file->sync();
        if (file->status() != QSettings::NoError) ok = false;
    }
    return ok;
}

} // namespace settings
