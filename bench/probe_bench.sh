#!/usr/bin/env bash
# Register-probe benchmark: what `ekdiag probe` reports as elapsed time for a passing probe against
# register-sim on 127.0.0.1, and for the failures that cost time: refused port, silent listener and,
# inside a network lab, an absent host. Prints a Markdown table (milliseconds, ekdiag's own clock).
#
#   bench/probe_bench.sh [RUNS]
#   env: BUILD (native build tree, default build/native), WINDOWS_BUILD (also time ekdiag.exe under
#        Wine from that tree), LAB=1 (add the absent-host case; needs root, uses tests/lib/lab.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
native=${BUILD:-$root/build/native}/tools
windows=""
[ -n "${WINDOWS_BUILD:-}" ] && windows=$(cd "$WINDOWS_BUILD" && pwd)  # Wine wants an absolute prefix
work=$(mktemp -d)
pids=()

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# start_sim NAME [SWITCHES...]: register-sim on 127.0.0.1, ephemeral HTTP port left in SIM_PORT.
start_sim() {
  local name=$1; shift
  "$native/register-sim" --bind 127.0.0.1 --http-port 0 --no-udp --quiet "$@" >"$work/$name.out" &
  SIM_PID=$!
  pids+=("$SIM_PID")
  local _
  for _ in $(seq 100); do
    if grep -q httpPort "$work/$name.out" 2>/dev/null; then
      SIM_PORT=$(sed -E 's/.*"httpPort":([0-9]+).*/\1/' "$work/$name.out")
      return
    fi
    sleep 0.05
  done
  echo "register-sim did not start" >&2
  exit 1
}

# stats: min / median / p90 / max of the numbers on stdin.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    p90 = int((NR * 9 + 9) / 10); if (p90 > NR) p90 = NR
    printf "%d | %d | %d | %d", v[1], v[int((NR + 1) / 2)], v[p90], v[NR] }'
}

# row LABEL EXPECTED_REASON PORT EKDIAG...: runs the probe RUNS times and prints one table row.
row() {
  local label=$1 reason=$2 port=$3; shift 3
  local i out
  : >"$work/times"
  for i in $(seq "$runs"); do
    out=$("$@" probe 127.0.0.1 --port "$port" 2>/dev/null || true)
    case $out in
      *"\"reason\":\"$reason\""*) ;;
      *) echo "unexpected result for $label: $out" >&2; exit 1 ;;
    esac
    sed -E 's/.*"elapsedMs":([0-9]+).*/\1/' <<<"$out" >>"$work/times"
  done
  echo "| $label | $reason | $(stats <"$work/times") |"
}

start_sim good
good=$SIM_PORT
start_sim big --body-size 30000 --chunked
big=$SIM_PORT
start_sim silent --silent
silent=$SIM_PORT
start_sim gone
refused=$SIM_PORT
kill "$SIM_PID"
wait "$SIM_PID" 2>/dev/null || true

table() {
  local name=$1; shift
  echo
  echo "$name, $runs runs each:"
  echo
  echo "| case | reason | min | median | p90 | max |"
  echo "|---|---|---|---|---|---|"
  row "good page" ok "$good" "$@"
  row "30 KB chunked page" ok "$big" "$@"
  row "refused port" "connection refused" "$refused" "$@"
  row "silent listener" "no response headers in time" "$silent" "$@"
}

table "Linux (native ekdiag)" "$native/ekdiag"
if [ -n "$windows" ]; then
  table "Windows build (ekdiag.exe under Wine 8)" "$root/scripts/wine-run" "$windows/wineprefix" "$windows/tools/ekdiag.exe"
fi

if [ "${LAB:-0}" = 1 ]; then
  (
    # shellcheck source=../tests/lib/lab.sh
    source "$root/tests/lib/lab.sh"
    lab_init
    lab_host client 10.77.0.10/24
    # lab_row LABEL ADDRESS...: one probe per address; prints the row and the reasons seen.
    lab_row() {
      local label=$1; shift
      local address out
      : >"$work/times"
      : >"$work/reasons"
      for address in "$@"; do
        out=$("${lab_ekdiag[@]}" probe "$address" --port 8787 2>/dev/null || true)
        sed -E 's/.*"elapsedMs":([0-9]+).*/\1/' <<<"$out" >>"$work/times"
        sed -E 's/.*"reason":"([^"]*)".*/\1/' <<<"$out" >>"$work/reasons"
      done
      echo "| $label | $(sort "$work/reasons" | uniq -c | awk '{ n = $1; $1 = ""; printf "%s%s x%d", sep, substr($0, 2), n; sep = ", " }') | $(stats <"$work/times") |"
    }
    lab_ekdiag=(lab_exec client "$native/ekdiag")
    fresh=()
    for i in $(seq "$runs"); do fresh+=("10.77.0.$((100 + i))"); done
    echo
    echo "Lab (tests/lib/lab.sh: a client namespace alone on its bridge), $runs probes each, native ekdiag:"
    echo
    echo "| case | reason | min | median | p90 | max |"
    echo "|---|---|---|---|---|---|"
    lab_row "absent host, a new address each time" "${fresh[@]}"
    again=()
    for i in $(seq "$runs"); do again+=("10.77.0.99"); done
    lab_row "absent host, the same address again and again" "${again[@]}"
    if [ -n "$windows" ]; then
      lab_ekdiag=(lab_wine client "$windows/tools/ekdiag.exe")
      "${lab_ekdiag[@]}" probe 10.77.0.10 >/dev/null 2>&1 || true  # creates the host's Wine prefix
      fresh=()
      for i in $(seq "$runs"); do fresh+=("10.77.0.$((150 + i))"); done
      lab_row "absent host, a new address each time (ekdiag.exe, Wine)" "${fresh[@]}"
    fi
  )
fi
