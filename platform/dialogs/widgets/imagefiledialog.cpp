// Image file dialogs with a preview.
#include "platform/dialogs/widgets/imagefiledialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QVBoxLayout>

#include "platform/imaging/imageio.h"

namespace dialogs {

ImageFileDialog::ImageFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter)
    : QFileDialog(parent, caption, folder, filter) {
    // The desktop's dialog takes no widget of ours.
    setOption(QFileDialog::DontUseNativeDialog);
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("ImagePreview"));
    picture_ = new QLabel(pane);
    picture_->setObjectName(QStringLiteral("PreviewPicture"));
    picture_->setFixedSize(kPreviewSide, kPreviewSide);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setFrameShape(QFrame::StyledPanel);
    caption_ = new QLabel(pane);
    caption_->setObjectName(QStringLiteral("PreviewText"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(6, 0, 0, 0);
    column->addWidget(picture_);
    column->addWidget(caption_);
    column->addStretch(1);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    else
        layout()->addWidget(pane);
    // Room for the file list with its columns beside the preview, within a 1280 x 800 screen; Qt's
    // own size left the list narrower than the preview.
    resize(sizeHint().expandedTo(QSize(860, 480)));
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { showPreview(path); });
    // A file selected without becoming the current one (the name proposed, a selection made in code)
    // is shown too.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel())
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            const QStringList chosen = selectedFiles();
            if (!chosen.isEmpty() && QFileInfo(chosen.first()).isFile()) showPreview(chosen.first());
        });
}

QString ImageFileDialog::previewText() const {
    return caption_->text();
}

QImage ImageFileDialog::previewOf(const QString& path, QSize box, QSize* fullSize) {
    if (fullSize) *fullSize = QSize();
    // The program's own decoders for the formats it reads, so that the preview shows what the file
    // opens as; brought down while it is read where the format can, so that a large scan costs little.
    // A pipe or device under the name is refused, never waited on.
    imaging::ReadOptions options;
    options.reduceTo = box;
    options.otherFormats = true;
    QImage image;
    imaging::IOParams params;
    if (!imaging::readImageFile(path, image, params, options) || image.isNull()) return {};
    if (fullSize) *fullSize = QSize(params.width, params.height);
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ImageFileDialog::showPreview(const QString& path) {
    QSize full;
    shown_ = previewOf(path, QSize(kPreviewSide, kPreviewSide), &full);
    if (shown_.isNull()) {
        picture_->clear();
        caption_->clear();
        return;
    }
    picture_->setPixmap(QPixmap::fromImage(shown_));
    caption_->setText(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height()));
}

QStringList openImageFiles(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter, bool several) {
    ImageFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString saveImageFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                      const QString& defaultSuffix) {
    ImageFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
    if (!QFileInfo(proposed).isDir()) dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

} // namespace dialogs

#include "moc_imagefiledialog.cpp" // moc's code for imagefiledialog.h, compiled with this file
