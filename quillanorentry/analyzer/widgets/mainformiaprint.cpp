// The image analyzer's printing: the page shown, without objects, fitted and centred.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <QPainter>
#include <QPrinter>

#include "quillanorentry/analyzer/printlayout.h"

namespace analyzer::widgets {

QImage TMainFormIA::mergedImage() const {
    return ImageEnVect1->layers().merged(ImageEnVect1->background());
}

void TMainFormIA::PrintSpeedButton1Click() {
    if (ImageEnVect1->image().isNull()) return;
    // The page goes to the system's printer, as the button has always printed: no dialog between.
    std::unique_ptr<QPrinter> printer = env_.prompts->defaultPrinter();
    if (!printer) {
        showError(QStringLiteral("No printer is set up: the page cannot be printed. Set up a printer in the "
                                 "system's printer settings and press Print again."));
        return;
    }
    const QImage page = mergedImage();
    printer->setFullPage(true);
    QPainter painter;
    if (!painter.begin(printer.get())) {
        showError(QStringLiteral("The printer could not be started."));
        return;
    }
    const QRect area = painter.viewport();
    QRect target = fitCentred(page.size(), area.size());
    target.translate(area.topLeft());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, page);
    if (!painter.end()) showError(QStringLiteral("The page could not be printed."));
}

} // namespace analyzer::widgets
