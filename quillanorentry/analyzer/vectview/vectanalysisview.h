// The analyzer's view for the analysis: the vector view of the scan and the hidden composition view.
#pragma once

#include <functional>
#include <vector>

#include "platform/imageview/imageview.h"
#include "quillanorentry/analyzer/analysisview.h"
#include "vectorlayer/view/imageenvect.h"

namespace analyzer::vectview {

// Implements AnalysisView on the window's TImageEnVect (the scan and its objects) and the hidden
// composition view. Owned by the analyzer window, which owns both views and outlives it.
class VectAnalysisView : public AnalysisView {
public:
    VectAnalysisView(TImageEnVect& vect, imageview::ImageView& composition);
    ~VectAnalysisView() override;

    // Called by refreshCounters: the window shows the numbers of objects of each kind.
    std::function<void()> onCountersChanged;

    const QImage& image() const override;
    void setBusy(bool busy) override;

    void removeAllObjects() override;
    void removeObject(int handle) override;
    void prepareObjectDrawing() override;
    int addObject(const VectorObject& object) override;
    std::vector<VectorObject> objects() const override;
    void saveUndoState() override;

    void clearComposition() override;

    bool hasSelection() const override;
    void removeSelection() override;
    void fillSelection(std::uint32_t colour) override;
    void setBackgroundColour(std::uint32_t colour) override;

    void paintLine(const QPointF& from, const QPointF& to, std::uint32_t colour) override;
    void paintRectOutline(const QRectF& rect, std::uint32_t colour) override;
    void paintText(const QPointF& at, const QString& text, std::uint32_t colour, int fontSize) override;

    void refreshCounters() override;
    void refresh() override;

private:
    // Paints into the scan without an undo state: the diagnostics are not the user's changes.
    void paint(const std::function<void(QPainter&)>& f);

    TImageEnVect& vect_;
    imageview::ImageView& composition_;
    int busyDepth_ = 0;
};

// A colour of the program (red in the lowest byte) as Qt's.
QRgb toRgb(std::uint32_t colour);

} // namespace analyzer::vectview
