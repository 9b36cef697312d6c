#!/usr/bin/env bash
# Lab test of `ekdiag doctor`, Linux build and Windows build under Wine: the evidence each kind of host
# gives on a real network (a register, a printer that refuses, a firewalled register, a NAS page, a
# UDP offer, a wrong typed address, an empty /24, no private address) reaches the findings, and the
# saved Turkish report (tanilama.txt) names the addresses and the steps, with no English word of ours.
# The decisions themselves are table tests (diagnosis_test.cpp). One lab serves every scenario: the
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

readdress_client() {
  lab_exec client ip addr flush dev eth0
  local address
  for address in "$@"; do lab_exec client ip addr add "$address" brd + dev eth0; done
}

scenarios() {
  local b=$1 json=$LAB_DIR/doctor.json data
  use_build "$b"
  data=$(data_folder "$b")

  local status=0
  lab_tool "$b" client ekdiag doctor --bogus >/dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || lab_fail "$b doctor with an unknown option exited $status, expected 2"

  set_record "$b" KASA 192.168.1.20
  printf '%s\n' "2026-01-05 09:00:00 Connected 192.168.1.20 $T_MSG_REMEMBERED_ADDRESS" \
    "2026-01-05 11:40:26 Not connected $T_MSG_NONE_FOUND" >"$data/baglanti.log"
  lab_sim_start reg20 "$LAB_DIR/good.$b.log" --name KASA
  doctor_check "$b" "register good" 0 "$json" -- verdict/code is connected-by-record remembered/class is register \
    sweep/ran eq false record/logTail/-1 ends "Not connected $T_MSG_NONE_FOUND" verdict/text has "nothing to do" \
    --text "192.168.1.20" "yapılacak bir şey yok" "\"$T_MSG_REMEMBERED_ADDRESS\"" "11:40:26 Not connected"
  rm -f "$data/baglanti.log"
  # A wrong typed address is judged as "IP İLE BAĞLAN" checks it, whatever the search finds after it,
  # and the program's message is the button's own.
  doctor_check "$b" "wrong typed address" 1 "$json" --ip 192.168.1.21 -- typedIp is 192.168.1.21 \
    remembered/ip is 192.168.1.21 remembered/class is no-answer message is "$T_MSG_MANUAL_FAILED" \
    verdict/findings/*/code eq '["typed-no-answer","register-elsewhere"]' \
    'verdict/findings/[code=register-elsewhere]/hosts' eq '["192.168.1.20 (KASA)"]' verdict/text has mistyped \
    --text "Yazılan adreste (192.168.1.21) hiçbir makine cevap vermedi" "192.168.1.20 (KASA)" "\"$T_MSG_MANUAL_FAILED\""
  lab_sims_stop

  set_record "$b" KASA 192.168.1.99
  lab_sim_start reg30 "$LAB_DIR/moved.$b.log" --name KASA
  doctor_check "$b" "register moved" 0 "$json" -- verdict/code is found-by-name remembered/class is no-answer \
    nameLookup/answers like '[{"ip":"192.168.1.30","class":"register"}]' verdict/text has "fixed address" \
    --text "192.168.1.30" "DHCP rezervasyonu"
  lab_sims_stop

  set_record "$b"
  lab_sim_start reg20 "$LAB_DIR/two-a.$b.log" --name KASA
  lab_sim_start reg3 "$LAB_DIR/two-b.$b.log" --name KASA2
  # Every host on the wire is alive, listed in address order (.3 before .20, unlike text order).
  doctor_check "$b" "two registers" 1 "$json" -- verdict/code is several-registers \
    'sweep/alive/[ip=192.168.1.3]/class' is register 'sweep/alive/[ip=192.168.1.20]/class' is register \
    sweep/counts/register eq 2 sweep/alive/*/ip eq '["192.168.1.20","192.168.1.3","192.168.1.30","192.168.1.40","192.168.1.60"]' \
    --text "192.168.1.3 (KASA2)" "192.168.1.20 (KASA)"
  lab_sims_stop

  # After a DHCP change: the remembered address now belongs to a printer that refuses 8787, the
  # register is firewalled at .60, and a NAS answers 8787 with its own page. A damaged AnaKasa.json:
  # the address comes from the older AnaKasa.txt, as in the program.
  set_record "$b"
  printf '{"machineName": "KASA", "ip": ' >"$data/AnaKasa.json"
  printf '192.168.1.20\r\nKASA\r\n' >"$data/AnaKasa.txt"
  lab_sim_start fw60 "$LAB_DIR/fw.$b.log" --name KASA --no-udp
  lab_sim_start web40 "$LAB_DIR/web.$b.log" --status 404 --no-udp
  doctor_check "$b" "old address now a printer" 1 "$json" -- verdict/code is closed-and-filtered \
    verdict/hosts eq '["192.168.1.60"]' \
    verdict/findings/*/code eq '["closed-and-filtered","wrong-server","remembered-other-device"]' \
    'verdict/findings/[code=wrong-server]/hosts' eq '["192.168.1.40"]' \
    record/json/state starts damaged record/txt/state is ok record/loaded eq '{"machineName":"KASA","ip":"192.168.1.20"}' \
    remembered/class is refused 'sweep/alive/[ip=192.168.1.60]/class' is no-answer \
    'sweep/alive/[ip=192.168.1.40]/class' is wrong-page sweep/counts/refused ge 3 sweep/neighbours/resolved ge 5 \
    verdict/text has "allow inbound TCP 8787" verdict/text has "another program holds port 8787" \
    verdict/text has "may now belong to another device" \
    --text "192.168.1.60 ağda ama TCP 8787 sessiz" "http://127.0.0.1:8787/pc" "HTTP durum kodu 404" \
    "bozuk veya boş (kullanılmıyor)" "Kayıtlı adreste (192.168.1.20) bir makine var"
  lab_sims_stop

  set_record "$b"
  lab_sim_start reg20 "$LAB_DIR/offer.$b.log" --name KASA --no-http
  doctor_check "$b" "offer page fails" 1 "$json" -- verdict/code is offer-page-fails \
    offers eq '[{"name":"KASA","ip":"192.168.1.20","ok":false,"reason":"connection refused"}]' \
    'sweep/alive/[ip=192.168.1.20]/class' is refused verdict/text has "192.168.1.20 (KASA, connection refused)" \
    --text "192.168.1.20 (KASA, bağlantı reddedildi)" "Garson sunucusu çalışmıyor. Garson sunucusunu başlatın"
  lab_sims_stop

  readdress_client 192.168.9.50/24
  doctor_check "$b" "empty /24" 1 "$json" -- verdict/code is nothing-alive sweep/counts/no-answer eq 253 \
    sweep/alive eq '[]' sweep/neighbours/resolved eq 0 --text "192.168.9.50" "aynı personel ağına"
  # No longer than the program's own search of the same network, give or take the local reads.
  local find_ms doctor_ms search_ms
  doctor_ms=$(json_get "$(cat "$json")" elapsedMs)
  search_ms=$(json_get "$(cat "$json")" searchMs)
  find_ms=$(json_get "$(lab_ekdiag "$b" client find --ip none --name "")" elapsedMs)
  echo "$b empty /24: doctor $doctor_ms ms (its search $search_ms ms), find $find_ms ms"
  # The doctor's search is the program's (within a busy machine's noise); the local reads after it
  # (interfaces, files, the neighbour table) add under 0.1 s on Linux and 0.3-0.8 s under Wine.
  [ "$search_ms" -le $((find_ms + 1000)) ] && [ $((doctor_ms - search_ms)) -le 1500 ] ||
    lab_fail "$b doctor took $doctor_ms ms (its search $search_ms ms), the program's search $find_ms ms"

  readdress_client 100.64.1.5/24 169.254.7.7/16
  doctor_check "$b" "no private address" 1 "$json" -- verdict/code is no-private-address \
    'thisPC/addresses/?ip!=127.0.0.1' like \
    '[{"ip":"100.64.1.5","skipped":"carrier-grade NAT"},{"ip":"169.254.7.7","skipped":"link-local (no DHCP answer)"}]' \
    thisPC/targets eq 0 --text "100.64.1.5" "operatör NAT adresi" "kabloyu"
  # --pause (for a console window that should stay open) waits for Enter, then ends as usual; --lang en
  # gives support the English report.
  local paused=0
  printf '\n' | lab_tool "$b" client ekdiag doctor --pause --lang en >"$LAB_DIR/english.out" 2>"$LAB_DIR/pause.err" || paused=$?
  [ "$paused" -eq 1 ] && grep -q "Press Enter" "$LAB_DIR/pause.err" && grep -q "VERDICT: no-private-address" "$LAB_DIR/english.out" ||
    lab_fail "$b doctor --pause --lang en exited $paused: $(cat "$LAB_DIR/pause.err" "$LAB_DIR/english.out")"
  # The default report is Turkish, saved for old Notepad (byte-order mark, CR LF) and opening with
  # its date; the previous one is kept beside it.
  lab_tool "$b" client ekdiag doctor >"$LAB_DIR/turkish.out" 2>&1 || true
  local saved=$data/tanilama.txt
  head -c 3 "$saved" | cmp -s - <(printf '\xef\xbb\xbf') && grep -q $'\r$' "$saved" &&
    grep -q "^  Tarih " "$saved" && grep -q "SONUÇ: no-private-address" "$saved" &&
    [ -f "$data/tanilama-önceki.txt" ] && [ -f "$data/tanilama.json" ] &&
    grep -q "Ana kasa aranıyor" "$LAB_DIR/turkish.out" ||
    lab_fail "$b Turkish report: $(cat "$LAB_DIR/turkish.out")"
  doctor_turkish_only "$b Turkish console" "$LAB_DIR/turkish.out"
  readdress_client 192.168.1.50/24
}

for build in $(lab_builds); do scenarios "$build"; done
echo "doctor: all scenarios passed"
