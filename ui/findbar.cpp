/*
 * Lays out a label, a text line and a status word, and turns the line's signals into its own. It
 * does no searching: the owner reads Text() when TextTyped or Next arrives and reports the outcome
 * through SetFound.
 */
#include "ui/findbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto *label = new QLabel(QStringLiteral("Найти:"), this);
    edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("findText"));
    edit->setToolTip(QStringLiteral("Enter, F3 — следующая запись, Shift+F3 — предыдущая, Esc — закрыть"));
    label->setBuddy(edit);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("findStatus"));
    row->addWidget(label);
    row->addWidget(edit, 1);
    row->addWidget(status);
    // textEdited, unlike textChanged, stays silent when code sets the text.
    connect(edit, &QLineEdit::textEdited, this, &FindBar::TextTyped);
    connect(edit, &QLineEdit::returnPressed, this, &FindBar::Next);
}

QString FindBar::Text() const { return edit->text(); }

void FindBar::SetFound(bool found) { status->setText(found ? QString() : QStringLiteral("не найдено")); }
