#include "ui/startup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

#include "render/fontnotices.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/outsideend.h"
#include "ui/preview.h"

namespace {

// Qt's own texts (standard buttons, the print dialog) in Russian whatever the
// system's language: every other text of the program is Russian.
void loadQtTranslation()
{
    const QString name = QStringLiteral("qtbase_ru");
    // Tests start the windows many times in one process; one translator serves.
    if (qApp->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *translator = new QTranslator(qApp);
    translator->setObjectName(name);
    // The Windows build carries it inside the program: a static Qt has no
    // folder of its own to look in.
    if (translator->load(name, QStringLiteral(":/i18n")) ||
        translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

} // namespace

void StartUp()
{
    QuietFontFallbackNotices();
    loadQtTranslation();
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/icon"), "PNG")));

    Form1 = new TForm1;
    Form3 = new TForm3;
    Form1->AttachPreview(Form3);
    Form1->show();
    // A logout or kill ends the program as its close box does, asking nothing.
    WatchEndRequests([] {
        if (Form1)
            Form1->EndFromOutside(false);
    });
}
