#!/usr/bin/env bash
# GUI scenarios of the waiter application's launch when Edge is missing, hidden behind a folder of its
# name, or cannot start; then, with a working Edge, the back-to-desktop button made again after it
# was destroyed, a second start while a warning is open, and "UYGULAMAYI AÇ" after the connection
# was lost.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

lab_init
# Two registers: the remembered one, and one to move to by typed address.
declare -A SIM_PID
for register in 20 30; do
  lab_host "reg$register" "192.168.1.$register/24"
  lab_sim_start "reg$register" "$LAB_DIR/sim$register.log" --name "KASA$register"
  SIM_PID[$register]=$LAB_LAST_PID
done
lab_host pc 192.168.1.50/24
gui_init pc
LOG=$GUI_DATA/baglanti.log

# The three places the program looks for msedge.exe, in its order, as folders on this machine.
program_files=$(lab_wine pc cmd /c 'echo %ProgramFiles%' | tr -d '\r')
edge_folder() { gui_unix_path "$1\\Microsoft\\Edge\\Application"; }
P86=$(edge_folder "$GUI_PROGRAMFILES_X86")
PF=$(edge_folder "$program_files")
LAD=$(edge_folder "$GUI_LOCALAPPDATA")
[ "$P86" != "$PF" ] && [ "$PF" != "$LAD" ] || lab_fail "the Edge places are not apart: $P86 $PF $LAD"
install_edge() {
  rm -rf "${1:?}/msedge.exe"
  mkdir -p "$1"
  cp "$GUI_BIN/msedge.exe" "$1/"
}
# Each stand-in Edge writes its command line to msedge-commands.log beside itself.
edge_starts() { cat "$1/msedge-commands.log" 2>/dev/null | wc -l; }
all_edge_starts() { echo $(($(edge_starts "$P86") + $(edge_starts "$PF") + $(edge_starts "$LAD"))); }
# no_app_window: asks the next browser-class window to close; true once there is none. The program
# takes over a waiter window left open, so each case starts with none of the case before.
no_app_window() { ! drv close Chrome_WidgetWin_1 >/dev/null 2>&1; }
# A start connects at once: the record names the register, whose address answers.
start_connected() {
  mkdir -p "$GUI_DATA"
  pair_record KASA20 192.168.1.20 >"$GUI_DATA/AnaKasa.json"
  rm -f "$LOG"
  gui_app_start
  gui_wait_lines_matching "$LOG" " Connected 192\.168\.1\.20 $T_MSG_REMEMBERED_ADDRESS\$" 1 30
}

setup_no_edge() { :; }
setup_folder_first() {
  mkdir -p "$P86/msedge.exe"
  install_edge "$LAD"
}
setup_cannot_start() {
  mkdir -p "$P86"
  printf 'not a program\r\n' >"$P86/msedge.exe"
}

# After the failed start, a working Edge in the same place and the next result for the same address:
# the launch is tried again, since the failure left the address it was last opened for unchanged.
then_cannot_start() {
  install_edge "$P86"
  drv_ok "search again" click "$GUI_CONNECT_BUTTON" >/dev/null
  gui_wait_lines_matching "$LOG" " Opened http://192\.168\.1\.20:8787/pc\?ek=1\$" 1 30
  gui_wait_lines "$P86/msedge-commands.log" 1 10
  [ "$(all_edge_starts)" -eq 1 ] || lab_fail "the retried launch did not start Edge once: $(all_edge_starts)"
  echo "cannot-start: the next result for the same address launched Edge: ok"
}

# The overlay closed by WM_CLOSE is made again for the next launch, and "UYGULAMAYI AÇ" after a lost
# connection (address kept) only warns. The last case: it stops the registers.
then_folder_first() {
  drv_ok "overlay over Edge" wait-window "$GUI_OVERLAY" 5000 visible >/dev/null
  drv_ok "close the overlay" close "$GUI_OVERLAY" >/dev/null
  drv_ok "overlay destroyed" wait-window "$GUI_OVERLAY" 5000 absent >/dev/null
  gui_type_address 192.168.1.30 wait-text "$GUI_STATUS" "${T_STATUS_CONNECTED_PREFIX}192.168.1.30" 10000 >/dev/null
  gui_wait_lines "$LAD/msedge-commands.log" 2 10
  out=$(drv_ok "a new overlay over Edge" wait-window "$GUI_OVERLAY" 5000 visible)
  shot overlay-made-again
  expect_json "a new overlay over Edge" "$out" count eq 1 topmost eq true rect eq "$GUI_OVERLAY_RECT"
  ! grep -q "Desktop button" "$LOG" || lab_fail "the overlay could not be made again: $(cat "$LOG")"
  echo "overlay made again after it was destroyed: ok"

  # With both registers gone the connection stays lost: no later search finds one again.
  kill "${SIM_PID[@]}"
  wait "${SIM_PID[@]}" 2>/dev/null || true
  out=$(gui_type_address 192.168.1.99 message-box 10000 --keep)
  expect_json "typed address without a server" "$out" text starts "$T_MSG_MANUAL_FAILED"
  # A second start while the box is open and the main window maximised behind Edge: the window
  # comes forward still maximised, the box still open. (Which of the two comes forward cannot be
  # seen here: Wine 8's GetLastActivePopup answers with the owner itself once another program's
  # window was active, where Windows gives the box.)
  drv_ok "maximise" maximize "$GUI_MAIN" >/dev/null
  drv_ok "Edge in front" foreground "$GUI_EDGE_TITLE" >/dev/null
  lab_wine pc "$GUI_APP" 2>>"$LAB_DIR/app.log" || lab_fail "the second instance exited with $?"
  out=$(drv_ok "the main window after a second start" window "$GUI_MAIN")
  expect_json "the main window after a second start" "$out" zoomed eq true iconic eq false
  drv_ok "the box after a second start" message-box 2000 --keep >/dev/null
  drv_ok "restore" restore "$GUI_MAIN" >/dev/null
  echo "second start with a warning open: the window still maximised: ok"
  drv_ok "close the warning" message-box 2000 >/dev/null
  drv_ok "open after the connection was lost" click "$GUI_OPEN_APP_BUTTON" >/dev/null
  out=$(drv_ok "open after the connection was lost" message-box 5000)
  expect_json "open after the connection was lost warns" "$out" text is "$T_WARN_NOT_CONNECTED"
  out=$(drv message-box 1500) && lab_fail "a second box came: $out"
  [ "$(all_edge_starts)" -eq 2 ] || lab_fail "Edge was started while not connected: $(all_edge_starts) starts"
  echo "UYGULAMAYI AÇ after the connection was lost warns and launches nothing: ok"
}

# case          in the Edge places, in order             box (text or -)  Edge from  "Edge launch error" lines
CASES=(
  "no_edge        nothing                                  T_WARN_NO_EDGE        -          0"
  "cannot_start   non-program,-,-                          T_WARN_LAUNCH_FAILED  -          1"
  "folder_first   folder,-,stand-in                        -                LAD        0"
)
for row in "${CASES[@]}"; do
  read -r name _ box place errors <<<"$row"
  poll_until 10 no_app_window || lab_fail "$name: an Edge window of the case before would not close"
  rm -rf "$P86" "$PF" "$LAD"
  "setup_$name"
  start_connected

  if [ "$box" != - ]; then
    out=$(drv_ok "$name: warning" message-box 10000 --keep)
    shot "$name-warning"
    expect_json "$name: warning" "$out" text is "${!box}" owner is "$GUI_MAIN"
    drv_ok "$name: close the warning" message-box 2000 >/dev/null
  else
    out=$(drv message-box 1500) && lab_fail "$name: a warning box came: $out"
  fi
  if [ "$place" != - ]; then
    gui_wait_lines "${!place}/msedge-commands.log" 1 10
    gui_wait_lines_matching "$LOG" " Opened http://192\.168\.1\.20:8787/pc\?ek=1\$" 1 10
  fi
  [ "$(all_edge_starts)" -eq "$([ "$place" = - ] && echo 0 || echo 1)" ] ||
    lab_fail "$name: Edge starts: P86 $(edge_starts "$P86"), PF $(edge_starts "$PF"), LAD $(edge_starts "$LAD")"
  [ "$(grep -Ec " Edge launch error: .+\$" "$LOG")" -eq "$errors" ] ||
    lab_fail "$name: expected $errors launch error lines: $(cat "$LOG")"
  [ "$place" != - ] || ! grep -q " Opened " "$LOG" || lab_fail "$name: an Opened line without a launch: $(cat "$LOG")"
  echo "$name: ok"

  if declare -F "then_$name" >/dev/null; then "then_$name"; fi
  gui_app_close
done
echo "launch: all scenarios passed"
