#!/bin/bash
# Starts the unzipped Windows program under Wine on a virtual screen, as a user
# would, from a folder with accented letters in its path:
#   1. on the demo catalogue: waits for its window, searches for "caffè" and
#      checks that the articles' list holds as many rows as the catalogue has
#      titles containing it (the list's rows copied with Ctrl+A, Ctrl+C and read
#      from the clipboard, which Wine hands on to X); opens them in a results
#      window, which must hold the same rows, sort them by issue, filter them,
#      copy them with the column titles and export them as CSV (read back by
#      LibreOffice when installed) and PDF (read back by pdftotext); searches
#      "perche'", which must offer the 8 rows found ignoring accents in one
#      step; opens the guide with F1; imports the update file of n.61 through
#      File > Update database, which Help > About must then name; has File >
#      Open earlier catalogue… refuse a text file and ask about an Access one,
#      takes screenshots;
#   2. on an Access catalogue: answers Sì to the conversion, which must read the
#      file through the package's own readers (the 32-bit one cannot start under
#      a 64-bit-only Wine, so the 64-bit one takes over) and Windows' ODBC,
#      served by mdbtools' driver as package.sh registers it.
#
#   scripts/windows/smoke.sh ZIP ODBC_DATA [SHOTS_DIR]
# Screenshots go to SHOTS_DIR (default build-windows/shots).
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 ZIP ODBC_DATA [SHOTS_DIR]" >&2
    exit 2
fi
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
zip="$(realpath "$1")"
data="$(realpath "$2")"
shots="$(realpath -m "${3:-$HERE/../../build-windows/shots}")"
mkdir -p "$shots"
command -v xclip >/dev/null || { echo "smoke: FAIL: xclip is not installed (package xclip)" >&2; exit 1; }
export WINEPREFIX="${ONDIVA_QT_CACHE:-$HOME/.cache/ondiva}/wine64-smoke"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export ODBCSYSINI="$data/odbcinst"
title="Ondiva Magazine Database Search Engine 1.0"
step_prefix=smoke
# shellcheck source=../lib/xdrive.sh
. "$HERE/../lib/xdrive.sh"

display=":${ONDIVA_SMOKE_DISPLAY:-41}"
# Room for the window at 144 dots per inch too (1.5 times 683 by 553, and the menu).
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$display"
program=
cleanup() {
    [ -z "$program" ] || kill "$program" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
profile_win="$(wine cmd /c echo '%USERPROFILE%' 2>/dev/null | tr -d '\r')"
profile="$(winepath -u "$profile_win")"
documents="$profile/Documenti/Niccolò"
rm -rf "$documents"
mkdir -p "$documents/Catalogo" "$documents/Conversione"
unzip -q "$zip" -d "$documents/Catalogo"
unzip -q "$zip" -d "$documents/Conversione"

# An Italian Windows: Qt's own buttons read Sì and No.
italian() { LANG=it_IT.UTF-8 LC_ALL=it_IT.UTF-8 "$@"; }
step "starting the program on the demo catalogue"
italian wine "$documents/Catalogo/Ondiva/ondiva.exe" >/dev/null 2>&1 &
program=$!
window="$(waitfor 90)" || fail "the window did not show"
shot window
press "$window" c a f f egrave Return # Caffè: typed accented text
shot search

step "the articles' list holds every title with caffè, whatever the case"
catalogue="$documents/Catalogo/Ondiva/qx.mdb"
expected="$(sqlite3 "file:$catalogue?mode=ro" "SELECT replace(ARTICOLO, char(10), ' ') FROM ARTICOLI" |
    LC_ALL=it_IT.UTF-8 grep -ciF 'caffè' || true)"
[ "$expected" -gt 0 ] 2>/dev/null || fail "the demo catalogue has no title with caffè to look for ($expected)"
# A click in the articles' list (the first pane's, below its search box) gives
# it the focus; Ctrl+A selects every row, Ctrl+C copies them, one a line.
copied=
for try in 1 2 3; do
    xdotool mousemove --window "$window" 340 112 click 1
    press "$window" ctrl+a ctrl+c
    sleep 1
    copied="$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)"
    [ -n "$copied" ] && break
    step "nothing copied from the articles' list (try $try)"
done
[ -n "$copied" ] || fail "Ctrl+A, Ctrl+C in the articles' list copied nothing"
shot search-selected
rows="$(awk 'END { print NR }' <<<"$copied")"
[ "$rows" = "$expected" ] || fail "the list shows $rows rows for caffè, the catalogue has $expected titles with it: $copied"
others="$(cut -f1 <<<"$copied" | LC_ALL=it_IT.UTF-8 grep -viF 'caffè' || true)"
[ -z "$others" ] || fail "the list shows titles without caffè: $others"
step "$rows rows for caffè, as in the catalogue"

step "importing the update file of n.61"
updates() { sqlite3 "file:$catalogue?mode=ro" 'SELECT count(*) FROM AGGIORNAMENTI' 2>/dev/null || echo unreadable; }
before="$(updates)"
cp "$HERE/../../examples/aggiornamento-n61.txt" "$documents/"
update_title='^Ondiva Magazine Database Update$'
before_dialog="$(visible "$update_title")"
choose_file "$window" "alt+f u" "$profile_win\\Documenti\\Niccolò\\aggiornamento-n61.txt" update-dialog
question="$(opened "$update_title" "$before_dialog" 30)" || fail "no question before the update"
shot update-question
answer "$question" s || fail "the update question did not take Sì" # No is the default button
for _ in $(seq 60); do [ "$(updates)" != "$before" ] && break; sleep 0.5; done
after="$(updates)"
[ "$after" = "$((before + 1))" ] || fail "the update was not imported (updates recorded: $before, then $after)"
notice="$(opened "$update_title" "$before_dialog" 30)" || fail "no notice after the update"
shot update-notice
answer "$notice" Return || fail "the notice after the update did not close"

# earlier FILE SHOT: File > Open earlier catalogue… with FILE typed into its
# dialog; the id of the window that shows next (a notice or a question).
earlier() {
    local main_ids
    # The windows of the program's title shown now are the main window's own
    # (Wine may have made it more than one by then).
    main_ids="$(visible "^$title\$")"
    choose_file "$window" "alt+f o" "$1" "$2-dialog"
    opened "^$title\$" "$main_ids" 30
}
step "File > Open earlier catalogue: a text file named lettera.mdb is refused"
printf 'Caro Niccolò,\r\necco il catalogo.\r\n' > "$documents/lettera.mdb"
in_use="$(sha256sum < "$catalogue")"
refusal="$(earlier "$profile_win\\Documenti\\Niccolò\\lettera.mdb" earlier)" || fail "no notice for lettera.mdb"
shot earlier-refused
text="$(said "$refusal")"
grep -q "non è un catalogo" <<<"$text" || fail "the notice for lettera.mdb says: $text"
answer "$refusal" Return || fail "the refusal did not close"
step "an Access catalogue: the question says the catalogue in use is kept; No (the default) changes nothing"
cp "$data/jet4.mdb" "$documents/qx.mdb"
question="$(earlier "$profile_win\\Documenti\\Niccolò\\qx.mdb" earlier-access)" || fail "no question for the Access catalogue"
shot earlier-question
text="$(said "$question")"
# The update made the catalogue the user's own: it is to be kept.
grep -q "«qx-precedente.mdb»" <<<"$text" || fail "the question does not name where the catalogue in use is kept: $text"
answer "$question" Return || fail "the question did not take No"
[ "$(sha256sum < "$catalogue")" = "$in_use" ] || fail "the catalogue in use changed"
ls "$documents/Catalogo/Ondiva" | grep -q "portando\|precedente" && fail "files were left beside the catalogue"

# save_as WINDOW PATH [TYPES]: Esporta… (Ctrl+S) from the list that has the
# focus in WINDOW, with PATH (Windows) typed into the file dialog, after moving
# TYPES entries down its file types (the second is PDF): the dialog gives the
# name the chosen type's extension.
save_as() {
    local dialog
    dialog="$(summon "$1" "" 400 ctrl+s)" || fail "Esporta… opened no file dialog"
    sleep 1
    # From the name box, Tab reaches the file types; Shift+Tab comes back.
    [ "${3:-0}" = 0 ] || press "$dialog" Tab $(printf 'Down %.0s' $(seq "$3")) shift+Tab
    take_name "$dialog" "$2"
}

step "the results window after caffè: the list's rows, sorted by issue, filtered, copied with headers"
before_results="$(visible)"
results=
for try in 1 2 3; do
    xdotool mousemove --window "$window" 340 112 click 1
    press "$window" Return # Apri in una finestra
    results="$(opened "^Articoli per Titolo: \"caffè\" - $expected ricorrenze\$" "$before_results" 10)" && break
    step "no results window after Enter on the list (try $try)"
done
[ -n "$results" ] || fail "Enter on the articles' list opened no window titled for $expected rows"
shot results-window
with_headers="$(copy_rows "$results" ctrl+shift+c)"
[ "$(head -n 1 <<<"$with_headers")" = "$(printf 'Articolo\tAutore\tRivista')" ] ||
    fail "Copia con intestazioni does not begin with the column titles: $(head -n 1 <<<"$with_headers")"
[ "$(tail -n +2 <<<"$with_headers" | sort)" = "$(sort <<<"$copied")" ] ||
    fail "the results window does not hold the list's rows"
# A click on the last column's title (it stretches to the window's right edge) sorts by issue.
results_width="$(width "$results")"
sorted=
for try in 1 2 3; do
    xdotool mousemove --window "$results" $((results_width - 40)) 50 click 1
    sleep 1
    xdotool mousemove --window "$results" 100 100 click 1
    sorted="$(copy_rows "$results" ctrl+c)"
    cut -f3 <<<"$sorted" | sort -n -c 2>/dev/null && break
    step "the rows are not sorted by issue after a click on its title (try $try)"
done
cut -f3 <<<"$sorted" | sort -n -c 2>/dev/null || fail "a click on Rivista did not sort the rows by issue: $(cut -f3 <<<"$sorted" | tr '\n' ' ')"
[ "$(sort <<<"$sorted")" = "$(sort <<<"$copied")" ] || fail "sorting changed the rows"
shot results-sorted
# The filter: the issue of the first row, in any column.
issue="$(head -n 1 <<<"$sorted" | cut -f3)"
want="$(awk -F'\t' -v t="$issue" 'index($1, t) || index($2, t) || index($3, t)' <<<"$copied" | sort)"
press "$results" alt+f
xdotool type --delay 20 "$issue"
sleep 1
press "$results" Tab
filtered="$(copy_rows "$results" ctrl+c)"
[ "$(sort <<<"$filtered")" = "$want" ] || fail "the filter $issue left: $filtered (expected: $want)"
shot results-filtered
step "filtered by $issue: $(awk 'END { print NR }' <<<"$filtered") rows"

step "Esporta… as CSV and as PDF"
rm -f "$documents/risultati.csv" "$documents/risultati.pdf"
save_as "$results" "$profile_win\\Documenti\\Niccolò\\risultati.csv"
for _ in $(seq 20); do [ -s "$documents/risultati.csv" ] && break; sleep 0.5; done
[ -s "$documents/risultati.csv" ] || fail "no risultati.csv was written"
[ "$(head -c 3 "$documents/risultati.csv" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "the CSV has no UTF-8 mark"
if command -v soffice >/dev/null; then
    out="$(mktemp -d)"
    soffice --headless "-env:UserInstallation=file://$out/profile" --infilter=CSV:59,34,76,1,,1040,true \
        --convert-to "tsv:Text - txt - csv (StarCalc):9,34,76,1,,1040,true" "$documents/risultati.csv" \
        --outdir "$out" >/dev/null 2>&1 || true
    [ -f "$out/risultati.tsv" ] || fail "LibreOffice did not read the CSV"
    calc="$(tail -n +2 "$out/risultati.tsv" | tr -d '\r' | sed 's/"\([^\t]*\)"/\1/g; s/""/"/g' | sort)"
    [ "$calc" = "$want" ] || fail "LibreOffice reads the CSV as: $calc (expected: $want)"
    rm -rf "$out"
    step "LibreOffice gives back every cell of the CSV"
else
    step "LibreOffice is not installed: the CSV is not read back"
fi
save_as "$results" "$profile_win\\Documenti\\Niccolò\\risultati" 1
for _ in $(seq 20); do [ -s "$documents/risultati.pdf" ] && break; sleep 0.5; done
[ "$(head -c 5 "$documents/risultati.pdf")" = "%PDF-" ] || fail "no PDF was written"
if command -v pdftotext >/dev/null; then
    pages="$(pdftotext "$documents/risultati.pdf" - | tr -s ' \n' '  ')"
    while IFS=$'\t' read -r title _; do
        grep -qF "$(tr -s ' ' <<<"$title" | cut -c1-40)" <<<"$pages" || fail "the PDF lacks the title $title"
    done <<<"$filtered"
    step "the PDF holds every title"
else
    step "pdftotext is not installed: the PDF is not read back"
fi

answer "$results" Escape || fail "Esc did not close the results window"

step "perche' finds nothing as typed, and offers the rows with perché"
# Every title with perché however written (8 in the demo, one more from n.61).
perche_rows="$(sqlite3 "file:$catalogue?mode=ro" "SELECT replace(ARTICOLO, char(10), ' ') FROM ARTICOLI" |
    LC_ALL=it_IT.UTF-8 grep -ciE "perch(é|è|ê|ë|e)" || true)"
xdotool mousemove --window "$window" 440 38 click 1 # the articles' search box
press "$window" ctrl+a
xdotool type --delay 20 "perche'"
press "$window" Return
shot perche
before_wider="$(visible)"
wider=
for try in 1 2 3 4 5 6; do
    # Tab from the list reaches the line above it; Space opens its rows.
    xdotool mousemove --window "$window" 340 112 click 1
    press "$window" Tab space
    wider="$(opened "^Articoli per Titolo: \"perche'\" ignorando gli accenti - $perche_rows ricorrenze\$" "$before_wider" 5)" && break
    step "no window of the rows ignoring accents (try $try)"
done
[ -n "$wider" ] || fail "perche' offered no window of $perche_rows rows found ignoring accents"
shot perche-wider
perche="$(copy_rows "$wider" ctrl+c)"
[ "$(awk 'END { print NR }' <<<"$perche")" = "$perche_rows" ] || fail "the window ignoring accents holds: $perche"
[ -z "$(cut -f1 <<<"$perche" | grep -v 'Perché' || true)" ] || fail "rows without Perché: $perche"
answer "$wider" Escape || fail "Esc did not close the window of the rows ignoring accents"

step "F1 opens the guide"
guide="$(summon "$window" "^Come cercare\$" 0 F1)" || fail "F1 opened no guide"
shot guide
answer "$guide" Escape || fail "the guide did not close"

step "Help > About names the update recorded last"
about="$(summon "$window" "^About Ondiva Magazine\$" 0 "alt+h a" "Escape Escape")" || fail "Help > About opened nothing"
shot about
text="$(said "$about")"
grep -q "Ultimo aggiornamento registrato: n.61" <<<"$text" || fail "About says: $text"
answer "$about" Return || fail "About did not close"
kill "$program" 2>/dev/null || true
wineserver -k 2>/dev/null || true
program=

step "the window at 144 dots per inch"
# Wine takes the screen's resolution from LogPixels; Qt scales the window by 1.5.
dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -w
}
dpi 144
italian wine "$documents/Catalogo/Ondiva/ondiva.exe" >/dev/null 2>&1 &
program=$!
window="$(waitfor 90)" || fail "the window did not show at 144 dots per inch"
width="$(xwininfo -id "$window" | sed -n 's/^ *Width: //p')"
[ "$width" -ge 1000 ] || fail "at 144 dots per inch the window is $width pixels wide, not scaled"
press "$window" c a f f egrave Return
shot window-144dpi
kill "$program" 2>/dev/null || true
wineserver -k 2>/dev/null || true
program=
dpi 96

step "starting the program on an Access catalogue"
access="$documents/Conversione/Ondiva"
cp "$data/jet4.mdb" "$access/qx.mdb"
italian wine "$access/ondiva.exe" >/dev/null 2>&1 &
program=$!
question="$(waitfor 90)" || fail "no question about converting the Access catalogue"
shot conversion-question
# Sì, pressed again only while the conversion has not started: Enter in the
# progress dialog would press its Annulla. Wine may show the progress and the
# notice in the question's own window, so what is checked is the outcome.
before_files="$(ls "$access")"
for try in 1 2 3 4; do
    press "$question" Return
    for _ in $(seq 10); do [ "$(ls "$access")" != "$before_files" ] && break 2; sleep 0.5; done
    step "the conversion has not started after Sì (try $try)"
done
converted() { [ "$(head -c 15 "$access/qx.mdb" | tr -d '\0')" = "SQLite format 3" ]; }
for _ in $(seq 240); do
    [ -f "$access/qx-originale-access.mdb" ] && converted && break
    sleep 0.5
done
converted || fail "the catalogue was not converted"
cmp -s "$data/jet4.mdb" "$access/qx-originale-access.mdb" || fail "the Access original was not kept as it was"
sleep 2 # the progress dialog, of the same title, closes before the notice shows
notice="$(waitfor 30)" || fail "no notice after the conversion"
shot conversion-notice
answer "$notice" Return || step "a window of the program's title stays after Enter"
waitfor 30 >/dev/null || fail "no window after the conversion"
kill -0 "$program" 2>/dev/null || fail "the program ended after the conversion"
shot conversion-window
step "passed"
