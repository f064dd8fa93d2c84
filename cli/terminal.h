#pragma once
// Where the program's text goes: a terminal (a console on Windows) or a file
// or pipe.

#include <cstdio>
#include <string_view>

// Whether the user watches standard error on a terminal.
bool StandardErrorIsTerminal();

// Writes UTF-8 text to stdout or stderr; false when it could not. A Windows
// console shows bytes in its own code page, so it is given wide characters;
// a file or a pipe gets the UTF-8 bytes as they are.
bool WriteText(std::FILE *to, std::string_view utf8);
