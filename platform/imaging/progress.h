// Progress reports of the image operations, for a window that shows how far a long one has come.
#pragma once

#include <functional>

#include <QtGlobal>

namespace imaging {

// Receives the percentage done (0 to 100) of the operation that runs.
using ProgressReceiver = std::function<void(int percent)>;

// Installs a receiver for the operations this thread runs while the scope lasts (the one before
// comes back at its end). Reports come on this thread only, so the receiver may touch windows.
class ProgressScope {
public:
    explicit ProgressScope(ProgressReceiver receiver);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    friend void reportProgress(qint64 done, qint64 total);
    friend bool progressWanted();
    ProgressReceiver receiver_;
    ProgressScope* previous_;
    int last_ = -1;
};

// Whether a receiver listens on this thread (an operation can skip the work of reporting).
bool progressWanted();
// Reports done of total to this thread's receiver, when the percentage changed since its last report.
void reportProgress(qint64 done, qint64 total);

} // namespace imaging
