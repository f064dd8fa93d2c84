#pragma once
// How a file operation went, and the system's reason for a failure told in
// plain words.

#include <QString>

enum class FileAccess { Read, Write };

// One outcome for every save, load, copy, removal and restore of a file.
struct FileOutcome {
    bool ok = true;
    // When !ok: the reason in plain words, with the system's own text.
    QString errorString;
    // The system's number behind errorString (errno; GetLastError() on
    // Windows), 0 when the system named none.
    int systemError = 0;
    // The file was written whole, but the system did not confirm that it, or
    // its name in the folder, reached the disk: a power cut may still undo it.
    bool unconfirmed = false;
};

// A failure told in the program's own words; the system's number where one lies behind it.
FileOutcome FileFailure(const QString &reason, int systemError = 0);

// A failure the system named by its number: its plain words (PlainFileError).
FileOutcome SystemFailed(int systemError, FileAccess access = FileAccess::Write);

// The same failure, its text put into a sentence: format's %1 is the reason.
FileOutcome Reworded(const FileOutcome &failure, const QString &format);

// "Нет места на диске (No space left on device)": the common reasons in
// plain Russian, the system's own text after them for whoever looks further;
// any other number is told in the system's own words.
QString PlainFileError(int systemError, FileAccess access = FileAccess::Write);

// The failure is for want of room: a full disk, a quota, a limit on a file's size.
bool WantsRoom(const FileOutcome &failure);

// A size as the user reads it: «900 байт», «12 КБ», «3,5 МБ».
QString SizeText(qint64 bytes);

// A write that the system took nothing of and gave no reason for.
QString NothingWrittenText();

// A file's name as texts for the user give it: «vrelok.base».
QString QuotedFileName(const QString &path);
// A file's full path as the system writes it, for a file the user must find: «C:\Users\u\vrelok.base.lock».
QString QuotedFilePath(const QString &path);
