#pragma once
// Waits, on conditions and not on time, until what the last input set going
// has run out: the window system's events are fetched (a round trip to the X
// server where there is one), then a marker posted behind everything in the
// event queue comes through with no modal window up, twice running. A box
// that came meanwhile has been answered under its own event loop by then, so
// what the test counts afterwards is all there will be.

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QtTest>

namespace settle_detail {

class Marker : public QObject {
public:
    bool seen = false;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        seen = true;
        return true;
    }
};

} // namespace settle_detail

inline void Settle()
{
    const QDeadlineTimer deadline(60000);
    settle_detail::Marker marker;
    for (int quiet = 0; quiet < 2;) {
        QVERIFY2(!deadline.hasExpired(), "the event queue never ran empty");
        QGuiApplication::sync();
        marker.seen = false;
        QCoreApplication::postEvent(&marker, new QEvent(QEvent::User), Qt::LowEventPriority);
        while (!marker.seen)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (QApplication::activeModalWidget()) {
            quiet = 0;
            QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); },
                                    int(deadline.remainingTime())));
        } else {
            ++quiet;
        }
    }
}
