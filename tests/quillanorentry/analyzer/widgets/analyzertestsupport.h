// The analyzer window on a generated plate: its environment answered by the test, the parameter
// template written from the plate's parameters.
#pragma once

#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QPrinter>
#include <QTemporaryDir>

#include "platform/dialogs/messages.h"
#include "platform/imaging/scale.h"
#include "platform/xls/workbook.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "tests/quillanorentry/analyzer/testsupport/plategenerator.h"

namespace analyzerwindowtest {

// Offscreen is set only when no platform is configured, so the environment can choose another. The
// C locale is made the default on every call, which fixes how numbers are formatted.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "analyzer_window_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    QLocale::setDefault(QLocale::c());
    return *app;
}

// Answers each dialog with a preset value and records the question as "caption: proposed" in
// asked.
class Prompts : public analyzer::widgets::AnalyzerPrompts {
public:
    QString saveFile, openFile, folder, pdf;
    QStringList asked;
    QString saveImageFile(QWidget*, const QString& caption, const QString& proposed) override {
        asked << caption + ": " + proposed;
        return saveFile;
    }
    QString openImageFile(QWidget*, const QString& caption, const QString& start) override {
        asked << caption + ": " + start;
        return openFile;
    }
    QString chooseFolder(QWidget*, const QString& caption, const QString& start) override {
        asked << caption + ": " + start;
        return folder;
    }
    // Returns no printer unless pdf is set. Otherwise it returns a printer that writes a PDF to
    // that path.
    std::unique_ptr<QPrinter> defaultPrinter() override {
        if (pdf.isEmpty()) return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    }
};

// Counts the window's calls to its environment and records edited paths.
class Hooks : public analyzer::widgets::AnalyzerWindowHooks {
public:
    int written = 0, loads = 0, mainShown = 0;
    QStringList edited;
    std::function<void(const QString&)> onEdit;
    void WaitingImagesWritten() override { ++written; }
    void LoadTempImages() override { ++loads; }
    void EditImageFile(const QString& path) override {
        edited << path;
        // onEdit is optional and lets a test act on the edited file.
        if (onEdit) onEdit(path);
    }
    void ShowMainForm() override { ++mainShown; }
};

// Indexed by the enum value, so the eleven words must stay in the order of LabelPosition.
inline QString word(analyzer::LabelPosition p) {
    static const char* const kWords[] = {"All",        "Left",      "Right",      "Above",
                                         "Below",      "LeftAbove", "RightAbove", "LeftBelow",
                                         "RightBelow", "NoLabel",   "RightMiddle"};
    return QString::fromLatin1(kWords[int(p)]);
}

// A parameter workbook holding the parameters in rows 2 to 26 of column 2.
inline bool writeParams(const QString& path, const analyzer::AnalyzerParams& p) {
    // The order is fixed: value i goes into column 2 of sheet row i + 1, below the header, and is
    // labelled "row i+2". The 25 values thus fill rows 2 to 26.
    const QStringList rows = {QString::number(p.MinArea),
                              "0",
                              "0",
                              "0",
                              QString::number(p.ComplexCharXMax),
                              QString::number(p.ComplexCharXMin),
                              QString::number(p.ComplexCharYMax),
                              QString::number(p.ComplexCharYMin),
                              word(p.ComplexLabelPosition),
                              word(p.ComplexLabelPosition2),
                              p.ShowDiagnostics ? "True" : "False",
                              QString::number(p.CharBoxXMax),
                              QString::number(p.CharBoxYMax),
                              "0",
                              QString::number(p.JoinDistance),
                              QString::number(p.MaxRows),
                              QString::number(p.OCRCharXMax),
                              QString::number(p.OCRCharXMin),
                              QString::number(p.OCRCharYMax),
                              QString::number(p.OCRCharYMin),
                              word(p.LinkRule1),
                              word(p.LinkRule2),
                              word(p.LinkRule3),
                              "1",
                              "0"};
    xls::Workbook book = xls::Workbook::createEmpty("Params");
    xls::Sheet& sheet = book.sheet(0);
    sheet.setText(0, 0, "Parameter");
    for (int i = 0; i < rows.size(); ++i) {
        sheet.setText(i + 1, 0, QString("row %1").arg(i + 2));
        sheet.setText(i + 1, 1, rows[i]);
    }
    // Returns whether saving the workbook succeeded.
    return bool(book.save(path));
}

// The window with its folders (Params with the template, Scans with the plate, Temp, Data) in a
// temporary folder.
struct AnalyzerFixture {
    QTemporaryDir dir;
    analyzer::widgets::AnalyzerSettings settings;
    dialogs::ScriptedMessages messages;
    Prompts prompts;
    Hooks hooks;
    std::unique_ptr<analyzer::widgets::TMainFormIA> window;
    analyzertest::Plate plate;

    // Steps run in order. The application comes first, then the plate, the folders, the settings,
    // the parameter template and the saved scan. The window is built last so that it finds
    // everything in place.
    explicit AnalyzerFixture(analyzertest::PlateOptions options = smallPlate()) {
        App();
        // imaging::Scale is global, so it is reset to its default before each fixture.
        imaging::Scale = {};
        plate = analyzertest::makePlate(options);
        for (const char* sub : {"Params", "Scans", "Temp", "Data"})
            QDir(dir.path()).mkpath(sub);
        // Temp and Data get a trailing slash but Params does not, as the code that joins paths
        // onto them expects.
        settings.TempDir = path("Temp") + "/";
        settings.ParamsDir = path("Params");
        settings.MainDataDir = path("Data") + "/";
        settings.ProgramName = "QuillanorEntry";
        writeParams(analyzer::paramsTemplatePath(settings.ParamsDir), plate.params);
        analyzertest::savePlate(plate, path("Scans"), "Taf012a");
        analyzer::widgets::AnalyzerEnvironment env;
        // The lambda captures this and returns a copy of settings on each call, so changes made
        // after construction are seen. The fixture must stay where it is while the window lives.
        env.settings = [this] { return settings; };
        env.messages = &messages;
        env.prompts = &prompts;
        env.hooks = &hooks;
        window = std::make_unique<analyzer::widgets::TMainFormIA>(env);
    }

    // A 150 dpi plate of 2 by 2 figures keeps the window tests small.
    static analyzertest::PlateOptions smallPlate() {
        analyzertest::PlateOptions o;
        o.dpi = 150;
        o.rows = 2;
        o.columns = 2;
        return o;
    }

    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QString scan(const QString& ext = ".tif") const { return path("Scans/Taf012a" + ext); }
    analyzer::widgets::TMainFormIA& w() { return *window; }
    TImageEnVectModel& model() { return window->ImageEnVect1->model(); }
    // Parses the panel's text. Text that is not a number reads as 0.
    int counter(int panel) const { return window->counterPanel(panel)->text().toInt(); }
    // Triggers the window's action that has this caption.
    void trigger(const QString& caption) { window->action(caption)->trigger(); }
};

} // namespace analyzerwindowtest
