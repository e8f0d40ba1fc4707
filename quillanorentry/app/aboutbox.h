// The About box (TAboutBox): program icon, name, version, description and the maker's addresses.
#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;
class QFrame;
class ShellServices;
namespace i18n {
class Dispatcher;
}

// "QuillanorEntry " (the box's IDS_0) + version + " Build:" + build.
QString AboutVersionText(const QString& prefix, const QString& version, const QString& build);

// The modal About box, created once at start. Its version line is set at creation. The
// dispatcher and the shell services outlive it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    static const QUrl kMakerUrl;
    static const QUrl kContactUrl; // a mailto address

    TAboutBox(i18n::Dispatcher& languages, ShellServices& shell, QWidget* parent = nullptr);

    QLabel* urlLabel() const { return URLlbl_; }
    QLabel* contactLabel() const { return Label2_; }
    QLabel* versionLabel() const { return Version_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLinkColour(QLabel* label, const QColor& colour);

    ShellServices& shell_;
    QFrame* Panel1_;
    QLabel* Version_;
    QLabel* URLlbl_;
    QLabel* Label2_;
};
