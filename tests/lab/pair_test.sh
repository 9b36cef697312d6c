#!/usr/bin/env bash
# Lab test of `ekdiag pair` (what the installer's /KASA= runs), Linux build and Windows build under
# Wine: an address is judged and probed as "IP İLE BAĞLAN" judges and probes it; an answering register
# is remembered without a name, replacing a named record; an address that is refused, silent or not
# acceptable as typed (the Turkish keypad's comma) leaves the record as it was and exits 1.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/lab.sh"
# Wine turns command-line arguments into text through the Unix locale.
export LC_ALL=C.UTF-8

lab_need_tools ekdiag register-sim

lab_init
lab_host client 192.168.1.50/24
lab_host reg 192.168.1.10/24
# A PC without the waiter server: it refuses TCP 8787.
lab_host other 192.168.1.20/24
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA

NAMED_RECORD=$'{\n  "machineName": "KASA",\n  "ip": "192.168.1.30"\n}'
PAIRED_RECORD=$'{\n  "machineName": "",\n  "ip": "192.168.1.10"\n}'

# pair BUILD ADDRESS EXPECTED_STATUS EXPECTED_JSON: one `ekdiag pair` from the client.
pair() {
  local status=0 out
  out=$(lab_tool "$1" client ekdiag pair "$2") || status=$?
  [ "$status" = "$3" ] && [ "$out" = "$4" ] ||
    lab_fail "$1 ekdiag pair '$2': exit $status, $out (expected exit $3, $4)"
}

for b in $(lab_builds); do
  # The Linux build finds its data folder through LOCALAPPDATA; Wine sets its own for the prefix.
  if [ "$b" = linux ]; then export LOCALAPPDATA=$LAB_DIR/linux-local; else unset LOCALAPPDATA; fi
  folder=$(lab_tool "$b" client ekdiag record | python3 -c 'import json, sys; print(json.load(sys.stdin)["dataFolder"])')
  if [ "$b" = windows ]; then folder=$(lab_wine client winepath -u "$folder" | tr -d '\r'); fi
  mkdir -p "$folder"
  printf '%s' "$NAMED_RECORD" >"$folder/AnaKasa.json"

  while IFS='|' read -r address reason; do
    pair "$b" "$address" 1 "{\"address\":\"$address\",\"ok\":false,\"reason\":\"$reason\"}"
    [ "$(cat "$folder/AnaKasa.json")" = "$NAMED_RECORD" ] || lab_fail "$b: a refused '$address' changed the record"
  done <<'CASES'
192.168.1.20|connection refused
192,168,1,10|not a private address
8.8.8.8|not a private address
CASES
  # An address nobody holds is silent: its connect waits on address resolution, which gives up after
  # about 3 s, long after the 550 ms connect limit, so the probe reads "connect timed out". Only a probe
  # that sees the end of a resolution reads "host unreachable", and both happen: one that the busy
  # machine stalls past those 3 s (measured: a probe stopped for 3.5 s), or one that joins a resolution
  # begun 2.5 s earlier (so each build has an address of its own). Either way nothing answered.
  if [ "$b" = linux ]; then silent=192.168.1.99; else silent=192.168.1.98; fi
  status=0
  out=$(lab_tool "$b" client ekdiag pair "$silent") || status=$?
  case "$out" in
    "{\"address\":\"$silent\",\"ok\":false,\"reason\":\"connect timed out\"}") ;;
    "{\"address\":\"$silent\",\"ok\":false,\"reason\":\"host unreachable\"}") ;;
    *) lab_fail "$b ekdiag pair '$silent' (nobody there): $out" ;;
  esac
  [ "$status" = 1 ] || lab_fail "$b ekdiag pair '$silent' (nobody there): exit $status, not 1"
  [ "$(cat "$folder/AnaKasa.json")" = "$NAMED_RECORD" ] || lab_fail "$b: a silent '$silent' changed the record"
  echo "$b pair: refused, silent and unacceptable addresses change nothing: ok"

  # A record that cannot be written (a folder stands where its temporary file goes) is no pairing:
  # the installer's /KASA= must learn that this PC kept nothing.
  mkdir "$folder/AnaKasa.json.tmp"
  pair "$b" 192.168.1.10 1 '{"address":"192.168.1.10","ok":false,"reason":"pairing record not written"}'
  [ "$(cat "$folder/AnaKasa.json")" = "$NAMED_RECORD" ] || lab_fail "$b: a failed save changed the record"
  rmdir "$folder/AnaKasa.json.tmp"
  echo "$b pair: a record that cannot be saved is a failure: ok"

  # Spaces around the address are trimmed, as in the program's address field.
  pair "$b" " 192.168.1.10 " 0 '{"address":"192.168.1.10","ok":true,"reason":"ok"}'
  [ "$(cat "$folder/AnaKasa.json")" = "$PAIRED_RECORD" ] ||
    lab_fail "$b: the record after pairing is not the program's: $(cat "$folder/AnaKasa.json")"
  echo "$b pair: the register is remembered without a name: ok"

  status=0
  lab_tool "$b" client ekdiag pair 2>/dev/null || status=$?
  [ "$status" = 2 ] || lab_fail "$b: ekdiag pair without an address exited $status, not 2"
done
echo "pair: all scenarios passed"
