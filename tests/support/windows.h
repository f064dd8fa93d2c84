#pragma once
// Starts the windows the way the program does (StartUp), inside a scratch
// working directory so that no real journal file is touched.

#include <QDir>
#include <QTemporaryDir>

#include "ui/mainwindow.h"
#include "ui/preview.h"
#include "ui/startup.h"

struct Windows {
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();

    Windows()
    {
        QDir::setCurrent(dir.path());
        StartUp();
    }
    ~Windows()
    {
        delete Form1; // Form3 is its child
        Form1 = nullptr;
        Form3 = nullptr;
        QDir::setCurrent(oldCwd);
    }
};
