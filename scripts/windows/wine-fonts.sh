#!/usr/bin/env bash
# Arial and Times New Roman in the Wine prefix in WINEPREFIX, in all four
# styles, made from the Liberation fonts (see wine-fonts.py); Courier New
# stays Wine's replacement by Liberation Mono.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fonts=$(winepath -u 'C:\windows\Fonts')
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
/usr/bin/python3 "$here/wine-fonts.py" "$fonts" | while IFS='=' read -r value file; do
  wine reg add "$key" /v "$value" /t REG_SZ /d "$file" /f >/dev/null
done
# An earlier prefix replaced them by the Liberation names.
for family in Arial "Times New Roman"; do
  wine reg delete 'HKCU\Software\Wine\Fonts\Replacements' /v "$family" /f >/dev/null 2>&1 || true
done
wineserver -w
