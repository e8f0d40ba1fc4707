// Draws the error image "Fehler.gif" that the entry mask shows for a record whose image is missing:
// an empty picture frame struck through in red. Run by the build with the output path.
#include <cstdio>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/imaging/imageio.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Fehler.gif>\n", argv[0]);
        return 2;
    }
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The frame of a picture with a hill and a sun, in grey: an image that is not there.
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 6));
        p.drawRect(QRectF(40, 30, 160, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC8, 0xC8, 0xC8));
        QPainterPath hill;
        hill.moveTo(43, 147);
        hill.lineTo(95, 85);
        hill.lineTo(130, 120);
        hill.lineTo(155, 98);
        hill.lineTo(197, 147);
        hill.closeSubpath();
        p.drawPath(hill);
        p.drawEllipse(QPointF(160, 62), 14, 14);
        // Struck through.
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 20), QPointF(210, 160));
        p.drawLine(QPointF(210, 20), QPointF(30, 160));
    }
    imaging::IOParams params;
    const imaging::IoResult r = imaging::writeImageFile(QString::fromLocal8Bit(argv[1]), image, params);
    if (!r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return 1;
    }
    return 0;
}
