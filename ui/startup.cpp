#include "ui/startup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include "render/fontnotices.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"

namespace {

// Qt's own texts (the print dialog, the Yes and No of a question) in Russian
// like the rest of the program, where Qt's translations are installed
// (qt6-translations-l10n); in English otherwise.
void SpeakRussianInQtDialogs()
{
    static QTranslator *qtTexts = nullptr;
    if (qtTexts)
        return;
    qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
}

} // namespace

void StartUp()
{
    QuietFontFallbackNotices();
    SpeakRussianInQtDialogs();
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/icon"), "PNG")));

    Form1 = new TForm1;
    Form3 = new TForm3(Form1);
    Form1->show();
}
