#pragma once
// Message boxes behind one small interface, so tests can answer them.

#include <QString>

#include <functional>

class QWidget;

enum class AskKind { Information, Confirmation };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain box, one OK button, captioned with the application title.
    virtual void Message(const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool Ask(const QString &text, AskKind kind) = 0;
    // The standard error box with the system's text.
    virtual void Error(const QString &text) = 0;
};

// The implementation in use; the real boxes unless a test installed its own.
Dialogs &dialogs();
// Installs d (not owned) in place of the real boxes; nullptr restores them.
void setDialogs(Dialogs *d);

// Lines of a box's text are joined by a single carriage return.
QString JoinLines(std::initializer_list<QString> lines);
