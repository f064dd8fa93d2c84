#pragma once
// A payment whose details pass every check, for tests: the recipient's
// account is a bank's, so that the control key is in play. Its check digits
// were worked out by the published rules.

#include <QString>

#include <array>

#include "core/fields.h"

inline std::array<QString, fields::Count> SamplePayment()
{
    return {
        QStringLiteral("УФК по г. Москве (ИФНС России № 27 по г. Москве)"),
        QStringLiteral("772701001"),
        QStringLiteral("7727094830"),
        QStringLiteral("ИФНС России № 27 по г. Москве"),
        QStringLiteral("45397000"),
        QStringLiteral("40702810938000012345"),
        QStringLiteral("ПАО Сбербанк г. Москва"),
        QStringLiteral("044525225"),
        QStringLiteral("30101810400000000225"),
        QStringLiteral("Налог на имущество физических лиц"),
        QStringLiteral("18210601020031000110"),
        QStringLiteral("Иванов Иван Иванович"),
        QStringLiteral("г. Москва, ул. Профсоюзная, д. 12, кв. 34"),
        QStringLiteral("772812345609"),
        QStringLiteral("1234567"),
        QStringLiteral("13"),
        QStringLiteral("1234,50"),
        QStringLiteral("20.05.2010"),
    };
}

// A single tax payment (ЕНП) by an individual, with the recipient's details
// published for payments from 05.12.2025.
inline std::array<QString, fields::Count> SampleEnpPayment()
{
    return {
        QStringLiteral("Казначейство России (ФНС России)"),
        QStringLiteral("770701001"),
        QStringLiteral("7727406020"),
        QStringLiteral("ФНС России"),
        QStringLiteral("0"),
        QStringLiteral("03100643000000018500"),
        QStringLiteral("ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"),
        QStringLiteral("017003983"),
        QStringLiteral("40102810445370000059"),
        QStringLiteral("Единый налоговый платеж"),
        QStringLiteral("18201061201010000510"),
        QStringLiteral("Иванов Иван Иванович"),
        QStringLiteral("г. Москва, ул. Профсоюзная, д. 12, кв. 34"),
        QStringLiteral("772812345609"),
        QString(),
        QStringLiteral("13"),
        QStringLiteral("12345,67"),
        QStringLiteral("15.12.2025"),
    };
}
