// The editor's questions asked with Qt's dialogs.
#include "quillanorentry/editor/widgets/editorprompts.h"

#include <QFileDialog>
#include <QInputDialog>

#include "platform/dialogs/widgets/imagefiledialog.h"

namespace editor {

// The editor's files are images: its open and save dialogs show the one selected.
QString QtEditorPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter, const QString& defaultSuffix) {
    // Both file questions hand their arguments unchanged to the platform's image file dialogs, so
    // the editor and the browser show the same image dialogs.
    return dialogs::saveImageFile(parent, caption, start, filter, defaultSuffix);
}

QStringList QtEditorPrompts::openFileNames(QWidget* parent, const QString& caption, const QString& startDir,
                                           const QString& filter, bool several) {
    return dialogs::openImageFiles(parent, caption, startDir, filter, several);
}

bool QtEditorPrompts::askText(QWidget* parent, const QString& caption, const QString& label, QString& text) {
    bool ok = false;
    // The current text is the dialog's preset, and it is overwritten only when the user confirms.
    // On Cancel the caller keeps its old value and gets false.
    const QString answer = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &ok);
    if (ok) text = answer;
    return ok;
}

QString QtEditorPrompts::existingFolder(QWidget* parent, const QString& caption, const QString& startDir) {
    // An empty string comes back on Cancel, which is what the interface promises for this
    // question.
    return QFileDialog::getExistingDirectory(parent, caption, startDir);
}

} // namespace editor
