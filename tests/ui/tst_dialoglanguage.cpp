// Qt's own dialogs speak Russian whatever the system's language: CTest runs
// this once in the C locale and once in an English one (PD4SB_SYSTEM_LOCALE
// names the one it set).

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "tests/support/keys.h"
#include "tests/support/strict.h"
#include "tests/support/windows.h"

using namespace Qt::StringLiterals;

namespace {

// Runs check on the modal dialog once it is up, from inside its own event loop.
void whenModal(std::function<void(QWidget *)> check)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
    });
    timer->start();
}

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

// A text in English: Latin letters and no Cyrillic one.
bool english(const QString &text)
{
    static const QRegularExpression latin(u"[A-Za-z]"_s);
    static const QRegularExpression cyrillic(u"\\p{Cyrillic}"_s);
    return text.contains(latin) && !text.contains(cyrillic);
}

} // namespace

class TestDialogLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { FailOnUnexpectedWarnings(); }
    void runsInTheLocaleItWasGiven();
    void questionButtons();
    void printDialog();
};

void TestDialogLanguage::runsInTheLocaleItWasGiven()
{
    QCOMPARE(QLocale::system().name(), qEnvironmentVariable("PD4SB_SYSTEM_LOCALE"));
}

void TestDialogLanguage::questionButtons()
{
    Windows w;
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // Unsaved typing, then the view switch: the program asks Yes, No or Cancel.
    PressKeys({u"'a'"_s});
    QStringList buttons;
    whenModal([&buttons](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            buttons << plain(b->text());
        QAbstractButton *no = box->button(QMessageBox::No);
        QVERIFY(no);
        ClickAt(no, no->rect().center());
    });
    ClickAt(Form1->bj, Form1->bj->rect().center());
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"Да"_s, u"Нет"_s, u"Отмена"_s}));
    QCOMPARE(Form1->bj->text(), u"Данные"_s); // No: the switch went on
}

void TestDialogLanguage::printDialog()
{
    Windows w;
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QStringList texts;
    QStringList inEnglish;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        QVERIFY(dialog);
        texts << dialog->windowTitle();
        for (auto *b : dialog->findChildren<QAbstractButton *>())
            texts << plain(b->text());
        for (auto *g : dialog->findChildren<QGroupBox *>())
            texts << g->title();
        for (auto *t : dialog->findChildren<QTabWidget *>())
            for (int i = 0; i < t->count(); ++i)
                texts << plain(t->tabText(i));
        // Captions, not the printer's own name, place or type.
        for (auto *l : dialog->findChildren<QLabel *>())
            if (l->text().endsWith(QLatin1Char(':')))
                texts << plain(l->text());
        for (const QString &t : std::as_const(texts))
            if (english(t))
                inEnglish << t;
        QAbstractButton *cancel = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
        QVERIFY(cancel);
        ClickAt(cancel, cancel->rect().center());
    });
    ClickAt(Form1->bprint, Form1->bprint->rect().center());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY2(inEnglish.isEmpty(), qPrintable(inEnglish.join(u", "_s)));
    for (const QString &t : {u"Печать"_s, u"Отмена"_s, u"Параметры >>"_s, u"Диапазон печати"_s})
        QVERIFY2(texts.contains(t), qPrintable(t + u" is missing from: "_s + texts.join(u", "_s)));
}

QTEST_MAIN(TestDialogLanguage)
#include "tst_dialoglanguage.moc"
