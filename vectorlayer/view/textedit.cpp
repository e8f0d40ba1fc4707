// In-place editing of text and multi-line text objects over the vector view.
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

#include "vectorlayer/memoattribute.h"
#include "vectorlayer/view/imageenvect.h"

namespace {

// The character format property that carries a character's attribute index through the editor,
// so that the attribute records come back exactly as they went in.
constexpr int kAttributeIndex = QTextFormat::UserProperty + 1;

// Takes the low byte as red, the next as green and the third as blue, and ignores the top byte;
// for example 0x00FF8000 gives red 0, green 128, blue 255.
QColor EditorColor(TColor c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Compares the text, the index list (including whether it is present at all) and the attribute
// records; StopTextEdit uses it to decide whether an edit needs an undo state.
bool SameMemo(const TImageEnVectModel::MemoContent& a, const TImageEnVectModel::MemoContent& b) {
    return a.text == b.text && a.charIndexes == b.charIndexes && a.attributes == b.attributes;
}

} // namespace

// Splits the Latin-1 text into runs of characters that share one attribute index and inserts each
// run with a format that carries that index; for text "abcd" with indexes 1,1,2,2 it inserts the
// two runs "ab" and "cd".
void TImageEnVect::loadMemoEditor(const TImageEnVectModel::MemoContent& content, double zoom) {
    QTextDocument* doc = memoEdit_->document();
    doc->clear();
    QTextCursor cursor(doc);
    const QString text = QString::fromLatin1(content.text);
    qsizetype i = 0;
    while (i < text.size()) {
        // Positions past the end of the index list, or any position when there is no list, count
        // as index 0.
        const auto indexAt = [&](qsizetype k) {
            return content.charIndexes && k < qsizetype(content.charIndexes->size())
                       ? (*content.charIndexes)[size_t(k)]
                       : 0;
        };
        qsizetype j = i + 1;
        while (j < text.size() && indexAt(j) == indexAt(i))
            ++j;
        QTextCharFormat format;
        // Without an index list the runs get no index property, so memoEditorContent leaves the
        // list unset again unless memoBefore_ had one.
        if (content.charIndexes) {
            const int index = indexAt(i);
            format.setProperty(kAttributeIndex, index);
            // The run shows in its own font and colours while it is edited.
            if (index >= 0 && size_t(index) < content.attributes.size()) {
                const iev::MemoCharAttribute a = iev::DecodeMemoAttribute(content.attributes[size_t(index)]);
                format.setFont(iev::MemoAttributeFont(a, zoom));
                format.setForeground(EditorColor(a.color));
                // A clear back style sets no background, so the editor's base colour shows behind
                // the run.
                if (a.backStyle != bsClear) format.setBackground(EditorColor(a.backColor));
            }
        }
        cursor.insertText(text.mid(i, j - i), format);
        i = j;
    }
    memoEdit_->moveCursor(QTextCursor::End);
}

// Rebuilds the content by walking blocks and their fragments, adding one index per byte of Latin-1
// text, so the text and the index list stay the same length.
TImageEnVectModel::MemoContent TImageEnVect::memoEditorContent() const {
    TImageEnVectModel::MemoContent c;
    std::vector<qint32> indexes;
    // A memo that came in with an index list keeps one even when no fragment carries the property.
    bool anyIndex = memoBefore_.charIndexes.has_value();
    const auto indexOf = [&](const QTextCharFormat& f) {
        // Text in a format without the property, such as a format newly set in the editor, is
        // stored with index 0.
        if (!f.hasProperty(kAttributeIndex)) return 0;
        anyIndex = true;
        return f.intProperty(kAttributeIndex);
    };
    const QTextDocument* doc = memoEdit_->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QByteArray part = fragment.text().toLatin1();
            c.text += part;
            indexes.insert(indexes.end(), size_t(part.size()), indexOf(fragment.charFormat()));
        }
        if (block.next().isValid()) {
            // A line break keeps the format it was typed with, which the next line starts with.
            c.text += '\n';
            indexes.push_back(indexOf(block.next().charFormat()));
        }
    }
    if (anyIndex) c.charIndexes = std::move(indexes);
    // The indexes refer to the attribute records as they were when editing started, which are
    // passed back unchanged.
    c.attributes = memoBefore_.attributes;
    return c;
}

void TImageEnVect::StartTextEdit(int hobj) {
    if (editing_ >= 0) StopTextEdit();
    const TIEVObjectKind kind = model_.ObjKind(hobj);
    // A dead object, one that is neither text nor memo, or one whose text is not editable leaves
    // no edit running.
    if (!model_.IsLiveObject(hobj) || (kind != iekTEXT && kind != iekMEMO) || !model_.ObjTextEditable(hobj)) {
        editing_ = -1;
        return;
    }
    editing_ = hobj;
    // textEditorChanged returns at once while this is set, so loading the text does not resize the
    // object.
    loadingEditor_ = true;
    if (kind == iekTEXT) {
        textBefore_ = model_.ObjText(hobj);
        placeTextEditor();
        lineEdit_->setText(QString::fromLatin1(textBefore_));
        lineEdit_->show();
        lineEdit_->setFocus();
        loadingEditor_ = false;
        emit activateTextEdit();
        emit textEdit(hobj, lineEdit_);
    } else {
        memoBefore_ = model_.ObjMemoContent(hobj);
        // The object gives its text up while the editor holds it.
        model_.SetObjMemoContent(hobj, {});
        // The editor is placed before it is loaded, so the document's default font is set before
        // the runs with their own fonts are inserted.
        placeTextEditor();
        loadMemoEditor(memoBefore_, layerFactor(model_.ObjLayer(hobj)));
        memoEdit_->show();
        memoEdit_->setFocus();
        loadingEditor_ = false;
        emit activateTextEdit();
        emit textEdit(hobj, memoEdit_);
    }
    viewport()->update();
}

void TImageEnVect::StopTextEdit() {
    if (editing_ < 0) return;
    const int h = editing_;
    editing_ = -1; // hiding the editor moves the focus, which must not start this again
    if (!model_.IsLiveObject(h)) {
        lineEdit_->hide();
        memoEdit_->hide();
        memoEdit_->clear();
        emit deactivateTextEdit();
        return;
    }
    // The rectangle and layer are read before any change, so auto-sizing keeps the original left
    // and top.
    const TIEVRect r = model_.GetObjRect(h);
    const int layer = model_.ObjLayer(h);
    if (model_.ObjKind(h) == iekTEXT) {
        const QByteArray text = lineEdit_->text().toLatin1();
        // The undo state is taken before SetObjText, so it holds the old text, and only when the
        // text really changed.
        if (text != textBefore_ && model_.ObjAutoUndo()) model_.TakeAutoUndoState();
        model_.SetObjText(h, text);
        if (model_.ObjTextAutoSize(h) && !destroying_) {
            // The text width in view pixels is divided by the layer factor to get image units; a
            // width of 200 at factor 2 sets right to left plus 100.
            const double tw = QFontMetricsF(lineEdit_->font()).horizontalAdvance(lineEdit_->text());
            model_.SetObjRect(
                h, TIEVRect{r.left, r.top, r.left + int(std::lround(tw / layerFactor(layer))), r.bottom});
        }
        lineEdit_->hide();
    } else {
        const TImageEnVectModel::MemoContent content = memoEditorContent();
        // The model holds empty content at this point, so memoBefore_ is put back before the undo
        // state is taken.
        if (!SameMemo(content, memoBefore_) && model_.ObjAutoUndo()) {
            // The undo state must hold the text as it was before this edit.
            model_.SetObjMemoContent(h, memoBefore_);
            model_.TakeAutoUndoState();
        }
        if (model_.ObjTextAutoSize(h) && !destroying_) {
            // The document height is rounded up and scaled to image units; 57.3 becomes 58, and at
            // factor 2 the bottom is top plus 29.
            const double height = std::ceil(memoEdit_->document()->size().height());
            model_.SetObjRect(
                h, TIEVRect{r.left, r.top, r.right, r.top + int(std::lround(height / layerFactor(layer)))});
        }
        // The new content is set after the undo state and the rectangle.
        model_.SetObjMemoContent(h, content);
        memoEdit_->hide();
        memoEdit_->clear();
    }
    emit deactivateTextEdit();
    if (!destroying_) setFocus();
    model_.NotifyChanged();
    if (!destroying_) viewport()->update();
}

// Lays the editor over the object as the view now shows it (after scrolling and zooming too).
void TImageEnVect::placeTextEditor() {
    // Called again after scrolling or zooming, so each property is set only when it differs from
    // the editor's current value.
    if (editing_ < 0 || !model_.IsLiveObject(editing_)) return;
    const int h = editing_;
    const TIEVObject& o = *model_.GetObjRecord(h);
    const Target t;
    const QPoint a = toView(o.layer, QPointF(o.rect.left, o.rect.top), t);
    const QPoint b = toView(o.layer, QPointF(o.rect.right, o.rect.bottom), t);
    const double zoom = layerFactor(o.layer);
    // Without a solid brush the editor takes the view's background colour.
    const QColor fill = o.brushStyle == bsSolid ? EditorColor(o.brushColor) : QColor(background());
    if (o.kind == iekTEXT) {
        const QRect geometry(a, QSize(b.x() - a.x(), b.y() - a.y()));
        if (lineEdit_->geometry() != geometry) lineEdit_->setGeometry(geometry);
        const QFont font = objectFont(h, zoom, geometry.height());
        if (lineEdit_->font() != font) lineEdit_->setFont(font);
        QPalette pal = lineEdit_->palette();
        pal.setColor(QPalette::Text, EditorColor(o.penColor));
        pal.setColor(QPalette::Base, fill);
        if (pal != lineEdit_->palette()) lineEdit_->setPalette(pal);
        return;
    }
    // The memo box counts both corners as inside, so it is one pixel wider and taller than the
    // text box.
    const QRect geometry(a, QSize(b.x() - a.x() + 1, b.y() - a.y() + 1));
    if (memoEdit_->geometry() != geometry) memoEdit_->setGeometry(geometry);
    const QFont font = objectFont(h, zoom, 0);
    if (memoEdit_->document()->defaultFont() != font) memoEdit_->document()->setDefaultFont(font);
    QPalette pal = memoEdit_->palette();
    pal.setColor(QPalette::Text, EditorColor(o.penColor));
    // Without a solid brush the view's painting shows through.
    pal.setColor(QPalette::Base, o.brushStyle == bsSolid ? fill : QColor(Qt::transparent));
    if (pal != memoEdit_->palette()) memoEdit_->setPalette(pal);
    // A negative margin is treated as 0; a margin of 4 at layer factor 1.5 gives 6 view pixels.
    const double margin = std::max(0.0, o.memoMarginLeft);
    memoEdit_->document()->setDocumentMargin(margin * zoom);
    // Any alignment other than right, centre or justify falls back to left.
    const Qt::Alignment align = o.textAlign == iejRight     ? Qt::AlignRight
                                : o.textAlign == iejCenter  ? Qt::AlignHCenter
                                : o.textAlign == iejJustify ? Qt::AlignJustify
                                                            : Qt::AlignLeft;
    QTextOption option = memoEdit_->document()->defaultTextOption();
    if (option.alignment() != align) {
        option.setAlignment(align);
        memoEdit_->document()->setDefaultTextOption(option);
    }
}

// Only an auto-sized text object reacts; the line edit grows to the text width, and the object
// gets that width plus the advance of one 'M', in image units.
void TImageEnVect::textEditorChanged() {
    if (loadingEditor_ || editing_ < 0 || model_.ObjKind(editing_) != iekTEXT) return;
    if (!model_.ObjTextAutoSize(editing_)) return;
    const QFontMetricsF fm(lineEdit_->font());
    const double tw = fm.horizontalAdvance(lineEdit_->text());
    lineEdit_->resize(int(std::ceil(tw)), lineEdit_->height());
    const TIEVRect r = model_.GetObjRect(editing_);
    const double zoom = layerFactor(model_.ObjLayer(editing_));
    // With a text width of 90, an 'M' of 10 and a layer factor of 2, the right edge becomes left
    // plus 50.
    model_.SetObjRect(
        editing_,
        TIEVRect{r.left, r.top,
                 r.left + int(std::lround((tw + fm.horizontalAdvance(QLatin1Char('M'))) / zoom)), r.bottom});
    viewport()->update();
}

// A key typed into an editor; true when it was swallowed.
bool TImageEnVect::editorKey(QWidget* editor, QKeyEvent* event) {
    int key = event->key();
    // The callback may change the key; setting it to 0 swallows the key press.
    if (OnTextKeyDown) OnTextKeyDown(editor, key, event->modifiers());
    if (key == 0) return true;
    // Enter finishes only the one-line editor; in the memo it still starts a new line.
    if (editor == lineEdit_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        StopTextEdit();
        model_.NotifyChanged();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Escape undoes the last change in the one-line editor before the text is stored; in the
        // memo the edits are kept.
        if (editor == lineEdit_) lineEdit_->undo();
        StopTextEdit();
        return true;
    }
    // A key changed by the callback is sent as a new key press; its text follows the Shift state,
    // and keys outside 0x20 to 0xFFFF get no text.
    if (key != event->key()) {
        QString text;
        if (key >= 0x20 && key < 0x10000) {
            const QChar c{char16_t(key)};
            text = event->modifiers() & Qt::ShiftModifier ? QString(c.toUpper()) : QString(c.toLower());
        }
        QKeyEvent changed(QEvent::KeyPress, key, event->modifiers(), text);
        // While set, eventFilter lets the new event reach the editor instead of passing it to
        // editorKey again.
        forwardingKey_ = true;
        QApplication::sendEvent(editor, &changed);
        forwardingKey_ = false;
        return true;
    }
    // False lets the editor handle the key itself.
    return false;
}

bool TImageEnVect::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses to the two editors during an edit are intercepted; all other events go to
    // the base class.
    if ((watched == lineEdit_ || watched == memoEdit_) && event->type() == QEvent::KeyPress &&
        editing_ >= 0 && !forwardingKey_)
        return editorKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
    return ImageView::eventFilter(watched, event);
}

void TImageEnVect::focusInEvent(QFocusEvent* event) {
    ImageView::focusInEvent(event);
    if (editing_ < 0) return;
    // Focus that reaches the view during an edit is passed on to the visible editor, the memo
    // first if it accepts focus.
    if (memoEdit_->isVisible() && memoEdit_->focusPolicy() != Qt::NoFocus)
        memoEdit_->setFocus();
    else if (lineEdit_->isVisible())
        lineEdit_->setFocus();
}

void TImageEnVect::focusOutEvent(QFocusEvent* event) {
    ImageView::focusOutEvent(event);
    // Repaints the viewport whenever the view loses focus.
    viewport()->update();
}
