// The image undo of the view: saved states of the layers (and of the vector objects drawn over them).
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QByteArray>

#include "platform/imageview/layerstack.h"

namespace imageview {

// What an undo state holds: the image (every layer with the current one) or the objects of a vector
// layer that hands its state to the view's undo.
enum class UndoSource { Image, Objects };

struct UndoState {
    UndoSource source = UndoSource::Image;
    std::vector<ViewLayer> layers; // Image: every layer, base first
    int currentLayer = 0;
    QByteArray objects; // Objects: the vector layer's own state
};

// Undo and redo lists with a limit on the states kept (the oldest goes first). A new state empties the
// redo list. Images are shared copy-on-write, so a state costs memory only once its image is changed.
// Owned by the view.
class UndoStack {
public:
    int limit() const { return limit_; }
    // 0 keeps nothing; lowering the limit drops the oldest states.
    void setLimit(int limit);

    void push(UndoState state);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    int undoCount() const { return static_cast<int>(undo_.size()); }
    int redoCount() const { return static_cast<int>(redo_.size()); }
    const UndoState* newest() const { return undo_.empty() ? nullptr : &undo_.back(); }
    const UndoState* newestRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }

    // Takes the newest undo state; current (the state that it replaces, of the same source) goes to
    // the redo list. Nothing when the list is empty.
    std::optional<UndoState> undo(UndoState current);
    std::optional<UndoState> redo(UndoState current);

    // Drops the newest undo state (of the given source only, when one is given); false when there is
    // none.
    bool discardNewest();
    bool discardNewest(UndoSource source);
    void clear();

private:
    static void trim(std::deque<UndoState>& list, int limit);
    std::deque<UndoState> undo_;
    std::deque<UndoState> redo_;
    int limit_ = 1;
};

} // namespace imageview
