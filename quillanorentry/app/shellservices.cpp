// The desktop services of the program: Qt's file dialog and the desktop's "open".
#include "quillanorentry/app/shellservices.h"

#include <QDesktopServices>
#include <QFileDialog>

QString DesktopShellServices::chooseFile(const FileChoice& choice) {
    QFileDialog dialog(parent_, choice.title, choice.folder, choice.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(choice.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

bool DesktopShellServices::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopShellServices::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
