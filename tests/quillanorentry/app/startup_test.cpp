// Tests of the start: a first run in an empty home folder, the order of creation, what is stored
// after the run, and the single instance with a second process.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "apptestsupport.h"
#include "common/commondata.h"
#include "platform/instance/instance.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/startupqe.h"
#include "quillanorentry/app/webupdater.h"

using namespace apptest;

namespace {

struct StartupRun {
    dialogs::ScriptedMessages messages;
    FakeShell shell;
    std::unique_ptr<instance::InstanceClaim> claim;
    std::unique_ptr<QuillanorEntryApp> program;

    // With a server, the run claims the instance first, as the program's start does.
    StartupRun(settings::Store& registry, const QString& server = QString(),
               const QLocale& locale = QLocale(QLocale::English)) {
        app();
        if (!server.isEmpty()) claim = std::make_unique<instance::InstanceClaim>(server);
        StartupEnvironment env;
        env.registry = &registry;
        env.messages = &messages;
        env.shell = &shell;
        env.programFile = programFile();
        env.locale = locale;
        env.instanceServer = server;
        program = std::make_unique<QuillanorEntryApp>(env);
    }
};

TEST(Startup, AFirstRunInAnEmptyHomeFolderReachesTheMainWindow) {
    const QString home = homeFolder();
    const QString data = home + "/.local/share/Ombrix Ltd/QuillanorEntry";
    {
        settings::Store registry; // the user's own store, below the empty home folder
        StartupRun run(registry);
        QuillanorEntryApp& p = *run.program;
        EXPECT_TRUE(p.firstRun());
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(run.messages.texts(), QStringList());
        p.show();
        EXPECT_TRUE(p.mainForm().isVisible());

        const ProgramSettings& s = p.store().settings;
        EXPECT_EQ(s.RootDir, rootDir());
        EXPECT_EQ(s.Params.ImagePath, data + "/Images");
        EXPECT_EQ(s.Params.ScansPath, data + "/Scans");
        EXPECT_EQ(s.TempDir, home + "/QuillanorEntry/Temp/");
        EXPECT_EQ(MainDataDir, home + "/.local/share/Ombrix Ltd/Common Data/");
        EXPECT_TRUE(QFile::exists(MainDataDir + "QuillanorEntry/Sites/Quillanor.Coordinates.Database.xls"));
        EXPECT_GT(p.store().refs.CultureCount, 0);
        EXPECT_GT(p.store().fields.FieldKeys[1].size(), 0);

        const JobHistory& job = p.store().jobs.CurrentJob;
        EXPECT_TRUE(job.ExcelFileName.endsWith("/Excel/FirstJob.xls"));
        EXPECT_EQ(job.ScansDirectory, data + "/Scans/F/FirstJob");
        EXPECT_TRUE(QDir(job.ScansDirectory).exists());
        EXPECT_EQ(p.mainForm().statusText(1, 1), job.ExcelFileName);
        EXPECT_EQ(p.mainForm().statusText(2, 1), job.ScansDirectory);

        // Input mode makes the job's workbook from the shipped template and shows the mask.
        bool maskShown = false;
        QTimer::singleShot(0, [&] {
            TMaskWindow* mask = p.mask().window();
            maskShown = mask->isVisible();
            mask->control<QPushButton>("ExitButton")->click();
        });
        p.mainForm().menuItem("InputMode2")->trigger();
        EXPECT_TRUE(maskShown);
        EXPECT_FALSE(p.mask().window()->isVisible());
        EXPECT_TRUE(QFile::exists(job.ExcelFileName));
        EXPECT_EQ(run.messages.texts(), QStringList());

        p.mainForm().close();
        p.afterLoop();
    }
    // The next run finds what the first one stored.
    settings::Store registry;
    EXPECT_EQ(registry.readString(regkeys::config(), "Benutzer"), "Administrator");
    EXPECT_EQ(registry.readString(regkeys::config(), "PictureNameMode"), "Quillanor");
    StartupRun second(registry);
    EXPECT_FALSE(second.program->firstRun());
    EXPECT_EQ(second.program->store().settings.Params.ImagePath, data + "/Images");
    EXPECT_TRUE(second.program->store().jobs.CurrentJob.ExcelFileName.endsWith("/Excel/FirstJob.xls"));
    EXPECT_EQ(second.program->store().jobs.JobsNumber, 1);
    EXPECT_EQ(second.messages.texts(), QStringList());
}

TEST(Startup, AStandardUsersFoldersAreDerivedInFlatEntry) {
    QTemporaryDir dir(homeFolder() + "/run-XXXXXX");
    settings::Store registry(dir.path());
    registry.writeString(regkeys::params(), "ImagePath", dir.path() + "/images");
    registry.writeString(regkeys::params(), "QuillanorDir", dir.path() + "/quillanor");
    registry.writeString(regkeys::config(), "Benutzer", "Standard");
    registry.writeString(regkeys::config(), "PictureNameMode", "Quillanor");
    StartupRun run(registry);
    const ProgramSettings& s = run.program->store().settings;
    EXPECT_FALSE(run.program->firstRun());
    // The configuration dialog, made after the main window read the settings and before the mask
    // derived the folders, put the standard user into FlatEntry.
    EXPECT_EQ(s.Config.PictureNameMode, pnmFlatEntry);
    EXPECT_EQ(s.ImageBaseDir, dir.path() + "/images");
    EXPECT_TRUE(QDir(dir.path() + "/images").exists());
    EXPECT_EQ(s.WorkMode, wmManual);
}

TEST(Startup, AnInstalledUpdateEndsTheRunWithTheSettingsWritten) {
    QTemporaryDir dir(homeFolder() + "/run-XXXXXX");
    settings::Store registry(dir.path());
    StartupRun run(registry);
    run.program->show();
    run.program->store().settings.Params.Quote = "Meier 1998";
    emit run.program->updater().restartRequested();
    EXPECT_FALSE(run.program->mainForm().isVisible());
    EXPECT_EQ(registry.readString(regkeys::params(), "Quote"), "Meier 1998");
}

TEST(Startup, AfterTheRunAChangedJobListIsStored) {
    QTemporaryDir dir(homeFolder() + "/run-XXXXXX");
    settings::Store registry(dir.path());
    registry.writeString(regkeys::params(), "ImagePath", dir.path() + "/images");
    registry.writeString(regkeys::jobs(), "JobsNumber", "1");
    registry.writeString(regkeys::job(1), "ExcelFileName", "/jobs/A.xls");
    StartupRun run(registry);
    JobList& jobs = run.program->store().jobs;
    jobs.CurrentJob = job("/jobs/B.xls");
    run.program->afterLoop();
    EXPECT_EQ(registry.readString(regkeys::job(1), "ExcelFileName"), "/jobs/A.xls");
    EXPECT_EQ(registry.readString(regkeys::config(), "Benutzer"), "Administrator");
    EXPECT_EQ(registry.readString(regkeys::modes(), "debugMode"), "Off");
    jobs.JobsChanged = true;
    run.program->afterLoop();
    EXPECT_EQ(registry.readString(regkeys::job(1), "ExcelFileName"), "/jobs/B.xls");
}

TEST(Startup, TheSystemsLanguageReachesQtsOwnDialogsAndTheLayoutDirection) {
    const struct {
        QLocale locale;
        const char* cancel;
        Qt::LayoutDirection direction;
    } table[] = {
        {QLocale(QLocale::French, QLocale::France), "Annuler", Qt::LeftToRight},
        {QLocale(QLocale::Arabic, QLocale::Egypt), nullptr, Qt::RightToLeft},
        {QLocale(QLocale::Swedish), "Cancel", Qt::LeftToRight}, // Qt has no Swedish texts
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.locale.name().toStdString());
        QTemporaryDir dir(homeFolder() + "/run-XXXXXX");
        settings::Store registry(dir.path());
        {
            StartupRun run(registry, QString(), row.locale);
            QDialogButtonBox box(QDialogButtonBox::Cancel);
            const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
            if (row.cancel)
                EXPECT_EQ(cancel, QString::fromUtf8(row.cancel));
            else
                EXPECT_NE(cancel, "Cancel");
            EXPECT_EQ(run.program->mainForm().layoutDirection(), row.direction);
        }
        EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }
}

// The second process: this test program again, running only StartupChild.
TEST(StartupChild, Run) {
    if (qEnvironmentVariableIsEmpty("QE_APP_CHILD_SERVER")) GTEST_SKIP() << "runs only as a second process";
    app();
    QStringList args;
    if (qEnvironmentVariableIntValue("QE_APP_CHILD_ARGC") > 0)
        args = qEnvironmentVariable("QE_APP_CHILD_ARGS").split(QChar(0x1F));
    dialogs::ScriptedMessages messages;
    const QString server = qEnvironmentVariable("QE_APP_CHILD_SERVER");
    const instance::InstanceClaim claim(server);
    const bool runs = CheckSingleInstance(args, messages, server, claim);
    std::printf("runs=%d messages=%s|\n", runs ? 1 : 0, qPrintable(messages.texts().join('|')));
    std::fflush(stdout);
}

QByteArray startSecond(const QString& server, const QStringList& args) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QE_APP_CHILD_SERVER", server);
    env.insert("QE_APP_CHILD_ARGS", args.join(QChar(0x1F)));
    env.insert("QE_APP_CHILD_ARGC", QString::number(args.size()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&child, &QProcess::finished);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StartupChild.*"});
    if (!child.waitForStarted(10000)) return "not started";
    // The running instance answers from its event loop while the second one waits.
    if (!finished.wait(60000)) return "no end";
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("runs=");
    return at < 0 ? "no answer: " + out : out.mid(at, out.indexOf('\n', at) - at);
}

TEST(Startup, ASecondStartWithoutArgumentsIsRefusedAndActivatesTheFirst) {
    QTemporaryDir dir(homeFolder() + "/run-XXXXXX");
    settings::Store registry(dir.path());
    const QString server = homeFolder() + "/second_start.server";
    StartupRun run(registry, server);
    TMainForm& form = run.program->mainForm();
    ASSERT_TRUE(form.instanceServer()->isListening());
    run.program->show();
    QSignalSpy activated(&form, &TMainForm::activated);
    QSignalSpy commandLine(form.instanceServer(), &instance::InstanceServer::copyDataReceived);

    EXPECT_EQ(startSecond(server, {}), "runs=0 messages=" + kOnlyOneInstanceText.toUtf8() + "|");
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(commandLine.count(), 0);

    // With arguments the second start hands them over, is answered 0 and runs.
    EXPECT_EQ(startSecond(server, {"a", "bc"}), "runs=1 messages=|");
    EXPECT_EQ(activated.count(), 1);
    ASSERT_EQ(commandLine.count(), 1);
    EXPECT_EQ(commandLine[0][0].toULongLong(), 0xDE1F1DABu);
    EXPECT_EQ(commandLine[0][1].toByteArray(), QByteArray("a\0\0\0b\0c\0\0\0\0\0", 12));
}

TEST(Startup, NoInstanceOrAStaleSocketLetsTheStartRun) {
    const QString server = homeFolder() + "/stale.server";
    dialogs::ScriptedMessages messages;
    app();
    EXPECT_TRUE(CheckSingleInstance({}, messages, server, instance::InstanceClaim(server)));
    // A socket file left behind by a run that crashed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(server);
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(server));
    EXPECT_TRUE(CheckSingleInstance({}, messages, server, instance::InstanceClaim(server)));
    EXPECT_TRUE(messages.shown().empty());

    QTemporaryDir dir(homeFolder() + "/run-XXXXXX");
    settings::Store registry(dir.path());
    StartupRun run(registry, server);
    EXPECT_TRUE(run.program->mainForm().instanceServer()->isListening());
}

// A folder where the claim's lock file belongs: the user is told why, and with no instance
// listening the start runs.
TEST(Startup, AClaimThatCannotBeTakenIsToldAndTheStartGoesByTheServer) {
    const QString server = homeFolder() + "/folder_lock.server";
    ASSERT_TRUE(QDir().mkpath(server + ".lock"));
    dialogs::ScriptedMessages messages;
    app();
    EXPECT_TRUE(CheckSingleInstance({}, messages, server, instance::InstanceClaim(server)));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("is a folder")) << messages.texts()[0].toStdString();
    EXPECT_TRUE(QFileInfo(server + ".lock").isDir());
}

} // namespace
