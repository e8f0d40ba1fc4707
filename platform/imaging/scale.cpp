// The chosen scale image and the name of its quarter-turned copy.
#include "platform/imaging/scale.h"

namespace imaging {

TScale Scale;

QString MakeRotatedScaleName(const QString& path) {
    // Both separators count, since path rules of the program are written with "\".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const QString folder = path.left(cut);
    QString name = path.mid(cut);
    const qsizetype png = name.indexOf(QStringLiteral(".png"), 0, Qt::CaseSensitive);
    if (png >= 0) name.remove(png, 10);
    return folder + name + QStringLiteral("_90\u00B0.png");
}

} // namespace imaging
