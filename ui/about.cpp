#include "ui/about.h"

#include "ui/dialogs.h"

QString about::Text()
{
    return JoinLines({
        QStringLiteral("     Программа \"Quillo: ПД-4сб (налог)\""),
        QString(),
        QStringLiteral("Если Вы хотите видеть еще какие-нибудь"),
        QStringLiteral("формы бланков пишите: ") + ContactEmail,
        QStringLiteral("Обновления на сайте: ") + UpdatesSite,
    });
}
