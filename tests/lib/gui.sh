# Shared steps of the GUI scenarios: EkKullanici.exe under Wine on an Xvfb screen inside a lab host,
# driven by guidriver.exe, with the stand-in msedge.exe installed where the program looks for Edge.
#   source "$EK_SOURCE_DIR/tests/lib/gui.sh"; lab_init; lab_host pc ...; gui_init pc; gui_app_start
# The program is only ever started inside the lab: its first search sweeps the local networks. The
# program's names, layout and texts (GUI_*, T_*) come from the tests' oracle (tests/lib/oracle.sh).
source "$EK_SOURCE_DIR/tests/lib/lab.sh"

# Wine turns command-line arguments and console output into text through the Unix locale.
export LC_ALL=C.UTF-8

GUI_BIN=$EK_WINDOWS_BUILD/tests/gui
GUI_DRIVER=$GUI_BIN/guidriver.exe

GUI_APP=$EK_WINDOWS_BUILD/src/windows/EkKullanici.exe
[ -f "$GUI_APP" ] || lab_fail "EkKullanici.exe is not built: $GUI_APP"
[ -f "$GUI_DRIVER" ] && [ -f "$GUI_BIN/msedge.exe" ] || lab_fail "guidriver.exe / msedge.exe not built in $GUI_BIN"
command -v Xvfb >/dev/null || lab_fail "Xvfb is missing (scripts/install-deps)"
command -v import >/dev/null || lab_fail "ImageMagick's import is missing (scripts/install-deps)"

# gui_lab [NAME ADDRESS/PREFIX]...: the usual GUI lab, the waiter PC "pc" at 192.168.1.50/24 with
# the program's screen and prefix (gui_init pc), and the other hosts given.
gui_lab() {
  lab_init
  lab_host pc 192.168.1.50/24
  while [ $# -ge 2 ]; do
    lab_host "$1" "$2"
    shift 2
  done
  gui_init pc
}

# gui_before_others: for the scenarios that read the window in the 300 ms before the program's first
# search changes it (gui_app_start_watched): when their processes wake, they run before those of the
# other tests beside them, whose waits are seconds long. Called before gui_init, so that everything
# the scenario starts (the X screen, the Wine server, the program, each guidriver) inherits it. Only
# these two short scenarios need it; the other GUI scenarios wait for seconds and run at the
# priority of the tests beside them.
gui_before_others() { renice -n -5 -p $$ >/dev/null; }

# gui_init HOST: an X screen and a Wine prefix for HOST, the stand-in Edge installed in it. Sets
# GUI_HOST, DISPLAY, GUI_PREFIX, GUI_LOCALAPPDATA / GUI_PROGRAMFILES_X86 (as the program sees them),
# GUI_DATA (its data folder, Linux path), GUI_EDGE_LOG and GUI_SHOTS.
gui_init() {
  GUI_HOST=$1
  GUI_SHOTS=$EK_SCREENSHOT_DIR/$(basename "$0" .sh)
  rm -rf "$GUI_SHOTS"
  mkdir -p "$GUI_SHOTS"

  if [ -n "${GUI_USER_DISPLAY:-}" ]; then
    # The demo on a person's own screen: the X server's socket is a file, reachable from the lab's
    # namespaces as from anywhere else on this machine.
    export DISPLAY=$GUI_USER_DISPLAY
  else
    gui_start_xvfb
  fi

  GUI_PREFIX=$(lab_wineprefix "$GUI_HOST")
  # Without a window manager Wine's managed windows get no frame and no restacking; unmanaged,
  # Wine draws the frames itself and keeps the X stacking in Win32 z-order, so screenshots match.
  lab_wine "$GUI_HOST" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null ||
    lab_fail "cannot set up the Wine prefix $GUI_PREFIX"
  local folders
  folders=$(lab_wine_folder "$GUI_HOST" LOCALAPPDATA 'ProgramFiles(x86)')
  GUI_LOCALAPPDATA=$(sed -n 1p <<<"$folders")
  GUI_PROGRAMFILES_X86=$(sed -n 2p <<<"$folders")
  GUI_DATA=$(gui_unix_path "$GUI_LOCALAPPDATA\\VELMOR\\EkKullanici")

  local edge_dir
  edge_dir=$(gui_unix_path "$GUI_PROGRAMFILES_X86\\Microsoft\\Edge\\Application")
  mkdir -p "$edge_dir"
  cp "$GUI_BIN/msedge.exe" "$edge_dir/"
  GUI_EDGE_LOG=$edge_dir/msedge-commands.log
}

# gui_start_xvfb: a virtual screen inside the GUI host; Xvfb picks a free display itself and writes
# its number once it accepts clients. Sets DISPLAY.
gui_start_xvfb() {
  lab_spawn_ready "$GUI_HOST" "$LAB_DIR/xvfb.log" Xvfb -displayfd 1 \
    -screen 0 "${GUI_SCREEN_WIDTH}x${GUI_SCREEN_HEIGHT}x24" -nolisten tcp
  export DISPLAY=:$LAB_READY_LINE
}

# gui_unix_path 'C:\...': where a path on the GUI host's C: drive lies on this machine.
gui_unix_path() { lab_wine_path "$GUI_HOST" "$1"; }

# gui_app_start: starts EkKullanici.exe; its pid (the Wine process) in GUI_APP_PID.
gui_app_start() {
  lab_wine_spawn "$GUI_HOST" "$GUI_APP" >>"$LAB_DIR/app.log" 2>&1
  GUI_APP_PID=$LAB_LAST_PID
}

# gui_app_shown: gui_app_start, returning once the main window shows.
gui_app_shown() {
  gui_app_start
  drv_ok "main window" wait-window "$GUI_MAIN" 30000 visible >/dev/null
}

# gui_app_start_watched: starts the program while the driver watches for its window; the texts
# JSON read the moment the window is shown goes to GUI_FIRST_TEXTS. Not for $(...): the program
# started here would hold the substitution's output open.
gui_app_start_watched() {
  lab_spawn_ready --keep "$GUI_HOST" "$LAB_DIR/watch.log" \
    "$LAB_ROOT/scripts/wine-run" "$(lab_wineprefix "$GUI_HOST")" "$GUI_DRIVER" texts --wait 60000
  local watcher=$LAB_LAST_PID
  [ "$LAB_READY_LINE" = '{"waiting":true}' ] || lab_fail "guidriver did not start: $LAB_READY_LINE"
  gui_app_start
  lab_ready_next 70 || lab_fail "the main window did not appear"
  lab_ready_close
  wait "$watcher" || lab_fail "the main window did not appear: $LAB_READY_LINE"
  GUI_FIRST_TEXTS=$LAB_READY_LINE
}

# drv ARGS...: one guidriver command on the GUI host; its JSON on stdout, its exit status returned.
drv() {
  lab_wine "$GUI_HOST" "$GUI_DRIVER" "$@"
}

# drv_ok LABEL ARGS...: the same, failing the test unless the command succeeds.
drv_ok() {
  local label=$1; shift
  local out
  out=$(drv "$@") || lab_fail "$label: guidriver $* failed with status $?: $out"
  printf '%s' "$out"
}

# shot NAME: the whole X screen as $GUI_SHOTS/NN-NAME.png, numbered in the order taken.
GUI_SHOT_COUNT=0
shot() {
  GUI_SHOT_COUNT=$((GUI_SHOT_COUNT + 1))
  local file
  file=$GUI_SHOTS/$(printf '%02d' "$GUI_SHOT_COUNT")-$1.png
  lab_exec "$GUI_HOST" import -display "$DISPLAY" -window root "$file" 2>>"$LAB_DIR/import.log" ||
    echo "screenshot $1 failed: $(cat "$LAB_DIR/import.log")" >&2
}

# gui_wait_search_end: waits until the first search (started 300 ms after the window) has ended,
# so that a typed address is not dropped for a search in flight.
gui_wait_search_end() {
  drv_ok "search started" wait-not-text "$GUI_STATUS" "$T_STATUS_STARTING" 10000 >/dev/null
  drv_ok "search ended" wait-not-text "$GUI_STATUS" "$T_STATUS_SEARCHING" 20000 >/dev/null
}

# gui_expect_texts LABEL STATUS DETAIL: the status and the detail label show these texts.
gui_expect_texts() {
  expect_json "$1" "$(drv_ok "$1" texts)" "$GUI_STATUS_TEXT" is "$2" "$GUI_DETAIL_TEXT" is "$3"
}

# gui_await_texts LABEL STATUS DETAIL TIMEOUT_MS: waits until the two labels show these texts
# together (a result sets both at once), then checks them as gui_expect_texts does.
gui_await_texts() {
  poll_until $(($4 / 1000 + 1)) gui_shows "$2" "$3" || true
  gui_expect_texts "$@"
}
gui_shows() {
  drv wait-text "$GUI_DETAIL" "$2" 1000 >/dev/null && drv wait-text "$GUI_STATUS" "$1" 0 >/dev/null
}

# gui_type_address ADDRESS OUTCOME...: types ADDRESS and presses "IP İLE BAĞLAN" until the guidriver
# command OUTCOME (what the press must lead to) succeeds; its JSON on stdout, the attempt in
# GUI_TYPE_ATTEMPT. A press is dropped while a search runs, and while not connected every 15 s tick
# starts one, so the press is made between searches, and again when a tick came first.
gui_type_address() {
  local address=$1 out
  shift
  for GUI_TYPE_ATTEMPT in 1 2 3; do
    drv_ok "between searches" wait-not-text "$GUI_STATUS" "$T_STATUS_SEARCHING" 20000 >/dev/null
    drv_ok "type the address" type "$GUI_ADDRESS_FIELD" "$address" >/dev/null
    drv_ok "connect by address" click "$GUI_MANUAL_BUTTON" >/dev/null
    if out=$(drv "$@"); then
      printf '%s' "$out"
      return 0
    fi
  done
  lab_fail "typing $address did not lead to: $* ($(drv texts))"
}

# gui_app_wait_exit TIMEOUT_S: waits for the program to end; its exit status in GUI_APP_STATUS.
# Not for $(...): only this shell can collect its child's status.
gui_app_wait_exit() {
  poll_until "$1" lab_none_running "$GUI_APP_PID" ||
    lab_fail "EkKullanici.exe ending: not within $1 s; its threads (state, kernel wait): $(gui_threads "$GUI_APP_PID")"
  GUI_APP_STATUS=0
  wait "$GUI_APP_PID" || GUI_APP_STATUS=$?
}

# gui_threads PID: each thread of the process as "state:wait channel", to tell a program stuck in
# its own code from a slow Wine teardown when it does not end.
gui_threads() {
  local task
  for task in /proc/"$1"/task/*; do
    printf '%s:%s ' "$(awk '{print $3}' "$task/stat" 2>/dev/null)" "$(cat "$task/wchan" 2>/dev/null)"
  done
}

# gui_app_close: closes the main window as the user would; the program must end with status 0.
gui_app_close() {
  drv_ok "close" close "$GUI_MAIN" >/dev/null
  gui_app_wait_exit 30
  [ "$GUI_APP_STATUS" -eq 0 ] || lab_fail "EkKullanici.exe exited with $GUI_APP_STATUS after closing"
}

# gui_wait_lines_matching FILE ERE COUNT TIMEOUT_S: waits until COUNT lines of FILE match ERE.
gui_wait_lines_matching() {
  poll_until "$4" lines_at_least "$1" "$3" "$2" ||
    lab_fail "$1 did not reach $3 lines /$2/ within $4 s: $(cat "$1" 2>&1)"
}

# gui_wait_lines FILE COUNT TIMEOUT_S: waits until FILE has COUNT lines (a started Edge writes one).
gui_wait_lines() {
  poll_until "$3" lines_at_least "$1" "$2" || lab_fail "$1 did not reach $2 lines within $3 s: $(cat "$1" 2>&1)"
}
