// The language dispatcher: the active interface language, the windows' tables, and relabelling.
#pragma once

#include <vector>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/i18n/table.h"

namespace i18n {

// The folder of the program's own tables (Qt resources built from resources/i18n/).
inline const QString kBuiltInTables = QStringLiteral(":/i18n");

// Holds every window's table and the one active language of the run (English at first). The
// program makes one at start and hands it to each window that has a table; tests make their own.
//
// A window registers with addWindow: every object in it (the window itself included) whose
// object name is a key of its table gets that text as its label, at once and after each change
// of language. The label is the first of the object's properties "title" (menus, group boxes),
// "text" (actions, buttons, labels), "plainText" (memos) and "windowTitle" (windows) that it
// has. Texts that are not labels (messages, tab titles) are read with text() when needed, or
// set again from the languageChanged signal, which follows the relabelling.
class Dispatcher : public QObject {
    Q_OBJECT
public:
    explicit Dispatcher(QObject* parent = nullptr);

    // Loads every "<window>.tsv" of folder as the table of <window>; false, with the first
    // error, when a table is broken (the tables read before it stay).
    bool loadFolder(const QString& folder, QString& error);
    void setTable(const QString& window, Table table);
    // The window's table; an empty one when there is none.
    const Table& table(const QString& window) const;

    int language() const { return language_; }
    // Makes language (1 to 20) active, relabels every registered window and emits
    // languageChanged. Another number, or the active one, changes nothing.
    void setLanguage(int language);

    // The key's text in the active language (English when the cell is empty).
    QString text(const QString& window, const QString& key) const;

    // Registers window for relabelling with the table of tableName until it is destroyed, and
    // labels it now.
    void addWindow(QObject* window, const QString& tableName);
    // Labels one window from a table in the active language (what addWindow does at each change).
    void relabel(QObject* window, const QString& tableName) const;

signals:
    void languageChanged(int language);

private:
    struct Registered {
        QPointer<QObject> window;
        QString table;
    };
    QMap<QString, Table> tables_;
    std::vector<Registered> windows_;
    int language_ = 1;
};

} // namespace i18n
