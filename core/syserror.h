#pragma once
// The system's numbers for failed calls (errno on POSIX, GetLastError() on
// Windows) sorted into the kinds of failure a user is told about. One file
// per system beside this header does it.

#include <QString>

#include <system_error>

enum class SystemFailure {
    Other,        // told in the system's own words only
    AccessDenied, // no right to the file or its folder
    InUse,        // another program has the file open or locked
    DiskFull,
    QuotaExceeded,
    NotFound,     // no such file or folder on the way to it
    NotAFolder,   // the way to the file passes through something that is no folder
    IsAFolder,
    ReadOnlyDisk,
    DeviceError,  // the disk failed or went away
    TooLarge,
    NameTooLong,
    TooManyOpen,
};

// The number the last failed call left, read before anything else can change it.
int LastSystemError();

SystemFailure KindOfSystemError(int code);

// Why no temporary file could be made beside path, called right after
// QSaveFile failed to make one: errno as that failure left it on POSIX; on
// Windows, where Qt's calls after the failure change GetLastError(), the
// number from making such a file here (removed as it is closed), 0 when
// one could be made now.
int NewFileError(const QString &path);

// The system's number for a refused access, for a refusal the program finds
// itself (a file that may not be written) before asking the system.
int AccessDeniedError();

// The system's number behind an error from std::filesystem.
int SystemErrorOf(const std::error_code &error);
