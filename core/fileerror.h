#pragma once
// The system's reason for a failed file operation, told in plain words.

#include <QString>

enum class FileAccess { Read, Write };

// "Нет места на диске (No space left on device)": the common reasons in
// plain Russian, the system's own text after them for whoever looks further;
// any other text comes back as it is.
QString PlainFileError(const QString &systemText, FileAccess access = FileAccess::Write);
