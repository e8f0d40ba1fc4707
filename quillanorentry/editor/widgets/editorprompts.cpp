// The editor's questions asked with Qt's dialogs.
#include "quillanorentry/editor/widgets/editorprompts.h"

#include <QFileDialog>
#include <QInputDialog>

namespace editor {

QString QtEditorPrompts::saveFileName(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter, const QString& defaultSuffix) {
    QFileDialog dlg(parent, caption, start, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty()) dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

QStringList QtEditorPrompts::openFileNames(QWidget* parent, const QString& caption, const QString& startDir,
                                           const QString& filter, bool several) {
    if (several) return QFileDialog::getOpenFileNames(parent, caption, startDir, filter);
    const QString one = QFileDialog::getOpenFileName(parent, caption, startDir, filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

bool QtEditorPrompts::askText(QWidget* parent, const QString& caption, const QString& label, QString& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &ok);
    if (ok) text = answer;
    return ok;
}

QString QtEditorPrompts::existingFolder(QWidget* parent, const QString& caption, const QString& startDir) {
    return QFileDialog::getExistingDirectory(parent, caption, startDir);
}

} // namespace editor
