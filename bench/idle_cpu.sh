#!/usr/bin/env bash
# Idle cost, inside a network lab (root): CPU time and peak memory of EkKullanici.exe under Wine over
# 60 s while connected to a simulated register and idle (its 500 ms overlay timer and 15 s re-checks
# running), next to a bare Win32 message-loop program under the same Wine for the same 60 s. The
# wineserver's CPU time is counted too, since every Win32 call of a Wine program passes through it.
#
#   bench/idle_cpu.sh [SECONDS]
#   env: BUILD (native build tree, default build/native), WINDOWS_BUILD (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
source "$root/bench/gui_bench_env"
cmake --build "$EK_WINDOWS_BUILD" --target bare_message_loop >/dev/null

lab_init
lab_host pc 192.168.1.50/24
lab_host kasa 192.168.1.20/24
lab_sim_start kasa "$LAB_DIR/register-sim.log" --name KASA --quiet
gui_init pc

ticks_per_second=$(getconf CLK_TCK)
# cpu_ms PID: user + system CPU time of the process so far, in milliseconds.
cpu_ms() { awk -v hz="$ticks_per_second" '{print int(($14 + $15) * 1000 / hz)}' "/proc/$1/stat"; }
hwm_mib() { awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$1/status"; }
# The Linux process of a Windows program started by Wine: wine execs the preloader, whose command
# line names the exe.
windows_pid() {
  pgrep -f "$1" | while read -r p; do if [ "$(cat "/proc/$p/comm")" = "$2" ]; then echo "$p"; fi; done | head -1
}
# The wineserver of this lab's prefix (others may run on the machine): its working folder is the
# prefix's server folder, named after the prefix's device and inode in hex.
wineserver_pid() {
  local dir
  dir=server-$(stat -c '%D' "$GUI_PREFIX")-$(printf '%x' "$(stat -c '%i' "$GUI_PREFIX")")
  pgrep -x 'wineserver(64)?' | while read -r p; do
    if [ "$(basename "$(readlink "/proc/$p/cwd")")" = "$dir" ]; then echo "$p"; fi
  done | head -1
}

# measure LABEL EXE COMM: starts EXE in the lab, lets it settle, then measures SECONDS of idling.
measure() {
  local label=$1 exe=$2 comm=$3
  lab_wine_spawn pc "$exe" >>"$LAB_DIR/app.log" 2>&1
  local spawned=$LAB_LAST_PID
  drv_ok "$label window" wait-window "$4" 30000 visible >/dev/null
  if [ "$comm" = EkKullanici.exe ]; then
    gui_wait_lines "$GUI_DATA/baglanti.log" 1 30
    gui_wait_lines "$GUI_EDGE_LOG" 1 30
  fi
  local pid server cpu0 server0
  pid=$(windows_pid "$exe" "$comm")
  server=$(wineserver_pid)
  [ -n "$pid" ] && [ -n "$server" ] || lab_fail "$label: process not found"
  cpu0=$(cpu_ms "$pid")
  server0=$(cpu_ms "$server")
  sleep "$seconds"  # the measurement window itself
  printf '| %s | %s ms | %s ms | %s MiB |\n' "$label" "$(($(cpu_ms "$pid") - cpu0))" \
    "$(($(cpu_ms "$server") - server0))" "$(hwm_mib "$pid")"
  kill "$pid" 2>/dev/null || true
  wait "$spawned" 2>/dev/null || true
}

echo "| program, ${seconds} s idle | CPU time of the program | CPU time of the wineserver | peak RSS |"
echo "|---|---|---|---|"
measure "EkKullanici.exe, connected" "$GUI_APP" EkKullanici.exe "$GUI_MAIN"
measure "bare message loop" "$EK_WINDOWS_BUILD/bench/bare_message_loop.exe" bare_message_lo BARE_MESSAGE_LOOP
