#include "core/syserror.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>

#include <windows.h>

int LastSystemError() { return int(GetLastError()); }

SystemFailure KindOfSystemError(int code)
{
    switch (DWORD(code)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return SystemFailure::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return SystemFailure::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return SystemFailure::DiskFull;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return SystemFailure::NotFound;
    case ERROR_WRITE_PROTECT:
        return SystemFailure::ReadOnlyDisk;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
        return SystemFailure::DeviceError;
    case ERROR_FILE_TOO_LARGE:
        return SystemFailure::TooLarge;
    case ERROR_FILENAME_EXCED_RANGE:
        return SystemFailure::NameTooLong;
    case ERROR_TOO_MANY_OPEN_FILES:
        return SystemFailure::TooManyOpen;
    default:
        return SystemFailure::Other;
    }
}

int NewFileError(const QString &path)
{
    const QString name = QStringLiteral("%1.%2").arg(path).arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    const std::wstring native = QDir::toNativeSeparators(name).toStdWString();
    HANDLE file = CreateFileW(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return int(GetLastError());
    CloseHandle(file);
    return 0; // it could be made now: the failure before has no number to tell
}

int AccessDeniedError() { return ERROR_ACCESS_DENIED; }

int SystemErrorOf(const std::error_code &error)
{
    if (error.category() == std::system_category())
        return error.value();
    // The C library's numbers, which std::filesystem may give here.
    switch (error.value()) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EIO:
        return ERROR_IO_DEVICE;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    default:
        return ERROR_GEN_FAILURE;
    }
}
