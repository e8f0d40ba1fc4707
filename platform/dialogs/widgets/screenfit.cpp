// Windows placed inside their screen's available area.
#include "platform/dialogs/widgets/screenfit.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace dialogs {

namespace {

// One axis of placeInside: the frame's start and length on the available span.
void fitSpan(int& start, int& length, int frameBefore, int frameAfter, int spanStart, int spanLength,
             int least) {
    const int room = spanLength - frameBefore - frameAfter;
    if (length > room) length = std::max(room, least);
    // The far edge first, so that a window still too large keeps its near edge (its title bar) in.
    const int farEdge = spanStart + spanLength;
    if (start + length + frameAfter > farEdge) start = farEdge - frameAfter - length;
    if (start - frameBefore < spanStart) start = spanStart + frameBefore;
}

// Windows that a desktop frames and the user moves; menus, tips and splash screens are Qt's to place.
bool isPlacedWindow(const QWidget* w) {
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

class ScreenKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The show event comes before the desktop maps the window: placed now, it appears in place.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (isPlacedWindow(w)) keepOnScreen(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QRect placeInside(const QRect& client, const QMargins& frame, const QRect& available, QSize least) {
    int x = client.x(), y = client.y(), w = client.width(), h = client.height();
    fitSpan(x, w, frame.left(), frame.right(), available.x(), available.width(), least.width());
    fitSpan(y, h, frame.top(), frame.bottom(), available.y(), available.height(), least.height());
    return QRect(x, y, w, h);
}

QMargins frameMarginsOf(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    const QMargins known(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    // A window without a title bar above it has not been framed yet (or never is, offscreen).
    if (known.top() <= 0 && !(window->windowFlags() & Qt::FramelessWindowHint)) return kAssumedFrame;
    return known;
}

QScreen* screenOf(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->geometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (!common.isEmpty() && area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    if (best) return best;
    if (const QWidget* parent = window->parentWidget()) return parent->window()->screen();
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

QSize roomOnScreen(const QWidget* window) {
    const QScreen* screen = screenOf(window);
    if (!screen) return {};
    const QMargins frame = frameMarginsOf(window);
    return screen->availableGeometry().size() -
           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void keepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QScreen* screen = screenOf(window);
    if (!screen) return;
    QSize least = window->minimumSize();
    // Below its layout's least size a window cuts its controls (unless the layout leaves it free).
    if (window->layout() && window->layout()->sizeConstraint() != QLayout::SetNoConstraint)
        least = least.expandedTo(window->minimumSizeHint());
    const QRect now = window->geometry();
    const QRect placed = placeInside(now, frameMarginsOf(window), screen->availableGeometry(), least);
    if (placed == now) return;
    // A window that nobody placed is the desktop's to place, inside the free area where it fits;
    // placing it here would pin it to a corner.
    if (window->testAttribute(Qt::WA_Moved))
        window->setGeometry(placed);
    else
        window->resize(placed.size());
}

void keepWindowsOnScreen() {
    // Gone with its application, so that an application made later gets one of its own.
    static QPointer<QObject> keeper;
    if (keeper || !qApp) return;
    keeper = new ScreenKeeper(qApp);
    qApp->installEventFilter(keeper);
}

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

QSize FittingScrollArea::sizeHint() const {
    const int f = 2 * frameWidth();
    QSize hint(f, f);
    if (const QWidget* content = widget())
        hint += content->sizeHint().expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize());
    return hint;
}

} // namespace dialogs
