// Separate: cutting the image objects and label strips of a page into the image files of TempDir.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRgb>
#include <QString>
#include <QStringList>

#include "platform/imaging/scale.h"
#include "quillanorentry/analyzer/analysisview.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

inline const QString kNothingToSeparate =
    QStringLiteral("Nothing to separate, no rectangles or polygons selected!");

// What Separate needs besides the lists: where and under which name the files go, and the settings.
struct SeparateSettings {
    QString TempDir;  // the mask's folder of waiting images
    QString ScanName; // the scan's file name without extension
    std::uint32_t MinImageSize = 0;
    WorkMode workMode = WorkMode::Manual;
    bool AutoRotateScale = false;
    bool ScanColorPicked = false;
    std::uint32_t PickedScanColor = 0; // 24-bit, red in the lowest byte
    imaging::TScale scale;             // the chosen scale; no file name means no scale
    // The scan's resolution, kept by every cut-out so that its size in centimetres stays true
    // (0 or less: the files layer's default).
    int dpiX = 0;
    int dpiY = 0;
};

// The outcome of Separate. On a failed write, written lists what was written before it.
struct SeparateResult {
    enum class Status { NothingToSeparate, Done, WriteFailed };
    Status status = Status::Done;
    QString error;
    QStringList written;            // the files in the order they were written
    QStringList notCut;             // the polygons with fewer than 4 points, by name and first point: not cut
    std::vector<QImage> boxCutOuts; // each box's area of the scan, for the waiting-images editor
};

// A 24-bit colour (red in the lowest byte) as a pixel value.
QRgb rgbOfColour(std::uint32_t colour);

// The part of the image inside the polygon, put into target with the polygon's bounding box's top-left
// at destination. target grows (filled with background) to hold it; pixels outside the polygon keep
// what target held. A pixel belongs to the polygon when its centre lies inside.
void copyRegion(const QImage& source, const QPolygon& polygon, QImage& target, QPoint destination,
                QRgb background);

// A box's region: its edges truncated to whole pixels.
QPolygon boxRegion(const TRectangle& box);

// The cut-out with the chosen scale merged below or beside it on the background; the cut-out itself
// when no scale file is chosen or it does not exist. A scale file that cannot be read is an error.
bool appendScaleIfAvailable(QImage& cutOut, const imaging::TScale& scale, bool autoRotateScale,
                            QRgb background, QString& error);

// Writes the box, polygon, label-strip, complex-label, header, footer and all-labels images of the page
// from the lists (as GetObjectsFromImageEnVect leaves them) and the scan. Stops at the first file that
// cannot be written.
SeparateResult SeparateLists(const QImage& scan, const AnalysisLists& lists,
                             const SeparateSettings& settings);

// The images Separate cuts of the page's boxes and polygons, in its order, on its background and with
// the scale, without writing them; what failed (a scale that cannot be read) is in error.
struct CutOuts {
    bool ok = true;
    QString error;
    std::vector<QImage> images;
    QStringList notCut; // as SeparateResult's
};
CutOuts CutOutImages(const QImage& scan, const AnalysisLists& lists, const SeparateSettings& settings);

// The "Separate" command on the view: nothing when the view holds no objects, else the lists are rebuilt
// from the objects and the files written. Reading back loses the sub-frames: the frame pieces of the
// analysis come back into the lists and number the objects and labels inside them again, so that the
// images of a sub-frame carry its number. The window closes and refreshes the mask only on Done.
SeparateResult Separate(AnalysisView& view, AnalysisLists& lists, const SeparateSettings& settings,
                        const TPolylines& framePieces = {});

} // namespace analyzer
