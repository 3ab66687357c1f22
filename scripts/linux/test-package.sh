#!/usr/bin/env bash
# Tries the Debian package as a reader would, on a clean Debian 12:
#   1. builds dist/ondiva_<version>_amd64.deb (scripts/linux/package.sh), and the
#      same program packed again as the next release, for the upgrade;
#   2. makes a clean Debian 12 root from Debian's archive (mmdebstrap) with an
#      Italian locale, and installs the package there with apt, which must pull
#      every library the program needs;
#   3. as an ordinary user, on a virtual screen (Xvfb), starts the program from
#      /usr/bin: its catalogue must appear in ~/.local/share/ondiva, a search
#      must find the demo's rows, and the update file of n.61 must apply;
#   4. as another user whose data folder holds an Access qx.mdb (made from the
#      demo by makeaccess, in the test build): Sì to the conversion, which
#      reads it through the package's own reader and libmdb, keeps the original
#      and gives every article;
#   5. upgrades to the next release: the user's catalogue keeps the rows the
#      update added, and the program finds them; Help > About names the folder;
#   6. purges the package: the user's catalogue stays, byte for byte.
#
#   scripts/linux/test-package.sh
#
# Needs root (the clean root is a chroot) and Debian's archive. Screenshots go to
# build-deb/shots. The mirror is http://deb.debian.org/debian unless
# ONDIVA_DEBIAN_MIRROR names another.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$PWD"
[ "$(id -u)" -eq 0 ] || { echo "test-package: must run as root (it makes a chroot)" >&2; exit 2; }

missing=()
for p in mmdebstrap xvfb xdotool x11-utils xclip imagemagick sqlite3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

started=$SECONDS
./scripts/linux/package.sh
deb="$(ls -t dist/ondiva_*-1_amd64.deb | head -n 1)"
build="$(realpath -m "${DEB_BUILD_DIR:-build-deb}")"
# The next release: the same build packed again with the Debian revision raised.
next_dir="$build/next"
rm -rf "$next_dir"
(cd "$build" && cpack -G DEB -B "$next_dir" -D CPACK_DEBIAN_PACKAGE_RELEASE=2 >/dev/null)
next="$(ls "$next_dir"/ondiva_*-2_amd64.deb)"

shots="$build/shots"
rm -rf "$shots"
mkdir -p "$shots"
step_prefix=test-package
title="Ondiva Magazine Database Search Engine 1.0"
program=
# shellcheck source=../lib/xdrive.sh
. scripts/lib/xdrive.sh

# An Access catalogue (Jet 4) made from the demo by the test build's makeaccess.
host="$(realpath -m "${HOST_BUILD_DIR:-build}")"
[ -f "$host/CMakeCache.txt" ] || cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$host" -j2 --target makeaccess demo_catalogue >/dev/null
query_demo() { sqlite3 "file:$host/bin/qx.mdb?mode=ro" "$1"; }

work="$(mktemp -d "${TMPDIR:-/var/tmp}/ondiva-cleanroot.XXXXXX")"
access="$work/jet4.mdb"
"$host/bench/makeaccess" jet4 "$host/bin/qx.mdb" "$access"
root="$work/root"
xvfb=
# Unmounts what the test mounted in the root, then removes the root; a root
# with anything still mounted is left where it is rather than emptied.
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; } || true
    mountpoint -q "$root/proc" 2>/dev/null && umount "$root/proc"
    local mounts
    if mounts="$(findmnt -rn -o TARGET)" && ! grep -qF "$root/" <<<"$mounts"; then
        rm -rf --one-file-system "$work"
    else
        echo "test-package: $root may still have mounts: left in place" >&2
    fi
    # Run with sudo, what was built is given back to the one who ran it.
    if [ -n "${SUDO_UID:-}" ]; then
        chown -R "$SUDO_UID:$SUDO_GID" "$repo/dist" "$build" "$host" 2>/dev/null || true
    fi
}
trap cleanup EXIT

mirror="${ONDIVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
step "making a clean Debian 12 root from $mirror"
mmdebstrap --quiet --mode=root --variant=apt --format=directory --include=locales \
    --customize-hook='echo "it_IT.UTF-8 UTF-8" > "$1/etc/locale.gen"' \
    --customize-hook='chroot "$1" locale-gen >/dev/null' \
    --customize-hook='chroot "$1" useradd --create-home --shell /bin/bash lettore' \
    --customize-hook='chroot "$1" useradd --create-home --shell /bin/bash lettrice' \
    bookworm "$root" "deb $mirror bookworm main" "deb $mirror bookworm-updates main"
mount -t proc proc "$root/proc"
inside() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

step "apt install ./$(basename "$deb")"
cp "$deb" "$next" "$root/tmp/"
inside apt-get update -qq
inside apt-get install -y -q "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
    { tail -n 30 "$work/install.log" >&2; fail "apt could not install the package"; }
step "apt installed $(grep -c '^Setting up' "$work/install.log") packages"
for f in /usr/bin/ondiva /usr/bin/ondiva-accessreader /usr/bin/ondiva-catalogue /usr/share/ondiva/qx.mdb \
    /usr/share/applications/it.ondiva.Catalogo.desktop /usr/share/metainfo/it.ondiva.Catalogo.metainfo.xml; do
    [ -e "$root$f" ] || fail "the package did not install $f"
done
shipped="$(sha256sum <"$root/usr/share/ondiva/qx.mdb")"

# A virtual screen on a display number no other is using, which Xvfb names.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -ac 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(cat "$work/display")"
export DISPLAY="$display"

home="$root/home/lettore"
catalogue="$home/.local/share/ondiva/qx.mdb"
# start USER: the program from /usr/bin, as USER, with an Italian desktop's
# environment (the X screen is reached through its abstract socket); the first
# window of the program's title that shows is $window.
start() {
    chroot "$root" install -d -o "$1" -g "$1" -m 700 "/tmp/runtime-$1"
    chroot --userspec="$1:$1" "$root" env -i HOME="/home/$1" USER="$1" LOGNAME="$1" \
        PATH=/usr/bin:/bin LANG=it_IT.UTF-8 DISPLAY="$display" XDG_RUNTIME_DIR="/tmp/runtime-$1" \
        ondiva >>"$work/program.log" 2>&1 &
    program=$!
    window="$(waitfor 60)" || { cat "$work/program.log" >&2; fail "the window did not show"; }
}
stop() {
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=
}
query() { sqlite3 "file:$catalogue?mode=ro" "$1"; }
# found TERM: the rows the articles' list shows after a search for TERM
found() {
    xdotool mousemove --window "$window" 440 38 click 1 # the articles' search box
    press "$window" ctrl+a
    xdotool type --delay 20 "$1"
    press "$window" Return
    sleep 1
    xdotool mousemove --window "$window" 340 112 click 1 # the list below it
    copy_rows "$window" ctrl+c
}

step "the program as the user lettore: the catalogue appears in the data folder"
start lettore
[ -f "$catalogue" ] || fail "no catalogue in ~/.local/share/ondiva"
[ "$(stat -c %u "$catalogue")" = "$(chroot "$root" id -u lettore)" ] || fail "the catalogue is not the user's own"
[ "$(head -c 15 "$catalogue")" = "SQLite format 3" ] || fail "the catalogue in the data folder is not a catalogue"
icon="$(xprop -id "$window" _NET_WM_ICON)"
grep -qF 'Icon (32 x 32)' <<<"$icon" || fail "the window does not carry the program's icon"
shot package-window

step "a search finds the demo's rows"
expected="$(query "SELECT count(*) FROM ARTICOLI WHERE ARTICOLO LIKE '%caff%'")"
[ "$expected" -gt 0 ] 2>/dev/null || fail "the demo catalogue has no title with caff ($expected)"
rows="$(found caff)"
[ "$(grep -c . <<<"$rows")" = "$expected" ] || fail "the list shows for caff: $rows (the catalogue has $expected)"
shot package-search
step "$expected rows for caff"

step "File > Update database with the update file of n.61"
cp examples/aggiornamento-n61.txt "$home/"
chroot "$root" chown lettore:lettore /home/lettore/aggiornamento-n61.txt
updates() { query 'SELECT count(*) FROM AGGIORNAMENTI' 2>/dev/null || echo unreadable; }
before="$(updates)"
update_title='^Ondiva Magazine Database Update$'
before_dialog="$(visible "$update_title")"
choose_file "$window" "alt+f u" /home/lettore/aggiornamento-n61.txt
question="$(opened "$update_title" "$before_dialog" 30)" || fail "no question before the update"
shot package-update-question
answer "$question" s || fail "the update question did not take Sì"
for _ in $(seq 60); do [ "$(updates)" != "$before" ] && break; sleep 0.5; done
[ "$(updates)" = "$((before + 1))" ] || fail "the update was not imported (updates recorded: $before, then $(updates))"
notice="$(opened "$update_title" "$before_dialog" 30)" || fail "no notice after the update"
answer "$notice" Return || fail "the notice after the update did not close"
added="$(query "SELECT count(*) FROM ARTICOLI WHERE ARTICOLO LIKE 'Compressori all''opera%'")"
[ "$added" = 1 ] || fail "the update did not add its article ($added)"
stop

step "an Access catalogue in another user's data folder: converted through the package's reader"
access_home="$root/home/lettrice/.local/share/ondiva"
mkdir -p "$access_home"
cp "$access" "$access_home/qx.mdb"
chroot "$root" chown -R lettrice:lettrice /home/lettrice/.local
start lettrice
question="$window"
shot package-access-question
# Sì is the default; pressed again only while the question is shown (Return in
# the progress dialog would press its Annulla).
answer "$question" Return || fail "the conversion question did not take Sì"
for _ in $(seq 120); do
    [ "$(head -c 15 "$access_home/qx.mdb")" = "SQLite format 3" ] && break
    sleep 0.5
done
[ "$(head -c 15 "$access_home/qx.mdb")" = "SQLite format 3" ] || fail "the Access catalogue was not converted"
cmp -s "$access" "$access_home/qx-originale-access.mdb" || fail "the Access original was not kept as it was"
converted_rows="$(sqlite3 "file:$access_home/qx.mdb?mode=ro" 'SELECT count(*) FROM ARTICOLI')"
[ "$converted_rows" = "$(query_demo 'SELECT count(*) FROM ARTICOLI')" ] ||
    fail "the converted catalogue has $converted_rows articles, the Access file $(query_demo 'SELECT count(*) FROM ARTICOLI')"
# The notice, told from the progress dialog of the same title by its text.
notice=
for _ in $(seq 30); do
    for id in $(comm -13 <(echo "$question") <(visible "^$title\$")); do
        shown "$id" && grep -q "è stato convertito" <<<"$(said "$id")" && { notice="$id"; break 2; }
    done
    sleep 0.5
done
[ -n "$notice" ] || fail "no notice after the conversion"
shot package-access-notice
answer "$notice" Return || fail "the notice after the conversion did not close"
stop
step "converted: $converted_rows articles, the original kept"

step "upgrade to $(basename "$next"): the user's catalogue keeps the added rows"
kept="$(sha256sum <"$catalogue")"
inside apt-get install -y -q "/tmp/$(basename "$next")" >"$work/upgrade.log" 2>&1 ||
    { tail -n 30 "$work/upgrade.log" >&2; fail "apt could not upgrade the package"; }
[ "$(chroot "$root" dpkg-query -W -f='${Version}' ondiva)" = "$(dpkg-deb --field "$next" Version)" ] ||
    fail "the package was not upgraded"
[ "$(sha256sum <"$catalogue")" = "$kept" ] || fail "the upgrade changed the user's catalogue"
start lettore
rows="$(found compressori)"
grep -q "^Compressori all'opera - prima parte" <<<"$rows" || fail "after the upgrade the search does not find the added article: $rows"
shot package-upgraded
about="$(summon "$window" "^About Ondiva Magazine\$" 0 "alt+h a" "Escape Escape")" || fail "Help > About opened nothing"
text="$(said "$about")"
grep -qF "/home/lettore/.local/share/ondiva/qx.mdb" <<<"$text" || fail "About does not name the catalogue in the data folder: $text"
grep -q "Ultimo aggiornamento registrato: n.61" <<<"$text" || fail "About does not name the update: $text"
shot package-about
answer "$about" Return || fail "About did not close"
stop

step "apt purge: the user's catalogue stays"
kept="$(sha256sum <"$catalogue")"
inside apt-get purge -y -q ondiva >"$work/purge.log" 2>&1 || { tail -n 30 "$work/purge.log" >&2; fail "apt could not remove the package"; }
[ ! -e "$root/usr/bin/ondiva" ] || fail "the program is still installed"
[ "$(sha256sum <"$catalogue")" = "$kept" ] || fail "the removal changed the user's catalogue"
[ "$(query 'SELECT count(*) FROM ARTICOLI WHERE ARTICOLO LIKE '"'"'Compressori%'"'")" = 1 ] ||
    fail "the added article is gone after the removal"
[ "$shipped" != "$kept" ] || fail "the catalogue is the shipped one"
step "passed in $((SECONDS - started)) s"
