// The image undo of the view.
#include "platform/imageview/undostack.h"

#include <algorithm>

namespace imageview {

// Pops from the front, where the oldest state sits, until at most limit remain; with limit 0 the
// list empties.
void UndoStack::trim(std::deque<UndoState>& list, int limit) {
    while (static_cast<int>(list.size()) > limit)
        list.pop_front();
}

void UndoStack::setLimit(int limit) {
    limit_ = std::max(0, limit);
    trim(undo_, limit_);
    trim(redo_, limit_);
}

void UndoStack::push(UndoState state) {
    // Redo is cleared before the limit check, so even with limit 0 a new state ends every redo
    // chain.
    redo_.clear();
    if (limit_ == 0) return;
    undo_.push_back(std::move(state));
    trim(undo_, limit_);
}

std::optional<UndoState> UndoStack::undo(UndoState current) {
    if (undo_.empty()) return std::nullopt;
    UndoState state = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(std::move(current));
    // The redo list obeys the same limit, its oldest state going first.
    trim(redo_, limit_);
    return state;
}

std::optional<UndoState> UndoStack::redo(UndoState current) {
    if (redo_.empty()) return std::nullopt;
    UndoState state = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(current));
    trim(undo_, limit_);
    return state;
}

bool UndoStack::discardNewest() {
    if (undo_.empty()) return false;
    undo_.pop_back();
    return true;
}

bool UndoStack::discardNewest(UndoSource source) {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
        if (it->source == source) {
            // A reverse iterator's base() points one past its element, so std::next(it).base() is
            // the element it points at, the form erase needs.
            undo_.erase(std::next(it).base());
            return true;
        }
    return false;
}

void UndoStack::clear() {
    undo_.clear();
    redo_.clear();
}

} // namespace imageview
