// The image analyzer's tray icon.
#include "quillanorentry/analyzer/widgets/mainformia.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

namespace analyzer::widgets {

void TMainFormIA::buildTrayIcon() {
    // Without a window icon the style's computer icon is used, so the tray never gets an empty
    // icon.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    trayIcon = new QSystemTrayIcon(icon, this);
    trayIcon->setToolTip(QStringLiteral("QuillanorEntry"));
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a single click (Trigger) brings up the main form, and only when hooks were given;
        // other activations are ignored.
        if (reason == QSystemTrayIcon::Trigger && env_.hooks) guarded([this] { env_.hooks->ShowMainForm(); });
    });
    // The icon object always exists but is only shown where the system has a tray.
    if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon->show();
}

} // namespace analyzer::widgets
