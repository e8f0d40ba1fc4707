// Shared by the shell's tests: one application in a home folder of its own, the program tree,
// and fakes of the entry mask and the desktop.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/dialogs/messages.h"
#include "platform/settings/settings.h"
#include "quillanorentry/app/entrymask.h"
#include "quillanorentry/app/shellservices.h"
#include "quillanorentry/app/storemessages.h"
#include "quillanorentry/store/jobstore.h"

// Readable failure output of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace apptest {

// The calls from the first one named first on (the store makes calls of its own before).
inline QStringList callsFrom(const QStringList& calls, const QString& first) {
    const qsizetype at = calls.indexOf(first);
    return at < 0 ? QStringList() : calls.mid(at);
}

// The user's folders of this test program: home, settings, data and runtime all below one
// temporary folder, set before anything reads them.
inline QString homeFolder() {
    // Removed with everything in it when the test program ends.
    static QTemporaryDir home;
    static const bool set = [] {
        const QByteArray path = home.path().toUtf8();
        qputenv("HOME", path);
        qputenv("XDG_CONFIG_HOME", path + "/.config");
        qputenv("XDG_DATA_HOME", path + "/.local/share");
        qputenv("XDG_CACHE_HOME", path + "/.cache");
        qputenv("XDG_RUNTIME_DIR", path);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    (void)set;
    return home.path();
}

inline QApplication& app() {
    homeFolder();
    static int argc = 1;
    static char name[] = "app_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

inline QString rootDir() {
    return QStringLiteral(QE_ROOT_DIR);
}
inline QString programFile() {
    return rootDir() + QStringLiteral("/Programm/QuillanorEntry");
}

// The desktop: open dialogs answered from a script, opened documents and addresses recorded.
class FakeShell : public ShellServices {
public:
    std::deque<QString> answers; // the empty text cancels
    std::vector<FileChoice> choices;
    QStringList documents;
    QList<QUrl> urls;

    QString chooseFile(const FileChoice& choice) override {
        choices.push_back(choice);
        if (answers.empty()) return {};
        const QString a = answers.front();
        answers.pop_front();
        return a;
    }
    bool openDocument(const QString& path) override {
        documents.append(path);
        return true;
    }
    bool openUrl(const QUrl& url) override {
        urls.append(url);
        return true;
    }
};

// The entry mask: every call is logged by name; the modal show runs onShow (to look at the
// state the mask would see) and leaves the mode.
class FakeMask : public EntryMask {
public:
    QStringList calls;
    int entryMode = 0;
    bool fillResult = true;
    bool sitesChanged = false;
    PlateToOpen plate;
    std::map<std::pair<int, int>, QString> status;
    std::function<void()> onShow;

    bool FormCreate() override {
        calls << "FormCreate";
        return true;
    }
    int EntryMode() const override { return entryMode; }
    void SetEntryMode(int mode) override { entryMode = mode; }
    void ClearModeFlags() override { calls << "ClearModeFlags"; }
    bool FillMaskControls() override {
        calls << "FillMaskControls";
        return fillResult;
    }
    void SetModeRadioButtons(bool edit) override { calls << (edit ? "RadioEdit" : "RadioInput"); }
    void HideEditModeControls() override { calls << "HideEditModeControls"; }
    void ShowActualDataSet() override { calls << "ShowActualDataSet"; }
    void LoadTempImages() override { calls << "LoadTempImages"; }
    void EditRadioButtonClick() override { calls << "EditRadioButtonClick"; }
    int ShowMaskModal() override {
        calls << QStringLiteral("ShowMaskModal(%1)").arg(entryMode);
        if (onShow) onShow();
        return kLeaveMode;
    }
    void ReadBookmark() override { calls << "ReadBookmark"; }
    void BrowseForScansDirectory() override { calls << "BrowseForScansDirectory"; }
    bool SitesChanged() const override { return sitesChanged; }
    bool FindImageOfDataSet(const DATASET&) override { return false; }
    void AutoIncrementFiguresGesamt() override { calls << "AutoIncrementFiguresGesamt"; }
    void ShowStatusText(int bar, int panel, const QString& text) override { status[{bar, panel}] = text; }
    void ShowSitesCount(int) override {}
    PlateToOpen GetPlateToOpen() const override { return plate; }
    void SetPlateToOpen(const PlateToOpen& p) override { plate = p; }
};

// A job store on a settings store of its own, with scripted messages and a fake mask; its root
// is the program tree of the build (the shipped Params).
struct StoreFixture {
    // Below the test home, so that the temporary folder on the images' drive lies there too.
    QTemporaryDir dir{homeFolder() + QStringLiteral("/fixture-XXXXXX")};
    settings::Store registry{dir.path() + QStringLiteral("/registry")};
    dialogs::ScriptedMessages messages;
    StoreMessages storeMessages{messages};
    FakeMask mask;
    JobStore store{registry, mask, storeMessages};

    StoreFixture() {
        app();
        store.settings.ProgramFile = programFile();
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
};

// A job of the history.
inline JobHistory job(const QString& workbook, const QString& scans = QString()) {
    JobHistory j;
    j.ExcelFileName = workbook;
    j.BookmarkFile = BookmarkFileOf(workbook);
    j.ScansDirectory = scans;
    j.ScansExtension = QStringLiteral(".tif");
    return j;
}

// A history of the given workbooks, the first one current.
inline void fillHistory(JobList& jobs, const QStringList& workbooks) {
    jobs.JobsNumber = int(workbooks.size());
    for (int i = 0; i < workbooks.size(); ++i)
        jobs.Jobs[std::size_t(i)] = job(workbooks[i], QStringLiteral("/scans/") + workbooks[i]);
    jobs.CurrentJob = jobs.Jobs[0];
}

inline QStringList historyNames(const JobList& jobs) {
    QStringList names;
    for (int i = 0; i < jobs.JobsNumber; ++i)
        names << jobs.Jobs[std::size_t(i)].ExcelFileName;
    return names;
}

} // namespace apptest
