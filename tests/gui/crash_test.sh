#!/usr/bin/env bash
# GUI scenario of a crash: the program, connected to a simulated register, is ended from outside by a
# thread of its own: first one that calls abort(), while the dying instance is made to linger beside
# the new one (it must give up the single-instance mutex before the restart, or the new instance
# hands over to it and ends). It leaves a readable dump naming that thread and a log line, and a new
# instance connects again and takes over the waiter window, with no runtime box. A second crash within
# a minute (an access violation) leaves it down, and the log says why; a third start ended through
# std::terminate, as a noexcept function that throws ends, reports alike. After each crash the folder
# holds the five newest dumps, older ones from an earlier crash loop deleted. The minute of run that a
# restart needs is waited for once.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

gui_lab reg 192.168.1.20/24

REGISTER=192.168.1.20
CRASHER=$GUI_BIN/crash.exe
[ -f "$CRASHER" ] || lab_fail "crash.exe not built in $GUI_BIN"
LOG=$GUI_DATA/baglanti.log
DUMPS_ERE='^EkKullanici-[0-9]{8}-[0-9]{6}\.dmp$'
CONNECTED_ERE="^[0-9-]{10} [0-9:]{8} Connected $REGISTER $T_MSG_REMEMBERED_ADDRESS\$"

# The register is remembered, so each instance connects with its first probe.
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA
mkdir -p "$GUI_DATA"
pair_record "" "$REGISTER" >"$GUI_DATA/AnaKasa.json"

# dump_names: the dumps in the data folder, oldest first (the time is in the name).
dump_names() { ls "$GUI_DATA" | grep -E "$DUMPS_ERE" | sort || true; }
# crash_dumps: those of this run's crashes, not the old ones laid out below.
crash_dumps() { dump_names | grep -v '^EkKullanici-2020' || true; }
# check_kept_dumps: the folder keeps at most five dumps however many crashes came before, the one just
# written among them; the restarted instance may already have made room for the next (four).
check_kept_dumps() {
  local kept
  kept=$(dump_names | wc -l)
  [ "$kept" -le 5 ] && [ "$kept" -ge 4 ] || lab_fail "four or five dumps expected after a crash: $(ls "$GUI_DATA")"
}

# The dumps of an earlier crash loop, more than the folder keeps.
for day in 01 02 03 04 05 06; do printf 'MDMP' >"$GUI_DATA/EkKullanici-202001$day-120000.dmp"; done

# symbol_rva NAME: where the program's function NAME lies in its image (the unstripped build's symbols).
symbol_rva() {
  local base at
  base=$(x86_64-w64-mingw32-objdump -p "$GUI_APP" | awk '$1 == "ImageBase" {print $2}')
  at=$(x86_64-w64-mingw32-nm "$GUI_APP" | awk -v name="$1" '$3 == name {print $1; exit}')
  [ -n "$base" ] && [ -n "$at" ] || lab_fail "no symbol $1 in $GUI_APP"
  echo $((16#$at - 16#$base))
}
ABORT_RVA=$(symbol_rva abort)
TERMINATE_RVA=$(symbol_rva _ZSt9terminatev)

# crash_program [at RVA]: crashes the running instance (at an invalid address, or by a thread that
# starts at the program's own RVA); crash.exe's JSON ({"pid","thread","address"}) in CRASHED.
crash_program() {
  CRASHED=$(lab_wine pc "$CRASHER" "$GUI_MAIN" "$@") || lab_fail "crash.exe could not crash the program: $CRASHED"
}

# no_runtime_box: no dialog window (#32770) anywhere in the session: a runtime's "abnormal program
# termination" box would be one, and would keep the dead instance on screen until clicked.
no_runtime_box() {
  local out
  out=$(drv window '#32770') && lab_fail "a box is open after the crash: $out"
  return 0
}

# check_dump FILE THREAD CODE [ADDRESS]: the minidump's header, and its exception stream naming the
# thread that crashed with CODE (at ADDRESS, when given), a thread that is in its thread list, and the
# program among its modules. Read with the layout of the documented minidump structures.
check_dump() {
  "$EK_PYTHON" - "$@" <<'PY' || lab_fail "dump $1 is not the crash's"
import struct, sys
path, thread, expected = sys.argv[1], int(sys.argv[2]), int(sys.argv[3], 16)
address = int(sys.argv[4]) if len(sys.argv) > 4 else None
data = open(path, "rb").read()
signature, _, count, directory = struct.unpack_from("<4sIII", data, 0)
assert signature == b"MDMP", signature
streams = {}
for i in range(count):
    kind, size, rva = struct.unpack_from("<III", data, directory + 12 * i)
    streams[kind] = rva
# ExceptionStream (6): ThreadId, alignment, then MINIDUMP_EXCEPTION (code, flags, record, address).
crashed, _, code, _, _, at = struct.unpack_from("<IIIIQQ", data, streams[6])
# ThreadListStream (3): the count, then 48-byte MINIDUMP_THREADs that start with the thread id.
threads = [struct.unpack_from("<I", data, streams[3] + 4 + 48 * i)[0]
           for i in range(struct.unpack_from("<I", data, streams[3])[0])]
# ModuleListStream (4): the count, then 108-byte MINIDUMP_MODULEs; the name's RVA at offset 20 points
# to a MINIDUMP_STRING (byte length, UTF-16).
module = streams[4] + 4
name_rva = struct.unpack_from("<I", data, module + 20)[0]
length = struct.unpack_from("<I", data, name_rva)[0]
first_module = data[name_rva + 4:name_rva + 4 + length].decode("utf-16-le")
print(f"dump: {len(data)} bytes, crashed thread {crashed} of {len(threads)}, code {code:#x} at {at:#x}, "
      f"first module {first_module}")
assert crashed == thread, f"the dump names thread {crashed}, the crash was thread {thread}"
assert crashed in threads, threads
assert code == expected and (address is None or at == address), (hex(code), hex(at))
assert first_module.lower().endswith("\\ekkullanici.exe"), first_module
PY
}

# The crashed instance stays 3 s after it started the new one, as a slow end on a loaded PC would.
VELMOR_EK_CRASH_LINGER_MS=3000 gui_app_start
drv_ok "first instance connected" wait-text "$GUI_STATUS" "$T_STATUS_CONNECTED_PREFIX$REGISTER" 30000 >/dev/null
# A restart needs a minute of run; the instance started before it connected.
pause 61

# --- abort() after a minute: a dump naming the thread, the log lines, a new instance connected ---
crash_program at "$ABORT_RVA"
first=$CRASHED
crash_at=$SECONDS
gui_wait_lines_matching "$LOG" "Restarting after the crash\$" 1 15
dump=$(crash_dumps)
[ "$(wc -l <<<"$dump")" -eq 1 ] && [ -n "$dump" ] ||
  lab_fail "one dump of the crash expected in $GUI_DATA: $(ls "$GUI_DATA")"
check_kept_dumps
grep -Eq "^[0-9-]{10} [0-9:]{8} Crashed: exception 0x40000015, dump $dump\$" "$LOG" ||
  lab_fail "no abort line naming $dump: $(cat "$LOG")"
check_dump "$GUI_DATA/$dump" "$(json_get "$first" thread)" 40000015
gui_app_wait_exit 10
[ "$GUI_APP_STATUS" -ne 0 ] || lab_fail "the crashed instance ended with status 0"
gui_wait_lines_matching "$LOG" "$CONNECTED_ERE" 2 $((crash_at + 15 - SECONDS))
drv_ok "new instance connected" wait-text "$GUI_STATUS" "$T_STATUS_CONNECTED_PREFIX$REGISTER" 5000 >/dev/null
no_runtime_box
# The new instance takes over the waiter window the crashed one opened: still one, one launch.
gui_wait_lines_matching "$LOG" " Already open http://$REGISTER:8787/pc\\?ek=1\$" 1 10
[ "$(wc -l <"$GUI_EDGE_LOG")" -eq 1 ] || lab_fail "Edge started again after the restart: $(cat "$GUI_EDGE_LOG")"
out=$(drv_ok "one app window" window Chrome_WidgetWin_1)
expect_json "one app window after the restart" "$out" count eq 1
echo "abort after a minute: dump, log lines and a new instance connected in $((SECONDS - crash_at)) s"

# --- a second crash within a minute of the restart: a dump and a log line, and no restart ---
crash_program
[ "$(json_get "$CRASHED" pid)" != "$(json_get "$first" pid)" ] ||
  lab_fail "the crashed instance is still running"
gui_wait_lines_matching "$LOG" "Not restarting after the crash: the program ran less than a minute\$" 1 15
drv_ok "program down" wait-window "$GUI_MAIN" 10000 absent >/dev/null
dump=$(crash_dumps | tail -n 1)
[ "$(crash_dumps | wc -l)" -eq 2 ] || lab_fail "a second dump expected: $(ls "$GUI_DATA")"
check_kept_dumps
grep -Eq "^[0-9-]{10} [0-9:]{8} Crashed: exception 0xC0000005, dump $dump\$" "$LOG" ||
  lab_fail "no crash line naming $dump: $(cat "$LOG")"
check_dump "$GUI_DATA/$dump" "$(json_get "$CRASHED" thread)" C0000005 "$(json_get "$CRASHED" address)"
count_lines "$LOG" "Restarting after the crash"
[ "$LINE_COUNT" -eq 1 ] || lab_fail "the second crash restarted the program: $(cat "$LOG")"

# --- std::terminate, a fresh start within its first minute: a dump and a log line, no restart ---
gui_app_start
drv_ok "third instance connected" wait-text "$GUI_STATUS" "$T_STATUS_CONNECTED_PREFIX$REGISTER" 30000 >/dev/null
crash_program at "$TERMINATE_RVA"
gui_wait_lines_matching "$LOG" "Not restarting after the crash: the program ran less than a minute\$" 2 15
drv_ok "program down" wait-window "$GUI_MAIN" 10000 absent >/dev/null
no_runtime_box
count_lines "$LOG" "Crashed: exception 0x40000015, dump EkKullanici-"
[ "$LINE_COUNT" -eq 2 ] || lab_fail "two abort-like crash lines expected: $(cat "$LOG")"
[ "$(crash_dumps | wc -l)" -eq 3 ] || lab_fail "a third dump expected: $(ls "$GUI_DATA")"
check_kept_dumps
echo "crash: all scenarios passed"
