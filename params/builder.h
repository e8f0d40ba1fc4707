// Building the parameter workbooks from their text sources with our workbook writer.
#pragma once

#include <QString>
#include <QStringList>

#include "params/sources.h"
#include "platform/xls/workbook.h"

namespace params {

// Fills out with a new workbook holding the sheets of spec, read from below sourcesDir, each
// sheet's columns fitted to their content.
bool buildWorkbook(const WorkbookSpec& spec, const QString& sourcesDir, xls::Workbook& out,
                   SourceError& error);

// Builds every workbook that the manifest names into paramsDir, creating folders as needed.
// Stops at the first fault; written lists the files saved before it.
bool buildAll(const QString& manifestPath, const QString& sourcesDir, const QString& paramsDir,
              QStringList& written, SourceError& error);

} // namespace params
