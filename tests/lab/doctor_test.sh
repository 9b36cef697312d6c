#!/usr/bin/env bash
# Lab test of `ekdiag doctor`, Linux build and Windows build under Wine: one scenario per verdict that
# matters, each checking the verdict code, the addresses with their classes, and that the saved text
# report (tanilama.txt) names the address and the step to take. One lab serves every scenario: the
# client is re-addressed for the empty /24 and the PC without a private address.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/lab.sh"
source "$EK_SOURCE_DIR/tests/lib/doctor.sh"

lab_need_tools ekdiag register-sim
command -v nft >/dev/null || lab_fail "nft (Debian package nftables) is missing: run scripts/install-deps"

lab_init
lab_host client 192.168.1.50/24
lab_host reg20 192.168.1.20/24
lab_host reg3 192.168.1.3/24
lab_host reg30 192.168.1.30/24
lab_host web40 192.168.1.40/24
lab_host fw60 192.168.1.60/24
lab_hosts_entry client "192.168.1.30 KASA"
# The firewalled register: its own namespace drops every packet to TCP 8787, as Windows' firewall does.
lab_exec fw60 nft -f - <<'NFT'
table inet lab {
  chain input { type filter hook input priority 0; tcp dport 8787 drop; }
}
NFT

# doctor BUILD LABEL EXIT VERDICT TEXT...: one doctor run on the client with --json. The exit status,
# the verdict code and the conditions in WANT (PATH OP VALUE triples, tests/lib/json_check.py) must
# hold, and the saved text report must hold every TEXT.
doctor() {
  local build=$1 label="$1 $2" want_exit=$3 code=$4; shift 4
  local status=0 out
  out=$(lab_tool "$build" client ekdiag doctor --json --lang en) || status=$?
  [ "$status" -eq "$want_exit" ] || lab_fail "$label: exit $status, expected $want_exit: $out"
  LAST_JSON=$out
  expect_json "$label" "$out" verdict/code is "$code" "${WANT[@]}" elapsedMs lt 13000
  local report=$DATA/tanilama.txt text flat
  [ -f "$report" ] || lab_fail "$label: no tanilama.txt in $DATA"
  # Long sentences are wrapped: the texts are looked for with every run of white space as one space.
  flat=$(tr -d '\r' <"$report" | tr -s ' \n' '  ')
  for text in "$@"; do
    [[ "$flat" == *"$text"* ]] || lab_fail "$label: the report lacks \"$text\":
$(cat "$report")"
  done
  # EK_DOCTOR_REPORTS=DIR keeps each report, e.g. to show what a technician sees.
  [ -z "${EK_DOCTOR_REPORTS:-}" ] || cp "$report" "$EK_DOCTOR_REPORTS/${label//[^A-Za-z0-9]/-}.txt"
}

readdress_client() {
  lab_exec client ip addr flush dev eth0
  local address
  for address in "$@"; do lab_exec client ip addr add "$address" brd + dev eth0; done
}

scenarios() {
  local b=$1
  use_build "$b"

  local status=0
  lab_tool "$b" client ekdiag doctor --bogus >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || lab_fail "$b doctor with an unknown option exited $status, expected 2"

  set_record KASA 192.168.1.20
  printf '%s\n' "2026-01-05 09:00:00 Connected 192.168.1.20 Kayıtlı ana kasa bulundu" \
    "2026-01-05 11:40:26 Not connected ANA KASA BULUNAMADI" >"$DATA/baglanti.log"
  lab_sim_start reg20 "$LAB_DIR/good.$b.log" --name KASA
  WANT=(remembered/class is register sweep/ran eq false record/logTail/-1 ends "Not connected ANA KASA BULUNAMADI")
  doctor "$b" "register good" 0 connected-by-record "192.168.1.20" "nothing to do" '"Kayıtlı ana kasa bulundu"' "11:40:26 Not connected"
  lab_sims_stop
  rm -f "$DATA/baglanti.log"

  set_record KASA 192.168.1.99
  lab_sim_start reg30 "$LAB_DIR/moved.$b.log" --name KASA
  WANT=(remembered/class is no-answer nameLookup/answers like '[{"ip":"192.168.1.30","class":"register"}]')
  doctor "$b" "register moved" 0 found-by-name "192.168.1.30" "fixed address"
  lab_sims_stop

  set_record
  lab_sim_start reg20 "$LAB_DIR/two-a.$b.log" --name KASA
  lab_sim_start reg3 "$LAB_DIR/two-b.$b.log" --name KASA2
  # Every host on the wire is alive, listed in address order (.3 before .20, unlike text order).
  WANT=('sweep/alive/[ip=192.168.1.3]/class' is register 'sweep/alive/[ip=192.168.1.20]/class' is register
    sweep/counts/register eq 2 sweep/alive/*/ip eq '["192.168.1.3","192.168.1.20","192.168.1.30","192.168.1.40","192.168.1.60"]')
  doctor "$b" "two registers" 1 several-registers "192.168.1.3 (KASA2)" "192.168.1.20 (KASA)" "IP İLE BAĞLAN"
  lab_sims_stop

  # A damaged AnaKasa.json: the address comes from the older AnaKasa.txt, as in the program.
  set_record
  printf '{"machineName": "KASA", "ip": ' >"$DATA/AnaKasa.json"
  printf '192.168.1.20\r\nKASA\r\n' >"$DATA/AnaKasa.txt"
  WANT=(record/json/state starts damaged record/txt/state is ok record/loaded eq '{"machineName":"KASA","ip":"192.168.1.20"}'
    remembered/class is refused 'sweep/alive/[ip=192.168.1.20]/class' is refused sweep/counts/refused ge 4)
  doctor "$b" "port 8787 closed" 1 port-closed "192.168.1.20 is on the network" "start the waiter server" "damaged or empty (ignored)"

  set_record
  lab_sim_start web40 "$LAB_DIR/web.$b.log" --status 404 --no-udp
  WANT=('sweep/alive/[ip=192.168.1.40]/class' is wrong-page sweep/counts/wrong-page eq 1 offers eq '[]')
  doctor "$b" "another web server" 1 wrong-server "192.168.1.40" "status 404" "another program holds port 8787"
  lab_sims_stop

  set_record KASA 192.168.1.60
  lab_sim_start fw60 "$LAB_DIR/fw.$b.log" --name KASA --no-udp
  WANT=(remembered/class is no-answer remembered/neighbourAlive eq true 'sweep/alive/[ip=192.168.1.60]/class' is no-answer
    sweep/neighbours/resolved ge 5)
  doctor "$b" "port 8787 filtered" 1 port-filtered "192.168.1.60 is on the network" "allow inbound TCP 8787" "http://127.0.0.1:8787/pc"
  lab_sims_stop

  set_record
  lab_sim_start reg20 "$LAB_DIR/offer.$b.log" --name KASA --no-http
  WANT=(offers eq '[{"name":"KASA","ip":"192.168.1.20","ok":false,"reason":"connection refused"}]'
    'sweep/alive/[ip=192.168.1.20]/class' is refused)
  doctor "$b" "offer page fails" 1 offer-page-fails "192.168.1.20 (KASA, connection refused)" "restart the waiter server"
  lab_sims_stop

  readdress_client 192.168.9.50/24
  WANT=(sweep/counts/no-answer eq 253 sweep/alive eq '[]' sweep/neighbours/resolved eq 0)
  doctor "$b" "empty /24" 1 nothing-alive "192.168.9.50" "same staff network"
  # No longer than the program's own search of the same network, give or take the local reads.
  local find_ms doctor_ms search_ms
  doctor_ms=$(json_get "$LAST_JSON" elapsedMs)
  search_ms=$(json_get "$LAST_JSON" searchMs)
  find_ms=$(json_get "$(lab_ekdiag "$b" client find --ip none --name "")" elapsedMs)
  echo "$b empty /24: doctor $doctor_ms ms (its search $search_ms ms), find $find_ms ms"
  # The doctor's search is the program's (within a busy machine's noise); the local reads after it
  # (interfaces, files, the neighbour table) add under 0.1 s on Linux and 0.3-0.8 s under Wine.
  [ "$search_ms" -le $((find_ms + 1000)) ] && [ $((doctor_ms - search_ms)) -le 1500 ] ||
    lab_fail "$b doctor took $doctor_ms ms (its search $search_ms ms), the program's search $find_ms ms"

  readdress_client 100.64.1.5/24 169.254.7.7/16
  WANT=('thisPC/addresses/?ip!=127.0.0.1' like
    '[{"ip":"100.64.1.5","skipped":"carrier-grade NAT"},{"ip":"169.254.7.7","skipped":"link-local (no DHCP answer)"}]'
    thisPC/targets eq 0)
  doctor "$b" "no private address" 1 no-private-address "100.64.1.5" "carrier-grade NAT" "cable"
  # --pause (for a console window that should stay open) waits for Enter, then ends as usual.
  local paused=0
  printf '\n' | lab_tool "$b" client ekdiag doctor --pause --lang en >/dev/null 2>"$LAB_DIR/pause.err" || paused=$?
  [ "$paused" -eq 1 ] && grep -q "Press Enter" "$LAB_DIR/pause.err" ||
    lab_fail "$b doctor --pause exited $paused: $(cat "$LAB_DIR/pause.err")"
  # The default report is Turkish, saved for old Notepad (byte-order mark, CR LF) and opening with
  # its date; the previous one is kept beside it.
  lab_tool "$b" client ekdiag doctor >"$LAB_DIR/turkish.out" 2>&1 || true
  local saved=$DATA/tanilama.txt
  head -c 3 "$saved" | cmp -s - <(printf '\xef\xbb\xbf') && grep -q $'\r$' "$saved" &&
    grep -q "^  Tarih " "$saved" && grep -q "SONUÇ: no-private-address" "$saved" &&
    [ -f "$DATA/tanilama-önceki.txt" ] && [ -f "$DATA/tanilama.json" ] &&
    grep -q "Ana kasa aranıyor" "$LAB_DIR/turkish.out" ||
    lab_fail "$b Turkish report: $(cat "$LAB_DIR/turkish.out")"
  readdress_client 192.168.1.50/24
}

for build in $(lab_builds); do scenarios "$build"; done
echo "doctor: all scenarios passed"
