// Qt's own texts (dialog buttons, file dialogs) and the layout direction in the interface language.
#pragma once

#include <memory>

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTranslator>

namespace i18n {

class Dispatcher;

// The locale whose Qt translation serves interface language n (1 to 20); English for any other n.
QLocale qtLocale(int language);
// Right to left for Arabic, left to right for every other language.
Qt::LayoutDirection layoutDirection(int language);

// Keeps the application's Qt translation ("qtbase_<code>.qm" of folder) and its layout direction
// on the dispatcher's active language, from its creation on. A language that Qt has no file for
// shows Qt's texts in English. The program makes one beside its dispatcher; when destroyed it
// removes its translation and gives the application back the direction it had before.
class QtLanguage : public QObject {
    Q_OBJECT
public:
    // folder: where Qt's translations lie; empty for Qt's own translations folder.
    explicit QtLanguage(Dispatcher& dispatcher, const QString& folder = {}, QObject* parent = nullptr);
    ~QtLanguage() override;

    // The translation file in use, empty while Qt's texts are English.
    QString loadedFile() const { return loadedFile_; }

private:
    void apply(int language);

    QString folder_;
    std::unique_ptr<QTranslator> translator_;
    QString loadedFile_;
    Qt::LayoutDirection directionBefore_;
};

} // namespace i18n
