// Animated cursor files (".ani", a RIFF "ACON" of cursor images) and single cursor files (".cur").
#pragma once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPoint>
#include <QString>

namespace cursors {

// One picture of a cursor with its hot spot (the pixel that points).
struct CursorFrame {
    QImage image; // ARGB32
    QPoint hotspot;
};

// A cursor as a sequence of steps, each showing one frame for a time; a still cursor has one step.
struct AnimatedCursor {
    std::vector<CursorFrame> frames;
    std::vector<int> sequence; // frame index of each step
    std::vector<int> stepsMs;  // display time of each step in milliseconds
    bool isNull() const { return frames.empty() || sequence.empty(); }
};

// The limits a file must keep: its frames' sizes and numbers are checked before anything is made.
constexpr int kMaxCursorSide = 256;
constexpr int kMaxFrames = 256;
constexpr int kMaxSteps = 1024;

// Reads an ".ani" file's bytes, or a single ".cur"/".ico" file as a still cursor. Frames may be
// 1, 4, 8, 24 or 32 bits per pixel (with the AND mask) or PNG. A damaged or hostile file gives
// false and the reason, never a crash.
bool readCursor(QByteArrayView data, AnimatedCursor& out, QString& error);
bool readCursorFile(const QString& path, AnimatedCursor& out, QString& error);

// The ".ani" bytes of a cursor: every frame a 32-bit cursor image with its AND mask, the steps as
// "seq " and "rate" (in sixtieths of a second, at least one).
QByteArray writeAni(const AnimatedCursor& cursor);

} // namespace cursors
