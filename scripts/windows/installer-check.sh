#!/usr/bin/env bash
# Installs the program with its installer, silently, into the Wine prefix in
# WINEPREFIX; checks the shortcuts, saves a payment from pd4sb.exe started as
# the Start menu's shortcut starts it; with the program running, the setup and
# the uninstaller, silent or not, must change nothing (silent: exit status 2;
# the wizard asks to close it, «Отмена» ends it, «Повтор» goes on); installs
# again over it and uninstalls: the journal in Документы\ПД-4сб must outlive
# both. Runs under tests/xvfb.sh.
#   installer-check.sh WORKDIR SETUP.EXE
set -euo pipefail
work=$(realpath -m "$1") setup=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
fail() { echo "installer: $*" >&2; exit 1; }

# As on a Russian Windows, whose code page the shortcuts' paths are in.
export LC_ALL=C.UTF-8 LANGUAGE=
mkdir -p "$work/locales" && localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8"
ru=(env LOCPATH="$work/locales" LC_ALL=ru_RU.UTF-8)
# No menu entries for the Linux desktop from the shortcuts.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

profile=$(wine cmd /c 'echo %USERPROFILE%' | tr -d '\r')
programs_win="$profile\\AppData\\Local\\Programs\\ПД-4сб"
journal_win="$profile\\Documents\\ПД-4сб"
programs=$(winepath -u "$programs_win" | sed 's:/$::')
journal_dir=$(winepath -u "$journal_win" | sed 's:/$::')
menu=$(winepath -u "$profile\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs")
desktop=$(winepath -u "$profile\\Desktop")
shortcut="ПД-4сб (налог).lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\pd4sb'
[[ ! -L "${journal_dir%/*}" ]] || fail "Documents is a link out of the prefix"
rm -rf "$journal_dir"

"${ru[@]}" wine "$setup" /S /DESKTOP || fail "the silent install failed"
wineserver -w
for f in pd4sb.exe pd4sb-render.exe uninstall.exe ПРОЧТИ.txt copyright.txt; do
  [[ -f "$programs/$f" ]] || fail "$programs_win\\$f was not installed"
done
[[ -d "$journal_dir" ]] || fail "$journal_win was not made"
wine reg query "$uninstall_key" /v QuietUninstallString | grep -q 'uninstall.exe" /S' ||
  fail "no uninstaller registered under $uninstall_key"
for lnk in "$menu/$shortcut" "$desktop/$shortcut"; do
  [[ -f "$lnk" ]] || fail "no shortcut $lnk"
  mapfile -t read_back < <(python3 "$here/lnk.py" "$lnk")
  [[ "${read_back[0]}" == "$programs_win\\pd4sb.exe" ]] || fail "$lnk starts \"${read_back[0]}\""
  [[ "${read_back[1]}" == "$journal_win" ]] || fail "$lnk starts in \"${read_back[1]}\""
done

# The program as the shortcut starts it: in the journal's folder. One value
# typed and saved with the save button, then the exit button.
setxkbmap ru
. "$here/program-window.sh"
# A process of ours ending, within a minute.
ends() { # PID
  timeout 60 tail --pid="$1" -f /dev/null
}
start_program() { # [PROGRAM, by default the installed one]
  (cd "$journal_dir" && exec "${ru[@]}" wine "${1:-$programs_win\\pd4sb.exe}") >"$work/pd4sb.log" 2>&1 &
  pid=$!
  window=$(program_window "$pid" "$work/no-window.png") || {
    cat "$work/pd4sb.log" >&2
    fail "no window of the installed pd4sb.exe took the keys; the screen is in $work/no-window.png"
  }
}
close_program() {
  # Above a setup's question, should that cover the exit button.
  xdotool windowraise "$window"
  click_panel "$window" "$exit_x"
  ends "$pid" || fail "the exit button did not close pd4sb.exe"
  wait "$pid" || { cat "$work/pd4sb.log" >&2; fail "pd4sb.exe failed"; }
}
# The window opens with the first row, the recipient's, taking the keys.
recipient="УФК по г. Москве (ИФНС № 27)"
start_program
type_checked "$recipient" || fail "the recipient typed did not arrive"
click_panel "$window" "$save_x"
for _ in $(seq 600); do
  [[ -s "$journal_dir/vrelok.base" ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[[ -s "$journal_dir/vrelok.base" ]] || fail "the save wrote no $journal_win\\vrelok.base"
close_program
iconv -f WINDOWS-1251 -t UTF-8 "$journal_dir/vrelok.base" | grep -qF "|$recipient|" ||
  fail "the journal lacks the recipient typed"
cp "$journal_dir/vrelok.base" "$work/journal.saved"

# With the program running, neither the setup nor the uninstaller may change a
# file: each installed file gets a mark of its own (the running pd4sb.exe and
# the uninstaller aside), and every file, shortcut and the uninstaller's key
# must be as they were afterwards. A setup that wrote would put a marked file
# back unmarked, as it once put a new pd4sb-render.exe beside the old pd4sb.exe.
for f in pd4sb-render.exe ПРОЧТИ.txt copyright.txt; do
  printf 'mark' >>"$programs/$f"
done
state() {
  (cd "$programs" && find . -type f -exec sha256sum {} + | sort)
  ls -l --time-style=+ "$menu/$shortcut" "$desktop/$shortcut"
  wine reg query "$uninstall_key" | tr -d '\r' | sort
}
state >"$work/state.before"
unchanged() { # WHAT
  state >"$work/state.after"
  diff "$work/state.before" "$work/state.after" >&2 || fail "$1 changed the installed program"
}
# The window of a setup's question (its caption names the setup, as the
# wizard's does), once it shows; then its keys.
question() { # CAPTION, the window to wait for
  timeout 120 xdotool search --sync --onlyvisible --name "^$1" | head -1
}
gone() { # WINDOW
  for _ in $(seq 600); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# A setup or the uninstaller run with the program open: it must end with
# status 2 and change nothing. Given the caption of its question, that is
# answered «Отмена» (Escape).
refuses() { # WHAT CAPTION|"" PROGRAM ARGS...
  local what=$1 caption=$2 rc=0 box run
  shift 2
  "${ru[@]}" wine "$@" >"$work/setup.log" 2>&1 &
  run=$!
  if [[ -n "$caption" ]]; then
    box=$(question "$caption") || fail "$what asked nothing"
    xdotool windowfocus --sync "$box" key Escape
  fi
  ends "$run" || fail "$what did not end"
  wait "$run" || rc=$?
  ((rc == 2)) || { cat "$work/setup.log" >&2; fail "$what ended with $rc, not 2"; }
  unchanged "$what"
}
start_program
refuses "the silent install over the running program" "" "$setup" /S
refuses "the silent uninstall of the running program" "" "$programs_win\\uninstall.exe" /S "_?=$programs_win"
refuses "the setup over the running program, answered «Отмена»," "Установка " "$setup"
refuses "the uninstaller of the running program, answered «Отмена»," "Удаление " \
  "$programs_win\\uninstall.exe" "_?=$programs_win"

close_program

# A copy run from another folder leaves the installed files free: its mutex
# alone tells the setup that the program is open.
mkdir -p "$work/copy"
cp "$programs/pd4sb.exe" "$work/copy/pd4sb.exe"
start_program "$(winepath -w "$work/copy/pd4sb.exe")"
refuses "the silent install while a copy elsewhere runs" "" "$setup" /S
close_program
start_program

# «Повтор» once the program is closed: the setup goes on to its wizard, which
# is then left with its own Cancel.
"${ru[@]}" wine "$setup" >"$work/setup.log" 2>&1 &
setup_pid=$!
box=$(question "Установка ") || fail "the setup over the running program asked nothing"
close_program
xdotool windowfocus --sync "$box" key Return
gone "$box" || fail "«Повтор» after the program closed did not end the question"
wizard=$(question "Установка ") || fail "«Повтор» after the program closed did not go on to the wizard"
[[ "$wizard" != "$box" ]] || fail "the question stayed after «Повтор»"
xdotool windowfocus --sync "$wizard" key Escape
ends "$setup_pid" || fail "the wizard's Cancel did not end the setup"
wait "$setup_pid" || true
unchanged "the wizard left at its first page"

# Installed again over itself, as a newer version would be: the journal stays.
"${ru[@]}" wine "$setup" /S || fail "the install over the installed one failed"
wineserver -w
cmp -s "$work/journal.saved" "$journal_dir/vrelok.base" || fail "installing again changed the journal"

"${ru[@]}" wine "$programs_win\\uninstall.exe" /S || fail "the silent uninstall failed"
wineserver -w
# The uninstaller runs from a copy of itself, which may still be going.
for _ in $(seq 300); do
  [[ -e "$programs" ]] || break
  sleep 0.1
done
[[ ! -e "$programs" ]] || fail "$programs_win is still there after the uninstall: $(ls "$programs")"
[[ ! -e "$menu/$shortcut" && ! -e "$desktop/$shortcut" ]] || fail "a shortcut is still there after the uninstall"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "$uninstall_key is still there"; fi
cmp -s "$work/journal.saved" "$journal_dir/vrelok.base" || fail "the uninstall did not leave the journal as it was"
echo "setup: installed per user with its shortcuts starting in $journal_win; the journal saved there outlived a reinstall and the uninstall"
