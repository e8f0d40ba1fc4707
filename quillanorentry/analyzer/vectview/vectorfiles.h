// The analyzer's vector and frame files: all objects of the view as an "IEV" object stream beside the scan.
#pragma once

#include <QString>

#include "platform/files/files.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "vectorlayer/imageenvectmodel.h"

namespace analyzer::vectview {

// ScanDir + ScanName + ".qiavf" and + ".frame"; scanDir ends with a separator.
QString VectorFileName(const QString& scanDir, const QString& scanName);
QString FrameFileName(const QString& scanDir, const QString& scanName);

// The window caption after vectors were loaded: the program's version line followed by the file.
QString LoadedVectorsCaption(const QString& vectorFile);

// Writes every object of the model (not only a frame) to the file, replacing it atomically.
files::Result SaveObjects(TImageEnVectModel& model, const QString& file);

// What Load Vectors did.
struct LoadVectorsResult {
    bool fileExists = false; // nothing happens without the file
    bool loaded = false;     // the file's objects replaced the view's
    QString error;           // why a file that exists was not loaded
    QString caption;         // the new caption once loaded
};

// When the file exists: its objects replace all objects of the model, the links drawn by hand are taken
// as they are (ManualLinks) and the pipeline redraws. A file that cannot be read or is no object stream
// of a known version leaves the objects and ManualLinks as they were; Redraw still runs.
LoadVectorsResult LoadVectors(TImageEnVectModel& model, AnalysisPipeline& pipeline, const QString& file);

} // namespace analyzer::vectview
