// Shared test fixture of the job store: a store on a temporary settings folder with fake mask and
// message layers, the shipped Params workbooks, and helpers that build small workbooks.
#pragma once

#include <csignal>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "common/commondata.h"
#include "platform/settings/settings.h"
#include "platform/xls/workbook.h"
#include "quillanorentry/store/jobstore.h"

namespace storetest {

inline const QString kParamsDir = QStringLiteral(QE_ROOT_DIR "/Params");

// Records what the store asks of the mask.
class FakeMask : public MaskHooks {
public:
    bool imageFound = true;
    int findCalls = 0;
    DATASET lastLookedUp;
    int autoIncrements = 0;
    std::map<std::pair<int, int>, QString> status; // (bar, panel) -> last text
    QStringList statusLog;
    int sitesCount = -1;
    PlateToOpen plate;

    bool FindImageOfDataSet(const DATASET& rec) override {
        ++findCalls;
        lastLookedUp = rec;
        return imageFound;
    }
    void AutoIncrementFiguresGesamt() override { ++autoIncrements; }
    void ShowStatusText(int bar, int panel, const QString& text) override {
        status[{bar, panel}] = text;
        statusLog << QStringLiteral("%1/%2:%3").arg(bar).arg(panel).arg(text);
    }
    void ShowSitesCount(int count) override { sitesCount = count; }
    PlateToOpen GetPlateToOpen() const override { return plate; }
    void SetPlateToOpen(const PlateToOpen& p) override { plate = p; }
};

// Records every message and answers with a fixed button.
class FakeMessages : public MessageDialogs {
public:
    struct Shown {
        QString text;
        MsgDlgType type;
        MsgDlgButtons buttons;
    };
    std::vector<Shown> shown;
    MsgDlgButton answer = mbOK;

    MsgDlgButton MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) override {
        shown.push_back({text, type, buttons});
        return answer;
    }
    QStringList texts() const {
        QStringList r;
        for (const Shown& s : shown)
            r << s.text;
        return r;
    }
};

// A cell list for one row: a text starting with "'" is stored as text (without the "'"), any other
// as a number when it is a whole number, else as text.
using Row = std::vector<QString>;

inline void fillSheet(xls::Sheet& sheet, const std::vector<Row>& rows) {
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[std::size_t(r)].size()); ++c) {
            const QString& v = rows[std::size_t(r)][std::size_t(c)];
            if (v.startsWith(u'\''))
                sheet.setText(r, c, v.mid(1));
            else
                sheet.setNumberFromText(r, c, v);
        }
}

// Writes a workbook of the given sheets (name, rows) to path.
inline void writeBook(const QString& path, const std::vector<std::pair<QString, std::vector<Row>>>& sheets) {
    xls::Workbook book = xls::Workbook::createEmpty(sheets.front().first);
    for (std::size_t i = 1; i < sheets.size(); ++i)
        ASSERT_TRUE(book.addSheet(sheets[i].first));
    for (std::size_t i = 0; i < sheets.size(); ++i)
        fillSheet(book.sheet(int(i)), sheets[i].second);
    QDir().mkpath(QFileInfo(path).path());
    const xls::Result r = book.save(path);
    ASSERT_TRUE(r.ok) << r.error.message.toStdString();
}

inline xls::Workbook readBook(const QString& path) {
    xls::Workbook book;
    const xls::Result r = book.load(path);
    EXPECT_TRUE(r.ok) << r.error.message.toStdString();
    return book;
}

// A data row of 89 columns from field number -> text (see Row for the text/number rule).
inline Row recordRow(std::initializer_list<std::pair<int, QString>> fields) {
    Row row(kFieldCount);
    for (const auto& [field, value] : fields)
        row[std::size_t(field - 1)] = value;
    return row;
}

// A header row over the 89 columns.
inline Row headerRow() {
    Row row;
    for (int i = 1; i <= kFieldCount; ++i)
        row.push_back(QStringLiteral("'H%1").arg(i));
    return row;
}

// While it lives, every file write of this process beyond a few bytes fails with EFBIG, as on a
// full disk. It stops root too, whom a read-only folder does not stop.
class DiskFull {
public:
    explicit DiskFull(rlim_t bytes = 256) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// A store whose settings live in a temporary folder, whose program lies in the build's root
// (so ParamsDir is the shipped Params) and whose common data and image folders are temporary.
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString home;
    settings::Store registry{tmp.path() + QStringLiteral("/settings")};
    FakeMask mask;
    FakeMessages messages;
    JobStore store{registry, mask, messages};

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The temporary folder is made the home folder, so that "the drive" of the test's image
        // folder (and so the program's temporary folder) lies inside it.
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", tmp.path().toLocal8Bit());
        home = tmp.path();
        // So is the current folder: the drive of an empty image path is the current folder's.
        savedCurrent_ = QDir::currentPath();
        QDir::setCurrent(tmp.path());
        savedMainDataDir_ = MainDataDir;
        MainDataDir = tmp.path() + QStringLiteral("/data/");
        store.settings.ProgramFile = QStringLiteral(QE_ROOT_DIR "/Programm/QuillanorEntry");
        store.settings.ReadParamsFromRegistry();
        messages.shown.clear(); // a first start writes Config; nothing else is shown
    }

    void TearDown() override {
        MainDataDir = savedMainDataDir_;
        QDir::setCurrent(savedCurrent_);
        qputenv("HOME", savedHome_);
    }

    QString path(const QString& name) const { return tmp.path() + u'/' + name; }

    // Loads the shipped field mappings (the store's record writer types cells through them).
    void loadShippedMappings() { ASSERT_TRUE(store.LoadFieldMappings()); }

    // A job workbook at path: the header row and the given records on sheet 1.
    void writeJob(const QString& file, const std::vector<Row>& records, bool withIndexSheets = true) {
        std::vector<Row> rows{headerRow()};
        rows.insert(rows.end(), records.begin(), records.end());
        std::vector<std::pair<QString, std::vector<Row>>> sheets{{QStringLiteral("Data"), rows}};
        if (withIndexSheets) {
            sheets.push_back({QStringLiteral("Indices"), {}});
            sheets.push_back({QStringLiteral("OrphanImages"), {}});
        }
        writeBook(file, sheets);
    }

    // Makes file the current job and opens it.
    bool openJob(const QString& file) {
        store.jobs.CurrentJob.ExcelFileName = file;
        return store.xls.OpenExcelFile();
    }

    QString cell(int sheet, int row, int col) const { return store.xls.CellText(sheet, row, col); }

private:
    QByteArray savedHome_;
    QString savedCurrent_;
    QString savedMainDataDir_;
};

} // namespace storetest
