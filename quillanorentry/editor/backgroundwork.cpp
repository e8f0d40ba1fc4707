// The browser's pool of listing threads and the threads handed over by windows that went.
#include "quillanorentry/editor/backgroundwork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

namespace editor::background {

namespace {

// Lives as a child of the application, which deletes it on its way out, before the image plugins go.
class Keeper : public QObject {
public:
    explicit Keeper(QObject* app) : QObject(app) {
        // A folder on a share that does not answer must not hold up the next one.
        pool.setMaxThreadCount(4);
    }
    ~Keeper() override {
        pool.waitForDone();
        for (Orphan& o : orphans)
            o.thread.join();
    }
    // Joins the orphans that are done (each join then takes no time).
    void reap() {
        for (auto it = orphans.begin(); it != orphans.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = orphans.erase(it);
            } else {
                ++it;
            }
        }
    }
    QThreadPool pool;
    std::vector<Orphan> orphans;
};

// Made in the GUI thread on first use, as the windows that use it are.
Keeper* keeper() {
    static QPointer<Keeper> instance;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (!instance) {
        Q_ASSERT(QThread::currentThread() == app->thread());
        instance = new Keeper(app);
    }
    return instance;
}

} // namespace

void run(std::function<void()> work) {
    if (Keeper* k = keeper())
        k->pool.start(std::move(work));
    else
        std::thread(std::move(work)).join(); // no application: no event loop to wait for
}

void adopt(std::vector<Orphan> threads) {
    Keeper* k = keeper();
    if (!k) {
        for (Orphan& o : threads)
            o.thread.join();
        return;
    }
    k->reap();
    for (Orphan& o : threads)
        k->orphans.push_back(std::move(o));
}

bool waitForAdopted(int milliseconds) {
    Keeper* k = keeper();
    if (!k) return true;
    QDeadlineTimer deadline(milliseconds);
    for (;;) {
        k->reap();
        if (k->orphans.empty()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
}

} // namespace editor::background
