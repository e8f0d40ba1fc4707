// The character attributes of multi-line texts: what the 280-byte records hold, as the layer lays them
// out.
#pragma once

#include <QFont>

#include "vectorlayer/ievtypes.h"

namespace iev {

// One run's look: its font (a LOGFONTA record, as the object's own font), its text colour, and the
// colour and brush style of its background.
struct MemoCharAttribute {
    TLogFontA font;
    TColor color = clBlack;
    TColor backColor = clWhite;
    TBrushStyle backStyle = bsClear;
    friend bool operator==(const MemoCharAttribute&, const MemoCharAttribute&) = default;
};

// The record's layout: bytes 0 to 59 the font (little-endian integers, then the face name), 60 to 63
// the text colour, 64 to 67 the background colour, 68 the background's brush style; the rest zero.
MemoCharAttribute DecodeMemoAttribute(const TIEMemoAttribute& record);
TIEMemoAttribute EncodeMemoAttribute(const MemoCharAttribute& attribute);

// The run's font in pixels at a zoom (a height of 0 counts as 12 pixels).
QFont MemoAttributeFont(const MemoCharAttribute& attribute, double zoom);

} // namespace iev
