// The analyzer's vector and frame files: all objects of the view as an "IEV" object stream beside the scan.
#include "quillanorentry/analyzer/vectview/vectorfiles.h"

#include "common/version.h"

namespace analyzer::vectview {

// Plain concatenation with no separator added: scanDir "scans/" and scanName "p1" give
// "scans/p1.qiavf".
QString VectorFileName(const QString& scanDir, const QString& scanName) {
    return scanDir + scanName + ".qiavf";
}

QString FrameFileName(const QString& scanDir, const QString& scanName) {
    return scanDir + scanName + ".frame";
}

QString LoadedVectorsCaption(const QString& vectorFile) {
    // The file name follows CompilerStr directly, with nothing between them.
    return "QuillanorEditor: Version  " + VersionStr + " Build:" + BuildStr + "@" + CompilerStr + vectorFile;
}

files::Result SaveObjects(TImageEnVectModel& model, const QString& file) {
    // An empty name fails with code 0 before the model is touched.
    if (file.isEmpty())
        return files::Result::failure(0, QStringLiteral("No file name for the vector objects"));
    return model.SaveObjectsToFile(file);
}

LoadVectorsResult LoadVectors(TImageEnVectModel& model, AnalysisPipeline& pipeline, const QString& file) {
    LoadVectorsResult result;
    result.fileExists = files::existsFile(file);
    if (!result.fileExists) return result;
    result.loaded = model.LoadObjectsFromFile(file, false);
    if (result.loaded) {
        result.caption = LoadedVectorsCaption(file);
        // Set only on a successful load, and before Redraw, so the redraw keeps the file's links
        // as drawn by hand.
        pipeline.ManualLinks = true;
    } else {
        result.error = model.LastStreamError().text();
        // A stream error without text still yields a message that names the file.
        if (result.error.isEmpty()) result.error = QStringLiteral("%1 is not a vector file").arg(file);
    }
    pipeline.Redraw();
    return result;
}

} // namespace analyzer::vectview
