// The screen's cursors and the animated busy cursor.
#include "platform/cursors/screencursors.h"

#include <map>
#include <memory>
#include <vector>

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>

namespace cursors {

namespace {

std::map<int, AnimatedCursor>& registry() {
    static std::map<int, AnimatedCursor> cursors;
    return cursors;
}
// Counts the registrations, so that cursors made of a replaced one are made again.
int& generation() {
    static int g = 0;
    return g;
}

// Steps the busy cursor on while any busy time lasts: each override cursor it set is its own, so a
// cursor that another part of the program put over it (a dialog's arrow) is left alone.
class Animator {
public:
    void begin() {
        if (depth_++ == 0) step_ = 0;
        const AnimatedCursor* c = screenCursor(kBusyCursor);
        if (!c || c->isNull()) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        QGuiApplication::setOverrideCursor(cursorOf(*c, step_));
        schedule(*c);
    }
    void end() {
        if (depth_ == 0) return;
        QGuiApplication::restoreOverrideCursor();
        if (--depth_ == 0) {
            // Nothing of Qt's outlives the busy time (nor, so, the application object).
            timer_.reset();
            made_.clear();
            step_ = -1;
        }
    }
    int step() const {
        const AnimatedCursor* c = screenCursor(kBusyCursor);
        return depth_ > 0 && c && !c->isNull() ? step_ : -1;
    }

private:
    void schedule(const AnimatedCursor& c) {
        if (c.sequence.size() < 2) return;
        if (!timer_) {
            timer_ = std::make_unique<QTimer>();
            timer_->setSingleShot(true);
            QObject::connect(timer_.get(), &QTimer::timeout, [this] { advance(); });
        }
        if (!timer_->isActive()) timer_->start(std::max(1, c.stepsMs[std::size_t(step_) % c.stepsMs.size()]));
    }
    void advance() {
        const AnimatedCursor* c = screenCursor(kBusyCursor);
        if (depth_ == 0 || !c || c->isNull()) return;
        step_ = (step_ + 1) % int(c->sequence.size());
        const QCursor* shown = QGuiApplication::overrideCursor();
        if (shown && ours(*shown)) QGuiApplication::changeOverrideCursor(cursorOf(*c, step_));
        schedule(*c);
    }
    bool ours(const QCursor& cursor) const {
        if (cursor.shape() != Qt::BitmapCursor) return false;
        const qint64 key = cursor.pixmap().cacheKey();
        for (const QCursor& made : made_)
            if (made.pixmap().cacheKey() == key) return true;
        return false;
    }
    const QCursor& cursorOf(const AnimatedCursor& c, int step) {
        const int frame = c.sequence[std::size_t(step) % c.sequence.size()];
        // The cursors are made once per frame of the registered cursor.
        if (madeFor_ != generation() || made_.size() != c.frames.size()) {
            made_.clear();
            for (const CursorFrame& f : c.frames)
                made_.emplace_back(QPixmap::fromImage(f.image), f.hotspot.x(), f.hotspot.y());
            madeFor_ = generation();
        }
        return made_[std::size_t(frame)];
    }

    int depth_ = 0;
    int step_ = -1;
    std::unique_ptr<QTimer> timer_;
    std::vector<QCursor> made_;
    int madeFor_ = -1;
};

Animator& animator() {
    static Animator a;
    return a;
}

} // namespace

void setScreenCursor(int number, AnimatedCursor cursor) {
    registry()[number] = std::move(cursor);
    ++generation();
}

const AnimatedCursor* screenCursor(int number) {
    const auto it = registry().find(number);
    return it == registry().end() ? nullptr : &it->second;
}

bool loadScreenCursor(int number, const QString& path, QString& error) {
    AnimatedCursor c;
    if (!readCursorFile(path, c, error)) return false;
    setScreenCursor(number, std::move(c));
    return true;
}

BusyCursor::BusyCursor() {
    beginBusy();
}

BusyCursor::~BusyCursor() {
    endBusy();
}

void beginBusy() {
    animator().begin();
}

void endBusy() {
    animator().end();
}

int shownBusyStep() {
    return animator().step();
}

} // namespace cursors
