// Qt's file and print dialogs for the analyzer window.
#include "quillanorentry/analyzer/widgets/analyzerprompts.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/dialogs/widgets/imagefiledialog.h"

namespace analyzer::widgets {

namespace {
const QString kImageFilter = QStringLiteral(
    "Portable Network Graphics (PNG) (*.png);;Images (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp)");
}

// The scale's dialogs show the image selected.
QString QtAnalyzerPrompts::saveImageFile(QWidget* parent, const QString& caption, const QString& proposed) {
    return dialogs::saveImageFile(parent, caption, proposed, kImageFilter, QStringLiteral("png"));
}

QString QtAnalyzerPrompts::openImageFile(QWidget* parent, const QString& caption, const QString& folder) {
    dialogs::ImageFileDialog dialog(parent, caption, folder, kImageFilter);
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
