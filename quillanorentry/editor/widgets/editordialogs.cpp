// The image editor's dialogs.
#include "quillanorentry/editor/widgets/editordialogs.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/imaging/hiddentext.h"
#include "quillanorentry/editor/coloradjust.h"
#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/effects.h"
#include "platform/imaging/resample.h"
#include "platform/imaging/rotate.h"

namespace editor {

// The editor's dialogs are English in every language; they stay left to right also when the interface
// runs right to left, where a mirrored English dialog would read backwards.

QStringList resampleFilterNames() {
    return {"None",     "Triangle", "Hermite", "Bell",       "BSpline",  "Lanczos3",
            "Mitchell", "Nearest",  "Linear",  "FastLinear", "Bilinear", "Bicubic"};
}

// Builds the OK/Cancel row shared by the dialogs: the accept button is the default, so Enter
// accepts. The button box's accepted and rejected signals close the dialog through accept() or
// reject(). The Merge dialog passes its own accept text in place of "OK".
static QDialogButtonBox* okCancel(QDialog* dlg, const QString& okText = QStringLiteral("OK")) {
    auto* buttons = new QDialogButtonBox(dlg);
    buttons->addButton(okText, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

// The two size fields are tied together while "Aspect ratio" is checked. Editing one rewrites the
// other from the typed number and the size that start() stored in W0 and H0. Call start() before
// showing, or the tie works against the fields' initial 0 by 0.
TfResize::TfResize(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Resize/resample"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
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
    // textEdited is emitted only for typing, not for setText, so the rewritten height does not
    // call back into the width handler. updating_ also blocks both handlers while start() fills
    // the fields.
    connect(widthEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (updating_ || !aspectBox->isChecked()) return;
        updating_ = true;
        heightEdit->setText(QString::number(proportionalSide(fieldNumber(t), W0, H0)));
        updating_ = false;
    });
    connect(heightEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (updating_ || !aspectBox->isChecked()) return;
        updating_ = true;
        // Mirror of the width handler: the arguments are swapped, so the typed height is set
        // against H0 and the result goes to the width.
        widthEdit->setText(QString::number(proportionalSide(fieldNumber(t), H0, W0)));
        updating_ = false;
    });
}

// Resets the dialog for a new image: the original size is kept for the aspect tie and shown in
// both fields. The filter returns to index 0, "None". Width gets the focus.
void TfResize::start(int width, int height) {
    W0 = width;
    H0 = height;
    updating_ = true;
    widthEdit->setText(QString::number(width));
    heightEdit->setText(QString::number(height));
    updating_ = false;
    // Index 0 is the first entry of resampleFilterNames(), so this depends on that list's order.
    filterList->setCurrentIndex(0);
    widthEdit->setFocus();
}

// Black/white conversion choices: threshold or ordered dithering, and for threshold a fixed value
// or "Auto". refresh() keeps the enabled state of the controls in step with those choices.
TfConvBW::TfConvBW(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Convert to Black/White"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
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
    // The two radio buttons share a parent and are auto-exclusive. Checking "Ordered" unchecks
    // "Threshold", so this one toggled connection covers both buttons.
    connect(thresholdRadio, &QRadioButton::toggled, this, [this] { refresh(); });
    connect(autoButton, &QPushButton::toggled, this, [this] { refresh(); });
    // Sets the enabled states once for the starting choice, Threshold with Auto off, since no
    // toggle has fired yet.
    refresh();
}

// The whole threshold group is disabled unless threshold dithering is chosen; a disabled group
// also disables its children whatever the lines below set. Inside the group, the value field and
// its label are usable only while Auto is not pressed.
void TfConvBW::refresh() {
    thresholdGroup->setEnabled(thresholdRadio->isChecked());
    thresholdEdit->setEnabled(!autoButton->isChecked());
    thresholdLabel->setEnabled(!autoButton->isChecked());
}

// Merge dialog: a list of source images and a 0–100 slider for the mix, starting at 50. The group
// title follows the slider's value.
TfMergeDialog::TfMergeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Merge..."));
    setLayoutDirection(Qt::LeftToRight); // English in every language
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
    // setValue(50) runs before this connection, so no caption is computed at construction; the
    // literal " Merge 50% " title stands until the slider first moves.
    connect(slider, &QSlider::valueChanged, this,
            [this](int p) { mergeGroup->setTitle(mergeGroupCaption(p)); });
}

// Lists only the file name of each caption, cut after the last forward or back slash. For
// "C:\img/a\b.tif", '/' is at 6 and '\' at 8, so the item is "b.tif". With neither separator, both
// lastIndexOf calls give -1, so mid(0) keeps the whole caption.
void TfMergeDialog::start(const QStringList& captions) {
    sourceList->clear();
    for (const QString& c : captions) {
        const qsizetype cut = std::max(c.lastIndexOf('/'), c.lastIndexOf('\\'));
        sourceList->addItem(c.mid(cut + 1));
    }
}

// Zoom settings: a resample filter from the same list as the resize dialog, and a "Delayed
// filtering" switch. The dialog itself only shows them.
TfZProp::TfZProp(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Zoom properties"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
    auto* form = new QFormLayout(this);
    filterList = new QComboBox(this);
    filterList->addItems(resampleFilterNames());
    delayedBox = new QCheckBox(QStringLiteral("Delayed filtering"), this);
    form->addRow(QStringLiteral("Zoom filter"), filterList);
    form->addRow(delayedBox);
    form->addRow(okCancel(this));
}

// Hidden text dialog: Read and Write buttons above a plain text editor, and a label for the space
// available in the image.
TPaintShopUnit1Form1::TPaintShopUnit1Form1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hidden text"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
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

// Clears any earlier text and shows how much hidden text the image can hold, as
// imaging::hiddenTextCapacity reports it.
void TPaintShopUnit1Form1::start(const QImage& image) {
    textEdit->clear();
    spaceLabel->setText(QString::number(imaging::hiddenTextCapacity(image)));
}

void TPaintShopUnit1Form1::readFrom(const QImage& image) {
    textEdit->clear();
    // The stored bytes are decoded with the local 8-bit codec, and CR LF pairs become the editor's
    // LF line breaks. writeTo does the reverse.
    textEdit->setPlainText(QString::fromLocal8Bit(imaging::readHiddenText(image)).replace("\r\n", "\n"));
}

// Encodes the editor's text in the local 8-bit codec with a CR LF after every line, the last one
// included. "a\nb" becomes "a\r\nb\r\n", and empty text still writes one "\r\n". The result is
// whatever imaging::writeHiddenText returns, so false leaves the caller to report the failure.
bool TPaintShopUnit1Form1::writeTo(QImage& image) const {
    QByteArray data;
    for (const QString& line : textEdit->toPlainText().split('\n'))
        data += line.toLocal8Bit() + "\r\n";
    return imaging::writeHiddenText(image, data);
}

// Histogram dialog: a 256-wide box drawn through this dialog's event filter, plus channel and
// style choices. Each change only repaints the box; the histogram is computed at paint time.
TfHistogram::TfHistogram(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Histogram"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
    auto* layout = new QVBoxLayout(this);
    box_ = new QWidget(this);
    box_->setMinimumSize(256, 150);
    // box_ is a plain QWidget with no paint code of its own; the filter below draws it.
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
        // The channel combo's item position is cast straight to imaging::HistogramChannel, so its
        // items must stay in the enum's order. The clamp keeps the cast within 0–3.
        channel_ = static_cast<imaging::HistogramChannel>(std::clamp(i, 0, 3));
        box_->update();
    });
    connect(styleList, &QComboBox::activated, this, [this](int i) {
        // Only the second item, "Lines", draws a polyline; any other choice draws bars.
        lines_ = i == 1;
        box_->update();
    });
}

void TfHistogram::setImage(const QImage& image) {
    image_ = image;
    box_->update();
}

// Paints the box and returns true so the plain widget paints nothing over it. Without an image,
// only the gray background is drawn. The count scale is the largest count, at least 1, so an
// all-zero histogram does not divide by zero. Each of the 256 values gets a column width/256 wide,
// and the tallest count reaches the top. In a box 150 high with top 1000, a count of 500 gives y =
// 150 − 500·150/1000 = 75.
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
                // In lines style, each point joins the previous one; the first point only starts
                // the line.
                if (i > 0) p.drawLine(last, at);
            } else {
                // Bars run from y down to the bottom edge. They are at least one pixel wide, so
                // every value still shows in a box narrower than 256.
                p.fillRect(QRectF(i * w, y, std::max(1.0, w), h - y), Qt::black);
            }
            last = at;
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Colour picker with RGB spin boxes (0–255) and HSV spin boxes: hue 0–359, saturation and value on
// a 0–99 scale. colour_ is the single source; any edit rebuilds it and showColour() rewrites all
// six boxes and the sample swatch.
TfColorSel::TfColorSel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Color select"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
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
    // Changing R, G or B rebuilds the colour from the three RGB boxes. Hue has its own path: it
    // keeps the colour's exact saturation and value instead of the rounded 0–99 ones.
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

// updating_ is set while the boxes are filled, so the valueChanged signals fired here return early
// in fromRgb and fromHsv instead of recursing. hsvHue() is −1 for grays, shown as 0. Saturation
// and value go from 0–255 to 0–99 by ·100/256: 255 gives 99 and 128 gives 50. The min keeps the
// result at 99 or below.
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

// Rebuilds the colour from HSV. When only the hue changed, saturation and value come from colour_
// unrounded; otherwise the 0–99 boxes are scaled back by ·255/99. For example, 50 gives 128 and 99
// gives 255, so 128 → 50 → 128 round-trips. toRgb() stores the result in RGB form for the
// red()/green()/blue() reads in showColour.
void TfColorSel::fromHsv(bool hueOnly) {
    if (updating_) return;
    const int sat = hueOnly ? colour_.hsvSaturation() : s->value() * 255 / 99;
    const int val = hueOnly ? colour_.value() : v->value() * 255 / 99;
    colour_ = QColor::fromHsv(h->value(), sat, val).toRgb();
    showColour();
}

namespace {

// The spectrum and the FFT preview are made on a copy of at most this many pixels a side, so that
// marking stays quick on a whole page; the areas hold for the full image alike.
constexpr int kFftWorkSide = 512;
// Side of the square SpectrumView in pixels; its spectrum image is computed at this size.
constexpr int kSpectrumSide = 256;

// Finds a tab by its caption, returning −1 when no tab has it; the dialogs identify pages by
// caption rather than by position.
int tabIndex(const QTabWidget* pages, const QString& caption) {
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption) return i;
    return -1;
}

} // namespace

// A fixed 256×256 view of an image's spectrum, on which the user drags rectangles to mark
// frequency areas.
SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSpectrumSide, kSpectrumSide);
    setCursor(Qt::CrossCursor);
}

// The image's own size is kept so that marked points can be converted to frequencies of that
// image. The spectrum is computed once, at the view's size.
void SpectrumView::setImage(const QImage& image) {
    imageSize_ = image.size();
    spectrum_ = fftSpectrum(image, size());
    update();
}

// Emitting areasChanged lets the dialog redraw its preview without the marks.
void SpectrumView::clearAreas() {
    areas_.clear();
    update();
    emit areasChanged();
}

// Marks are ignored until an image has been set, since points cannot be converted to frequencies
// without its size. Both drag corners are stored as frequencies, not view pixels, and the list
// only grows until clearAreas().
void SpectrumView::markArea(QPointF from, QPointF to) {
    if (imageSize_.isEmpty()) return;
    const QPointF a = spectrumToFrequency(from, size(), imageSize_);
    const QPointF b = spectrumToFrequency(to, size(), imageSize_);
    areas_.push_back(FrequencyArea{a.x(), a.y(), b.x(), b.y()});
    update();
    emit areasChanged();
}

// The spectrum is drawn over black. Every stored area is then drawn back in view coordinates as a
// translucent red rectangle, together with its point mirror.
void SpectrumView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!spectrum_.isNull()) p.drawImage(0, 0, spectrum_);
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(QColor(255, 0, 0, 60));
    for (const FrequencyArea& a : areas_) {
        // Each area acts with its mirror through the middle; both are shown.
        for (int sign : {1, -1}) {
            const QPointF c0 = frequencyToSpectrum(QPointF(sign * a.u0, sign * a.v0), size(), imageSize_);
            const QPointF c1 = frequencyToSpectrum(QPointF(sign * a.u1, sign * a.v1), size(), imageSize_);
            p.drawRect(QRectF(c0, c1).normalized());
        }
    }
    // The rectangle being dragged is drawn as an outline only, to tell it apart from marked areas.
    if (dragging_) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(dragStart_, dragNow_).normalized());
    }
}

// Only the left button starts a drag; the start and the current point begin equal.
void SpectrumView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = dragNow_ = event->position();
}

void SpectrumView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    dragNow_ = event->position();
    update();
}

// A drag ends only with the left button's release, which stores the rectangle from the start point
// to the release point.
void SpectrumView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    dragging_ = false;
    markArea(dragStart_, event->position());
}

// Colour adjustment dialog: one tab per adjustment, built from the table below. There is a 200×200
// preview and OK/Cancel. setImage() supplies the image; result() applies the current tab's
// adjustment with its slider values to any image.
TfColorAdjust::TfColorAdjust(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Color Adjust"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
    auto* layout = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    // Every page's name whole: the dialog is as wide as its tabs.
    pages->setElideMode(Qt::ElideNone);
    pages->setUsesScrollButtons(false);
    struct Setting {
        const char* name;
        int low, high, start;
    };
    // Each page's sliders as (label, low, high, start). A setting's position in its page's list is
    // the index result() reads through v(i). Equalization and FFT have no sliders. Gamma is kept
    // as tenths, so the start value 10 means 1.0.
    const std::vector<std::pair<const char*, std::vector<Setting>>> table = {
        {"Contrast", {{"Contrast", -100, 100, 0}, {"Brightness", -255, 255, 0}}},
        {"HSV", {{"Hue", -180, 180, 0}, {"Saturation", -255, 255, 0}, {"Value", -255, 255, 0}}},
        {"HSL", {{"Hue", -180, 180, 0}, {"Saturation", -255, 255, 0}, {"Lightness", -255, 255, 0}}},
        {"RGB", {{"Red", -255, 255, 0}, {"Green", -255, 255, 0}, {"Blue", -255, 255, 0}}},
        {"Equalization", {}},
        {"FFT", {}},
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
        // The FFT page also gets the spectrum view, a remove/keep choice and a Reset button that
        // clears the marked areas.
        if (QString::fromLatin1(page) == u"FFT") {
            spectrum = new SpectrumView(w);
            form->addRow(new QLabel(QStringLiteral("Drag over the spectrum to mark frequencies:"), w));
            form->addRow(spectrum);
            fftRemove = new QRadioButton(QStringLiteral("Remove the marked frequencies"), w);
            fftKeep = new QRadioButton(QStringLiteral("Keep only the marked frequencies"), w);
            fftRemove->setChecked(true);
            fftReset = new QPushButton(QStringLiteral("Reset"), w);
            form->addRow(fftRemove);
            form->addRow(fftKeep);
            form->addRow(fftReset);
            connect(spectrum, &SpectrumView::areasChanged, this, [this] { updatePreview(); });
            // Remove and Keep are exclusive, so toggled here fires for a change either way.
            connect(fftRemove, &QRadioButton::toggled, this, [this] { updatePreview(); });
            connect(fftReset, &QPushButton::clicked, spectrum, &SpectrumView::clearAreas);
        }
        // One slider row is pushed per page, empty ones too, in the same order as addTab. That
        // keeps sliders[i] matching tab i, which result() depends on.
        sliders.push_back(row);
        pages->addTab(w, QString::fromLatin1(page));
    }
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        // The spectrum is made when its page is first looked at.
        if (pages->currentIndex() == pageIndex(QStringLiteral("FFT")) &&
            spectrum->imageSize() != fftWork_.size())
            spectrum->setImage(fftWork_);
        // Every tab change refreshes the preview for the newly shown adjustment. The FFT spectrum
        // is built only when that page is opened with an image of a new size.
        updatePreview();
    });
    preview_ = new QLabel(this);
    preview_->setFixedSize(200, 200);
    preview_->setAlignment(Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(preview_);
    right->addWidget(okCancel(this));
    layout->addWidget(pages);
    layout->addLayout(right);
}

int TfColorAdjust::pageIndex(const QString& caption) const {
    return tabIndex(pages, caption);
}

// Keeps two copies: one scaled to the preview size for most pages, and one at most 512 on its
// longer side for the FFT page. A 2000×1000 image becomes 512×256; a 400×300 one is used as is. If
// the FFT page is not showing, the spectrum is left for the tab change to compute.
void TfColorAdjust::setImage(const QImage& image) {
    thumb_ = image.isNull() ? QImage() : image.scaled(preview_->size(), Qt::KeepAspectRatio);
    fftWork_ = image.isNull() || std::max(image.width(), image.height()) <= kFftWorkSide
                   ? image
                   : image.scaled(kFftWorkSide, kFftWorkSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Marks of another image mean nothing here.
    spectrum->clearAreas();
    // The spectrum is rebuilt now only if the FFT page is already on screen.
    if (pages->currentIndex() == pageIndex(QStringLiteral("FFT"))) spectrum->setImage(fftWork_);
    updatePreview();
}

// Picks the adjustment by the current tab's caption. HSL uses the HSV routine with its extra flag
// set. Gamma divides by ten, so 25 gives 2.5. Only the Sharpen tab reaches the last line.
QImage TfColorAdjust::result(const QImage& image) const {
    const int page = pages->currentIndex();
    const QString name = pages->tabText(page);
    const auto v = [this, page](size_t i) { return sliders[static_cast<size_t>(page)][i]->value(); };
    if (name == u"Contrast") return adjustContrast(image, v(0), v(1));
    if (name == u"HSV") return adjustHsv(image, v(0), v(1), v(2));
    if (name == u"HSL") return adjustHsv(image, v(0), v(1), v(2), true);
    if (name == u"RGB") return adjustRgb(image, v(0), v(1), v(2));
    if (name == u"Equalization") return equalize(image);
    if (name == u"FFT") return fftFilter(image, spectrum->areas(), fftKeep->isChecked());
    if (name == u"Gamma Correction") return gammaCorrection(image, v(0) / 10.0);
    return sharpen(image, v(0));
}

// With no image, the preview is cleared. Each other page applies result() to the preview-sized
// copy.
void TfColorAdjust::updatePreview() {
    if (thumb_.isNull()) {
        preview_->setPixmap(QPixmap());
        return;
    }
    if (pages->currentIndex() == pageIndex(QStringLiteral("FFT"))) {
        // Filtered at the spectrum's size, where the marked frequencies lie, then shown small.
        preview_->setPixmap(QPixmap::fromImage(
            result(fftWork_).scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        return;
    }
    preview_->setPixmap(QPixmap::fromImage(result(thumb_)));
}

// Effects dialog: a 3×3 user kernel, bump map, lens, wave, morphology, rotation and resize pages.
// Every control refreshes the 200×200 preview, and result() applies the current page's effect.
TfEffects::TfEffects(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Effects"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
    auto* layout = new QHBoxLayout(this);
    pages = new QTabWidget(this);
    // Every page's name whole: the dialog is as wide as its tabs.
    pages->setElideMode(Qt::ElideNone);
    pages->setUsesScrollButtons(false);
    // Every spin box made here is connected to updatePreview when it is created, so no page needs
    // its own connections.
    auto spin = [this](QWidget* parent, int low, int high, int value) {
        auto* sb = new QSpinBox(parent);
        sb->setRange(low, high);
        sb->setValue(value);
        connect(sb, &QSpinBox::valueChanged, this, [this] { updatePreview(); });
        return sb;
    };
    auto* user = new QWidget(pages);
    auto* grid = new QGridLayout(user);
    // Fills the kernel row by row, with i/3 as the row and i%3 as the column. Only the middle cell
    // (i = 4) starts at 1; with divisor 1 and bias 0 as below, that is the starting kernel.
    for (int i = 0; i < 9; ++i)
        grid->addWidget(kernel[static_cast<size_t>(i)] = spin(user, -99, 99, i == 4 ? 1 : 0), i / 3, i % 3);
    grid->addWidget(new QLabel(QStringLiteral("Divisor"), user), 3, 0);
    grid->addWidget(divisor = spin(user, 1, 999, 1), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bias"), user), 4, 0);
    grid->addWidget(bias = spin(user, -255, 255, 0), 4, 1);
    pages->addTab(user, QStringLiteral("User filter"));
    auto* bumpPage = new QWidget(pages);
    auto* bf = new QFormLayout(bumpPage);
    bf->addRow(QStringLiteral("Light azimuth"), bumpAzimuth = spin(bumpPage, 0, 359, 135));
    bf->addRow(QStringLiteral("Light elevation"), bumpElevation = spin(bumpPage, 1, 90, 45));
    bf->addRow(QStringLiteral("Depth"), bumpDepth = spin(bumpPage, 1, 100, 3));
    bf->addRow(QStringLiteral("Mix (%)"), bumpMix = spin(bumpPage, 0, 100, 100));
    pages->addTab(bumpPage, QStringLiteral("Bump map"));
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

// The background colour is kept for the Rotate page, which passes it to imaging::rotate. Only a
// preview-sized copy of the image is kept.
void TfEffects::setImage(const QImage& image, QRgb background) {
    background_ = background;
    thumb_ = image.isNull() ? QImage() : image.scaled(preview_->size(), Qt::KeepAspectRatio);
    updatePreview();
}

int TfEffects::pageIndex(const QString& caption) const {
    return tabIndex(pages, caption);
}

// Chooses the effect by tab caption; only the Resize page reaches the last lines. Dilate is morph
// index 0, hence the true flag. Lens refraction is in tenths: 20 gives 2.0. An angle of 0 returns
// the image without rotating.
QImage TfEffects::result(const QImage& image) const {
    const QString name = pages->tabText(pages->currentIndex());
    if (name == u"User filter") {
        std::array<int, 9> k{};
        for (size_t i = 0; i < 9; ++i)
            k[i] = kernel[i]->value();
        return userFilter(image, k, divisor->value(), bias->value());
    }
    if (name == u"Bump map")
        return bumpMap(image, bumpAzimuth->value(), bumpElevation->value(), bumpDepth->value(),
                       bumpMix->value());
    if (name == u"Lens") return lens(image, lensRadius->value(), lensRefraction->value() / 10.0);
    if (name == u"Wave")
        return wave(image, waveAmplitude->value(), waveLength->value(), waveHorizontal->isChecked());
    if (name == u"Morph filters")
        return morphFilter(image, morphKind->currentIndex() == 0, morphRadius->value());
    if (name == u"Rotate")
        return rotateAngle->value() == 0 ? image : imaging::rotate(image, rotateAngle->value(), background_);
    // The percentage scales each side with integer division, and each side is at least one pixel.
    // At 150%, a 200-pixel width becomes 300; at 1%, a 50-pixel side gives 0 and so becomes 1.
    const int w = std::max(1, image.width() * resizePercent->value() / 100);
    const int h = std::max(1, image.height() * resizePercent->value() / 100);
    return imaging::resample(image, w, h, imaging::ResampleFilter::Bilinear);
}

void TfEffects::updatePreview() {
    preview_->setPixmap(thumb_.isNull() ? QPixmap() : QPixmap::fromImage(result(thumb_)));
}

// Properties dialog: eight stacked text labels for a file's details, created in the order listed
// and filled by ShowPropertyIOParams, beside a 160×160 preview and an OK button.
TPropertiesDlg::TPropertiesDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Properties"));
    setLayoutDirection(Qt::LeftToRight); // English in every language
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

// All eight texts come from propertyTexts for the given parameters and LastImage, so LastImage
// should be set to the file's image before this is called.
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

// A null image clears the preview.
void TPropertiesDlg::setPreview(const QImage& image) {
    if (image.isNull()) {
        preview->setPixmap(QPixmap());
        return;
    }
    // Area averages straight from the image's own pixels: a page is never converted whole for a
    // thumbnail (Qt's smooth scaling turns a 1-bit page into 32 bits first).
    const QSize size = image.size().scaled(preview->size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    preview->setPixmap(QPixmap::fromImage(
        size.width() < image.width() || size.height() < image.height()
            ? imaging::resample(image, size.width(), size.height(), imaging::ResampleFilter::Nearest)
            : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace editor

#include "moc_editordialogs.cpp" // moc's code for editordialogs.h, compiled with this file
