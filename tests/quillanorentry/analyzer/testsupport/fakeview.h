// A recording stand-in for the analyzer's view: objects by handle, paintings, cursor and counters.
#pragma once

#include <map>
#include <vector>

#include <QImage>

#include "quillanorentry/analyzer/analysisview.h"

namespace analyzertest {

// Stands in for the analyzer's view by recording each call. Objects live in a map keyed by handle,
// each paint call appends a Painting, and the other calls bump counters or set flags that tests
// read afterwards.
class FakeView : public analyzer::AnalysisView {
public:
    explicit FakeView(QImage scan = {}) : scan(std::move(scan)) {}

    // One record per paint call. For lines, a and b are the ends; for rectangles, the top-left and
    // bottom-right corners; for text, both hold the anchor point.
    struct Painting {
        enum Kind { Line, Rect, Text } kind;
        QPointF a, b;
        QString text;
        std::uint32_t colour;
    };

    QImage scan;
    // The map is ordered, so objects(), ofKind and addObject's next handle all follow ascending
    // handles.
    std::map<int, analyzer::VectorObject> live; // by handle
    std::vector<Painting> paintings;
    bool busy = false;
    // Counts every setBusy call, even one that leaves the flag unchanged.
    int busyChanges = 0;
    int refreshes = 0;
    int counterRefreshes = 0;
    int compositionClears = 0;
    int objectPreparations = 0;
    bool selected = false;
    int fills = 0;
    // Written by both fillSelection and setBackgroundColour; fills tells whether a selection fill
    // was among them.
    std::uint32_t background = 0;

    // Objects of one kind in handle order.
    std::vector<analyzer::VectorObject> ofKind(analyzer::MyObjKind kind) const {
        std::vector<analyzer::VectorObject> out;
        for (const auto& [h, o] : live)
            if (o.myKind == kind) out.push_back(o);
        return out;
    }

    // Adds an object as a user would draw it.
    int draw(analyzer::VectorObject o) { return addObject(o); }

    const QImage& image() const override { return scan; }
    void setBusy(bool b) override {
        busy = b;
        ++busyChanges;
    }
    void removeAllObjects() override { live.clear(); }
    void removeObject(int handle) override { live.erase(handle); }
    void prepareObjectDrawing() override { ++objectPreparations; }
    // As the vector layer does: a new object takes the index after the highest one.
    int addObject(const analyzer::VectorObject& object) override {
        // With handles 0, 1 and 4 live, the next is 5. Removing the highest handle lets it be
        // reused, and an empty map starts again at 0.
        const int handle = live.empty() ? 0 : live.rbegin()->first + 1;
        live[handle] = object;
        // Only the stored copy gets its handle set, so objects() returns objects that carry their
        // handles.
        live[handle].handle = handle;
        return handle;
    }
    std::vector<analyzer::VectorObject> objects() const override {
        std::vector<analyzer::VectorObject> out;
        for (const auto& [h, o] : live)
            out.push_back(o);
        return out;
    }
    // The objects as they stood at each saved undo state.
    std::vector<std::map<int, analyzer::VectorObject>> undoStates;
    // Copies the whole map, so later adds and removals leave saved states untouched.
    void saveUndoState() override { undoStates.push_back(live); }
    void clearComposition() override { ++compositionClears; }
    bool hasSelection() const override { return selected; }
    void removeSelection() override { selected = false; }
    void fillSelection(std::uint32_t colour) override {
        ++fills;
        background = colour;
    }
    void setBackgroundColour(std::uint32_t colour) override { background = colour; }
    void paintLine(const QPointF& from, const QPointF& to, std::uint32_t colour) override {
        paintings.push_back({Painting::Line, from, to, {}, colour});
    }
    void paintRectOutline(const QRectF& rect, std::uint32_t colour) override {
        paintings.push_back({Painting::Rect, rect.topLeft(), rect.bottomRight(), {}, colour});
    }
    void paintText(const QPointF& at, const QString& text, std::uint32_t colour, int) override {
        paintings.push_back({Painting::Text, at, at, text, colour});
    }
    void refreshCounters() override { ++counterRefreshes; }
    void refresh() override { ++refreshes; }
};

} // namespace analyzertest
