// A second program on a journal that another one holds says so in its
// caption, and keeps a typed payment in a file of the user's choice. Its
// journal's session follows the holder's writes and takes the journal once
// the holder lets it go.

#include <QDir>

#include "core/journalformat.h"
#include "ui/dialogs.h"
#include "ui/mainwindow.h"

namespace {

const QString Caption = QStringLiteral("Quillo: ПД-4сб (налог) ред. 20.05.2010");

} // namespace

void TForm1::updateCaption()
{
    setWindowTitle(m_session.readOnly() ? Caption + QStringLiteral(" — только чтение") : Caption);
}

QString TForm1::AskOtherFile()
{
    return dialogs().AskSaveFileName(QStringLiteral("Сохранить в другой файл"),
                                     QDir::home().filePath(JournalFileName));
}
