// The About box: its make-up, the version line and the clickable addresses.
#include "quillanorentry/app/aboutbox.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/version.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/programicon.h"
#include "quillanorentry/app/shellservices.h"

namespace {
const QString kAboutTable = QStringLiteral("aboutbox");
}

const QUrl TAboutBox::kMakerUrl = QUrl(QStringLiteral("https://www.ombrix-ltd.example/"));
const QUrl TAboutBox::kContactUrl = QUrl(QStringLiteral("mailto:info@ombrix-ltd.example"));

// Joins the parts with nothing added but the fixed " Build:" text: prefix P, version V and build B
// give "PV Build:B", so any space between prefix and version has to come from the prefix.
QString AboutVersionText(const QString& prefix, const QString& version, const QString& build) {
    return prefix + version + QStringLiteral(" Build:") + build;
}

TAboutBox::TAboutBox(i18n::Dispatcher& languages, ShellServices& shell, QWidget* parent)
    : QDialog(parent), shell_(shell) {
    setObjectName(QStringLiteral("TAboutBox"));
    setModal(true);

    Panel1_ = new QFrame(this);
    Panel1_->setObjectName(QStringLiteral("Panel1"));
    Panel1_->setFrameShape(QFrame::StyledPanel);
    // Mouse tracking lets the panel receive move events with no button held, which the event
    // filter uses to turn both link labels back to blue once the pointer is off a link.
    Panel1_->setMouseTracking(true);
    Panel1_->installEventFilter(this);

    auto* icon = new QLabel(Panel1_);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setPixmap(ProgramIcon().pixmap(64, 64));
    auto* product = new QLabel(Panel1_);
    product->setObjectName(QStringLiteral("ProductName"));
    product->setWordWrap(true);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    Version_ = new QLabel(Panel1_);
    Version_->setObjectName(QStringLiteral("Version"));
    URLlbl_ = new QLabel(Panel1_);
    URLlbl_->setObjectName(QStringLiteral("URLlbl"));
    Label2_ = new QLabel(Panel1_);
    Label2_->setObjectName(QStringLiteral("Label2"));
    // Both address labels start blue and are watched by eventFilter, which turns the hovered one
    // red and opens its address on a left-button release.
    for (QLabel* link : {URLlbl_, Label2_}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setMouseTracking(true);
        link->installEventFilter(this);
        setLinkColour(link, Qt::blue);
    }
    auto* memo = new QPlainTextEdit(Panel1_);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->addWidget(product);
    names->addWidget(Version_);
    top->addLayout(names, 1);
    auto* panelLayout = new QVBoxLayout(Panel1_);
    panelLayout->addLayout(top);
    panelLayout->addWidget(URLlbl_);
    panelLayout->addWidget(Label2_);
    panelLayout->addWidget(memo, 1);

    auto* ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1_, 1);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    resize(460, 340);

    // The window is registered with the aboutbox table before that table's IDS_0 text is read for
    // the version line, and InitVersionInfo runs before VersionStr and BuildStr are read.
    languages.addWindow(this, kAboutTable);
    InitVersionInfo();
    Version_->setText(
        AboutVersionText(languages.text(kAboutTable, QStringLiteral("IDS_0")), VersionStr, BuildStr));
}

// Sets the WindowText role, which QLabel paints its text with, in this label's own palette only,
// so the other widgets keep their colours.
void TAboutBox::setLinkColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1_ && event->type() == QEvent::MouseMove) {
        setLinkColour(URLlbl_, Qt::blue);
        setLinkColour(Label2_, Qt::blue);
    } else if (watched == URLlbl_ || watched == Label2_) {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::MouseMove) {
            setLinkColour(label, Qt::red);
            return true; // the panel below would turn it blue again
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The label released on picks the address: URLlbl_ opens kMakerUrl, Label2_ the mailto
            // contact, both through the shell services.
            shell_.openUrl(label == URLlbl_ ? kMakerUrl : kContactUrl);
            return true;
        }
    }
    // Returning the base result lets the panel's and the labels' own handling run for every event
    // not consumed above.
    return QDialog::eventFilter(watched, event);
}

#include "moc_aboutbox.cpp" // moc's code for aboutbox.h, compiled with this file
