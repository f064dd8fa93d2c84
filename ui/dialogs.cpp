/*
 * Shows the program's modal boxes and turns the button pressed into a plain answer for the caller.
 * Each box is built on the stack over the active window and blocks in exec() until it is closed.
 * Messages, questions and errors go through execBox, which makes room for the caption and sets a
 * guard on the keys pressed in the box. Callers reach all this through dialogs(), which prefers an
 * implementation installed with setDialogs.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include "ui/globals.h"

namespace {

QString forDisplay(QString text)
{
    // Lines are joined by a lone carriage return; the label wants line feeds.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A box closed by a key press keeps that key: its release, and its
// auto-repeats while it is held, would otherwise reach the window below as a
// key typed there (the grid redraws the preview on a key released, and the
// redraw may open the same box again).
class ClosingKeyGuard : public QObject {
public:
    // Owned by the application, not the box: the guard has to outlive the box while a key is still
    // down.
    explicit ClosingKeyGuard(QWidget *box) : QObject(qApp), m_box(box) { qApp->installEventFilter(this); }

    void BoxClosed()
    {
        m_box = nullptr;
        // With a key still held the guard stays, and eventFilter deletes it once the last one is
        // let go.
        if (m_held.isEmpty())
            deleteLater();
    }

protected:
    // Enter pressed in a box enters m_held before the box sees it and closes; its release,
    // arriving at the grid, is swallowed, and with nothing held the guard goes. Space clicks a
    // button on its release, so it has left m_held before the box closes and nothing remains to
    // swallow.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::KeyRelease)
            return false;
        // A key reaches the window object first and the widget after it; only the widget tells
        // whether it was meant for the box.
        const auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // An ignored key is offered to the parent widgets too and passes here again; a set takes
        // the repeats without harm.
        const bool inBox = m_box && m_box->isVisible() && (w == m_box || m_box->isAncestorOf(w));
        if (inBox) {
            if (!key->isAutoRepeat()) {
                if (press)
                    m_held.insert(key->key());
                else
                    m_held.remove(key->key());
            }
            return false;
        }
        if (!m_held.contains(key->key()))
            return false;
        if (!key->isAutoRepeat()) {
            m_held.remove(key->key());
            if (m_held.isEmpty() && !m_box)
                deleteLater();
            // Pressed anew: it was let go where this program could not see.
            if (press)
                return false;
        }
        return true;
    }

private:
    QPointer<QWidget> m_box;
    QSet<int> m_held;
};

int execBox(QMessageBox &box)
{
    // A box as narrow as its text would cut its caption short; room for the
    // caption and the title bar's buttons beside it.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
        // An empty item in a new last row across all columns: it adds width and no height.
        grid->addItem(new QSpacerItem(caption, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    // Installed before exec(), or the press that closes the box would go unseen.
    auto *guard = new ClosingKeyGuard(&box);
    const int result = box.exec();
    guard->BoxClosed();
    return result;
}

class QtDialogs : public Dialogs {
public:
    void Message(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, forDisplay(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        execBox(box);
    }
    bool Ask(const QString &text, AskKind kind) override
    {
        const auto icon = kind == AskKind::Information ? QMessageBox::Information : QMessageBox::Question;
        QMessageBox box(icon, ApplicationTitle, forDisplay(text), QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        // Esc counts as "No", so dismissing the box never agrees to anything.
        return execBox(box) == QMessageBox::Yes;
    }
    SaveAnswer AskSave(const QString &text) override
    {
        QMessageBox box(QMessageBox::Information, ApplicationTitle, forDisplay(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        switch (execBox(box)) {
        case QMessageBox::Yes:
            return SaveAnswer::Save;
        case QMessageBox::No:
            return SaveAnswer::DontSave;
        // Esc and the title bar's close button end here, so neither loses the payment.
        default:
            return SaveAnswer::Cancel;
        }
    }
    void Error(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle, forDisplay(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        execBox(box);
    }
    FailedCloseChoice AskFailedClose(const QString &text) override
    {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle, forDisplay(text), QMessageBox::NoButton,
                        QApplication::activeWindow());
        QPushButton *retry = box.addButton(QStringLiteral("Повторить"), QMessageBox::AcceptRole);
        QPushButton *elsewhere =
            box.addButton(QStringLiteral("Сохранить в другой файл…"), QMessageBox::ActionRole);
        QPushButton *quit =
            box.addButton(QStringLiteral("Выйти без сохранения"), QMessageBox::DestructiveRole);
        QPushButton *stay = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        box.setEscapeButton(stay);
        box.exec();
        // Buttons with captions of their own have no standard code to compare, so the clicked one
        // is found by its pointer. The box owns them, and they live until this method returns.
        if (box.clickedButton() == retry)
            return FailedCloseChoice::Retry;
        if (box.clickedButton() == elsewhere)
            return FailedCloseChoice::SaveElsewhere;
        if (box.clickedButton() == quit)
            return FailedCloseChoice::Quit;
        return FailedCloseChoice::Stay;
    }
    QString AskSaveFileName(const QString &caption, const QString &suggested) override
    {
        QFileDialog dialog(QApplication::activeWindow(), caption);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Allows a name that does not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({QStringLiteral("Журнал (*.base)"), QStringLiteral("Все файлы (*)")});
        dialog.selectFile(suggested);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

// Holds no widget, so it can be built before the QApplication exists.
QtDialogs realDialogs;
// Not owned: whoever installs one keeps it alive until it is replaced.
Dialogs *current = nullptr;

} // namespace

Dialogs &dialogs() { return current ? *current : realDialogs; }

void setDialogs(Dialogs *d) { current = d; }

QString JoinLines(const QStringList &lines) { return lines.join(QLatin1Char('\r')); }
