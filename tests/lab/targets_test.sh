#!/usr/bin/env bash
# Lab test of `ekdiag targets`: the sweep targets and broadcasts read from real interfaces inside
# lab namespaces, by the Linux build (getifaddrs) and by the Windows build under Wine (GetAdaptersAddresses).
# `targets` only lists interfaces; it sends nothing.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/lab.sh"

lab_need_tools ekdiag

lab_init
lab_host single 192.168.1.50/24
lab_host double 192.168.1.50/24 192.168.1.60/24

# want_hosts EXCLUDED...: the hosts 192.168.1.1-254 without these last bytes, in bytewise text order,
# as a JSON list.
want_hosts() {
  local k
  for k in $(seq 1 254); do
    [[ " $* " == *" $k "* ]] || echo "\"192.168.1.$k\""
  done | LC_ALL=C sort | paste -sd, | sed 's/.*/[&]/'
}
BROADCASTS='["255.255.255.255","192.168.1.255"]'

for build in $(lab_builds); do
  out=$(lab_tool "$build" single ekdiag targets) || lab_fail "$build single: ekdiag targets failed"
  expect_json "$build single" "$out" hosts eq "$(want_hosts 50)" broadcasts eq "$BROADCASTS"
  out=$(lab_tool "$build" double ekdiag targets) || lab_fail "$build double: ekdiag targets failed"
  expect_json "$build double" "$out" hosts eq "$(want_hosts)" broadcasts eq "$BROADCASTS"
done
