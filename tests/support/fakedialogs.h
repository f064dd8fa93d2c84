#pragma once
// Answers the program's message boxes without showing them.

#include <QList>
#include <QStringList>

#include "ui/dialogs.h"

class FakeDialogs : public Dialogs {
public:
    FakeDialogs() { setDialogs(this); }
    ~FakeDialogs() override { setDialogs(nullptr); }

    QStringList messages;
    QStringList questions;
    QList<AskKind> questionKinds;
    // Answers for the next questions about an unsaved payment, in order;
    // when none is left, the next of `answers` (Yes saves, No does not).
    QList<SaveAnswer> saveAnswers;
    QStringList errors;
    // Answers for the next questions, in order; No when none is left.
    QList<bool> answers;
    QStringList failedCloses;
    // Answers for the next failed closes, in order; Stay when none is left.
    QList<FailedCloseChoice> closeAnswers;
    QStringList fileCaptions;
    // Answers for the next file dialogs, in order; cancelled when none is left.
    QStringList fileNames;

    void Message(const QString &text) override { messages << text; }
    bool Ask(const QString &text, AskKind kind) override
    {
        questions << text;
        questionKinds << kind;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    SaveAnswer AskSave(const QString &text) override
    {
        if (!saveAnswers.isEmpty()) {
            questions << text;
            questionKinds << AskKind::Information;
            return saveAnswers.takeFirst();
        }
        return Ask(text, AskKind::Information) ? SaveAnswer::Save : SaveAnswer::DontSave;
    }
    void Error(const QString &text) override { errors << text; }
    FailedCloseChoice AskFailedClose(const QString &text) override
    {
        failedCloses << text;
        return closeAnswers.isEmpty() ? FailedCloseChoice::Stay : closeAnswers.takeFirst();
    }
    QString AskSaveFileName(const QString &caption, const QString &) override
    {
        fileCaptions << caption;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
};
