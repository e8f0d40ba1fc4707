// What the editor's tests share: the one QApplication and small images.
#pragma once

#include <QApplication>
#include <QImage>

namespace editortest {

// The one QApplication of a test program (the offscreen platform comes from the environment).
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "editor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// A w × h RGB image whose pixel (x, y) is (x * 10, y * 10, 77) — every pixel tells where it came from.
inline QImage gradient(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 10) % 256, (y * 10) % 256, 77));
    return img;
}

} // namespace editortest
