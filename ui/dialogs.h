#pragma once
// Message boxes behind one small interface, so tests can answer them.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

enum class AskKind { Information, Confirmation };

// The answer to the question about a payment typed and not saved.
enum class SaveAnswer { Save, DontSave, Cancel };

// What to do when the close could not write the journal.
enum class FailedCloseChoice {
    Retry,         // write to the journal's file again
    SaveElsewhere, // write the journal to another file
    Quit,          // quit without saving, once confirmed
    Stay,          // back to the program, the window stays open
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain box, one OK button, captioned with the application title.
    virtual void Message(const QString &text) = 0;
    // Yes/No question; true for Yes.
    virtual bool Ask(const QString &text, AskKind kind) = 0;
    // «Да», «Нет», «Отмена»; Esc is «Отмена».
    virtual SaveAnswer AskSave(const QString &text) = 0;
    // The standard error box with the system's text.
    virtual void Error(const QString &text) = 0;
    // The box that offers the ways out of a close that could not write.
    virtual FailedCloseChoice AskFailedClose(const QString &text) = 0;
    // The standard dialog that chooses a file to write; empty when cancelled.
    virtual QString AskSaveFileName(const QString &caption, const QString &suggested) = 0;
};

// The implementation in use; the real boxes unless a test installed its own.
Dialogs &dialogs();
// Installs d (not owned) in place of the real boxes; nullptr restores them.
void setDialogs(Dialogs *d);

// Lines of a box's text are joined by a single carriage return.
QString JoinLines(const QStringList &lines);
