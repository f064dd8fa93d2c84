#pragma once
// The system's reason for a failed file operation, told in plain words.

#include <QString>

enum class FileAccess { Read, Write };

// "Нет места на диске (No space left on device)": the common reasons in
// plain Russian, the system's own text after them for whoever looks further;
// any other text comes back as it is.
QString PlainFileError(const QString &systemText, FileAccess access = FileAccess::Write);

// A write that the system took nothing of and gave no reason for.
QString NothingWrittenText();

// A file's name as texts for the user give it: «vrelok.base».
QString QuotedFileName(const QString &path);
// A file's full path as the system writes it, for a file the user must find: «/home/u/vrelok.base.lock».
QString QuotedFilePath(const QString &path);
