// Tests of the help and the news file as the Help menu opens them: every page reachable from the
// contents page exists in English and German with every picture it shows and every page it links to;
// no page or picture of the help lies unused; the news file names the program's own version first.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "apptestsupport.h"
#include "common/version.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/mainformcommands.h"

using namespace apptest;

namespace {

struct NoView : MainFormView {
    void setBusy(bool) override {}
    void setWindowVisible(bool) override {}
    void showCurrentJob() override {}
};

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The targets of a page's links and pictures that lie in the help (not web addresses).
QStringList localTargets(const QString& html, const char* attribute) {
    QStringList targets;
    const QRegularExpression re(QStringLiteral(R"re(\b%1\s*=\s*"([^"]*)")re").arg(QLatin1String(attribute)));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        QString target = it.next().captured(1);
        if (target.contains(u':')) continue; // https:, mailto:
        target = target.section(u'#', 0, 0);
        if (!target.isEmpty()) targets << target;
    }
    return targets;
}

// The page of the other language: "X.html" <-> "X_DE.html".
QString counterpart(const QString& page) {
    return page.endsWith(QLatin1String("_DE.html")) ? page.chopped(8) + QStringLiteral(".html")
                                                    : page.chopped(5) + QStringLiteral("_DE.html");
}

class HelpPages : public ::testing::Test {
protected:
    StoreFixture f;
    FakeShell shell;
    NoView view;
    i18n::Dispatcher languages;
    MainFormCommands commands{f.store, f.mask, shell, f.messages, languages, view};

    void SetUp() override {
        commands.FormCreate(QLocale(QLocale::English)); // reads the settings: the program's folders
        f.store.settings.Params.ImagePath = f.path("images");
        f.store.settings.SetupPaths();
    }
    // The page that Help > Contents opens on a system of that locale.
    QString contentsFor(const QLocale& locale) {
        commands.FormCreate(locale);
        shell.documents.clear();
        commands.Contents1Click();
        EXPECT_EQ(shell.documents.size(), 1) << f.messages.texts().join(u'|').toStdString();
        return shell.documents.value(0);
    }
};

TEST_F(HelpPages, EveryPageFromTheContentsExistsInBothLanguagesWithItsLinksAndPictures) {
    const QString english = contentsFor(QLocale(QLocale::English));
    const QString german = contentsFor(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(QFileInfo::exists(english)) << english.toStdString();
    ASSERT_TRUE(QFileInfo::exists(german)) << german.toStdString();
    EXPECT_EQ(QFileInfo(english).path(), QFileInfo(german).path());
    EXPECT_EQ(counterpart(QFileInfo(english).fileName()), QFileInfo(german).fileName());
    const QDir help(QFileInfo(english).path());

    QSet<QString> pages, pictures;
    QStringList queue = {QFileInfo(english).fileName(), QFileInfo(german).fileName()};
    while (!queue.isEmpty()) {
        const QString page = queue.takeFirst();
        if (pages.contains(page)) continue;
        pages.insert(page);
        SCOPED_TRACE(page.toStdString());
        const QString html = readText(help.filePath(page));
        ASSERT_FALSE(html.isEmpty()) << "missing or empty";
        EXPECT_TRUE(html.contains(page.endsWith(QLatin1String("_DE.html")) ? QStringLiteral("lang=\"de\"")
                                                                           : QStringLiteral("lang=\"en\"")));
        for (const QString& link : localTargets(html, "href")) {
            const QString target = QDir::cleanPath(help.filePath(link));
            EXPECT_TRUE(QFileInfo(target).isFile()) << "broken link " << link.toStdString();
            EXPECT_TRUE(target.startsWith(help.path() + u'/'))
                << "link out of the help " << link.toStdString();
            if (link.endsWith(QLatin1String(".html"))) queue << help.relativeFilePath(target);
        }
        for (const QString& src : localTargets(html, "src")) {
            EXPECT_TRUE(QFileInfo(help.filePath(src)).isFile()) << "missing picture " << src.toStdString();
            pictures.insert(QDir::cleanPath(src));
        }
        const QString other = counterpart(page);
        EXPECT_TRUE(QFileInfo(help.filePath(other)).isFile()) << "no page in the other language";
        queue << other;
    }

    // Every page and picture of the help's sources is reached: none lies forgotten (the laid-out
    // folder may still hold files that were removed from the sources).
    const QDir sources(QStringLiteral(QE_SOURCE_DIR "/help/pages"));
    for (const QString& page : sources.entryList({QStringLiteral("*.html")}, QDir::Files))
        EXPECT_TRUE(pages.contains(page)) << "no link leads to " << page.toStdString();
    for (const QString& picture : QDir(sources.filePath(QStringLiteral("images"))).entryList(QDir::Files))
        EXPECT_TRUE(pictures.contains(QStringLiteral("images/") + picture))
            << "no page shows " << picture.toStdString();
    EXPECT_GE(pages.size(), 30);
}

TEST(UpdatesHistory, NamesTheProgramsOwnVersionFirst) {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    GetExeVersion(major, minor, release, build);
    const QString version = QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    const QString news = readText(rootDir() + QStringLiteral("/whatsnew/whatsnew.txt"));
    ASSERT_FALSE(news.isEmpty());
    const QRegularExpression heading(QStringLiteral(R"(^(\d+\.\d+\.\d+(?:\.\d+)?)\b)"),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch first = heading.match(news);
    ASSERT_TRUE(first.hasMatch()) << "no version heading";
    EXPECT_EQ(first.captured(1), version);
}

} // namespace
