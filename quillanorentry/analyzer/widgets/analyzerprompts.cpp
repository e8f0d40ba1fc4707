// Qt's file and print dialogs for the analyzer window.
#include "quillanorentry/analyzer/widgets/analyzerprompts.h"

#include <QFileDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/dialogs/widgets/imagefiledialog.h"

namespace analyzer::widgets {

namespace {
// Qt splits filters at ";;"; the PNG filter comes first, so it is the one the dialogs offer first.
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
    // ExistingFile lets only one existing file be chosen; a cancel or an empty selection returns
    // an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString QtAnalyzerPrompts::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    // Qt's dialog returns an empty string when it is cancelled.
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

std::unique_ptr<QPrinter> QtAnalyzerPrompts::defaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the caller gets nullptr and must check for it; otherwise the
    // printer is set up for that device at high resolution.
    if (info.isNull()) return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

} // namespace analyzer::widgets
