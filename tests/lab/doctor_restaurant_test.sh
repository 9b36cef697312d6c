#!/usr/bin/env bash
# Lab test of `ekdiag doctor` on a network as restaurants have it, Linux build and Windows build under
# Wine: a router at .1 that refuses TCP 8787, a firewalled register, Wi-Fi client isolation, a register
# switched off a moment ago, a second empty adapter with a silent name server, a second machine under
# the register's name, a register remembered in
# another subnet, a register starting up (503) on a /23 network. Each checks the verdict code and
# which machine it names; this PC's adapters are checked by name, kind and gateway. Prints the doctor's time beside `ekdiag find` on the router lab.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/lab.sh"
source "$EK_SOURCE_DIR/tests/lib/doctor.sh"

lab_need_tools ekdiag register-sim

lab_init
lab_host client 192.168.1.50/24
lab_router
lab_host fw20 192.168.1.20/24
lab_host off21 192.168.1.21/24
# The firewalled register: its own namespace drops every packet to TCP 8787, as Windows' firewall does.
lab_exec fw20 nft -f - <<'NFT'
table inet lab {
  chain input { type filter hook input priority 0; tcp dport 8787 drop; }
}
NFT
lab_sim_start fw20 "$LAB_DIR/fw20.log" --name KASA --no-udp
lab_sim_start off21 "$LAB_DIR/off21.log" --name KASA
# A register whose waiter server is still starting: every page is 503, and its offers are blocked.
lab_host starting22 192.168.1.22/24
lab_sim_start starting22 "$LAB_DIR/starting22.log" --name KASA --no-udp --status 503
lab_link_down starting22
# A backup PC cloned from the register: it announces KASA too and serves the waiter page.
lab_host twin23 192.168.1.23/24
lab_sim_start twin23 "$LAB_DIR/twin23.log" --name KASA
lab_link_down twin23

# fresh_start BUILD [NAME ADDRESS]: the client as a PC that has not talked to anyone yet: no neighbour
# entries, no record (or this one).
fresh_start() {
  lab_exec client ip neigh flush all
  set_record "$@"
}

scenarios() {
  local b=$1 json=$LAB_DIR/doctor.json
  use_build "$b"

  # ---- The router refuses TCP 8787, the register's firewall drops it -------------------------------
  lab_link_down off21
  fresh_start "$b"
  # This PC's adapter by name, kind and gateway, as the system shows it (Wine too names it "eth0").
  doctor_check "$b" "router and firewalled register" 1 "$json" -- \
    verdict/code is port-filtered verdict/hosts eq '["192.168.1.20"]' gateways eq '["192.168.1.1"]' \
    'sweep/alive/[ip=192.168.1.1]/class' is refused \
    'thisPC/adapters/[gateways.0=192.168.1.1]/name' is eth0 \
    'thisPC/adapters/[gateways.0=192.168.1.1]/kind' is ethernet
  local doctor_ms find_ms
  doctor_ms=$(json_get "$(cat "$json")" elapsedMs)
  find_ms=$(json_get "$(lab_ekdiag "$b" client find --ip none --name "")" elapsedMs)
  echo "$b router lab: doctor $doctor_ms ms (its search $(json_get "$(cat "$json")" searchMs) ms), find $find_ms ms"

  # ---- Wi-Fi client isolation: only the router answers ---------------------------------------------
  lab_isolate client fw20
  fresh_start "$b"
  doctor_check "$b" "client isolation" 1 "$json" -- verdict/code is only-gateway-alive verdict/hosts eq '[]' \
    --text "Wi-Fi ağı cihazları birbirinden ayırıyor"
  lab_isolate --off client fw20

  # ---- A register switched off a moment ago --------------------------------------------------------
  lab_link_down fw20
  lab_link_up off21
  fresh_start "$b" KASA 192.168.1.21
  expect_json "$b register answers before the switch-off" "$(lab_ekdiag "$b" client probe 192.168.1.21)" ok eq true
  lab_link_down off21
  doctor_check "$b" "register switched off" 1 "$json" -- $(switched_off_conditions "$b")
  lab_link_up fw20

  # ---- A second empty adapter and a name server that never answers ---------------------------------
  # The name's lookup ends at its 2 s share, so both /24s are still swept in full; the silent name
  # service is said as a finding of its own.
  lab_adapter_once client 10.77.5.10/24
  lab_link_down fw20
  slow_name_server on
  fresh_start "$b" KASA ""
  doctor_check "$b" "silent name service" 1 "$json" -- verdict/code is only-gateway-alive \
    verdict/findings/*/code eq '["only-gateway-alive","name-service-silent"]' progress/targets eq 506 \
    progress/probed eq 506 progress/nameMs ge 1900 progress/nameMs lt 2600 \
    'thisPC/adapters/[name='"$LAB_SECOND_ADAPTER"']/gateways' eq '[]' --text "Modemin ad hizmeti (DNS) cevap vermiyor"
  slow_name_server off
  lab_link_up fw20

  # ---- A /23 network: the sweep covers only this PC's /24; a register there is starting up --------
  lab_link_down fw20
  lab_link_up starting22
  client_prefix 23
  fresh_start "$b"
  doctor_check "$b" "starting on a /23" 1 "$json" -- verdict/code is server-starting \
    verdict/hosts eq '["192.168.1.22"]' verdict/findings/*/code eq '["server-starting","network-part-unswept"]' \
    'verdict/findings/[code=network-part-unswept]/others' eq '["192.168.0.0/23","192.168.1.0/24"]' \
    'thisPC/addresses/[ip=192.168.1.50]/mask' is 255.255.254.0 \
    --text "HTTP 503" "192.168.0.0/23 (taranan: yalnızca 192.168.1.0/24)"
  client_prefix 24
  lab_link_down starting22
  lab_link_up fw20

  # ---- The remembered register answers, and a second machine announces its name ------------------
  lab_link_down fw20
  lab_link_up off21
  lab_link_up twin23
  fresh_start "$b" KASA 192.168.1.21
  # Connected by the record (exit 0), and still the doctor listens for offers and names the twin.
  doctor_check "$b" "second machine under the remembered name" 0 "$json" -- verdict/code is connected-by-record \
    'verdict/findings/[code=name-twin]/hosts' eq '["192.168.1.23"]' \
    'verdict/findings/[code=name-twin]/others' eq '["192.168.1.21"]' \
    --text "başka bir makineden de duyuruluyor: 192.168.1.23"
  lab_link_down off21
  lab_link_down twin23
  lab_link_up fw20

  # ---- The remembered address lies outside every subnet of this PC --------------------------------
  lab_link_down fw20
  fresh_start "$b" KASA 172.16.5.20
  doctor_check "$b" "remembered off network" 1 "$json" -- verdict/code is remembered-off-network \
    verdict/hosts eq '["172.16.5.20"]' --text "192.168.1.0/24"
  lab_link_up fw20
}

# switched_off_conditions BUILD: the register that left must not read as firewalled. Linux asks afresh
# (root: the entry is forgotten and resolution starts again); Wine has no way to ask, so its report
# must say its evidence is the neighbour table and may be up to a minute old.
switched_off_conditions() {
  if [ "$1" = linux ]; then
    echo verdict/code is-not port-filtered verdict/hosts lacks 192.168.1.21 sweep/neighbours/evidence is fresh-resolution
  else
    echo sweep/neighbours/evidence is neighbour-table
  fi
}

# client_prefix BITS: the client's 192.168.1.50 under another mask, its route through the router kept.
client_prefix() {
  lab_exec client ip addr flush dev eth0
  lab_exec client ip addr add "192.168.1.50/$1" brd + dev eth0
  lab_exec client ip route replace default via 192.168.1.1 dev eth0
}

# lab_adapter_once HOST ADDR/PREFIX: the second adapter, made on the first build's run and kept.
LAB_SECOND_ADAPTER=""
lab_adapter_once() {
  [ -n "$LAB_SECOND_ADAPTER" ] && return
  lab_adapter "$1" "$2"
  LAB_SECOND_ADAPTER=$LAB_LAST_ADAPTER
}

# slow_name_server on|off: the client's name server becomes one that takes every question and never
# answers (on loopback, inside the client), with five seconds per try; off restores the fast failure.
SLOW_DNS_PID=""
slow_name_server() {
  local conf
  conf="/etc/netns/$(lab_ns client)/resolv.conf"
  if [ "$1" = on ]; then
    lab_spawn_ready client "$LAB_DIR/slow-dns.log" "$EK_PYTHON" -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("ready", flush=True)
while True:
    s.recv(512)'
    SLOW_DNS_PID=$LAB_LAST_PID
    printf 'nameserver 127.0.0.1\noptions timeout:5 attempts:1\n' >"$conf"
  else
    kill "$SLOW_DNS_PID" && wait "$SLOW_DNS_PID" 2>/dev/null || true
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$conf"
  fi
}

for build in $(lab_builds); do scenarios "$build"; done
echo "doctor on a restaurant network: all scenarios passed"
