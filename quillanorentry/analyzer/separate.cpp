// Separate: cutting the image objects and label strips of a page into the image files of TempDir.
#include "quillanorentry/analyzer/separate.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QFont>
#include <QPainter>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/layers.h"
#include "platform/imaging/scaleplacement.h"
#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/lists.h"
#include "platform/geometry/geometry.h"

namespace analyzer {

namespace {

// Opaque white: the background of label strips, headers, footers and the composite, and of
// cut-outs when no scan colour was picked.
constexpr QRgb kWhitePixel = 0xFFFFFFFF;

// Drops the fraction toward zero: 12.9 gives 12 and -0.5 gives 0.
int truncated(Real v) {
    return int(std::trunc(double(v)));
}

// Grows the image (filled with the background) so that it holds width x height pixels at least.
void growTo(QImage& image, int width, int height, QRgb background) {
    // Each size is at least 1, so a null image still grows into a valid one.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The image only grows and never shrinks; an image that is already large enough is returned
    // untouched, in its own format.
    if (!image.isNull() && image.width() >= width && image.height() >= height) return;
    QImage grown(std::max(width, image.isNull() ? 0 : image.width()),
                 std::max(height, image.isNull() ? 0 : image.height()), QImage::Format_RGB32);
    grown.fill(background);
    if (!image.isNull()) {
        QPainter painter(&grown);
        // The old pixels keep their place at the origin; only the added area shows the background.
        painter.drawImage(0, 0, image);
    }
    image = std::move(grown);
}

QImage workCopy(const QImage& image) {
    // copyRegion reads and writes scan lines as QRgb values, which needs one of these two 32-bit
    // formats.
    if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Draws a caption with the top-left of its line at the point, black, font size 14.
void caption(QImage& image, QPoint at, const QString& text) {
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(at, QSize(std::max(image.width() - at.x(), 1), painter.fontMetrics().height())),
                     Qt::AlignLeft | Qt::AlignTop, text);
}

// Entry i of a 1-based order, or i itself when the order does not name a valid element.
std::uint32_t orderAt(const std::vector<std::uint32_t>& order, std::uint32_t i, std::uint32_t count) {
    // The order vector is indexed directly by i, so its element 0 is never read: with order {0, 3,
    // 1, 2}, count 3 and i 1 the result is 3; an entry of 0 or 4 would give 1 back.
    if (i < order.size() && order[i] >= 1 && order[i] <= count) return order[i];
    return i;
}

// The polygons in the order they are cut: reading order in work mode Automatic (the order also
// holds the boxes drawn as such, which follow the polygons' boxes), else list order. Every polygon
// comes once, also when the order is stale.
std::vector<std::uint32_t> polygonOrder(const AnalysisLists& lists, bool automatic) {
    const std::uint32_t count = lists.ImageObjectPolylines.count;
    std::vector<std::uint32_t> out;
    // Indexed 1..count, hence the extra slot.
    std::vector<bool> taken(std::size_t(count) + 1, false);
    if (automatic)
        for (std::size_t i = 1; i < lists.ImageObjectOrder.size(); ++i) {
            const std::uint32_t k = lists.ImageObjectOrder[i];
            if (k < 1 || k > count || taken[k]) continue;
            taken[k] = true;
            out.push_back(k);
        }
    for (std::uint32_t k = 1; k <= count; ++k)
        if (!taken[k]) out.push_back(k);
    return out;
}

bool cutsBox(const TRectangle& box, std::uint32_t minImageSize) {
    // Only boxes drawn as image-object boxes are cut, and only when wider or taller than
    // MinImageSize: with 50, a 40 x 60 box is cut and a 50 x 50 box is not.
    return box.Typ == ObjType::ImageObjectRect &&
           (box.right - box.left > Real(minImageSize) || box.bottom - box.top > Real(minImageSize));
}

QPolygon polygonRegion(const TPolyline& poly) {
    QPolygon region;
    // Points are 1-based; the bound on PointArr's size keeps a count larger than the array from
    // reading past its end.
    for (std::uint32_t p = 1; p <= poly.count && p < poly.PointArr.size(); ++p)
        region << QPoint(truncated(poly.PointArr[p].x), truncated(poly.PointArr[p].y));
    return region;
}

QString notCutName(const TPolyline& poly, std::uint32_t k) {
    // An unnamed polygon 7 whose first point is (12.8, 5.2) is reported as "ImgObj007 at 12, 5".
    QString name = poly.Name.isEmpty() ? "ImgObj" + ZeroPadStr(std::int32_t(k), 3) : poly.Name;
    if (poly.count > 0)
        name += QStringLiteral(" at %1, %2")
                    .arg(truncated(poly.PointArr[1].x))
                    .arg(truncated(poly.PointArr[1].y));
    return name;
}

class Writer {
public:
    // Holds references to the settings and the result, so both must outlive the Writer;
    // SeparateLists writes every file through one Writer, so any failure lands in its result.
    Writer(const SeparateSettings& settings, SeparateResult& result) : settings_(settings), result_(result) {}

    QString path(const QString& name) const { return files::withTrailingSep(settings_.TempDir) + name; }

    bool write(const QString& filePath, const QImage& image) {
        imaging::IOParams params;
        // A resolution of 0 or less leaves the default IOParams value in place.
        if (settings_.dpiX > 0) params.dpiX = settings_.dpiX;
        if (settings_.dpiY > 0) params.dpiY = settings_.dpiY;
        const imaging::IoResult r = imaging::writeImageFile(filePath, image, params);
        if (!r) {
            result_.status = SeparateResult::Status::WriteFailed;
            // A failure that comes without a message still names the file.
            result_.error = r.message.isEmpty() ? QStringLiteral("Cannot write %1").arg(filePath) : r.message;
            return false;
        }
        result_.written << filePath;
        writtenNow_.insert(filePath);
        return true;
    }

    // Only files written by this Writer count; a file left on disk by an earlier run is
    // overwritten.
    bool writtenInThisRun(const QString& filePath) const { return writtenNow_.count(filePath) != 0; }

    // The texts folder is made before the first file that goes into it.
    bool makeTextsFolder() {
        const QString folder = path(QStringLiteral("Texts"));
        if (files::existsDir(folder)) return true;
        const files::Result r = files::makePath(folder);
        if (!r) {
            result_.status = SeparateResult::Status::WriteFailed;
            result_.error = r.message;
            return false;
        }
        return true;
    }

private:
    const SeparateSettings& settings_;
    SeparateResult& result_;
    std::set<QString> writtenNow_;
};

} // namespace

QRgb rgbOfColour(std::uint32_t colour) {
    // Red sits in the lowest byte: 0x0000FF gives qRgb(255, 0, 0), which is opaque.
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QPolygon boxRegion(const TRectangle& box) {
    // Edges are truncated: left 10.7 and right 20.2 give the edges 10 and 20, and copyRegion then
    // takes pixels 10 through 19.
    const int l = truncated(box.left), r = truncated(box.right), t = truncated(box.top),
              b = truncated(box.bottom);
    return QPolygon({QPoint(l, b), QPoint(r, b), QPoint(r, t), QPoint(l, t)});
}

void copyRegion(const QImage& source, const QPolygon& polygon, QImage& target, QPoint destination,
                QRgb background) {
    // An empty polygon leaves target as it was, not even grown.
    if (polygon.isEmpty()) return;
    int minX = polygon[0].x(), maxX = minX, minY = polygon[0].y(), maxY = minY;
    for (const QPoint& p : polygon) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Room for the bounding box, whose far edge is exclusive: a box from x 10 to 20 placed at
    // destination 0 needs a width of 10.
    growTo(target, destination.x() + (maxX - minX), destination.y() + (maxY - minY), background);
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32)
        target = target.convertToFormat(QImage::Format_RGB32);
    const QImage src = workCopy(source);
    const int n = int(polygon.size());
    std::vector<double> crossings;
    // Rows are clipped to the source, but target still holds the whole box, so any part of the
    // polygon outside the scan stays background.
    for (int y = std::max(minY, 0); y < std::min(maxY, src.height()); ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < n; ++i) {
            const QPoint a = polygon[i], b = polygon[(i + 1) % n];
            // Each edge is tested against the row's centre line with a half-open rule, so a vertex
            // on that line is counted once and a horizontal edge is never counted.
            if ((a.y() <= cy) == (b.y() <= cy)) continue;
            crossings.push_back(a.x() + (cy - a.y()) * double(b.x() - a.x()) / double(b.y() - a.y()));
        }
        // Sorted crossings pair up as entry and exit (even-odd filling), which also handles
        // concave outlines.
        std::sort(crossings.begin(), crossings.end());
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(destination.y() + y - minY));
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // Pixels whose centre lies between the two crossings.
            const int from = std::max({int(std::ceil(crossings[k] - 0.5)), minX, 0});
            // ceil(c - 0.5) is the first pixel whose centre x + 0.5 lies at or right of c:
            // crossings 10 and 20 give pixels 10 to 19.
            const int to = std::min({int(std::ceil(crossings[k + 1] - 0.5)), maxX, int(src.width())});
            for (int x = from; x < to; ++x)
                out[destination.x() + x - minX] = in[x] | 0xFF000000u;
        }
    }
}

bool appendScaleIfAvailable(QImage& cutOut, const imaging::TScale& scale, bool autoRotateScale,
                            QRgb background, QString& error) {
    // placeScale decides, from the cut-out's size and the scale's width, whether the turned copy
    // is used and where it goes.
    const imaging::ScalePlacement place =
        imaging::placeScale(cutOut.width(), cutOut.height(), scale.Width, autoRotateScale);
    const QString name = place.turned ? scale.RotatedScaleFile : scale.ScaleFile;
    // A missing name or a file missing on disk is not an error: the cut-out stays as it was.
    if (name.isEmpty()) return true;
    const QString file = files::withTrailingSep(scale.ScaleDir) + name;
    if (!files::existsFile(file)) return true;
    QImage scaleImage;
    imaging::IOParams params;
    const imaging::IoResult r = imaging::readImageFile(file, scaleImage, params);
    if (!r) {
        error = r.message.isEmpty() ? QStringLiteral("Cannot read %1").arg(file) : r.message;
        return false;
    }
    // The merge may change the format, so the result is brought back to RGB32 for any later
    // copyRegion.
    cutOut = imaging::mergeLayers(cutOut, {imaging::Layer{scaleImage, place.position, true}}, background)
                 .convertToFormat(QImage::Format_RGB32);
    return true;
}

SeparateResult SeparateLists(const QImage& scanImage, const AnalysisLists& lists,
                             const SeparateSettings& settings) {
    SeparateResult result;
    Writer writer(settings, result);
    const QImage scan = workCopy(scanImage);
    // The picked scan colour fills only the image-object cut-outs and their merged scale; label
    // strips and the composite stay white.
    const QRgb cutBackground = settings.ScanColorPicked ? rgbOfColour(settings.PickedScanColor) : kWhitePixel;
    const bool automatic = settings.workMode == WorkMode::Automatic;

    auto withScale = [&](QImage& image) {
        QString error;
        if (appendScaleIfAvailable(image, settings.scale, settings.AutoRotateScale, cutBackground, error))
            return true;
        result.status = SeparateResult::Status::WriteFailed;
        result.error = error;
        return false;
    };

    // Boxes.
    for (std::uint32_t b = 1; b <= lists.ImageObjectRects.count; ++b) {
        const TRectangle& box = lists.ImageObjectRects[b];
        if (!cutsBox(box, settings.MinImageSize)) continue;
        QImage cut;
        copyRegion(scan, boxRegion(box), cut, QPoint(0, 0), cutBackground);
        // Stored before the scale is merged, so the editor gets the bare area of the scan.
        result.boxCutOuts.push_back(cut);
        if (!withScale(cut)) return result;
        // Named by list index, so skipped boxes leave gaps in the numbers: scan "P12" and box 3
        // give "P12ImageObject0003_00.png".
        const QString name = settings.ScanName + "ImageObject" + ZeroPadStr(std::int32_t(b), 4) + "_00.png";
        if (!writer.write(writer.path(name), cut)) return result;
    }

    // Polygons.
    const bool subFrames = lists.FramePieces.count > 0;
    // One counter runs across all polygons and sub-frames: with boxes 1 and 2 written and no frame
    // pieces, the first polygon takes number 0003.
    std::uint32_t n = 0;
    for (const std::uint32_t k : polygonOrder(lists, automatic)) {
        const TPolyline& poly = lists.ImageObjectPolylines[k];
        if (poly.count < 4) {
            result.notCut << notCutName(poly, k);
            continue;
        }
        const QPolygon region = polygonRegion(poly);
        const QString prefix =
            settings.ScanName +
            (subFrames ? "Complex" + ZeroPadStr(std::int32_t(poly.Complex), 4) : QString());
        // A box image of this run keeps its file: the polygon takes the next free number instead.
        QString stem;
        do {
            ++n;
            stem = prefix + "ImageObject" + ZeroPadStr(std::int32_t(n), 4) + "_00";
        } while (writer.writtenInThisRun(writer.path(stem + ".png")));
        QImage cut;
        copyRegion(scan, region, cut, QPoint(0, 0), cutBackground);
        if (!withScale(cut)) return result;
        if (!writer.write(writer.path(stem + ".png"), cut)) return result;
        // A label strip goes beside the polygon's image only in Automatic mode and only for a
        // NextLabel inside the label list; it uses the same stem with ".tif".
        if (automatic && poly.NextLabel != 0 && poly.NextLabel <= lists.OCRLabelRects.count) {
            QImage strip;
            copyRegion(scan, boxRegion(lists.OCRLabelRects[poly.NextLabel]), strip, QPoint(0, 0),
                       kWhitePixel);
            if (!writer.write(writer.path(stem + ".tif"), strip)) return result;
        }
    }

    // The composite of the number labels.
    QImage composite;
    // y is shared by labels, headers and footers, so all of them stack down one image; each strip
    // adds its height plus 20 before it is placed, so a first label 30 high lands at y 60.
    int y = 10;
    for (std::uint32_t i = 1; i <= lists.OCRLabelRects.count; ++i) {
        const TRectangle& label =
            lists.OCRLabelRects[orderAt(lists.OCRLabelOrder, i, lists.OCRLabelRects.count)];
        y += truncated(label.bottom - label.top) + 20;
        copyRegion(scan, boxRegion(label), composite, QPoint(100, y), kWhitePixel);
        // The caption starts 5 pixels above the strip's row, in the left margin that the strip
        // leaves free before x 100.
        caption(composite, QPoint(0, y - 5), "Label " + ZeroPadStr(std::int32_t(i), 3) + ":");
    }

    // Complex labels.
    for (std::uint32_t k = 1; k <= lists.ComplexLabelRects.count; ++k) {
        QImage strip;
        copyRegion(scan, boxRegion(lists.ComplexLabelRects[k]), strip, QPoint(0, 0), kWhitePixel);
        // Complex labels are named by list index and written with the ".gif" extension.
        const QString name = settings.ScanName + "Complex" + ZeroPadStr(std::int32_t(k), 4) + "_00.gif";
        if (!writer.write(writer.path(name), strip)) return result;
    }

    // Headers, then footers: stacked into their own file and added to the composite.
    auto strips = [&](const TRectangles& boxes, const QString& word, int captionShift,
                      const QString& fileStem) {
        // An empty list makes neither a file nor the Texts folder.
        if (boxes.count == 0) return true;
        QImage stacked;
        // p stacks this list's strips into its own file starting from 0, while y keeps growing in
        // the shared composite.
        int p = 0;
        for (std::uint32_t k = 1; k <= boxes.count; ++k) {
            const int h = truncated(boxes[k].bottom - boxes[k].top);
            p += h + 20;
            y += h + 20;
            copyRegion(scan, boxRegion(boxes[k]), composite, QPoint(100, y), kWhitePixel);
            caption(composite, QPoint(0, y + captionShift),
                    word + " " + ZeroPadStr(std::int32_t(k), 3) + ":");
            copyRegion(scan, boxRegion(boxes[k]), stacked, QPoint(0, p), kWhitePixel);
        }
        // The Texts folder is made only after the strips are drawn, just before the first file
        // that goes into it.
        if (!writer.makeTextsFolder()) return false;
        return writer.write(
            writer.path("Texts" + QString(files::kSep) + fileStem + settings.ScanName + ".png"), stacked);
    };
    // Headers come before footers, so the footers are placed below them in the composite.
    if (!strips(lists.HeaderRects, QStringLiteral("Header"), -5, QStringLiteral("HeaderLabels")))
        return result;
    if (!strips(lists.FooterRects, QStringLiteral("Footer"), 5, QStringLiteral("FooterLabels")))
        return result;

    // Scale boxes over the top-left of the composite.
    for (std::uint32_t k = 1; k <= lists.ScaleRects.count; ++k)
        copyRegion(scan, boxRegion(lists.ScaleRects[k]), composite, QPoint(0, 0), kWhitePixel);

    // The composite is written only when there is at least one number label; otherwise the
    // headers, footers and scale boxes drawn into it are not saved. Each scale box was copied to
    // the top-left, a later one over an earlier one.
    if (lists.OCRLabelRects.count > 0) {
        if (!writer.makeTextsFolder()) return result;
        const QString name = "Texts" + QString(files::kSep) + "AllTexts" + settings.ScanName + ".png";
        if (!writer.write(writer.path(name), composite)) return result;
    }
    // Reached only when every write succeeded; each early return carries the WriteFailed status
    // set by the Writer or by withScale.
    result.status = SeparateResult::Status::Done;
    return result;
}

CutOuts CutOutImages(const QImage& scanImage, const AnalysisLists& lists, const SeparateSettings& settings) {
    CutOuts out;
    // Uses the same scan copy, background, box filter and polygon order as SeparateLists, so the
    // images match the files it would write.
    const QImage scan = workCopy(scanImage);
    const QRgb background = settings.ScanColorPicked ? rgbOfColour(settings.PickedScanColor) : kWhitePixel;
    auto add = [&](const QPolygon& region) {
        QImage cut;
        copyRegion(scan, region, cut, QPoint(0, 0), background);
        // The first scale that cannot be read stops the run with ok false; the images cut before
        // it stay in out.images.
        if (!appendScaleIfAvailable(cut, settings.scale, settings.AutoRotateScale, background, out.error)) {
            out.ok = false;
            return false;
        }
        out.images.push_back(std::move(cut));
        return true;
    };
    for (std::uint32_t b = 1; b <= lists.ImageObjectRects.count; ++b)
        if (cutsBox(lists.ImageObjectRects[b], settings.MinImageSize) &&
            !add(boxRegion(lists.ImageObjectRects[b])))
            return out;
    for (const std::uint32_t k : polygonOrder(lists, settings.workMode == WorkMode::Automatic)) {
        const TPolyline& poly = lists.ImageObjectPolylines[k];
        if (poly.count < 4) {
            out.notCut << notCutName(poly, k);
            continue;
        }
        if (!add(polygonRegion(poly))) return out;
    }
    return out;
}

SeparateResult Separate(AnalysisView& view, AnalysisLists& lists, const SeparateSettings& settings,
                        const TPolylines& framePieces) {
    view.removeSelection();
    // The selection is removed first and the objects checked after it: with no objects at all,
    // nothing is rebuilt or written.
    if (view.objects().empty()) {
        SeparateResult result;
        result.status = SeparateResult::Status::NothingToSeparate;
        result.error = kNothingToSeparate;
        return result;
    }
    // Rebuilds the lists from the view's objects for the work mode; the polygons keep the Complex
    // numbers set there unless a frame piece below replaces them.
    GetObjectsFromImageEnVect(view, lists, settings.workMode);
    if (framePieces.count > 0) {
        lists.FramePieces = framePieces;
        // Every polygon, whatever the box list holds: the last piece that holds all its points.
        std::vector<geometry::Polygon> pieces;
        for (std::uint32_t a = 1; a <= framePieces.count; ++a)
            pieces.push_back(polygonOf(framePieces[a]));
        for (std::uint32_t i = 1; i <= lists.ImageObjectPolylines.count; ++i) {
            TPolyline& poly = lists.ImageObjectPolylines[i];
            for (std::uint32_t a = 1; a <= framePieces.count; ++a) {
                // A polygon without points never counts as inside and keeps its Complex number.
                bool inside = poly.count > 0;
                for (std::uint32_t k = 1; inside && k <= poly.count; ++k)
                    inside = geometry::pointInPolygon(poly.PointArr[k], pieces[a - 1]);
                // The loop does not stop at a match, so the last piece holding every point wins: a
                // polygon inside pieces 2 and 3 gets 3.
                if (inside) poly.Complex = a;
            }
        }
    }
    // Cuts from the view's image, using the lists as just rebuilt and numbered.
    return SeparateLists(view.image(), lists, settings);
}

} // namespace analyzer
