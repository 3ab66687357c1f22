# Drives the program's windows on an X screen (Xvfb) as a user would: waits for
# a window, presses keys in it, reads what it shows through the clipboard.
# Sourced by the scripts that try a built program end to end; they set:
#   title    the main window's title
#   program  the process id of the program started, or empty
#   shots    the folder for screenshots
# Needs xdotool, xwininfo (x11-utils), xclip and import (imagemagick).
#
# Under a loaded machine a key can reach a window before it takes input, and is
# lost: each step waits for its window, checks that the answer took, and presses
# a lost key again before it calls the program wrong.

step() { echo "${step_prefix:-try}: $*" >&2; }
fail() {
    echo "${step_prefix:-try}: FAIL: $*" >&2
    # What the screen showed, and the windows open, for whoever reads the log.
    import -window root "$shots/failure.png" 2>/dev/null && echo "${step_prefix:-try}: screenshot $shots/failure.png" >&2
    xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | sed "s/^/${step_prefix:-try}: window: /" >&2 || true
    exit 1
}
shot() { sleep 1; import -window root "$shots/$1.png"; step "screenshot $shots/$1.png"; }

# waitfor SECONDS: the id of a visible window with the program's title, once one shows
waitfor() {
    for _ in $(seq $(($1 * 2))); do
        id="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1)" && [ -n "$id" ] && {
            echo "$id"
            return 0
        }
        [ -z "$program" ] || kill -0 "$program" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}
# press WINDOW KEY...: the keys, typed into that window (a window manager is not
# there to give it the focus: without one the activation fails, and focusing does).
press() {
    timeout 5 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || timeout 5 xdotool windowfocus "$1" >/dev/null 2>&1 || true
    xdotool key "${@:2}"
}
# visible NAME: the ids of the windows shown whose title matches NAME; with
# no NAME, of every window shown (a file dialog may have no title)
visible() {
    if [ -n "${1:-}" ]; then
        xdotool search --onlyvisible --name "$1" 2>/dev/null | sort || true
    else
        xdotool search --onlyvisible --classname . 2>/dev/null | sort || true
    fi
}
width() { xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Width: //p'; }
shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# opened NAME BEFORE SECONDS [WIDTH]: the id of a window titled NAME (any, if
# NAME is empty), at least WIDTH pixels wide, that shows and was not among BEFORE
opened() {
    local new
    for _ in $(seq $(($3 * 2))); do
        for new in $(comm -13 <(echo "$2") <(visible "$1")); do
            shown "$new" && [ "$(width "$new")" -ge "${4:-0}" ] 2>/dev/null && { echo "$new"; return 0; }
        done
        [ -z "$program" ] || kill -0 "$program" 2>/dev/null || return 1
        sleep 0.5
    done
    return 1
}
# answer WINDOW KEY...: presses the keys in that window until it closes
answer() {
    local id="$1" try
    shift
    for try in 1 2 3 4; do
        press "$id" "$@"
        for _ in $(seq 10); do shown "$id" || return 0; sleep 0.5; done
        step "the window is still open after $* (try $try): pressing again"
    done
    return 1
}
# said WINDOW: the text of a Qt message box, copied with Ctrl+C (pressed again
# while the clipboard stays empty: the box may not take keys yet).
said() {
    local text= try
    for try in 1 2 3; do
        printf '' | xclip -selection clipboard >/dev/null 2>&1
        press "$1" ctrl+c
        sleep 1
        text="$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)"
        [ -n "$text" ] && break
    done
    printf '%s' "$text"
}
# copy_rows WINDOW KEY...: selects every row of the list that has the focus in
# WINDOW, copies them with the keys given and prints what the clipboard holds.
copy_rows() {
    local id="$1" text= try
    shift
    for try in 1 2 3; do
        printf '' | xclip -selection clipboard >/dev/null 2>&1
        press "$id" ctrl+a "$@"
        sleep 1
        text="$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)"
        [ -n "$text" ] && break
    done
    printf '%s' "$text"
}
# summon WINDOW NAME WIDTH KEYS [UNDO]: presses KEYS in WINDOW until a window
# titled NAME (any, if NAME is empty), at least WIDTH pixels wide, shows that was
# not there before; prints its id. UNDO is pressed between tries (Escape twice
# closes a menu that took its first key and lost the second).
summon() {
    local before try new
    before="$(visible)"
    for try in 1 2 3; do
        press "$1" $4
        new="$(opened "$2" "$before" 10 "$3")" && { echo "$new"; return 0; }
        step "nothing opened after $4 (try $try)"
        [ -z "${5:-}" ] || press "$1" $5
    done
    return 1
}
# take_name DIALOG PATH: types PATH into the name box of a file dialog, which
# has the focus, and takes it; typed again while the dialog stays open.
take_name() {
    local try
    for try in 1 2 3; do
        press "$1" End shift+Home
        xdotool type --delay 20 "$2"
        xdotool key Return
        for _ in $(seq 10); do shown "$1" || break; sleep 0.5; done
        shown "$1" || return 0
        step "the file dialog is still open (try $try): typing the name again"
    done
    fail "the file dialog did not take $2"
}
# choose_file WINDOW KEYS PATH [SHOT]: opens the file dialog that KEYS (a
# menu's accelerators) show in WINDOW, takes the screenshot SHOT of it, types
# PATH into its name box and takes it.
choose_file() {
    local dialog
    # At least 400 pixels wide: not the menu, which shows first.
    dialog="$(summon "$1" "" 400 "$2" "Escape Escape")" || fail "$2 opened no file dialog"
    sleep 1 # its name box has the focus
    [ -z "${4:-}" ] || shot "$4"
    take_name "$dialog" "$3"
}
