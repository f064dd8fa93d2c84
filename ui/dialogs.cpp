#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui/globals.h"

namespace {

QString forDisplay(QString text)
{
    // Lines are joined by a lone carriage return; the label wants line feeds.
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

class QtDialogs : public Dialogs {
public:
    void Message(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, forDisplay(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    }
    bool Ask(const QString &text, AskKind kind) override
    {
        const auto icon = kind == AskKind::Information ? QMessageBox::Information : QMessageBox::Question;
        QMessageBox box(icon, ApplicationTitle, forDisplay(text), QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        return box.exec() == QMessageBox::Yes;
    }
    void Error(const QString &text) override
    {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle, forDisplay(text), QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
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
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({QStringLiteral("Журнал (*.base)"), QStringLiteral("Все файлы (*)")});
        dialog.selectFile(suggested);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

QtDialogs realDialogs;
Dialogs *current = nullptr;

} // namespace

Dialogs &dialogs() { return current ? *current : realDialogs; }

void setDialogs(Dialogs *d) { current = d; }

QString JoinLines(std::initializer_list<QString> lines)
{
    QString out;
    bool first = true;
    for (const QString &l : lines) {
        if (!first)
            out += QLatin1Char('\r');
        out += l;
        first = false;
    }
    return out;
}
