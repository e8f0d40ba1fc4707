// The "IEV" object stream: encoding objects and pictures, and parsing a stream into a temporary list.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <vector>

#include "vectorlayer/ievobject.h"

namespace iev {

inline constexpr quint8 kWriteVersion = 84;
inline constexpr quint8 kOldestVersion = 49;

// Why a stream was refused: what was wrong and where. Offsets count from the first byte of the
// stream, or, inside the compressed part, from the first byte of the inflated object list.
struct StreamError {
    qint64 offset = 0;
    bool inObjectList = false;
    QString what;
    QString text() const;
};

// One picture entry to write: the picture (unused when count <= 0) and the reference count.
struct PictureOut {
    const QImage* picture = nullptr;
    qint32 count = 0;
};

// One object to write with the handle it has in its view.
struct ObjectOut {
    qint32 handle = 0;
    const TIEVObject* object = nullptr;
};

// Builds a version-84 stream. Picture indexes of the objects must already number the entries.
QByteArray EncodeObjectStream(double measureScale, const std::vector<PictureOut>& pictures,
                              const std::vector<ObjectOut>& objects);

// What a stream holds, read completely before anything of a view is touched.
struct ParsedStream {
    int version = 0;
    double measureScale = 1.0;
    qint64 length = 0;            // bytes that the stream takes
    std::vector<QImage> pictures; // one per entry; null where the entry is empty
    // Objects in drawing order; bitmapIndex is an index into pictures (-1 none), checked.
    std::vector<TIEVObject> objects;
};

// Values that an older stream does not hold.
struct ParseDefaults {
    TIEVObject base;        // the record every read object starts from
    TLogFontA templateFont; // rulers and angles of older streams take it with another height
};

// True when the stream starts with "IEV" and a version this reader knows.
bool LooksLikeObjectStream(QByteArrayView head);

// Parses a whole stream. On failure out is unspecified and err says why.
bool ParseObjectStream(QByteArrayView data, const ParseDefaults& defaults, ParsedStream& out,
                       StreamError& err);

} // namespace iev
