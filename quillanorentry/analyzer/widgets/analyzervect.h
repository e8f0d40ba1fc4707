// The analyzer's vector view: the vector layer's view that can show the traced outlines over the scan.
#pragma once

#include "quillanorentry/analyzer/records.h"
#include "vectorlayer/view/imageenvect.h"

namespace analyzer::widgets {

// TImageEnVect with the outlines of "Show Vectors" drawn over the scan, below the objects. The
// outlines are not part of the image, so a cut-out or a saved scan never carries them. Owned by the
// analyzer window.
class AnalyzerVect : public TImageEnVect {
    Q_OBJECT
public:
    explicit AnalyzerVect(QWidget* parent = nullptr) : TImageEnVect(parent) {}

    // The outlines to show, or nullptr for none; the list must live while it is shown.
    void showOutlines(const TPolylines* outlines);
    const TPolylines* shownOutlines() const { return outlines_; }

protected:
    void paintOverLayer(QPainter& painter, int layer, const QRect& area) override;

private:
    const TPolylines* outlines_ = nullptr;
};

} // namespace analyzer::widgets
