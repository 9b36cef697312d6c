#!/usr/bin/env bash
# GUI scenario of the keyboard in the main window: where the focus starts, Tab and Shift+Tab through
# the buttons and the address field, and Enter in the address field doing what "IP İLE BAĞLAN" does
# (a warning for a bad address, a connection for a register's).
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"

gui_lab reg 192.168.1.20/24
VK_TAB=0x09
VK_RETURN=0x0D

# expect_focus LABEL ID: the control with this id has the main window's keyboard focus.
expect_focus() {
  local out
  out=$(drv_ok "$1" focus)
  expect_json "$1" "$out" id eq "$2" child eq true
}

gui_app_shown
drv_ok "main window in front" foreground "$GUI_MAIN" >/dev/null
expect_focus "focus starts in the address field" "$GUI_ADDRESS_FIELD"

# Tab: the address field, its button, then the first row's two buttons, and round again.
for id in "$GUI_MANUAL_BUTTON" "$GUI_CONNECT_BUTTON" "$GUI_OPEN_APP_BUTTON" "$GUI_ADDRESS_FIELD"; do
  drv_ok "Tab" key "$VK_TAB" >/dev/null
  expect_focus "Tab to $id" "$id"
done
for id in "$GUI_OPEN_APP_BUTTON" "$GUI_CONNECT_BUTTON" "$GUI_MANUAL_BUTTON" "$GUI_ADDRESS_FIELD"; do
  drv_ok "Shift+Tab" key "$VK_TAB" shift >/dev/null
  expect_focus "Shift+Tab to $id" "$id"
done

# Enter in the address field: a bad address is warned about as the button warns.
gui_wait_search_end
drv_ok "type a bad address" type "$GUI_ADDRESS_FIELD" "kasa" >/dev/null
drv_ok "Enter" key "$VK_RETURN" >/dev/null
out=$(drv_ok "warning for Enter" message-box 5000)
expect_json "Enter warns of a bad address" "$out" text is "$T_WARN_BAD_ADDRESS"
drv_ok "main window in front again" foreground "$GUI_MAIN" >/dev/null
expect_focus "focus back in the address field" "$GUI_ADDRESS_FIELD"

# Enter with a register's address connects, as "IP İLE BAĞLAN" does. The register comes up just
# after a search has ended, so that the next one, 15 s later, neither drops the press nor finds the
# register first.
drv_ok "a search" wait-text "$GUI_STATUS" "$T_STATUS_SEARCHING" 20000 >/dev/null
drv_ok "its end" wait-not-text "$GUI_STATUS" "$T_STATUS_SEARCHING" 20000 >/dev/null
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA
drv_ok "type the register's address" type "$GUI_ADDRESS_FIELD" 192.168.1.20 >/dev/null
drv_ok "Enter" key "$VK_RETURN" >/dev/null
gui_await_texts "Enter connects" "$T_STATUS_CONNECTED_PREFIX"192.168.1.20 "$T_DETAIL_APP_OPENED" 10000
grep -q "Connected 192.168.1.20 $T_MSG_MANUAL_CONFIRMED" "$GUI_DATA/baglanti.log" ||
  lab_fail "no typed connection in the log: $(cat "$GUI_DATA/baglanti.log")"
shot connected-by-enter

gui_app_close
