# Phase lines of the test run, sourced by scripts/test and scripts/build-tree: each phase prints
# `phase: NAME  WALL s wall  CPU s cpu` as it ends and keeps it in build/all/phases.txt for the end
# of the run. The CPU figure is the user+system time of the processes the phase waited for.

ticks=$(getconf CLK_TCK)
phases=${phases:?set phases to the phases file of the run before sourcing}

# cpu_seconds PID: user+system seconds of the shell PID's waited-for children so far (cutime and
# cstime of /proc/PID/stat). The caller passes its own $BASHPID, read outside the $(...).
cpu_seconds() {
  awk -v t="$ticks" '{ print ($16 + $17) / t }' "/proc/$1/stat"
}

# phase_line NAME START_EPOCH CPU_START: the phase's line, printed and kept for the end of the run.
phase_line() {
  local me=$BASHPID cpu line
  cpu=$(cpu_seconds "$me")
  line=$(awk -v n="$1" -v s="$2" -v e="$EPOCHREALTIME" -v c0="$3" -v c1="$cpu" \
    'BEGIN { printf "phase: %-18s %7.1f s wall %8.1f s cpu\n", n, e - s, c1 - c0 }')
  echo "$line"
  echo "$line" >>"$phases"
}

# phase NAME COMMAND...: runs the command as one phase of the run, and returns its status.
phase() {
  local name=$1 start=$EPOCHREALTIME me=$BASHPID cpu status=0
  cpu=$(cpu_seconds "$me")
  shift
  "$@" || status=$?
  phase_line "$name" "$start" "$cpu"
  return "$status"
}
