#include "ui/dialogs.h"

#include <QApplication>
#include <QMessageBox>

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
