#!/usr/bin/env bash
# Lab test of the whole search (`ekdiag find`), Linux build and Windows build under Wine, against
# simulated registers on a private /24 that exists only inside the lab's namespaces.
set -euo pipefail
source "$EK_SOURCE_DIR/scripts/lab"

lab_need_tools ekdiag register-sim

lab_init
lab_host client 192.168.1.50/24
lab_host reg20 192.168.1.20/24
lab_host reg3 192.168.1.3/24
lab_host reg30 192.168.1.30/24
lab_host cgnat 100.64.1.5/24
# Another subnet on the same wire: only the all-ones broadcast reaches it from the client.
lab_host other 10.9.0.7/24
lab_hosts_entry client "192.168.1.30 KASA.local"
# The LAN's router at .1, the 192.168.1.x hosts' default route: the all-ones broadcast still leaves the
# client, and the register in the other subnet is probed through the router.
lab_router

NOT_FOUND="ANA KASA BULUNAMADI: 8787/pc erişilemiyor. Ana kasanın Garson sunucusu açık olmalı"

scenarios() {
  local b=$1 out log

  log=$LAB_DIR/remembered.$b.log
  lab_sim_start reg20 "$log" --name KASA
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.20)
  lab_sims_stop
  lab_expect "$b remembered address" "$out" \
    "r['message']=='Kayıtlı ana kasa bulundu' and r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['elapsedMs']<1000"
  # One probe and nothing else: no sweep reached the register, no discovery datagram either.
  [ "$(grep -c '"GET /pc' "$log")" -eq 1 ] || lab_fail "$b remembered address: expected one request, log: $(cat "$log")"
  grep -q discovery "$log" && lab_fail "$b remembered address: a discovery datagram was sent"

  lab_sim_start reg30 "$LAB_DIR/name.$b.log" --name KASA
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.99)
  lab_sims_stop
  lab_expect "$b remembered name through .local" "$out" \
    "r['message']=='Ana kasa yeni IP adresinden bulundu' and r['selected']=={'machineName':'KASA','ip':'192.168.1.30'}"

  log=$LAB_DIR/one.$b.log
  lab_sim_start reg20 "$log" --name KASA
  out=$(lab_ekdiag "$b" client find --name "")
  lab_expect "$b one register over HTTP and UDP" "$out" \
    "r['found']==[{'machineName':'KASA','ip':'192.168.1.20'}] and r['selected']==r['found'][0] and r['message']=='Ana kasa doğrudan yerel ağda bulundu'"
  # Both broadcasts reached it (255.255.255.255 and 192.168.1.255), besides any datagram to .20 itself.
  [ "$(grep -c 'discovery -> offer' "$log")" -ge 2 ] || lab_fail "$b one register: not answered both broadcasts, log: $(cat "$log")"
  out=$(lab_ekdiag "$b" client find --name KASA-OLD)
  lab_expect "$b the only register, another name" "$out" \
    "r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['message']=='Ana kasa doğrudan yerel ağda bulundu'"
  lab_sim_start reg3 "$LAB_DIR/two.$b.log" --name kasa
  out=$(lab_ekdiag "$b" client find --name "")
  lab_expect "$b two registers, no name" "$out" \
    "[p['ip'] for p in r['found']]==['192.168.1.20','192.168.1.3'] and r['selected']['ip']=='' and r['message']=='Birden fazla VELMOR ana kasa bulundu. Doğru IP adresini seçin'"
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.99)
  # Both are named; the remembered KASA matches the first in text order, announced name kept.
  lab_expect "$b remembered name matched ignoring case" "$out" \
    "r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['message']=='Eşleştirilmiş ana kasa bulundu'"
  lab_sims_stop
  lab_sim_start reg3 "$LAB_DIR/case.$b.log" --name kasa
  out=$(lab_ekdiag "$b" client find --name KASA)
  lab_sims_stop
  lab_expect "$b lower-case announcement selected by name" "$out" \
    "r['selected']=={'machineName':'kasa','ip':'192.168.1.3'} and r['message']=='Eşleştirilmiş ana kasa bulundu'"

  # A remembered address in the IPv4-mapped form is never returned: it is passed over, the sweep
  # finds the register, and only the canonical text comes back (and is remembered from then on).
  lab_sim_start reg20 "$LAB_DIR/mapped.$b.log" --name KASA
  out=$(lab_ekdiag "$b" client find --name "" --ip ::ffff:192.168.1.20)
  lab_sims_stop
  lab_expect "$b remembered address in the mapped form" "$out" \
    "r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['message']=='Ana kasa doğrudan yerel ağda bulundu'"

  # KASA's first TCP connection (the probe of its first offer) is reset, as a lost connection on
  # Wi-Fi would be; its later offers are probed again, so it is still found by its name beside KASA2.
  log=$LAB_DIR/reset.$b.log
  lab_sim_start reg20 "$log" --name KASA --reset-first 1
  lab_sim_start reg3 "$LAB_DIR/reset-kasa2.$b.log" --name KASA2
  out=$(lab_ekdiag "$b" client find --name KASA)
  lab_sims_stop
  grep -q '(reset)' "$log" || lab_fail "$b first connection reset: no connection was reset, log: $(cat "$log")"
  lab_expect "$b first connection of the remembered register reset" "$out" \
    "r['selected']=={'machineName':'KASA','ip':'192.168.1.20'} and r['message']=='Eşleştirilmiş ana kasa bulundu'"

  # A register in another subnet of the wire hears only the all-ones broadcast; its offer finds it.
  lab_sim_start other "$LAB_DIR/other.$b.log" --name KASA-OTHER
  out=$(lab_ekdiag "$b" client find --name "")
  lab_sims_stop
  lab_expect "$b register in another subnet, through 255.255.255.255" "$out" \
    "r['found']==[{'machineName':'KASA-OTHER','ip':'10.9.0.7'}] and r['message']=='Ana kasa doğrudan yerel ağda bulundu'"

  lab_sim_start reg20 "$LAB_DIR/404.$b.log" --name KASA --status 404
  out=$(lab_ekdiag "$b" client find --name "")
  lab_sims_stop
  lab_expect "$b offer without the waiter page" "$out" "r['found']==[] and r['message']=='$NOT_FOUND'"
  grep -q discovery "$LAB_DIR/404.$b.log" || lab_fail "$b offer without the waiter page: no offer was made"

  out=$(lab_ekdiag "$b" cgnat find --name "")
  lab_expect "$b no private address" "$out" \
    "r['message']=='Bu bilgisayarda etkin bir özel yerel ağ adresi yok' and r['elapsedMs']<500"

  # Nobody holds .99: the connect waits on ARP and ends at the 550 ms connect limit. (The earlier
  # sweeps left a failed neighbour entry for it, which would refuse the connect at once.)
  lab_exec client ip neigh flush all
  out=$(lab_ekdiag "$b" client probe 192.168.1.99)
  lab_expect "$b probe of an absent address" "$out" \
    "not r['ok'] and r['reason']=='connect timed out' and 540<=r['elapsedMs']<700"

  out=$(lab_ekdiag "$b" client find --name "")
  # 253 probes that each end at the 550 ms connect limit, 48 at a time: about 3.3 s.
  lab_expect "$b empty /24" "$out" "r['found']==[] and r['message']=='$NOT_FOUND' and 3000<=r['elapsedMs']<5000"
}

for build in $(lab_builds); do scenarios "$build"; done
echo "search: all scenarios passed"
