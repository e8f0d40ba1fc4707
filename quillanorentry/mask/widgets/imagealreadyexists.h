// The existing-image dialog (TImageAlreadyExists): the image already at the target, and the choice.
#pragma once

#include <QDialog>
#include <QPushButton>

#include "platform/imageview/imageview.h"
#include "quillanorentry/mask/mask.h"

// "Image already Exists?": shows the image that lies at the target and asks whether to number up,
// replace it or cancel. Created once with the mask window, which owns it.
class TImageAlreadyExists : public QDialog, public ExistingImageDialog {
    Q_OBJECT
public:
    explicit TImageAlreadyExists(QWidget* parent = nullptr);

    // Shows the dialog modally over the image at existingImage with the caption given; closed
    // without a button, it answers Cancel.
    ExistingImageAnswer AskImageAlreadyExists(const QString& caption, const QString& existingImage) override;
    ExistingImageAnswer answer() const { return answer_; }

    imageview::ImageView* ImageEnView1;
    QPushButton* IncrementImageButton;
    QPushButton* ReplaceImageButton;
    QPushButton* CancelButton;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose(ExistingImageAnswer answer);
    ExistingImageAnswer answer_ = ExistingImageAnswer::Cancel;
};
