#!/usr/bin/env bash
# Faults under the pairing record, for each build: record_saver killed at random moments while it
# saves, a data folder on a full and on a read-only file system, and (Windows) a record held by
# another program for a moment. What is left on disk must always be the whole old record or the whole
# new one, byte for byte. No network is involved.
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
[[ "$BUILDS" != *windows* ]] || [ -f "$EK_WINDOWS_PEERS/record_saver.exe" ] && [ -f "$HOLDER" ] ||
  lab_fail "record_saver.exe or hold_file.exe not built in $EK_WINDOWS_BUILD (build the windows preset first)"

# The lab gives the run its folder and fails the test on any sanitizer report of a saver; no hosts
# are needed.
lab_init
WORK=$LAB_DIR
# A Wine prefix of our own: a wineserver already running for a shared prefix would sit outside this
# mount namespace and rename the record on the machine's file systems instead of ours.
PREFIX=$WORK/wine
MOUNTS=()
SAVER_PID=""
record_faults_cleanup() {
  local mount
  [ -z "$SAVER_PID" ] || { kill -9 "$SAVER_PID"; wait "$SAVER_PID"; }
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
# A replace fails while the record is open (sharing violation); the save waits and lands. The
# saver's own start under Wine takes 0.4-0.6 s here, so the holds are counted from before it: the
# longest round holds on into the save by a few hundred milliseconds (with no waiting, that round's
# save was lost: planted and seen), well within the save's waits of 625 ms.
held_test() {
  local dir=$WORK/held fifo=$WORK/holding fd line hold_ms start_ms
  mkdir -p "$dir"
  mkfifo "$fifo"
  exec {fd}<>"$fifo"
  for hold_ms in 300 500 700; do
    save_once windows "$dir" "$OLD_NAME" "$OLD_IP"
    "$EK_SOURCE_DIR/scripts/wine-run" "$PREFIX" "$HOLDER" "Z:${dir//\//\\}\\AnaKasa.json" "$hold_ms" \
      >"$fifo" 2>>"$WORK/holder.log" &
    SAVER_PID=$!
    read -r -t "$LIMIT_S" -u "$fd" line && [ "${line%$'\r'}" = held ] ||
      lab_fail "hold_file.exe could not hold the record: $line $(cat "$WORK/holder.log")"
    start_ms=$(date +%s%3N)
    save_once windows "$dir" "$NEW_NAME" "$NEW_IP"
    echo "windows: the record held for $hold_ms ms: saved in $(($(date +%s%3N) - start_ms)) ms from the hold"
    wait "$SAVER_PID" || lab_fail "hold_file.exe failed ($?)"
    SAVER_PID=""
    expect_record "$dir" "$WORK/new.json" "windows save while the record was held for $hold_ms ms"
  done
  exec {fd}<&-
}

for build in $BUILDS; do
  if [ "$build" = windows ]; then
    # Wine starts a program in about 0.1 s once its prefix exists; the first call creates it.
    LIMIT_S=300
    save_once windows "$WORK/prefix-setup" "$OLD_NAME" "$OLD_IP"
    LIMIT_S=60
    held_test
    kill_test windows 40 150
  else
    LIMIT_S=60
    kill_test linux 300 30
  fi
  fs_test "$build"
done
echo "record faults: all passed"
