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
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
triple=x86_64-w64-mingw32
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
jobs=${PD4SB_JOBS:-2}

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

# apt-get source with a deb-src entry of our own: the system's sources stay as they are.
fetch_source() { # package version
  local apt="$cache/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$cache/src"
  if [[ ! -f "$apt/sources.list.d/debian-src.sources" ]]; then
    cat >"$apt/sources.list.d/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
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
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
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
