// The settings store: registry-style keys and text values kept in QSettings files.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>

#include <QString>
#include <QStringList>

class QSettings;

namespace settings {

// A stored value that is not text (a list, a binary or typed value put there by hand).
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program's registry in QSettings files. A key path is written as registry keys are,
// "Software\Ombrix Ltd\<application>\<key>\<subkey>..."; the application part
// picks the file ("QuillanorEntry", "Common Data", "Ulverham"), the rest become groups in it.
// Key parts and value names are escaped, so a "/" or "\" taken from data never makes a group.
// Every value is text; a value that does not exist reads as the empty text.
//
// The default store lives in the user's configuration folder (QSettings, organisation
// "Ombrix Ltd"); tests either give a folder of their own or redirect the default store with
// QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder). Not thread-safe: the
// program uses it from the user-interface thread only. Written values reach the disk at the
// latest when the store object ends (or on sync()).
class Store {
public:
    // The current user's store.
    Store();
    // A store whose files lie under folder ("<folder>/Ombrix Ltd/<application>.ini").
    explicit Store(const QString& folder);
    ~Store();
    Store(Store&&) noexcept;
    Store& operator=(Store&&) noexcept;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A key exists while it holds a value or a subkey.
    bool keyExists(const QString& key) const;
    // Throws ReadError when the stored value is not text.
    QString readString(const QString& key, const QString& name) const;
    void writeString(const QString& key, const QString& name, const QString& value);
    // "true" reads as true, every other text (an empty or missing one included) as false.
    bool readBool(const QString& key, const QString& name) const;
    // Writes "true" or "false".
    void writeBool(const QString& key, const QString& name, bool value);
    // The names of the key's direct subkeys, sorted.
    QStringList subKeys(const QString& key) const;
    // Removes the key with all its values and subkeys; a missing key is no error.
    void deleteKey(const QString& key);
    // Writes pending changes to disk; false when a file could not be written.
    bool sync();

    // The file that holds an application's keys.
    QString fileName(const QString& application) const;

private:
    struct Location {
        QSettings* file;
        QString group; // escaped, "/"-separated, empty for the application's root
    };
    Location locate(const QString& key) const;

    QString folder_; // empty: the user's default store
    mutable std::map<QString, std::unique_ptr<QSettings>> files_;
};

// The escaping of one key part or value name (exposed for the tests of its round trip).
QString escapeName(const QString& name);
QString unescapeName(const QString& escaped);

} // namespace settings
