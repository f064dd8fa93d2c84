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
    QStringList errors;
    // Answers for the next questions, in order; No when none is left.
    QList<bool> answers;

    void Message(const QString &text) override { messages << text; }
    bool Ask(const QString &text, AskKind kind) override
    {
        questions << text;
        questionKinds << kind;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void Error(const QString &text) override { errors << text; }
};
