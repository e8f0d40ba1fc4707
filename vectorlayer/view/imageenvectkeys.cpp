// The vector view's keys: Escape ends a polyline or a text edit, F2 edits the selected text.
#include "vectorlayer/view/imageenvect.h"

#include <QKeyEvent>

void TImageEnVect::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && drawing_ == iekPOLYLINE) {
        finishPolyline();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && editing_ >= 0) {
        StopTextEdit();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F2 && model_.SelectedCount() > 0) {
        const int h = model_.SelObjects(0);
        if (model_.ObjKind(h) == iekTEXT || model_.ObjKind(h) == iekMEMO) {
            StartTextEdit(h);
            event->accept();
            return;
        }
    }
    ImageView::keyPressEvent(event);
}
