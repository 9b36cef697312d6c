#!/usr/bin/env bash
# Package scenarios: scripts/package signs with a throwaway certificate made here; the artifacts'
# signatures, checksums, contents and resources; then, in one Wine prefix in the lab, the installer:
# a silent install, the installed program finding the lab's register, an update over the running
# program, a silent uninstall keeping the user's data, an install over a program that will not close,
# the installer's pages clicked through with the defaults, and an uninstall that removes the settings
# too. Last, a package without a certificate.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"
[ -x "$EK_NATIVE_BIN/register-sim" ] || lab_fail "register-sim not built in $EK_NATIVE_BIN"
command -v xdotool >/dev/null || lab_fail "xdotool is missing (scripts/install-deps)"
[ -f "$EK_WINDOWS_BUILD/tests/package/stuck_program.exe" ] || lab_fail "stuck_program.exe not built in $EK_WINDOWS_BUILD"
PE_READER=(/usr/bin/python3 "$EK_SOURCE_DIR/tests/package/read_resources.py")

lab_init
# Wine links the prefix's Desktop to $HOME/Desktop and writes menu entries under $HOME: a home of
# the run's own keeps the shortcuts inside the prefix, and winemenubuilder stays off.
export HOME=$LAB_DIR/home
mkdir -p "$HOME"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# --- the package, signed with a certificate made for this run only ---
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=VELMOR Test Code Signing" \
  -addext extendedKeyUsage=codeSigning -keyout "$LAB_DIR/key.pem" -out "$LAB_DIR/cert.pem" 2>/dev/null
password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
openssl pkcs12 -export -inkey "$LAB_DIR/key.pem" -in "$LAB_DIR/cert.pem" -out "$LAB_DIR/cert.p12" \
  -passout fd:3 3<<<"$password"
dist=$LAB_DIR/dist
EK_DIST_DIR=$dist EK_SIGN_PKCS12=$LAB_DIR/cert.p12 EK_SIGN_PASSWORD=$password \
  "$EK_SOURCE_DIR/scripts/package" >"$LAB_DIR/package.log" 2>&1 || lab_fail "scripts/package failed: $(cat "$LAB_DIR/package.log")"
! grep -qF "$password" "$LAB_DIR/package.log" || lab_fail "the certificate's password appears in the output"
! grep -q unsigned "$LAB_DIR/package.log" || lab_fail "a signed package says it is unsigned"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$EK_WINDOWS_BUILD/CMakeCache.txt")
installer=$dist/EkKullanici-Kurulum-$version.exe
zip=$dist/EkKullanici-$version.zip
[ -f "$installer" ] && [ -f "$zip" ] || lab_fail "dist lacks the installer or the zip: $(ls "$dist")"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || lab_fail "SHA256SUMS does not match"
[ "$(awk '{print $2}' "$dist/SHA256SUMS" | sort | tr '\n' ' ')" = "$(basename "$zip") $(basename "$installer") " ] ||
  lab_fail "SHA256SUMS does not list exactly the installer and the zip: $(cat "$dist/SHA256SUMS")"
echo "package and checksums: ok ($(stat -c %s "$installer") byte installer)"

unzip -q "$zip" -d "$LAB_DIR/unzipped"
shipped=$LAB_DIR/unzipped/EkKullanici-$version
[ "$(ls "$shipped" | tr '\n' ' ')" = "BENIOKU.txt EkKullanici.exe ekdiag.exe " ] ||
  lab_fail "unexpected zip contents: $(ls -R "$LAB_DIR/unzipped")"

# verify_signed FILE...: osslsigncode finds a valid signature by our certificate on each.
verify_signed() {
  local file
  for file in "$@"; do
    osslsigncode verify -CAfile "$LAB_DIR/cert.pem" -in "$file" >"$LAB_DIR/verify.log" 2>&1 ||
      lab_fail "no valid signature on $(basename "$file"): $(tail -5 "$LAB_DIR/verify.log")"
    grep -q "VELMOR Test Code Signing" "$LAB_DIR/verify.log" || lab_fail "$(basename "$file") is signed by someone else"
  done
  echo "signed: $(for f in "$@"; do basename "$f"; done | tr '\n' ' ')"
}
verify_signed "$installer" "$shipped/EkKullanici.exe" "$shipped/ekdiag.exe"

# The shipped programs: version information, manifest and icon read back, no debug information
# inside, and a link to the debug file kept beside them.
for exe in EkKullanici ekdiag; do
  [ -s "$dist/debug/$exe.exe.debug" ] || lab_fail "no debug file for $exe.exe"
  out=$("${PE_READER[@]}" "$shipped/$exe.exe") || lab_fail "cannot read the resources of $exe.exe"
  expect_json "$exe.exe: version information" "$out" strings/FileVersion is "$version" \
    strings/ProductVersion is "$version" fileVersion eq "[${version//./,},0]" strings/CompanyName is VELMOR \
    strings/ProductName is "VELMOR Ek Kullanıcı" strings/OriginalFilename is "$exe.exe" \
    strings/LegalCopyright has "© " strings/FileDescription starts "VELMOR Ek Kullanıcı"
  expect_json "$exe.exe: manifest" "$out" manifest has 'level="asInvoker"' manifest has Microsoft.Windows.Common-Controls \
    manifest has 'version="6.0.0.0"' manifest has '<dpiAware' manifest has '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' \
    manifest has '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'
  [ "$(json_get "$out" manifest | grep -o '<supportedOS' | wc -l)" -eq 4 ] || lab_fail "$exe.exe: not 4 supportedOS in the manifest"
  expect_json "$exe.exe: icon and debug information" "$out" iconSizes eq '[16,24,32,48,256]' \
    debugLink is "$exe.exe.debug" debugSections eq '[]'
done
expect_json "EkKullanici.exe: description" "$("${PE_READER[@]}" "$shipped/EkKullanici.exe")" \
  strings/FileDescription is "VELMOR Ek Kullanıcı"

# --- the lab: a waiter PC and a register ---
lab_host pc 192.168.1.50/24
lab_host reg 192.168.1.10/24
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA
gui_init pc
folders=$(lab_wine pc cmd /c 'echo %APPDATA%&echo %USERPROFILE%' | tr -d '\r')
APPDATA_WIN=$(sed -n 1p <<<"$folders")
PROFILE_WIN=$(sed -n 2p <<<"$folders")
INSTALL_WIN="$GUI_LOCALAPPDATA\\Programs\\VELMOR\\EkKullanici"
INSTALL=$(gui_unix_path "$INSTALL_WIN")
START_MENU_LINK=$(gui_unix_path "$APPDATA_WIN\\Microsoft\\Windows\\Start Menu\\Programs")/"VELMOR Ek Kullanıcı.lnk"
DESKTOP_LINK=$(gui_unix_path "$PROFILE_WIN\\Desktop")/"VELMOR Ek Kullanıcı.lnk"
DOCTOR_LINK=$(dirname "$START_MENU_LINK")/"VELMOR Ağ Tanılama.lnk"
APPS_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMOR.EkKullanici'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
CONNECTED="${T_CONNECTED}192.168.1.10"

# reg_values KEY: the key's values as JSON {name: data} ({} when the key is missing). Exported to a
# .reg file (UTF-16), since reg query's console output loses letters outside the console code page.
reg_values() {
  local file="$LAB_DIR/export.reg"
  rm -f "$file"
  # Wine's drive Z: is the machine's root.
  lab_wine pc reg export "$1" "Z:${file//\//\\}" /y >/dev/null 2>&1 || true
  "$EK_PYTHON" - "$file" <<'PY'
import json, os, re, sys
values = {}
if os.path.exists(sys.argv[1]):
    text = open(sys.argv[1], 'rb').read().decode('utf-16')
    for line in text.splitlines():
        m = re.match(r'^"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))$', line)
        if m:
            unescape = lambda t: re.sub(r'\\(.)', r'\1', t)
            values[unescape(m.group(1))] = int(m.group(3), 16) if m.group(3) else unescape(m.group(2))
print(json.dumps(values, ensure_ascii=False))
PY
}

# run_installer LABEL ARGS...: the installer, waited for; the seconds it took in LAST_SECONDS.
run_installer() {
  local label=$1 started; shift
  started=$(date +%s%3N)
  lab_wine pc "$installer" "$@" >>"$LAB_DIR/installer.log" 2>&1 || lab_fail "$label: the installer failed"
  local elapsed=$(($(date +%s%3N) - started))
  LAST_SECONDS=$((elapsed / 1000)).$(printf '%03d' $((elapsed % 1000)))
  echo "$label: installer ended after ${LAST_SECONDS} s"
}

# run_uninstaller LABEL ARGS...: the installed uninstaller; it hands over to a copy of itself in the
# temporary folder and returns, so the end is awaited by the Apps entry going away.
run_uninstaller() {
  local label=$1; shift
  lab_wine pc "$INSTALL_WIN\\Kaldir.exe" "$@" >>"$LAB_DIR/installer.log" 2>&1 || lab_fail "$label: the uninstaller failed"
  local deadline=$((SECONDS + 60))
  while [ -e "$INSTALL" ] || [ "$(reg_values "$APPS_KEY")" != "{}" ]; do
    [ "$SECONDS" -lt "$deadline" ] || lab_fail "$label: not uninstalled within 60 s: $(ls "$INSTALL" 2>&1) $(reg_values "$APPS_KEY")"
    sleep 0.5
  done
}

# expect_installed LABEL DESKTOP(0|1): files, shortcuts, the Run value and every field of the Apps entry.
expect_installed() {
  local label=$1 desktop=$2 file
  for file in EkKullanici.exe ekdiag.exe BENIOKU.txt Kaldir.exe; do
    [ -f "$INSTALL/$file" ] || lab_fail "$label: $file is not installed in $INSTALL"
  done
  cmp -s "$INSTALL/EkKullanici.exe" "$shipped/EkKullanici.exe" || lab_fail "$label: the installed EkKullanici.exe is not the shipped one"
  cmp -s "$INSTALL/BENIOKU.txt" "$shipped/BENIOKU.txt" || lab_fail "$label: BENIOKU.txt is not the shipped one"
  [ -f "$START_MENU_LINK" ] || lab_fail "$label: no Start-menu shortcut at $START_MENU_LINK"
  [ -f "$DOCTOR_LINK" ] || lab_fail "$label: no diagnosis shortcut at $DOCTOR_LINK"
  grep -aq 'd.o.c.t.o.r. .-.-.p.a.u.s.e' "$DOCTOR_LINK" ||
    lab_fail "$label: the diagnosis shortcut does not run 'doctor --pause'"
  if [ "$desktop" = 1 ]; then
    [ -f "$DESKTOP_LINK" ] || lab_fail "$label: no desktop shortcut at $DESKTOP_LINK"
  else
    [ ! -e "$DESKTOP_LINK" ] || lab_fail "$label: a desktop shortcut though it was turned off"
  fi
  expect_json "$label: start at logon" "$(reg_values "$RUN_KEY")" VELMOR.EkKullanici is "\"$INSTALL_WIN\\EkKullanici.exe\""
  local exe="$INSTALL_WIN\\EkKullanici.exe" uninstaller="\"$INSTALL_WIN\\Kaldir.exe\""
  expect_json "$label: Apps entry" "$(reg_values "$APPS_KEY")" DisplayName is "VELMOR Ek Kullanıcı" \
    DisplayVersion is "$version" Publisher is VELMOR DisplayIcon is "$exe,0" InstallLocation is "$INSTALL_WIN" \
    UninstallString is "$uninstaller" QuietUninstallString is "$uninstaller /S" EstimatedSize gt 300 \
    EstimatedSize lt 10000 NoModify eq 1 NoRepair eq 1
}

# expect_removed LABEL: program files, shortcuts, the Run value and the Apps entry are gone.
expect_removed() {
  local label=$1
  [ ! -e "$INSTALL" ] || lab_fail "$label: $INSTALL is still there: $(ls "$INSTALL")"
  [ ! -e "$START_MENU_LINK" ] && [ ! -e "$DESKTOP_LINK" ] && [ ! -e "$DOCTOR_LINK" ] ||
    lab_fail "$label: a shortcut is left"
  expect_json "$label: no Run value" "$(reg_values "$RUN_KEY")" "" lacks VELMOR.EkKullanici
  expect_json "$label: no Apps entry" "$(reg_values "$APPS_KEY")" "" eq '{}'
}

# start_installed: the installed program, started from its installed place, finds the lab's register.
start_installed() {
  lab_wine_spawn pc "$INSTALL_WIN\\EkKullanici.exe" >>"$LAB_DIR/app.log" 2>&1
  GUI_APP_PID=$LAB_LAST_PID
  drv_ok "installed program connects" wait-text "$GUI_STATUS" "$CONNECTED" 40000 >/dev/null
}

# --- a silent install, without the desktop shortcut ---
run_installer "silent install" /S /NODESKTOP
install_seconds=$LAST_SECONDS
expect_installed "silent install" 0
verify_signed "$INSTALL/Kaldir.exe"
start_installed
shot installed-program-connected
echo "installed program finds the register: ok"

# --- an update over the running program: it is closed, replaced and started again, options kept ---
echo "an older copy" >>"$INSTALL/BENIOKU.txt"
lab_wine pc reg add "$APPS_KEY" /v DisplayVersion /d 0.9.0 /f >/dev/null
old_pid=$GUI_APP_PID
run_installer "update over the running program" /S
update_seconds=$LAST_SECONDS
lab_await_exit 10 "$old_pid"
! kill -0 "$old_pid" 2>/dev/null || lab_fail "the program that ran before the update is still running"
expect_installed "update" 0
drv_ok "the program runs again" wait-text "$GUI_STATUS" "$CONNECTED" 40000 >/dev/null
shot updated-program-connected
echo "update over the running program: ok"

# --- a silent uninstall closes the program and keeps the user's data ---
[ -f "$GUI_DATA/AnaKasa.json" ] || lab_fail "the program wrote no pairing record in $GUI_DATA"
run_uninstaller "silent uninstall" /S
drv_ok "uninstall closed the program" wait-window "$GUI_MAIN" 10000 absent >/dev/null
expect_removed "silent uninstall"
[ -f "$GUI_DATA/AnaKasa.json" ] && [ -f "$GUI_DATA/baglanti.log" ] || lab_fail "uninstalling removed the user's data"
expect_json "options forgotten" "$(reg_values 'HKCU\Software\VELMOR\EkKullanici')" "" eq '{}'
echo "silent uninstall keeps the data: ok"

# --- a program that will not close: the installer gives up (exit status 2) and installs nothing ---
lab_wine_spawn pc "$EK_WINDOWS_BUILD/tests/package/stuck_program.exe" >>"$LAB_DIR/app.log" 2>&1
stuck_pid=$LAB_LAST_PID
drv_ok "a program that will not close" wait-window "$GUI_MAIN" 20000 visible >/dev/null
status=0
lab_wine pc "$installer" /S >>"$LAB_DIR/installer.log" 2>&1 || status=$?
[ "$status" = 2 ] || lab_fail "installing over a program that will not close: exit status $status, not 2"
[ ! -e "$INSTALL" ] && [ "$(reg_values "$APPS_KEY")" = "{}" ] || lab_fail "installed over a program that would not close"
kill "$stuck_pid"
drv_ok "the stuck program ended" wait-window "$GUI_MAIN" 10000 absent >/dev/null
echo "installer gives up on a program that will not close: ok"

# --- the installer's pages, clicked through with Enter: the defaults ---
lab_wine_spawn pc "$installer" >>"$LAB_DIR/installer.log" 2>&1
installer_pid=$LAB_LAST_PID
# page NAME EXPECTED_TEXT: waits for the installer's page showing a text, takes its picture, presses Enter.
page() {
  local deadline=$((SECONDS + 30))
  until drv texts '#32770' 2>/dev/null | grep -qF "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || lab_fail "installer page $1 did not show \"$2\": $(drv texts '#32770')"
    sleep 0.3
  done
  shot "installer-$1"
  lab_exec pc xdotool key Return
}
# The texts of the installer's own window: its buttons and the headers of the inner pages. The
# driver writes JSON with '&', '<' and '>' escaped, so the welcome page is known by its next button's
# "leri " (of "İ&leri >").
page welcome "leri "
page components "Bileşen seçimi"
page finish "Bitir"
lab_await_exit 30 "$installer_pid"
expect_installed "installed with the defaults" 1
# The finish page's "start now" box is ticked by default.
drv_ok "started from the finish page" wait-text "$GUI_STATUS" "$CONNECTED" 40000 >/dev/null
shot installed-from-pages-running
echo "installer pages: ok"

# --- uninstall with the remove-settings switch: the data folder goes too ---
run_uninstaller "uninstall removing the settings" /S /REMOVESETTINGS
expect_removed "uninstall removing the settings"
[ ! -e "$GUI_DATA" ] || lab_fail "the data folder is still there: $(ls "$GUI_DATA")"
echo "uninstall with /REMOVESETTINGS: ok"

# --- without a certificate: unsigned, and said so in one line ---
EK_DIST_DIR=$LAB_DIR/dist-plain "$EK_SOURCE_DIR/scripts/package" >"$LAB_DIR/package-unsigned.log" 2>&1 ||
  lab_fail "scripts/package without a certificate failed: $(cat "$LAB_DIR/package-unsigned.log")"
[ "$(grep -c unsigned "$LAB_DIR/package-unsigned.log")" = 1 ] || lab_fail "no single 'unsigned' line: $(cat "$LAB_DIR/package-unsigned.log")"
! osslsigncode verify -in "$LAB_DIR/dist-plain/$(basename "$installer")" >/dev/null 2>&1 ||
  lab_fail "the installer is signed without a certificate"
echo "unsigned package: ok"
echo "package: all scenarios passed (install ${install_seconds} s, update ${update_seconds} s under Wine)"
