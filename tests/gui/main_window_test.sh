#!/usr/bin/env bash
# GUI scenarios of the main window with no waiter server on the network: the single-instance mutex,
# the first texts and the placement, maximising and resizing, the warnings, a typed address where
# nothing answers, the second instance, closing.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/gui/gui_lab"

lab_init
lab_host pc 192.168.1.50/24
# A computer on the network that runs no waiter server.
lab_host other 192.168.1.20/24
gui_init pc

# --- a start while another process holds the single-instance mutex and no main window exists
# (the first instance still starting): it ends at once, without a window or a message ---
out=$(drv_ok "start while the mutex is held" start-holding-mutex "$GUI_MUTEX" 20000 "Z:${GUI_APP//\//\\}")
check "a start while the mutex is held ends at once without a window" "$out" \
  "r['ended'] and r['exitCode']==0 and not r['windowSeen']"
out=$(drv mutex "$GUI_MUTEX") && lab_fail "the mutex outlived its holders: $out"

# --- the window as it opens: read the moment it is shown, before the first search changes it ---
gui_app_start_watched
out=$GUI_FIRST_TEXTS
shot startup
check "title and placement on a ${GUI_SCREEN_WIDTH}x$GUI_SCREEN_HEIGHT screen" "$out" \
  "r['title']==v[0] and r['rect']=={'x':315,'y':272,'width':650,'height':470}" "$GUI_CAPTION"
controls_in_place="[(c['class'].lower(), c['text'], c['rect']['x'], c['rect']['y'], c['rect']['width'],
                      c['rect']['height'], c['id']) for c in r['controls']]"
check "controls, their first texts and positions" "$out" \
  "$controls_in_place == $GUI_LAYOUT and all(c['visible'] for c in r['controls'])"
# The address field scrolls horizontally instead of wrapping (ES_AUTOHSCROLL).
check "address field style" "$out" "ctl(v[0])['style'] & 0x80 == 0x80" "$GUI_EDIT"
out=$(drv_ok "the running program holds the mutex" mutex "$GUI_MUTEX")
check "the running program holds the mutex" "$out" "r['exists']"

# --- maximising and resizing leave every control where it was (no size handling) ---
placements=("maximize $GUI_MAIN" "restore $GUI_MAIN" "resize $GUI_MAIN 900 700" "resize $GUI_MAIN 400 300"
            "resize $GUI_MAIN 650 470")
for placement in "${placements[@]}"; do
  read -ra how <<<"$placement"
  drv_ok "$placement" "${how[@]}" >/dev/null
  out=$(drv_ok "after $placement" texts)
  [ "${how[0]}" = maximize ] && shot maximised
  check "after $placement the controls stay in place" "$out" \
    "[t[2:] for t in $controls_in_place] == [t[2:] for t in $GUI_LAYOUT]"
done
out=$(drv_ok "window back in place" window "$GUI_MAIN")
check "window back in place" "$out" "r['rect']=={'x':315,'y':272,'width':650,'height':470}"

# --- "UYGULAMAYI AÇ" before any connection: a warning, and no Edge ---
drv_ok "open before connecting" click "$GUI_BUTTON_OPEN" >/dev/null
out=$(drv_ok "open before connecting" message-box 5000 --keep)
shot warning-open-before-connecting
check "open before connecting warns" "$out" \
  "r['caption']==v[0] and r['text']==v[1] and len(r['buttons'])==1 and r['owner']==v[2]" \
  "$GUI_CAPTION" "$T_OPEN_FIRST" "$GUI_MAIN"
drv_ok "close the warning" message-box 2000 >/dev/null
[ ! -e "$GUI_EDGE_LOG" ] || lab_fail "open before connecting started Edge: $(cat "$GUI_EDGE_LOG")"

# --- the first search finds nothing ---
gui_await_texts "search without a register" "$T_LOST" "$T_NOT_FOUND" 20000
shot search-not-found

# --- a typed address where no waiter server answers ---
out=$(gui_type_address 192.168.1.99 message-box 10000 --keep)
shot warning-no-waiter-page
check "typed address without a server warns" "$out" \
  "r['text']==v[0]+'\n\n'+v[1] and r['owner']==v[2]" "$T_NO_PAGE" "$T_FIREWALL" "$GUI_MAIN"
drv_ok "close the warning" message-box 2000 >/dev/null
gui_expect_texts "typed address without a server: texts" "$T_LOST" "$T_NO_PAGE"

# --- an address that is not a private one is refused before anything is sent ---
drv_ok "type a public address" type "$GUI_EDIT" 8.8.8.8 >/dev/null
drv_ok "connect by address" click "$GUI_BUTTON_CONNECT" >/dev/null
out=$(drv_ok "public address" message-box 5000)
check "public address warns" "$out" "r['text']==v[0]" "$T_BAD_ADDRESS"

# The log holds both outcomes; nothing was remembered and no Edge was started.
log=$GUI_DATA/baglanti.log
[ -f "$log" ] || lab_fail "no connection log in $GUI_DATA"
grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Not connected $T_NOT_FOUND\$" "$log" ||
  lab_fail "no log line for the failed search: $(cat "$log")"
grep -Eq "^[0-9-]{10} [0-9:]{8} Not connected $T_NO_PAGE\$" "$log" ||
  lab_fail "no log line for the failed typed address: $(cat "$log")"
grep -q "Connected" "$log" && lab_fail "a connection was logged: $(cat "$log")"
[ ! -e "$GUI_DATA/AnaKasa.json" ] || lab_fail "a pairing record was written: $(cat "$GUI_DATA/AnaKasa.json")"
[ ! -e "$GUI_EDGE_LOG" ] || lab_fail "Edge was started: $(cat "$GUI_EDGE_LOG")"
echo "log and files: ok"

# --- a second start brings the first window back and ends ---
drv_ok "minimise" minimize "$GUI_MAIN" >/dev/null
status=0
lab_wine pc "$GUI_APP" 2>>"$LAB_DIR/app.log" || status=$?
[ "$status" -eq 0 ] || lab_fail "the second instance exited with $status"
out=$(drv_ok "after the second start" window "$GUI_MAIN")
shot second-instance
check "second instance restores the first" "$out" \
  "r['count']==1 and not r['iconic'] and r['visible'] and r['foreground'] and r['rect']['x']==315"
kill -0 "$GUI_APP_PID" 2>/dev/null || lab_fail "the first instance ended"

# --- closing the window ends the program with status 0 ---
gui_app_close
out=$(drv mutex "$GUI_MUTEX") && lab_fail "the mutex outlived the program: $out"
echo "closing ends the program: ok"
echo "main window: all scenarios passed"
