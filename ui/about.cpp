#include "ui/about.h"

#include "ui/dialogs.h"

#include "aboutsettings.h"

QString about::ContactEmail() { return QString::fromUtf8(PD4SB_CONTACT_EMAIL); }

QString about::UpdatesSite() { return QString::fromUtf8(PD4SB_UPDATES_SITE); }

QString about::Text(const QString &email, const QString &site)
{
    QStringList lines{QStringLiteral("     Программа \"Quillo: ПД-4сб (налог)\"")};
    // An address the program does not have is left out, with the words that
    // would lead to it.
    if (!email.isEmpty() || !site.isEmpty())
        lines << QString();
    if (!email.isEmpty())
        lines << QStringLiteral("Если Вы хотите видеть еще какие-нибудь")
              << QStringLiteral("формы бланков пишите: ") + email;
    if (!site.isEmpty())
        lines << QStringLiteral("Обновления на сайте: ") + site;
    return JoinLines(lines);
}

QString about::Text() { return Text(ContactEmail(), UpdatesSite()); }
