# Network lab: hosts in network namespaces joined by a bridge that has no address and no uplink.
# Sourced by lab tests, GUI scenarios (through tests/lib/gui.sh), benchmarks and scripts/run:
#   source "$EK_SOURCE_DIR/tests/lib/lab.sh"; lab_init; lab_host client 192.168.1.50/24
# Nothing is ever added to the root namespace: each veth pair is created with one end in the lan
# namespace and the other directly in the host's namespace. A unique run prefix keeps parallel runs
# apart, and an EXIT trap removes every namespace, process, Wine server and file of the run.
# Needs root (CI and our machines run as root); without it, lab tests fail with a clear message.

EK_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LAB_ROOT=$(cd "$EK_LIB/../.." && pwd)
source "$EK_LIB/check.sh"
source "$EK_LIB/oracle.sh"
LAB_RUN=""
LAB_DIR=""
LAB_HOSTS=()
LAB_PIDS=()
# Each host's port on the lab bridge (in the lan namespace), and the addresses it was given.
declare -A LAB_PORT=() LAB_ADDRESSES=()
# The router's ADDRESS/PREFIX once lab_router made one; hosts of its subnet route through it.
LAB_ROUTER=""
LAB_WIRES=0

lab_fail() {
  echo "lab: $*" >&2
  exit 1
}

# Namespace name of lab host NAME.
lab_ns() { echo "$LAB_RUN-$1"; }

lab_init() {
  [ "$(id -u)" -eq 0 ] || lab_fail "lab tests need root to create network namespaces"
  command -v ip >/dev/null || lab_fail "iproute2 (ip) is missing"
  LAB_RUN="ek$(printf '%04x%04x' $$ $RANDOM)"
  LAB_DIR=$(mktemp -d "/tmp/$LAB_RUN.XXXX")
  # Sanitizer reports of every program in the run, background ones included, land in files that
  # lab_cleanup checks: a report fails the test even when the script never looks at that program.
  local sanitizer
  for sanitizer in ASAN TSAN UBSAN; do
    local options="${sanitizer}_OPTIONS"
    export "$options=${!options:+${!options}:}log_path=$LAB_DIR/sanitizer-report"
  done
  trap lab_cleanup EXIT
  trap 'exit 130' INT TERM
  ip netns add "$LAB_RUN-lan" || lab_fail "cannot create network namespaces here (ip netns add failed)"
  ip -n "$LAB_RUN-lan" link add br0 type bridge
  ip -n "$LAB_RUN-lan" link set br0 up
}

# lab_host NAME ADDR/PREFIX [ADDR/PREFIX...]: a host on the lab bridge holding these addresses.
# Its resolver sees only its own hosts file (lab_hosts_entry) and a DNS server that does not exist,
# so every other name lookup fails fast inside the lab. Like a host on a real network it has a
# default route (lab_host_route): through the router when the lab has one and the host is in its
# subnet, else straight onto the lab's wire. Either way nothing leaves: the bridge has no uplink.
lab_host() {
  local port="h${#LAB_HOSTS[@]}"
  lab_host_wired "$1" "$port" "$port" "$LAB_RUN-lan" br0 "${@:2}"
}

# lab_host_wired NAME PORT SWITCH_PORT SWITCH_NAMESPACE BRIDGE ADDR/PREFIX...: lab_host with host
# NAME's cable plugged into PORT in SWITCH_NAMESPACE (on BRIDGE there, unless BRIDGE is empty);
# lab_link_down and lab_isolate act on SWITCH_PORT, its port on the lab bridge.
lab_host_wired() {
  local name=$1 port=$2 switch_port=$3 switch_ns=$4 bridge=$5; shift 5
  local ns; ns=$(lab_ns "$name")
  ip netns add "$ns" || lab_fail "cannot create namespace $ns"
  LAB_HOSTS+=("$name")
  LAB_PORT[$name]=$switch_port
  LAB_ADDRESSES[$name]="$*"
  mkdir -p "/etc/netns/$ns"
  printf '127.0.0.1 localhost\n' >"/etc/netns/$ns/hosts"
  printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"/etc/netns/$ns/resolv.conf"
  ip -n "$switch_ns" link add "$port" type veth peer name eth0 netns "$ns"
  [ -z "$bridge" ] || ip -n "$switch_ns" link set "$port" master "$bridge"
  ip -n "$switch_ns" link set "$port" up
  ip -n "$ns" link set lo up
  ip -n "$ns" link set eth0 up
  local address
  for address in "$@"; do
    ip -n "$ns" addr add "$address" brd + dev eth0
  done
  lab_host_route "$name"
}

# lab_host_route NAME: host NAME's default route. Through the router when one of its addresses lies
# in the router's subnet; otherwise straight onto the wire, so that datagrams to 255.255.255.255 go
# out and hosts of other subnets on the wire are reachable (the router forwards between them too).
lab_host_route() {
  local name=$1 address via=""
  if [ -n "$LAB_ROUTER" ] && [ "$name" != router ]; then
    for address in ${LAB_ADDRESSES[$name]}; do
      lab_same_subnet "$address" "$LAB_ROUTER" && via="via ${LAB_ROUTER%/*}"
    done
  fi
  # shellcheck disable=SC2086 # $via is empty or two words
  ip -n "$(lab_ns "$name")" route replace default $via dev eth0
}

# lab_same_subnet ADDRESS[/PREFIX] NETWORK_ADDRESS/PREFIX: whether ADDRESS lies in that subnet.
lab_same_subnet() {
  local prefix=${2#*/}
  local mask=$(((0xffffffff << (32 - prefix)) & 0xffffffff))
  [ $(($(lab_ipv4_number "$1") & mask)) -eq $(($(lab_ipv4_number "$2") & mask)) ]
}
lab_ipv4_number() {
  local IFS=.
  # shellcheck disable=SC2086 # split on the dots
  set -- ${1%/*}
  echo $((($1 << 24) + ($2 << 16) + ($3 << 8) + $4))
}

# lab_router [--drop] [ADDR/PREFIX]: the LAN's router, host "router" at ADDR/PREFIX (192.168.1.1/24
# by default), as every restaurant network has one: it answers address resolution, is the default
# route of every host of its subnet (those made before it are re-routed too), forwards between the
# lab's subnets, and refuses TCP 8787 (drops it with --drop; lab_router_8787 switches later). It has
# no uplink: what it forwards goes back onto the lab's wire.
lab_router() {
  local mode=refuse
  if [ "${1:-}" = --drop ]; then mode=drop; shift; fi
  [ -z "$LAB_ROUTER" ] || lab_fail "the lab has a router already"
  command -v nft >/dev/null || lab_fail "nft (Debian package nftables) is missing: run scripts/install-deps"
  lab_host router "${1:-192.168.1.1/24}"
  LAB_ROUTER=${1:-192.168.1.1/24}
  # Forwarding back out of the port a packet came in on: without redirects the hosts keep sending
  # through the router, as they do through a real one that reaches the other subnets.
  lab_exec router sysctl -qw net.ipv4.ip_forward=1 net.ipv4.conf.all.send_redirects=0 \
    net.ipv4.conf.eth0.send_redirects=0 >/dev/null || lab_fail "cannot make the router forward"
  lab_router_8787 "$mode"
  local name
  for name in "${LAB_HOSTS[@]}"; do lab_host_route "$name"; done
}

# lab_router_8787 refuse|drop: whether the router answers a connection to its TCP 8787 with a reset
# (most routers) or lets it time out (some firewalls). Set in the router's own namespace.
lab_router_8787() {
  local verdict
  case $1 in
    refuse) verdict="reject with tcp reset" ;;
    drop) verdict=drop ;;
    *) lab_fail "lab_router_8787: refuse or drop, not $1" ;;
  esac
  lab_exec router nft -f - <<NFT || lab_fail "cannot set the router's TCP 8787 to $1"
table inet lab_router
delete table inet lab_router
table inet lab_router {
  chain input { type filter hook input priority 0; tcp dport 8787 $verdict; }
}
NFT
}

# lab_isolate [--off] NAME...: Wi-Fi client isolation (guest Wi-Fi, many access points by default)
# for these hosts' bridge ports: isolated hosts reach the router and every host not isolated, but
# not each other. --off lifts it.
lab_isolate() {
  local state=on name
  if [ "${1:-}" = --off ]; then state=off; shift; fi
  for name in "$@"; do
    [ -n "${LAB_PORT[$name]:-}" ] || lab_fail "lab_isolate: no host $name"
    ip netns exec "$LAB_RUN-lan" bridge link set dev "${LAB_PORT[$name]}" isolated "$state" ||
      lab_fail "cannot set isolation $state for $name"
  done
}

# lab_adapter NAME ADDR/PREFIX: a further adapter on host NAME (eth1, eth2, ...), as a VPN, Hyper-V
# or a second network card make one, on a wire of its own where nobody else is: its subnet is swept
# and nobody answers. No gateway on it. Its device name is left in LAB_LAST_ADAPTER.
lab_adapter() {
  local name=$1 address=$2
  local ns; ns=$(lab_ns "$name")
  LAB_WIRES=$((LAB_WIRES + 1))
  local bridge="br$LAB_WIRES" port="w$LAB_WIRES" device
  device=eth$(ip -n "$ns" -o link show | grep -c ': eth[0-9]*@')
  ip -n "$LAB_RUN-lan" link add "$bridge" type bridge
  ip -n "$LAB_RUN-lan" link set "$bridge" up
  ip -n "$LAB_RUN-lan" link add "$port" type veth peer name "$device" netns "$ns" ||
    lab_fail "cannot add an adapter to $name"
  ip -n "$LAB_RUN-lan" link set "$port" master "$bridge" up
  ip -n "$ns" link set "$device" up
  ip -n "$ns" addr add "$address" brd + dev "$device"
  LAB_LAST_ADAPTER=$device
}

# lab_lossy_link NAME DELAY_MS LOSS_PERCENT ADDR/PREFIX...: host NAME behind a slow, lossy link (a
# crowded Wi-Fi, a powerline adapter): a relay host "NAME-link" on the lab bridge forwards every frame
# between the LAN and NAME DELAY_MS late in each direction and drops LOSS_PERCENT of them in each,
# address resolution included (tests/lib/lossy_link.py; the kernel has no netem). A ping's round trip
# takes twice DELAY_MS. The losses repeat from run to run: EK_LOSSY_SEED (default 1) seeds them.
# NAME's segments go out one frame each, so a lost frame is one lost segment. lab_link_down NAME
# pulls the relay's cable. The relay's pid is left in LAB_LAST_PID.
lab_lossy_link() {
  local name=$1 delay_ms=$2 loss_percent=$3; shift 3
  local relay="$name-link"
  lab_host "$relay"
  local relay_ns; relay_ns=$(lab_ns "$relay")
  # The relay is a wire, not a host: it sends nothing of its own onto either side.
  lab_exec "$relay" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1 >/dev/null
  lab_host_wired "$name" eth1 "${LAB_PORT[$relay]}" "$relay_ns" "" "$@"
  # Without segmentation offload each TCP segment is a frame of its own, lost on its own.
  ip -n "$(lab_ns "$name")" link set eth0 gso_max_segs 1 || lab_fail "cannot turn off segmentation on $name"
  lab_spawn_ready "$relay" "$LAB_DIR/$relay.log" "$EK_PYTHON" "$EK_LIB/lossy_link.py" eth0 eth1 \
    "$delay_ms" "$loss_percent" "${EK_LOSSY_SEED:-1}"
}

# lab_link_down NAME / lab_link_up NAME: host NAME's cable pulled from the switch and put back at
# once, as a register switched off a moment ago: others' neighbour entries for it are still fresh,
# but nothing reaches it. Its own addresses and routes stay, so it answers again once up.
lab_link_down() { lab_link_set "$1" down; }
lab_link_up() { lab_link_set "$1" up; }
lab_link_set() {
  [ -n "${LAB_PORT[$1]:-}" ] || lab_fail "lab_link_$2: no host $1"
  ip -n "$LAB_RUN-lan" link set "${LAB_PORT[$1]}" "$2" || lab_fail "cannot take $1's link $2"
}

# lab_hosts_entry NAME "ADDRESS HOSTNAME...": adds a line to host NAME's hosts file.
lab_hosts_entry() {
  printf '%s\n' "$2" >>"/etc/netns/$(lab_ns "$1")/hosts"
}

# lab_exec NAME COMMAND [ARGS...]: runs a Linux command inside host NAME.
lab_exec() {
  local ns; ns=$(lab_ns "$1"); shift
  ip netns exec "$ns" "$@"
}

# lab_spawn NAME COMMAND [ARGS...]: starts a command in the background inside host NAME; it is
# ended at cleanup. Its pid is left in LAB_LAST_PID.
lab_spawn() {
  local ns; ns=$(lab_ns "$1"); shift
  ip netns exec "$ns" "$@" &
  LAB_LAST_PID=$!
  LAB_PIDS+=("$LAB_LAST_PID")
}

# lab_spawn_ready [--keep] NAME LOG COMMAND [ARGS...]: lab_spawn, returning only once the command has
# written its first line on stdout (its "ready" line: register-sim prints its ports once it listens,
# Xvfb its display, guidriver that it watches), within 60 s; the line is left in LAB_READY_LINE. With
# --keep, lab_ready_next reads its further lines until lab_ready_close. Its stderr goes to LOG.
lab_spawn_ready() {
  local keep=0
  if [ "$1" = --keep ]; then keep=1; shift; fi
  local name=$1 log=$2; shift 2
  local fifo
  fifo=$(mktemp -u "$LAB_DIR/ready.XXXX")
  mkfifo "$fifo"
  exec {LAB_READY_FD}<>"$fifo"
  rm -f "$fifo"
  lab_spawn "$name" "$@" >&"$LAB_READY_FD" 2>"$log" {LAB_READY_FD}>&-
  lab_ready_next 60 || lab_fail "$1 on $name did not get ready (see $log: $(tail -3 "$log"))"
  [ "$keep" = 1 ] || lab_ready_close
}
# lab_ready_next SECONDS: the next line of the kept command into LAB_READY_LINE.
lab_ready_next() { read -r -t "$1" -u "$LAB_READY_FD" LAB_READY_LINE; }
lab_ready_close() { exec {LAB_READY_FD}<&-; }

# Wine prefix of host NAME. A prefix belongs to one namespace only: its wineserver creates the
# sockets and reads the interfaces, so it must be started inside that namespace.
lab_wineprefix() { echo "$LAB_DIR/wine-$1"; }

# lab_wine NAME WINDOWS_EXE [ARGS...]: runs a Windows program under Wine inside host NAME.
lab_wine() {
  local name=$1; shift
  lab_exec "$name" "$LAB_ROOT/scripts/wine-run" "$(lab_wineprefix "$name")" "$@"
}

# lab_wine_spawn NAME WINDOWS_EXE [ARGS...]: the same in the background, pid in LAB_LAST_PID.
lab_wine_spawn() {
  local name=$1; shift
  lab_spawn "$name" "$LAB_ROOT/scripts/wine-run" "$(lab_wineprefix "$name")" "$@"
}

# lab_wine_folder NAME VARIABLE...: the Windows paths of these environment variables (LOCALAPPDATA,
# ProgramFiles(x86), ...) as programs in host NAME's Wine prefix see them, one a line.
lab_wine_folder() {
  local name=$1 variable command="" out; shift
  for variable in "$@"; do command+="${command:+&}echo %$variable%"; done
  out=$(lab_wine "$name" cmd /c "$command" | tr -d '\r')
  [ "$(grep -c '^[A-Za-z]:\\' <<<"$out")" -eq $# ] || lab_fail "no $* from Wine: $out"
  printf '%s\n' "$out"
}

# lab_wine_path NAME 'C:\...': where a path on host NAME's C: drive lies on this machine.
lab_wine_path() {
  local path=${2//\\//}
  echo "$(lab_wineprefix "$1")/drive_c/${path#[Cc]:/}"
}

# lab_builds: the builds a scenario script covers, "linux" and, unless EK_LAB_WINDOWS=0 (the sanitizer
# trees, whose own programs are Linux ones), "windows".
lab_builds() {
  if [ "${EK_LAB_WINDOWS:-1}" = 0 ]; then echo linux; else echo linux windows; fi
}

# lab_tool BUILD HOST TOOL [ARGS...]: runs one of our tools (ekdiag, register-sim, ...) inside HOST,
# the Linux one from EK_NATIVE_BIN or, for BUILD windows, TOOL.exe from EK_WINDOWS_BIN under Wine.
lab_tool() {
  local build=$1 host=$2 tool=$3; shift 3
  if [ "$build" = windows ]; then
    lab_wine "$host" "$EK_WINDOWS_BIN/$tool.exe" "$@"
  else
    lab_exec "$host" "$EK_NATIVE_BIN/$tool" "$@"
  fi
}

# lab_need_tools TOOL...: fails clearly when a tool is missing from a build the script covers.
lab_need_tools() {
  local tool
  for tool in "$@"; do
    [ -x "$EK_NATIVE_BIN/$tool" ] || lab_fail "Linux $tool not built in $EK_NATIVE_BIN"
    [[ "$(lab_builds)" != *windows* ]] || [ -f "$EK_WINDOWS_BIN/$tool.exe" ] ||
      lab_fail "Windows $tool.exe not built in $EK_WINDOWS_BIN (build the windows preset first)"
  done
}

# lab_sim_start HOST LOG ARGS...: a register-sim of the Linux build on HOST (ports 8787/48240 on every
# address it holds), returned once it listens; its log goes to LOG. lab_sims_stop ends them all.
LAB_SIM_PIDS=()
lab_sim_start() {
  local host=$1 log=$2; shift 2
  lab_spawn_ready "$host" "$log" "$EK_NATIVE_BIN/register-sim" --bind 0.0.0.0 "$@"
  LAB_SIM_PIDS+=("$LAB_LAST_PID")
}
lab_sims_stop() {
  local pid
  for pid in "${LAB_SIM_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  LAB_SIM_PIDS=()
}

# lab_ekdiag BUILD HOST COMMAND ARGS...: one ekdiag command from HOST with the Linux or the Windows
# build, its JSON on stdout. Exit status 1 (not found, not confirmed) is an answer the scenarios check
# through the JSON; anything else fails the test.
lab_ekdiag() {
  local build=$1 host=$2; shift 2
  local status=0 out
  out=$(lab_tool "$build" "$host" ekdiag "$@") || status=$?
  [ "$status" -le 1 ] || lab_fail "$build ekdiag $* exited with $status"
  # Every command prints its JSON or report; silence means the program never got that far.
  [ -n "$out" ] || lab_fail "$build ekdiag $* printed nothing (exit status $status)"
  printf '%s' "$out"
}

# lab_private_mounts "$@": re-runs the calling script in a mount namespace of its own, private, so
# that the file systems it mounts never reach the machine's mounts. Everything the script starts,
# lab hosts and Wine servers included, starts from that namespace and sees the same mounts.
lab_private_mounts() {
  [ "${EK_LAB_PRIVATE_MOUNTS:-}" != 1 ] || return 0
  [ "$(id -u)" -eq 0 ] || lab_fail "mounting file systems needs root"
  command -v unshare >/dev/null || lab_fail "unshare (util-linux) is missing"
  EK_LAB_PRIVATE_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
}

# lab_await_exit SECONDS PID...: waits until these processes have ended, at most SECONDS.
lab_await_exit() {
  poll_until "$1" lab_none_running "${@:2}" || true
}
lab_none_running() {
  local pid
  for pid in "$@"; do ! kill -0 "$pid" 2>/dev/null || return 1; done
}

lab_cleanup() {
  local status=$?
  trap - EXIT INT TERM
  local pid name ns
  for pid in "${LAB_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  lab_await_exit 10 "${LAB_PIDS[@]}"
  for name in "${LAB_HOSTS[@]}"; do
    if [ -d "$(lab_wineprefix "$name")" ]; then
      WINEPREFIX=$(lab_wineprefix "$name") wineserver -k 2>/dev/null || true
    fi
    ns=$(lab_ns "$name")
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
    rm -rf "/etc/netns/$ns"
  done
  ip netns del "$LAB_RUN-lan" 2>/dev/null || true
  for pid in "${LAB_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$LAB_DIR" ] && compgen -G "$LAB_DIR/sanitizer-report*" >/dev/null; then
    echo "lab: sanitizer reports:" >&2
    cat "$LAB_DIR"/sanitizer-report* >&2
    status=1
  fi
  [ -n "$LAB_DIR" ] && rm -rf "$LAB_DIR"
  exit "$status"
}
