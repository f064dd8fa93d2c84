#!/usr/bin/env bash
# Cross-builds pd4sb.exe and pd4sb-render.exe for 64-bit Windows with
# MinGW-w64, tests them under Wine and packs dist/pd4sb-<version>-win64.zip.
#
# A static Qt and libqrencode for Windows are built once from Debian's own
# source packages (the same versions as the Linux build) into
# ~/.cache/pd4sb/<name> (PD4SB_CACHE overrides the folder), and reused.
#
#   scripts/windows.sh            everything
#   scripts/windows.sh --prepare  only the static Qt and libqrencode
#
# The programs are tested under Wine (on Xvfb where a window shows), against
# the Linux build in build/; no real Windows is involved.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
triple=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=${PD4SB_JOBS:-2}
# The tools' words that the checks read (objdump's "DLL Name", icotool, lpstat)
# are the English ones, whatever the user's language; the program under Wine
# is given its Russian locale where a check needs it.
export LC_ALL=C.UTF-8 LANGUAGE=

"$root/scripts/setup.sh" --windows

# The Windows Qt is built from the very source the Linux Qt came from.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qr_version=$(dpkg-query -W -f='${Version}' libqrencode-dev)

# A static Qt without what the program does not use. The tablet events need a
# header Debian's tarball leaves out.
qt_options=(
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF
  -DFEATURE_network=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
)
qt_patch="$root/scripts/windows/qt-software-gl-without-opengl.patch"
options_hash=$( (printf '%s\n' "${qt_options[@]}" "$qr_version"; cat "$qt_patch" "$toolchain") | sha256sum | cut -c1-10)
cache=${PD4SB_CACHE:-$HOME/.cache/pd4sb/win64-qt${qt_version%%+*}-static-$options_hash}
mkdir -p "$cache/src"
qt_prefix="$cache/qt"
qr_prefix="$cache/qrencode"
echo "Windows libraries: $cache"

# apt-get source through deb-src entries made from the system's own apt
# sources (its mirror, its proxy settings), kept in a folder of our own: the
# system's sources stay as they are.
fetch_source() { # package version
  local apt="$cache/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$cache/src"
  if [[ ! -f "$apt/sources.list.d/system-src.sources" ]]; then
    "$root/scripts/windows/apt-src-entries.sh" "$apt/sources.list.d"
  fi
  local opts=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  mkdir -p "$apt/cache/archives/partial"
  if [[ ! -f "$apt/updated" ]]; then
    apt-get "${opts[@]}" update -qq
    touch "$apt/updated"
  fi
  # Where the mirror lacks the Debian part, the upstream tarball alone will do.
  (cd "$cache/src" && { apt-get "${opts[@]}" source -qq "$1=$2" ||
    { apt-get "${opts[@]}" source -qq --tar-only "$1=$2" && tar xf "$1"_*.orig.tar.*; }; })
}

build_qt() {
  [[ -f "$qt_prefix/.done" ]] && return
  local src
  src=$(find "$cache/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  if [[ -z "$src" ]]; then
    fetch_source qt6-base "$qt_version"
    src=$(find "$cache/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  fi
  if [[ ! -f "$src/.pd4sb-patched" ]]; then
    patch -d "$src" -p1 <"$qt_patch"
    touch "$src/.pd4sb-patched"
  fi
  # Debian's host tools (moc, rcc, uic) serve the cross build.
  cmake -S "$src" -B "$cache/build-qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}"
  nice -n 15 cmake --build "$cache/build-qt" -j"$jobs"
  cmake --install "$cache/build-qt"
  touch "$qt_prefix/.done"
  rm -rf "$cache/build-qt"
}

build_qrencode() {
  [[ -f "$qr_prefix/.done" ]] && return
  local src
  src=$(find "$cache/src" -maxdepth 1 -type d -name 'qrencode-*' | head -1)
  if [[ -z "$src" ]]; then
    fetch_source qrencode "$qr_version"
    src=$(find "$cache/src" -maxdepth 1 -type d -name 'qrencode-*' | head -1)
  fi
  cmake -S "$src" -B "$cache/build-qrencode" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qr_prefix" -DBUILD_SHARED_LIBS=OFF \
    -DWITH_TOOLS=OFF -DWITH_TESTS=OFF -DWITHOUT_PNG=ON
  nice -n 15 cmake --build "$cache/build-qrencode" -j"$jobs"
  cmake --install "$cache/build-qrencode"
  touch "$qr_prefix/.done"
  rm -rf "$cache/build-qrencode"
}

build_qt
build_qrencode
[[ "${1:-}" == "--prepare" ]] && exit 0

# The project, cross-built against them (Qt's toolchain file loads ours).
build="$root/build-win64"
qr_source=$(find "$cache/src" -maxdepth 1 -type d -name 'qrencode-*' | head -1)
qt_source=$(find "$cache/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
PKG_CONFIG_LIBDIR="$qr_prefix/lib/pkgconfig" cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$qr_prefix" \
  -DCMAKE_BUILD_TYPE=Release -DPD4SB_TESTS=ON -DPD4SB_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
nice cmake --build "$build" -j"$jobs"
exes=("$build/ui/pd4sb.exe" "$build/cli/pd4sb-render.exe")
# Nothing to put beside them: only the system's own DLLs are imported.
for exe in "${exes[@]}"; do
  if ${triple}-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | grep -viE '^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|comctl32|winspool|ws2_32|winmm|imm32|uxtheme|dwmapi|version|netapi32|userenv|mpr|d3d9|d3d11|d2d1|dwrite|dxgi|setupapi|wtsapi32|authz|shcore|msvcrt|api-ms-win-.*)\.(dll|drv)$'; then
    echo "$(basename "$exe") needs the DLLs above beside it" >&2
    exit 1
  fi
done

version=$(sed -n 's/^project(pd4sb VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
"$root/scripts/windows/resources-check.sh" "$version" "${exes[@]}"

# Linux's own build draws and saves what the Windows one must match.
if [[ ! -f "$root/build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$root/build" -j"$jobs" --target pd4sb pd4sb-render

# A Wine prefix of our own. Arial and Times New Roman are the Liberation fonts
# there, as fontconfig makes them on Linux, so that text measures the same.
# No menu entries for the Linux desktop from what is installed there.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's server outlives its programs for a while: it goes with the script.
trap 'wineserver -k 2>/dev/null || true' EXIT
if [[ ! -f "$WINEPREFIX/.ready" ]]; then
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "Courier New" /t REG_SZ /d "Liberation Mono" /f >/dev/null
  wineserver -w
  touch "$WINEPREFIX/.ready"
fi
if [[ ! -f "$WINEPREFIX/.fonts-in-four-styles" ]]; then
  "$root/scripts/windows/wine-fonts.sh"
  touch "$WINEPREFIX/.fonts-in-four-styles"
fi
# Wine links the user's Documents, Desktop and the like to the Linux home:
# folders of the prefix's own instead, so that the tests leave nothing there.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [[ -L "$link" ]]; then rm "$link" && mkdir "$link"; fi
done
# Nor a payment an earlier run left unsaved: it would be offered back at the
# next start, with its question before the window the checks wait for.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"ПД-4сб (налог)"

echo "== The core and render tests under Wine"
(cd "$build" && ctest -R '^tst_' --output-on-failure)
echo "== pd4sb-render.exe against the Linux build"
"$root/scripts/windows/render-check.sh" "$build/check/render" "$root/build/cli/pd4sb-render" \
  "$build/cli/pd4sb-render.exe" "$root/README.md"
echo "== pd4sb-render.exe's text in a console and through a pipe"
"$root/scripts/windows/console-check.sh" "$build/check/console" "$root/build/cli/pd4sb-render" \
  "$build/cli/pd4sb-render.exe"
echo "== pd4sb.exe with real keys on Xvfb"
bash "$root/tests/xvfb.sh" "$root/scripts/windows/gui-check.sh" "$build/check/gui" \
  "$root/build/ui/pd4sb" "$build/ui/pd4sb.exe" "$build/check/pd4sb-wine.png"
echo "== pd4sb.exe prints through Windows' print path to CUPS"
bash "$root/tests/xvfb.sh" "$root/scripts/windows/print-check.sh" "$build/check/print" \
  "$root/build/cli/pd4sb-render" "$build/ui/pd4sb.exe"

echo "== The zip, the relink kit and the installer"
"$root/scripts/windows/pack.sh" "$root" "$build" "$version" "$qt_prefix" "$qr_prefix" "$qt_source" "$qr_source"
name="pd4sb-$version-win64"
"$root/scripts/windows/relink-check.sh" "$build/check/relink" "$root/dist/$name-relink.zip" \
  "$qt_prefix" "$qr_prefix" "$build"
echo "== The installer under Wine"
bash "$root/tests/xvfb.sh" "$root/scripts/windows/installer-check.sh" "$build/check/installer" \
  "$root/dist/$name-setup.exe"
