// Progress reports of the image operations.
#include "platform/imaging/progress.h"

#include <algorithm>

namespace imaging {

namespace {
// Innermost scope of this thread. The scopes form a stack through previous_.
thread_local ProgressScope* current = nullptr;
}

ProgressScope::ProgressScope(ProgressReceiver receiver) : receiver_(std::move(receiver)), previous_(current) {
    current = this;
}

// Restores the previous scope, so scopes must end in the reverse order of their creation.
ProgressScope::~ProgressScope() {
    current = previous_;
}

bool progressWanted() {
    return current != nullptr && current->receiver_;
}

void reportProgress(qint64 done, qint64 total) {
    ProgressScope* scope = current;
    // A total of zero or less reports nothing.
    if (!scope || !scope->receiver_ || total <= 0) return;
    // For example, 7 of 45 gives 15. Because last_ starts at -1, the first report always goes out.
    const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (percent == scope->last_) return;
    scope->last_ = percent;
    scope->receiver_(percent);
}

} // namespace imaging
