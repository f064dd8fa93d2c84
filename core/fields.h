#pragma once
// The payment field catalogue: row r of the entry grid holds field r.
// Header-only so that the renderer and the journal can use the row numbers
// without linking the window code.

#include <QString>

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

// One of the UTF-8 texts below as a QString.
inline QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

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

// The payer-status selector: each item's text and the code it writes into the
// status row ("нет" writes nothing).
struct StatusItem {
    std::string_view text;
    std::string_view code;
};
inline constexpr std::array<StatusItem, 8> StatusItems = {{
    {"нет", ""},
    {"02 - налоговый агент", "02"},
    {"09 - ИП", "09"},
    {"10 - нотариус, занимающийся частной практикой", "10"},
    {"11 - адвокат, учредивший адвокатский кабинет", "11"},
    {"12 - глава крестьянского (фермерского) хозяйства", "12"},
    {"13 - иное физ. лицо", "13"},
    {"14 - физ. лицо - плательщик ЕСН, производящий выплаты физ. лицам", "14"},
}};

} // namespace fields
