#!/usr/bin/env bash
# Package scenarios: scripts/package signs with a throwaway certificate made here; the artifacts'
# signatures, checksums, contents and resources; a package built the default way (no certificate, no
# support address); then, in one Wine prefix in the lab, the installer: refused when run elevated, a
# silent install, the installed program finding the lab's register, an update over the running
# program, an open diagnosis console and a diagnosis that refuses to close (ended; one of the same
# name from another folder is not), three updates that fail while the program runs (a locked
# file, a program that will not close, a Start-menu shortcut that cannot be written: each leaves the
# program running, the first two change nothing), a silent uninstall that waits, keeps the user's
# data and leaves its own file in %TEMP% until the next install, the installer's pages clicked
# through with the defaults, an uninstall removing the settings whose copy in %TEMP% cannot start,
# an install pairing with the register (/KASA=) on a PC without Edge, and a removal that meets a held
# program file and a held Edge profile, then only the profile.
set -euo pipefail
source "$EK_SOURCE_DIR/tests/lib/gui.sh"
[ -x "$EK_NATIVE_BIN/register-sim" ] || lab_fail "register-sim not built in $EK_NATIVE_BIN"
command -v xdotool >/dev/null || lab_fail "xdotool is missing (scripts/install-deps)"
HELPERS=$EK_WINDOWS_BUILD/tests/package
for helper in stuck_program as_user hold_file; do
  [ -f "$HELPERS/$helper.exe" ] || lab_fail "$helper.exe not built in $HELPERS"
done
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
# A support address of the build's own becomes the Apps entry's links.
SUPPORT_URL=https://velmor.example/destek
EK_DIST_DIR=$dist EK_SIGN_PKCS12=$LAB_DIR/cert.p12 EK_SIGN_PASSWORD=$password EK_SUPPORT_URL=$SUPPORT_URL \
  "$EK_SOURCE_DIR/scripts/package" >"$LAB_DIR/package.log" 2>&1 || lab_fail "scripts/package failed: $(cat "$LAB_DIR/package.log")"
! grep -qF "$password" "$LAB_DIR/package.log" || lab_fail "the certificate's password appears in the output"
! grep -q unsigned "$LAB_DIR/package.log" || lab_fail "a signed package says it is unsigned"
# The default way: no certificate, no support address. Unsigned, and said so in one line.
EK_DIST_DIR=$LAB_DIR/dist-plain "$EK_SOURCE_DIR/scripts/package" >"$LAB_DIR/package-unsigned.log" 2>&1 ||
  lab_fail "scripts/package without a certificate failed: $(cat "$LAB_DIR/package-unsigned.log")"
[ "$(grep -c unsigned "$LAB_DIR/package-unsigned.log")" = 1 ] || lab_fail "no single 'unsigned' line: $(cat "$LAB_DIR/package-unsigned.log")"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$EK_WINDOWS_BUILD/CMakeCache.txt")
installer=$dist/EkKullanici-Kurulum-$version.exe
plain_installer=$LAB_DIR/dist-plain/$(basename "$installer")
! osslsigncode verify -in "$plain_installer" >/dev/null 2>&1 || lab_fail "the installer is signed without a certificate"
# A release package is never unsigned: without a certificate the command stops before building.
release_status=0
EK_DIST_DIR=$LAB_DIR/dist-release EK_SIGN_PKCS12= "$EK_SOURCE_DIR/scripts/package" --release \
  >"$LAB_DIR/package-release.log" 2>&1 || release_status=$?
[ "$release_status" = 2 ] && [ ! -e "$LAB_DIR/dist-release" ] ||
  lab_fail "scripts/package --release without a certificate: status $release_status, $(cat "$LAB_DIR/package-release.log")"
grep -q "Smart App Control" "$LAB_DIR/package-release.log" || lab_fail "the refusal does not say why"
echo "unsigned package: ok"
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
    strings/ProductName is "$INSTALLER_PRODUCT" strings/OriginalFilename is "$exe.exe" \
    strings/LegalCopyright has "© " strings/FileDescription starts "$INSTALLER_PRODUCT"
  expect_json "$exe.exe: manifest" "$out" manifest has 'level="asInvoker"' manifest has Microsoft.Windows.Common-Controls \
    manifest has 'version="6.0.0.0"' manifest has '<dpiAware' manifest has '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' \
    manifest has '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'
  [ "$(json_get "$out" manifest | grep -o '<supportedOS' | wc -l)" -eq 4 ] || lab_fail "$exe.exe: not 4 supportedOS in the manifest"
  expect_json "$exe.exe: icon and debug information" "$out" iconSizes eq '[16,24,32,48,256]' \
    debugLink is "$exe.exe.debug" debugSections eq '[]'
done
expect_json "EkKullanici.exe: description" "$("${PE_READER[@]}" "$shipped/EkKullanici.exe")" \
  strings/FileDescription is "$INSTALLER_PRODUCT"
# The diagnosis shortcut shows ekdiag.exe's icon, which must not be the program's.
[ "$("${PE_READER[@]}" "$shipped/EkKullanici.exe" | python3 -c 'import json,sys; print(json.load(sys.stdin)["iconDigest"])')" != \
  "$("${PE_READER[@]}" "$shipped/ekdiag.exe" | python3 -c 'import json,sys; print(json.load(sys.stdin)["iconDigest"])')" ] ||
  lab_fail "ekdiag.exe carries the program's icon"
# Notepad reads the guide right only with its byte-order mark and CR LF line ends.
python3 - "$shipped/BENIOKU.txt" <<'PY' || lab_fail "BENIOKU.txt is not UTF-8 with a byte-order mark and CR LF lines"
import sys
data = open(sys.argv[1], 'rb').read()
assert data.startswith(b'\xef\xbb\xbf') and data.count(b'\n') == data.count(b"\r\n") > 100
data.decode('utf-8')
PY

# --- the lab: a waiter PC and a register ---
lab_host pc 192.168.1.50/24
lab_host reg 192.168.1.10/24
lab_sim_start reg "$LAB_DIR/sim.log" --name KASA
gui_init pc
folders=$(lab_wine pc cmd /c 'echo %APPDATA%&echo %USERPROFILE%&echo %TEMP%' | tr -d '\r')
APPDATA_WIN=$(sed -n 1p <<<"$folders")
PROFILE_WIN=$(sed -n 2p <<<"$folders")
TEMP_LINUX=$(gui_unix_path "$(sed -n 3p <<<"$folders")")
INSTALL_WIN="$GUI_LOCALAPPDATA\\Programs\\VELMOR\\EkKullanici"
INSTALL=$(gui_unix_path "$INSTALL_WIN")
START_MENU_LINK=$(gui_unix_path "$APPDATA_WIN\\Microsoft\\Windows\\Start Menu\\Programs")/$INSTALLER_SHORTCUT_NAME
DESKTOP_LINK=$(gui_unix_path "$PROFILE_WIN\\Desktop")/$INSTALLER_SHORTCUT_NAME
DOCTOR_LINK=$(dirname "$START_MENU_LINK")/$INSTALLER_DOCTOR_SHORTCUT_NAME
README_LINK=$(dirname "$START_MENU_LINK")/$INSTALLER_README_SHORTCUT_NAME
APPS_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMOR.EkKullanici'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
# Task Manager's Startup tab keeps "turned off" here; Windows then skips the Run value at logon.
STARTUP_APPROVED_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run'
DATA_LINUX_LOG=$GUI_DATA/baglanti.log
INSTALL_NOTES=$GUI_DATA/kurulum.log
CONNECTED="${T_STATUS_CONNECTED_PREFIX}192.168.1.10"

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

# run_as_user LABEL EXPECTED_STATUS PROGRAM [ARGS...]: a Windows program started as a user's own
# programs start (as_user.exe: Wine alone would run it elevated), waited for; its exit status must be
# EXPECTED_STATUS. The seconds it took in LAST_SECONDS.
run_as_user() {
  local label=$1 expected=$2 started status=0; shift 2
  started=$(date +%s%3N)
  lab_wine pc "$HELPERS/as_user.exe" "$@" >>"$LAB_DIR/installer.log" 2>&1 || status=$?
  local elapsed=$(($(date +%s%3N) - started))
  LAST_SECONDS=$((elapsed / 1000)).$(printf '%03d' $((elapsed % 1000)))
  [ "$status" = "$expected" ] || lab_fail "$label: exit status $status, not $expected"
  echo "$label: ended with $status after ${LAST_SECONDS} s"
}

# run_installer LABEL EXPECTED_STATUS [SWITCHES...]
run_installer() { run_as_user "$1" "$2" "$installer" "${@:3}"; }

# run_uninstaller LABEL EXPECTED_STATUS [SWITCHES...]: the silent removal exactly as the Apps entry
# documents it (QuietUninstallString), switches added before its closing _?=; it must be done when it
# returns, so nothing is awaited afterwards.
run_uninstaller() {
  local quiet
  quiet=$(reg_values "$APPS_KEY" | python3 -c 'import json,sys; print(json.load(sys.stdin).get("QuietUninstallString",""))')
  local documented='^"([^"]+)" /S (_[?]=.+)$'
  [[ "$quiet" =~ $documented ]] || lab_fail "$1: unexpected QuietUninstallString: $quiet"
  run_as_user "$1" "$2" "${BASH_REMATCH[1]}" /S "${@:3}" "${BASH_REMATCH[2]}"
}

# start_doctor: the diagnosis shortcut's command, in a console window of its own, as the user starts
# it; waits until it has saved its report and waits for Enter, as a technician would leave it.
DOCTOR_PATTERN='Programs.VELMOR.EkKullanici.ekdiag\.exe doctor --pause'
start_doctor() {
  rm -f "$GUI_DATA/tanilama.txt"
  lab_wine pc "$HELPERS/as_user.exe" cmd /c start "" "$INSTALL_WIN\\ekdiag.exe" doctor --pause >>"$LAB_DIR/app.log" 2>&1
  local deadline=$((SECONDS + 40))
  until [ -s "$GUI_DATA/tanilama.txt" ] && pgrep -f "$DOCTOR_PATTERN" >/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || lab_fail "the diagnosis console did not start and report"
    pause 0.2
  done
}

# hold FILE: hold_file.exe keeps FILE (Linux path) open with no sharing until killed; pid in HOLD_PID.
hold() {
  local fifo fd line
  fifo=$(mktemp -u "$LAB_DIR/hold.XXXX")
  mkfifo "$fifo"
  exec {fd}<>"$fifo"
  lab_wine_spawn pc "$HELPERS/hold_file.exe" "Z:${1//\//\\}" >&"$fd" 2>>"$LAB_DIR/app.log"
  HOLD_PID=$LAB_LAST_PID
  # The C runtime ends the line with CR LF.
  read -r -t 30 -u "$fd" line && [ "${line%$'\r'}" = held ] || lab_fail "hold_file.exe could not hold $1: $line"
  exec {fd}<&-
}

# main_windows N: N top-level windows of the program's class exist now.
main_windows() { [ "$(json_get "$(drv window "$GUI_MAIN")" count)" = "$1" ]; }

# stuck_windows N: N windows of stuck_program.exe --other exist now.
stuck_windows() { [ "$(json_get "$(drv window VELMOR_TEST_STUCK)" count)" = "$1" ]; }

# runs_again LABEL: the program that an installer or uninstaller closed shows its window again.
runs_again() {
  drv_ok "$1: the program runs again" wait-window "$GUI_MAIN" 30000 visible >/dev/null
  echo "$1: the program runs again: ok"
}

# leftover_copies FILE: the files under %TEMP% that are byte for byte FILE.
leftover_copies() {
  find "$TEMP_LINUX" -type f -size "$(stat -c %s "$1")c" -exec cmp -s "$1" {} \; -print
}

# delete_new_programs: until killed, every .exe made in %TEMP% is deleted at once, as an antivirus or
# a policy that blocks programs in the temporary folder would stop them; pid in WATCH_PID (a lab
# process, ended with the run however it ends).
delete_new_programs() {
  local ready=$LAB_DIR/watch.ready
  rm -f "$ready"
  # A started program's standard input is /dev/null, so the watcher is a file of its own.
  cat >"$LAB_DIR/watch.py" <<'PY'
import ctypes, os, struct, sys
folder, ready = sys.argv[1], sys.argv[2]
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init()
IN_MOVED_TO, IN_CREATE = 0x80, 0x100
if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), IN_CREATE | IN_MOVED_TO) < 0:
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
open(ready, "w").close()
while True:
    data, at = os.read(fd, 65536), 0
    while at < len(data):
        size = struct.unpack_from("iIII", data, at)[3]
        name = data[at + 16:at + 16 + size].rstrip(b"\0").decode()
        at += 16 + size
        if name.lower().endswith(".exe"):
            try:
                os.unlink(os.path.join(folder, name))
                print("deleted", name, flush=True)
            except FileNotFoundError:
                pass
PY
  lab_spawn pc python3 "$LAB_DIR/watch.py" "$TEMP_LINUX" "$ready" >>"$LAB_DIR/watch.log" 2>&1
  WATCH_PID=$LAB_LAST_PID
  poll_until 10 test -e "$ready" || lab_fail "the %TEMP% watcher did not start: $(cat "$LAB_DIR/watch.log")"
}

# expect_installed LABEL DESKTOP(0|1): files, shortcuts, the Run value and every field of the Apps entry.
expect_installed() {
  local label=$1 desktop=$2 file
  [ "$(ls "$INSTALL" | tr '\n' ' ')" = "BENIOKU.txt EkKullanici.exe Kaldir.exe ekdiag.exe " ] ||
    lab_fail "$label: unexpected files in $INSTALL: $(ls "$INSTALL")"
  for file in EkKullanici.exe ekdiag.exe BENIOKU.txt; do
    cmp -s "$INSTALL/$file" "$shipped/$file" || lab_fail "$label: the installed $file is not the shipped one"
  done
  [ -f "$START_MENU_LINK" ] || lab_fail "$label: no Start-menu shortcut at $START_MENU_LINK"
  [ -f "$DOCTOR_LINK" ] || lab_fail "$label: no diagnosis shortcut at $DOCTOR_LINK"
  [ -f "$README_LINK" ] || lab_fail "$label: no Start-menu shortcut to BENIOKU.txt"
  # A shortcut's description, arguments and icon place are UTF-16 strings in the .lnk file.
  utf16_in() { python3 -c 'import sys; sys.exit(sys.argv[1].encode("utf-16-le") not in open(sys.argv[2], "rb").read())' "$@"; }
  utf16_in "doctor --pause" "$DOCTOR_LINK" || lab_fail "$label: the diagnosis shortcut does not run 'doctor --pause'"
  utf16_in "$INSTALLER_DOCTOR_DESCRIPTION" "$DOCTOR_LINK" && utf16_in "$INSTALLER_MAIN_DESCRIPTION" "$START_MENU_LINK" &&
    utf16_in "$INSTALLER_README_DESCRIPTION" "$README_LINK" ||
    lab_fail "$label: a shortcut lacks its Turkish description"
  # Its icon is ekdiag.exe's own: the program's file is named nowhere in it.
  ! utf16_in "EkKullanici.exe" "$DOCTOR_LINK" && ! grep -aq "EkKullanici.exe" "$DOCTOR_LINK" ||
    lab_fail "$label: the diagnosis shortcut shows the program's icon"
  if [ "$desktop" = 1 ]; then
    [ -f "$DESKTOP_LINK" ] || lab_fail "$label: no desktop shortcut at $DESKTOP_LINK"
  else
    [ ! -e "$DESKTOP_LINK" ] || lab_fail "$label: a desktop shortcut though it was turned off"
  fi
  expect_json "$label: start at logon" "$(reg_values "$RUN_KEY")" VELMOR.EkKullanici is "\"$INSTALL_WIN\\EkKullanici.exe\""
  expect_json "$label: start at logon not kept off" "$(reg_values "$STARTUP_APPROVED_KEY")" "" lacks VELMOR.EkKullanici
  local exe="$INSTALL_WIN\\EkKullanici.exe" uninstaller="\"$INSTALL_WIN\\Kaldir.exe\""
  expect_json "$label: Apps entry" "$(reg_values "$APPS_KEY")" DisplayName is "$INSTALLER_PRODUCT" \
    DisplayVersion is "$version" Publisher is VELMOR DisplayIcon is "$exe,0" InstallLocation is "$INSTALL_WIN" \
    UninstallString is "$uninstaller _?=$INSTALL_WIN" QuietUninstallString is "$uninstaller /S _?=$INSTALL_WIN" \
    EstimatedSize gt 300 EstimatedSize lt 10000 NoModify eq 1 NoRepair eq 1 \
    VersionMajor eq "${version%%.*}" VersionMinor eq "$(cut -d. -f2 <<<"$version")" InstallDate is "$(date +%Y%m%d)" \
    HelpLink is "$SUPPORT_URL" URLInfoAbout is "$SUPPORT_URL"
}

# expect_removed LABEL: program files, shortcuts, the Run value and the Apps entry are gone.
expect_removed() {
  local label=$1
  [ ! -e "$INSTALL" ] || lab_fail "$label: $INSTALL is still there: $(ls "$INSTALL")"
  [ ! -e "$START_MENU_LINK" ] && [ ! -e "$DESKTOP_LINK" ] && [ ! -e "$DOCTOR_LINK" ] && [ ! -e "$README_LINK" ] ||
    lab_fail "$label: a shortcut is left"
  expect_json "$label: no Run value" "$(reg_values "$RUN_KEY")" "" lacks VELMOR.EkKullanici
  expect_json "$label: no Startup-tab value" "$(reg_values "$STARTUP_APPROVED_KEY")" "" lacks VELMOR.EkKullanici
  expect_json "$label: no Apps entry" "$(reg_values "$APPS_KEY")" "" eq '{}'
}

# start_installed: the installed program, started from its installed place, finds the lab's register.
start_installed() {
  lab_wine_spawn pc "$INSTALL_WIN\\EkKullanici.exe" >>"$LAB_DIR/app.log" 2>&1
  GUI_APP_PID=$LAB_LAST_PID
  # The first program started in this prefix also starts Wine's own services, and it does so while
  # the whole suite starts beside it: 40 s was once not enough (its status still empty at the end,
  # the same step passing alone in 78 s for the whole scenario). How fast a search connects is held
  # by the GUI scenarios; this step holds that the installed copy connects at all.
  drv_ok "installed program connects" wait-text "$GUI_STATUS" "$CONNECTED" 90000 >/dev/null
}

# turn_off_at_logon: the start at logon turned off as Task Manager's Startup tab does it.
turn_off_at_logon() {
  lab_wine pc reg add "$STARTUP_APPROVED_KEY" /v VELMOR.EkKullanici /t REG_BINARY /d 030000000000000000000000 /f >/dev/null
}

# connected_after LABEL INSTALL_SECONDS: the installed program started and awaited until it is connected
# and the log says so; the installer's seconds plus those in LAST_SECONDS (the checks between the two
# are not counted).
connected_after() {
  local started
  started=$(date +%s%3N)
  start_installed
  grep -q "Connected 192.168.1.10 " "$DATA_LINUX_LOG" || lab_fail "$1: no Connected line in baglanti.log"
  local elapsed=$(($(date +%s%3N) - started + 10#${2/./}))
  LAST_SECONDS=$((elapsed / 1000)).$(printf '%03d' $((elapsed % 1000)))
  echo "$1: silent install to Connected in the log: ${LAST_SECONDS} s"
}

# --- run elevated (Wine's own way of starting it, like "Run as administrator"): refused, nothing written ---
status=0
lab_wine pc "$installer" /S >>"$LAB_DIR/installer.log" 2>&1 || status=$?
[ "$status" = 4 ] || lab_fail "an elevated installer: exit status $status, not 4"
[ ! -e "$INSTALL" ] && [ "$(reg_values "$APPS_KEY")" = "{}" ] || lab_fail "an elevated installer installed"
echo "elevated installer refused: ok"

# --- a silent install, without the desktop shortcut, over a start at logon turned off earlier ---
turn_off_at_logon
run_installer "silent install" 0 /S /NODESKTOP
install_seconds=$LAST_SECONDS
expect_installed "silent install" 0
verify_signed "$INSTALL/Kaldir.exe"
connected_after "without /KASA=" "$install_seconds"
without_kasa_seconds=$LAST_SECONDS
shot installed-program-connected
echo "installed program finds the register: ok"

# --- an update over the running program, an open diagnosis console and a diagnosis that refuses to
# close: all three ended, every file replaced, the program started again, options kept ---
echo "an older copy" >>"$INSTALL/BENIOKU.txt"
echo "an older copy" >>"$INSTALL/ekdiag.exe"
lab_wine pc reg add "$APPS_KEY" /v DisplayVersion /d 0.9.0 /f >/dev/null
start_doctor
# Beside it, a diagnosis that never learns of the close, as under Windows Terminal, whose console
# window does not pass WM_CLOSE on: the stand-in that refuses every close, started as the install
# folder's ekdiag.exe (put in place by a rename, so the running one keeps its file); and the same
# stand-in as an ekdiag.exe of a folder that only starts like the install folder's name, which the
# installer must leave alone.
cp "$HELPERS/stuck_program.exe" "$INSTALL/stuck.tmp"
mv -f "$INSTALL/stuck.tmp" "$INSTALL/ekdiag.exe"
OTHER_FOLDER=${INSTALL}_eski
mkdir -p "$OTHER_FOLDER"
cp "$HELPERS/stuck_program.exe" "$OTHER_FOLDER/ekdiag.exe"
lab_wine_spawn pc "$INSTALL_WIN\\ekdiag.exe" --other >>"$LAB_DIR/app.log" 2>&1
stuck_diag_pid=$LAB_LAST_PID
lab_wine_spawn pc "${INSTALL_WIN}_eski\\ekdiag.exe" --other >>"$LAB_DIR/app.log" 2>&1
other_diag_pid=$LAB_LAST_PID
poll_until 20 stuck_windows 2 || lab_fail "the diagnosis stand-ins did not show their windows"
edge_windows_before=$(json_get "$(drv window Chrome_WidgetWin_1)" count)
old_pid=$GUI_APP_PID
run_installer "update over the running program and the diagnosis" 0 /S
update_seconds=$LAST_SECONDS
lab_await_exit 10 "$old_pid"
! kill -0 "$old_pid" 2>/dev/null || lab_fail "the program that ran before the update is still running"
! pgrep -f "$DOCTOR_PATTERN" >/dev/null || lab_fail "the diagnosis console still runs after the update"
lab_await_exit 10 "$stuck_diag_pid"
! kill -0 "$stuck_diag_pid" 2>/dev/null || lab_fail "the install folder's diagnosis that refused to close still runs"
kill -0 "$other_diag_pid" 2>/dev/null || lab_fail "the update ended an ekdiag.exe from outside the install folder"
kill "$other_diag_pid"
lab_await_exit 10 "$other_diag_pid"
rm -r "$OTHER_FOLDER"
expect_installed "update" 0
drv_ok "the program runs again" wait-text "$GUI_STATUS" "$CONNECTED" 40000 >/dev/null
# The restarted program takes over the waiter window the closed one opened: no second one.
gui_wait_lines_matching "$DATA_LINUX_LOG" " Already open http://192\.168\.1\.10:8787/pc\?ek=1\$" 1 20
out=$(drv_ok "app windows after the update" window Chrome_WidgetWin_1)
expect_json "one app window after the update" "$out" count eq "$edge_windows_before"
[ "$edge_windows_before" = 1 ] || lab_fail "the waiter window was not open before the update: $edge_windows_before"
shot updated-program-connected
echo "update over the running program and the diagnosis: ok"

# --- an update that meets a locked file: nothing changes, the old version stays whole, and the
# program it closed runs again ---
echo "an older copy" >>"$INSTALL/ekdiag.exe"
lab_wine pc reg add "$APPS_KEY" /v DisplayVersion /d 0.9.0 /f >/dev/null
before=$(cd "$INSTALL" && sha256sum *)
hold "$INSTALL/BENIOKU.txt"
run_installer "update over a locked BENIOKU.txt" 3 /S
[ "$(cd "$INSTALL" && sha256sum *)" = "$before" ] || lab_fail "a failed update changed the installed files: $(ls "$INSTALL")"
expect_json "a failed update leaves the Apps entry" "$(reg_values "$APPS_KEY")" DisplayVersion is 0.9.0
kill "$HOLD_PID"
lab_await_exit 10 "$HOLD_PID"
runs_again "update over a locked BENIOKU.txt"
echo "an update stopped by a locked file leaves the old version: ok"

# --- an update while a program will not close: the installer gives up (exit status 2), changes
# nothing, and the program it did close runs again ---
lab_wine_spawn pc "$HELPERS/stuck_program.exe" >>"$LAB_DIR/app.log" 2>&1
stuck_pid=$LAB_LAST_PID
poll_until 20 main_windows 2 || lab_fail "the program that will not close did not show its window"
run_installer "update over a program that will not close" 2 /S
[ "$(cd "$INSTALL" && sha256sum *)" = "$before" ] || lab_fail "an update that gave up changed the installed files"
expect_json "an update that gave up leaves the Apps entry" "$(reg_values "$APPS_KEY")" DisplayVersion is 0.9.0
kill "$stuck_pid"
lab_await_exit 10 "$stuck_pid"
runs_again "update over a program that will not close"
echo "an update gives up on a program that will not close: ok"

# --- the default build (no support address) updating while the Start-menu shortcut cannot be
# written (a folder in its place): exit status 3, the rest written (the support links of the earlier
# build removed), the program running again ---
rm "$START_MENU_LINK"
mkdir "$START_MENU_LINK"
run_as_user "default build: update with the Start-menu shortcut blocked" 3 "$plain_installer" /S
rmdir "$START_MENU_LINK"
expect_json "the Apps entry is written though a shortcut is not" "$(reg_values "$APPS_KEY")" DisplayVersion is "$version" \
  "" lacks HelpLink "" lacks URLInfoAbout
[ -f "$DOCTOR_LINK" ] && [ -f "$README_LINK" ] || lab_fail "a failed shortcut stopped the other shortcuts"
runs_again "update with a shortcut blocked"
run_installer "the update again, nothing in the way" 0 /S
expect_installed "update after the failures" 0
runs_again "the update again"
echo "updates that fail leave the program running, a failed shortcut is reported: ok"

# --- a silent uninstall closes the program and the diagnosis, is done when it returns, keeps the
# user's data, and leaves its own file in %TEMP% for the next install to delete ---
[ -f "$GUI_DATA/AnaKasa.json" ] || lab_fail "the program wrote no pairing record in $GUI_DATA"
turn_off_at_logon
start_doctor
cp "$INSTALL/Kaldir.exe" "$LAB_DIR/Kaldir.exe"
run_uninstaller "silent uninstall" 0
expect_removed "silent uninstall"
drv_ok "uninstall closed the program" wait-window "$GUI_MAIN" 1000 absent >/dev/null
! pgrep -f "$DOCTOR_PATTERN" >/dev/null || lab_fail "the diagnosis console still runs after the uninstall"
[ -f "$GUI_DATA/AnaKasa.json" ] && [ -f "$GUI_DATA/baglanti.log" ] || lab_fail "uninstalling removed the user's data"
expect_json "options forgotten" "$(reg_values 'HKCU\Software\VELMOR\EkKullanici')" "" eq '{}'
[ -n "$(leftover_copies "$LAB_DIR/Kaldir.exe")" ] || lab_fail "no uninstaller left in %TEMP% (the guide says one stays)"
echo "silent uninstall keeps the data: ok"

# --- the installer's pages, clicked through with Enter: the defaults ---
lab_wine_spawn pc "$HELPERS/as_user.exe" "$installer" >>"$LAB_DIR/installer.log" 2>&1
installer_pid=$LAB_LAST_PID
# page NAME EXPECTED_TEXT: waits for the installer's page showing a text, takes its picture, presses Enter.
page() {
  local deadline=$((SECONDS + 30))
  until drv texts "$INSTALLER_WINDOW_CLASS" 2>/dev/null | grep -qF "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || lab_fail "installer page $1 did not show \"$2\": $(drv texts "$INSTALLER_WINDOW_CLASS")"
    pause 0.3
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
[ -z "$(leftover_copies "$LAB_DIR/Kaldir.exe")" ] ||
  lab_fail "the next install left the earlier uninstaller in %TEMP%: $(leftover_copies "$LAB_DIR/Kaldir.exe")"
# The finish page's "start now" box is ticked by default.
drv_ok "started from the finish page" wait-text "$GUI_STATUS" "$CONNECTED" 40000 >/dev/null
shot installed-from-pages-running
echo "installer pages: ok"

# --- uninstall with the remove-settings switch, its copy in %TEMP% deleted as soon as it is made:
# the removal is done in place, all of it, the data folder too ---
delete_new_programs
run_uninstaller "uninstall removing the settings, no copy in %TEMP%" 0 /REMOVESETTINGS
kill "$WATCH_PID"
lab_await_exit 10 "$WATCH_PID"
grep -q '^deleted ' "$LAB_DIR/watch.log" || lab_fail "the uninstaller made no copy in %TEMP% to stop"
expect_removed "uninstall removing the settings, no copy in %TEMP%"
[ ! -e "$GUI_DATA" ] || lab_fail "the data folder is still there: $(ls "$GUI_DATA")"
echo "uninstall with /REMOVESETTINGS in place: ok"

# --- pairing at install time (/KASA=), on a PC without Edge: the install goes on and says so; the
# program starts from the paired register at once ---
edge=$(gui_unix_path "$GUI_PROGRAMFILES_X86\\Microsoft\\Edge\\Application")/msedge.exe
mv "$edge" "$edge.away"
run_installer "silent install with /KASA=" 0 /S /NODESKTOP /KASA=192.168.1.10
kasa_install_seconds=$LAST_SECONDS
mv "$edge.away" "$edge"
[ "$(cat "$GUI_DATA/AnaKasa.json")" = $'{\n  "machineName": "",\n  "ip": "192.168.1.10"\n}' ] ||
  lab_fail "/KASA= did not write the program's record: $(cat "$GUI_DATA/AnaKasa.json" 2>&1)"
connected_after "with /KASA=" "$kasa_install_seconds"
with_kasa_seconds=$LAST_SECONDS
grep -qF "Connected 192.168.1.10 $T_MSG_REMEMBERED_ADDRESS" "$DATA_LINUX_LOG" ||
  lab_fail "the program did not start from the paired register: $(cat "$DATA_LINUX_LOG")"
notes=$(iconv -f UTF-16 -t UTF-8 "$INSTALL_NOTES" | tr -d '\r')
grep -qF "$INSTALLER_NO_EDGE" <<<"$notes" ||
  lab_fail "no note of the missing Edge: $notes"
grep -qF "${INSTALLER_NOTE_PAIRED/\$Kasa/192.168.1.10}"' {"address":"192.168.1.10","ok":true,"reason":"ok"}' <<<"$notes" ||
  lab_fail "no note of the pairing: $notes"
# A register that does not answer: the update still succeeds, the record stays, the note says why.
run_installer "update with a silent /KASA=" 0 /S /KASA=192.168.1.99
not_paired=${INSTALLER_NOTE_NOT_PAIRED/\$Kasa/192.168.1.99}
grep -qF "${not_paired/\$0/1}"' {"address":"192.168.1.99","ok":false,"reason":"connect timed out"}' \
  <<<"$(iconv -f UTF-16 -t UTF-8 "$INSTALL_NOTES")" || lab_fail "no note of the failed pairing: $(iconv -f UTF-16 -t UTF-8 "$INSTALL_NOTES")"
grep -q '"ip": "192.168.1.10"' "$GUI_DATA/AnaKasa.json" || lab_fail "a failed /KASA= changed the record"
drv_ok "the program runs again after the update" wait-text "$GUI_STATUS" "$CONNECTED" 40000 >/dev/null
echo "pairing at install time: ok"

# --- a removal that meets a held program file and a held Edge profile: the worse outcome (3) is
# told, and the uninstaller and the Apps entry stay for a retry; the retry with only the profile held
# removes the program and names what is left (5) ---
mkdir -p "$GUI_DATA/WebProfile/Default"
echo "session" >"$GUI_DATA/WebProfile/Default/Cookies"
hold "$GUI_DATA/WebProfile/Default/Cookies"
profile_hold=$HOLD_PID
hold "$INSTALL/ekdiag.exe"
run_uninstaller "uninstall while ekdiag.exe and the Edge profile are held" 3 /REMOVESETTINGS
[ "$(ls "$INSTALL" | tr '\n' ' ')" = "Kaldir.exe ekdiag.exe " ] || lab_fail "a removal that failed left: $(ls "$INSTALL")"
expect_json "the Apps entry stays while a program file does" "$(reg_values "$APPS_KEY")" DisplayName is "$INSTALLER_PRODUCT"
kill "$HOLD_PID"
lab_await_exit 10 "$HOLD_PID"
run_uninstaller "uninstall again while Edge holds its profile" 5 /REMOVESETTINGS
expect_removed "uninstall again while Edge holds its profile"
[ -e "$GUI_DATA/WebProfile/Default/Cookies" ] || lab_fail "the held profile file is gone"
kill "$profile_hold"
lab_await_exit 10 "$profile_hold"
echo "a held program file keeps the Apps entry, settings left behind are reported: ok"

echo "package: all scenarios passed (installer $(stat -c %s "$installer") bytes; under Wine: install ${install_seconds} s," \
  "update ${update_seconds} s; silent install to Connected ${without_kasa_seconds} s, with /KASA= ${with_kasa_seconds} s)"
