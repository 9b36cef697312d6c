#!/usr/bin/env bash
# Faults under the pairing record, for each build: record_saver killed at random moments while it
# saves, a data folder on a full and on a read-only file system, and (Windows) a record held by
# another program for a moment. What is left on disk must always be the whole old record or the whole
# new one, byte for byte. Beside the held record, the connection log's files held by another program
# while log_writer appends to a log at its rotation limit (Windows). No network is involved.
set -euo pipefail

# The small and read-only file systems are mounted in a mount namespace of this script's own, private
# so that nothing reaches the machine's mounts; the script re-runs itself there. Everything it starts,
# Wine's server included, starts inside and sees the same mounts (Wine renames files in its server).
source "$EK_SOURCE_DIR/tests/lib/lab.sh"
lab_private_mounts "$@"
# Wine turns command-line arguments into text through the Unix locale.
export LC_ALL=C.UTF-8

BUILDS=$(lab_builds)
HOLDER=$EK_WINDOWS_BUILD/tests/package/hold_file.exe
[ -x "$EK_NATIVE_PEERS/record_saver" ] || lab_fail "record_saver not built in $EK_NATIVE_PEERS"
[[ "$BUILDS" != *windows* ]] ||
  { [ -f "$EK_WINDOWS_PEERS/record_saver.exe" ] && [ -f "$EK_WINDOWS_PEERS/log_writer.exe" ] && [ -f "$HOLDER" ]; } ||
  lab_fail "record_saver.exe, log_writer.exe or hold_file.exe not built in $EK_WINDOWS_BUILD (build the windows preset first)"

# The lab gives the run its folder and fails the test on any sanitizer report of a saver; no hosts
# are needed.
lab_init
WORK=$LAB_DIR
# A Wine prefix of our own: a wineserver already running for a shared prefix would sit outside this
# mount namespace and rename the record on the machine's file systems instead of ours.
PREFIX=$WORK/wine
MOUNTS=()
SAVER_PID=""
HOLDER_PID=""
WRITER_PID=""
record_faults_cleanup() {
  local mount pid
  for pid in $SAVER_PID $HOLDER_PID $WRITER_PID; do kill -9 "$pid"; wait "$pid"; done
  [ ! -d "$PREFIX" ] || WINEPREFIX=$PREFIX wineserver -k
  for mount in "${MOUNTS[@]}"; do umount -l "$mount"; done
}
trap 'status=$?; set +e; record_faults_cleanup 2>/dev/null; (exit $status); lab_cleanup' EXIT

# The two pairs the saver alternates between, and their records as the program writes them: four
# lines, no final line end, <, > and & as \u escapes, other non-ASCII text as plain UTF-8.
OLD_NAME=KASA-1
OLD_IP=192.168.1.20
NEW_NAME='Çalışan <Kasa> & "2"'
NEW_IP=10.0.0.5
pair_record KASA-1 192.168.1.20 >"$WORK/old.json"
pair_record 'Çalışan \u003cKasa\u003e \u0026 \"2\"' 10.0.0.5 >"$WORK/new.json"
pair_record ARA 172.16.0.9 >"$WORK/other.json"

# saver_command BUILD FOLDER: the record_saver of BUILD working on FOLDER, into the array SAVER.
saver_command() {
  if [ "$1" = windows ]; then
    SAVER=("$EK_SOURCE_DIR/scripts/wine-run" "$PREFIX" "$EK_WINDOWS_PEERS/record_saver.exe" "Z:${2//\//\\}")
  else
    SAVER=("$EK_NATIVE_PEERS/record_saver" "$2")
  fi
}
# save_once BUILD FOLDER NAME IP: one save, which must end normally within LIMIT_S.
save_once() {
  local out
  saver_command "$1" "$2"
  out=$(timeout -k 5 "$LIMIT_S" "${SAVER[@]}" "$3" "$4" "$3" "$4" 1) ||
    lab_fail "$1 record_saver $3 $4 in $2 failed ($?): $out"
}
# expect_record FOLDER FILE WHAT: AnaKasa.json in FOLDER holds exactly the bytes of FILE.
expect_record() {
  cmp -s "$2" "$1/AnaKasa.json" || lab_fail "$3: AnaKasa.json is not the expected record:
$(od -c "$1/AnaKasa.json" 2>&1 | head -20)"
}

# ---- a. killed mid-save: the record is whole, and a left-over temporary file is no obstacle ----
# kill_test BUILD ROUNDS MAX_DELAY_MS
kill_test() {
  local build=$1 rounds=$2 max_delay=$3
  local dir=$WORK/kill-$build fifo=$WORK/saving-$build fd line round delay
  local olds=0 news=0 leftovers=0 leftover_checks=0 started=$SECONDS
  mkdir -p "$dir"
  save_once "$build" "$dir" "$OLD_NAME" "$OLD_IP"
  expect_record "$dir" "$WORK/old.json" "$build first save"

  # A temporary file left by some earlier run, read-only and bigger than a record, must not stop
  # a save (root ignores the mode bits, but Wine maps them to the read-only attribute).
  head -c 100000 /dev/urandom >"$dir/AnaKasa.json.tmp"
  chmod 0400 "$dir/AnaKasa.json.tmp"
  save_once "$build" "$dir" "$OLD_NAME" "$OLD_IP"
  expect_record "$dir" "$WORK/old.json" "$build save over a planted temporary file"
  [ ! -e "$dir/AnaKasa.json.tmp" ] || lab_fail "$build: the planted temporary file is still there"

  mkfifo "$fifo"
  exec {fd}<>"$fifo"
  saver_command "$build" "$dir"
  for ((round = 1; round <= rounds; round++)); do
    "${SAVER[@]}" "$OLD_NAME" "$OLD_IP" "$NEW_NAME" "$NEW_IP" >"$fifo" 2>>"$WORK/saver-$build.log" &
    SAVER_PID=$!
    # (Under Wine the line ends in CR LF: the saver's stdout is in text mode.)
    read -r -t "$LIMIT_S" -u "$fd" line && [ "${line%$'\r'}" = saving ] ||
      lab_fail "$build record_saver did not start in round $round: $line $(cat "$WORK/saver-$build.log")"
    # A random moment of the save loop; nothing more comes on the pipe, so the read is the wait.
    delay=$((RANDOM % (max_delay + 1)))
    read -r -t "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))" -u "$fd" line || true
    kill -9 "$SAVER_PID"
    wait "$SAVER_PID" 2>/dev/null && lab_fail "$build record_saver ended before it was killed"
    SAVER_PID=""

    if cmp -s "$WORK/old.json" "$dir/AnaKasa.json"; then
      olds=$((olds + 1))
    elif cmp -s "$WORK/new.json" "$dir/AnaKasa.json"; then
      news=$((news + 1))
    else
      expect_record "$dir" "$WORK/old.json" "$build round $round: neither the old nor the new record"
    fi
    if [ -e "$dir/AnaKasa.json.tmp" ]; then
      leftovers=$((leftovers + 1))
      # The next save still goes through: a third record, then the old one back.
      if [ "$leftover_checks" -lt 3 ]; then
        leftover_checks=$((leftover_checks + 1))
        save_once "$build" "$dir" ARA 172.16.0.9
        expect_record "$dir" "$WORK/other.json" "$build save after a kill left AnaKasa.json.tmp"
        save_once "$build" "$dir" "$OLD_NAME" "$OLD_IP"
      fi
    fi
  done
  exec {fd}<&-
  # Both records must have been met: kills that all found the same one landed in one phase only.
  [ "$olds" -gt 0 ] && [ "$news" -gt 0 ] || lab_fail "$build: $rounds kills left old $olds times and new $news times"
  echo "$build: $rounds kills mid-save in $((SECONDS - started)) s: old record $olds, new record $news," \
    "never anything else; $leftovers left AnaKasa.json.tmp behind, the next save went through ($leftover_checks checked)"
}

# ---- b. a full and a read-only file system: the saver goes on, the old record stays whole ----
# fs_test BUILD
fs_test() {
  local build=$1 kind dir out
  for kind in no-space no-inodes read-only; do
    dir=$WORK/$kind-$build
    mkdir -p "$dir"
    case $kind in
      no-space) mount -t tmpfs -o size=64k,mode=0700 ek-record "$dir" ;;
      no-inodes) mount -t tmpfs -o size=1m,nr_inodes=2,mode=0700 ek-record "$dir" ;;  # the folder and one file
      read-only) mount -t tmpfs -o size=64k,mode=0700 ek-record "$dir" ;;
    esac
    MOUNTS+=("$dir")
    save_once "$build" "$dir" "$OLD_NAME" "$OLD_IP"
    expect_record "$dir" "$WORK/old.json" "$build $kind: the record before the fault"
    case $kind in
      no-space) dd if=/dev/zero of="$dir/filler" bs=4k 2>/dev/null || true ;;
      read-only) mount -o remount,ro "$dir" ;;
    esac
    # The fault must be real, or the saver would simply succeed.
    if (printf x >"$dir/probe") 2>/dev/null; then lab_fail "$build $kind: the folder still takes a new file"; fi
    rm -f "$dir/probe" 2>/dev/null || true

    saver_command "$build" "$dir"
    out=$(timeout -k 5 "$LIMIT_S" "${SAVER[@]}" "$NEW_NAME" "$NEW_IP" ARA 172.16.0.9 20) || lab_fail "$build $kind: record_saver failed ($?): $out"
    [ "$(tail -n 1 <<<"$out" | tr -d '\r')" = "saved 20" ] || lab_fail "$build $kind: record_saver said: $out"
    expect_record "$dir" "$WORK/old.json" "$build $kind: after 20 failed saves"
    [ ! -e "$dir/AnaKasa.json.tmp" ] || lab_fail "$build $kind: a failed save left AnaKasa.json.tmp behind"
    echo "$build $kind: 20 saves failed quietly, record_saver exited 0, the old record is unchanged"
    umount "$dir"
  done
}

# ---- c. Windows: the record held without delete sharing for a moment, as a virus scan holds it ----
# hold FILE [--viewer]: hold_file.exe holds FILE (Linux path) until told to let go (release); its
# input and output are pipes of the script's own, its pid in HOLDER_PID.
hold() {
  local fifo=$WORK/holder-in holding=$WORK/holder-out line
  [ -p "$fifo" ] || mkfifo "$fifo" "$holding"
  exec {HOLDER_IN}<>"$fifo" {HOLDER_OUT}<>"$holding"
  "$EK_SOURCE_DIR/scripts/wine-run" "$PREFIX" "$HOLDER" ${2:-} "Z:${1//\//\\}" input \
    <"$fifo" >"$holding" 2>>"$WORK/holder.log" &
  HOLDER_PID=$!
  # (Under Wine the line ends in CR LF: the holder's stdout is in text mode.)
  read -r -t "$LIMIT_S" -u "$HOLDER_OUT" line && [ "${line%$'\r'}" = held ] ||
    lab_fail "hold_file.exe could not hold $1: $line $(cat "$WORK/holder.log")"
}
# release: the holder lets go, and has ended.
release() {
  echo >&"$HOLDER_IN"
  wait "$HOLDER_PID" || lab_fail "hold_file.exe failed ($?)"
  HOLDER_PID=""
  exec {HOLDER_IN}>&- {HOLDER_OUT}<&-
}

# saving_or_ended FOLDER: the saver has begun its save (its temporary file is there) or has ended.
saving_or_ended() { [ -e "$1/AnaKasa.json.tmp" ] || ! kill -0 "$SAVER_PID" 2>/dev/null; }

# A replace fails while the record is open (sharing violation); the save waits and lands. The hold
# lasts until the save has begun (its AnaKasa.json.tmp is there: its rename has failed or comes next)
# and ends then, well within the save's waits of 625 ms, so the save lands only by trying the rename
# again (with no waiting, the first round's save was lost: planted and seen).
held_record_test() {
  local dir=$WORK/held round start_ms
  mkdir -p "$dir"
  for round in 1 2 3; do
    save_once windows "$dir" "$OLD_NAME" "$OLD_IP"
    hold "$dir/AnaKasa.json"
    saver_command windows "$dir"
    start_ms=$(date +%s%3N)
    "${SAVER[@]}" "$NEW_NAME" "$NEW_IP" "$NEW_NAME" "$NEW_IP" 1 >>"$WORK/saver-held.log" 2>&1 &
    SAVER_PID=$!
    # Seen only while the save waits: a save that gives up at once removes it within a millisecond.
    poll_until "$LIMIT_S" saving_or_ended "$dir" || lab_fail "round $round: the save did not begin"
    [ -e "$dir/AnaKasa.json.tmp" ] ||
      lab_fail "round $round: the save ended while the record was held: $(cat "$WORK/saver-held.log")"
    release
    wait "$SAVER_PID" || lab_fail "round $round: record_saver failed ($?): $(cat "$WORK/saver-held.log")"
    SAVER_PID=""
    expect_record "$dir" "$WORK/new.json" "windows save while the record was held (round $round)"
    [ ! -e "$dir/AnaKasa.json.tmp" ] || lab_fail "round $round: the save left AnaKasa.json.tmp behind"
    echo "windows: the record held until the save had begun: saved $(($(date +%s%3N) - start_ms)) ms after the saver's start (round $round)"
  done
}

# ---- d. Windows: the log's files held by another program while the program writes its log ----
# log_writer.exe appends lines through the program's own appendLog on command ("COUNT SECONDS",
# SECONDS on its clock for the rotation's back-off) and says how long the slowest append took.
# Lines of 1000 bytes of text, 1021 with the stamp and line end, so that a few hundred make a rotation
# due or fill the log up to its hard cap.
LOG_LINE=1021
MIB=1048576
# writer_start FOLDER: log_writer.exe on FOLDER, its pipes WRITER_IN and WRITER_OUT, pid in WRITER_PID.
writer_start() {
  local fifo=$WORK/writer-in answers=$WORK/writer-out line
  [ -p "$fifo" ] || mkfifo "$fifo" "$answers"
  exec {WRITER_IN}<>"$fifo" {WRITER_OUT}<>"$answers"
  "$EK_SOURCE_DIR/scripts/wine-run" "$PREFIX" "$EK_WINDOWS_PEERS/log_writer.exe" "Z:${1//\//\\}" 1000 \
    <"$fifo" >"$answers" 2>>"$WORK/writer.log" &
  WRITER_PID=$!
  read -r -t "$LIMIT_S" -u "$WRITER_OUT" line && [ "${line%$'\r'}" = ready ] ||
    lab_fail "log_writer.exe did not start: $line $(cat "$WORK/writer.log")"
}
# append COUNT SECONDS WHAT: COUNT lines at SECONDS, each append prompt; the slowest in SLOWEST_MS.
append() {
  local line
  echo "$1 $2" >&"$WRITER_IN"
  read -r -t "$LIMIT_S" -u "$WRITER_OUT" line && [[ "${line%$'\r'}" =~ ^appended\ $1\ slowest\ ([0-9]+)$ ]] ||
    lab_fail "$3: log_writer.exe said: $line $(cat "$WORK/writer.log")"
  SLOWEST_MS=${BASH_REMATCH[1]}
  # A held file must cost an append no wait: the log is written on the UI thread.
  [ "$SLOWEST_MS" -lt "$APPEND_LIMIT_MS" ] || lab_fail "$3: an append took $SLOWEST_MS ms"
}
writer_stop() {
  echo >&"$WRITER_IN"
  wait "$WRITER_PID" || lab_fail "log_writer.exe failed ($?): $(cat "$WORK/writer.log")"
  WRITER_PID=""
  exec {WRITER_IN}>&- {WRITER_OUT}<&-
}
# log_at_limit FOLDER: baglanti.log of exactly 1 MiB of whole older lines (16 bytes each), its
# rotation due at the next line.
log_at_limit() {
  mkdir -p "$1"
  seq -f 'older %09g' 1 $((MIB / 16)) >"$1/baglanti.log"
}
# last_line FILE: the number of the last log_writer line in FILE.
last_line() { tail -n 1 "$1" | sed -n 's/^.* line 0*\([0-9][0-9]*\) \.*$/\1/p'; }

held_log_test() {
  local dir=$WORK/held-log size rotated
  # baglanti.log.1 held with no sharing (as a backup tool or a scan may): the move aside fails, the
  # log keeps its newest lines instead and stays below the limit; once the holder lets go, the next
  # due rotation moves the log aside.
  log_at_limit "$dir"
  printf 'older rotation\n' >"$dir/baglanti.log.1"
  hold "$dir/baglanti.log.1"
  writer_start "$dir"
  append 300 0 "baglanti.log.1 held"
  size=$(stat -c %s "$dir/baglanti.log")
  [ "$size" -lt "$MIB" ] || lab_fail "baglanti.log.1 held: the log was not cut ($size bytes)"
  [ "$(grep -cE '^[0-9-]{10} [0-9:]{8} line [0-9]{7} ' "$dir/baglanti.log")" = 300 ] &&
    [ "$(last_line "$dir/baglanti.log")" = 300 ] ||
    lab_fail "baglanti.log.1 held: not every line landed: $(tail -n 2 "$dir/baglanti.log")"
  [ "$(cat "$dir/baglanti.log.1")" = "older rotation" ] || lab_fail "baglanti.log.1 held: it was changed"
  echo "windows: baglanti.log.1 held by another program: 300 lines appended (slowest $SLOWEST_MS ms), the log cut to $size bytes"
  release
  # Lines up to the limit, and one more: its rotation moves the whole log aside.
  append $(((MIB - size + LOG_LINE - 1) / LOG_LINE + 1)) 0 "baglanti.log.1 let go"
  rotated=$(stat -c %s "$dir/baglanti.log.1")
  [ "$rotated" -ge "$MIB" ] && [ "$(stat -c %s "$dir/baglanti.log")" = "$LOG_LINE" ] ||
    lab_fail "baglanti.log.1 let go: no rotation when due: $rotated bytes aside, $(stat -c %s "$dir/baglanti.log") in the log"
  writer_stop

  # baglanti.log itself held by a viewer that follows it (reading and writing shared, deletion not):
  # neither the move nor the cut works, the lines still land up to the hard cap and no further, and the
  # next attempt waits out the back-off (30 s, on the writer's clock) even once the way is free.
  dir=$WORK/held-log-viewer
  log_at_limit "$dir"
  hold "$dir/baglanti.log" --viewer
  writer_start "$dir"
  append $((MIB / LOG_LINE + 10)) 0 "baglanti.log held"
  size=$(stat -c %s "$dir/baglanti.log")
  [ "$size" -le $((2 * MIB)) ] && [ "$size" -gt $((2 * MIB - LOG_LINE)) ] ||
    lab_fail "baglanti.log held: $size bytes, not filled up to the hard cap of 2 MiB"
  [ ! -e "$dir/baglanti.log.1" ] || lab_fail "baglanti.log held: it was moved aside"
  echo "windows: baglanti.log held by another program: the lines stopped at the hard cap ($size bytes), slowest append $SLOWEST_MS ms"
  release
  append 1 29 "baglanti.log let go, within the back-off"
  [ ! -e "$dir/baglanti.log.1" ] && [ "$(stat -c %s "$dir/baglanti.log")" = "$size" ] ||
    lab_fail "baglanti.log let go: a rotation within the back-off, or a line past the hard cap"
  append 1 31 "baglanti.log let go, after the back-off"
  [ "$(stat -c %s "$dir/baglanti.log.1")" = "$size" ] && [ "$(stat -c %s "$dir/baglanti.log")" = "$LOG_LINE" ] ||
    lab_fail "baglanti.log let go: the rotation after the back-off did not move the log aside"
  writer_stop
  echo "windows: after the back-off the log rotated at once"
}

for build in $BUILDS; do
  if [ "$build" = windows ]; then
    # Wine starts a program in about 0.1 s once its prefix exists; the first call creates it.
    LIMIT_S=300
    save_once windows "$WORK/prefix-setup" "$OLD_NAME" "$OLD_IP"
    LIMIT_S=60
    # An append takes 5-7 ms here under Wine, a cut of the log included; a cut that waited for the
    # holder as a record's save does took over 600 ms.
    APPEND_LIMIT_MS=400
    held_record_test
    held_log_test
    kill_test windows 40 150
  else
    LIMIT_S=60
    kill_test linux 300 30
  fi
  fs_test "$build"
done
echo "record faults: all passed"
