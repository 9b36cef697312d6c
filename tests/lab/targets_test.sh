#!/usr/bin/env bash
# Lab test of `ekdiag targets`: the sweep targets and broadcasts read from real interfaces inside
# lab namespaces, by the Linux build (getifaddrs) and by the Windows build under Wine (GetAdaptersAddresses).
# `targets` only lists interfaces; it sends nothing.
set -euo pipefail
source "$EK_SOURCE_DIR/scripts/lab"

lab_need_tools ekdiag

lab_init
lab_host single 192.168.1.50/24
lab_host double 192.168.1.50/24 192.168.1.60/24

# check LABEL OUTPUT EXCLUDED...: OUTPUT must be exactly the hosts 192.168.1.1-254 without the
# excluded last bytes, in bytewise text order, and the broadcasts 255.255.255.255, 192.168.1.255.
check() {
  local label=$1 output=$2; shift 2
  python3 - "$label" "$output" "$@" <<'PY' || lab_fail "$label: wrong targets"
import json, sys
label, output, excluded = sys.argv[1], sys.argv[2], {int(k) for k in sys.argv[3:]}
got = json.loads(output)
hosts = sorted((f"192.168.1.{k}" for k in range(1, 255) if k not in excluded), key=lambda t: t.encode())
want = {"hosts": hosts, "broadcasts": ["255.255.255.255", "192.168.1.255"]}
if got != want:
    print(f"{label}: got {json.dumps(got)}", file=sys.stderr)
    sys.exit(1)
print(f"{label}: {len(got['hosts'])} hosts, broadcasts {got['broadcasts']}")
PY
}

for build in $(lab_builds); do
  out=$(lab_tool "$build" single ekdiag targets) || lab_fail "$build single: ekdiag targets failed"
  check "$build single" "$out" 50
  out=$(lab_tool "$build" double ekdiag targets) || lab_fail "$build double: ekdiag targets failed"
  check "$build double" "$out"
done
