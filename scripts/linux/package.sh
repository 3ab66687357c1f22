#!/usr/bin/env bash
# Builds the Debian package, dist/ondiva_<version>_amd64.deb, from Debian's own
# packages and nothing else, and checks it with lintian.
#
#   scripts/linux/package.sh
#
# The package comes from CPack's DEB generator rather than a debian/ folder and
# debhelper: the install rules the program already has (program, Access reader,
# helper, desktop entry, AppStream metadata, icons) are the package's contents
# as they are, and dpkg-shlibdeps finds the run-time libraries. Installed under
# /usr, the program keeps each user's catalogue in ~/.local/share/ondiva.
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/setup.sh
missing=()
for p in dpkg-dev lintian file; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build="${DEB_BUILD_DIR:-build-deb}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DONDIVA_SYSTEM_PACKAGE=ON -DONDIVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2
mkdir -p dist
root="$PWD"
(cd "$build" && cpack -G DEB -B "$root/dist/.cpack" >/dev/null)
deb="$(ls dist/.cpack/ondiva_*_amd64.deb)"
mv -f "$deb" dist/
rm -rf dist/.cpack
deb="dist/$(basename "$deb")"
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Depends | sed 's/^/package: Depends: /'
# lintian's errors fail the build; its warnings are printed (README explains them).
lintian --fail-on error "$deb" || {
    echo "package: lintian found errors" >&2
    exit 1
}
