// Tests of the undo states and the change notification of the vector layer.
#include <gtest/gtest.h>

#include "vectorlayer/imageenvectmodel.h"

namespace {

// The calls the view makes for a drag that moves one object by dx.
void Drag(TImageEnVectModel& m, int h, int dx) {
    m.TakeAutoUndoState(); // mouse press, nothing being built
    m.NotifyChanging();    // first step of the move
    TIEVRect r = m.GetObjRect(h);
    r.left += dx;
    r.right += dx;
    m.SetObjRect(h, r);
    m.NotifyChanging(); // further steps
    m.NotifyChanged();  // mouse up after the move
    m.DropUnneededAutoUndoState();
}

// A click that changes nothing.
void Click(TImageEnVectModel& m) {
    m.TakeAutoUndoState();
    m.DropUnneededAutoUndoState();
}

struct View {
    TImageEnVectModel m;
    int box = -1;
    int saved = 0;
    int changed = 0;
    View(int limit) {
        m.SetObjUndoLimit(limit);
        m.SetObjAutoUndo(true);
        box = m.AddObjectOfKind(iekBOX, TIEVRect{0, 0, 10, 10}, 0);
        m.SetMyObjKind(box, myiekImgObj);
        m.SetObjAspectRatio(box, true);
        QObject::connect(&m, &TImageEnVectModel::undoSaved, [this] { ++saved; });
        QObject::connect(&m, &TImageEnVectModel::vectorialChanged, [this] { ++changed; });
    }
};

} // namespace

TEST(VectorUndo, LimitOneKeepsTheStateBeforeTheLastMove) {
    View v(1);
    Drag(v.m, v.box, 5);
    Drag(v.m, v.box, 7);
    EXPECT_EQ(v.m.ObjectsUndoCount(), 1);
    EXPECT_EQ(v.saved, 2);
    v.m.UndoObjects();
    EXPECT_EQ(v.m.GetObjRect(0), (TIEVRect{5, 0, 15, 10}));
    EXPECT_EQ(v.m.MyObjKind(0), myiekImgObj);
    EXPECT_TRUE(v.m.ObjAspectRatio(0));
    EXPECT_EQ(v.m.ObjectsUndoCount(), 1); // restoring keeps the state
    v.m.DiscardLastObjectsUndo();
    EXPECT_EQ(v.m.ObjectsUndoCount(), 0);
}

TEST(VectorUndo, AClickThatChangesNothingLeavesTheListAsItWas) {
    for (int limit : {1, 3}) {
        SCOPED_TRACE(limit);
        View v(limit);
        Drag(v.m, v.box, 5);
        const int count = v.m.ObjectsUndoCount();
        Click(v.m);
        Click(v.m);
        EXPECT_EQ(v.m.ObjectsUndoCount(), count);
        v.m.UndoObjects(); // still the state before the drag
        EXPECT_EQ(v.m.GetObjRect(0), (TIEVRect{0, 0, 10, 10}));
    }
}

TEST(VectorUndo, OnlyUserRemovalsTakeAState) {
    View v(5);
    v.m.AddObjectOfKind(iekLINE, TIEVRect{0, 0, 3, 3}, 0);
    v.m.RemoveObject(1);
    EXPECT_EQ(v.m.ObjectsUndoCount(), 1);
    v.m.RemoveObject(1); // nothing left to remove: no state
    EXPECT_EQ(v.m.ObjectsUndoCount(), 1);
    v.m.RemoveAllObjects(); // emptying the view before drawing it anew
    EXPECT_EQ(v.m.ObjectsUndoCount(), 1);
    EXPECT_EQ(v.m.ObjectCount(), 0);
    v.m.UndoObjects();
    ASSERT_EQ(v.m.ObjectCount(), 2);
    EXPECT_EQ(v.m.ObjKind(1), iekLINE);
    EXPECT_EQ(v.m.MyObjKind(0), myiekImgObj);
}

TEST(VectorUndo, StatesAreKeptUpToTheLimitAndRestoredByAge) {
    struct Case {
        int limit;
        int drags;
        int expectedCount;
        int restore;      // n-th newest
        int expectedLeft; // left of the box afterwards
    };
    const Case cases[] = {
        {0, 2, 0, 0, 20}, // nothing kept: nothing restored
        {1, 2, 1, 0, 10},  {3, 2, 2, 1, 0}, {3, 5, 3, 2, 20}, {3, 5, 3, 3, 50}, // beyond the list: unchanged
        {2, 1, 1, -1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "limit " << c.limit << " drags " << c.drags << " restore " << c.restore);
        View v(c.limit);
        for (int i = 0; i < c.drags; ++i)
            Drag(v.m, v.box, 10);
        EXPECT_EQ(v.m.ObjectsUndoCount(), c.expectedCount);
        v.m.RestoreObjectsState(c.restore);
        EXPECT_EQ(v.m.ObjLeft(0), c.expectedLeft);
        EXPECT_EQ(v.m.ObjectsUndoCount(), c.expectedCount);
    }
}

TEST(VectorUndo, NothingIsSavedWithoutRoomOrAutomaticUndo) {
    View v(0);
    v.m.SaveObjectsState();
    EXPECT_EQ(v.m.ObjectsUndoCount(), 0);
    EXPECT_EQ(v.saved, 0);

    View off(3);
    off.m.SetObjAutoUndo(false);
    Drag(off.m, off.box, 4);
    off.m.RemoveObject(off.box);
    EXPECT_EQ(off.m.ObjectsUndoCount(), 0);
    off.m.UndoObjects(); // an empty list changes nothing
    EXPECT_EQ(off.m.ObjectCount(), 0);
}

TEST(VectorUndo, SharedModeHandsTheStateToTheView) {
    View v(3);
    v.m.SetObjUndoMode(ieumShared);
    std::vector<QByteArray> states;
    QObject::connect(&v.m, &TImageEnVectModel::sharedUndoStateTaken,
                     [&states](const QByteArray& s) { states.push_back(s); });
    const QByteArray before = v.m.ObjectsToStream();
    Click(v.m);
    EXPECT_TRUE(states.empty());
    Drag(v.m, v.box, 3);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], before);
    EXPECT_EQ(v.m.ObjectsUndoCount(), 0);
    v.m.RemoveObject(v.box);
    EXPECT_EQ(states.size(), 2u);
}

TEST(VectorUndo, ADragNotifiesAtItsStartAndItsEnd) {
    View v(1);
    Drag(v.m, v.box, 1);
    EXPECT_EQ(v.changed, 2);
    EXPECT_TRUE(v.m.ObjectsChanged());
    Click(v.m);
    EXPECT_FALSE(v.m.ObjectsChanged()); // cleared at the press
    EXPECT_EQ(v.changed, 2);

    // Reading a stream touches neither the list nor a snapshot taken at a press.
    const QByteArray stream = v.m.ObjectsToStream();
    v.m.TakeAutoUndoState();
    const int count = v.m.ObjectsUndoCount();
    ASSERT_TRUE(v.m.ReadObjectsFromBytes(stream, false));
    EXPECT_EQ(v.m.ObjectsUndoCount(), count);
}
