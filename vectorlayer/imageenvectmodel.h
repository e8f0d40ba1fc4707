// The vector-object store under TImageEnVect: objects, handles, order, selection, pictures, undo.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "platform/files/files.h"
#include "vectorlayer/ievobject.h"
#include "vectorlayer/ievstream.h"

class QIODevice;

// One entry of the shared-picture table; an entry without a picture is free.
struct TIEVSharedBitmap {
    QImage picture;
    int refCount = 0;
};

// The objects of one vector view and everything the view keeps about them, without widgets.
// TImageEnVect owns one and binds its signals: it repaints on updateRequested, ends in-place
// editing and drawing on interactionEndRequested and forwards the events.
//
// Handles: 0 and above index the object array; -1 is the template from which new objects are
// copied; -2 the record with the highest index; -3 all objects; -4 no object; -9 the selection.
// Accessors given a handle of no record read as zero or empty and change nothing.
class TImageEnVectModel : public QObject {
    Q_OBJECT

public:
    explicit TImageEnVectModel(QObject* parent = nullptr);
    ~TImageEnVectModel() override;

    // ---- records and handles
    // The record of a handle: -1 the template, -2 the highest record, 0 and above that slot
    // (also a removed object's slot); nullptr for every other value.
    const TIEVObject* GetObjRecord(int hobj) const;
    int RecordCount() const { return static_cast<int>(records_.size()); }
    bool IsLiveObject(int hobj) const;
    // Every live handle in ascending order (removed slots left out).
    std::vector<int> LiveHandles() const;

    int AddNewObject();
    int AddObjectOfKind(TIEVObjectKind kind, const TIEVRect& rect, TColor penColor);
    // hobj, -2 (the highest record) or -9 (every selected object).
    void RemoveObject(int hobj);
    // Takes no undo state: callers that empty the view before drawing it anew must not fill the
    // undo list with it. A user's command that removes everything takes its state first
    // (SaveObjectsState when ObjAutoUndo is on).
    void RemoveAllObjects();
    // Before a view layer goes: every object on it is removed (last drawn first) under one undo
    // state, and objects of higher layers move down one layer with their layers.
    void RemoveLayerObjects(int layer);

    // ---- drawing order
    int ObjectCount() const { return static_cast<int>(order_.size()); }
    int ObjectAtDrawIndex(int i) const;
    int DrawIndexOfObject(int hobj) const;
    // after: a handle to be drawn above; -1 on top of all; -2 one place up.
    void MoveObjInDrawOrder(int hobj, int after);

    // ---- selection
    int SelectedCount() const { return static_cast<int>(selection_.size()); }
    int SelObjects(int i) const;
    void SelectObj(int hobj);
    void DeselectObj(int hobj);
    void DeselectAllObjs();
    bool IsObjSelected(int hobj) const;
    void SelectObjsInRect(int hobj, int x1, int y1, int x2, int y2);

    bool ObjectsHidden() const { return hidden_; }
    void SetObjectsHidden(bool hidden);

    // (0, 0, largest right + 1, largest bottom + 1) over all objects.
    TIEVRect ObjectsBoundingRect() const;
    void CopyObjectsTo(TImageEnVectModel& other) const;
    // The objects and measure scale of source replace this view's; nullptr empties it.
    void Assign(const TImageEnVectModel* source);

    // ---- per-object properties
    TIEVObjectKind ObjKind(int hobj) const;
    void SetObjKind(int hobj, TIEVObjectKind kind);
    TIEVMyObjectKind MyObjKind(int hobj) const;
    void SetMyObjKind(int hobj, TIEVMyObjectKind kind);

    TColor ObjPenColor(int hobj) const;
    void SetObjPenColor(int hobj, TColor v);
    TColor ObjBrushColor(int hobj) const;
    void SetObjBrushColor(int hobj, TColor v);
    TColor ObjLabelBrushColor(int hobj) const;
    void SetObjLabelBrushColor(int hobj, TColor v);
    TColor ObjMemoBorderColor(int hobj) const;
    void SetObjMemoBorderColor(int hobj, TColor v);
    TPenStyle ObjPenStyle(int hobj) const;
    void SetObjPenStyle(int hobj, TPenStyle v);
    TPenStyle ObjMemoBorderStyle(int hobj) const;
    void SetObjMemoBorderStyle(int hobj, TPenStyle v);
    TBrushStyle ObjBrushStyle(int hobj) const;
    void SetObjBrushStyle(int hobj, TBrushStyle v);
    TBrushStyle ObjLabelBrushStyle(int hobj) const;
    void SetObjLabelBrushStyle(int hobj, TBrushStyle v);
    TBrushStyle ObjMemoCharsBrushStyle(int hobj) const;
    void SetObjMemoCharsBrushStyle(int hobj, TBrushStyle v);

    int ObjPenWidth(int hobj) const;
    void SetObjPenWidth(int hobj, int v);
    int ObjShapeWidth(int hobj) const;
    void SetObjShapeWidth(int hobj, int v);
    int ObjShapeHeight(int hobj) const;
    void SetObjShapeHeight(int hobj, int v);
    int ObjID(int hobj) const;
    void SetObjID(int hobj, int v);
    int ObjLayer(int hobj) const;
    void SetObjLayer(int hobj, int v);
    int ObjTransparency(int hobj) const;
    void SetObjTransparency(int hobj, int v);
    int ObjMemoLineSpace(int hobj) const;
    void SetObjMemoLineSpace(int hobj, int v);
    int ObjMemoFixedHeight(int hobj) const;
    void SetObjMemoFixedHeight(int hobj, int v); // no redraw

    bool ObjBoxHighlight(int hobj) const;
    void SetObjBoxHighlight(int hobj, bool v);
    bool ObjPolylineClosed(int hobj) const;
    void SetObjPolylineClosed(int hobj, bool v);
    bool ObjFontLocked(int hobj) const;
    void SetObjFontLocked(int hobj, bool v);
    bool ObjMemoHasBitmap(int hobj) const;
    void SetObjMemoHasBitmap(int hobj, bool v);
    bool ObjBitmapBorder(int hobj) const;
    void SetObjBitmapBorder(int hobj, bool v);
    bool ObjTextAutoSize(int hobj) const;
    void SetObjTextAutoSize(int hobj, bool v);
    bool ObjTextEditable(int hobj) const;
    void SetObjTextEditable(int hobj, bool v);
    bool ObjTextMaintainAlignmentOnRotate(int hobj) const;
    void SetObjTextMaintainAlignmentOnRotate(int hobj, bool v);
    bool ObjAspectRatio(int hobj) const;
    void SetObjAspectRatio(int hobj, bool v);

    TIEShape ObjBeginShape(int hobj) const;
    void SetObjBeginShape(int hobj, TIEShape v);
    TIEShape ObjEndShape(int hobj) const;
    void SetObjEndShape(int hobj, TIEShape v);
    TIELabelPos ObjLabelPosition(int hobj) const;
    void SetObjLabelPosition(int hobj, TIELabelPos v);
    TIELabelBorder ObjLabelBorder(int hobj) const;
    void SetObjLabelBorder(int hobj, TIELabelBorder v);
    TIEFontQuality ObjFontQuality(int hobj) const;
    void SetObjFontQuality(int hobj, TIEFontQuality v);
    TIEAlignment ObjTextAlign(int hobj) const;
    void SetObjTextAlign(int hobj, TIEAlignment v);
    TIEUnits ObjRulerUnit(int hobj) const;
    void SetObjRulerUnit(int hobj, TIEUnits v);
    TIEVRulerType ObjRulerType(int hobj) const;
    void SetObjRulerType(int hobj, TIEVRulerType v);
    TIERenderOperation ObjBlendOperation(int hobj) const;
    void SetObjBlendOperation(int hobj, TIERenderOperation v);

    double ObjArcStartingAngle(int hobj) const;
    void SetObjArcStartingAngle(int hobj, double v);
    double ObjArcEndingAngle(int hobj) const;
    void SetObjArcEndingAngle(int hobj, double v);
    double ObjMemoMarginLeft(int hobj) const;
    void SetObjMemoMarginLeft(int hobj, double v);
    double ObjMemoMarginTop(int hobj) const;
    void SetObjMemoMarginTop(int hobj, double v);
    double ObjMemoMarginRight(int hobj) const;
    void SetObjMemoMarginRight(int hobj, double v);
    double ObjMemoMarginBottom(int hobj) const;
    void SetObjMemoMarginBottom(int hobj, double v);

    // A style without ievsSelectable first takes the object out of the selection.
    TIEVStyle ObjStyle(int hobj) const;
    void SetObjStyle(int hobj, TIEVStyle v);

    TIEVRect GetObjRect(int hobj) const;
    void SetObjRect(int hobj, const TIEVRect& rect);
    int ObjLeft(int hobj) const;
    void SetObjLeft(int hobj, int v); // moves: the width stays
    int ObjTop(int hobj) const;
    void SetObjTop(int hobj, int v);
    int ObjWidth(int hobj) const; // |right - left| + 1
    void SetObjWidth(int hobj, int v);
    int ObjHeight(int hobj) const;
    void SetObjHeight(int hobj, int v);

    // Setting a text drops carriage returns and the multi-line character data.
    QByteArray ObjText(int hobj) const;
    void SetObjText(int hobj, const QByteArray& text);
    // A multi-line text with its character data, as the in-place editor takes it over and hands
    // it back; setting it keeps the character data that SetObjText drops.
    struct MemoContent {
        QByteArray text;
        std::optional<std::vector<qint32>> charIndexes; // one attribute index per character
        std::vector<TIEMemoAttribute> attributes;
    };
    MemoContent ObjMemoContent(int hobj) const;
    void SetObjMemoContent(int hobj, const MemoContent& content);
    QByteArray ObjName(int hobj) const;
    void SetObjName(int hobj, const QByteArray& name);

    // The font properties act only on an object that has a font; without one they read 0/empty.
    double ObjFontAngle(int hobj) const; // degrees
    void SetObjFontAngle(int hobj, double degrees);
    int ObjFontHeight(int hobj) const;
    void SetObjFontHeight(int hobj, int v);
    QByteArray ObjFontName(int hobj) const;
    void SetObjFontName(int hobj, const QByteArray& name); // first 31 characters
    TFontStyles ObjFontStyles(int hobj) const;
    void SetObjFontStyles(int hobj, TFontStyles v);
    double ObjTextCurveCharRot(int hobj) const; // degrees
    void SetObjTextCurveCharRot(int hobj, double degrees);

    // The shared picture of an object (null when none). Setting releases the old reference and
    // refers to an equal stored picture (with ShareBitmaps) or stores a copy.
    QImage ObjBitmap(int hobj) const;
    void SetObjBitmap(int hobj, const QImage& picture);
    // The alpha channel of the object's picture as an 8-bit grey image; setting copies an alpha
    // image of the picture's size into the (shared) picture.
    QImage ObjBitmapAlpha(int hobj) const;
    void SetObjBitmapAlpha(int hobj, const QImage& alpha);

    QByteArray ObjUserData(int hobj) const;
    void SetObjUserData(int hobj, const QByteArray& data);
    int ObjUserDataLength(int hobj) const;
    void SetObjUserDataLength(int hobj, int length); // cuts or pads the block with zeros

    // The object's shadow settings, to be changed in place; nullptr for no live record.
    TIEVSoftShadow* ObjSoftShadow(int hobj);

    // A polyline point in bitmap coordinates; (-1, -1) outside the points.
    TIEVPoint ObjPolylinePoints(int hobj, int index) const;
    int ObjPolylinePointsCount(int hobj) const;
    void SetObjPolylinePoints(int hobj, const std::vector<TIEVPoint>& points);
    // Mouse drawing: appends a point unless it equals the last and grows the rectangle to it.
    void AddPolylinePoint(int hobj, TIEVPoint p);
    // Point editing: the stored point moves by (dx, dy) as it is, then the polyline is re-fitted.
    void MovePolylinePoint(int hobj, int index, int dx, int dy);
    void DeletePolylinePoint(int hobj, int index); // only while more than 2 points remain
    // Inserts a point given in bitmap coordinates after the point `after`.
    void InsertPolylinePoint(int hobj, int after, TIEVPoint bitmapPoint);

    // index 0 to 2 (1 is the vertex); any other index throws std::out_of_range("Invalid index").
    TIEVPoint ObjAnglePoints(int hobj, int index) const;
    void SetObjAnglePoint(int hobj, int index, TIEVPoint p);

    // What the view remembers while painting and dragging; nullptr for no live record.
    TIEVViewState* ObjViewState(int hobj);

    // ---- shared pictures
    bool ShareBitmaps() const { return shareBitmaps_; }
    void SetShareBitmaps(bool v) { shareBitmaps_ = v; }
    const std::vector<TIEVSharedBitmap>& SharedBitmaps() const { return bitmaps_; }

    // ---- measuring
    TIEUnits MUnit() const { return mUnit_; }
    void SetMUnit(TIEUnits unit); // also the template's ruler unit
    int FloatDigits() const { return floatDigits_; }
    void SetFloatDigits(int v);
    int FloatPrecision() const { return floatPrecision_; }
    void SetFloatPrecision(int v);
    double MeasureScale() const { return measureScale_; }
    void SetMeasureScale(double scale);
    // The view's resolution, which the units per pixel follow.
    void SetMeasureDpi(double dpiX, double dpiY);
    double UnitsPerPixelX() const;
    double UnitsPerPixelY() const;
    double UnitsPerPixelX(TIEUnits unit) const;
    double UnitsPerPixelY(TIEUnits unit) const;
    // A measure of exactly 0 gives the last measured value; the result becomes the last one.
    double TakeMeasure(double value);
    double LastMeasuredValue() const { return lastMeasure_; }
    void ResetLastMeasure() { lastMeasure_ = 0.0; }
    // The text of a measure in MUnit with the current digits, in the user's locale.
    QString MeasureText(double value, TIEVValType type, const QLocale& locale = QLocale()) const;
    // One refresh of the measure hint: the value goes through TakeMeasure, then measureHint and
    // presentMeasure fire with its text. Returns the text.
    QString PresentMeasure(double value, TIEVValType type, const QLocale& locale = QLocale());

    // ---- the "IEV" stream
    // Compacts the picture table, then gives the stream of all objects in drawing order.
    QByteArray ObjectsToStream();
    void WriteObjectsToStream(QIODevice& stream);
    // Reads a stream at the device's position. A stream that is not one, or is damaged or
    // hostile, changes nothing: false, the position restored and LastStreamError() set.
    bool ReadObjectsFromStream(QIODevice& stream, bool append);
    bool ReadObjectsFromBytes(QByteArrayView data, bool append);
    static bool IsObjectStream(QIODevice& stream);
    // Nothing is written for an empty name; the file is replaced atomically.
    files::Result SaveObjectsToFile(const QString& fileName);
    bool LoadObjectsFromFile(const QString& fileName, bool append);
    const iev::StreamError& LastStreamError() const { return lastError_; }

    // ---- undo
    int ObjUndoLimit() const { return undoLimit_; }
    void SetObjUndoLimit(int v) { undoLimit_ = std::max(0, v); }
    bool ObjAutoUndo() const { return autoUndo_; }
    void SetObjAutoUndo(bool v) { autoUndo_ = v; }
    TIEVUndoMode ObjUndoMode() const { return undoMode_; }
    void SetObjUndoMode(TIEVUndoMode v) { undoMode_ = v; }
    int ObjectsUndoCount() const { return static_cast<int>(undo_.size()); }

    void SaveObjectsState();
    void RestoreObjectsState(int n); // 0 the newest; the state stays in the list
    void UndoObjects() { RestoreObjectsState(0); }
    void DiscardLastObjectsUndo();
    void ClearObjectsUndo();

    // Mouse press when nothing is being built: clears the changed flag and, with ObjAutoUndo,
    // snapshots the objects. The snapshot joins the undo list only when a change follows.
    void TakeAutoUndoState();
    // Mouse up: a snapshot that no change followed is dropped; the list stays as it was.
    void DropUnneededAutoUndoState();
    // The two steps of the change notification (a drag fires vectorialChanged at its start and end).
    void NotifyChanging();
    void NotifyChanged();
    bool ObjectsChanged() const { return changed_; }

signals:
    void updateRequested();         // the view should repaint (and move an open text editor)
    void interactionEndRequested(); // end in-place editing and any drawing in progress
    void selectionChanged();        // OnSelectObject
    void vectorialChanged();        // OnVectorialChanged
    void undoSaved();               // OnSaveUndo, source ieuObject
    void sharedUndoStateTaken(const QByteArray& state); // ieumShared: for the view's own undo
    void measureSettingsChanged();                      // unit, digits, resolution or scale: refresh the hint
    void measureHint(const QString& text, double value);                      // OnMeasureHint
    void presentMeasure(const QString& text, double value, TIEVValType type); // OnPresentMeasure

private:
    TIEVObject* record(int hobj);
    TIEVObject* liveRecord(int hobj);
    const TIEVObject* liveRecord(int hobj) const;
    int resolve(int hobj) const; // -2 to the highest index; others unchanged
    template <typename F> void change(int hobj, F&& f, bool redraw = true);

    // Object copy; src.bitmapIndex indexes the picture table of `from`.
    int appendCopy(const TIEVObject& src, const TImageEnVectModel* from);
    void removeOne(int h);
    void removeAll();
    void freeOwned(TIEVObject& o);

    int storeBitmap(const QImage& picture, bool share);
    void releaseBitmap(qint32& index);
    void compactBitmaps();

    bool commitParsed(iev::ParsedStream& parsed, bool append);
    iev::ParseDefaults parseDefaults() const;

    void pushUndoState(const QByteArray& state);
    void takeAutoStateNow();
    void commitPendingUndo();

    std::vector<TIEVObject> records_;
    std::vector<int> order_;
    std::vector<int> selection_;
    std::vector<TIEVSharedBitmap> bitmaps_;
    TIEVObject template_;
    bool shareBitmaps_ = true;
    bool hidden_ = false;

    TIEUnits mUnit_ = ieuPIXELS;
    int floatDigits_ = 2;
    int floatPrecision_ = 15;
    double measureScale_ = 1.0;
    double dpiX_ = 96.0;
    double dpiY_ = 96.0;
    double lastMeasure_ = 0.0;

    iev::StreamError lastError_;

    std::vector<QByteArray> undo_; // oldest first
    int undoLimit_ = 1;
    bool autoUndo_ = false;
    TIEVUndoMode undoMode_ = ieumSeparated;
    std::optional<QByteArray> pendingUndo_;
    bool changed_ = false;
    bool notified_ = false;
    bool reading_ = false;
};
