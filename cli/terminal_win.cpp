/*
 * Detects a console behind standard error and writes UTF-8 text, converted to UTF-16 for a console
 * and passed through stdio otherwise.
 */
#include "cli/terminal.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool WriteText(std::FILE *to, std::string_view utf8)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(to)));
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, and that failure selects the plain byte path.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        const bool written = std::fwrite(utf8.data(), 1, utf8.size(), to) == utf8.size();
        return std::fflush(to) == 0 && written;
    }
    // What stdio still holds comes first.
    std::fflush(to);
    // MultiByteToWideChar fails on a zero length, which would turn an empty text into an error.
    if (utf8.empty())
        return true;
    // This first call only measures; the second one fills the buffer.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    // A console may take a long text in parts.
    const wchar_t *next = wide.data();
    size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        const auto part = static_cast<DWORD>(std::min<size_t>(left, 16384));
        // Zero characters written counts as failure, or the loop would never end.
        if (!WriteConsoleW(handle, next, part, &written, nullptr) || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}
