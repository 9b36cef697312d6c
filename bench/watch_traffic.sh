#!/usr/bin/env bash
# The watch's traffic, inside a network lab (root): what EkKullanici.exe under Wine sends in one
# minute while its register is lost (the register PC up, its waiter server stopped) and in one
# minute while connected. nftables counters in the waiter PC's namespace split the packets into the
# probes of the register's address (TCP SYNs to 8787), the discovery broadcasts, the other discovery
# datagrams and everything else; the 15 s ticks' searches are inside the same minute.
#
#   bench/watch_traffic.sh [SECONDS]
#   env: BUILD (native build tree, default build/native), WINDOWS_BUILD (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
source "$root/bench/gui_bench_env"

gui_lab kasa 192.168.1.20/24
mkdir -p "$GUI_DATA"
pair_record KASA 192.168.1.20 >"$GUI_DATA/AnaKasa.json"
LOG=$GUI_DATA/baglanti.log

lab_exec pc nft -f - <<'RULES'
table ip watch {
  counter probes {}
  counter broadcasts {}
  counter unicast_discovery {}
  counter other {}
  chain out {
    type filter hook output priority 0;
    tcp dport 8787 tcp flags syn ip daddr 192.168.1.20 counter name probes accept
    udp dport 48240 ip daddr { 255.255.255.255, 192.168.1.255 } counter name broadcasts accept
    udp dport 48240 counter name unicast_discovery accept
    counter name other accept
  }
}
RULES
counts() { lab_exec pc nft list counters table ip watch | awk '/counter/ {name=$2} /packets/ {print name, $2}'; }
# minute LABEL: the counters over SECONDS, per minute.
minute() {
  lab_exec pc nft reset counters table ip watch >/dev/null
  sleep "$seconds"
  echo "$1 ($seconds s):"
  counts | awk -v s="$seconds" '{printf "  %-18s %d a minute\n", $1, $2 * 60 / s}'
}

# Lost: the record names 192.168.1.20, which refuses port 8787.
gui_app_start
gui_wait_lines_matching "$LOG" 'Not connected' 1 40
minute "lost, the register PC up and its server stopped"

lab_sim_start kasa "$LAB_DIR/register-sim.log" --name KASA --quiet
gui_wait_lines_matching "$LOG" 'Connected 192\.168\.1\.20' 1 10
sleep 2
minute "connected"
