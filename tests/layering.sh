#!/usr/bin/env bash
# Fails when an include runs upward or across the layers:
# core <- render <- ui, and cli on core and render only.
set -euo pipefail
cd "$(dirname "$0")/.."
bad=0
check() { # folder, forbidden pattern, what
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" --include='*.h' --include='*.cpp' || true)
  if [[ -n "$hits" ]]; then
    echo "$1 may not include $3:"
    echo "$hits"
    bad=1
  fi
}
check core 'render/|ui/|cli/|QtGui|QtWidgets|QtPrintSupport|QImage|QPainter|QFont|QColor|QWidget|QApplication|QGuiApplication' 'render, ui, cli or Qt Gui'
check render 'ui/|cli/|QtWidgets|QtPrintSupport|QWidget|QApplication|QPrinter' 'ui, cli or Qt Widgets'
check cli 'ui/|QtWidgets|QtPrintSupport|QWidget|QApplication' 'ui or Qt Widgets'
if ((bad)); then
  exit 1
fi
echo "layers: every include runs downward"
