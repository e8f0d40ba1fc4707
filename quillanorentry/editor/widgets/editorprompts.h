// The file and text questions that the editor and the browser ask, behind one interface so that tests
// answer them; QtEditorPrompts asks them with Qt's dialogs.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace editor {

// The editor's questions. Not owned by the windows that ask them.
class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    // A file to write (the dialog asks before overwriting); empty on Cancel.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter, const QString& defaultSuffix) = 0;
    // Files to read; empty on Cancel.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& startDir,
                                      const QString& filter, bool several) = 0;
    // A line of text; false on Cancel.
    virtual bool askText(QWidget* parent, const QString& caption, const QString& label, QString& text) = 0;
    // An existing folder, starting in startDir; empty on Cancel (and where no folder can be asked for).
    virtual QString existingFolder(QWidget* parent, const QString& caption, const QString& startDir) {
        Q_UNUSED(parent);
        Q_UNUSED(caption);
        Q_UNUSED(startDir);
        return {};
    }
};

// The image files the editor offers.
inline const QString kImageSaveFilter = QStringLiteral(
    "JPEG Bitmap (JPG) (*.jpg);;CompuServe Bitmap (GIF) (*.gif);;TIFF Bitmap (TIF) (*.tif);;PaintBrush (PCX) "
    "(*.pcx);;Portable Network Graphics (PNG) (*.png);;Windows Bitmap (BMP) (*.bmp);;OS/2 Bitmap (BMP) "
    "(*.bmp)");
inline const QString kImageOpenFilter =
    QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.pcx *.jp2 *.j2k);;All files (*)");

class QtEditorPrompts : public EditorPrompts {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                         const QString& defaultSuffix) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& startDir,
                              const QString& filter, bool several) override;
    bool askText(QWidget* parent, const QString& caption, const QString& label, QString& text) override;
    QString existingFolder(QWidget* parent, const QString& caption, const QString& startDir) override;
};

} // namespace editor
