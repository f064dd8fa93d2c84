/*
 * Turns events from outside the program into plain calls on the GUI thread. A signal handler
 * writes to a pipe, whose socket notifier runs the end callback from the event loop. A native
 * event filter compares X11 destroy events with the watched window's id and runs its callback
 * once.
 */
#include "ui/outsideend.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may only write: the byte wakes the event loop, which
// does the rest on the GUI thread.
int wakePipe[2] = {-1, -1};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // The result is ignored: when the non-blocking pipe is full, the bytes already waiting wake
    // the loop anyway.
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

class DestroyFilter : public QAbstractNativeEventFilter {
public:
    DestroyFilter(QWidget *window, std::function<void()> destroyed)
        : m_window(window), m_destroyed(std::move(destroyed))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by a client, so 145 (128 + 17) also counts as
        // XCB_DESTROY_NOTIFY, 17.
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto *gone = static_cast<const xcb_destroy_notify_event_t *>(message);
        // Qt destroys its own windows only through the widget, which then has no native one.
        if (m_window->internalWinId() == WId(gone->window) && m_destroyed) {
            // Emptied before the call, so an event arriving while the callback runs cannot start
            // it again.
            auto destroyed = std::move(m_destroyed);
            m_destroyed = nullptr;
            destroyed();
        }
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_destroyed;
};

} // namespace

void WatchEndRequests(std::function<void()> end)
{
    if (wakePipe[0] >= 0 || ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [onEnd = std::move(end)] {
        char bytes[16];
        // Empties the pipe, or the notifier would fire again: 20 waiting bytes read as 16, 4, then
        // -1, giving one onEnd call.
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        onEnd();
    });
    // Handlers go in last, because onSignal needs the open pipe.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
}

void WatchWindowDestroyed(QWidget *window, std::function<void()> destroyed)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *filter = new DestroyFilter(window, std::move(destroyed));
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // Goes with the window.
    QObject::connect(window, &QObject::destroyed, qApp, [filter] {
        QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
}
