#include "core/syserror.h"

#include <cerrno>

int LastSystemError() { return errno; }

SystemFailure KindOfSystemError(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return SystemFailure::AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return SystemFailure::InUse;
    case ENOSPC:
        return SystemFailure::DiskFull;
    case EDQUOT:
        return SystemFailure::QuotaExceeded;
    case ENOENT:
        return SystemFailure::NotFound;
    case ENOTDIR:
        return SystemFailure::NotAFolder;
    case EISDIR:
        return SystemFailure::IsAFolder;
    case EROFS:
        return SystemFailure::ReadOnlyDisk;
    case EIO:
    case ENXIO:
    case ENODEV:
        return SystemFailure::DeviceError;
    case EFBIG:
        return SystemFailure::TooLarge;
    case ENAMETOOLONG:
        return SystemFailure::NameTooLong;
    case EMFILE:
    case ENFILE:
        return SystemFailure::TooManyOpen;
    default:
        return SystemFailure::Other;
    }
}

int NewFileError(const QString &) { return errno; }

int AccessDeniedError() { return EACCES; }

int SystemErrorOf(const std::error_code &error) { return error.value(); }
