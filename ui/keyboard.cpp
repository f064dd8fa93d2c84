// The keyboard's ways to the tool panel's commands and to the menu.

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "core/journalfile.h"
#include "ui/findbar.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

// A button's hint with its key, as the tooltip shows it.
QString withKey(const QString &hint, const QAction *action)
{
    return QStringLiteral("%1 (%2)").arg(hint, action->shortcut().toString(QKeySequence::NativeText));
}

} // namespace

void TForm1::createShortcuts()
{
    // Window-wide: they work from the grid, its open editor and the option
    // boxes alike. A command first ends an edit in progress, so that it
    // works on the value as typed and the editor does not stay open over a
    // grid laid out anew.
    const auto command = [this](const QKeySequence &keys, auto run) {
        auto *a = new QAction(this);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, run] {
            SG->EndEdit();
            run();
        });
        return a;
    };
    actSave = command(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { bsaveClick(); });
    actPrint = command(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { bprintClick(); });
    actPreview = command(QKeySequence(Qt::Key_F5), [this] {
        bpreview->toggle();
        bpreviewClick();
    });
    actJournal = command(QKeySequence(Qt::CTRL | Qt::Key_J), [this] { bjClick(); });
    actFind = command(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (ViewMode == ViewAdd)
            bjClick();
        OpenFindBar();
    });
    actBack = command(QKeySequence(Qt::Key_Escape), [this] {
        if (!findBar->isHidden())
            CloseFindBar();
        else
            bjClick();
    });
    actNext = command(QKeySequence(Qt::Key_F3), [this] { FindInJournal(1, false); });
    actPrev = command(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindInJournal(-1, false); });
    // Alt alone reaches the menu bar through the style; F10 opens its first
    // menu on its first item, so that Enter and the arrows work at once.
    actMenu = command(QKeySequence(Qt::Key_F10), [this] {
        MainMenu1->setActiveAction(N7->menuAction());
        N7->setActiveAction(N7->actions().constFirst());
    });

    // In the journal view Enter takes the highlighted entry and Delete
    // deletes it, as their buttons do.
    const auto onGrid = [this](const QKeySequence &keys, auto run) {
        auto *a = new QAction(SG);
        a->setShortcuts({keys});
        a->setShortcutContext(Qt::WidgetShortcut);
        SG->addAction(a);
        connect(a, &QAction::triggered, this, run);
        return a;
    };
    actSelect = onGrid(QKeySequence(Qt::Key_Return), [this] { bselectClick(); });
    actSelect->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    actDelete = onGrid(QKeySequence(Qt::Key_Delete), [this] { bdeleteClick(); });
}

void TForm1::updateCommands()
{
    const bool entry = ViewMode == ViewAdd;
    for (QAction *a : {actSave, actPrint, actPreview, N10})
        a->setEnabled(entry);
    // Escape stays the editor's own in the entry view: it takes back the edit.
    for (QAction *a : {actBack, actNext, actPrev, actSelect, actDelete})
        a->setEnabled(!entry);

    bsave->setToolTip(withKey(m_session.readOnly() ? QStringLiteral("Сохранить в другой файл…")
                                                       : QStringLiteral("Сохранить в журнал"),
                              actSave));
    bprint->setToolTip(withKey(QStringLiteral("Напечатать бланк"), actPrint));
    bpreview->setToolTip(withKey(QStringLiteral("Предварительный просмотр"), actPreview));
    bj->setToolTip(entry ? withKey(QStringLiteral("Журнал платежей"), actJournal) + QStringLiteral(
                               "; поиск в журнале: Ctrl+F")
                         : QStringLiteral("Вернуться к вводу платежа (%1 или Esc)")
                               .arg(actJournal->shortcut().toString(QKeySequence::NativeText)));
    bselect->setToolTip(QStringLiteral("Взять платёж из журнала (Enter)"));
    bdelete->setToolTip(QStringLiteral("Удалить из журнала (Delete)"));
    bexit->setToolTip(withKey(QStringLiteral("Выход"), N9));
}
