// Qt's file and print dialogs for the analyzer window.
#include "quillanorentry/analyzer/widgets/analyzerprompts.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace analyzer::widgets {

namespace {
const QString kImageFilter =
    QStringLiteral("Portable Network Graphics (PNG) (*.png);;Images (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp)");
}

QString QtAnalyzerPrompts::saveImageFile(QWidget* parent, const QString& caption, const QString& proposed) {
    QFileDialog dialog(parent, caption, proposed, kImageFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtAnalyzerPrompts::openImageFile(QWidget* parent, const QString& caption, const QString& folder) {
    QFileDialog dialog(parent, caption, folder, kImageFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtAnalyzerPrompts::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

std::unique_ptr<QPrinter> QtAnalyzerPrompts::choosePrinter(QWidget* parent) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return printer;
}

} // namespace analyzer::widgets
