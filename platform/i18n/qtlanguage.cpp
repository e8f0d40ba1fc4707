// Qt's translation and the layout direction following the dispatcher.
#include "platform/i18n/qtlanguage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>

#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"

namespace i18n {

namespace {

// BCP 47 names in the dispatcher's order. "zh" and "pt" resolve to the variants Qt ships files
// for (zh_CN, pt_BR); Norwegian is Bokmål, for which Qt has none.
constexpr const char* kLocaleNames[kLanguageCount] = {
    "en", "de", "nl", "sv", "nb", "fr", "it", "pt", "ro", "es",
    "el", "hu", "fi", "ru", "pl", "zh", "ja", "ko", "ar", "tr",
};

constexpr int kArabic = 19;

} // namespace

QLocale qtLocale(int language) {
    if (language < 1 || language > kLanguageCount) language = kEnglish;
    return QLocale(QString::fromLatin1(kLocaleNames[language - 1]));
}

Qt::LayoutDirection layoutDirection(int language) {
    return language == kArabic ? Qt::RightToLeft : Qt::LeftToRight;
}

QtLanguage::QtLanguage(Dispatcher& dispatcher, const QString& folder, QObject* parent)
    : QObject(parent),
      folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder),
      directionBefore_(QGuiApplication::layoutDirection()) {
    connect(&dispatcher, &Dispatcher::languageChanged, this, [this](int language) { apply(language); });
    apply(dispatcher.language());
}

QtLanguage::~QtLanguage() {
    if (translator_) QCoreApplication::removeTranslator(translator_.get());
    QGuiApplication::setLayoutDirection(directionBefore_);
}

void QtLanguage::apply(int language) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
        loadedFile_.clear();
    }
    // Qt's texts are English already; its English file holds nothing.
    if (language != kEnglish) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(qtLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder_)) {
            loadedFile_ = translator->filePath();
            QCoreApplication::installTranslator(translator.get());
            translator_ = std::move(translator);
        }
    }
    QGuiApplication::setLayoutDirection(layoutDirection(language));
}

} // namespace i18n

#include "moc_qtlanguage.cpp" // moc's code for qtlanguage.h, compiled with this file
