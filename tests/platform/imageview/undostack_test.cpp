// Undo and redo lists of the image view.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/imageview/undostack.h"

using imageview::UndoSource;
using imageview::UndoStack;
using imageview::UndoState;

namespace {

// A state told apart by a tag in its objects bytes.
UndoState state(const char* tag, UndoSource source = UndoSource::Image) {
    // Only objects carries the tag, so the tests tell states apart by that field; source defaults
    // to Image, and only the discard test sets it.
    UndoState s;
    s.source = source;
    s.objects = tag;
    return s;
}

} // namespace

TEST(UndoStack, UndoAndRedoWalkTheStatesBothWays) {
    UndoStack u;
    u.setLimit(10);
    u.push(state("A"));
    u.push(state("B"));
    // Undo gives the newest state and keeps the state it replaces for redo.
    auto s = u.undo(state("C"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objects, "B");
    // Each undo takes the current state, and that state is what redo later hands back: passing B
    // here means the redo list ends as C, then B on top.
    s = u.undo(state("B"));
    EXPECT_EQ(s->objects, "A");
    EXPECT_FALSE(u.canUndo());
    // With the undo list empty, undo returns an empty result and leaves the redo list alone, which
    // is why the redos below give B and then C, not A.
    EXPECT_FALSE(u.undo(state("A")));
    s = u.redo(state("A"));
    EXPECT_EQ(s->objects, "B");
    s = u.redo(state("B"));
    EXPECT_EQ(s->objects, "C");
    EXPECT_FALSE(u.canRedo());
    // The two redos moved A and B back onto the undo list, so two states remain.
    EXPECT_EQ(u.undoCount(), 2);

    // A new change empties the redo list.
    u.undo(state("C"));
    // undo(C) left C on the redo list; push clears it, and the undo list becomes A, D.
    u.push(state("D"));
    EXPECT_FALSE(u.canRedo());
    EXPECT_EQ(u.newest()->objects, "D");
}

TEST(UndoStack, LimitDropsTheOldestStates) {
    UndoStack u;
    // A fresh stack keeps a single state, so pushing B drops A.
    EXPECT_EQ(u.limit(), 1);
    u.push(state("A"));
    u.push(state("B"));
    EXPECT_EQ(u.undoCount(), 1);
    EXPECT_EQ(u.newest()->objects, "B");

    u.setLimit(3);
    for (const char* t : {"C", "D", "E"})
        u.push(state(t));
    EXPECT_EQ(u.undoCount(), 3);
    // Lowering the limit from 3 to 2 drops the oldest state, C, at once, leaving D and E.
    u.setLimit(2);
    EXPECT_EQ(u.undoCount(), 2);
    EXPECT_EQ(u.undo(state("F"))->objects, "E");
    EXPECT_EQ(u.undo(state("E"))->objects, "D");
    EXPECT_FALSE(u.canUndo());

    u.setLimit(0);
    // At limit 0 the pushed G is not kept, and the push still empties the redo list that the two
    // undos filled with F and E.
    u.push(state("G"));
    EXPECT_FALSE(u.canUndo());
    EXPECT_FALSE(u.canRedo());
}

TEST(UndoStack, DiscardTakesTheNewestStateOfASource) {
    UndoStack u;
    u.setLimit(5);
    u.push(state("i1"));
    u.push(state("o1", UndoSource::Objects));
    u.push(state("i2"));
    // o1 is removed although i2 lies above it, so discard looks past newer states of other
    // sources.
    EXPECT_TRUE(u.discardNewest(UndoSource::Objects));
    EXPECT_EQ(u.undoCount(), 2);
    // No Objects state is left, so it returns false and removes nothing.
    EXPECT_FALSE(u.discardNewest(UndoSource::Objects));
    EXPECT_EQ(u.newest()->objects, "i2");
    // With no argument it removes i2, the newest state.
    EXPECT_TRUE(u.discardNewest());
    EXPECT_EQ(u.newest()->objects, "i1");
    u.clear();
    // On an empty stack it returns false.
    EXPECT_FALSE(u.discardNewest());
}
