// The entry mask's translated texts that its core uses, by key ("IDS_9" ...).
#pragma once

#include <QHash>
#include <QString>

// The texts of the mask's translation table in the active interface language. The window fills it
// from its table; the core only looks texts up. A key without a text gives the English one.
class MaskTexts {
public:
    static MaskTexts english();
    static MaskTexts german();

    QString text(const QString& key) const;
    void set(const QString& key, const QString& value) { table_.insert(key, value); }

private:
    QHash<QString, QString> table_;
};
