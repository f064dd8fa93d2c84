/*
 * Polls WindowFrame on a repeating timer and calls back at the first non-null result, then stops
 * until the next start().
 */
#include "ui/framewait.h"

#include <QWidget>

#include "ui/preview.h"

FrameWait::FrameWait(QWidget *window, std::function<void()> framed)
{
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, window, [this, window, framed = std::move(framed)] {
        const bool isFramed = !WindowFrame(window).isNull();
        if (isFramed)
            framed();
        // The 41st check without a frame gives up.
        if (isFramed || ++m_checks > 40 || !window->isVisible())
            m_timer.stop();
    });
}

void FrameWait::start()
{
    m_checks = 0;
    m_timer.start();
}
