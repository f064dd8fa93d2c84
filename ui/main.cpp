#include <QApplication>

#include "ui/mainwindow.h"
#include "ui/startup.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    StartUp();
    const int rc = app.exec();
    delete Form1;
    return rc;
}
