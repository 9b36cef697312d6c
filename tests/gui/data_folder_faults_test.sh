#!/usr/bin/env bash
# GUI scenarios of a data folder that takes no writes, read-only and then full, while the remembered
# register has moved to a new address: the program still finds it, connects and answers, and the old
# pairing record stays byte for byte as it was.
set -euo pipefail

# The data folder is a small file system mounted in a mount namespace of this script's own, private
# so that nothing reaches the machine's mounts; the script re-runs itself there. Every lab host
# command (ip netns exec) starts from a copy of this namespace, so the program and the Wine server
# that does its renames see the mount as well.
source "$EK_SOURCE_DIR/tests/lib/gui.sh"
lab_private_mounts "$@"

lab_init
lab_host pc 192.168.1.50/24
lab_host reg 192.168.1.30/24
gui_init pc
# The data folder is unmounted before the lab's cleanup removes the prefix around it.
trap 'status=$?; set +e; umount -l "$GUI_DATA" 2>/dev/null; (exit $status); lab_cleanup' EXIT

OLD=192.168.1.20
NEW=192.168.1.30
# The record names the register at its old address; it now answers at the new one, under its name.
OLD_RECORD=$LAB_DIR/old-record.json
pair_record KASA "$OLD" >"$OLD_RECORD"
lab_hosts_entry pc "$NEW KASA.local"
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA

expect_old_record() {
  cmp -s "$OLD_RECORD" "$GUI_DATA/AnaKasa.json" ||
    lab_fail "$1: the pairing record changed: $(od -c "$GUI_DATA/AnaKasa.json" 2>&1 | head -10)"
}
# Wine's server keeps the mount namespace it was started in; one started before the data folder was
# mounted would write the record to the folder underneath. Ended before each mount change, so the
# next Wine program starts a fresh one that sees it. (This also ends the stand-in Edge.)
stop_wine() {
  WINEPREFIX=$GUI_PREFIX wineserver -k 2>/dev/null || true
  WINEPREFIX=$GUI_PREFIX wineserver -w 2>/dev/null || true
}

for kind in read-only full; do
  stop_wine
  mkdir -p "$GUI_DATA"
  mount -t tmpfs -o size=256k,mode=0700 ek-data "$GUI_DATA"
  cp "$OLD_RECORD" "$GUI_DATA/AnaKasa.json"
  case $kind in
    read-only) mount -o remount,ro "$GUI_DATA" ;;
    full) dd if=/dev/zero of="$GUI_DATA/filler" bs=4k 2>/dev/null || true ;;
  esac
  # The fault must be real, or the program would simply write the new record.
  if (printf x >"$GUI_DATA/probe") 2>/dev/null; then lab_fail "$kind: the data folder still takes a new file"; fi
  rm -f "$GUI_DATA/probe" 2>/dev/null || true
  edge_starts=$( (cat "$GUI_EDGE_LOG" 2>/dev/null || true) | wc -l)

  # --- the program starts, finds the register at its new address and opens the application ---
  started_ms=$(date +%s%3N)
  gui_app_start
  drv_ok "$kind: main window" wait-window "$GUI_MAIN" 30000 visible >/dev/null
  # The old address holds nobody (its probe waits on ARP), then the name resolves to the new one.
  drv_ok "$kind: connected" wait-text "$GUI_STATUS" "$T_STATUS_CONNECTED_PREFIX$NEW" 30000 >/dev/null
  connected_ms=$(($(date +%s%3N) - started_ms))
  gui_wait_lines "$GUI_EDGE_LOG" $((edge_starts + 1)) 10
  tail -n 1 "$GUI_EDGE_LOG" | grep -qF -- " --app=http://$NEW:8787/pc?ek=1 " ||
    lab_fail "$kind: Edge was not opened for $NEW: $(tail -n 1 "$GUI_EDGE_LOG")"
  drv_ok "$kind: launch detail" wait-text "$GUI_DETAIL" "$T_DETAIL_APP_OPENED" 10000 >/dev/null
  drv_ok "$kind: main window in front" foreground "$GUI_MAIN" >/dev/null
  drv_ok "$kind: overlay hidden behind the main window" wait-window "$GUI_OVERLAY" 3000 hidden >/dev/null
  shot "$kind-connected"
  expect_old_record "$kind, connected"
  echo "$kind: connected to $NEW in $connected_ms ms from the start and opened the application; the record still names $OLD"

  # --- the program still answers: a typed address connects again, with a second failed save ---
  # Already opened for this address, so the detail becomes the connection's own.
  gui_type_address "$NEW" wait-text "$GUI_DETAIL" "$T_DETAIL_CONNECTED" 10000 >/dev/null
  gui_expect_texts "$kind: texts after the typed address" "$T_STATUS_CONNECTED_PREFIX$NEW" "$T_DETAIL_CONNECTED"
  out=$(drv message-box 1500) && lab_fail "$kind: a warning box came: $out"
  expect_old_record "$kind, after the typed address"
  [ ! -e "$GUI_DATA/AnaKasa.json.tmp" ] || lab_fail "$kind: a failed save left AnaKasa.json.tmp behind"

  # --- and closes normally ---
  drv_ok "$kind: close" close "$GUI_MAIN" >/dev/null
  gui_app_wait_exit 30
  [ "$GUI_APP_STATUS" -eq 0 ] || lab_fail "$kind: EkKullanici.exe exited with $GUI_APP_STATUS after closing"
  expect_old_record "$kind, after closing"
  echo "$kind: the program answered and closed normally; the record is unchanged"

  stop_wine
  umount "$GUI_DATA"
done
echo "data folder faults: all scenarios passed"
