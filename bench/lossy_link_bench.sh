#!/usr/bin/env bash
# Slow, lossy link benchmark (root, inside a network lab): the register behind a relay that holds each
# frame 300 ms and drops 20 % in each direction (tests/lib/lossy_link.py), as a crowded Wi-Fi does.
# Prints Markdown: ping's round trips and losses; `ekdiag probe` (a candidate's limits) and `ekdiag
# find --ip` (the remembered address, the known address's limits and second try) RUNS times each;
# then EkKullanici.exe under Wine with KASA@192.168.1.20 remembered, SECONDS long in each of GUI_RUNS
# labs (one loss seed each): when it first connected, and the lines of baglanti.log after that. A
# "Connected" line past the first is a re-check that failed and a search that found the register
# again (the status shows the search meanwhile); "Not connected" is a loss, "Opened" a new window.
#
#   bench/lossy_link_bench.sh [RUNS [SECONDS [GUI_RUNS]]]      defaults 20, 150, 3
#   env: BUILD (native build tree, default build/native), WINDOWS_BUILD (default build/windows; its
#        ekdiag.exe gets rows of its own when built),
#        PARTS ("probe gui" by default; either alone), DELAY_MS (300), LOSS_PERCENT (20), FIRST_SEED
#        (1: the program's labs use seeds FIRST_SEED, FIRST_SEED + 1, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20}
seconds=${2:-150}
gui_runs=${3:-3}
first_seed=${FIRST_SEED:-1}
parts=${PARTS:-probe gui}
delay_ms=${DELAY_MS:-300}
loss_percent=${LOSS_PERCENT:-20}
register=192.168.1.20

# stats: min / median / p90 / max of the numbers on stdin.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { printf "- | - | - | -"; exit }
    p90 = int((NR * 9 + 9) / 10); if (p90 > NR) p90 = NR
    printf "%d | %d | %d | %d", v[1], v[int((NR + 1) / 2)], v[p90], v[NR] }'
}

# lossy_lab SEED: a lab with the waiter PC "pc" at .50 and KASA behind the lossy link at .20.
lossy_lab() {
  EK_LOSSY_SEED=$1
  export EK_LOSSY_SEED
  lab_init
  lab_host pc 192.168.1.50/24
  lab_lossy_link kasa "$delay_ms" "$loss_percent" "$register/24"
}

probe_part() (
  export EK_SOURCE_DIR=$root
  EK_NATIVE_BIN=$(cd "${BUILD:-$root/build/native}/tools" && pwd)
  # shellcheck source=../tests/lib/lab.sh
  source "$root/tests/lib/lab.sh"
  lossy_lab 1
  lab_sim_start kasa "$LAB_DIR/sim.log" --name KASA --quiet
  echo
  echo "Ping from the waiter PC, 200 round trips 0.2 s apart (seed 1):"
  echo
  lab_exec pc ping -q -c 200 -i 0.2 -W 3 "$register" | tail -2 | sed 's/^/    /'
  # row LABEL EKDIAG ARGS...: RUNS runs of one ekdiag command; its successes and times.
  row() {
    local label=$1 ekdiag=$2 out _; shift 2
    local times=$LAB_DIR/times ok=0
    : >"$times"
    for _ in $(seq "$runs"); do
      # shellcheck disable=SC2086 # the command and its words: lab_exec or lab_wine, host, program
      out=$($ekdiag "$@" 2>/dev/null || true)
      [[ $out == *'"ok":true'* || $out == *"\"selected\":{\"machineName\":\"\",\"ip\":\"$register\"}"* ]] &&
        ok=$((ok + 1))
      json_get "$out" elapsedMs >>"$times"
    done
    echo "| $label | $ok of $runs | $(stats <"$times") |"
  }
  local builds=("native:lab_exec pc $EK_NATIVE_BIN/ekdiag")
  local windows=${WINDOWS_BUILD:-$root/build/windows}/tools/ekdiag.exe
  if [ -f "$windows" ]; then
    windows=$(cd "$(dirname "$windows")" && pwd)/ekdiag.exe
    lab_wine pc "$windows" probe 192.168.1.99 >/dev/null 2>&1 || true  # makes the host's Wine prefix
    builds+=("Windows, under Wine:lab_wine pc $windows")
  fi
  echo
  echo "ekdiag from the waiter PC to the register behind the link, $runs runs each:"
  echo
  echo "| build | command | found | min ms | median | p90 | max |"
  echo "|---|---|---|---|---|---|---|"
  local build
  for build in "${builds[@]}"; do
    row "${build%%:*} | probe $register (a candidate's limits)" "${build#*:}" probe "$register"
    row "${build%%:*} | find --ip $register (the remembered address)" "${build#*:}" find --ip "$register" --name ""
  done
)

gui_part() (
  # shellcheck source=gui_bench_env
  source "$root/bench/gui_bench_env"
  local_run() {
    local seed=$1 log started first
    lossy_lab "$seed"
    gui_init pc
    lab_sim_start kasa "$LAB_DIR/sim.log" --name KASA --quiet
    mkdir -p "$GUI_DATA"
    pair_record KASA "$register" >"$GUI_DATA/AnaKasa.json"
    log=$GUI_DATA/baglanti.log
    gui_app_start
    started=$SECONDS
    poll_until 120 lines_at_least "$log" 1 '^.{20}Connected ' || true
    first=$((SECONDS - started))
    pause "$seconds"
    # The first "Connected" and its "Opened" start the watched time; what follows is counted.
    awk -v seed="$seed" -v first="$first" '
      !seen && / Connected / { seen = 1; next }
      !seen && / Not connected / { before++ }
      seen && !opened && / Opened / { opened = 1; next }
      seen && / Connected / { again++ }
      seen && / Not connected / { lost++ }
      seen && / Opened / { reopened++ }
      END { printf "| %s | %s | %d | %d | %d | %d |\n", seed, first, before, again, lost, reopened }' "$log"
    sed 's/^/    /' "$log" >&2
  }
  echo
  echo "EkKullanici.exe under Wine, KASA@$register remembered; the first \"Connected\" line, then the"
  echo "next $seconds s of baglanti.log, per seed:"
  echo
  echo "| seed | first Connected after s | Not connected before it | Connected again | Not connected | Opened again |"
  echo "|---|---|---|---|---|---|"
  local seed
  for seed in $(seq "$first_seed" $((first_seed + gui_runs - 1))); do
    (local_run "$seed")
  done
)

case " $parts " in *" probe "*) probe_part ;; esac
case " $parts " in *" gui "*) gui_part ;; esac
