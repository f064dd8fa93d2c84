#pragma once
// Meets the program's real message boxes the way a user does: waits until
// one is up and active under its own event loop, then hands it to onBox,
// which must close it (by a key to the focused widget, say).

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "tests/support/keys.h"

class BoxWatcher : public QObject {
public:
    std::function<void(QWidget *box)> onBox;
    QStringList texts;

    BoxWatcher()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start(10);
    }

private:
    void poll()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box == m_last || QApplication::activeWindow() != box)
            return;
        m_last = box;
        if (const auto *m = qobject_cast<QMessageBox *>(box))
            texts << m->text();
        if (onBox)
            onBox(box);
    }

    QTimer m_poll;
    QPointer<QWidget> m_last;
};

// Closes a box with Enter (its default button) once its focus is in it.
inline void PressEnterIn(QWidget *box)
{
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == box);
    PressKeys({QStringLiteral("Return")});
}
