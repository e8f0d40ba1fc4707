// The image editor's dialogs: resize/resample, black and white, merge, zoom properties, hidden text,
// histogram, colour select and the properties dialog shared with the browser.
#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <array>
#include <vector>

#include "platform/imaging/histogram.h"
#include "quillanorentry/editor/fftfilter.h"
#include "platform/imaging/imageio.h"

namespace editor {

// "Resize/resample": width and height kept in proportion while "Aspect ratio" is ticked.
class TfResize : public QDialog {
    Q_OBJECT
public:
    explicit TfResize(QWidget* parent = nullptr);
    // Fills the fields with the image's size (the activation of the dialog).
    void start(int width, int height);
    int W0 = 0;
    int H0 = 0;
    QLineEdit* widthEdit = nullptr;
    QLineEdit* heightEdit = nullptr;
    QCheckBox* aspectBox = nullptr;
    QComboBox* filterList = nullptr;

private:
    bool updating_ = false;
};

// "Convert to Black/White".
class TfConvBW : public QDialog {
    Q_OBJECT
public:
    explicit TfConvBW(QWidget* parent = nullptr);
    QRadioButton* thresholdRadio = nullptr;
    QRadioButton* orderedRadio = nullptr;
    QGroupBox* thresholdGroup = nullptr;
    QLabel* thresholdLabel = nullptr;
    QLineEdit* thresholdEdit = nullptr;
    QPushButton* autoButton = nullptr;

private:
    void refresh();
};

// "Merge...": the source image among the open windows and the share of the active one.
class TfMergeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfMergeDialog(QWidget* parent = nullptr);
    // Fills the list with the file names of the windows' captions (the activation).
    void start(const QStringList& captions);
    // The active image's share in percent (100 − slider position).
    int activeShare() const { return 100 - slider->value(); }
    QListWidget* sourceList = nullptr;
    QGroupBox* mergeGroup = nullptr;
    QSlider* slider = nullptr;
};

// "Zoom properties": the view's zoom filter and delayed filtering.
class TfZProp : public QDialog {
    Q_OBJECT
public:
    explicit TfZProp(QWidget* parent = nullptr);
    QComboBox* filterList = nullptr;
    QCheckBox* delayedBox = nullptr;
};

// "Hidden text": reads and writes the bytes hidden in an image's low bits.
class TPaintShopUnit1Form1 : public QDialog {
    Q_OBJECT
public:
    explicit TPaintShopUnit1Form1(QWidget* parent = nullptr);
    // The activation: the text emptied and the capacity of the image shown.
    void start(const QImage& image);
    // The text the image hides, shown in the field.
    void readFrom(const QImage& image);
    // The field's lines (ended by CR LF) hidden in the image; false when they do not fit.
    bool writeTo(QImage& image) const;
    QPlainTextEdit* textEdit = nullptr;
    QLabel* spaceLabel = nullptr;
    QPushButton* readButton = nullptr;
    QPushButton* writeButton = nullptr;
};

// "Histogram": the image's histogram as bars or lines for a channel.
class TfHistogram : public QDialog {
    Q_OBJECT
public:
    explicit TfHistogram(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    imaging::HistogramChannel channel() const { return channel_; }
    bool lines() const { return lines_; }
    QComboBox* channelList = nullptr;
    QComboBox* styleList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* box_ = nullptr;
    QImage image_;
    imaging::HistogramChannel channel_ = imaging::HistogramChannel::Gray;
    bool lines_ = false;
};

// "Color select": RGB and HSV fields kept in step with one colour.
class TfColorSel : public QDialog {
    Q_OBJECT
public:
    explicit TfColorSel(QWidget* parent = nullptr);
    QColor color() const { return colour_; }
    void setColor(const QColor& colour);
    QSpinBox *r = nullptr, *g = nullptr, *b = nullptr, *h = nullptr, *s = nullptr, *v = nullptr;
    QLabel* sample = nullptr;

private:
    void showColour();
    void fromRgb();
    void fromHsv(bool hueOnly);
    QColor colour_ = Qt::white;
    bool updating_ = false;
};

// "Properties": the file properties of an image and its preview; filled by the caller.
class TPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesDlg(QWidget* parent = nullptr);
    // Empties the labels, then fills them from the parameters (ShowPropertyIOParams).
    void ShowPropertyIOParams(const imaging::IOParams* params);
    void setPreview(const QImage& image);
    QLabel *txtFilename, *txtSize, *txtColors, *txtmem, *txtFileType, *txtDPI, *txtDPIY, *txtColorMapCount;
    QLabel* preview = nullptr;
};

// The FFT page's spectrum: the log magnitudes of the image's frequencies with the marked areas over
// them; a drag marks one more area.
class SpectrumView : public QWidget {
    Q_OBJECT
public:
    explicit SpectrumView(QWidget* parent = nullptr);
    // The spectrum of the image (null for none); the marks are kept.
    void setImage(const QImage& image);
    QSize imageSize() const { return imageSize_; }
    const std::vector<FrequencyArea>& areas() const { return areas_; }
    void clearAreas();
    // Marks the area between two points of the widget.
    void markArea(QPointF from, QPointF to);

signals:
    void areasChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage spectrum_;
    QSize imageSize_;
    std::vector<FrequencyArea> areas_;
    QPointF dragStart_, dragNow_;
    bool dragging_ = false;
};

// "Color Adjust": pages of colour adjustments with a preview; result() applies the current page's
// settings to an image.
class TfColorAdjust : public QDialog {
    Q_OBJECT
public:
    explicit TfColorAdjust(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    QImage result(const QImage& image) const;
    QTabWidget* pages = nullptr;
    // Per page, the sliders in page order (Contrast: contrast, brightness; HSV and HSL: hue, saturation,
    // value or lightness; RGB: red, green, blue; Gamma Correction: gamma × 10; Sharpen: strength; none
    // on Equalization and FFT).
    std::vector<std::vector<QSlider*>> sliders;
    // The FFT page: the spectrum with its marked areas, whether the marked frequencies are removed or
    // kept, and the button that drops the marks.
    SpectrumView* spectrum = nullptr;
    QRadioButton* fftRemove = nullptr;
    QRadioButton* fftKeep = nullptr;
    QPushButton* fftReset = nullptr;
    // The page's index by its caption (-1 for none).
    int pageIndex(const QString& caption) const;

private:
    void updatePreview();
    QLabel* preview_ = nullptr;
    QImage thumb_;
    QImage fftWork_; // the image at most kFftWorkSide a side, on which the spectrum and preview are made
};

// "Effects": pages of effects with a preview; result() applies the current page's settings.
class TfEffects : public QDialog {
    Q_OBJECT
public:
    explicit TfEffects(QWidget* parent = nullptr);
    void setImage(const QImage& image, QRgb background);
    QImage result(const QImage& image) const;
    QTabWidget* pages = nullptr;
    std::array<QSpinBox*, 9> kernel{};
    QSpinBox* divisor = nullptr;
    QSpinBox* bias = nullptr;
    QSpinBox* lensRadius = nullptr;
    QSpinBox* lensRefraction = nullptr; // tenths
    QSpinBox* waveAmplitude = nullptr;
    QSpinBox* waveLength = nullptr;
    QCheckBox* waveHorizontal = nullptr;
    QComboBox* morphKind = nullptr; // "Dilate", "Erode"
    QSpinBox* morphRadius = nullptr;
    QSpinBox* rotateAngle = nullptr;
    QSpinBox* resizePercent = nullptr;
    QSpinBox* bumpAzimuth = nullptr;
    QSpinBox* bumpElevation = nullptr;
    QSpinBox* bumpDepth = nullptr;
    QSpinBox* bumpMix = nullptr;
    int pageIndex(const QString& caption) const;

private:
    void updatePreview();
    QLabel* preview_ = nullptr;
    QImage thumb_;
    QRgb background_ = qRgb(255, 255, 255);
};

// The twelve resample filter names, in the order of the library's filters.
QStringList resampleFilterNames();

} // namespace editor
