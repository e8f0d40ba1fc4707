// The existing-image dialog.
#include "quillanorentry/mask/widgets/imagealreadyexists.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The buttons are children of the image view, not of the layout, so they lie over the image;
// resizeEvent places them.
TImageAlreadyExists::TImageAlreadyExists(QWidget* parent)
    : QDialog(parent), ImageEnView1(new imageview::ImageView(this)),
      IncrementImageButton(new QPushButton(QStringLiteral("Increment Image Number"), ImageEnView1)),
      ReplaceImageButton(new QPushButton(QStringLiteral("Replace Image"), ImageEnView1)),
      CancelButton(new QPushButton(QStringLiteral("Cancel"), ImageEnView1)) {
    setObjectName(QStringLiteral("TImageAlreadyExists"));
    setWindowTitle(QStringLiteral("Image already Exists?"));
    // English in every language: left to right also when the interface runs right to left.
    setLayoutDirection(Qt::LeftToRight);
    setModal(true);
    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    ImageEnView1->setMouseInteract({});
    IncrementImageButton->setObjectName(QStringLiteral("IncrementImageButton"));
    ReplaceImageButton->setObjectName(QStringLiteral("ReplaceImageButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageEnView1);
    connect(IncrementImageButton, &QPushButton::clicked, this,
            [this] { choose(ExistingImageAnswer::Increment); });
    connect(ReplaceImageButton, &QPushButton::clicked, this,
            [this] { choose(ExistingImageAnswer::Replace); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { choose(ExistingImageAnswer::Cancel); });
    resize(640, 480);
}

// The answer starts as Cancel, so closing the dialog any other way than by a button returns
// Cancel.
ExistingImageAnswer TImageAlreadyExists::AskImageAlreadyExists(const QString& caption,
                                                               const QString& existingImage) {
    answer_ = ExistingImageAnswer::Cancel;
    // The question is no wait: the arrow while it is open.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    setWindowTitle(caption);
    // Blanked first, so an image that fails to load leaves an empty view. It is fitted only when
    // it loads.
    ImageEnView1->blank();
    if (ImageEnView1->loadFromFile(existingImage)) ImageEnView1->fit();
    exec();
    QApplication::restoreOverrideCursor();
    return answer_;
}

// Accepting ends exec in AskImageAlreadyExists, which then returns this answer.
void TImageAlreadyExists::choose(ExistingImageAnswer answer) {
    answer_ = answer;
    accept();
}

void TImageAlreadyExists::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The buttons stand on the image, along its bottom edge.
    const int margin = 12, gap = 8;
    // Example: a view 480 px high gives y = 468. The buttons sit side by side with their bottoms
    // at 468, starting 12 px from the left with 8 px between them.
    int x = margin;
    const int y = ImageEnView1->height() - margin;
    for (QPushButton* b : {IncrementImageButton, ReplaceImageButton, CancelButton}) {
        b->adjustSize();
        b->move(x, y - b->height());
        x += b->width() + gap;
    }
    // A loaded image is fitted again to the new size.
    if (!ImageEnView1->image().isNull()) ImageEnView1->fit();
}

#include "moc_imagealreadyexists.cpp" // moc's code for imagealreadyexists.h, compiled with this file
