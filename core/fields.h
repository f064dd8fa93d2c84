#pragma once
// The payment field catalogue: row r of the entry grid holds field r.
// Header-only so that the renderer and the journal can use the row numbers
// without linking the window code.

#include <array>
#include <string_view>

namespace fields {

inline constexpr int Count = 18;

enum Row : int {
    Recipient = 0,
    Kpp = 1,
    TaxInn = 2,
    TaxShortName = 3,
    Okato = 4,
    Account = 5,
    BankName = 6,
    Bik = 7,
    CorrAccount = 8,
    PaymentName = 9,
    Kbk = 10,
    Payer = 11,
    PayerAddress = 12,
    PayerInn = 13,
    PersonalAccount = 14,
    Status = 15,
    Amount = 16,
    Date = 17,
};

// UTF-8 labels in row order.
inline constexpr std::array<std::string_view, Count> Labels = {
    "Наименование получателя платежа",
    "КПП",
    "ИНН налогового органа",
    "Сокр. наименование налогового органа",
    "КОД ОКАТО",
    "Номер счета получателя платежа",
    "Наименование банка получателя платежа",
    "БИК",
    "Корр. счет",
    "Наименование платежа",
    "Код бюджетной классификации (КБК)",
    "Плательщик (Ф.И.О)",
    "Адрес плательщика",
    "ИНН плательщика",
    "№ лицевого счета",
    "Статус плательщика",
    "Сумма (руб,коп)",
    "Дата (дд.мм.гггг)",
};

} // namespace fields
