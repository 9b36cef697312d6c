#!/usr/bin/env bash
# End-to-end GUI scenarios of the automatic search, run one after another on the same waiter PC:
# the first sweep, two restarts on the remembered address (the open waiter window taken over, never a
# second one), a lost register coming back at its address and then at a new one, a restarted register
# found by the sweep alone (its name kept), two machines announcing the remembered name (both named),
# a register that moved to a new address, two registers with no record, and a damaged or empty
# record. One app window is open at the end of each.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

gui_lab reg20 192.168.1.20/24 reg30 192.168.1.30/24

# The stand-in Edge windows look at their register every second and fall onto the error page while
# it does not answer, as the real engine's page does; their launches, error pages, reloads and
# closes go to EDGE_EVENTS.
export EK_FAKE_EDGE_POLL_MS=1000
EDGE_EVENTS=$(dirname "$GUI_EDGE_LOG")/msedge-events.log
LOG=$GUI_DATA/baglanti.log
RECORD=$GUI_DATA/AnaKasa.json

now_ms() { date +%s%3N; }
url_of() { echo "http://$1:8787/pc?ek=1"; }

# --- registers: one register-sim per lab host, each start with a log of its own ---
declare -A SIM_PID SIM_LOG
SIM_STARTS=0
# sim_up HOST NAME [REGISTER-SIM FLAGS...]
sim_up() {
  SIM_STARTS=$((SIM_STARTS + 1))
  SIM_LOG[$1]=$LAB_DIR/sim-$1-$SIM_STARTS.log
  lab_sim_start "$1" "${SIM_LOG[$1]}" --name "$2" "${@:3}"
  SIM_PID[$1]=$LAB_LAST_PID
}
sim_down() {
  kill "${SIM_PID[$1]}"
  wait "${SIM_PID[$1]}" 2>/dev/null || true
}
# sim_count HOST REGEX: how many lines of the register's current log match.
sim_count() { count_lines "${SIM_LOG[$1]}" "$2" && echo "$LINE_COUNT"; }

# --- the program: started and closed like a user would, the log read from where a start began ---
# log_mark: from here on wait_log and log_count read only new lines, and time from this moment.
log_mark() {
  count_lines "$LOG"
  LOG_MARK=$LINE_COUNT
  START_MS=$(now_ms)
}
app_start() {
  log_mark
  gui_app_start
}
# log_since: the log lines written since the last mark.
log_since() { tail -n +"$((LOG_MARK + 1))" "$LOG" 2>/dev/null || true; }
# wait_log EVENT_ERE TIMEOUT_S: waits for a log line since the mark whose event text matches the
# whole expression; the milliseconds from the mark to that moment go to LOG_AT_MS.
wait_log() {
  poll_until "$2" log_since_has "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ($1)\$" ||
    lab_fail "no log line /$1/ within $2 s; since the start: $(log_since)"
  LOG_AT_MS=$(($(now_ms) - START_MS))
}
log_since_has() { count_lines "$LOG" "$1" $((LOG_MARK + 1)) && [ "$LINE_COUNT" -gt 0 ]; }
# edge_starts_are COUNT: whether the stand-in Edge has been started exactly COUNT times.
edge_starts_are() { count_lines "$GUI_EDGE_LOG" && [ "$LINE_COUNT" -eq "$1" ]; }
# log_count EVENT_ERE: how many log lines since the mark match.
log_count() { count_lines "$LOG" "^[0-9-]{10} [0-9:]{8} ($1)\$" $((LOG_MARK + 1)) && echo "$LINE_COUNT"; }

# shot_main NAME: a screenshot with the main window brought in front of the stand-in Edge.
shot_main() {
  drv_ok "main window in front" foreground "$GUI_MAIN" >/dev/null
  drv_ok "overlay hidden behind the main window" wait-window "$GUI_OVERLAY" 3000 hidden >/dev/null
  shot "$1"
}
expect_record() {
  pair_record "$1" "$2" | cmp -s - "$RECORD" ||
    lab_fail "pairing record, expected ($1, $2): $(cat "$RECORD" 2>&1)"
  echo "pairing record ($1, $2): ok"
}
# expect_edge COUNT ADDRESS: the stand-in Edge has been started COUNT times, the last for ADDRESS.
expect_edge() {
  gui_wait_lines "$GUI_EDGE_LOG" "$1" 10
  edge_starts_are "$1" || lab_fail "Edge started more than $1 times: $(cat "$GUI_EDGE_LOG")"
  tail -n 1 "$GUI_EDGE_LOG" | grep -qF -- " --app=$(url_of "$2") " ||
    lab_fail "Edge start $1 is not for $2: $(tail -n 1 "$GUI_EDGE_LOG")"
  echo "Edge start $1 for $2: ok"
}
# A result that opened the waiter application: connected texts with the launch detail, one
# "Opened" line for the address, and the stand-in Edge started for it.
expect_opened() {
  local address=$1 edge_count=$2
  wait_log "Opened $(ere "$(url_of "$address")")" 10
  gui_expect_texts "connected to $address, application opened" "$T_STATUS_CONNECTED_PREFIX$address" "$T_DETAIL_APP_OPENED"
  expect_edge "$edge_count" "$address"
}

# app_windows_are COUNT: whether exactly COUNT top-level windows of the browser's class are open.
app_windows_are() {
  local out
  out=$(drv window "$EDGE_CLASS") || out='{"count":0}'
  [ "$(json_get "$out" count)" -eq "$1" ]
}
EDGE_CLASS=Chrome_WidgetWin_1
# one_app_window LABEL: one app window, once the closes asked for have been handled.
one_app_window() {
  poll_until 5 app_windows_are 1 || lab_fail "$1: not one app window: $(drv window "$EDGE_CLASS")"
  echo "$1: one app window"
}
# expect_taken_over ADDRESS EDGE_COUNT: the open window was brought forward instead of a launch.
expect_taken_over() {
  wait_log "Already open $(ere "$(url_of "$1")")" 10
  gui_expect_texts "connected to $1, window taken over" "$T_STATUS_CONNECTED_PREFIX$1" "$T_DETAIL_APP_OPENED"
  edge_starts_are "$2" || lab_fail "Edge started again: $(cat "$GUI_EDGE_LOG")"
  [ "$(log_count 'Opened .*')" -eq 0 ] || lab_fail "the application was opened again: $(log_since)"
}

# ==== 1. first start, no record: the sweep finds the one register by HTTP and by its offer ====
sim_up reg20 KASA
[ ! -e "$RECORD" ] || lab_fail "a pairing record exists before the first start"
app_start
wait_log "Connected 192\.168\.1\.20 $(ere "$T_MSG_SINGLE_FOUND")" 40
SWEEP_MS=$LOG_AT_MS
expect_opened 192.168.1.20 1
shot first-start-sweep
expect_record KASA 192.168.1.20
[ "$(sim_count reg20 '"GET /pc')" -ge 1 ] && [ "$(sim_count reg20 'discovery -> offer')" -ge 1 ] ||
  lab_fail "the sweep did not reach the register by HTTP and by discovery: $(cat "${SIM_LOG[reg20]}")"
drv_ok "Edge window" wait-window "$GUI_EDGE_TITLE" 10000 foreground >/dev/null
[ "$(log_count 'Opened .*')" -eq 1 ] && edge_starts_are 1 ||
  lab_fail "the waiter application was opened more than once: $(log_since)"
echo "first start: sweep connected in $SWEEP_MS ms (from the program's start)"

# ==== 2. two restarts: the remembered address answers at once, without a sweep, and the waiter
# window the earlier instance opened is taken over ====
for restart in 1 2; do
  gui_app_close
  discoveries=$(sim_count reg20 'discovery')
  app_start
  wait_log "Connected 192\.168\.1\.20 $(ere "$T_MSG_REMEMBERED_ADDRESS")" 10
  REMEMBERED_MS=$LOG_AT_MS
  [ "$REMEMBERED_MS" -lt 10000 ] || lab_fail "the remembered address took $REMEMBERED_MS ms"
  [ "$(sim_count reg20 'discovery')" -eq "$discoveries" ] ||
    lab_fail "a sweep ran although the remembered address answered: $(cat "${SIM_LOG[reg20]}")"
  expect_taken_over 192.168.1.20 1
  one_app_window "restart $restart"
  echo "restart $restart: remembered address connected in $REMEMBERED_MS ms (from the program's start)"
done
shot restart-remembered

# ==== 3. the register stops while connected, then comes back at the same address; stops again and
# comes back at a new address ====
sim_down reg20
log_mark
wait_log "Not connected $(ere "$T_MSG_NONE_FOUND")" 32
lost_ms=$LOG_AT_MS
# One re-check period (15 s) and one search (13 s at most), with a little room for the polling.
[ "$lost_ms" -le 30000 ] || lab_fail "the lost register was noticed only after $lost_ms ms"
gui_expect_texts "register lost" "$T_STATUS_NOT_CONNECTED" "$T_MSG_NONE_FOUND"
shot_main register-lost
expect_record KASA 192.168.1.20
echo "register stopped: shown as lost after $lost_ms ms"

# The register answers again from the moment register-sim listens: the watch's probe of the last
# address (every 2 s while lost) finds it, or its discovery (every 3 s), whichever comes first.
sim_up reg20 KASA
log_mark
wait_log "Connected 192\.168\.1\.20 ($(ere "$T_MSG_REMEMBERED_ADDRESS")|$(ere "$T_MSG_PAIRED_FOUND"))" 10
back_ms=$LOG_AT_MS
[ "$back_ms" -le 2500 ] || lab_fail "the returning register was connected only after $back_ms ms"
# Already opened for this address: no second launch, so the detail stays the connection's own.
gui_expect_texts "register back" "${T_STATUS_CONNECTED_PREFIX}192.168.1.20" "$T_DETAIL_CONNECTED"
[ "$(log_count 'Opened .*')" -eq 0 ] || lab_fail "the application was opened again: $(log_since)"
edge_starts_are 1 || lab_fail "Edge started again: $(cat "$GUI_EDGE_LOG")"
shot_main register-back
echo "register back: connected again $back_ms ms after it answered, no second launch"

# ---- lost again, then back at a new address that answers discovery ----
sim_down reg20
log_mark
wait_log "Not connected $(ere "$T_MSG_NONE_FOUND")" 32
# The Edge window opened for 192.168.1.20 shows its error page by now (it looks every second).
drv_ok "error page" wait-window 192.168.1.20 5000 visible >/dev/null
sim_up reg30 KASA
log_mark
wait_log "Connected 192\.168\.1\.30 $(ere "$T_MSG_PAIRED_FOUND")" 10
new_ms=$LOG_AT_MS
# The watch's next discovery round (every 3 s, at the nearest 0.5 s tick) hears the offer; the old
# address, asked then, refuses, so the round ends without listening out its 2.5 s.
[ "$new_ms" -le 4000 ] || lab_fail "the register at its new address was connected only after $new_ms ms"
expect_opened 192.168.1.30 2
expect_record KASA 192.168.1.30
# The old address's error page is closed, with a log line; the new window stays.
gui_wait_lines_matching "$EDGE_EVENTS" ' close 192\.168\.1\.20$' 1 5
[ "$(log_count 'Closed stale window 192\.168\.1\.20')" -eq 1 ] ||
  lab_fail "expected one closed window in the log: $(log_since)"
drv_ok "old error page gone" wait-window 192.168.1.20 3000 absent >/dev/null
one_app_window "new address"
! grep -q ' close 192\.168\.1\.30$' "$EDGE_EVENTS" || lab_fail "the new window was closed: $(cat "$EDGE_EVENTS")"
shot register-new-address
echo "register back at a new address: connected $new_ms ms after it answered, old error page closed"

# ==== 3b. the register restarts while this PC is off: its first connection refused, its offers
# blocked, it is found again at its remembered address by the sweep alone and keeps its name ====
# .30 goes down first, so that no offer names another register and the stand-in Edge's window left
# there is on its error page (looking at .30 only) by the start: the first connection to .20 is the
# program's own, and the found register answered nothing but the sweep's probe.
sim_down reg30
gui_app_close
pair_record KASA 192.168.1.20 >"$RECORD"
sim_up reg20 KASA --no-udp --reset-first 1
app_start
wait_log "Connected 192\.168\.1\.20 $(ere "$T_MSG_SINGLE_FOUND")" 20
expect_record KASA 192.168.1.20
expect_opened 192.168.1.20 3
# The record named .20, so the error page left at .30 is no window of this register's and stays,
# until the waiter closes it.
drv_ok "the error page left at .30 closed" close 192.168.1.30 >/dev/null
one_app_window "restarted register"
echo "register restarted, found by the sweep alone: name kept ($LOG_AT_MS ms)"

# ==== 3c. two machines announce KASA (a backup PC cloned from the register) and the remembered
# address is gone: the search connects the first, names both in the log and the detail label ====
gui_app_close
pair_record KASA 192.168.1.99 >"$RECORD"
sim_down reg20
sim_up reg20 KASA
sim_up reg30 KASA
app_start
wait_log "Connected 192\.168\.1\.20 $(ere "$T_MSG_PAIRED_FOUND")" 20
wait_log "Warning: several machines announce KASA: 192\.168\.1\.20, 192\.168\.1\.30" 5
gui_await_texts "two machines under the name" "${T_STATUS_CONNECTED_PREFIX}192.168.1.20" \
  "${T_DETAIL_NAMESAKES_PREFIX}192.168.1.20, 192.168.1.30" 5000
expect_record KASA 192.168.1.20
expect_edge 4 192.168.1.20
one_app_window "two machines under the name"
shot namesakes
sim_down reg20
echo "two machines announce KASA: both named, connected in $LOG_AT_MS ms"

# ==== 4. the register moves to a new address under the same name ====
gui_app_close
# A waiter PC that was off while the register moved: its record still names the old address.
pair_record KASA 192.168.1.20 >"$RECORD"
lab_hosts_entry pc "192.168.1.30 KASA.local"
discoveries=$(sim_count reg30 'discovery')
app_start
wait_log "Connected 192\.168\.1\.30 $(ere "$T_MSG_REMEMBERED_NAME")" 20
moved_ms=$LOG_AT_MS
[ "$(sim_count reg30 'discovery')" -eq "$discoveries" ] || lab_fail "a sweep ran although the name resolved"
# The record named the old address: the window left open there is closed, a new one opened.
expect_opened 192.168.1.30 5
[ "$(log_count 'Closed stale window 192\.168\.1\.20')" -eq 1 ] || lab_fail "the old window was not closed: $(log_since)"
expect_record KASA 192.168.1.30
one_app_window "register moved"
shot register-moved
echo "register moved: found by name in $moved_ms ms"

# ==== 5. two registers and no record: the user picks one by typing its address ====
gui_app_close
rm -f "$RECORD"
sim_up reg20 KASA2
app_start
wait_log "Not connected $(ere "$T_MSG_SEVERAL_FOUND")" 40
gui_expect_texts "two registers" "$T_STATUS_NOT_CONNECTED" "$T_MSG_SEVERAL_FOUND"
[ ! -e "$RECORD" ] || lab_fail "a record was written without a choice: $(cat "$RECORD")"
edge_starts_are 5 || lab_fail "Edge started without a choice: $(cat "$GUI_EDGE_LOG")"
shot two-registers
gui_type_address 192.168.1.20 wait-text "$GUI_STATUS" "${T_STATUS_CONNECTED_PREFIX}192.168.1.20" 6000 >/dev/null
wait_log "Connected 192\.168\.1\.20 $(ere "$T_MSG_MANUAL_CONFIRMED")" 5
# No record: no address tells what the open window shows, so it is closed and a new one opened.
expect_opened 192.168.1.20 6
[ "$(log_count 'Closed stale window')" -eq 1 ] || lab_fail "the unknown window was not closed: $(log_since)"
one_app_window "typed address"
expect_record "" 192.168.1.20
out=$(drv message-box 1000) && lab_fail "a warning box came with the typed address: $out"
shot two-registers-typed
echo "two registers: the typed address connected (attempt $GUI_TYPE_ATTEMPT)"

# ==== 6. a damaged or an empty record: the search runs as without one and rewrites it ====
sim_down reg30
edge_count=6
declare -A BAD_RECORDS=([cut-short]=$'{\n  "machineName": "KA' [empty]="")
for kind in cut-short empty; do
  gui_app_close
  printf '%s' "${BAD_RECORDS[$kind]}" >"$RECORD"
  app_start
  wait_log "Connected 192\.168\.1\.20 $(ere "$T_MSG_SINGLE_FOUND")" 40
  echo "$kind record: sweep connected in $LOG_AT_MS ms"
  edge_count=$((edge_count + 1))
  expect_opened 192.168.1.20 "$edge_count"
  one_app_window "$kind record"
  expect_record KASA2 192.168.1.20
  shot "record-$kind"
done

gui_app_close
echo "times from the program's start to connected: sweep $SWEEP_MS ms, remembered address $REMEMBERED_MS ms"
echo "e2e: all scenarios passed"
