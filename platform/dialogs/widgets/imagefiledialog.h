// Image file dialogs with a preview: Qt's own file dialog with the selected image beside the list.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QSize>

class QLabel;

namespace dialogs {

// Qt's own (not the desktop's) file dialog, with a preview of the image under the selection and its
// size in pixels beside the file list; a file that is no image shows no picture. Open or save, as
// the caller sets the accept mode; the caller owns it (usually on the stack, shown with exec()).
class ImageFileDialog : public QFileDialog {
    Q_OBJECT
public:
    ImageFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

    // What the preview shows now: the picture (null for none) and the text below it.
    QImage previewImage() const { return shown_; }
    QString previewText() const;

    // The picture of an image file brought within box, aspect kept; its full size in fullSize. Null
    // when the file is no image that the program's decoders or Qt's image readers read.
    static QImage previewOf(const QString& path, QSize box, QSize* fullSize = nullptr);

    static constexpr int kPreviewSide = 200;

private:
    void showPreview(const QString& path);

    QLabel* picture_;
    QLabel* caption_;
    QImage shown_;
};

// The usual questions asked with it: the files chosen (several when allowed), or none when cancelled.
QStringList openImageFiles(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter, bool several);
// A name to save an image under: the dialog starts on proposed (a folder or a file); empty when
// cancelled. The default suffix is added to a name typed without one.
QString saveImageFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter,
                      const QString& defaultSuffix);

} // namespace dialogs
