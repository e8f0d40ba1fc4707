// The analyzer's parameter workbook: which workbook serves a scan, and reading it into AnalyzerParams.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "platform/xls/workbook.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// The template in the parameters folder, the workbook of a scans folder, and that of one scan
// (QuillanorImageAnalyzer.Params.Taf012a.QIA.xls for Taf012a.tif).
QString paramsTemplatePath(const QString& paramsDir);
QString paramsFolderPath(const QString& scanDir);
QString paramsScanPath(const QString& scanDir, const QString& scanFileName);

// The workbook to read for a scan: its own when it has one, else the folder's (which need not
// exist). When neither exists and the template does, the template is first copied to the folder's
// name (the common file copy, which reports a failure itself). An image that lies in one of
// imageFolders (a record's image cut in the analyzer) is no scan: no workbook is made beside it,
// and without one of its own or its folder's the template itself is read.
QString chooseParamsWorkbook(const QString& paramsDir, const QString& scanPath,
                             const QStringList& imageFolders = {});

// "All" .. "RightMiddle", compared exactly; false for any other text.
bool labelPositionFromWord(const QString& word, LabelPosition& position);

struct ParamsResult {
    bool ok = false;
    QString message;
    explicit operator bool() const { return ok; }
};

// The reader of parameter workbooks; one workbook object serves every reading of the run.
class ParamsReader {
public:
    // Shows a plain message box (the on/off row's complaint).
    using MessageBox = std::function<void(const QString& text)>;
    explicit ParamsReader(MessageBox messageBox) : messageBox_(std::move(messageBox)) {}

    ParamsResult OpenParamsWorkbook(const QString& path);

    // Reads rows 2 to 26 of column 2 of the first sheet into params. The rows are read into a copy:
    // a workbook that cannot be opened, a cell that is no number, or a negative size leaves params
    // exactly as they were and returns the error. Number and boolean cells are taken by value;
    // a text "True"/"False" works as well. An unknown label position keeps the previous one; an
    // on/off text other than "True" or "False" gives False with the message "OnOffVariable with
    // wrong value", and reading goes on.
    ParamsResult ReadAnalyzerParams(const QString& path, AnalyzerParams& params);

private:
    std::optional<xls::Workbook> workbook_;
    MessageBox messageBox_;
};

} // namespace analyzer
