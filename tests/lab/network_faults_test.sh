#!/usr/bin/env bash
# Lab test of network faults around the search, Linux build and Windows build under Wine: registers
# that trickle their headers or body, a host holding every other address of the /24 that accepts and
# never answers, a register slow to connect to, a flood of junk offers and a register behind a slow
# link. Each outcome must be right and come by its time limit.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/lab.sh"

lab_need_tools ekdiag register-sim

# The rules' own limits, written out here on purpose: a changed constant in the program must fail
# these scenarios, not move their bounds along with it. Response headers within 1.2 s of the
# request, the whole exchange within 1.8 s, the search over 11 s after the sweep starts.
HEADER_MS=1200
OVERALL_MS=1800
SWEEP_MS=11000
# A search returns within about 300 ms of the sweep deadline; the rest is margin for slow builds.
SEARCH_BOUND_MS=$((SWEEP_MS + 1000))

# Conditions over a search result: nothing found, or only register NAME at IP, found and chosen.
NONE=(found eq '[]' message is "$T_MSG_NONE_FOUND")
only() {
  local pair="{\"machineName\":\"$1\",\"ip\":\"$2\"}"
  ONLY=(found eq "[$pair]" selected eq "$pair" message is "$T_MSG_SINGLE_FOUND")
}

# search_expect BUILD LABEL CONDITION...: one search from the client, with nothing remembered, whose
# result must meet the conditions and arrive by the search bound.
search_expect() {
  local out
  out=$(lab_ekdiag "$1" client find --name "")
  expect_json "$1 $2" "$out" "${@:3}" elapsedMs lt "$SEARCH_BOUND_MS"
}

# neighbours_forget: the client forgets which host answered for which address, after addresses moved.
neighbours_forget() { lab_exec client ip neigh flush all; }

lab_init
lab_host client 192.168.1.50/24
lab_host reg20 192.168.1.20/24
lab_host silent

# ---- A listener on every other address of the /24 that accepts and never answers -----------------
# One host takes all 253 addresses but the client's (.1 first, so the ones removed later are
# secondary); the .20 host stays off the wire meanwhile.
for i in $(seq 1 254); do
  [ "$i" -eq 50 ] || printf 'addr add 192.168.1.%d/24 brd + dev eth0\n' "$i"
done | ip -n "$(lab_ns silent)" -batch - || lab_fail "cannot give the silent host its addresses"
lab_exec reg20 ip link set eth0 down
lab_sim_start silent "$LAB_DIR/silent.log" --silent --no-udp
held() { grep -c '(silent)' "$LAB_DIR/silent.log" || true; }
for b in $(lab_builds); do
  before=$(held)
  # Every probe costs the 1.2 s header limit: six rounds of at most 48 at once, about 7.2 s. More
  # probes at a time would need fewer rounds (five from 51 on), fewer would need more.
  search_expect "$b" "silent listener on all 253 addresses" "${NONE[@]}" elapsedMs ge $((6 * HEADER_MS))
  [ $(($(held) - before)) -ge 253 ] || lab_fail "$b silent listener: not every address was probed"
done

# The register takes .20 back; the silent host holds the other 252.
ip -n "$(lab_ns silent)" addr del 192.168.1.20/24 dev eth0
lab_exec reg20 ip link set eth0 up
neighbours_forget
lab_sim_start reg20 "$LAB_DIR/silent-reg.log" --name KASA
only KASA 192.168.1.20
for b in $(lab_builds); do
  search_expect "$b" "silent listener on 252 addresses, register on .20" "${ONLY[@]}"
done
lab_sims_stop
lab_exec silent ip link set eth0 down
neighbours_forget

# ---- Registers that send one byte per second -------------------------------------------------------
lab_host reg30 192.168.1.30/24
lab_host reg3 192.168.1.3/24
lab_sim_start reg20 "$LAB_DIR/slow-headers.log" --name SLOWH --slow-headers --slow-interval-ms 1000
lab_sim_start reg30 "$LAB_DIR/slow-body.log" --name SLOWB --slow-body --slow-bytes 1 --slow-interval-ms 1000
for b in $(lab_builds); do
  out=$(lab_ekdiag "$b" client probe 192.168.1.20)
  # Ends at the header limit, well before the overall one.
  expect_json "$b headers one byte per second, probe" "$out" ok eq false reason is "no response headers in time" \
    elapsedMs ge $((HEADER_MS - 50)) elapsedMs lt $((HEADER_MS + 150))
  out=$(lab_ekdiag "$b" client probe 192.168.1.30)
  expect_json "$b body one byte per second, probe" "$out" ok eq false reason is "body too slow" \
    elapsedMs ge $((OVERALL_MS - 50)) elapsedMs lt $((OVERALL_MS + 150))
  # Both slow registers also announce themselves, so the search probes each of their offers too.
  search_expect "$b" "both slow registers, search" "${NONE[@]}"
done
lab_sim_start reg3 "$LAB_DIR/slow-good.log" --name KASA
only KASA 192.168.1.3
for b in $(lab_builds); do
  search_expect "$b" "both slow registers and a good one, search" "${ONLY[@]}"
done
lab_sims_stop
# The slow-body register now repeats its offer ten times. Its first offer costs one 1.8 s probe; the
# repeats from a sender that failed are not probed again, so the search does not run into its
# deadline and the good register's own offer is still probed in time: found under its name.
lab_sim_start reg3 "$LAB_DIR/slow-repeat-good.log" --name KASA
for b in $(lab_builds); do
  log=$LAB_DIR/slow-repeat.$b.log
  lab_sim_start reg30 "$log" --name SLOWB --slow-body --slow-bytes 1 --slow-interval-ms 1000 --offer-repeat 10
  slow_pid=$LAB_LAST_PID
  out=$(lab_ekdiag "$b" client find --name "")
  kill "$slow_pid" && wait "$slow_pid" 2>/dev/null || true
  expect_json "$b slow-body register repeating its offer 10 times and a good one, search" "$out" \
    "${ONLY[@]}" elapsedMs lt "$SWEEP_MS"
  # One probe from the sweep, one for the first offer.
  [ "$(grep -c '"GET /pc' "$log")" -eq 2 ] || lab_fail "$b repeated offers: probes of the slow register: $(grep -c '"GET /pc' "$log")"
done
lab_sims_stop

# ---- A register whose connect is slow ------------------------------------------------------------
# Its kernel ignores address-resolution requests and late_arp.py answers them 400 ms late, so the
# probe's connect takes 400 ms of its 550; the headers follow 950 ms after the request. The header
# limit counts from the connection: 950 ms is inside it, though 1.35 s have passed since the probe
# began. The Linux build only: under Wine a connect whose first packet waits on address resolution
# is reported done at once (a silent register here ends a Windows probe 1.2 s after its start, a
# Linux one 1.6 s after), where Windows reports a socket writable only once connected.
CONNECT_MS=400
lab_exec reg20 sysctl -qw net.ipv4.conf.all.arp_ignore=8
lab_spawn_ready reg20 "$LAB_DIR/late-arp.log" "$EK_PYTHON" "$EK_LIB/late_arp.py" eth0 192.168.1.20 "$CONNECT_MS"
late_arp_pid=$LAB_LAST_PID
lab_sim_start reg20 "$LAB_DIR/slow-connect.log" --name KASA --header-delay-ms 950
neighbours_forget
out=$(lab_ekdiag linux client probe 192.168.1.20)
expect_json "linux connect after 400 ms, headers 950 ms after the request, probe" "$out" ok eq true \
  elapsedMs ge $((CONNECT_MS + 950 - 50)) elapsedMs lt "$OVERALL_MS"
lab_sims_stop
kill "$late_arp_pid" && wait "$late_arp_pid" 2>/dev/null || true
lab_exec reg20 sysctl -qw net.ipv4.conf.all.arp_ignore=0
neighbours_forget

# ---- A flood of junk offers --------------------------------------------------------------------------
# The flooding host answers each discovery datagram that reaches it (the broadcast at least) with 20
# valid offers of its own, which fail the probe (its page is a 404), then 10 000 junk datagrams.
lab_host junk 192.168.1.40/24
# junk_sent LOG: how many junk datagrams the flooding host sent, from its log.
junk_sent() { sed -n 's/.* + junk x\([0-9]*\)$/\1/p' "$1" | awk '{ n += $1 } END { print n + 0 }'; }
flood() {
  local b=$1 label=$2 log out
  shift 2
  log=$LAB_DIR/flood-$b-${label// /-}.log
  lab_sim_start junk "$log" --name JUNK --status 404 --offer-repeat 20 --offer-junk 10000
  out=$(lab_ekdiag "$b" client find --name "")
  # The flood takes about 2 s, less than a search; a slow build gets up to 10 s more to finish it.
  poll_until 10 lines_at_least "$log" 1 ' \+ junk x' || true
  lab_sims_stop
  [ "$(junk_sent "$log")" -ge 10000 ] || lab_fail "$b flood $label: only $(junk_sent "$log") junk datagrams sent"
  # Its valid offers came through the flood: the first is probed, beside the sweep's own probe.
  [ "$(grep -c '"GET /pc' "$log")" -ge 2 ] || lab_fail "$b flood $label: no offer of the flooding host was probed"
  expect_json "$b flood of $(junk_sent "$log") junk offers, $label" "$out" "$@" elapsedMs lt "$SEARCH_BOUND_MS"
}
for b in $(lab_builds); do
  flood "$b" "no register" "${NONE[@]}"
  lab_sim_start reg20 "$LAB_DIR/flood-reg.$b.log" --name KASA
  # The register's one offer is read among the junk: it is found under its name.
  only KASA 192.168.1.20
  flood "$b" "register on .20" "${ONLY[@]}"
done

# ---- A register behind a slow link ---------------------------------------------------------------
# A relay holds every frame 300 ms in each direction and loses none here, so each run is alike: a
# connect takes 600 ms, past a candidate's 550 ms limit and inside the known address's. A candidate's
# probe of the register times out; the search from its remembered address finds it with that address's
# own probe, which a candidate's limits would fail as the sweep and the offers fail.
SLOW=192.168.1.60
lab_lossy_link slow 300 0 "$SLOW/24"
lab_sim_start slow "$LAB_DIR/slow-link.log" --name KASA
for b in $(lab_builds); do
  out=$(lab_ekdiag "$b" client probe "$SLOW")
  expect_json "$b register 300 ms away, a candidate's probe" "$out" ok eq false elapsedMs lt "$OVERALL_MS"
  out=$(lab_ekdiag "$b" client find --ip "$SLOW" --name "")
  expect_json "$b register 300 ms away, the search from its remembered address" "$out" \
    selected eq "{\"machineName\":\"\",\"ip\":\"$SLOW\"}" message is "$T_MSG_REMEMBERED_ADDRESS"
done
lab_sims_stop

echo "network faults: all scenarios passed"
