#include "ui/startup.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "render/fontnotices.h"
#include "ui/globals.h"
#include "ui/mainwindow.h"
#include "ui/preview.h"

void StartUp()
{
    QuietFontFallbackNotices();
    QApplication::setApplicationName(ApplicationTitle);
    QApplication::setWindowIcon(QIcon(QPixmap(QStringLiteral(":/icon"), "PNG")));

    Form1 = new TForm1;
    Form3 = new TForm3(Form1);
    Form1->show();
}
