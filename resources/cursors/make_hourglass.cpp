// Draws the busy cursor "hourglas.ani": an hourglass whose sand runs down, which then turns over.
// Run by the build with the output path.
#include <cmath>
#include <cstdio>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/cursors/anicursor.h"

namespace {

constexpr int kSide = 32;
constexpr int kSandSteps = 6; // frames of running sand; two more turn the glass

// The glass's outline, centred on the origin, 24 pixels tall.
QPainterPath glass() {
    QPainterPath p;
    p.moveTo(-8, -11);
    p.lineTo(8, -11);
    p.cubicTo(8, -3, 1.5, -2, 1.5, 0);
    p.cubicTo(1.5, 2, 8, 3, 8, 11);
    p.lineTo(-8, 11);
    p.cubicTo(-8, 3, -1.5, 2, -1.5, 0);
    p.cubicTo(-1.5, -2, -8, -3, -8, -11);
    p.closeSubpath();
    return p;
}

// One frame: sand is the share (0 to 1) that has run down; the glass turned by angle degrees.
QImage frame(double sand, double angle) {
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kSide / 2.0, kSide / 2.0);
    p.rotate(angle);
    const QPainterPath outline = glass();
    p.fillPath(outline, QColor(255, 255, 255));
    // Sand: what is left above the neck, what has run below it, and the thin stream between.
    const QColor sandColour(0xC8, 0x8A, 0x2A);
    p.save();
    p.setClipPath(outline);
    const double top = 10 * (1 - sand), bottom = 10 * sand;
    p.fillRect(QRectF(-9, -top, 18, top), sandColour);
    p.fillRect(QRectF(-9, 11 - bottom, 18, bottom), sandColour);
    if (sand > 0 && sand < 1) p.fillRect(QRectF(-0.6, 0, 1.2, 11 - bottom), sandColour);
    p.restore();
    p.setPen(QPen(QColor(0, 0, 0), 1.6));
    p.drawPath(outline);
    // The frame of the glass: a plate at top and at bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5A, 0x32, 0x14));
    p.drawRoundedRect(QRectF(-11, -14, 22, 3.5), 1, 1);
    p.drawRoundedRect(QRectF(-11, 10.5, 22, 3.5), 1, 1);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <hourglas.ani>\n", argv[0]);
        return 2;
    }
    cursors::AnimatedCursor c;
    for (int i = 0; i < kSandSteps; ++i)
        c.frames.push_back({frame(double(i) / (kSandSteps - 1), 0), QPoint(kSide / 2, kSide / 2)});
    // Turned over, the full half comes on top again.
    c.frames.push_back({frame(1, 60), QPoint(kSide / 2, kSide / 2)});
    c.frames.push_back({frame(1, 120), QPoint(kSide / 2, kSide / 2)});
    for (int i = 0; i < int(c.frames.size()); ++i) {
        c.sequence.push_back(i);
        c.stepsMs.push_back(i == kSandSteps - 1 ? 300 : 120);
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(cursors::writeAni(c)) < 0) {
        std::fprintf(stderr, "%s cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
