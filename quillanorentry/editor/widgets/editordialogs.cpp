// The image editor's dialogs.
#include "quillanorentry/editor/widgets/editordialogs.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/imaging/hiddentext.h"
#include "quillanorentry/editor/coloradjust.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/effects.h"
#include "platform/imaging/resample.h"
#include "platform/imaging/rotate.h"

namespace editor {

QStringList resampleFilterNames() {
    return {"None",     "Triangle", "Hermite", "Bell",       "BSpline",  "Lanczos3",
            "Mitchell", "Nearest",  "Linear",  "FastLinear", "Bilinear", "Bicubic"};
}

static QDialogButtonBox* okCancel(QDialog* dlg, const QString& okText = QStringLiteral("OK")) {
    auto* buttons = new QDialogButtonBox(dlg);
    buttons->addButton(okText, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

TfResize::TfResize(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Resize/resample"));
    auto* form = new QFormLayout(this);
    widthEdit = new QLineEdit(QStringLiteral("0"), this);
    heightEdit = new QLineEdit(QStringLiteral("0"), this);
    aspectBox = new QCheckBox(QStringLiteral("Aspect ratio"), this);
    aspectBox->setChecked(true);
    filterList = new QComboBox(this);
    filterList->addItems(resampleFilterNames());
    form->addRow(QStringLiteral("Width (pixels)"), widthEdit);
    form->addRow(QStringLiteral("Height (pixels)"), heightEdit);
    form->addRow(aspectBox);
    form->addRow(QStringLiteral("Filter"), filterList);
    form->addRow(okCancel(this));
    connect(widthEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (updating_ || !aspectBox->isChecked()) return;
        updating_ = true;
        heightEdit->setText(QString::number(proportionalSide(fieldNumber(t), W0, H0)));
        updating_ = false;
    });
    connect(heightEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (updating_ || !aspectBox->isChecked()) return;
        updating_ = true;
        widthEdit->setText(QString::number(proportionalSide(fieldNumber(t), H0, W0)));
        updating_ = false;
    });
}

void TfResize::start(int width, int height) {
    W0 = width;
    H0 = height;
    updating_ = true;
    widthEdit->setText(QString::number(width));
    heightEdit->setText(QString::number(height));
    updating_ = false;
    filterList->setCurrentIndex(0);
    widthEdit->setFocus();
}

TfConvBW::TfConvBW(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Convert to Black/White"));
    auto* layout = new QVBoxLayout(this);
    auto* dither = new QGroupBox(QStringLiteral(" Dithering "), this);
    auto* dl = new QVBoxLayout(dither);
    thresholdRadio = new QRadioButton(QStringLiteral("Threshold"), dither);
    orderedRadio = new QRadioButton(QStringLiteral("Ordered"), dither);
    thresholdRadio->setChecked(true);
    dl->addWidget(thresholdRadio);
    dl->addWidget(orderedRadio);
    thresholdGroup = new QGroupBox(QStringLiteral(" Threshold parameters "), this);
    auto* tl = new QHBoxLayout(thresholdGroup);
    thresholdLabel = new QLabel(QStringLiteral("Threshold value"), thresholdGroup);
    thresholdEdit = new QLineEdit(thresholdGroup);
    autoButton = new QPushButton(QStringLiteral("Auto"), thresholdGroup);
    autoButton->setCheckable(true);
    tl->addWidget(thresholdLabel);
    tl->addWidget(thresholdEdit);
    tl->addWidget(autoButton);
    layout->addWidget(dither);
    layout->addWidget(thresholdGroup);
    layout->addWidget(okCancel(this));
    connect(thresholdRadio, &QRadioButton::toggled, this, [this] { refresh(); });
    connect(autoButton, &QPushButton::toggled, this, [this] { refresh(); });
    refresh();
}

void TfConvBW::refresh() {
    thresholdGroup->setEnabled(thresholdRadio->isChecked());
    thresholdEdit->setEnabled(!autoButton->isChecked());
    thresholdLabel->setEnabled(!autoButton->isChecked());
}

TfMergeDialog::TfMergeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Merge..."));
    auto* layout = new QVBoxLayout(this);
    auto* source = new QGroupBox(QStringLiteral(" Source image "), this);
    sourceList = new QListWidget(source);
    (new QVBoxLayout(source))->addWidget(sourceList);
    mergeGroup = new QGroupBox(QStringLiteral(" Merge 50% "), this);
    slider = new QSlider(Qt::Horizontal, mergeGroup);
    slider->setRange(0, 100);
    slider->setValue(50);
    slider->setTickInterval(5);
    slider->setTickPosition(QSlider::TicksBelow);
    (new QVBoxLayout(mergeGroup))->addWidget(slider);
    layout->addWidget(source);
    layout->addWidget(mergeGroup);
    layout->addWidget(okCancel(this, QStringLiteral("Merge")));
    connect(slider, &QSlider::valueChanged, this,
            [this](int p) { mergeGroup->setTitle(mergeGroupCaption(p)); });
}

void TfMergeDialog::start(const QStringList& captions) {
    sourceList->clear();
    for (const QString& c : captions) {
        const qsizetype cut = std::max(c.lastIndexOf('/'), c.lastIndexOf('\\'));
        sourceList->addItem(c.mid(cut + 1));
    }
}

TfZProp::TfZProp(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Zoom properties"));
    auto* form = new QFormLayout(this);
    filterList = new QComboBox(this);
    filterList->addItems(resampleFilterNames());
    delayedBox = new QCheckBox(QStringLiteral("Delayed filtering"), this);
    form->addRow(QStringLiteral("Zoom filter"), filterList);
    form->addRow(delayedBox);
    form->addRow(okCancel(this));
}

TPaintShopUnit1Form1::TPaintShopUnit1Form1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hidden text"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    readButton = new QPushButton(QStringLiteral("Read"), this);
    writeButton = new QPushButton(QStringLiteral("Write"), this);
    row->addWidget(readButton);
    row->addWidget(writeButton);
    layout->addLayout(row);
    textEdit = new QPlainTextEdit(this);
    layout->addWidget(textEdit);
    auto* space = new QHBoxLayout;
    space->addWidget(new QLabel(QStringLiteral("Hidden text space:"), this));
    spaceLabel = new QLabel(QStringLiteral("--"), this);
    space->addWidget(spaceLabel);
    layout->addLayout(space);
    layout->addWidget(new QLabel(
        QStringLiteral("Note: if you save in Jpeg format or subsample colors hidden text will be lost."),
        this));
}

void TPaintShopUnit1Form1::start(const QImage& image) {
    textEdit->clear();
    spaceLabel->setText(QString::number(imaging::hiddenTextCapacity(image)));
}

void TPaintShopUnit1Form1::readFrom(const QImage& image) {
    textEdit->clear();
    textEdit->setPlainText(QString::fromLocal8Bit(imaging::readHiddenText(image)).replace("\r\n", "\n"));
}

bool TPaintShopUnit1Form1::writeTo(QImage& image) const {
    QByteArray data;
    for (const QString& line : textEdit->toPlainText().split('\n'))
        data += line.toLocal8Bit() + "\r\n";
    return imaging::writeHiddenText(image, data);
}

TfHistogram::TfHistogram(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Histogram"));
    auto* layout = new QVBoxLayout(this);
    box_ = new QWidget(this);
    box_->setMinimumSize(256, 150);
    box_->installEventFilter(this);
    layout->addWidget(box_);
    auto* form = new QFormLayout;
    channelList = new QComboBox(this);
    channelList->addItems({"RGB (Gray)", "Red", "Green", "Blue"});
    styleList = new QComboBox(this);
    styleList->addItems({"Bars", "Lines"});
    form->addRow(QStringLiteral("Channel:"), channelList);
    form->addRow(QStringLiteral("Style:"), styleList);
    layout->addLayout(form);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setDefault(true);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(channelList, &QComboBox::activated, this, [this](int i) {
        channel_ = static_cast<imaging::HistogramChannel>(std::clamp(i, 0, 3));
        box_->update();
    });
    connect(styleList, &QComboBox::activated, this, [this](int i) {
        lines_ = i == 1;
        box_->update();
    });
}

void TfHistogram::setImage(const QImage& image) {
    image_ = image;
    box_->update();
}

bool TfHistogram::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::Paint) {
        QPainter p(box_);
        p.fillRect(box_->rect(), QColor(192, 192, 192));
        if (image_.isNull()) return true;
        const auto counts = imaging::histogram(image_, channel_);
        const quint32 top = std::max<quint32>(1, *std::max_element(counts.begin(), counts.end()));
        const double w = box_->width() / 256.0;
        const int h = box_->height();
        QPointF last;
        for (int i = 0; i < 256; ++i) {
            const double y = h - static_cast<double>(counts[static_cast<size_t>(i)]) * h / top;
            const QPointF at(i * w, y);
            if (lines_) {
                if (i > 0) p.drawLine(last, at);
            } else {
                p.fillRect(QRectF(i * w, y, std::max(1.0, w), h - y), Qt::black);
            }
            last = at;
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TfColorSel::TfColorSel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Color select"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Color"), this));
    sample = new QLabel(this);
    sample->setMinimumSize(60, 30);
    sample->setAutoFillBackground(true);
    layout->addWidget(sample);
    auto spin = [this](int max) {
        auto* sb = new QSpinBox(this);
        sb->setRange(0, max);
        return sb;
    };
    auto* rgb = new QGroupBox(QStringLiteral(" RGB "), this);
    auto* rf = new QFormLayout(rgb);
    rf->addRow("R", r = spin(255));
    rf->addRow("G", g = spin(255));
    rf->addRow("B", b = spin(255));
    auto* hsv = new QGroupBox(QStringLiteral(" HSV "), this);
    auto* hf = new QFormLayout(hsv);
    hf->addRow("H", h = spin(359));
    hf->addRow("S", s = spin(99));
    hf->addRow("V", v = spin(99));
    layout->addWidget(rgb);
    layout->addWidget(hsv);
    layout->addWidget(okCancel(this));
    for (QSpinBox* sb : {r, g, b})
        connect(sb, &QSpinBox::valueChanged, this, [this] { fromRgb(); });
    connect(h, &QSpinBox::valueChanged, this, [this] { fromHsv(true); });
    for (QSpinBox* sb : {s, v})
        connect(sb, &QSpinBox::valueChanged, this, [this] { fromHsv(false); });
    showColour();
}

void TfColorSel::setColor(const QColor& colour) {
    colour_ = colour;
    showColour();
}

void TfColorSel::showColour() {
    updating_ = true;
    r->setValue(colour_.red());
    g->setValue(colour_.green());
    b->setValue(colour_.blue());
    h->setValue(std::max(0, colour_.hsvHue()));
    s->setValue(std::min(99, colour_.hsvSaturation() * 100 / 256));
    v->setValue(std::min(99, colour_.value() * 100 / 256));
    updating_ = false;
    QPalette pal = sample->palette();
    pal.setColor(QPalette::Window, colour_);
    sample->setPalette(pal);
}

void TfColorSel::fromRgb() {
    if (updating_) return;
    colour_ = QColor(r->value(), g->value(), b->value());
    showColour();
}

void TfColorSel::fromHsv(bool hueOnly) {
    if (updating_) return;
    const int sat = hueOnly ? colour_.hsvSaturation() : s->value() * 255 / 99;
    const int val = hueOnly ? colour_.value() : v->value() * 255 / 99;
    colour_ = QColor::fromHsv(h->value(), sat, val).toRgb();
    showColour();
}

TfColorAdjust::TfColorAdjust(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Color Adjust"));
    auto* layout = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    struct Setting {
        const char* name;
        int low, high, start;
    };
    const std::vector<std::pair<const char*, std::vector<Setting>>> table = {
        {"Contrast", {{"Contrast", -100, 100, 0}, {"Brightness", -255, 255, 0}}},
        {"HSV", {{"Hue", -180, 180, 0}, {"Saturation", -255, 255, 0}, {"Value", -255, 255, 0}}},
        {"HSL", {{"Hue", -180, 180, 0}, {"Saturation", -255, 255, 0}, {"Lightness", -255, 255, 0}}},
        {"RGB", {{"Red", -255, 255, 0}, {"Green", -255, 255, 0}, {"Blue", -255, 255, 0}}},
        {"Equalization", {}},
        {"Gamma Correction", {{"Gamma (x 10)", 1, 100, 10}}},
        {"Sharpen", {{"Strength", 0, 100, 50}}},
    };
    for (const auto& [page, settings] : table) {
        auto* w = new QWidget(pages);
        auto* form = new QFormLayout(w);
        std::vector<QSlider*> row;
        for (const Setting& st : settings) {
            auto* sl = new QSlider(Qt::Horizontal, w);
            sl->setRange(st.low, st.high);
            sl->setValue(st.start);
            form->addRow(QString::fromLatin1(st.name), sl);
            connect(sl, &QSlider::valueChanged, this, [this] { updatePreview(); });
            row.push_back(sl);
        }
        sliders.push_back(row);
        pages->addTab(w, QString::fromLatin1(page));
    }
    connect(pages, &QTabWidget::currentChanged, this, [this] { updatePreview(); });
    preview_ = new QLabel(this);
    preview_->setFixedSize(200, 200);
    preview_->setAlignment(Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(preview_);
    right->addWidget(okCancel(this));
    layout->addWidget(pages);
    layout->addLayout(right);
}

void TfColorAdjust::setImage(const QImage& image) {
    thumb_ = image.isNull() ? QImage() : image.scaled(preview_->size(), Qt::KeepAspectRatio);
    updatePreview();
}

QImage TfColorAdjust::result(const QImage& image) const {
    const int page = pages->currentIndex();
    const auto v = [this, page](size_t i) { return sliders[static_cast<size_t>(page)][i]->value(); };
    switch (page) {
    case 0:
        return adjustContrast(image, v(0), v(1));
    case 1:
        return adjustHsv(image, v(0), v(1), v(2));
    case 2:
        return adjustHsv(image, v(0), v(1), v(2), true);
    case 3:
        return adjustRgb(image, v(0), v(1), v(2));
    case 4:
        return equalize(image);
    case 5:
        return gammaCorrection(image, v(0) / 10.0);
    default:
        return sharpen(image, v(0));
    }
}

void TfColorAdjust::updatePreview() {
    preview_->setPixmap(thumb_.isNull() ? QPixmap() : QPixmap::fromImage(result(thumb_)));
}

TfEffects::TfEffects(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Effects"));
    auto* layout = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    auto spin = [this](QWidget* parent, int low, int high, int value) {
        auto* sb = new QSpinBox(parent);
        sb->setRange(low, high);
        sb->setValue(value);
        connect(sb, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
        return sb;
    };
    auto* user = new QWidget(pages);
    auto* grid = new QGridLayout(user);
    for (int i = 0; i < 9; ++i)
        grid->addWidget(kernel[static_cast<size_t>(i)] = spin(user, -99, 99, i == 4 ? 1 : 0), i / 3, i % 3);
    grid->addWidget(new QLabel(QStringLiteral("Divisor"), user), 3, 0);
    grid->addWidget(divisor = spin(user, 1, 999, 1), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bias"), user), 4, 0);
    grid->addWidget(bias = spin(user, -255, 255, 0), 4, 1);
    pages->addTab(user, QStringLiteral("User filter"));
    auto* lensPage = new QWidget(pages);
    auto* lf = new QFormLayout(lensPage);
    lf->addRow(QStringLiteral("Radius"), lensRadius = spin(lensPage, 1, 10000, 100));
    lf->addRow(QStringLiteral("Refraction (x 10)"), lensRefraction = spin(lensPage, 10, 50, 20));
    pages->addTab(lensPage, QStringLiteral("Lens"));
    auto* wavePage = new QWidget(pages);
    auto* wf = new QFormLayout(wavePage);
    wf->addRow(QStringLiteral("Amplitude"), waveAmplitude = spin(wavePage, 0, 100, 5));
    wf->addRow(QStringLiteral("Wavelength"), waveLength = spin(wavePage, 2, 1000, 40));
    waveHorizontal = new QCheckBox(QStringLiteral("Horizontal"), wavePage);
    waveHorizontal->setChecked(true);
    connect(waveHorizontal, &QCheckBox::toggled, this, [this] { updatePreview(); });
    wf->addRow(waveHorizontal);
    pages->addTab(wavePage, QStringLiteral("Wave"));
    auto* morphPage = new QWidget(pages);
    auto* mf = new QFormLayout(morphPage);
    morphKind = new QComboBox(morphPage);
    morphKind->addItems({"Dilate", "Erode"});
    connect(morphKind, &QComboBox::currentIndexChanged, this, [this] { updatePreview(); });
    mf->addRow(QStringLiteral("Filter"), morphKind);
    mf->addRow(QStringLiteral("Radius"), morphRadius = spin(morphPage, 1, 10, 1));
    pages->addTab(morphPage, QStringLiteral("Morph filters"));
    auto* rotatePage = new QWidget(pages);
    (new QFormLayout(rotatePage))
        ->addRow(QStringLiteral("Angle"), rotateAngle = spin(rotatePage, -180, 180, 0));
    pages->addTab(rotatePage, QStringLiteral("Rotate"));
    auto* resizePage = new QWidget(pages);
    (new QFormLayout(resizePage))
        ->addRow(QStringLiteral("Size (%)"), resizePercent = spin(resizePage, 1, 1000, 100));
    pages->addTab(resizePage, QStringLiteral("Resize"));
    connect(pages, &QTabWidget::currentChanged, this, [this] { updatePreview(); });
    preview_ = new QLabel(this);
    preview_->setFixedSize(200, 200);
    preview_->setAlignment(Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(preview_);
    right->addWidget(okCancel(this));
    layout->addWidget(pages);
    layout->addLayout(right);
}

void TfEffects::setImage(const QImage& image, QRgb background) {
    background_ = background;
    thumb_ = image.isNull() ? QImage() : image.scaled(preview_->size(), Qt::KeepAspectRatio);
    updatePreview();
}

QImage TfEffects::result(const QImage& image) const {
    switch (pages->currentIndex()) {
    case 0: {
        std::array<int, 9> k{};
        for (size_t i = 0; i < 9; ++i)
            k[i] = kernel[i]->value();
        return userFilter(image, k, divisor->value(), bias->value());
    }
    case 1:
        return lens(image, lensRadius->value(), lensRefraction->value() / 10.0);
    case 2:
        return wave(image, waveAmplitude->value(), waveLength->value(), waveHorizontal->isChecked());
    case 3:
        return morphFilter(image, morphKind->currentIndex() == 0, morphRadius->value());
    case 4:
        return rotateAngle->value() == 0 ? image : imaging::rotate(image, rotateAngle->value(), background_);
    default: {
        const int w = std::max(1, image.width() * resizePercent->value() / 100);
        const int h = std::max(1, image.height() * resizePercent->value() / 100);
        return imaging::resample(image, w, h, imaging::ResampleFilter::Bilinear);
    }
    }
}

void TfEffects::updatePreview() {
    preview_->setPixmap(thumb_.isNull() ? QPixmap() : QPixmap::fromImage(result(thumb_)));
}

TPropertiesDlg::TPropertiesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Properties"));
    auto* layout = new QHBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("File Properties"), this);
    auto* form = new QVBoxLayout(group);
    for (QLabel** l :
         {&txtFilename, &txtSize, &txtColors, &txtmem, &txtFileType, &txtDPI, &txtDPIY, &txtColorMapCount}) {
        *l = new QLabel(group);
        form->addWidget(*l);
    }
    preview = new QLabel(this);
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(preview);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    right->addWidget(ok);
    layout->addWidget(group);
    layout->addLayout(right);
}

void TPropertiesDlg::ShowPropertyIOParams(const imaging::IOParams* params) {
    const PropertyTexts t = propertyTexts(params, LastImage);
    txtFilename->setText(t.txtFilename);
    txtSize->setText(t.txtSize);
    txtColors->setText(t.txtColors);
    txtmem->setText(t.txtmem);
    txtFileType->setText(t.txtFileType);
    txtDPI->setText(t.txtDPI);
    txtDPIY->setText(t.txtDPIY);
    txtColorMapCount->setText(t.txtColorMapCount);
}

void TPropertiesDlg::setPreview(const QImage& image) {
    preview->setPixmap(image.isNull() ? QPixmap()
                                      : QPixmap::fromImage(image.scaled(preview->size(), Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation)));
}

} // namespace editor
