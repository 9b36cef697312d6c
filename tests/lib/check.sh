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

# json_get JSON PATH: the value at PATH (a text as it is, anything else as JSON).
json_get() {
  "$EK_PYTHON" "$EK_LIB/json_check.py" get "$@" || lab_fail "no $2 in the JSON"
}

# The waits below poll 20 times a second for as long as a scenario waits, and each process they
# start (a sleep, a grep, a wc) costs a fork of this large shell: on a 2-core machine they took more
# CPU than the scenario's own programs. So they start none: a pause is a `read -t` on a pipe nobody
# writes to, and lines are counted by the shell itself.
exec {EK_PAUSE_FD}<> <(:)

# pause SECONDS: sleeps SECONDS (fractions allowed) without starting a process.
pause() { read -r -t "$1" -u "$EK_PAUSE_FD" _ || true; }

# poll_until SECONDS COMMAND [ARGS...]: runs COMMAND every 0.05 s until it succeeds (status 0) or
# SECONDS pass (status 1). For what has no signal to await: a process ending, a log catching up.
poll_until() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    pause 0.05
  done
}

# wait_until SECONDS WHAT COMMAND [ARGS...]: poll_until, failing the test with WHAT when time runs out.
wait_until() {
  local seconds=$1 what=$2; shift 2
  poll_until "$seconds" "$@" || lab_fail "$what: not within $seconds s"
}

# count_lines FILE [ERE [FIRST]]: sets LINE_COUNT to how many whole lines FILE holds (that match
# ERE, from line FIRST on, the first being 1); 0 for a missing file. A last line still being written
# (no line end yet) is not counted.
count_lines() {
  local file=$1 ere=${2:-} first=${3:-1} line
  local -a lines=()
  LINE_COUNT=0
  [ -f "$file" ] || return 0
  mapfile -s $((first - 1)) lines <"$file" 2>/dev/null || return 0
  for line in "${lines[@]}"; do
    [[ $line == *$'\n' ]] || continue
    line=${line%$'\n'}
    [ -z "$ere" ] || [[ $line =~ $ere ]] || continue
    LINE_COUNT=$((LINE_COUNT + 1))
  done
  return 0
}

# ere TEXT: an extended regular expression matching TEXT literally, for an oracle text in a pattern.
ere() { sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$1"; }

# lines_at_least FILE COUNT [ERE]: whether FILE has COUNT lines (matching ERE); for wait_until.
lines_at_least() {
  count_lines "$1" "${3:-}"
  [ "$LINE_COUNT" -ge "$2" ]
}

# pair_record NAME IP: the pairing record AnaKasa.json as the program writes it (four lines, no final
# line end); texts here hold nothing to escape.
pair_record() {
  printf '{\n  "machineName": "%s",\n  "ip": "%s"\n}' "$1" "$2"
}
