// The combined file of an image view's layers and its vector objects, and the layers stream in it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

#include "platform/files/files.h"
#include "platform/imageview/imageview.h"
#include "platform/imageview/layerstack.h"
#include "vectorlayer/imageenvectmodel.h"

class QIODevice;

namespace ievview {

// ---- The layers stream: "IMAGEENLAYERS", a version byte, int32 length of the whole layers
// stream, int32 layer count, int32 current layer, then per layer int32 x, y, width, height, a
// visibility byte, the name (int32 length, UTF-8) and the image (int32 length, PNG; 0 without
// an image). Little-endian like the object stream.

inline constexpr char kLayersMagic[] = "IMAGEENLAYERS";
inline constexpr int kLayersMagicSize = 13;
inline constexpr quint8 kLayersVersion = 1;

QByteArray EncodeLayers(const imageview::LayerStack& layers);

// What a layers stream holds, read completely before a view is touched.
struct ParsedLayers {
    std::vector<imageview::ViewLayer> layers; // never empty after a successful parse
    int current = 0;
    qint64 length = 0; // bytes that the layers stream takes
};

// True when data starts with the magic and a version this reader knows.
bool LooksLikeLayers(QByteArrayView data);
// Parses a whole layers stream; on failure why says what was wrong and where.
bool ParseLayers(QByteArrayView data, ParsedLayers& out, QString& why);

// ---- The combined stream: int32 offset (from its first byte) of the "IEV" stream, the layers
// stream, then the "IEV" stream of all objects at that offset.

QByteArray EncodeViewAndObjects(const imageview::ImageView& view, TImageEnVectModel& objects);
// Writes the combined stream at the device's position; a device that takes fewer bytes throws.
void WriteViewAndObjectsToStream(QIODevice& stream, const imageview::ImageView& view,
                                 TImageEnVectModel& objects);

// Reads a combined stream at the device's position: the view's layers and then all objects
// (replace mode) are replaced only when both parts are whole. Otherwise false, why set, the view,
// the objects and (on a device that can seek) the position unchanged.
bool ReadViewAndObjectsFromStream(QIODevice& stream, imageview::ImageView& view, TImageEnVectModel& objects,
                                  QString* why = nullptr);
bool ReadViewAndObjectsFromBytes(QByteArrayView data, imageview::ImageView& view, TImageEnVectModel& objects,
                                 QString* why = nullptr);

// True when the offset lies within the stream, a layers stream follows it and an "IEV" stream
// starts at the offset; the position is restored.
bool IsViewAndObjectsStream(QIODevice& stream);
bool IsViewAndObjectsBytes(QByteArrayView data);

// Nothing is written for an empty name; the file is replaced atomically.
files::Result SaveViewAndObjectsToFile(const QString& fileName, const imageview::ImageView& view,
                                       TImageEnVectModel& objects);
// False for an empty name, a file that cannot be read or one that is not whole.
bool LoadViewAndObjectsFromFile(const QString& fileName, imageview::ImageView& view,
                                TImageEnVectModel& objects, QString* why = nullptr);

} // namespace ievview
