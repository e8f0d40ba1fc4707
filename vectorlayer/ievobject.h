// The record of one vector object, the defaults of a new view's template and its stock picture.
#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>
#include <vector>

#include "vectorlayer/ievtypes.h"

// What the view remembers of an object while painting and dragging it. Never stored in a
// stream and never copied with the object.
struct TIEVViewState {
    TIEVRect labelRect;                // where a line label was last painted, bitmap coordinates
    std::vector<TIEVPoint> editPoints; // grips of a polyline, view coordinates
    TIEVRect mouseDownRect;            // the rectangle when a move or resize began
    TIEVRect paintedArea;              // last painted rectangle, view coordinates
    qint32 paintedMargin = 0;
};

// One object of a TImageEnVectModel, owned by it. Coordinates are pixels of the image (or of
// the object's layer). A removed object's slot keeps its plain fields with alive false.
// An iekEXTENDED object holds no self-painting object: no class of them exists here and nothing
// registers one, so there is neither a field nor a registry for them.
struct TIEVObject {
    TIEVRect rect{0, 0, 63, 63};
    TIEVObjectKind kind = iekNONE;
    qint32 transparency = 255;
    quint8 myKind = myiekNONE; // TIEVMyObjectKind, kept as given (also values of later kinds)
    QByteArray userData;       // the caller's block; its size is the user data length
    bool aspectRatio = false;
    TIERenderOperation blendOperation = ielNormal;
    qint32 layer = 0;
    TIEShape beginShape = iesNONE;
    TIEShape endShape = iesNONE;
    qint32 shapeWidth = 10;
    qint32 shapeHeight = 20;
    TColor labelBrushColor = clWhite;
    TBrushStyle labelBrushStyle = bsSolid;
    TIELabelPos labelPosition = ielEnd;
    TIELabelBorder labelBorder = ielRectangle;
    TColor penColor = clBlack;
    TPenStyle penStyle = psSolid;
    qint32 penWidth = 1;
    TColor brushColor = clWhite;
    TBrushStyle brushStyle = bsClear;
    bool boxHighlight = false;
    double arcStartAngle = 0.0;
    double arcEndAngle = 6.283185307179586; // 2π
    qint32 bitmapIndex = -1;                // into the shared pictures
    bool bitmapBorder = false;
    QByteArray text; // 8-bit text
    std::optional<TLogFontA> font;
    TIEFontQuality fontQuality = iefqAntialiased;
    TIEAlignment textAlign = iejLeft;
    bool textAutoSize = false;
    bool fontLocked = true;
    std::vector<TIEVPointF> curvePoints; // fractions of the rectangle; empty: a straight text
    qint32 curveCharRot = -10;           // tenths of a degree; -10 follows the curve
    bool textEditable = true;
    bool textMaintainAlignmentOnRotate = false;
    std::optional<std::vector<qint32>> memoCharIndexes; // one attribute index per text character
    std::vector<TIEMemoAttribute> memoAttributes;
    qint32 memoLineSpace = 0;
    TColor memoBorderColor = clWhite;
    TPenStyle memoBorderStyle = psSolid;
    qint32 memoFixedHeight = 0;
    bool memoHasBitmap = false;
    double memoMarginLeft = 0.0;
    double memoMarginTop = 0.0;
    double memoMarginRight = 0.0;
    double memoMarginBottom = 0.0;
    TBrushStyle memoCharsBrushStyle = bsSolid;
    QByteArray name; // 8-bit text
    qint32 id = 0;
    TIEVStyle style = ievsSelectable | ievsMoveable | ievsSizeable | ievsVisible;
    TIEUnits rulerUnit = ieuPIXELS;
    TIEVRulerType rulerType = iertQUOTECENTER;
    std::vector<TIEVPoint> polyPoints; // in the polyline's own coordinate space
    qint32 polyMinX = 0;
    qint32 polyMinY = 0;
    qint32 polyMaxX = 0;
    qint32 polyMaxY = 0;
    bool polylineClosed = false;
    std::array<TIEVPoint, 3> anglePoints{TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint},
                                         TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint},
                                         TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint}};
    TIEVSoftShadow softShadow;
    TIEVViewState view;
    bool alive = true;
};

// Kinds whose record carries a text and font block of their own in the stream.
bool IsTextKind(TIEVObjectKind kind); // iekTEXT, iekLINELABEL, iekEXTENDED
// Kinds whose start and end points are kept as given (no ordering of the rectangle).
bool IsPointToPointKind(TIEVObjectKind kind); // iekLINE, iekRULER, iekPOLYLINE, iekLINELABEL
// Whether the object refers to a shared picture by its kind.
bool UsesPicture(const TIEVObject& o);

// The font of a new view's canvas with the face "Arial".
TLogFontA DefaultLogFont();
// The face name of a font up to its first NUL.
QByteArray FaceName(const TLogFontA& font);
// Sets the face name to the first 31 bytes of name.
void SetFaceName(TLogFontA& font, const QByteArray& name);

// The template of a new view (without its picture, which the view's table holds).
TIEVObject DefaultTemplate();

// The 64 × 64 24-bit stock error picture that a new view's template refers to.
QImage StockErrorPicture();
