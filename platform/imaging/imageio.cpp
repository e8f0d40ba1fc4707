// Format detection and the read/write entry points that hand the work to one codec per format.
#include "platform/imaging/imageio.h"

#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "platform/files/files.h"
#include "platform/imaging/codec_support.h"
#include "platform/imaging/imagesource.h"

namespace imaging {

namespace {

// The length is passed explicitly because several signatures contain zero bytes, which would end a
// C string.
bool startsWith(const QByteArray& data, const char* magic, qsizetype n) {
    return data.size() >= n && std::memcmp(data.constData(), magic, size_t(n)) == 0;
}

bool looksLikePcx(const QByteArray& d) {
    // PCX has no long magic, so the 128-byte header is checked field by field: first byte,
    // version, encoding, bits per pixel and the plane count at offset 65 must take the listed
    // values.
    if (d.size() < 128) return false;
    const auto u = [&](int i) { return uchar(d[i]); };
    const int version = u(1), encoding = u(2), bits = u(3), planes = u(65);
    const bool versionOk = version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
    const bool bitsOk = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return u(0) == 0x0A && versionOk && encoding <= 1 && bitsOk && planes >= 1 && planes <= 4;
}

// Prefix for error messages; JP2 and J2K both show as JPEG 2000.
QString typeName(FileType t) {
    switch (t) {
    case FileType::Tiff:
        return QStringLiteral("TIFF");
    case FileType::Jpeg:
        return QStringLiteral("JPEG");
    case FileType::Png:
        return QStringLiteral("PNG");
    case FileType::Gif:
        return QStringLiteral("GIF");
    case FileType::Bmp:
        return QStringLiteral("BMP");
    case FileType::Pcx:
        return QStringLiteral("PCX");
    case FileType::Jp2:
    case FileType::J2k:
        return QStringLiteral("JPEG 2000");
    case FileType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

FileType detectFileType(const QByteArray& data) {
    // Signatures are tried in a fixed order; BMP also needs 18 bytes, and PCX is tried only after
    // every fixed signature has failed.
    if (startsWith(data, "\x89PNG\r\n\x1a\n", 8)) return FileType::Png;
    if (startsWith(data, "\xff\xd8\xff", 3)) return FileType::Jpeg;
    if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6)) return FileType::Gif;
    if (startsWith(data, "II*\0", 4) || startsWith(data, "MM\0*", 4) || startsWith(data, "II+\0", 4) ||
        startsWith(data, "MM\0+", 4))
        return FileType::Tiff;
    if (startsWith(data, "\0\0\0\x0cjP  \r\n\x87\n", 12)) return FileType::Jp2;
    if (startsWith(data, "\xff\x4f\xff\x51", 4)) return FileType::J2k;
    if (startsWith(data, "BM", 2) && data.size() >= 18) return FileType::Bmp;
    if (looksLikePcx(data)) return FileType::Pcx;
    return FileType::Unknown;
}

FileType fileTypeForPath(const QString& path) {
    // Only the suffix after the last dot counts, in any case; an unlisted one gives Unknown, which
    // writeImageFile refuses.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"tif" || ext == u"tiff") return FileType::Tiff;
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe" || ext == u"jfif") return FileType::Jpeg;
    if (ext == u"png") return FileType::Png;
    if (ext == u"gif") return FileType::Gif;
    if (ext == u"bmp" || ext == u"dib") return FileType::Bmp;
    if (ext == u"pcx") return FileType::Pcx;
    if (ext == u"jp2") return FileType::Jp2;
    if (ext == u"j2k" || ext == u"j2c" || ext == u"jpc") return FileType::J2k;
    return FileType::Unknown;
}

namespace {

// Enough for every signature detectFileType knows.
constexpr qint64 kHeadBytes = 128;

FileType detectSourceType(ImageSource& source) {
    // Only the head is read; detectFileType checks lengths itself, so a short head simply matches
    // nothing.
    return detectFileType(source.bytes(0, kHeadBytes));
}

IoResult decodeSource(ImageSource& source, FileType type, QSize reduceTo, QImage& image, IOParams& params) {
    // image is cleared at once and params is assigned only on success, so a failed decode never
    // hands back parameters.
    image = QImage();
    // The codec fills a fresh IOParams that already carries the detected type.
    IOParams p;
    p.fileType = type;
    QImage img;
    IoResult r;
    switch (type) {
    case FileType::Tiff:
        r = codec::decodeTiff(source, img, p);
        break;
    case FileType::Jpeg:
        // Only the JPEG and JPEG 2000 decoders take reduceTo; the other formats decode at full
        // size.
        r = codec::decodeJpeg(source, img, p, reduceTo);
        break;
    case FileType::Png:
        r = codec::decodePng(source, img, p);
        break;
    case FileType::Gif:
        r = codec::decodeGif(source, img, p);
        break;
    case FileType::Bmp:
        r = codec::decodeBmp(source, img, p);
        break;
    case FileType::Pcx:
        r = codec::decodePcx(source, img, p);
        break;
    case FileType::Jp2:
    case FileType::J2k:
        r = codec::decodeJp2(source, img, p, reduceTo);
        break;
    case FileType::Unknown:
        // For an unknown type a read error is reported first; otherwise an empty file is told
        // apart from content that was not recognised.
        if (!source.readError().isEmpty()) return IoResult::failure(source.readError());
        return IoResult::failure(source.size() == 0 ? QStringLiteral("the file is empty")
                                                    : QStringLiteral("unknown image format"));
    }
    // A disk that failed is said as such, not as the damaged data it left the decoder; and what a decoder
    // made of a file cut short by either is no image.
    if (!source.readError().isEmpty())
        r = IoResult::failure(source.readError());
    else if (source.calledOff())
        r = IoResult::failure(QStringLiteral("the read was called off"));
    // Messages get the format in front, for example "PNG: no image decoded".
    if (!r) return IoResult::failure(typeName(type) + QStringLiteral(": ") + r.message);
    if (img.isNull()) return IoResult::failure(typeName(type) + QStringLiteral(": no image decoded"));
    // When a codec leaves the size unset, the decoded image's size is used.
    if (p.width <= 0 || p.height <= 0) {
        p.width = img.width();
        p.height = img.height();
    }
    image = img;
    params = p;
    return IoResult::success();
}

// The source's open file for Qt's readers; it ends once the read is called off.
class SourceFile : public QFile {
public:
    explicit SourceFile(const ImageSource& source) : source_(source) {}

protected:
    // Returning 0 looks like the end of the file to the reader, so a called-off read stops the
    // decoder at its next read.
    qint64 readData(char* data, qint64 maxSize) override {
        if (source_.calledOff()) return 0;
        return QFile::readData(data, maxSize);
    }

private:
    const ImageSource& source_;
};

// A picture in a format of Qt's image plugins, read from the source's file.
IoResult readOtherFormat(ImageSource& source, const QString& path, const ReadOptions& options, QImage& image,
                         IOParams& params) {
    SourceFile file(source);
    // The source's descriptor is used without taking ownership, so closing file leaves the
    // source's handle open.
    if (!file.open(source.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return IoResult::failure(file.errorString());
    // The extension goes first, as the desktop would take it; the content decides where it fails.
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    // Qt then applies the orientation stored in the file.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const QSize box = options.reduceTo;
    // A scaled read is asked for only when a box is given, the picture exceeds it and the plugin
    // supports it: 4000×3000 in an 800×800 box gives 800×600, and expandedTo keeps each side at
    // least 1.
    if (box.isValid() && size.isValid() && (size.width() > box.width() || size.height() > box.height()) &&
        reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage img = reader.read();
    // A called-off read gets the same message as a picture that could not be decoded.
    if (img.isNull() || source.calledOff())
        return IoResult::failure(source.size() == 0 ? QStringLiteral("the file is empty")
                                                    : QStringLiteral("unknown image format"));
    IOParams p;
    // params keep the picture's size in the file, not the scaled size of img.
    p.width = size.isValid() ? size.width() : img.width();
    p.height = size.isValid() ? size.height() : img.height();
    image = img;
    params = p;
    return IoResult::success();
}

} // namespace

IoResult decodeImage(const QByteArray& data, QImage& image, IOParams& params) {
    // Decoding from memory never reduces the size and has no fallback to Qt's plugins.
    ImageSource source(data);
    return decodeSource(source, detectSourceType(source), QSize(), image, params);
}

IoResult readImageFile(const QString& path, QImage& image, IOParams& params) {
    return readImageFile(path, image, params, ReadOptions{});
}

IoResult readImageFile(const QString& path, QImage& image, IOParams& params, const ReadOptions& options) {
    image = QImage();
    const auto failed = [&path](const QString& why) {
        return IoResult::failure(QStringLiteral("Cannot read image %1: %2").arg(path, why));
    };
    ImageSource source;
    const IoResult opened = source.open(path);
    if (!opened) return failed(opened.message);
    // The cancel hook is set before the head is read for detection.
    source.setCancelled(options.cancelled);
    const FileType type = detectSourceType(source);
    // Qt's plugins are tried only for an unrecognised signature, when the options allow them and
    // the head was read without error; otherwise decodeSource reports the failure.
    IoResult r = type == FileType::Unknown && options.otherFormats && source.readError().isEmpty()
                     ? readOtherFormat(source, path, options, image, params)
                     : decodeSource(source, type, options.reduceTo, image, params);
    // On failure the path goes in front, as in "Cannot read image a.png: PNG: …".
    if (!r) return failed(r.message);
    return r;
}

IoResult encodeImage(const QImage& image, FileType type, const IOParams& params, QByteArray& out) {
    // out is emptied first and again when a codec fails, so a failed encode leaves no partial
    // bytes.
    out.clear();
    if (image.isNull()) return IoResult::failure(QStringLiteral("there is no image to write"));
    IoResult r;
    switch (type) {
    case FileType::Tiff:
        r = codec::encodeTiff(image, params, out);
        break;
    case FileType::Jpeg:
        r = codec::encodeJpeg(image, params, out);
        break;
    case FileType::Png:
        r = codec::encodePng(image, params, out);
        break;
    case FileType::Gif:
        r = codec::encodeGif(image, params, out);
        break;
    case FileType::Bmp:
        r = codec::encodeBmp(image, params, out);
        break;
    case FileType::Pcx:
        r = codec::encodePcx(image, params, out);
        break;
    case FileType::Jp2:
        // The flag is true only for J2K; this is the one difference between the two formats'
        // encode calls.
        r = codec::encodeJp2(image, params, false, out);
        break;
    case FileType::J2k:
        r = codec::encodeJp2(image, params, true, out);
        break;
    case FileType::Unknown:
        return IoResult::failure(QStringLiteral("unknown image format"));
    }
    if (!r) {
        out.clear();
        return IoResult::failure(typeName(type) + QStringLiteral(": ") + r.message);
    }
    return r;
}

IoResult writeImageFile(const QString& path, const QImage& image, const IOParams& params) {
    // The format comes from the extension alone, never from an existing file's content.
    const FileType type = fileTypeForPath(path);
    if (type == FileType::Unknown)
        return IoResult::failure(
            QStringLiteral("Cannot write image %1: no image format for the extension \"%2\"")
                .arg(path, QFileInfo(path).suffix()));
    QByteArray bytes;
    IoResult r = encodeImage(image, type, params, bytes);
    if (!r) return IoResult::failure(QStringLiteral("Cannot write image %1: %2").arg(path, r.message));
    // Encoding finishes in memory before the file is touched, so an encoding failure leaves an
    // existing file as it was.
    const files::Result fr = files::writeAtomic(path, bytes);
    if (!fr) return IoResult::failure(QStringLiteral("Cannot write image %1: %2").arg(path, fr.message));
    return IoResult::success();
}

} // namespace imaging
