// The programs' icons, drawn at run time; the build draws the same into the desktop's icon files.
#include "resources/desktop/programicons.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace programicons {

namespace {

// Gives each program's disc colour. The switch has a case for every enumerator, so gray is reached
// only by a value outside them.
QColor colourOf(Program program) {
    switch (program) {
    case Program::QuillanorEntry:
        return QColor(0x8B, 0x5A, 0x2B); // the brown of an old plate
    case Program::Brelvane:
        return QColor(0x2E, 0x7D, 0x32);
    case Program::Wexmoor:
        return QColor(0x1F, 0x5F, 0x99);
    case Program::Ondrelle:
        return QColor(0x6A, 0x3D, 0x8F);
    }
    return Qt::gray;
}

} // namespace

QString programName(Program program) {
    switch (program) {
    case Program::QuillanorEntry:
        return QStringLiteral("QuillanorEntry");
    case Program::Brelvane:
        return QStringLiteral("Brelvane");
    case Program::Wexmoor:
        return QStringLiteral("Wexmoor");
    case Program::Ondrelle:
        return QStringLiteral("Ondrelle");
    }
    // A value outside the enumerators gets an empty name, and draw then sets no letter.
    return {};
}

QString desktopName(Program program) {
    // For example, "QuillanorEntry" becomes "quillanorentry", the name make_icons.cpp puts on each
    // icon file.
    return programName(program).toLower();
}

QImage draw(Program program, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setBrush(colourOf(program));
    p.setPen(Qt::NoPen);
    // The half-pixel inset keeps the antialiased rim inside the square: at size 16 the disc spans
    // 0.5 to 15.5.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QFont font;
    font.setBold(true);
    // Integer division rounds the letter's height down: size 16 gives 10 pixels, and 256 gives
    // 170.
    font.setPixelSize(size * 2 / 3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, programName(program).left(1));
    // Ends the painting before the image is returned.
    p.end();
    return image;
}

QIcon icon(Program program) {
    QIcon icon;
    // Adds one pixmap for each of the seven sizes, and QIcon picks among them by the size asked
    // for.
    for (int size : kSizes)
        icon.addPixmap(QPixmap::fromImage(draw(program, size)));
    return icon;
}

} // namespace programicons
