#!/usr/bin/env bash
# Lab test of the whole search (`ekdiag find`), Linux build and Windows build under Wine, against
# simulated registers on a private /24 that exists only inside the lab's namespaces.
set -euo pipefail
source "$EK_SOURCE_DIR/scripts/lab"

sim=$EK_NATIVE_BIN/register-sim
lab_need_tools ekdiag register-sim

lab_init
lab_host client 192.168.1.50/24
lab_host reg20 192.168.1.20/24
lab_host reg3 192.168.1.3/24
lab_host reg30 192.168.1.30/24
lab_host cgnat 100.64.1.5/24
lab_hosts_entry client "192.168.1.30 KASA.local"

SIM_PIDS=()
# sim_start HOST LOG ARGS...: a register-sim on HOST (ports 8787/48240), returned once it listens.
sim_start() {
  local host=$1 log=$2; shift 2
  lab_spawn_ready "$host" "$log" "$sim" --bind 0.0.0.0 "$@"
  SIM_PIDS+=("$LAB_LAST_PID")
}
sims_stop() {
  local pid
  for pid in "${SIM_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  SIM_PIDS=()
}

# expect LABEL JSON PYTHON-CONDITION: the condition over `r` (the find result) must hold.
expect() {
  python3 - "$1" "$2" "$3" <<'PY' || lab_fail "$1"
import json, sys
label, output, condition = sys.argv[1:4]
r = json.loads(output)
if not eval(condition):
    print(f"{label}: unexpected result {output}", file=sys.stderr)
    sys.exit(1)
print(f"{label}: ok ({r['message']}, {r['elapsedMs']} ms)")
PY
}

NOT_FOUND="ANA KASA BULUNAMADI: 8787/pc erişilemiyor. Ana kasanın Garson sunucusu açık olmalı"

# find BUILD HOST ARGS...: one search from HOST with the Linux or the Windows ekdiag; never fails
# on exit status 1 (not found), which the scenarios check through the JSON.
find_with() {
  local build=$1 host=$2; shift 2
  local status=0 out
  out=$(lab_tool "$build" "$host" ekdiag find "$@") || status=$?
  [ "$status" -le 1 ] || lab_fail "$build find $* exited with $status"
  printf '%s' "$out"
}

scenarios() {
  local b=$1 out log

  log=$LAB_DIR/remembered.$b.log
  sim_start reg20 "$log" --name KASA
  out=$(find_with "$b" client --name KASA --ip 192.168.1.20)
  sims_stop
  expect "$b remembered address" "$out" \
    "r['message']=='Kayıtlı ana kasa bulundu' and r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['elapsedMs']<1000"
  # One probe and nothing else: no sweep reached the register, no discovery datagram either.
  [ "$(grep -c '"GET /pc' "$log")" -eq 1 ] || lab_fail "$b remembered address: expected one request, log: $(cat "$log")"
  grep -q discovery "$log" && lab_fail "$b remembered address: a discovery datagram was sent"

  sim_start reg30 "$LAB_DIR/name.$b.log" --name KASA
  out=$(find_with "$b" client --name KASA --ip 192.168.1.99)
  sims_stop
  expect "$b remembered name through .local" "$out" \
    "r['message']=='Ana kasa yeni IP adresinden bulundu' and r['selected']=={'machineName':'KASA','ip':'192.168.1.30'}"

  sim_start reg20 "$LAB_DIR/one.$b.log" --name KASA
  out=$(find_with "$b" client --name "")
  expect "$b one register over HTTP and UDP" "$out" \
    "r['found']==[{'machineName':'KASA','ip':'192.168.1.20'}] and r['selected']==r['found'][0] and r['message']=='Ana kasa doğrudan yerel ağda bulundu'"
  out=$(find_with "$b" client --name KASA-OLD)
  expect "$b the only register, another name" "$out" \
    "r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['message']=='Ana kasa doğrudan yerel ağda bulundu'"
  sim_start reg3 "$LAB_DIR/two.$b.log" --name kasa
  out=$(find_with "$b" client --name "")
  expect "$b two registers, no name" "$out" \
    "[p['ip'] for p in r['found']]==['192.168.1.20','192.168.1.3'] and r['selected']['ip']=='' and r['message']=='Birden fazla VELMOR ana kasa bulundu. Doğru IP adresini seçin'"
  out=$(find_with "$b" client --name KASA --ip 192.168.1.99)
  # Both are named; the remembered KASA matches the first in text order, announced name kept.
  expect "$b remembered name matched ignoring case" "$out" \
    "r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['message']=='Eşleştirilmiş ana kasa bulundu'"
  sims_stop
  sim_start reg3 "$LAB_DIR/case.$b.log" --name kasa
  out=$(find_with "$b" client --name KASA)
  sims_stop
  expect "$b lower-case announcement selected by name" "$out" \
    "r['selected']=={'machineName':'kasa','ip':'192.168.1.3'} and r['message']=='Eşleştirilmiş ana kasa bulundu'"

  sim_start reg20 "$LAB_DIR/404.$b.log" --name KASA --status 404
  out=$(find_with "$b" client --name "")
  sims_stop
  expect "$b offer without the waiter page" "$out" "r['found']==[] and r['message']=='$NOT_FOUND'"
  grep -q discovery "$LAB_DIR/404.$b.log" || lab_fail "$b offer without the waiter page: no offer was made"

  out=$(find_with "$b" cgnat --name "")
  expect "$b no private address" "$out" \
    "r['message']=='Bu bilgisayarda etkin bir özel yerel ağ adresi yok' and r['elapsedMs']<500"

  out=$(find_with "$b" client --name "")
  # 253 probes that each end at the 550 ms connect limit, 48 at a time: about 3.3 s.
  expect "$b empty /24" "$out" "r['found']==[] and r['message']=='$NOT_FOUND' and 3000<=r['elapsedMs']<5000"
}

for build in $(lab_builds); do scenarios "$build"; done
echo "search: all scenarios passed"
