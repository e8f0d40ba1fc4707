// TImageEnVect: the image view that draws the vector objects of its model and edits them with the mouse.
#pragma once

#include <QImage>
#include <QPoint>
#include <QTimer>

#include <functional>

#include "platform/imageview/imageview.h"
#include "vectorlayer/imageenvectmodel.h"
#include "vectorlayer/view/vecthittest.h"

class QLineEdit;
class QTextEdit;

// TIEMouseInteractVtItems: bit k is item k.
enum TIEMouseInteractVtItem : unsigned {
    miArea = 1u << 0,
    miLineLen = 1u << 1,
    miPutLine = 1u << 2,
    miPutBox = 1u << 3,
    miPutEllipse = 1u << 4,
    miPutBitmap = 1u << 5,
    miPutText = 1u << 6,
    miObjectSelect = 1u << 7,
    miDragLen = 1u << 8,
    miPutRuler = 1u << 9,
    miPutPolyLine = 1u << 10,
    miPutAngle = 1u << 11,
    miPutMemo = 1u << 12,
    miPutLineLabel = 1u << 13,
    miEditPolyline = 1u << 14,
    miUnStampMode = 1u << 15,
    miPutExtendedObject = 1u << 16,
};
using TIEMouseInteractVt = unsigned;

// The vector view of the analyzer and the image editor. It owns its TImageEnVectModel, paints the
// objects over the image (and into it on request) and turns mouse and keys into model changes.
class TImageEnVect : public imageview::ImageView {
    Q_OBJECT
public:
    // Half size of a grip in view pixels.
    static constexpr int kGripSize = 5;

    explicit TImageEnVect(QWidget* parent = nullptr);
    ~TImageEnVect() override;

    TImageEnVectModel& model() { return model_; }
    const TImageEnVectModel& model() const { return model_; }

    // ---- drawing settings
    bool ObjAntialias() const { return antialias_; }
    void SetObjAntialias(bool v);
    bool ZoomObjectsWidth() const { return zoomWidth_; }
    void SetZoomObjectsWidth(bool v);
    imaging::ResampleFilter BitmapResampleFilter() const { return bitmapFilter_; }
    void SetBitmapResampleFilter(imaging::ResampleFilter f);
    const QImage& ObjGripImage() const { return gripImage_; }
    void SetObjGripImage(const QImage& picture);
    bool FastDrawing() const { return fastDrawing_; }

    // The pen width drawn for a pen of `width` at view factor `zoom`.
    int ViewPenWidth(int width, double zoom) const;

    // Called around the painting of each visible object; a before-handler that sets handled
    // paints the object itself.
    using DrawObjectHandler = std::function<void(TImageEnVect* sender, int hobj, QPainter& destination,
                                                 const QRect& destRect, bool drawingAlpha, bool& handled)>;
    DrawObjectHandler OnBeforeDrawObject;
    DrawObjectHandler OnAfterDrawObject;

    // Paints every object into the image (each layer's into that layer). Returns false when the view
    // has no image.
    bool DrawObjectsIntoBitmap(bool antialias, bool withAlpha, bool adaptPixelFormat);

    // ---- mouse
    TIEMouseInteractVt MouseInteractVt() const { return mouseVt_; }
    void SetMouseInteractVt(TIEMouseInteractVt value);
    void setMouseInteract(imageview::MouseInteract modes) override;
    bool SelectOnMouseDown() const { return selectOnMouseDown_; }
    void SetSelectOnMouseDown(bool v) { selectOnMouseDown_ = v; }
    bool MoveByCenterGrip() const { return moveByCenterGrip_; }
    void SetMoveByCenterGrip(bool v);

    // The nearest object to a view point (only selectable ones when asked), -3 when none.
    int FindObjectAt(QPoint viewPoint, bool selectableOnly) const;
    // The grip of a selected object under a view point; hobj receives its handle (-4 for none).
    int FindGripAt(QPoint viewPoint, int& hobj) const;

    // Ends any object being built and any drag in progress.
    void EndInteraction();

    // The measure hint box (miArea and miLineLen, and miDragLen while a length is dragged): whether it
    // shows, its text and where it lies in the viewport.
    bool MeasureHintVisible() const { return hintVisible_; }
    QString MeasureHintText() const { return hintText_; }
    QRect MeasureHintRect() const;

    // ---- in-place text editing of iekTEXT (a line editor) and iekMEMO (a multi-line editor)
    // Opens the editor over the object when it is a text kind whose text is editable; an open
    // editor on another object is closed first.
    void StartTextEdit(int hobj);
    // Writes the editor's text back into the object and hides the editor.
    void StopTextEdit();
    bool IsTextEditing() const { return editing_ >= 0; }
    int TextEditingObject() const { return editing_; } // -1 when none
    QLineEdit* TextEditor() const { return lineEdit_; }
    QTextEdit* MemoEditor() const { return memoEdit_; }
    // Every key typed into an editor comes here first; the handler may change the key or clear it
    // (0), and the editor then sees the changed key or none.
    std::function<void(QWidget* sender, int& key, Qt::KeyboardModifiers shift)> OnTextKeyDown;

    std::function<void(TImageEnVect* sender, int hobj, int grip, int& offsetX, int& offsetY)>
        OnObjectMoveResize;
    std::function<void(TImageEnVect* sender, int hobj)> OnObjectOver;

signals:
    void selectObject();             // OnSelectObject
    void userSelectObject(int hobj); // OnUserSelectObject
    void userDeselectObject(int hobj);
    void newObject(int hobj);
    void objectClick(int hobj);
    void objectDblClick(int hobj);
    void dragLenEnd(double value);
    void vectorialChanged();                  // OnVectorialChanged
    void activateTextEdit();                  // OnActivateTextEdit
    void textEdit(int hobj, QWidget* editor); // OnTextEdit
    void deactivateTextEdit();                // OnDeactivateTextEdit
    void textEditCursorMoved();               // OnTextEditCursorMoved (multi-line editor)

protected:
    void paintOverImage(QPainter& painter, const QRect& area) override;
    void paintOverLayer(QPainter& painter, int layer, const QRect& area) override;
    QByteArray captureObjectsState() const override;
    void restoreObjectsState(const QByteArray& state) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where painting goes: the view (zoom and scroll) or an image (factor 1).
    struct Target {
        bool intoBitmap = false;
        QPoint offset;   // added to bitmap coordinates when painting into an image
        double zoom = 1; // view pixels per bitmap pixel
        bool antialias = false;
        bool destinationAlpha = false; // the image painted into keeps an alpha channel
    };

    QPoint toView(int layer, QPointF bitmapPoint, const Target& t) const;
    QPointF toViewF(int layer, QPointF bitmapPoint, const Target& t) const;
    double layerFactor(int layer) const;
    bool layersInUse() const { return layerCount() > 1; }
    void paintObjects(QPainter& p, int layer, bool allLayers, const Target& t, const QRect& visible);
    void paintObject(QPainter& p, int hobj, const Target& t);
    void paintLineShape(QPainter& p, QPointF tip, QPointF from, TIEShape shape, int w, int h, double zoom);
    void paintLineLabel(QPainter& p, int hobj, QPointF at, QPointF other, const Target& t);
    void paintText(QPainter& p, int hobj, const QRectF& r, const Target& t);
    void paintMemo(QPainter& p, int hobj, const QRectF& r, const Target& t);
    // The effect path: the object painted apart, its soft shadow laid under it, and the whole blended
    // into the destination with its blend operation. bounds: the destination's rectangle.
    bool needsEffects(const TIEVObject& o, const Target& t) const;
    void paintWithEffects(QPainter& p, int hobj, const Target& t, const QRect& bounds);
    QRect objectArea(int hobj, const Target& t) const;
    // The measure hint box: the value measured now (area or line length of the selection) at a view
    // point, and its painting.
    void refreshMeasureHint(QPoint at);
    void paintMeasureHint(QPainter& p);
    // shown: the record to draw in place of the object's own (a rubber band), else nullptr.
    void paintRuler(QPainter& p, int hobj, const Target& t, const TIEVObject* shown = nullptr);
    void paintAngle(QPainter& p, int hobj, const Target& t, const TIEVObject* shown = nullptr);
    void paintGrips(QPainter& p);
    void paintGrip(QPainter& p, QPointF c, bool diamond);
    void paintRubberBand(QPainter& p);
    QFont objectFont(int hobj, double zoomY, double rectHeight) const;
    bool objectInView(int hobj) const;

    QPoint heldInImage(QPoint bitmapPoint) const;
    QPoint bitmapAt(QPoint viewPoint) const;
    void clickSelect(bool shift, bool deferIfSelected);
    void deselectOthers(int keep);
    void startGripDrag();
    void finishPolyline();
    void finishCreation(QPoint viewEnd, bool movedMouse);
    int drawingKindOfMode() const;
    void placeTextEditor();
    void textEditorChanged();
    bool editorKey(QWidget* editor, QKeyEvent* event);
    TImageEnVectModel::MemoContent memoEditorContent() const;
    void loadMemoEditor(const TImageEnVectModel::MemoContent& content, double zoom);

    TImageEnVectModel model_;
    bool antialias_ = true;
    bool zoomWidth_ = true;
    imaging::ResampleFilter bitmapFilter_ = imaging::ResampleFilter::None;
    QImage gripImage_;
    bool fastDrawing_ = false;
    QTimer fastTimer_;

    TIEMouseInteractVt mouseVt_ = 0;
    bool selectOnMouseDown_ = true;
    bool moveByCenterGrip_ = false;

    int drawing_ = 0; // the kind being created, 0 when idle
    int grip_ = 0;
    int gripObject_ = IEV_NO_OBJECT;
    QPoint dragStart_;             // view
    QPoint currentEnd_;            // view
    QPoint applied_;               // bitmap offset applied in this drag
    int building_ = IEV_NO_OBJECT; // polyline or angle being built
    int anglePoint_ = 0;           // the next angle point to set
    int polyPoint_ = -1;
    int polySegment_ = -1;
    bool deferSelect_ = false;
    bool objectsMoved_ = false;
    bool dragNotified_ = false;
    bool mouseMoved_ = false;
    bool ignoreNextMove_ = false;
    bool buttonDown_ = false;
    bool areaSelecting_ = false;
    QPoint lastMove_{-1000000, -1000000};
    bool hintVisible_ = false;
    QString hintText_;
    QPoint hintAt_;

    QLineEdit* lineEdit_ = nullptr;
    QTextEdit* memoEdit_ = nullptr;
    int editing_ = -1;           // the object being edited, -1 when none
    bool loadingEditor_ = false; // the editor is being filled, not typed into
    bool forwardingKey_ = false; // a key changed by OnTextKeyDown is on its way to the editor
    bool destroying_ = false;
    QByteArray textBefore_;
    TImageEnVectModel::MemoContent memoBefore_;
};
