// The view the analysis draws into and reads back from; the vector layer's view implements it.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "vectorlayer/ievtypes.h"

namespace analyzer {

// The program's own classification of a vector object: the vector layer's, which stores it.
using MyObjKind = TIEVMyObjectKind;

// The drawing kinds the analysis uses (values of the layer's object kinds).
enum class DrawKind : std::uint8_t { Line = 1, Box = 2, Polyline = 8 };

// One vector object as the analysis adds it or reads it back. Coordinates are pixels of the scan;
// a line runs from (left, top) to (right, bottom).
struct VectorObject {
    int handle = -1; // set by the view when objects are read
    DrawKind kind = DrawKind::Box;
    MyObjKind myKind = MyObjKind::myiekNONE;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<QPoint> points; // a polyline's points in order
    bool closed = false;
    QString name;
    std::uint32_t penColor = 0; // 24-bit, red in the lowest byte
    int penWidth = 1;
    std::uint32_t brushColor = 0;
    bool solidBrush = false;
    int transparency = 255;
    int fontHeight = 0;      // 0 keeps the view's default
    bool visible = true;     // added to the object's style
    bool softShadow = false; // switched on
    bool onTop = false;      // moved to the top of the drawing order once its points are set
};

// What the analysis needs of the analyzer's view: the scan, its vector objects, a few paintings into
// the scan for diagnostics, and the window's cursor and counters. Owned by the window.
class AnalysisView {
public:
    virtual ~AnalysisView() = default;

    // The scan shown in the view.
    virtual const QImage& image() const = 0;

    // The program's busy cursor while true, the arrow cursor after.
    virtual void setBusy(bool busy) = 0;

    virtual void removeAllObjects() = 0;
    virtual void removeObject(int handle) = 0;
    // Before drawing objects: a clear brush on the scan's canvas, object selection added to the mouse
    // modes, objects moved by their centre grip.
    virtual void prepareObjectDrawing() = 0;
    // Adds an object on top of the others and returns its handle.
    virtual int addObject(const VectorObject& object) = 0;
    // The live objects in ascending handle order.
    virtual std::vector<VectorObject> objects() const = 0;
    // The objects as they stand become the newest step of the objects' undo.
    virtual void saveUndoState() = 0;

    // The hidden composition view: white background, cleared.
    virtual void clearComposition() = 0;

    // The view's pixel selection.
    virtual bool hasSelection() const = 0;
    virtual void removeSelection() = 0;
    // Fills the selected area with the colour as one undo step.
    virtual void fillSelection(std::uint32_t colour) = 0;
    virtual void setBackgroundColour(std::uint32_t colour) = 0;

    // Paintings into the scan itself (not objects), for the diagnostics.
    virtual void paintLine(const QPointF& from, const QPointF& to, std::uint32_t colour) = 0;
    virtual void paintRectOutline(const QRectF& rect, std::uint32_t colour) = 0;
    // A font size of 0 keeps the canvas font.
    virtual void paintText(const QPointF& at, const QString& text, std::uint32_t colour, int fontSize) = 0;

    // The object counters of the window and the view's repaint.
    virtual void refreshCounters() = 0;
    virtual void refresh() = 0;
};

// Automatic: the analysis runs when a scan is opened; Manual: the user marks objects by hand.
enum class WorkMode { Automatic = 0, Manual = 1 };

} // namespace analyzer
