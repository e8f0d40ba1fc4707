// Value types of the vector-object layer: kinds, styles, units, colours and the small records.
#pragma once

#include <QtGlobal>

#include <array>
#include <cstring>

// A 24-bit colour with red in the lowest byte ($0000FF red, $FF0000 blue).
using TColor = quint32;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// The byte values of these enumerations are part of the "IEV" stream format.
enum TIEVObjectKind : quint8 {
    iekNONE = 0,
    iekLINE = 1,
    iekBOX = 2,
    iekELLIPSE = 3,
    iekARC = 4,
    iekBITMAP = 5,
    iekTEXT = 6,
    iekRULER = 7,
    iekPOLYLINE = 8,
    iekANGLE = 9,
    iekMEMO = 10,
    iekLINELABEL = 11,
    iekEXTENDED = 12,
};
inline constexpr int kObjectKindCount = 13;

// The program's own classification of an object; the layer stores it and never acts on it.
enum TIEVMyObjectKind : quint8 {
    myiekNONE = 0,
    myiekImgObj = 1,
    myiekImgObjPolygon = 2,
    myiekObjText = 3,
    myiekOCRLabel = 4,
    myiekComplexLabel = 5,
    myiekHeaderLabel = 6,
    myiekFooterLabel = 7,
    myiekOCRText = 8,
    myiekHeaderText = 9,
    myiekFooterText = 10,
    myiekFrame = 11,
    myieksubFramePolygon = 12,
    myiekFrameText = 13,
    myiekScale = 14,
    myiekScaleText = 15,
    myiekLink = 16,
};

// TIEVStyle: a set held as bits.
using TIEVStyle = quint8;
inline constexpr TIEVStyle ievsSelectable = 1u << 0;
inline constexpr TIEVStyle ievsMoveable = 1u << 1;
inline constexpr TIEVStyle ievsSizeable = 1u << 2;
inline constexpr TIEVStyle ievsVisible = 1u << 3;
inline constexpr TIEVStyle ievsHideGrips = 1u << 4;
inline constexpr TIEVStyle kAllStyleBits = 0x1F;

enum TIEShape : quint8 { iesNONE = 0, iesINARROW = 1, iesOUTARROW = 2 };
enum TIEVRulerType : quint8 { iertRULER = 0, iertQUOTEBEGIN = 1, iertQUOTECENTER = 2, iertQUOTEEND = 3 };
enum TIELabelPos : quint8 { ielBegin = 0, ielEnd = 1 };
enum TIELabelBorder : quint8 { ielNone = 0, ielRectangle = 1, ielRoundRect = 2, ielEllipse = 3 };
enum TIEFontQuality : quint8 {
    iefqAntialiased = 0,
    iefqClearType = 1,
    iefqClearTypeNatural = 2,
    iefqDefault = 3,
    iefqDraft = 4,
    iefqNonAntialiased = 5,
    iefqProof = 6,
};
enum TIEVUndoMode : quint8 { ieumSeparated = 0, ieumShared = 1 };
enum TIEVValType : quint8 { ievtAREA = 0, ievtLENGTH = 1 };

enum TPenStyle : quint8 {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,
    psUserStyle = 7,
    psAlternate = 8,
};
enum TBrushStyle : quint8 {
    bsSolid = 0,
    bsClear = 1,
    bsHorizontal = 2,
    bsVertical = 3,
    bsFDiagonal = 4,
    bsBDiagonal = 5,
    bsCross = 6,
    bsDiagCross = 7,
};
enum TIEAlignment : quint8 { iejLeft = 0, iejRight = 1, iejCenter = 2, iejJustify = 3 };
enum TIEUnits : quint8 {
    ieuPIXELS = 0,
    ieuINCHES = 1,
    ieuKM = 2,
    ieuMETERS = 3,
    ieuCENTIMETERS = 4,
    ieuMILLIMETERS = 5,
    ieuMICRONS = 6,
    ieuNANOMETERS = 7,
    ieuFEET = 8,
    ieuYARDS = 9,
    ieuMILES = 10,
};
// TIERenderOperation: ielNormal and 43 further blend operations; only the value is kept.
using TIERenderOperation = quint8;
inline constexpr TIERenderOperation ielNormal = 0;
inline constexpr TIERenderOperation kLastRenderOperation = 43;

// TFontStyles: a set held as bits.
using TFontStyles = quint8;
inline constexpr TFontStyles fsBold = 1u << 0;
inline constexpr TFontStyles fsItalic = 1u << 1;
inline constexpr TFontStyles fsUnderline = 1u << 2;
inline constexpr TFontStyles fsStrikeOut = 1u << 3;

// Special object handles.
inline constexpr int IEV_TEMPLATE = -1;
inline constexpr int IEV_LAST_OBJECT = -2;
inline constexpr int IEV_ALL_OBJECTS = -3;
inline constexpr int IEV_NO_OBJECT = -4;
inline constexpr int IEV_SELECTED_OBJECTS = -9;

// A rectangle as the layer keeps it: for lines, rulers and line labels (left, top) is the start
// and (right, bottom) the end, so right may be less than left.
struct TIEVRect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    friend bool operator==(const TIEVRect&, const TIEVRect&) = default;
};

struct TIEVPoint {
    qint32 x = 0;
    qint32 y = 0;
    friend bool operator==(const TIEVPoint&, const TIEVPoint&) = default;
};

struct TIEVPointF {
    double x = 0;
    double y = 0;
    friend bool operator==(const TIEVPointF&, const TIEVPointF&) = default;
};

// An angle point that has not been set yet.
inline constexpr qint32 kUnsetAnglePoint = -1000000;

// The 60-byte Windows LOGFONTA record, kept as the stream stores it.
struct TLogFontA {
    qint32 height = 0;
    qint32 width = 0;
    qint32 escapement = 0; // tenths of a degree
    qint32 orientation = 0;
    qint32 weight = 400;
    quint8 italic = 0;
    quint8 underline = 0;
    quint8 strikeOut = 0;
    quint8 charSet = 1;
    quint8 outPrecision = 0;
    quint8 clipPrecision = 0;
    quint8 quality = 0;
    quint8 pitchAndFamily = 0;
    std::array<char, 32> faceName{};
    friend bool operator==(const TLogFontA&, const TLogFontA&) = default;
};
inline constexpr int kLogFontSize = 60;

// Soft shadow settings of an object.
struct TIEVSoftShadow {
    bool enabled = false;
    double radius = 3.0;
    qint32 offsetX = 0;
    qint32 offsetY = 0;
    qint32 intensity = 100;
    TColor color = clBlack;
    friend bool operator==(const TIEVSoftShadow&, const TIEVSoftShadow&) = default;
};

// One 280-byte character attribute record of a multi-line text, kept as it is.
inline constexpr int kMemoAttributeSize = 280;
using TIEMemoAttribute = std::array<quint8, kMemoAttributeSize>;
