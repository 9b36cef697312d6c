#!/usr/bin/env bash
# GUI scenarios of a connection by typed address to a simulated register: the texts, the log and the
# pairing record, Edge's command line, the desktop-return overlay, a second start, a search asked
# for by scanStatusMsg, and closing.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

gui_lab reg 192.168.1.20/24

REGISTER=192.168.1.20
URL="http://$REGISTER:8787/pc?ek=1"
# One argument as Windows command lines quote it: in double quotes only when it holds a space or
# a tab (none of these arguments holds a double quote).
win_arg() {
  case $1 in
    *[[:blank:]]*) printf '"%s"' "$1" ;;
    *) printf '%s' "$1" ;;
  esac
}
# Here the Edge path has spaces ("Program Files (x86)") and the profile path has none.
EDGE_COMMAND="$(win_arg "$GUI_PROGRAMFILES_X86\Microsoft\Edge\Application\msedge.exe") --app=$URL"
EDGE_COMMAND+=" --start-fullscreen --no-first-run $(win_arg "--user-data-dir=$GUI_LOCALAPPDATA\VELMOR\EkKullanici\WebProfile")"

gui_app_shown
# The register comes up only after the first search has given up, so that the connection below is
# the typed address's and not the search's.
gui_wait_search_end
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA

# --- a typed address of a register connects ---
gui_type_address "$REGISTER" wait-text "$GUI_STATUS" "$T_STATUS_CONNECTED_PREFIX$REGISTER" 10000 >/dev/null
drv_ok "application opened" wait-text "$GUI_DETAIL" "$T_DETAIL_APP_OPENED" 10000 >/dev/null
gui_expect_texts "connected texts" "$T_STATUS_CONNECTED_PREFIX$REGISTER" "$T_DETAIL_APP_OPENED"
out=$(drv message-box 1500) && lab_fail "a warning box came with the connection: $out"
grep -q '"GET /pc' "$LAB_DIR/sim.log" || lab_fail "the register saw no request: $(cat "$LAB_DIR/sim.log")"

log=$GUI_DATA/baglanti.log
grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Connected $REGISTER $T_MSG_MANUAL_CONFIRMED\$" "$log" ||
  lab_fail "no log line for the connection: $(cat "$log")"
grep -Eq "^[0-9-]{10} [0-9:]{8} Opened http://$REGISTER:8787/pc\\?ek=1\$" "$log" ||
  lab_fail "no log line for the launch: $(cat "$log")"
pair_record "" "$REGISTER" | cmp -s - "$GUI_DATA/AnaKasa.json" ||
  lab_fail "pairing record: $(cat "$GUI_DATA/AnaKasa.json" 2>&1)"
echo "log and pairing record: ok"

# --- Edge started once with the waiter page, and its window in front ---
drv_ok "Edge window" wait-window "$GUI_EDGE_TITLE" 10000 foreground >/dev/null
[ "$(wc -l <"$GUI_EDGE_LOG")" -eq 1 ] || lab_fail "Edge started more than once: $(cat "$GUI_EDGE_LOG")"
[ "$(cat "$GUI_EDGE_LOG")" = "$EDGE_COMMAND" ] ||
  lab_fail "Edge command line: $(cat "$GUI_EDGE_LOG"), expected: $EDGE_COMMAND"
echo "Edge command line: ok"

# --- the overlay shows while the waiter application is in front ---
out=$(drv_ok "overlay shown" wait-window "$GUI_OVERLAY" 3000 visible)
shot overlay-over-edge
expect_json "overlay placement" "$out" \
  rect eq "$GUI_OVERLAY_RECT" topmost eq true title is "$T_OVERLAY_TITLE" foreground eq false count eq 1
out=$(drv_ok "overlay button" texts "$GUI_OVERLAY")
expect_json "overlay button" "$out" controls like "[{\"id\":$GUI_OVERLAY_BUTTON,\"class\":\"Button\",
  \"rect\":{\"x\":0,\"y\":0,\"width\":$GUI_OVERLAY_WIDTH,\"height\":$GUI_OVERLAY_HEIGHT}}]" controls/0/text is "$T_OVERLAY_BUTTON_TEXT"

# --- a second start brings the main window forward; the overlay hides behind it ---
drv_ok "minimise" minimize "$GUI_MAIN" >/dev/null
drv_ok "Edge in front" foreground "$GUI_EDGE_TITLE" >/dev/null
status=0
lab_wine pc "$GUI_APP" 2>>"$LAB_DIR/app.log" || status=$?
[ "$status" -eq 0 ] || lab_fail "the second instance exited with $status"
out=$(drv_ok "after the second start" window "$GUI_MAIN")
expect_json "second instance restores the first" "$out" count eq 1 iconic eq false foreground eq true
drv_ok "overlay hidden behind another window" wait-window "$GUI_OVERLAY" 3000 hidden >/dev/null
shot second-instance-overlay-hidden
echo "overlay hides when another window is in front: ok"

drv_ok "Edge in front again" foreground "$GUI_EDGE_TITLE" >/dev/null
drv_ok "overlay shown again" wait-window "$GUI_OVERLAY" 3000 visible >/dev/null

# --- pressing the overlay hides it, then sends Windows+D ---
# The driver's low-level keyboard hook sees the injected keys and samples the overlay as each one
# arrives. Nothing under Wine acts on Windows+D, so Edge stays in front and the next tick shows the
# overlay again: only the press itself can be checked here.
out=$(drv_ok "press the overlay" click-overlay 5000)
shot overlay-pressed
expect_json "overlay press: hidden, then the Windows+D chord" "$out" visibleBefore eq true \
  keys like '[{"vk":91,"up":false},{"vk":68,"up":false},{"vk":68,"up":true},{"vk":91,"up":true}]' \
  keys/*/injected each true keys/*/overlayVisible each false

# --- "UYGULAMAYI AÇ" while connected brings the open waiter window forward: no second window ---
drv_ok "main window in front" foreground "$GUI_MAIN" >/dev/null
drv_ok "open again" click "$GUI_OPEN_APP_BUTTON" >/dev/null
gui_wait_lines_matching "$log" " Already open http://$REGISTER:8787/pc\?ek=1\$" 1 10
drv_ok "Edge brought forward" wait-window "$GUI_EDGE_TITLE" 5000 foreground >/dev/null
out=$(drv_ok "one Edge window" window "$GUI_EDGE_TITLE")
expect_json "one Edge window after opening again" "$out" count eq 1
[ "$(wc -l <"$GUI_EDGE_LOG")" -eq 1 ] || lab_fail "opening again started Edge: $(cat "$GUI_EDGE_LOG")"
out=$(drv message-box 1000) && lab_fail "a warning box came with the second opening: $out"
echo "open while connected: the open window brought forward: ok"

# --- scanStatusMsg with wParam 2 asks for a search, which finds the remembered register again ---
connected_lines=$(grep -c " Connected " "$log")
drv_ok "ask for a search" post "$GUI_MAIN" "$GUI_SCAN_STATUS_MSG" 2 >/dev/null
gui_wait_lines_matching "$log" " Connected $REGISTER $T_MSG_REMEMBERED_ADDRESS\$" 1 15
[ "$(grep -c " Connected " "$log")" -eq $((connected_lines + 1)) ] ||
  lab_fail "wParam 2 did not lead to exactly one new connection: $(cat "$log")"
[ "$(wc -l <"$GUI_EDGE_LOG")" -eq 1 ] || lab_fail "the search for the same address started Edge: $(cat "$GUI_EDGE_LOG")"
echo "scanStatusMsg wParam 2 starts a search: ok"

# --- closing the main window ends the program; Edge stays ---
gui_app_close
out=$(drv overlay) || true
expect_json "overlay gone with the program" "$out" exists eq false
out=$(drv_ok "Edge still open" window "$GUI_EDGE_TITLE")
expect_json "Edge still open" "$out" exists eq true visible eq true
shot closed
echo "connect: all scenarios passed"
