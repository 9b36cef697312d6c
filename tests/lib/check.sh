# The scenarios' checks and waits: JSON conditions as data (json_check.py), one "wait until", the
# pairing record as the program writes it. Sourced through tests/lib/lab.sh.

# Debian's python3, which scripts/install-deps installs; a version manager's shim in PATH can cost
# seconds per start on a loaded machine, and the scenarios start python for every check.
EK_PYTHON=${EK_PYTHON:-$(command -v /usr/bin/python3 || command -v python3)}

# expect_json LABEL JSON [PATH OP VALUE]...: every condition must hold, else the test fails; prints
# LABEL with the outcome (and ekdiag's reason and time, when the JSON has them). Operators and paths
# are described in tests/lib/json_check.py, e.g.
#   expect_json "probe" "$out" ok eq false reason is "connect timed out" elapsedMs lt 700
expect_json() {
  "$EK_PYTHON" "$EK_LIB/json_check.py" expect "$@" || lab_fail "$1"
}
# The names the scenarios grew up with: the same checker.
check() { expect_json "$@"; }
lab_expect() { expect_json "$@"; }

# json_get JSON PATH: the value at PATH (a text as it is, anything else as JSON).
json_get() {
  "$EK_PYTHON" "$EK_LIB/json_check.py" get "$@" || lab_fail "no $2 in the JSON"
}

# poll_until SECONDS COMMAND [ARGS...]: runs COMMAND every 0.05 s until it succeeds (status 0) or
# SECONDS pass (status 1). For what has no signal to await: a process ending, a log catching up.
poll_until() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# wait_until SECONDS WHAT COMMAND [ARGS...]: poll_until, failing the test with WHAT when time runs out.
wait_until() {
  local seconds=$1 what=$2; shift 2
  poll_until "$seconds" "$@" || lab_fail "$what: not within $seconds s"
}

# lines_at_least FILE COUNT [ERE]: whether FILE has COUNT lines (matching ERE); for wait_until.
lines_at_least() {
  local count
  if [ $# -ge 3 ]; then
    count=$(grep -Ec -- "$3" "$1" 2>/dev/null || true)
  else
    count=$(wc -l <"$1" 2>/dev/null || echo 0)
  fi
  [ "${count:-0}" -ge "$2" ]
}

# pair_record NAME IP: the pairing record AnaKasa.json as the program writes it (four lines, no final
# line end); texts here hold nothing to escape.
pair_record() {
  printf '{\n  "machineName": "%s",\n  "ip": "%s"\n}' "$1" "$2"
}
