// Shared by the road tests: the whole program on a settings store of its own, the mask window as the
// user reaches it from the main window, and typing into its controls by their object names.
#pragma once

#include <functional>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "platform/imaging/imageio.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/mask/widgets/imagealreadyexists.h"
#include "tests/quillanorentry/app/apptestsupport.h"
#include "tests/quillanorentry/store/store_fixture.h"

namespace roadtest {

// A PNG whose width tells it apart.
inline void writePng(const QString& path, int width) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, 24, QImage::Format_RGB32);
    image.fill(qRgb(120, 90, 60));
    ASSERT_TRUE(imaging::writeImageFile(path, image, imaging::IOParams{}).ok) << path.toStdString();
}

inline int widthOf(const QString& path) {
    QImage image;
    imaging::IOParams params;
    if (!imaging::readImageFile(path, image, params)) return -1;
    return image.width();
}

// The program in a folder of its own: images below it in the FlatEntry layout, the current job's
// workbook there too. The registry is written before the start, as a user's earlier runs left it.
class Road : public ::testing::Test {
protected:
    // Record n of plate T007 (quote "Q", co-worker "Bea"), figure f: the roads' job.
    static storetest::Row plateRecord(int n, int figure) {
        return storetest::recordRow({{fld::LfdNr, QString::number(n)},
                                     {fld::Culture, "'Awaren"},
                                     {fld::Gegenstand, "'Fibel"},
                                     {fld::SiteType, "'Cemetery"},
                                     {fld::SiteCode, "'AT"},
                                     {fld::Site, "'Hallstatt"},
                                     {fld::Zitat, "'Q"},
                                     {fld::Bearbeiter, "'Bea"},
                                     {fld::Charge, "2"},
                                     {fld::Prefix, "'T"},
                                     {fld::Tafel, "7"},
                                     {fld::Abb1, QString::number(figure)},
                                     {fld::KomplexNr, "12"},
                                     {fld::KomplexAlpha, "'a"},
                                     {fld::Anzahl, "1"}});
    }
    QTemporaryDir dir{apptest::homeFolder() + QStringLiteral("/road-XXXXXX")};
    std::unique_ptr<settings::Store> registry;
    dialogs::ScriptedMessages messages;
    apptest::FakeShell shell;
    std::unique_ptr<QuillanorEntryApp> program;

    void SetUp() override {
        apptest::app();
        registry = std::make_unique<settings::Store>(dir.path() + QStringLiteral("/registry"));
        registry->writeString(regkeys::params(), "ImagePath", path("images"));
        registry->writeString(regkeys::params(), "QuillanorDir", path("quillanor"));
        registry->writeString(regkeys::params(), "ScansPath", path("scans"));
        registry->writeString(regkeys::config(), "Benutzer", "Administrator");
        registry->writeString(regkeys::config(), "PictureNameMode", "FlatEntry");
        registry->writeString(regkeys::config(), "LastFoundPictureNameMode", "FlatEntry");
        registry->writeString(regkeys::jobs(), "JobsNumber", "1");
        registry->writeString(regkeys::job(1), "ExcelFileName", path("job.xls"));
        registry->writeString(regkeys::job(1), "ScansDirectory", path("scans"));
        registry->sync();
    }
    void TearDown() override { program.reset(); }
    // Back to a first start in an empty folder (for tables of cases in one test).
    void restart() {
        TearDown();
        registry.reset();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        SetUp();
        start();
    }
    void start() {
        StartupEnvironment env;
        env.registry = registry.get();
        env.messages = &messages;
        env.shell = &shell;
        env.programFile = apptest::programFile();
        env.locale = QLocale(QLocale::English);
        program = std::make_unique<QuillanorEntryApp>(env);
        ASSERT_TRUE(program->ok());
        // The temporary folder lies in the home folder that every test of the program shares.
        QDir tempDir(program->store().settings.TempDir);
        for (const QString& name : tempDir.entryList(QDir::Files))
            tempDir.remove(name);
        program->show();
    }

    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    QString temp(const QString& name) const { return program->store().settings.TempDir + name; }
    // Where the FlatEntry layout puts the images of co-worker Bea, batch 02, quote Q.
    QString image(const QString& name) const { return path("images/Bea/02/Q/" + name); }
    TMaskWindow& mask() const { return *program->mask().window(); }

    // Triggers a menu item of the main window; the mask that it shows modally is worked by user,
    // which must leave it.
    void throughMenu(const char* item, const std::function<void()>& user) {
        bool ran = false;
        QTimer::singleShot(0, &program->mainForm(), [&] {
            ran = true;
            EXPECT_TRUE(mask().isVisible());
            QApplication::setActiveWindow(&mask());
            user();
            if (mask().isVisible()) mask().control<QPushButton>("ExitButton")->click();
        });
        program->mainForm().menuItem(item)->trigger();
        EXPECT_TRUE(ran) << item << " showed no mask";
    }

    template <class W = QWidget> W* control(const char* name) const {
        W* w = mask().control<W>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) const {
        if (auto* e = mask().control<QLineEdit>(QString::fromLatin1(name))) return e->text();
        if (auto* c = mask().control<QComboBox>(QString::fromLatin1(name))) return c->currentText();
        return {};
    }
    // Types into a field as a user does: focus in, all of its text replaced, keys typed.
    void type(const char* name, const QString& keys) const {
        QWidget* w = control(name);
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        QWidget* target = w;
        if (auto* c = qobject_cast<QComboBox*>(w)) target = c->lineEdit();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Delete);
        QTest::keyClicks(target, keys);
    }
    // Clicks a button with the mouse (the button takes the focus, the field left gets its exit).
    void press(const char* name) const { QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton); }

    // The job workbook as the file holds it.
    xls::Workbook onDisk() const { return storetest::readBook(path("job.xls")); }
    static QString field(const xls::Workbook& book, int record, int field) {
        return book.sheet(0).text(record, field - 1);
    }
};

} // namespace roadtest
