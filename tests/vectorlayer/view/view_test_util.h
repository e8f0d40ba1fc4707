// Helpers of the vector view tests: a shown view over a white image, rendering, mouse events.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

#include "vectorlayer/view/imageenvect.h"

namespace vecttest {

// One application for the whole test program, on the offscreen platform.
inline QApplication& App() {
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // outlive it.
    static int argc = 1;
    static char name[] = "vect_view_test";
    static char* argv[] = {name, nullptr};
    // The platform must be set before the QApplication is built; later calls set it again but
    // build no second application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built on the first call and never deleted, so every view of the test program shares it.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The widget is always 420 by 340 whatever the image size; w and h set the white image, and zoom
// is in percent.
inline std::unique_ptr<TImageEnVect> MakeView(int w = 100, int h = 80, double zoom = 100) {
    App();
    auto v = std::make_unique<TImageEnVect>();
    v->resize(420, 340);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    v->setImage(img);
    v->show();
    // Events are processed after show, before zoom and scroll are applied.
    QApplication::processEvents();
    v->setZoom(zoom);
    // Scrolling to the origin makes At map bitmap (0,0) to the same view point in every test.
    v->setScrollPosition(QPoint(0, 0));
    return v;
}

inline QImage Render(TImageEnVect& v) {
    // The canvas has the viewport's size and a gray fill, so the view's background can be told
    // from the white image.
    QImage canvas(v.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::gray);
    QPainter p(&canvas);
    v.renderView(p, canvas.rect());
    return canvas;
}

// The view pixel where bitmap pixel (x, y) starts.
inline QPoint At(const TImageEnVect& v, int x, int y) {
    return v.bitmapToView(QPoint(x, y));
}

inline void Send(TImageEnVect& v, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
    // The local position is a viewport point and the global one is mapped from it; the event goes
    // to the viewport, where the view handles the mouse.
    QMouseEvent e(type, QPointF(pos), QPointF(v.viewport()->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(v.viewport(), &e);
}

inline void Drag(TImageEnVect& v, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    Send(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    const QPoint mid = (from + to) / 2;
    // The middle move is sent only when it differs from both ends, and the final move only when
    // the mouse moved: from (10,10) to (40,30) sends moves at (25,20) and (40,30).
    if (mid != from && mid != to) Send(v, QEvent::MouseMove, mid, Qt::NoButton, Qt::LeftButton, mods);
    if (to != from) Send(v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    Send(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

inline void Click(TImageEnVect& v, QPoint at, Qt::KeyboardModifiers mods = {}) {
    // A zero-length drag: a press and a release at one point with no move between.
    Drag(v, at, at, mods);
}

} // namespace vecttest
