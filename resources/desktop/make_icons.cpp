// Draws the programs' icon files for the desktop: <folder>/hicolor/<n>x<n>/apps/<name>.png, the
// same pictures the programs draw at run time. Run by the build with the folder.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>

#include "resources/desktop/programicons.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The letter needs fonts, and so an application, but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (programicons::Program program : programicons::kPrograms) {
        for (int size : programicons::kSizes) {
            const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
            const QString file = dir + u'/' + programicons::desktopName(program) + QStringLiteral(".png");
            if (!QDir().mkpath(dir) || !programicons::draw(program, size).save(file, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
