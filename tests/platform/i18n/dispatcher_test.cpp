// Tests of the language dispatcher: switching the language relabels every registered window.
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"

namespace {

// Builds one QApplication on first call and returns that same one afterwards, so every test in
// this binary shares it and can create widgets. argc and argv are static because Qt requires them
// to stay valid for the whole life of the application, which is never deleted here.
QApplication& dispatcherApp() {
    static int argc = 1;
    static char name[] = "dispatcher_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Parses the text with i18n::Table::parse. On failure it records a test failure carrying the
// parser's error and returns an empty Table, so the calling test keeps running instead of
// stopping.
i18n::Table table(const QByteArray& text) {
    QString error;
    auto t = i18n::Table::parse(text, error);
    EXPECT_TRUE(t.has_value()) << error.toStdString();
    return t.value_or(i18n::Table{});
}

// A window with a menu, an action, a button, a group box, a memo and a label that has no key.
struct DispatcherWindow {
    // w owns the window. The other members are raw pointers into its child tree, so Qt frees them
    // together with w.
    std::unique_ptr<QMainWindow> w = std::make_unique<QMainWindow>();
    QMenu* file;
    QAction* exit;
    QPushButton* button;
    QGroupBox* group;
    QPlainTextEdit* memo;
    QLabel* fixed;

    // Each object name is the key its row uses in kTable. Every keyed widget starts as "?", so any
    // label that was not applied still shows "?". Label1 has no row at all.
    DispatcherWindow() {
        w->setObjectName("TMainForm");
        file = w->menuBar()->addMenu("?");
        file->setObjectName("File1");
        exit = file->addAction("?");
        exit->setObjectName("Exit1");
        auto* central = new QWidget(w.get());
        w->setCentralWidget(central);
        button = new QPushButton("?", central);
        button->setObjectName("OKButton");
        group = new QGroupBox("?", central);
        group->setObjectName("Options");
        memo = new QPlainTextEdit(group);
        memo->setObjectName("Memo1");
        fixed = new QLabel("Active Excel-File:", central);
        fixed->setObjectName("Label1");
    }
};

// The header gives the column order: English is language 1, German 2, Dutch 3. Rows may stop
// early; a missing cell falls back to English. A backslash-n in a cell becomes a newline, and a
// doubled backslash becomes a single one.
const QByteArray kTable = "key\tEnglish\tGerman\tDutch\n"
                          "TMainForm\tMain\tHaupt\n"
                          "File1\tFile\tDatei\tBestand\n"
                          "Exit1\tExit\tBeenden\n"
                          "OKButton\tOk\n"
                          "Options\tOptions\tOptionen\n"
                          "Memo1\tline 1\\nline 2\tZeile 1\\nZeile 2\n"
                          "IDS_0\t\\\\Excel\n";

TEST(Dispatcher, SwitchingTheLanguageRelabelsEveryRegisteredWindow) {
    dispatcherApp();
    i18n::Dispatcher d;
    d.setTable("mainform", table(kTable));
    DispatcherWindow a, b;
    // No language has been set yet, so the dispatcher is on its default, English (language 1).
    d.addWindow(a.w.get(), "mainform");
    // Registration labels at once, in English.
    EXPECT_EQ(a.file->title(), "File");
    EXPECT_EQ(a.w->windowTitle(), "Main");
    d.addWindow(b.w.get(), "mainform");

    QSignalSpy spy(&d, &i18n::Dispatcher::languageChanged);
    d.setLanguage(i18n::kGerman);
    ASSERT_EQ(spy.count(), 1);
    // The signal's argument is the new language number; German is 2.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    for (DispatcherWindow* w : {&a, &b}) {
        EXPECT_EQ(w->w->windowTitle(), "Haupt");
        EXPECT_EQ(w->file->title(), "Datei");
        EXPECT_EQ(w->exit->text(), "Beenden");
        EXPECT_EQ(w->button->text(), "Ok"); // German cell empty: English
        EXPECT_EQ(w->group->title(), "Optionen");
        EXPECT_EQ(w->memo->toPlainText(), "Zeile 1\nZeile 2");
        EXPECT_EQ(w->fixed->text(), "Active Excel-File:"); // no key: left alone
    }
    // text() reads a key directly, with no window involved. The doubled backslash in the file
    // arrives as a single one.
    EXPECT_EQ(d.text("mainform", "IDS_0"), "\\Excel");

    // Dutch is column 3. Exit1 has no Dutch cell, so it falls back to English.
    d.setLanguage(3);
    EXPECT_EQ(a.file->title(), "Bestand");
    EXPECT_EQ(b.exit->text(), "Exit");
    d.setLanguage(1);
    EXPECT_EQ(a.memo->toPlainText(), "line 1\nline 2");
}

// Out-of-range numbers are ignored and must not emit the signal.
TEST(Dispatcher, InvalidOrUnchangedLanguageChangesNothing) {
    dispatcherApp();
    i18n::Dispatcher d;
    d.setTable("mainform", table(kTable));
    QSignalSpy spy(&d, &i18n::Dispatcher::languageChanged);
    // 0, 21 and -1 lie outside 1..20. 1 is already active, so none of these four calls emits.
    for (int n : {0, 21, -1, 1})
        d.setLanguage(n);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(d.language(), 1);
    // The repeat of 15 emits nothing further, so the count rises by exactly one.
    d.setLanguage(15);
    d.setLanguage(15);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(d.text("mainform", "File1"), "File"); // Polish column missing: English
    // An unknown table name yields an empty string rather than a key or an English text.
    EXPECT_EQ(d.text("nosuchwindow", "File1"), "");
}

TEST(Dispatcher, DestroyedWindowsAreForgotten) {
    dispatcherApp();
    i18n::Dispatcher d;
    d.setTable("mainform", table(kTable));
    DispatcherWindow kept;
    {
        // gone is destroyed at the end of this block. The setLanguage below therefore checks that
        // the dispatcher no longer reaches it.
        DispatcherWindow gone;
        d.addWindow(gone.w.get(), "mainform");
        d.addWindow(kept.w.get(), "mainform");
    }
    d.setLanguage(2);
    EXPECT_EQ(kept.file->title(), "Datei");
    // The configuration dialog switches to language 1 and then to the chosen one, which
    // applies the chosen language again even when it was active.
    kept.file->setTitle("changed by hand");
    d.setLanguage(1);
    d.setLanguage(2);
    EXPECT_EQ(kept.file->title(), "Datei");
}

TEST(Dispatcher, LoadsAFolderOfTablesAndRefusesABrokenOne) {
    dispatcherApp();
    QTemporaryDir dir;
    // ASSERT_TRUE inside the lambda only returns from the lambda. A failed open is recorded, but
    // the test body goes on.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("mainform.tsv", kTable);
    write("aboutbox.tsv", "key\tEnglish\tGerman\nTAboutBox\tAbout\tÜber\n");
    // Only .tsv files are loaded; this file is not a table, yet the load still succeeds. Each
    // table is named after its file's base name.
    write("notes.txt", "not a table");

    i18n::Dispatcher d;
    QString error;
    ASSERT_TRUE(d.loadFolder(dir.path(), error)) << error.toStdString();
    d.setLanguage(2);
    EXPECT_EQ(d.text("aboutbox", "TAboutBox"), QString::fromUtf8("Über"));
    EXPECT_EQ(d.text("mainform", "File1"), "Datei");

    QDialog dialog;
    dialog.setObjectName("TAboutBox");
    // Added after the switch to German, the dialog is labelled in German at once.
    d.addWindow(&dialog, "aboutbox");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Über"));

    // The row has three cells under a two-column header. The error must name the file and its
    // line.
    write("broken.tsv", "key\tEnglish\nx\ty\tz\n");
    i18n::Dispatcher d2;
    EXPECT_FALSE(d2.loadFolder(dir.path(), error));
    EXPECT_TRUE(error.contains("broken.tsv, line 2")) << error.toStdString();
    // A folder that does not exist also fails.
    EXPECT_FALSE(d2.loadFolder(dir.filePath("missing"), error));
}

TEST(Dispatcher, BuiltInTablesLoad) {
    dispatcherApp();
    i18n::Dispatcher d;
    QString error;
    ASSERT_TRUE(d.loadFolder(i18n::kBuiltInTables, error)) << error.toStdString();
    d.setLanguage(i18n::kGerman);
    EXPECT_EQ(d.text("mainform", "File1"), "Datei");
    EXPECT_EQ(d.text("myqeconfig", "TMyQEConfig"), "QuillanorEntry Konfiguration");
}

} // namespace
