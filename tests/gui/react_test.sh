#!/usr/bin/env bash
# GUI scenarios of the program reacting at once instead of at the next 15 s tick: the link comes up
# after the start, the PC moves to another /24, the computer wakes from sleep; the back-to-desktop
# button over the browser's error page of the opened address, and that page reloaded once the
# register answers; another program's window titled exactly that address left alone (no button, no
# key, no close at the move); and a quiet minute with no change bringing no extra request or log line. Each event is made right after a tick, so that what follows
# within 3 s is the reaction and not the next tick.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

lab_init
lab_host pc 192.168.1.50/24
lab_host kasa 192.168.1.20/24
gui_init pc
PC_NS=$(lab_ns pc)
KASA_NS=$(lab_ns kasa)
LOG=$GUI_DATA/baglanti.log
SIM_LOG=$LAB_DIR/sim.log
WM_POWERBROADCAST=0x218
EDGE_EVENTS=$(dirname "$GUI_EDGE_LOG")/msedge-events.log

now_ms() { date +%s%3N; }
lines_matching() { count_lines "$1" "$2" && echo "$LINE_COUNT"; }
# next_line FILE ERE TIMEOUT_S: waits for one more line of FILE matching ERE than there are now.
next_line() { gui_wait_lines_matching "$1" "$2" $(($(lines_matching "$1" "$2") + 1)) "$3"; }
# within_ms LABEL FROM_MS LIMIT_MS: prints the time since FROM_MS and fails beyond LIMIT_MS.
within_ms() {
  local took=$(($(now_ms) - $2))
  echo "$1: $took ms"
  [ "$took" -le "$3" ] || lab_fail "$1 took $took ms, more than $3"
}
# The re-check of a connected register is one GET /pc every 15 s: waiting for the next one puts the
# following step right after a tick.
after_recheck_tick() { next_line "$SIM_LOG" 'GET /pc' 20; }

# A waiter PC that knows its register, started before its network is up.
mkdir -p "$GUI_DATA"
pair_record KASA 192.168.1.20 >"$GUI_DATA/AnaKasa.json"
lab_sim_start kasa "$SIM_LOG" --name KASA
ip -n "$PC_NS" link set eth0 down

# --- link up after the start: connected within 3 s of it ---
gui_app_start
gui_await_texts "no address at the start" "$T_STATUS_NOT_CONNECTED" "$T_MSG_NO_PRIVATE_ADDRESS" 30000
# The first tick's search (15 s later) logs its own "Not connected"; the link comes up right after it.
gui_wait_lines_matching "$LOG" "Not connected $(ere "$T_MSG_NO_PRIVATE_ADDRESS")" 2 30
ip -n "$PC_NS" link set eth0 up
ip -n "$PC_NS" route replace default dev eth0
up_ms=$(now_ms)
next_line "$LOG" '^.{20}Connected 192\.168\.1\.20 ' 15
within_ms "link up -> Connected" "$up_ms" 3000
gui_wait_lines "$GUI_EDGE_LOG" 1 10

# --- the button over the error page of the opened address, and over no other address; the error
# page in front of an answering register reloaded (F5 to the stand-in Edge) within 3 s ---
drv_ok "Edge in front" foreground "$GUI_EDGE_TITLE" >/dev/null
drv_ok "overlay over the waiter page" wait-window "$GUI_OVERLAY" 3000 visible >/dev/null
drv_ok "another address" set-title "$GUI_EDGE_TITLE" 192.168.1.99 >/dev/null
drv_ok "overlay hidden over another address" wait-window "$GUI_OVERLAY" 3000 hidden >/dev/null
reloads_before=$(lines_matching "$EDGE_EVENTS" ' reload ')
drv_ok "error page" set-title 192.168.1.99 192.168.1.20 >/dev/null
# From the moment the error page is in front (the driver's own start under Wine left out).
error_ms=$(now_ms)
drv_ok "overlay over the error page" wait-window "$GUI_OVERLAY" 3000 visible >/dev/null
shot overlay-over-error-page
gui_wait_lines_matching "$EDGE_EVENTS" ' reload ' $((reloads_before + 1)) 10
within_ms "error page in front -> reloaded" "$error_ms" 3000
drv_ok "waiter page after the reload" wait-window "$GUI_EDGE_TITLE" 3000 foreground >/dev/null
[ "$(lines_matching "$EDGE_EVENTS" ' reload ')" -eq $((reloads_before + 1)) ] ||
  lab_fail "reloads other than the error page's: $(cat "$EDGE_EVENTS")"
[ "$(lines_matching "$LOG" '^.{20}Reloaded error page 192\.168\.1\.20$')" -eq 1 ] ||
  lab_fail "no one log line for the reload: $(cat "$LOG")"
echo "overlay over the opened address's error page only, the page reloaded: ok"

# --- another program's window titled exactly the address (a File Explorer share window would be):
# the same stand-in and window class under another image name, so only the process tells ---
OTHER_DIR=$(gui_unix_path 'C:\Other')
mkdir -p "$OTHER_DIR"
cp "$GUI_BIN/msedge.exe" "$OTHER_DIR/explorer.exe"
OTHER_EVENTS=$OTHER_DIR/msedge-events.log
lab_wine_spawn pc "$OTHER_DIR/explorer.exe" --title=192.168.1.20 >>"$LAB_DIR/other.log" 2>&1
drv_ok "the other window in front" wait-window 192.168.1.20 10000 foreground >/dev/null
drv_ok "no overlay over the other window" wait-window "$GUI_OVERLAY" 3000 hidden >/dev/null
# The error page above was reloaded within 3 s of coming to the front; this window gets nothing.
pause 4
! grep -q ' reload ' "$OTHER_EVENTS" || lab_fail "the other program's window got the reload key: $(cat "$OTHER_EVENTS")"
drv_ok "still no overlay" wait-window "$GUI_OVERLAY" 1000 hidden >/dev/null
echo "another program's window titled with the address: no overlay, no key: ok"

# --- waking from sleep: a re-check at once, for both resume events (the time includes starting the
# driver under Wine, half a second or more) ---
for event in 0x12 0x7; do
  after_recheck_tick
  sent_ms=$(now_ms)
  drv_ok "resume $event" post "$GUI_MAIN" "$WM_POWERBROADCAST" "$event" >/dev/null
  next_line "$SIM_LOG" 'GET /pc' 10
  within_ms "resume ($event) -> re-check" "$sent_ms" 3000
done

# --- a quiet minute: the four ticks' re-checks and nothing else, no log line ---
after_recheck_tick
log_before=$(wc -l <"$LOG")
requests_before=$(lines_matching "$SIM_LOG" 'GET /pc')
packets_before=$(ip netns exec "$PC_NS" cat /sys/class/net/eth0/statistics/tx_packets)
SECONDS_QUIET=61
sleep "$SECONDS_QUIET"  # the quiet minute is what is measured
requests=$(($(lines_matching "$SIM_LOG" 'GET /pc') - requests_before))
packets=$(($(ip netns exec "$PC_NS" cat /sys/class/net/eth0/statistics/tx_packets) - packets_before))
echo "a quiet minute: $requests requests, $packets packets sent, $(($(wc -l <"$LOG") - log_before)) log lines"
[ "$requests" -eq 4 ] || lab_fail "$requests requests in a quiet minute, expected the 4 re-checks"
[ "$(wc -l <"$LOG")" -eq "$log_before" ] || lab_fail "log lines in a quiet minute: $(tail -n +$((log_before + 1)) "$LOG")"

# --- the PC moves to another /24, where the register is found by its name ---
lab_hosts_entry pc "192.168.2.20 KASA"
after_recheck_tick
ip -n "$KASA_NS" addr del 192.168.1.20/24 dev eth0
ip -n "$KASA_NS" addr add 192.168.2.20/24 brd + dev eth0
ip -n "$PC_NS" addr del 192.168.1.50/24 dev eth0
ip -n "$PC_NS" addr add 192.168.2.50/24 brd + dev eth0
ip -n "$PC_NS" route replace default dev eth0
moved_ms=$(now_ms)
next_line "$LOG" '^.{20}Connected 192\.168\.2\.20 ' 20
# The change is seen within 1.3 s (a look every second, 300 ms to settle); the re-check after it gives
# the old address one quick try (1.5 s), and the search that follows asks the name at once.
within_ms "moved to another /24 -> Connected" "$moved_ms" 4000
gui_wait_lines "$GUI_EDGE_LOG" 2 10
# The old address's waiter window is closed; the other program's window titled with it is not.
gui_wait_lines_matching "$EDGE_EVENTS" ' close 192\.168\.1\.20$' 1 5
drv_ok "the other window still open" window 192.168.1.20 >/dev/null
! grep -q ' close ' "$OTHER_EVENTS" || lab_fail "the other program's window was closed: $(cat "$OTHER_EVENTS")"
shot moved

gui_app_close
