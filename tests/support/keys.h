#pragma once
// Keys and clicks as the platform delivers them: through the window system
// interface to the window, which hands a key to its focused widget
// (QApplication::focusWidget()) after the shortcut check, and makes a double
// click of two quick clicks.
//
// A key list holds key names as QKeySequence writes them ("Tab", "Shift+Tab",
// "Ctrl+End", "F2", "Return", "Num+Enter" for the keypad's) and text to type
// in single quotes ("'abc'").

#include <QApplication>
#include <QKeySequence>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace keys_detail {

inline QString textOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("\t");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    default:
        return QString();
    }
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the keyboard focus");
    QWindow *window = focus->window()->windowHandle();
    QVERIFY(window);
    QVERIFY2(focus->window()->isActiveWindow(), "the focused widget's window is not active");
    QTest::sendKeyEvent(QTest::Click, window, key, text, modifiers);
}

} // namespace keys_detail

inline void PressKeys(const QStringList &keys)
{
    for (const QString &k : keys) {
        if (k.size() >= 2 && k.startsWith(QLatin1Char('\'')) && k.endsWith(QLatin1Char('\''))) {
            for (const QChar c : k.mid(1, k.size() - 2)) {
                const auto modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
                keys_detail::press(Qt::Key(c.toUpper().unicode()), modifiers, QString(c));
                if (QTest::currentTestFailed())
                    return;
            }
            continue;
        }
        const QKeySequence seq = QKeySequence::fromString(k, QKeySequence::PortableText);
        QVERIFY2(seq.count() == 1, qPrintable(QStringLiteral("not a key: ") + k));
        Qt::Key key = seq[0].key();
        const Qt::KeyboardModifiers modifiers = seq[0].keyboardModifiers();
        // The platform reports Shift+Tab as Backtab.
        if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))
            key = Qt::Key_Backtab;
        keys_detail::press(key, modifiers, keys_detail::textOf(key));
        if (QTest::currentTestFailed())
            return;
    }
}

// A click, or a double click, at a point of a widget of a shown window.
inline void ClickAt(QWidget *w, QPoint pos, bool twice = false)
{
    QWidget *top = w->window();
    QWindow *window = top->windowHandle();
    QVERIFY(window);
    const QPoint at = w->mapTo(top, pos);
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
}
