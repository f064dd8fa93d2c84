// The Bank of Russia's BIK directory in the window: its import from the
// menu, the bank's rows filled from a BIK, and the checks against it.

#include <QAction>
#include <QFileDialog>
#include <QApplication>

#include "core/bikdirectory.h"
#include "core/fileerror.h"
#include "core/formats.h"
#include "ui/dialogs.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/stringgrid.h"

namespace {

QString MenuTip(const BikDirectory *directory)
{
    return QStringLiteral("Загрузить справочник БИК Банка России (zip или XML); сейчас: %1")
        .arg(directory ? DescribeBikDirectory(*directory) : QStringLiteral("не загружен"));
}

// The real dialog: the file comes from the Bank of Russia's site as a zip.
QString AskDirectoryFile()
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Справочник БИК"), QString(),
                                        QStringLiteral("Справочник БИК (*.zip *.xml);;Все файлы (*)"));
}

} // namespace

// The directory is null until one has been installed; MenuTip then says so, and BikEntered fills
// nothing.
void TForm1::LoadBikDirectory()
{
    m_bik = LoadInstalledBikDirectory();
    N11->setToolTip(MenuTip(m_bik.get()));
}

void TForm1::N11Click()
{
    const QString path = AskDirectoryFile();
    if (path.isEmpty())
        return;
    // The result goes into a local first, so a refused file leaves m_bik and the menu's tip as
    // they were, and the message can name the directory still in use.
    const BikDirectoryLoad load = InstallBikDirectory(path);
    if (!load.directory) {
        dialogs().Message(JoinLines(
            {QStringLiteral("Файл %1 не принят: %2.").arg(QuotedFilePath(path), load.error),
             m_bik ? QStringLiteral("Остаётся прежний %1.").arg(DescribeBikDirectory(*m_bik))
                   : QStringLiteral("Справочника БИК по-прежнему нет.")}));
        return;
    }
    m_bik = load.directory;
    N11->setToolTip(MenuTip(m_bik.get()));
    // The marks in the grid were worked out against the previous directory. In the journal view
    // this call returns at once.
    MarkProblems();
    dialogs().Message(QStringLiteral("Загружен %1.").arg(DescribeBikDirectory(*m_bik)));
}

void TForm1::BikEntered()
{
    if (ViewMode != ViewAdd || !m_bikTyped)
        return;
    // Cleared before the question below opens: a call that arrives while the box is up stops at
    // the check above unless the flag has been set again.
    m_bikTyped = false;
    if (!m_bik)
        return;
    // The directory is asked as of the day in the date row, not today.
    const QDate date = PaymentDay(SG->Cells(1, fields::Date), DatePattern());
    const std::optional<BikFill> fill = FillFromBikDirectory(*m_bik, SG->Cells(1, fields::Bik), date);
    if (!fill)
        return;
    const std::pair<int, QString> rows[] = {{fields::BankName, fill->bankName},
                                            {fields::CorrAccount, fill->corrAccount}};
    // A value the directory leaves empty never counts as different, so it cannot wipe what was
    // typed. A bank name may be spelt otherwise if SameBankName accepts it; the account has to
    // match exactly.
    const auto differs = [this](int row, const QString &value) {
        const QString typed = SG->Cells(1, row);
        return !value.isEmpty() && typed != value && !(row == fields::BankName && SameBankName(typed, value));
    };
    QStringList replaced;
    for (const auto &[row, value] : rows)
        if (differs(row, value) && !SG->Cells(1, row).isEmpty())
            replaced << QStringLiteral("%1: «%2» на «%3»").arg(FieldLabels.at(row), SG->Cells(1, row), value);
    // A refusal protects only the filled rows. With a bank name typed and the account empty, "No"
    // keeps the name and the loop below still writes the account.
    const bool replace =
        replaced.isEmpty() ||
        dialogs().Ask(JoinLines({QStringLiteral("Заменить по справочнику БИК?"), replaced.join(u'\r')}),
                      AskKind::Confirmation);
    bool changed = false;
    for (const auto &[row, value] : rows)
        if (differs(row, value) && (replace || SG->Cells(1, row).isEmpty())) {
            SG->SetCells(1, row, value);
            changed = true;
        }
    // One redraw after both rows, and none if nothing was written.
    if (changed && PreviewShown())
        PreviewRedraw();
}

// Reads the date by the same pattern as BikEntered, and passes a null directory when none is
// loaded.
QList<DetailProblem> TForm1::PaymentProblems(const std::array<QString, fields::Count> &values, bool qrCode,
                                             QString *staleNote) const
{
    return CheckPaymentWithBikDirectory(m_bik.get(), values, DatePattern(), qrCode, staleNote);
}
