#!/usr/bin/env bash
# All day, every day: EkKullanici.exe under Wine in a network lab (root) for SECONDS (default an
# hour) while the register goes away and comes back every 20 s and the client's link drops for 10 s
# every 5 minutes; every 30 s one CSV line of the program's resident memory, threads, handles, GDI
# and USER objects, open file descriptors (Wine's sockets and files) and the searches so far. Not
# part of the test suite: it takes as long as it is told to.
#
#   bench/soak.sh [SECONDS] > soak.csv        then   bench/soak.sh --report soak.csv
#   env: BUILD (native build tree, default build/native), WINDOWS_BUILD (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# --report FILE: growth after the first 10 minutes (warm-up: first searches, Wine's own caches), per
# hour and per thousand searches, from the CSV written by a run.
if [ "${1:-}" = --report ]; then
  python3 - "$2" <<'PY'
import csv, sys
rows = [r for r in csv.DictReader(l for l in open(sys.argv[1]) if not l.startswith('#'))]
if len(rows) < 3:
    sys.exit("too few samples")
warm = next((r for r in rows if int(r['seconds']) >= 600), rows[len(rows) // 3])
last = rows[-1]
hours = (int(last['seconds']) - int(warm['seconds'])) / 3600
searches = int(last['searches']) - int(warm['searches'])
print(f"samples {len(rows)}, {last['seconds']} s, {last['searches']} searches in all; "
      f"after warm-up ({warm['seconds']} s): {hours:.2f} h, {searches} searches")
for key in ('rss_kb', 'threads', 'handles', 'gdi', 'user', 'fds'):
    values = [int(r[key]) for r in rows if r[key] not in ('', 'null')]
    after = [int(r[key]) for r in rows[rows.index(warm):] if r[key] not in ('', 'null')]
    if not after:
        print(f"{key}: not measured")
        continue
    growth = after[-1] - after[0]
    per_thousand = growth * 1000 / searches if searches else float('nan')
    print(f"{key}: first {values[0]}, at warm-up {after[0]}, last {after[-1]}, min/max after warm-up "
          f"{min(after)}/{max(after)}, growth {growth} ({growth / hours if hours else 0:.0f}/h, "
          f"{per_thousand:.1f} per 1000 searches)")
PY
  exit 0
fi

seconds=${1:-3600}
source "$root/bench/gui_bench_env"

lab_init
lab_host pc 192.168.1.50/24
lab_host kasa 192.168.1.20/24
gui_init pc
lab_sim_start kasa "$LAB_DIR/register-sim.log" --name KASA --quiet
gui_app_start
gui_wait_lines_matching "$GUI_DATA/baglanti.log" '^.{20}Connected ' 1 60

pid=$(pgrep -f "$GUI_APP" | while read -r p; do
  if [ "$(cat "/proc/$p/comm")" = EkKullanici.exe ]; then echo "$p"; fi
done | head -1)
[ -n "$pid" ] || lab_fail "EkKullanici.exe's process not found"
pc_ns=$(lab_ns pc)

status_value() { awk -v key="$1:" '$1 == key {print $2}' "/proc/$pid/status"; }
counts() { drv counts EkKullanici.exe 2>/dev/null || echo '{}'; }
sample() {
  local json searches
  json=$(counts)
  # Every search and typed check ends in one of these two lines.
  searches=$(grep -Ec '^.{20}(Connected|Not connected) ' "$GUI_DATA/baglanti.log" || true)
  python3 - "$json" "$1" "$(status_value VmRSS)" "$(status_value Threads)" \
    "$(ls "/proc/$pid/fd" | wc -l)" "$searches" <<'PY'
import json, sys
c = json.loads(sys.argv[1] or '{}')
seconds, rss, threads, fds, searches = sys.argv[2:]
value = lambda k: '' if c.get(k) is None else str(c[k])
print(','.join([seconds, rss, threads, value('handles'), value('gdi'), value('user'), fds, searches]))
PY
}

echo "# bench/soak.sh $seconds, started $(date -Is), register flapping every 20 s, link down 10 s every 300 s"
echo "seconds,rss_kb,threads,handles,gdi,user,fds,searches"
start=$SECONDS
next_sample=0
register_up=1
while :; do
  elapsed=$((SECONDS - start))
  [ "$elapsed" -le "$seconds" ] || break
  if [ "$elapsed" -ge "$next_sample" ]; then
    kill -0 "$pid" 2>/dev/null || lab_fail "EkKullanici.exe ended after $elapsed s"
    sample "$elapsed"
    next_sample=$((next_sample + 30))
  fi
  # The register: away for 20 s, back for 20 s.
  if [ $((elapsed / 20 % 2)) -eq 1 ] && [ "$register_up" = 1 ]; then
    lab_sims_stop
    register_up=0
  elif [ $((elapsed / 20 % 2)) -eq 0 ] && [ "$register_up" = 0 ]; then
    lab_sim_start kasa "$LAB_DIR/register-sim.log" --name KASA --quiet
    register_up=1
  fi
  # The client's link: down for 10 s at the start of every fifth minute.
  if [ $((elapsed % 300)) -ge 150 ] && [ $((elapsed % 300)) -lt 160 ]; then
    ip -n "$pc_ns" link set eth0 down
  else
    ip -n "$pc_ns" link set eth0 up
    ip -n "$pc_ns" route replace default dev eth0
  fi
  sleep 1  # the pace of the scenario itself, not a wait for an outcome
done
echo "# ended $(date -Is); log lines: $(wc -l <"$GUI_DATA/baglanti.log"), Edge starts: $(wc -l <"$GUI_EDGE_LOG")"
