#!/usr/bin/env bash
# Lab test of the lab itself: what a restaurant's network has and the other scenarios build on, each
# shown with real traffic. The router answers address resolution, routes its subnet and refuses (or
# drops) TCP 8787; Wi-Fi client isolation; a second adapter's /24 in the sweep; a link taken down.
set -euo pipefail
source "$EK_SOURCE_DIR/scripts/lab"

lab_need_tools ekdiag register-sim

lab_init
lab_host client 192.168.1.50/24
lab_host guest 192.168.1.51/24
# Another subnet on the same wire: it keeps its route straight onto the wire. (search_test.sh finds a
# register there through the router.)
lab_host other 10.9.0.7/24
lab_router
# Made after the router: routed through it all the same.
lab_host reg20 192.168.1.20/24

# expect_route HOST ROUTE: HOST's default route, as `ip route` prints it.
expect_route() {
  local got
  got=$(lab_exec "$1" ip route show default | sed 's/ *$//')
  [ "$got" = "$2" ] || lab_fail "default route of $1: '$got', expected '$2'"
  echo "default route of $1: ok ($got)"
}
expect_route client "default via 192.168.1.1 dev eth0"
expect_route reg20 "default via 192.168.1.1 dev eth0"
expect_route other "default dev eth0 scope link"

# neighbour HOST ADDRESS: HOST's neighbour entry for ADDRESS, "lladdr ... STATE" or "".
neighbour() { lab_exec "$1" ip neigh show "$2" | sed -n 's/.*\(lladdr .*\)/\1/p' | sed 's/ *$//'; }
mac() { lab_exec "$1" cat /sys/class/net/eth0/address; }

# probe BUILD LABEL ADDRESS CONDITION: `ekdiag probe ADDRESS` from the client meets CONDITION.
probe() { lab_expect "$1 $2" "$(lab_ekdiag "$1" client probe "$3")" "$4"; }
REFUSED="not r['ok'] and r['reason']=='connection refused' and r['elapsedMs']<300"
# The 550 ms connect limit: the address resolved or not, nothing answers the SYN.
SILENT="not r['ok'] and r['reason']=='connect timed out' and 540<=r['elapsedMs']<700"
ANSWERS="r['ok']"

# ---- The router -----------------------------------------------------------------------------------
for b in $(lab_builds); do
  lab_exec client ip neigh flush all
  probe "$b" "router refuses TCP 8787" 192.168.1.1 "$REFUSED"
  # The refusal came from the router itself: its address resolved to its own hardware address.
  [ "$(neighbour client 192.168.1.1)" = "lladdr $(mac router) REACHABLE" ] ||
    lab_fail "$b router: the client's entry for 192.168.1.1 is '$(neighbour client 192.168.1.1)'"
  lab_router_8787 drop
  probe "$b" "router drops TCP 8787" 192.168.1.1 "$SILENT"
  lab_router_8787 refuse
done

# ---- Wi-Fi client isolation ---------------------------------------------------------------------------
lab_sim_start guest "$LAB_DIR/guest.log" --name GUEST --no-udp
lab_sim_start reg20 "$LAB_DIR/reg20.log" --name KASA --no-udp
probe linux "guest's register before isolation" 192.168.1.51 "$ANSWERS"
lab_isolate client guest
lab_exec client ip neigh flush all
probe linux "isolated client to an isolated host" 192.168.1.51 "$SILENT"
probe linux "isolated client to the router" 192.168.1.1 "$REFUSED"
probe linux "isolated client to a host not isolated" 192.168.1.20 "$ANSWERS"
lab_isolate --off guest
lab_exec client ip neigh flush all
probe linux "isolation lifted" 192.168.1.51 "$ANSWERS"
lab_isolate --off client

# ---- A register switched off a moment ago ---------------------------------------------------------------
probe linux "register before its link goes down" 192.168.1.20 "$ANSWERS"
lab_link_down reg20
# The client's entry is as fresh as it was, yet nothing reaches the register.
[ "$(neighbour client 192.168.1.20)" = "lladdr $(mac reg20) REACHABLE" ] ||
  lab_fail "link down: the client's entry for 192.168.1.20 is '$(neighbour client 192.168.1.20)'"
probe linux "register whose link went down" 192.168.1.20 "$SILENT"
lab_link_up reg20
probe linux "register whose link came back" 192.168.1.20 "$ANSWERS"
lab_sims_stop

# ---- A second adapter -------------------------------------------------------------------------------------
lab_adapter client 10.77.5.10/24
[ "$LAB_LAST_ADAPTER" = eth1 ] || lab_fail "second adapter named $LAB_LAST_ADAPTER"
for b in $(lab_builds); do
  out=$(lab_tool "$b" client ekdiag targets) || lab_fail "$b ekdiag targets failed"
  lab_expect "$b second adapter's /24 swept" "$out" \
    "set(r['hosts'])=={f'{n}.{k}' for n, own in (('192.168.1', 50), ('10.77.5', 10)) for k in range(1, 255) if k != own} and set(r['broadcasts'])=={'255.255.255.255','192.168.1.255','10.77.5.255'}"
done
# Nobody is on that wire.
probe linux "nobody on the second adapter's /24" 10.77.5.20 "$SILENT"

echo "restaurant lan: all scenarios passed"
