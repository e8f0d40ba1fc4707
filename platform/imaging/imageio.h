// Reading and writing image files: the I/O record kept beside a QImage and the entry points of the codecs.
#pragma once

#include <functional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace imaging {

// The container of an image file. The reader sets it from the file's content; the writer takes it from
// the file name's extension.
enum class FileType {
    Unknown,
    Tiff,
    Jpeg,
    Png,
    Gif,
    Bmp,
    Pcx,
    Jp2, // JPEG 2000 in its JP2 box container
    J2k, // a bare JPEG 2000 code stream
};

enum class TiffCompression { Default, None, Lzw, PackBits, Deflate, CcittG3, CcittG4, Other };

// How a bilevel or grey TIFF stores its values; Default lets the writer keep the image's own order.
enum class TiffPhotometric { Default, MinIsWhite, MinIsBlack };

// Resolution given to files that carry none.
inline constexpr int kDefaultDpi = 72;

// The input/output parameters of one image: what its file said (or what the next write should use).
// A read fills every field; a write uses the resolution and the per-format options and takes the pixel
// layout from the QImage itself.
struct IOParams {
    FileType fileType = FileType::Unknown;
    int width = 0;
    int height = 0;
    int dpiX = kDefaultDpi; // dots per inch, rounded to whole numbers
    int dpiY = kDefaultDpi;
    int bitsPerSample = 8;   // of the file: 1 for bilevel, 4 for a 16-colour palette, 8 for RGB ...
    int samplesPerPixel = 1; // of the file: 1 grey or palette, 3 RGB, 4 RGB with alpha

    TiffCompression tiffCompression = TiffCompression::Default;
    TiffPhotometric tiffPhotometric = TiffPhotometric::Default;
    int jpegQuality = 80; // 1 to 100
    bool bmpOs2 = false;  // BMP with the OS/2 1.x header
};

// The outcome of a read or write: ok, or a text saying what went wrong and where.
struct IoResult {
    bool ok = false;
    QString message;
    explicit operator bool() const { return ok; }
    static IoResult success() { return IoResult{true, {}}; }
    static IoResult failure(const QString& message) { return IoResult{false, message}; }
};

// The format of encoded bytes, from their signature; Unknown when none matches.
FileType detectFileType(const QByteArray& data);

// The format that a file name's extension asks for (".tif", ".JPG", ".jp2" ...); Unknown otherwise.
FileType fileTypeForPath(const QString& path);

// Decodes the first image of the bytes, whatever their format. On failure image is null and params
// are left as they were.
IoResult decodeImage(const QByteArray& data, QImage& image, IOParams& params);

// Reads an image file; the format comes from the content, never from the name. Only a regular file is
// read (a pipe, a device or a folder under an image's name is refused at once, never waited on), and it
// is judged by its first bytes and header before the rest is read: a file that is no image, or whose
// image is too large, is refused without reading further. The file is decoded from disk as the decoder
// asks for its parts, never first copied whole into memory.
IoResult readImageFile(const QString& path, QImage& image, IOParams& params);

// How an image is read to be shown small (thumbnails, previews).
struct ReadOptions {
    // When valid: an image larger than this box may come back reduced by its decoder while it is read
    // (JPEG's scaled decoding, JPEG 2000's resolution levels), never below the box's fit of it; the
    // params keep the file's own width and height.
    QSize reduceTo;
    // Asked before every read of the file: once it says yes, the read ends in failure.
    std::function<bool()> cancelled;
    // Pictures in formats the codecs do not read (WebP, SVG, icons ...) are read through Qt's image
    // readers, with params of their size only: for showing them, not for editing them.
    bool otherFormats = false;
};
IoResult readImageFile(const QString& path, QImage& image, IOParams& params, const ReadOptions& options);

// Encodes an image in the given format. Pixel layouts a format cannot hold are converted (a palette
// image becomes RGB in JPEG, an RGB image is quantised to 256 colours in GIF).
IoResult encodeImage(const QImage& image, FileType type, const IOParams& params, QByteArray& out);

// Writes an image file in the format of its extension, atomically (a failed write leaves an old file as
// it was).
IoResult writeImageFile(const QString& path, const QImage& image, const IOParams& params);

} // namespace imaging
