#pragma once
// A sign, held until the process ends, that one of the programs runs: the
// Windows installer and uninstaller look for it (packaging/windows/pd4sb.nsi)
// and will not replace or remove files in use. Nothing to mark elsewhere.

// The name the installer asks for; it must stay as it is.
inline constexpr wchar_t RunningMarkName[] = L"pd4sb-running";

void MarkRunning();
