#pragma once

#include <QPoint>
#include <QSize>
#include <functional>

class QWidget;

namespace kit {

// Where a window's frame goes, given the frame's outer size (title bar and borders included).
using FramePlace = std::function<QPoint(const QSize& frameSize)>;

// Places the top-level `window`, before it is first shown, so that its frame's top-left corner
// is at place(frame size). The frame size is the window's own where the window system already
// knows it, else the window's size in a frame like the main form's. Where the window system
// adds the frame only once the window is shown (X11 window managers), the window is placed
// again as soon as its frame is known, and moves only if that frame asks for another place.
void placeFrame(QWidget* window, FramePlace place);

} // namespace kit
