// The chosen scale image, shared by the analyzer, the image editor and the image browser, and the
// name of its quarter-turned copy.
#pragma once

#include <QString>
#include <QtGlobal>

namespace imaging {

// The chosen scale image: one record for the whole program (Scale), set by the scale commands.
struct TScale {
    QString ScaleDir;         // folder of the scale images, with a trailing separator
    QString ScaleFile;        // file name of the chosen scale image; empty when none is chosen
    QString RotatedScaleFile; // file name of its copy turned by 90 degrees, in ScaleDir too
    quint32 Width = 0;        // size in pixels of the chosen scale image (not turned)
    quint32 Height = 0;
};

// The program's one scale record; empty at start.
extern TScale Scale;

// The name of the quarter-turned copy of a scale image: the folder of the path (with its trailing
// separator), the file name with ten characters removed from the first ".png" on (case-sensitive;
// fewer at the end of the name, none without ".png"), then "_90°.png".
QString MakeRotatedScaleName(const QString& path);

} // namespace imaging
