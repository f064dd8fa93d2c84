/*
 * Asks the system whether standard error is a terminal, and writes text as unchanged bytes.
 */
#include "cli/terminal.h"

#include <unistd.h>

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool WriteText(std::FILE *to, std::string_view utf8)
{
    const bool written = std::fwrite(utf8.data(), 1, utf8.size(), to) == utf8.size();
    // The flush runs even after a short write.
    return std::fflush(to) == 0 && written;
}
