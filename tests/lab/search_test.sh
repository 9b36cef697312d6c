#!/usr/bin/env bash
# Lab test of the whole search (`ekdiag find`), Linux build and Windows build under Wine, against
# simulated registers on a private /24 that exists only inside the lab's namespaces.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/lab.sh"

lab_need_tools ekdiag register-sim

lab_init
lab_host client 192.168.1.50/24
lab_host reg20 192.168.1.20/24
lab_host reg3 192.168.1.3/24
lab_host reg21 192.168.1.21/24
lab_host reg30 192.168.1.30/24
lab_host cgnat 100.64.1.5/24
# Another subnet on the same wire: only the all-ones broadcast reaches it from the client.
lab_host other 10.9.0.7/24
# Senders of offers that nobody serves: their SYNs to 8787 are dropped, so each probe of them waits
# out the 550 ms connect limit, as for a spoofed sender.
lab_host flood 192.168.1.101/24 192.168.1.102/24 192.168.1.103/24 192.168.1.104/24 192.168.1.105/24 \
  192.168.1.106/24 192.168.1.107/24 192.168.1.108/24
# They also hold the name server that a modem with its internet line down is: it takes every query
# and never answers (UDP 53 dropped, not refused, so each try waits out its whole time).
lab_exec flood nft 'add table inet lab; add chain inet lab input { type filter hook input priority 0; }; add rule inet lab input tcp dport 8787 drop; add rule inet lab input udp dport 53 drop'
lab_hosts_entry client "192.168.1.30 KASA.local"
# The LAN's router at .1, the 192.168.1.x hosts' default route: the all-ones broadcast still leaves the
# client, and the register in the other subnet is probed through the router.
lab_router

scenarios() {
  local b=$1 out log

  log=$LAB_DIR/remembered.$b.log
  lab_sim_start reg20 "$log" --name KASA
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.20)
  lab_sims_stop
  expect_json "$b remembered address" "$out" \
    message is "$T_MSG_REMEMBERED_ADDRESS" selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' elapsedMs lt 1000
  # One probe and nothing else: no sweep reached the register, no discovery datagram either.
  [ "$(grep -c '"GET /pc' "$log")" -eq 1 ] || lab_fail "$b remembered address: expected one request, log: $(cat "$log")"
  grep -q discovery "$log" && lab_fail "$b remembered address: a discovery datagram was sent"

  lab_sim_start reg30 "$LAB_DIR/name.$b.log" --name KASA
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.99)
  lab_sims_stop
  expect_json "$b remembered name through .local" "$out" \
    message is "$T_MSG_REMEMBERED_NAME" selected eq '{"machineName":"KASA","ip":"192.168.1.30"}'

  log=$LAB_DIR/one.$b.log
  lab_sim_start reg20 "$log" --name KASA
  out=$(lab_ekdiag "$b" client find --name "")
  expect_json "$b one register over HTTP and UDP" "$out" found eq '[{"machineName":"KASA","ip":"192.168.1.20"}]' \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' message is "$T_MSG_SINGLE_FOUND"
  # Both broadcasts reached it (255.255.255.255 and 192.168.1.255), besides any datagram to .20 itself.
  [ "$(grep -c 'discovery -> offer' "$log")" -ge 2 ] || lab_fail "$b one register: not answered both broadcasts, log: $(cat "$log")"
  out=$(lab_ekdiag "$b" client find --name KASA-OLD)
  expect_json "$b the only register, another name" "$out" \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' message is "$T_MSG_SINGLE_FOUND"
  lab_sim_start reg3 "$LAB_DIR/two.$b.log" --name kasa
  out=$(lab_ekdiag "$b" client find --name "")
  expect_json "$b two registers, no name" "$out" \
    found/*/ip eq '["192.168.1.20","192.168.1.3"]' selected/ip is "" message is "$T_MSG_SEVERAL_FOUND"
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.99)
  # Both are named; the remembered KASA matches the first in text order, announced name kept.
  expect_json "$b remembered name matched ignoring case" "$out" \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' message is "$T_MSG_PAIRED_FOUND"
  lab_sims_stop
  lab_sim_start reg3 "$LAB_DIR/case.$b.log" --name kasa
  out=$(lab_ekdiag "$b" client find --name KASA)
  lab_sims_stop
  expect_json "$b lower-case announcement selected by name" "$out" \
    selected eq '{"machineName":"kasa","ip":"192.168.1.3"}' message is "$T_MSG_PAIRED_FOUND"

  # The modem's name service swallows the queries while the register has moved to .20 and its offers
  # are blocked: the name's lookup gets its short share, and the sweep still finds the register in time.
  lab_sim_start reg20 "$LAB_DIR/hanging-dns.$b.log" --name KASA --no-udp
  silent_name_server on
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.99)
  silent_name_server off
  lab_sims_stop
  expect_json "$b hanging name service, register moved, offers blocked" "$out" \
    selected/ip is 192.168.1.20 message is "$T_MSG_SINGLE_FOUND" elapsedMs lt 9500

  # Restarted, the register lets its first connection go unanswered and its offers are blocked: the
  # remembered address is tried a second time within the search, and the name stays KASA.
  log=$LAB_DIR/silent-first.$b.log
  lab_sim_start reg20 "$log" --name KASA --no-udp --silent-first 1
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.20)
  lab_sims_stop
  expect_json "$b first probe unanswered, offers blocked" "$out" \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' message is "$T_MSG_REMEMBERED_ADDRESS"

  # Two machines announce KASA (a backup PC cloned from the register) and the remembered address is
  # gone: the first in text order is taken, and both are named.
  lab_sim_start reg20 "$LAB_DIR/twin20.$b.log" --name KASA
  lab_sim_start reg21 "$LAB_DIR/twin21.$b.log" --name KASA
  out=$(lab_ekdiag "$b" client find --name KASA --ip 192.168.1.99)
  lab_sims_stop
  expect_json "$b two machines announce the remembered name" "$out" \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' namesakes eq '["192.168.1.20","192.168.1.21"]' \
    message is "$T_MSG_PAIRED_FOUND"

  # A remembered address in the IPv4-mapped form is never returned: it is passed over, the sweep
  # finds the register, and only the canonical text comes back (and is remembered from then on).
  lab_sim_start reg20 "$LAB_DIR/mapped.$b.log" --name KASA
  out=$(lab_ekdiag "$b" client find --name "" --ip ::ffff:192.168.1.20)
  lab_sims_stop
  expect_json "$b remembered address in the mapped form" "$out" \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' message is "$T_MSG_SINGLE_FOUND"

  # KASA's first TCP connection (the probe of its first offer) is reset, as a lost connection on
  # Wi-Fi would be; its later offers are probed again, so it is still found by its name beside KASA2.
  log=$LAB_DIR/reset.$b.log
  lab_sim_start reg20 "$log" --name KASA --reset-first 1
  lab_sim_start reg3 "$LAB_DIR/reset-kasa2.$b.log" --name KASA2
  out=$(lab_ekdiag "$b" client find --name KASA)
  lab_sims_stop
  grep -q '(reset)' "$log" || lab_fail "$b first connection reset: no connection was reset, log: $(cat "$log")"
  expect_json "$b first connection of the remembered register reset" "$out" \
    selected eq '{"machineName":"KASA","ip":"192.168.1.20"}' message is "$T_MSG_PAIRED_FOUND"

  # Eight such senders repeat their offers (three per datagram) ahead of the real register's: only
  # their first offers are probed before its offer, so it is named well within the deadline.
  for n in 1 2 3 4 5 6 7 8; do
    lab_sim_start flood "$LAB_DIR/flood$n.$b.log" --bind 192.168.1.10$n --no-http --offer-repeat 3 --name FAKE$n
  done
  lab_sim_start reg20 "$LAB_DIR/flooded.$b.log" --name KASA --offer-delay-ms 300
  out=$(lab_ekdiag "$b" client find --name "")
  lab_sims_stop
  expect_json "$b offer flood from spoofed senders" "$out" \
    found eq '[{"machineName":"KASA","ip":"192.168.1.20"}]' elapsedMs lt 11500

  # A register in another subnet of the wire hears only the all-ones broadcast; its offer finds it.
  lab_sim_start other "$LAB_DIR/other.$b.log" --name KASA-OTHER
  out=$(lab_ekdiag "$b" client find --name "")
  lab_sims_stop
  expect_json "$b register in another subnet, through 255.255.255.255" "$out" \
    found eq '[{"machineName":"KASA-OTHER","ip":"10.9.0.7"}]' message is "$T_MSG_SINGLE_FOUND"

  lab_sim_start reg20 "$LAB_DIR/404.$b.log" --name KASA --status 404
  out=$(lab_ekdiag "$b" client find --name "")
  lab_sims_stop
  expect_json "$b offer without the waiter page" "$out" found eq '[]' message is "$T_MSG_NONE_FOUND"
  grep -q discovery "$LAB_DIR/404.$b.log" || lab_fail "$b offer without the waiter page: no offer was made"

  out=$(lab_ekdiag "$b" cgnat find --name "")
  expect_json "$b no private address" "$out" message is "$T_MSG_NO_PRIVATE_ADDRESS" elapsedMs lt 500

  # Nobody holds .99: the connect waits on ARP and ends at the 550 ms connect limit. (The earlier
  # sweeps left a failed neighbour entry for it, which would refuse the connect at once.)
  lab_exec client ip neigh flush all
  out=$(lab_ekdiag "$b" client probe 192.168.1.99)
  expect_json "$b probe of an absent address" "$out" \
    ok eq false reason is "connect timed out" elapsedMs ge 540 elapsedMs lt 700

  out=$(lab_ekdiag "$b" client find --name "")
  # 253 probes that each end at the 550 ms connect limit, 48 at a time: about 3.3 s, after the
  # remembered address's own try with a known address's 1.5 s to connect (5.1 s seen under TSan).
  expect_json "$b empty /24" "$out" found eq '[]' message is "$T_MSG_NONE_FOUND" elapsedMs ge 3000 elapsedMs lt 6500
}

# silent_name_server on|off: the client's resolver asks the flood host's name server, which never
# answers, with five seconds per try and two tries; off restores the lab's fast failure.
silent_name_server() {
  local conf
  conf="/etc/netns/$(lab_ns client)/resolv.conf"
  if [ "$1" = on ]; then
    printf 'nameserver 192.168.1.101\noptions timeout:5 attempts:2\n' >"$conf"
  else
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$conf"
  fi
}

for build in $(lab_builds); do scenarios "$build"; done
echo "search: all scenarios passed"
