// In-place editing of text and multi-line text objects: opening, keys, ending, events, auto size, undo.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include "tests/vectorlayer/view/view_test_util.h"

using namespace vecttest;

namespace {

// Adds a black text object, by default over {10,10,60,24}, and returns its handle.
int AddText(TImageEnVect& v, const QByteArray& text, TIEVRect r = {10, 10, 60, 24}) {
    const int h = v.model().AddObjectOfKind(iekTEXT, r, 0x000000);
    v.model().SetObjText(h, text);
    return h;
}

// Sends the press, release, double click and release that a real double click produces, in that
// order, to the viewport.
void DoubleClick(TImageEnVect& v, QPoint at) {
    Send(v, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(v, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Send(v, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Send(v, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Counts of the editing events and the change notification.
struct Spies {
    // The spies count from their construction on, so a Spies made after an object is added misses
    // that object's own signals.
    explicit Spies(TImageEnVect& v)
        : activate(&v, &TImageEnVect::activateTextEdit), edit(&v, &TImageEnVect::textEdit),
          deactivate(&v, &TImageEnVect::deactivateTextEdit), changed(&v, &TImageEnVect::vectorialChanged) {}
    QSignalSpy activate, edit, deactivate, changed;
};

} // namespace

// Run at two zooms to check that the editor's geometry follows the view's scale while the written
// text does not depend on it.
TEST(VectTextEdit, NewTextOpensEditorAndEnterWritesTheTypedTextBack) {
    for (double zoom : {100.0, 200.0}) {
        auto v = MakeView(100, 80, zoom);
        // An empty template text makes the new object start blank, so the typed text is the whole
        // result.
        v->model().SetObjText(IEV_TEMPLATE, "");
        v->SetMouseInteractVt(miPutText);
        Spies s(*v);
        Drag(*v, At(*v, 10, 12), At(*v, 60, 30));
        ASSERT_TRUE(v->IsTextEditing());
        const int h = v->TextEditingObject();
        EXPECT_EQ(v->model().ObjKind(h), iekTEXT);
        EXPECT_TRUE(v->TextEditor()->isVisible());
        // The editor lies exactly over the object as the view shows it.
        EXPECT_EQ(v->TextEditor()->geometry().topLeft(), At(*v, 10, 12)) << zoom;
        EXPECT_EQ(v->TextEditor()->width(), At(*v, 60, 30).x() - At(*v, 10, 12).x()) << zoom;
        // textEdit carries the edited object's handle and the editor widget.
        ASSERT_EQ(s.edit.count(), 1);
        EXPECT_EQ(s.edit.at(0).at(0).toInt(), h);
        EXPECT_EQ(s.edit.at(0).at(1).value<QWidget*>(), v->TextEditor());
        // Creating the object sends change notifications of its own, so only those after this
        // point are counted.
        const int changedAtCreation = s.changed.count();

        QTest::keyClicks(v->TextEditor(), "Pit 7");
        QTest::keyClick(v->TextEditor(), Qt::Key_Return);
        EXPECT_FALSE(v->IsTextEditing());
        EXPECT_FALSE(v->TextEditor()->isVisible());
        EXPECT_EQ(v->model().ObjText(h), QByteArray("Pit 7"));
        EXPECT_EQ(s.activate.count(), 1);
        EXPECT_EQ(s.deactivate.count(), 1);
        // Ending the edit and the Enter key each send the change notification.
        EXPECT_EQ(s.changed.count() - changedAtCreation, 2);
    }
}

// Every case starts editing "old", types "new", then ends the edit one way; only Esc goes back to
// "old".
TEST(VectTextEdit, EveryWayOfEndingKeepsTheTextExceptEscWhichRevertsTyping) {
    struct Case {
        const char* name;
        std::function<void(TImageEnVect&)> end;
        QByteArray expected;
    } cases[] = {
        {"enter", [](TImageEnVect& v) { QTest::keyClick(v.TextEditor(), Qt::Key_Enter); }, "oldnew"},
        {"esc", [](TImageEnVect& v) { QTest::keyClick(v.TextEditor(), Qt::Key_Escape); }, "old"},
        {"press in view", [](TImageEnVect& v) { Click(v, At(v, 90, 70)); }, "oldnew"},
        {"mode change", [](TImageEnVect& v) { v.SetMouseInteractVt(miPutBox); }, "oldnew"},
        {"view resized", [](TImageEnVect& v) { v.resize(300, 200); }, "oldnew"},
        {"stop", [](TImageEnVect& v) { v.StopTextEdit(); }, "oldnew"},
    };
    for (const Case& c : cases) {
        auto v = MakeView();
        v->SetMouseInteractVt(miObjectSelect);
        const int h = AddText(*v, "old");
        Spies s(*v);
        v->StartTextEdit(h);
        ASSERT_TRUE(v->IsTextEditing()) << c.name;
        QTest::keyClicks(v->TextEditor(), "new");
        c.end(*v);
        // Lets any queued handling of the ending run before the checks.
        QApplication::processEvents();
        EXPECT_FALSE(v->IsTextEditing()) << c.name;
        EXPECT_EQ(v->model().ObjText(h), c.expected) << c.name;
        EXPECT_EQ(s.deactivate.count(), 1) << c.name;
        EXPECT_GE(s.changed.count(), 1) << c.name;
    }
}

// Removing the object under edit must close the editor and send deactivateTextEdit exactly once.
TEST(VectTextEdit, RemovingTheEditedObjectClosesTheEditor) {
    auto v = MakeView();
    const int h = AddText(*v, "old");
    QSignalSpy deactivate(v.get(), &TImageEnVect::deactivateTextEdit);
    v->StartTextEdit(h);
    v->model().RemoveObject(h);
    EXPECT_FALSE(v->IsTextEditing());
    EXPECT_FALSE(v->TextEditor()->isVisible());
    EXPECT_EQ(deactivate.count(), 1);
    EXPECT_FALSE(v->model().IsLiveObject(h));
}

// Another box is selected first, so an opened editor must leave the edited object as the only
// selection; objectDblClick fires for every kind, but only editable text and memo objects open the
// editor.
TEST(VectTextEdit, DoubleClickOpensOnlyEditableTextsAndSelectsThemAlone) {
    struct Case {
        TIEVObjectKind kind;
        bool editable;
        bool opens;
    } cases[] = {
        {iekTEXT, true, true}, {iekTEXT, false, false}, {iekMEMO, true, true}, {iekBOX, true, false}};
    for (const Case& c : cases) {
        auto v = MakeView();
        v->SetMouseInteractVt(miObjectSelect);
        const int other = v->model().AddObjectOfKind(iekBOX, TIEVRect{70, 60, 90, 75}, 0x0000FF);
        v->model().SelectObj(other);
        const int h = v->model().AddObjectOfKind(c.kind, TIEVRect{10, 10, 60, 30}, 0x000000);
        v->model().SetObjBrushStyle(h, bsSolid);
        v->model().SetObjTextEditable(h, c.editable);
        QSignalSpy dbl(v.get(), &TImageEnVect::objectDblClick);
        DoubleClick(*v, At(*v, 20, 20));
        EXPECT_EQ(dbl.count(), 1) << c.kind;
        EXPECT_EQ(v->IsTextEditing(), c.opens) << c.kind << " editable " << c.editable;
        if (c.opens) {
            EXPECT_EQ(v->TextEditingObject(), h);
            EXPECT_EQ(v->model().SelectedCount(), 1);
            EXPECT_TRUE(v->model().IsObjSelected(h));
        } else {
            // TextEditingObject is -1 while nothing is being edited.
            EXPECT_EQ(v->TextEditingObject(), -1);
        }
    }
}

TEST(VectTextEdit, F2OpensTheEditorOnTheFirstSelectedText) {
    auto v = MakeView();
    const int box = v->model().AddObjectOfKind(iekBOX, TIEVRect{70, 60, 90, 75}, 0x0000FF);
    const int h = AddText(*v, "abc");
    v->model().SelectObj(box);
    // With only a box selected, F2 opens nothing.
    QTest::keyClick(v.get(), Qt::Key_F2);
    EXPECT_FALSE(v->IsTextEditing());
    v->model().DeselectAllObjs();
    // Selection order decides: the text is selected before the box, so F2 opens it, and the line
    // editor starts with its current text.
    v->model().SelectObj(h);
    v->model().SelectObj(box);
    QTest::keyClick(v.get(), Qt::Key_F2);
    EXPECT_EQ(v->TextEditingObject(), h);
    EXPECT_EQ(v->TextEditor()->text(), QString("abc"));
}

TEST(VectTextEdit, KeyHandlerMayChangeOrSwallowKeys) {
    auto v = MakeView();
    const int h = AddText(*v, "");
    std::vector<int> seen;
    // The handler gets the key before the editor; setting it to 0 swallows the key, and another
    // value is handled as that key. The recorded keys are the originals, so "axc" types "bc" and Q
    // ends the edit as Return would.
    v->OnTextKeyDown = [&](QWidget* sender, int& key, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, v->TextEditor());
        seen.push_back(key);
        if (key == Qt::Key_X) key = 0;
        if (key == Qt::Key_A) key = Qt::Key_B;
        if (key == Qt::Key_Q) key = Qt::Key_Return; // a changed key acts as that key
    };
    v->StartTextEdit(h);
    QTest::keyClicks(v->TextEditor(), "axc");
    EXPECT_EQ(v->TextEditor()->text(), QString("bc"));
    QTest::keyClick(v->TextEditor(), Qt::Key_Q);
    EXPECT_FALSE(v->IsTextEditing());
    EXPECT_EQ(v->model().ObjText(h), QByteArray("bc"));
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_A, Qt::Key_X, Qt::Key_C, Qt::Key_Q}));
}

TEST(VectTextEdit, AutoSizeGrowsWhileTypingAndFitsTheTextAtTheEnd) {
    for (double zoom : {100.0, 200.0}) {
        auto v = MakeView(200, 80, zoom);
        // The object starts only 4 pixels wide, so its width comes from the auto size alone.
        const int h = AddText(*v, "", TIEVRect{10, 10, 14, 30});
        v->model().SetObjTextAutoSize(h, true);
        v->StartTextEdit(h);
        QTest::keyClicks(v->TextEditor(), "Amphora");
        const QFontMetricsF fm(v->TextEditor()->font());
        const double tw = fm.horizontalAdvance(QString("Amphora"));
        const double f = zoom / 100.0;
        // While typing, the right edge is the left plus the text width and one 'M' width, divided
        // by the zoom factor and rounded: at zoom 200 a 60-pixel text with a 12-pixel 'M' gives 10
        // + 36.
        EXPECT_EQ(v->model().GetObjRect(h).right, 10 + int(std::lround((tw + fm.horizontalAdvance('M')) / f)))
            << zoom;
        v->StopTextEdit();
        // Stopping drops the 'M' margin, so the same example ends at 10 + 30; the bottom edge is
        // not touched by the auto size.
        EXPECT_EQ(v->model().GetObjRect(h).right, 10 + int(std::lround(tw / f))) << zoom;
        EXPECT_EQ(v->model().GetObjRect(h).bottom, 30);
    }
}

TEST(VectTextEdit, MemoHandsItsTextAndAttributesToTheEditorAndTakesThemBack) {
    auto v = MakeView();
    const int h = v->model().AddObjectOfKind(iekMEMO, TIEVRect{10, 10, 80, 60}, 0x000000);
    TImageEnVectModel::MemoContent content;
    content.text = "ab\ncd";
    // One index per character of "ab\ncd": 'a' uses attribute 0, 'b' and the newline attribute 1,
    // 'c' and 'd' attribute 2.
    content.charIndexes = std::vector<qint32>{0, 1, 1, 2, 2};
    TIEMemoAttribute a{};
    a[0] = 7;
    content.attributes = {a, a, a};
    // The third attribute differs from the other two in one field, so a mix-up of attributes would
    // show in the comparison.
    content.attributes[2][5] = 9;
    v->model().SetObjMemoContent(h, content);
    QSignalSpy moved(v.get(), &TImageEnVect::textEditCursorMoved);

    v->StartTextEdit(h);
    ASSERT_TRUE(v->MemoEditor()->isVisible());
    EXPECT_EQ(v->MemoEditor()->toPlainText(), QString("ab\ncd"));
    // The object gives its text up while the editor holds it.
    EXPECT_TRUE(v->model().ObjText(h).isEmpty());
    // Enter is an ordinary key here; typed characters take the attribute of the text they follow.
    QTest::keyClick(v->MemoEditor(), Qt::Key_Return);
    QTest::keyClicks(v->MemoEditor(), "e");
    EXPECT_GE(moved.count(), 1);
    EXPECT_TRUE(v->IsTextEditing());
    // Unlike in the text editor test, Esc here keeps what was typed in the memo.
    QTest::keyClick(v->MemoEditor(), Qt::Key_Escape);
    EXPECT_FALSE(v->IsTextEditing());

    const TImageEnVectModel::MemoContent back = v->model().ObjMemoContent(h);
    EXPECT_EQ(back.text, QByteArray("ab\ncd\ne"));
    ASSERT_TRUE(back.charIndexes.has_value());
    // The new newline and "e" follow 'd', so both take its attribute index 2; the attribute list
    // itself comes back unchanged.
    EXPECT_EQ(*back.charIndexes, (std::vector<qint32>{0, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(back.attributes, content.attributes);
    // The memo editor is cleared after the text goes back to the object.
    EXPECT_TRUE(v->MemoEditor()->toPlainText().isEmpty());
}

TEST(VectTextEdit, MemoWithoutAttributesComesBackWithout) {
    auto v = MakeView();
    const int h = v->model().AddObjectOfKind(iekMEMO, TIEVRect{10, 10, 80, 60}, 0x000000);
    v->model().SetObjText(h, "plain");
    v->StartTextEdit(h);
    QTest::keyClicks(v->MemoEditor(), "!");
    v->StopTextEdit();
    EXPECT_EQ(v->model().ObjText(h), QByteArray("plain!"));
    // A memo set by plain text has no character indexes, and editing does not add them.
    EXPECT_FALSE(v->model().ObjMemoContent(h).charIndexes.has_value());
}

// For both kinds: opening and stopping without typing adds no undo state, while typing and ending
// by a click elsewhere adds exactly one, which restores "one".
TEST(VectTextEdit, EachChangingEditIsOneUndoStateAndUnchangedEditsAddNone) {
    for (TIEVObjectKind kind : {iekTEXT, iekMEMO}) {
        auto v = MakeView();
        v->model().SetObjAutoUndo(true);
        v->SetMouseInteractVt(miObjectSelect);
        const int h = v->model().AddObjectOfKind(kind, TIEVRect{10, 10, 60, 30}, 0x000000);
        v->model().SetObjText(h, "one");
        // Text objects use the line editor and memos the multi-line editor, so the typing goes to
        // the one that is open.
        QWidget* editor = kind == iekTEXT ? static_cast<QWidget*>(v->TextEditor()) : v->MemoEditor();

        DoubleClick(*v, At(*v, 20, 20));
        ASSERT_TRUE(v->IsTextEditing()) << kind;
        v->StopTextEdit();
        EXPECT_EQ(v->model().ObjectsUndoCount(), 0) << kind;

        DoubleClick(*v, At(*v, 20, 20));
        QTest::keyClicks(editor, "+two");
        Click(*v, At(*v, 90, 70));
        EXPECT_EQ(v->model().ObjText(h), QByteArray("one+two")) << kind;
        ASSERT_EQ(v->model().ObjectsUndoCount(), 1) << kind;
        v->model().UndoObjects();
        EXPECT_EQ(v->model().ObjText(v->model().LiveHandles()[0]), QByteArray("one")) << kind;
    }
}

TEST(VectTextEdit, EditedTextShowsOnlyItsFrameAndEditedMemoNothing) {
    auto v = MakeView();
    const int text = AddText(*v, "WWWW", TIEVRect{10, 10, 60, 40});
    v->model().SetObjFontHeight(text, 24);
    const int memo = v->model().AddObjectOfKind(iekMEMO, TIEVRect{10, 50, 60, 75}, 0x000000);
    v->model().SetObjText(memo, "WWWW");
    v->model().SetObjMemoBorderColor(memo, 0x000000);
    v->model().SetObjFontHeight(memo, 20);
    // Counts dark pixels inside r, leaving out 2 pixels at the left and top and 1 at the right and
    // bottom so the frame is not counted; points go through At, so r is in bitmap coordinates.
    const auto darkInside = [&](const QImage& img, TIEVRect r) {
        int n = 0;
        for (int y = r.top + 2; y < r.bottom - 1; ++y)
            for (int x = r.left + 2; x < r.right - 1; ++x)
                if (qGray(img.pixel(At(*v, x, y))) < 128) ++n;
        return n;
    };
    const QImage before = Render(*v);
    ASSERT_GT(darkInside(before, TIEVRect{10, 10, 60, 40}), 0);
    ASSERT_GT(darkInside(before, TIEVRect{10, 50, 60, 75}), 0);
    v->StartTextEdit(text);
    const QImage editingText = Render(*v);
    EXPECT_EQ(darkInside(editingText, TIEVRect{10, 10, 60, 40}), 0);
    // At (10,25) lies the left edge of the text object's frame, which stays drawn while its text
    // is hidden.
    EXPECT_LT(qGray(editingText.pixel(At(*v, 10, 25))), 128); // the frame
    v->StartTextEdit(memo);
    const QImage editingMemo = Render(*v);
    EXPECT_GT(darkInside(editingMemo, TIEVRect{10, 10, 60, 40}), 0);
    EXPECT_EQ(darkInside(editingMemo, TIEVRect{10, 50, 60, 75}), 0);
    // The memo's left border at (10,60) must look like the background at (5,60), so nothing of the
    // edited memo is painted.
    EXPECT_EQ(qGray(editingMemo.pixel(At(*v, 10, 60))), qGray(editingMemo.pixel(At(*v, 5, 60))));
}
