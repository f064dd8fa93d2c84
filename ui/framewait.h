#pragma once
// A window manager puts its frame round a window some time after the window
// shows, and no event tells of it (the window itself does not move).

#include <QTimer>

#include <functional>

class QWidget;

// Calls `framed` once the window has a frame: looked for every 50 ms from
// each start(), for 2 s at most, and no longer once the window is hidden.
class FrameWait {
public:
    FrameWait(QWidget *window, std::function<void()> framed);
    void start();

private:
    QTimer m_timer;
    int m_checks = 0;
};
