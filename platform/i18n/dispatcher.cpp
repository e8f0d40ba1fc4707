// The language dispatcher and the relabelling of registered windows.
#include "platform/i18n/dispatcher.h"

#include <algorithm>

#include <QDir>
#include <QMetaProperty>
#include <QPointer>

#include "platform/i18n/languages.h"

namespace i18n {

namespace {

void label(QObject* object, const QString& text) {
    const QMetaObject* meta = object->metaObject();
    for (const char* name : {"title", "text", "plainText", "windowTitle"}) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable()) {
            object->setProperty(name, text);
            return;
        }
    }
}

} // namespace

Dispatcher::Dispatcher(QObject* parent) : QObject(parent) {}

bool Dispatcher::loadFolder(const QString& folder, QString& error) {
    const QDir dir(folder);
    if (!dir.exists()) {
        error = folder + QStringLiteral(": no such folder");
        return false;
    }
    const QStringList names = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        auto table = Table::load(dir.filePath(name), error);
        if (!table) return false;
        tables_.insert(name.chopped(4), std::move(*table));
    }
    return true;
}

void Dispatcher::setTable(const QString& window, Table table) {
    tables_.insert(window, std::move(table));
}

const Table& Dispatcher::table(const QString& window) const {
    static const Table empty;
    const auto it = tables_.constFind(window);
    return it == tables_.constEnd() ? empty : *it;
}

void Dispatcher::setLanguage(int language) {
    if (language < 1 || language > kLanguageCount || language == language_) return;
    language_ = language;
    std::erase_if(windows_, [](const Registered& r) { return r.window.isNull(); });
    for (const Registered& r : windows_)
        relabel(r.window, r.table);
    emit languageChanged(language_);
}

QString Dispatcher::text(const QString& window, const QString& key) const {
    return table(window).text(key, language_);
}

void Dispatcher::addWindow(QObject* window, const QString& tableName) {
    if (!window) return;
    std::erase_if(windows_, [](const Registered& r) { return r.window.isNull(); });
    windows_.push_back({window, tableName});
    relabel(window, tableName);
}

void Dispatcher::relabel(QObject* window, const QString& tableName) const {
    if (!window) return;
    const Table& t = table(tableName);
    if (t.isEmpty()) return;
    // Setting a text can free children that come later in the list (a text edit's document
    // parts), so each is held by a guarded pointer and skipped once gone.
    QList<QPointer<QObject>> objects;
    objects.append(QPointer<QObject>(window));
    for (QObject* o : window->findChildren<QObject*>()) objects.append(QPointer<QObject>(o));
    for (const QPointer<QObject>& o : objects) {
        if (o.isNull()) continue;
        const QString name = o->objectName();
        if (!name.isEmpty() && t.contains(name)) label(o, t.text(name, language_));
    }
}

} // namespace i18n

#include "moc_dispatcher.cpp" // moc's code for dispatcher.h, compiled with this file
