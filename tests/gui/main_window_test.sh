#!/usr/bin/env bash
# GUI scenarios of the main window with no waiter server on the network: the single-instance mutex,
# the first texts and the placement, maximising and resizing, the warnings, a typed address where
# nothing answers, the second instance, closing.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

gui_before_others
# Beside the PC, a computer on the network that runs no waiter server.
gui_lab other 192.168.1.20/24

# --- a start while another process holds the single-instance mutex and no main window exists
# (the first instance still starting): it ends at once, without a window or a message ---
out=$(drv_ok "start while the mutex is held" start-holding-mutex "$GUI_MUTEX" 20000 "Z:${GUI_APP//\//\\}")
expect_json "a start while the mutex is held ends at once without a window" "$out" \
  ended eq true exitCode eq 0 windowSeen eq false
out=$(drv mutex "$GUI_MUTEX") && lab_fail "the mutex outlived its holders: $out"

# --- the window as it opens: read the moment it is shown, before the first search changes it ---
gui_app_start_watched
out=$GUI_FIRST_TEXTS
shot startup
expect_json "title and placement on a ${GUI_SCREEN_WIDTH}x$GUI_SCREEN_HEIGHT screen" "$out" \
  title is "$GUI_CAPTION" rect eq "$GUI_MAIN_RECT"
expect_json "controls, their first texts and positions" "$out" \
  controls like "$GUI_LAYOUT" controls/*/visible each true
# The address field scrolls horizontally instead of wrapping (ES_AUTOHSCROLL).
expect_json "address field style" "$out" "controls/[id=$GUI_ADDRESS_FIELD]/style" bits 0x80
out=$(drv_ok "the running program holds the mutex" mutex "$GUI_MUTEX")
expect_json "the running program holds the mutex" "$out" exists eq true

# --- maximising and resizing leave every control where it was (no size handling) ---
placements=("maximize $GUI_MAIN" "restore $GUI_MAIN" "resize $GUI_MAIN 900 700" "resize $GUI_MAIN 400 300"
            "resize $GUI_MAIN 650 470")
for placement in "${placements[@]}"; do
  read -ra how <<<"$placement"
  drv_ok "$placement" "${how[@]}" >/dev/null
  out=$(drv_ok "after $placement" texts)
  [ "${how[0]}" = maximize ] && shot maximised
  expect_json "after $placement the controls stay in place" "$out" controls like "$GUI_PLACES"
done
out=$(drv_ok "window back in place" window "$GUI_MAIN")
expect_json "window back in place" "$out" rect eq "$GUI_MAIN_RECT"

# --- "UYGULAMAYI AÇ" before any connection: a warning, and no Edge ---
drv_ok "open before connecting" click "$GUI_OPEN_APP_BUTTON" >/dev/null
out=$(drv_ok "open before connecting" message-box 5000 --keep)
shot warning-open-before-connecting
expect_json "open before connecting warns" "$out" \
  caption is "$GUI_CAPTION" text is "$T_WARN_NOT_CONNECTED" buttons len 1 owner is "$GUI_MAIN"
drv_ok "close the warning" message-box 2000 >/dev/null
[ ! -e "$GUI_EDGE_LOG" ] || lab_fail "open before connecting started Edge: $(cat "$GUI_EDGE_LOG")"

# --- the first search finds nothing ---
gui_await_texts "search without a register" "$T_STATUS_NOT_CONNECTED" "$T_MSG_NONE_FOUND" 20000
shot search-not-found

# --- a typed address where no waiter server answers ---
# While not connected, every 15 s tick starts a search. A tick that comes after the failed check and
# before the texts are read shows that search's texts instead (a loaded machine is slow enough for
# it), so then the whole step is made again.
for attempt in 1 2 3; do
  out=$(gui_type_address 192.168.1.99 message-box 10000 --keep)
  shot warning-no-waiter-page
  expect_json "typed address without a server warns" "$out" \
    text is "$T_MSG_MANUAL_FAILED"$'\n\n'"$T_ERROR_FIREWALL_HINT" owner is "$GUI_MAIN"
  drv_ok "close the warning" message-box 2000 >/dev/null
  texts=$(drv_ok "typed address without a server: texts" texts)
  [ "$(json_get "$texts" "$GUI_STATUS_TEXT")" = "$T_STATUS_SEARCHING" ] || break
  echo "typed address without a server: a tick's search came first (attempt $attempt)"
done
expect_json "typed address without a server: texts" "$texts" \
  "$GUI_STATUS_TEXT" is "$T_STATUS_NOT_CONNECTED" "$GUI_DETAIL_TEXT" is "$T_MSG_MANUAL_FAILED"

# --- an address that is not a private one is refused before anything is sent ---
drv_ok "type a public address" type "$GUI_ADDRESS_FIELD" 8.8.8.8 >/dev/null
drv_ok "connect by address" click "$GUI_MANUAL_BUTTON" >/dev/null
out=$(drv_ok "public address" message-box 5000)
expect_json "public address warns" "$out" text is "$T_WARN_BAD_ADDRESS"

# The log holds both outcomes; nothing was remembered and no Edge was started.
log=$GUI_DATA/baglanti.log
[ -f "$log" ] || lab_fail "no connection log in $GUI_DATA"
grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Not connected $T_MSG_NONE_FOUND\$" "$log" ||
  lab_fail "no log line for the failed search: $(cat "$log")"
grep -Eq "^[0-9-]{10} [0-9:]{8} Not connected $T_MSG_MANUAL_FAILED\$" "$log" ||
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
expect_json "second instance restores the first" "$out" \
  count eq 1 iconic eq false visible eq true foreground eq true rect eq "$GUI_MAIN_RECT"
kill -0 "$GUI_APP_PID" 2>/dev/null || lab_fail "the first instance ended"

# --- closing the window ends the program with status 0 ---
gui_app_close
out=$(drv mutex "$GUI_MUTEX") && lab_fail "the mutex outlived the program: $out"
echo "closing ends the program: ok"
echo "main window: all scenarios passed"
