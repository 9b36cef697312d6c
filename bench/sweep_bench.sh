#!/usr/bin/env bash
# Sweep benchmark, inside a network lab (root): `ekdiag find` over a /24 where nobody answers and
# over the same /24 with one simulated register, with wall time, peak memory and peak thread count
# of the process; nmap over the same /24 as the reference for what a general scanner needs for the
# same question, twice: its TCP connect scan of port 8787 without host discovery (-Pn -sT), and its
# default scan as root (ARP host discovery on the LAN first, then a SYN scan of the hosts found).
# Prints Markdown tables. Installs nmap from Debian's packages when it is missing.
#
#   bench/sweep_bench.sh [RUNS]
#   env: BUILD (native build tree, default build/native), WINDOWS_BUILD (also time ekdiag.exe under
#        Wine from that tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
native=$(cd "${BUILD:-$root/build/native}/tools" && pwd)
windows=""
[ -n "${WINDOWS_BUILD:-}" ] && windows=$(cd "$WINDOWS_BUILD/tools" && pwd)
if ! command -v nmap >/dev/null; then
  [ "$(id -u)" -eq 0 ] || { echo "nmap is missing and installing it needs root" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nmap >/dev/null
fi

source "$root/tests/lib/lab.sh"
lab_init
lab_host client 192.168.1.50/24
lab_host reg 192.168.1.20/24

# measure LABEL PROCESS COMMAND...: runs COMMAND RUNS times; prints one row with the median wall
# time (ms), the median of the search's own elapsedMs where it prints one, and the peak resident
# memory and thread count of the process named PROCESS, sampled every 20 ms while it runs (a
# benchmark, not a test: sampling is fine here).
measure() {
  local label=$1 process=$2; shift 2
  local i walls=() inner=() rss=0 threads=0
  for i in $(seq "$runs"); do
    local start end pid p
    start=$(date +%s%N)
    "$@" >"$LAB_DIR/out" 2>/dev/null &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
      for p in $(pgrep -x "$process"); do
        local t k
        t=$(awk '/^Threads:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
        k=$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
        [ -n "$t" ] && [ "$t" -gt "$threads" ] && threads=$t
        [ -n "$k" ] && [ "$k" -gt "$rss" ] && rss=$k
      done
      sleep 0.02
    done
    wait "$pid" || true
    end=$(date +%s%N)
    walls+=($(((end - start) / 1000000)))
    inner+=($(sed -nE 's/.*"elapsedMs":([0-9]+).*/\1/p' "$LAB_DIR/out"))
  done
  printf '| %s | %s | %s | %s MiB | %s |\n' "$label" "$(median "${walls[@]}")" "$(median "${inner[@]}")" \
    "$((rss / 1024))" "$threads"
}

median() {
  [ $# -eq 0 ] && { echo -; return; }
  printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

echo "| case | wall ms (median) | search elapsedMs (median) | peak RSS | peak threads |"
echo "|---|---|---|---|---|"
scenario() {
  local where=$1
  measure "ekdiag find, $where (Linux)" ekdiag lab_exec client "$native/ekdiag" find --name ""
  measure "nmap -n -Pn -sT -p 8787 192.168.1.0/24, $where" nmap lab_exec client nmap -n -Pn -sT -p 8787 192.168.1.0/24
  measure "nmap -n -p 8787 192.168.1.0/24 (root: ARP discovery, SYN scan), $where" nmap \
    lab_exec client nmap -n -p 8787 192.168.1.0/24
  if [ -n "$windows" ]; then
    measure "ekdiag.exe find, $where (Wine)" ekdiag.exe lab_wine client "$windows/ekdiag.exe" find --name ""
  fi
}

scenario "empty /24"

lab_spawn reg "$native/register-sim" --bind 0.0.0.0 --name KASA --quiet >/dev/null
scenario "one register at .20"
