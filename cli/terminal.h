#pragma once
// Whether the user watches standard error on a terminal.

bool StandardErrorIsTerminal();
