// Tests that every key of the translation tables is used by the window that owns the table: the
// program's windows are built offscreen and looked through, and the code that reads texts by key
// is searched for the key.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMetaProperty>
#include <QWidget>

#include "apptestsupport.h"
#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/myqeconfig.h"
#include "quillanorentry/app/selectdataset.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/mask/widgets/maskwindow.h"

using namespace apptest;

namespace {

constexpr int kFrench = 6;
const QString kHint = QStringLiteral(".Hint");

// Texts the tables keep for behaviour the program leaves out: the mask does not ask whether the
// figure count should replace the count, and the browser deletes and shows properties without the
// shell verbs these name.
const QStringList kKeptUnused = {
    QStringLiteral("mask IDS_51"),           QStringLiteral("mask IDS_52"),
    QStringLiteral("mask IDS_53"),           QStringLiteral("mask IDS_54"),
    QStringLiteral("mask IDS_55"),           QStringLiteral("mask IDS_56"),
    QStringLiteral("browsequillanor IDS_4"), QStringLiteral("browsequillanor IDS_6"),
};

// The source files whose code reads a table's texts, relative to the source tree. The mask's
// table of English and German defaults is no use of a key.
QStringList sourcesOf(const QString& table) {
    const std::map<QString, QStringList> patterns = {
        {QStringLiteral("mainform"), {QStringLiteral("quillanorentry/app/mainform*.cpp")}},
        {QStringLiteral("mask"),
         {QStringLiteral("quillanorentry/mask/*.cpp"), QStringLiteral("quillanorentry/mask/widgets/*.cpp")}},
        {QStringLiteral("browsequillanor"), {QStringLiteral("quillanorentry/editor/widgets/*.cpp")}},
        {QStringLiteral("myqeconfig"),
         {QStringLiteral("quillanorentry/app/myqeconfig.cpp"),
          QStringLiteral("quillanorentry/app/configrules.cpp")}},
        {QStringLiteral("aboutbox"), {QStringLiteral("quillanorentry/app/aboutbox.cpp")}},
        {QStringLiteral("selectdataset"),
         {QStringLiteral("quillanorentry/app/selectdataset.cpp"),
          QStringLiteral("quillanorentry/app/jobchooser.cpp")}},
        {QStringLiteral("xlsform"), {QStringLiteral("quillanorentry/app/startupqe.cpp")}},
    };
    const auto it = patterns.find(table);
    if (it == patterns.end()) return {};
    QStringList code;
    for (const QString& pattern : it->second) {
        const qsizetype slash = pattern.lastIndexOf(u'/');
        const QDir dir(QStringLiteral(QE_SOURCE_DIR "/") + pattern.left(slash));
        for (const QString& name : dir.entryList({pattern.mid(slash + 1)}, QDir::Files)) {
            if (name == QLatin1String("masktexts.cpp")) continue;
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) code << QString::fromUtf8(f.readAll());
        }
    }
    return code;
}

bool mentioned(const QStringList& code, const QString& key) {
    const QString literal = u'"' + key + u'"';
    for (const QString& c : code)
        if (c.contains(literal)) return true;
    return false;
}

// The text that the dispatcher sets on an object as its label, when it has one.
std::optional<QString> labelOf(const QObject* o) {
    const QMetaObject* meta = o->metaObject();
    for (const char* name : {"title", "text", "plainText", "windowTitle"}) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable()) return o->property(name).toString();
    }
    return std::nullopt;
}

std::vector<QObject*> named(const std::vector<QObject*>& windows, const QString& name) {
    std::vector<QObject*> found;
    for (QObject* w : windows) {
        if (w->objectName() == name) found.push_back(w);
        for (QObject* o : w->findChildren<QObject*>(name))
            found.push_back(o);
    }
    return found;
}

TEST(TableKeys, EveryKeyIsUsedByTheWindowThatOwnsTheTable) {
    app();
    settings::Store registry;
    dialogs::ScriptedMessages messages;
    FakeShell shell;
    StartupEnvironment env;
    env.registry = &registry;
    env.messages = &messages;
    env.shell = &shell;
    env.programFile = programFile();
    env.locale = QLocale(QLocale::English);
    QuillanorEntryApp program(env);
    ASSERT_TRUE(program.ok());

    const std::map<QString, std::vector<QObject*>> windows = {
        {QStringLiteral("mainform"), {&program.mainForm()}},
        {QStringLiteral("mask"), {program.mask().window()}},
        {QStringLiteral("browsequillanor"), {&program.browser()}},
        {QStringLiteral("myqeconfig"), {&program.config()}},
        {QStringLiteral("aboutbox"), {&program.about()}},
        {QStringLiteral("selectdataset"), {&program.chooser()}},
        {QStringLiteral("xlsform"), {}}, // the workbook window has no controls; its texts are read by key
    };
    i18n::Dispatcher& languages = program.languages();
    languages.setLanguage(kFrench);

    const QDir dir(i18n::kBuiltInTables);
    const QStringList files = dir.entryList({QStringLiteral("*.tsv")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString name = file.chopped(4);
        const auto w = windows.find(name);
        ASSERT_NE(w, windows.end()) << "no window owns the table " << file.toStdString();
        const QStringList code = sourcesOf(name);
        ASSERT_FALSE(code.isEmpty()) << name.toStdString();
        const i18n::Table& table = languages.table(name);
        for (const QString& key : table.keys()) {
            if (kKeptUnused.contains(name + u' ' + key)) continue;
            const QString text = table.text(key, kFrench);
            SCOPED_TRACE((name + u' ' + key).toStdString());
            if (key.endsWith(kHint)) {
                // A hint is used when its control shows it as its tool tip.
                bool shown = false;
                for (QObject* o : named(w->second, key.chopped(kHint.size())))
                    if (auto* widget = qobject_cast<QWidget*>(o)) shown = shown || widget->toolTip() == text;
                EXPECT_TRUE(shown) << "no control shows the hint";
                continue;
            }
            const std::vector<QObject*> objects = named(w->second, key);
            bool labelled = false;
            for (QObject* o : objects)
                labelled = labelled || labelOf(o).has_value();
            EXPECT_TRUE(labelled || mentioned(code, key)) << "no control of that name, and no code reads it";
        }
    }
}

} // namespace
