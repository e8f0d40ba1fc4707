// Shared by the mask window's tests: the one QApplication, the mask core on a job of small records
// (the core's edit fixture) and its window with recording services.
#pragma once

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/i18n/dispatcher.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/mask/widgets/maskwindow.h"
#include "quillanorentry/mask/widgets/screenhelper.h"
#include "tests/quillanorentry/mask/edit_fixture.h"

namespace windowtest {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "maskwindow_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// The windows around the mask: records what the mask asked of them.
class FakeServices : public MaskWindowServices {
public:
    QStringList edited, browsed, chosenIn, scans;
    QStringList choices; // the open dialog's answers in turn; empty: cancelled
    bool analyzer = false;
    int scansFolderChanges = 0, mainWindowShown = 0;
    bool editModeItem = false;
    imaging::IOParams lastProperties;

    void EditImageFile(const QString& image) override { edited << image; }
    void BrowseFolder(const QString& folder) override { browsed << folder; }
    QString ChooseImageFile(const QString& folder, const QString&) override {
        chosenIn << folder;
        return choices.isEmpty() ? QString() : choices.takeFirst();
    }
    void ShowPropertyIOParams(const imaging::IOParams& params) override { lastProperties = params; }
    bool AnalyzerAvailable() const override { return analyzer; }
    bool OpenScanInAnalyzer(const QString& scan) override {
        scans << scan;
        return true;
    }
    QString AnalyzerScanName() const override { return QStringLiteral("S"); }
    void ScansFolderChanged() override { ++scansFolderChanges; }
    void SetEditModeItemEnabled(bool on) override { editModeItem = on; }
    void ShowMainWindow() override { ++mainWindowShown; }
};

// A PNG of the given size and resolution.
inline void writePng(const QString& path, int width, int height, QRgb colour = qRgb(200, 120, 40),
                     int dpi = 300) {
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    imaging::IOParams params;
    params.dpiX = params.dpiY = dpi;
    ASSERT_TRUE(imaging::writeImageFile(path, image, params).ok) << path.toStdString();
}

inline QImage readImage(const QString& path) {
    QImage image;
    imaging::IOParams params;
    imaging::readImageFile(path, image, params);
    return image;
}

class WindowTest : public masktest::EditTest {
protected:
    FakeServices services;
    i18n::Dispatcher languages;
    TScreenHelper screenHelper;
    std::unique_ptr<TMaskWindow> window;

    void SetUp() override {
        app();
        EditTest::SetUp();
        QString error;
        ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error)) << error.toStdString();
        store.settings.TempDir = path("temp/");
        QDir().mkpath(store.settings.TempDir);
        window = std::make_unique<TMaskWindow>(tmask, services, dialogsShown, languages, screenHelper);
        window->EditImagesInTemp->setThumbnailCache(path("thumbnails"));
    }
    void TearDown() override {
        window.reset();
        EditTest::TearDown();
    }

    template <class W> W* w(const char* name) const {
        W* widget = window->control<W>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(name); }
    QComboBox* combo(const char* name) const { return w<QComboBox>(name); }
    QPushButton* button(const char* name) const { return w<QPushButton>(name); }
};

} // namespace windowtest
