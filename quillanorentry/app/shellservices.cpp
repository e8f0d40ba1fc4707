// The desktop services of the program: Qt's file dialog and the desktop's "open".
#include "quillanorentry/app/shellservices.h"

#include <memory>

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include "platform/dialogs/widgets/imagefiledialog.h"

namespace {

class ProgramsOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
        return !model || OfferedAsProgram(model->fileInfo(model->index(row, 0, parent)));
    }
};

} // namespace

bool OfferedAsProgram(const QFileInfo& entry) {
    return entry.isDir() || (entry.isFile() && entry.isExecutable());
}

QString DesktopShellServices::chooseFile(const FileChoice& choice) {
    std::unique_ptr<QFileDialog> made =
        choice.imagePreview
            ? std::make_unique<dialogs::ImageFileDialog>(parent_, choice.title, choice.folder, choice.filter)
            : std::make_unique<QFileDialog>(parent_, choice.title, choice.folder, choice.filter);
    QFileDialog& dialog = *made;
    if (choice.programsOnly) {
        // A proxy model works in Qt's own dialog only.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setProxyModel(new ProgramsOnly(&dialog));
    }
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
