#!/usr/bin/env bash
# GUI scenarios of the main window with no waiter server on the network: the first texts and the
# placement, the warnings, a typed address where nothing answers, the single-instance guard, closing.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/gui/gui_lab"

lab_init
lab_host pc 192.168.1.50/24
# A computer on the network that runs no waiter server.
lab_host other 192.168.1.20/24
gui_init pc

NOT_FOUND="ANA KASA BULUNAMADI: 8787/pc erişilemiyor. Ana kasanın Garson sunucusu açık olmalı"
NO_PAGE="Bu IP adresinde VELMOR Garson /pc sayfası bulunamadı"
FIREWALL="Ana kasada Garson sunucusunun açık ve Windows güvenlik duvarında TCP 8787'ye izin verilmiş olması gerekiyor."

# --- the window as it opens: read the moment it is shown, before the first search changes it ---
gui_app_start_watched
out=$GUI_FIRST_TEXTS
shot startup
# (class, text, x, y, width, height, id) of each control, in creation order.
layout="[
  ('static', 'VELMOR  |  EK KULLANICI', 30, 26, 590, 42, 0),
  ('static', 'ANA KASA BAĞLANTISI', 30, 98, 580, 26, 0),
  ('static', 'PROGRAM BAŞLATILIYOR...', 30, 125, 580, 32, 0),
  ('static', 'Ana kasa otomatik aranacak.', 30, 164, 580, 43, 0),
  ('button', 'ANA KASAYA BAĞLAN / YENİDEN ARA', 30, 228, 314, 48, 101),
  ('button', 'UYGULAMAYI AÇ', 360, 228, 240, 48, 102),
  ('static', 'Ana kasa IP (yalnız otomatik bulunamazsa)', 30, 292, 570, 24, 0),
  ('edit', '', 30, 320, 300, 36, 104),
  ('button', 'IP İLE BAĞLAN', 347, 318, 250, 40, 103),
  ('static', 'Masa, sipariş ve ödeme yetkileri ANA KASA üzerinden yönetilir.', 30, 370, 585, 40, 0)]"
check "title and placement on a ${GUI_SCREEN_WIDTH}x$GUI_SCREEN_HEIGHT screen" "$out" \
  "r['title']=='VELMOR EK KULLANICI' and r['rect']=={'x':315,'y':272,'width':650,'height':470}"
check "controls, their first texts and positions" "$out" \
  "[(c['class'].lower(), c['text'], c['rect']['x'], c['rect']['y'], c['rect']['width'], c['rect']['height'], c['id'])
    for c in r['controls']] == $layout and all(c['visible'] for c in r['controls'])"
# The address field scrolls horizontally instead of wrapping (ES_AUTOHSCROLL).
check "address field style" "$out" "r['controls'][7]['style'] & 0x80 == 0x80"

# --- "UYGULAMAYI AÇ" before any connection: a warning, and no Edge ---
drv_ok "open before connecting" click "$GUI_BUTTON_OPEN" >/dev/null
out=$(drv_ok "open before connecting" message-box 5000 --keep)
shot warning-open-before-connecting
check "open before connecting warns" "$out" \
  "r['caption']=='VELMOR EK KULLANICI' and r['text']=='Önce ANA KASAYA BAĞLAN butonunu kullanın.'
   and len(r['buttons'])==1 and r['owner']==v[0]" "$GUI_MAIN"
drv_ok "close the warning" message-box 2000 >/dev/null
[ ! -e "$GUI_EDGE_LOG" ] || lab_fail "open before connecting started Edge: $(cat "$GUI_EDGE_LOG")"

# --- the first search finds nothing ---
gui_wait_search_end
out=$(drv_ok "after the first search" texts)
shot search-not-found
check "search without a register" "$out" \
  "r['controls'][2]['text']=='BAĞLANTI KOPTU / ANA KASA BULUNAMADI' and r['controls'][3]['text']==v[0]" \
  "$NOT_FOUND"

# --- a typed address where no waiter server answers ---
drv_ok "type an address" type "$GUI_EDIT" 192.168.1.99 >/dev/null
drv_ok "connect by address" click "$GUI_BUTTON_CONNECT" >/dev/null
out=$(drv_ok "typed address without a server" message-box 10000 --keep)
shot warning-no-waiter-page
check "typed address without a server warns" "$out" \
  "r['text']==v[0]+'\n\n'+v[1] and r['owner']==v[2]" "$NO_PAGE" "$FIREWALL" "$GUI_MAIN"
drv_ok "close the warning" message-box 2000 >/dev/null
out=$(drv_ok "after the failed typed address" texts)
check "typed address without a server: texts" "$out" \
  "r['controls'][2]['text']=='BAĞLANTI KOPTU / ANA KASA BULUNAMADI' and r['controls'][3]['text']==v[0]" \
  "$NO_PAGE"

# --- an address that is not a private one is refused before anything is sent ---
drv_ok "type a public address" type "$GUI_EDIT" 8.8.8.8 >/dev/null
drv_ok "connect by address" click "$GUI_BUTTON_CONNECT" >/dev/null
out=$(drv_ok "public address" message-box 5000)
check "public address warns" "$out" "r['text']=='Geçerli bir yerel ağ IP adresi girin. Örnek: 192.168.1.102'"

# The log holds both outcomes; nothing was remembered and no Edge was started.
log=$GUI_DATA/baglanti.log
[ -f "$log" ] || lab_fail "no connection log in $GUI_DATA"
grep -Eq "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Not connected $NOT_FOUND\$" "$log" ||
  lab_fail "no log line for the failed search: $(cat "$log")"
grep -Eq "^[0-9-]{10} [0-9:]{8} Not connected $NO_PAGE\$" "$log" ||
  lab_fail "no log line for the failed typed address: $(cat "$log")"
grep -q "Connected" "$log" && lab_fail "a connection was logged: $(cat "$log")"
[ ! -e "$GUI_DATA/AnaKasa.json" ] || lab_fail "a pairing record was written: $(cat "$GUI_DATA/AnaKasa.json")"
[ ! -e "$GUI_EDGE_LOG" ] || lab_fail "Edge was started: $(cat "$GUI_EDGE_LOG")"
echo "log and files: ok"

# --- a second start brings the first window back and ends ---
drv_ok "minimise" minimize "$GUI_MAIN" >/dev/null
status=0
lab_wine pc "$GUI_APP" 2>>"$LAB_DIR/app.log" || status=$?
[ "$status" -eq 0 ] || lab_fail "the second instance exited with $status"
out=$(drv_ok "after the second start" window "$GUI_MAIN")
shot second-instance
check "second instance restores the first" "$out" \
  "r['count']==1 and not r['iconic'] and r['visible'] and r['foreground'] and r['rect']['x']==315"
kill -0 "$GUI_APP_PID" 2>/dev/null || lab_fail "the first instance ended"

# --- closing the window ends the program with status 0 ---
drv_ok "close" close "$GUI_MAIN" >/dev/null
gui_app_wait_exit 30
[ "$GUI_APP_STATUS" -eq 0 ] || lab_fail "EkKullanici.exe exited with $GUI_APP_STATUS after closing"
echo "closing ends the program: ok"
echo "main window: all scenarios passed"
