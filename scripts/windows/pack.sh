#!/usr/bin/env bash
# Packs the Windows programs: dist/pd4sb-<version>-win64.zip, the installer
# dist/pd4sb-<version>-win64-setup.exe (NSIS) and the relink kit
# dist/pd4sb-<version>-win64-relink.zip for the statically linked LGPL parts.
#   pack.sh ROOT BUILD VERSION QT_PREFIX QRENCODE_PREFIX QT_SOURCE QRENCODE_SOURCE
set -euo pipefail
root=$1 build=$2 version=$3 qt_prefix=$4 qr_prefix=$5 qt_source=$6 qr_source=$7
here="$root/scripts/windows"
triple=x86_64-w64-mingw32
name="pd4sb-$version-win64"
stage="$build/zip/$name"
kit="$build/zip/$name-relink"
dist="$root/dist"
rm -rf "$build/zip" && mkdir -p "$stage/licenses/Qt" "$stage/licenses/libqrencode" "$dist"

# Windows' Notepad of old wants CR LF, and a byte order mark to take the text as UTF-8.
windows_text() { { printf '\xef\xbb\xbf'; sed 's/$/\r/'; }; }
qt_deb="qt6-base $(dpkg-query -W -f='${source:Version}' qt6-base-dev)"
qr_deb="qrencode $(dpkg-query -W -f='${source:Version}' libqrencode-dev)"
sed -e "s/@VERSION@/$version/g" -e "s/@QT_DEB@/$qt_deb/g" -e "s/@QRENCODE_DEB@/$qr_deb/g" \
  "$here/ПРОЧТИ.txt" | windows_text >"$stage/ПРОЧТИ.txt"
# The program's terms in Russian: what the installer's first page shows.
sed "s/@VERSION@/$version/g" "$root/packaging/windows/copyright.txt" | windows_text >"$stage/copyright.txt"
cp "$build/ui/pd4sb.exe" "$build/cli/pd4sb-render.exe" "$stage/"
${triple}-strip "$stage"/*.exe
cp "$qt_source"/LICENSES/{LGPL-3.0-only,GPL-3.0-only,GPL-2.0-only,Qt-GPL-exception-1.0}.txt "$stage/licenses/Qt/"
cp "$qt_source/debian/copyright" "$stage/licenses/Qt/copyright"
cp "$qr_source/COPYING" "$stage/licenses/libqrencode/COPYING"

rm -f "$dist/$name.zip" "$dist/$name-relink.zip" "$dist/$name-setup.exe"
python3 "$here/zip.py" "$dist/$name.zip" "$stage"

# The relink kit, with the same note and licences.
python3 "$here/relink-kit.py" "$build" "$qt_prefix" "$qr_prefix" "$kit" ui/pd4sb.exe cli/pd4sb-render.exe
cp -r "$stage/ПРОЧТИ.txt" "$stage/copyright.txt" "$stage/licenses" "$kit/"
python3 "$here/zip.py" "$dist/$name-relink.zip" "$kit"

# The installer: NSIS (makensis) rather than an MSI from wixl, for a per-user
# install without administrator rights, a shortcut with its own working
# folder and a Russian wizard, all of which Debian's nsis has.
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/windows/pd4sb.ico" \
  -DOUTFILE="$dist/$name-setup.exe" "$root/packaging/windows/pd4sb.nsi"

python3 "$here/zip-check.py" "$dist/$name.zip" "$name/ПРОЧТИ.txt" "$name/pd4sb.exe" "$name/pd4sb-render.exe" \
  "$name/copyright.txt" "$name/licenses/Qt/LGPL-3.0-only.txt" "$name/licenses/libqrencode/COPYING"
python3 "$here/zip-check.py" "$dist/$name-relink.zip" "$name-relink/ПРОЧТИ.txt" "$name-relink/relink.sh" \
  "$name-relink/link-pd4sb.txt" "$name-relink/link-pd4sb-render.txt" "$name-relink/libraries.txt" \
  "$name-relink/build/core/libpd4sb_core.a" "$name-relink/build/ui/libpd4sb_ui.a"
echo "Written: dist/$name.zip, dist/$name-relink.zip, dist/$name-setup.exe"
