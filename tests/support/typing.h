#pragma once
// A payment entered the way a user enters it: each value typed with real key
// events to the focus widget of the active main window, the payer status
// chosen from its list with the keyboard, the menu item ticked with the mouse.

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <array>

#include "core/fields.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

inline void ClickValueCell(int row)
{
    StringGrid *SG = Form1->SG;
    const QRect r = SG->visualRect(SG->model()->index(row - SG->FixedRows(), 1));
    QTest::mouseClick(SG->viewport(), Qt::LeftButton, {}, r.center());
}

// Each character a key press and release at whatever has the focus.
inline void TypeText(const QString &text)
{
    for (const QChar c : text) {
        const char ascii = c.toLatin1();
        const Qt::Key key = c.unicode() < 0x80 ? QTest::asciiToKey(ascii) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(c), Qt::NoModifier);
    }
}

// The status's item in the selector: "нет" first, then the codes in order.
inline void ChooseStatus(const QString &code)
{
    static const QStringList codes = {QString(),
                                      QStringLiteral("02"),
                                      QStringLiteral("09"),
                                      QStringLiteral("10"),
                                      QStringLiteral("11"),
                                      QStringLiteral("12"),
                                      QStringLiteral("13"),
                                      QStringLiteral("14")};
    const qsizetype item = codes.indexOf(code);
    QVERIFY2(item >= 0, qPrintable(code));
    ClickValueCell(fields::Status);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Form1->CBStatus));
    // The list opens at its first item; Down walks it, Return takes one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QTRY_VERIFY(Form1->CBStatus->view()->isVisible());
    for (qsizetype i = Form1->CBStatus->view()->currentIndex().row(); i < item; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(Form1->SG->Cells(1, fields::Status), code);
}

// Types every value but the date's, which the window fills in itself.
inline void TypePayment(const std::array<QString, fields::Count> &values)
{
    for (int row = 0; row < fields::Count; ++row) {
        const QString &v = values[size_t(row)];
        if (row == fields::Date || v.isEmpty())
            continue;
        if (row == fields::Status) {
            ChooseStatus(v);
            continue;
        }
        ClickValueCell(row);
        TypeText(v);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor closes on Return through the event loop, which runs
        // between a user's keys and the next click.
        QCoreApplication::processEvents();
    }
}

// Clicks the menu's title in the menu bar, then the item in the menu.
inline void ClickMenuItem(QMenu *menu, QAction *item)
{
    QMenuBar *bar = Form1->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QTRY_VERIFY(!menu->isVisible());
}
