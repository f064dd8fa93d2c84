#pragma once
// Starts the windows the way the program does (StartUp), inside a scratch
// working directory so that no real journal file is touched.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/journalfile.h"
#include "core/recoveryfile.h"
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
        delete Form1; // and Form3 with it
        Form1 = nullptr;
        Form3 = nullptr;
        forgetUnsaved();
        QDir::setCurrent(oldCwd);
    }

    // A window deleted here was not ended by anyone: the next start is a
    // fresh one, with no unsaved payment to offer.
    void forgetUnsaved() { RemoveRecovery(RecoveryPath(JournalFileName)); }

    // Started again as at start, on this journal file in the scratch folder.
    void RestartWith(const QByteArray &journal)
    {
        QFile f(JournalFileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(journal);
        f.close();
        delete Form1;
        Form1 = nullptr;
        Form3 = nullptr;
        forgetUnsaved();
        StartUp();
    }
};
