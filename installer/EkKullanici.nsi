; The installer of VELMOR Ek Kullanıcı: one user, no administrator rights, Turkish pages, 64-bit.
; Built by scripts/package: makensis -V2 -INPUTCHARSET UTF8 -DVERSION=.. -DSTAGE=.. -DICON=..
; -DOUTFILE=.. [-DSIGN=script] [-DSUPPORT_URL=address], where STAGE holds the stripped (and signed)
; EkKullanici.exe and ekdiag.exe and BENIOKU.txt with CR LF lines, SIGN signs a file given to it
; (the uninstaller, before it is packed in), and SUPPORT_URL is the Apps entry's help and about link.
;
; Silent use (/S) takes the defaults, or the options of the installation it updates; switches:
;   installer:   /NODESKTOP (no desktop shortcut)   /NOSTARTUP (do not start at logon)
;                /KASA=ADDRESS (after installing, pair with the register at ADDRESS: ekdiag pair; a
;                failed check is noted in kurulum.log and does not change the exit code)
;   uninstaller: /REMOVESETTINGS (also remove the pairing record, the logs and the Edge profile)
; The uninstaller's registered commands end in _?=INSTDIR: it then runs a copy of itself from the
; temporary folder and waits for it, so that whoever started it sees it end when the removal has
; ended (un.HandOverAndWait).
; Exit codes, for scripts (BENIOKU.txt and docs/troubleshooting.md list them for people):
;   0 done; 1 cancelled by the user; 2 a program from the install folder would not close (nothing
;   changed); 3 a file, shortcut or entry could not be written or removed (the installer leaves the
;   previous version's files as they were, or the new files with a shortcut or entry missing; the
;   uninstaller keeps the Apps entry and its own file while any other file stays); 4 run as SYSTEM or
;   elevated, which would install into the wrong profile; 5 (uninstaller) the program is removed, but
;   some of the settings could not be. A program that was running when the work began runs again
;   however the installer ends (QUIT_WITH, and at the end of the last section), and when the
;   uninstaller ends with 2; any other end of the uninstaller has removed it, or leaves it for a retry.

Unicode true
; The program is 64-bit, and a 64-bit installer also runs where only 64-bit Windows programs do.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
; A file that cannot be written must never be skipped: the install stops and is undone instead.
AllowSkipFiles off

!ifndef VERSION | STAGE | ICON | OUTFILE
  !error "VERSION, STAGE, ICON and OUTFILE must be defined (scripts/package does)"
!endif
!searchparse "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "."

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

!define PRODUCT "VELMOR Ek Kullanıcı"
!define PUBLISHER "VELMOR"
!define MAIN_EXE "EkKullanici.exe"
!define UNINSTALLER "Kaldir.exe"
!define MAIN_CLASS "VELMOR_EK_KULLANICI_WIN"
!define APPS_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMOR.EkKullanici"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "VELMOR.EkKullanici"
; Where Task Manager's Startup tab keeps a start at logon that the user turned off.
!define STARTUP_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; The options the user chose, read back when a newer version is installed over this one.
!define OPTIONS_KEY "Software\VELMOR\EkKullanici"
!define DATA_FOLDER "$LOCALAPPDATA\VELMOR\EkKullanici"
; The installer's own notes (the /KASA= check, a missing Edge), beside the program's log, for support.
!define INSTALL_LOG "${DATA_FOLDER}\kurulum.log"
!define SHORTCUT_NAME "${PRODUCT}.lnk"
; The technician's diagnosis: a console that runs `ekdiag doctor` and stays open until Enter.
!define DOCTOR_SHORTCUT_NAME "VELMOR Ağ Tanılama.lnk"
!define README_SHORTCUT_NAME "VELMOR Ek Kullanıcı - Beni Oku.lnk"
; What each shortcut's tooltip says (the program's on the Start menu and the desktop alike).
!define MAIN_DESCRIPTION "Ana kasayı bulur ve Garson uygulamasını Microsoft Edge'de açar"
!define DOCTOR_DESCRIPTION "Ana kasa bulunamıyorsa ağı tarar ve nedenini yazar"
!define README_DESCRIPTION "Kurulum, ağ ayarları ve sorun giderme notu"
; How long running programs get to close before the installer gives up.
!define CLOSE_WAIT_MS 15000
!define CLOSE_POLL_MS 250
; How long the diagnosis gets to close when asked before it is ended: it holds nothing worth saving
; (its report is written before it waits for Enter), and under Windows Terminal, the default console
; of Windows 11, the close never reaches it: the console window that GetConsoleWindow gives is the
; hidden pseudo-console's, which does not pass WM_CLOSE on to the program. A multiple of CLOSE_POLL_MS.
!define DIAG_CLOSE_WAIT_MS 3000
!define DIAG_EXE "ekdiag.exe"
; A file replaced by an update waits under this suffix until the new one is in place.
!define ASIDE ".eski"
; The uninstaller's own file, moved out of the install folder while it still runs, waits here until
; the next start of the installer or uninstaller deletes it: a per-user program may not schedule a
; deletion at restart (MoveFileEx's MOVEFILE_DELAY_UNTIL_REBOOT needs an administrator).
!define LEFTOVERS "$TEMP\VELMOR-Kaldir"

!define EXIT_NOT_CLOSED 2
!define EXIT_NOT_WRITTEN 3
!define EXIT_WRONG_ACCOUNT 4
!define EXIT_SETTINGS_LEFT 5

!define MSG_NOT_CLOSED "${PRODUCT} ya da VELMOR Ağ Tanılama penceresi kapatılamadı; hiçbir dosyaya dokunulmadı.$\r$\n$\r$\nAçık pencereleri kapatıp yeniden deneyin."
!define MSG_SYSTEM "Bu kurulum SYSTEM hesabıyla çalışıyor. ${PRODUCT} onu kullanacak Windows kullanıcısına kurulur; SYSTEM ile kurulursa garsonun oturumunda görünmez.$\r$\n$\r$\nKurulumu garsonun kendi Windows oturumunda çalıştırın."
!define MSG_ELEVATED "Bu kurulum yönetici olarak (yükseltilmiş) çalışıyor. ${PRODUCT} yönetici hesabının profiline kurulur ve garsonun oturumunda görünmezdi.$\r$\n$\r$\nKurulumu garsonun kendi Windows oturumunda, $\"Yönetici olarak çalıştır$\" seçmeden başlatın."
!define MSG_NO_EDGE "Microsoft Edge bulunamadı. ${PRODUCT}, Garson uygulamasını Microsoft Edge'de açar: kurulum sürüyor, ama programı kullanmadan önce Edge'i kurun."
!define MSG_FILE_NOT_WRITTEN "$Failed yazılamadı: dosya salt okunur ya da başka bir program onu kullanıyor.$\r$\n$\r$\nHiçbir şey değiştirilmedi; önceki kurulum varsa olduğu gibi duruyor. Dosyayı kullanan programı kapatıp kurulumu yeniden çalıştırın."
!define MSG_NOT_ALL_WRITTEN "Başlat menüsü kısayolları, masaüstü kısayolu, Uygulamalar kaydı ya da oturum açılınca başlatma ayarı tam yazılamadı. Program dosyaları yeni sürümdür ve çalışır.$\r$\n$\r$\nKurulumu yeniden çalıştırın."
!define MSG_NOT_PAIRED "Ana kasa $Kasa adresinde doğrulanamadı.$\r$\n$\r$\nKurulum tamamlandı; program ana kasayı kendisi arar. Bulamazsa adresi programda $\"IP İLE BAĞLAN$\" ile girin. Ayrıntı: ${INSTALL_LOG}"
!define MSG_FOLDER_LEFT "Program klasörü tamamen silinemedi:"
!define MSG_FOLDER_LEFT_NEXT "İçindekini kullanan programı kapatıp kaldırmayı yeniden çalıştırın (Uygulamalar kaydı duruyor)."
!define MSG_SETTINGS_LEFT "Ayarların bir kısmı silinemedi (Microsoft Edge açıksa Edge profilini, WebProfile, kullanıyor olabilir):"
!define MSG_SETTINGS_LEFT_NEXT "Edge'i kapatıp şu klasörü elle silin: ${DATA_FOLDER}"
; The /KASA= check's notes in kurulum.log, each followed by ekdiag pair's JSON line.
!define NOTE_PAIRED "/KASA=$Kasa: ana kasa doğrulandı ve kaydedildi"
!define NOTE_NOT_PAIRED "/KASA=$Kasa: ana kasa doğrulanamadı (çıkış kodu $0)"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\VELMOR\EkKullanici"
InstallDirRegKey HKCU "${APPS_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

!ifdef SIGN
  ; The uninstaller is written inside the installer, so it is signed here, before being packed in.
  !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1055 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1055 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1055 "FileDescription" "${PRODUCT} kurulumu"
VIAddVersionKey /LANG=1055 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "LegalCopyright" "© 2026 VELMOR"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MAIN_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "${PRODUCT} programını şimdi başlat"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\BENIOKU.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "BENIOKU.txt dosyasını göster"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"

Var WasRunning
Var StillRunning
Var Kasa
Var Failed
Var CopyPhase
Var WriteFailed

; ---- shared by the installer and the uninstaller ----

; QUIT_WITH SIDE CODE: the work ends unfinished with exit code CODE, the program started again
; first if it was running when the work began (SIDE: "" in the installer, "un." in the uninstaller).
!macro QUIT_WITH SIDE CODE
  Call ${SIDE}RestartIfWasRunning
  SetErrorLevel ${CODE}
  Quit
!macroend

!macro DEFINE_SHARED PREFIX
; A per-user program belongs in the profile of the user who will use it. Run as SYSTEM (a remote
; management tool) or elevated from a split administrator token (Run as administrator), it would land
; in the system's or the administrator's profile: refuse, in Turkish, and end with EXIT_WRONG_ACCOUNT.
; An administrator whose token is never split (UAC off, the built-in account) works like that always.
Function ${PREFIX}RefuseWrongAccount
  System::Call 'kernel32::GetCurrentProcess() p .r0'
  System::Call 'advapi32::OpenProcessToken(p r0, i 8, *p .r1) i .r2'
  ${If} $2 == 0
    Return
  ${EndIf}
  ; TokenUser (1): a TOKEN_USER, whose first field points at the SID; WinLocalSystemSid is 22.
  System::Alloc 256
  Pop $3
  StrCpy $7 0
  System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r3, i 256, *i .r4) i .r5'
  ${If} $5 <> 0
    System::Call '*$3(p .r6)'
    System::Call 'advapi32::IsWellKnownSid(p r6, i 22) i .r7'
  ${EndIf}
  System::Free $3
  ; TokenElevationType (18): 2 is the full half of a split token.
  StrCpy $8 0
  System::Call 'advapi32::GetTokenInformation(p r1, i 18, *i .r8, i 4, *i .r4) i .r5'
  System::Call 'kernel32::CloseHandle(p r1)'
  ${If} $7 <> 0
    MessageBox MB_OK|MB_ICONSTOP "${MSG_SYSTEM}" /SD IDOK
  ${ElseIf} $8 == 2
    MessageBox MB_OK|MB_ICONSTOP "${MSG_ELEVATED}" /SD IDOK
  ${Else}
    Return
  ${EndIf}
  SetErrorLevel ${EXIT_WRONG_ACCOUNT}
  Quit
FunctionEnd

; Asks one process ($4) to close as its user would: WM_CLOSE to each of its visible top-level windows
; that no other window owns, and to its console window, if it has one of its own (the diagnosis
; shortcut's `ekdiag doctor --pause`), which Windows turns into the console program's end.
Function ${PREFIX}AskProcessToClose
  StrCpy $R3 0
  ${Do}
    System::Call 'user32::FindWindowExW(p 0, p R3, p 0, p 0) p .R3'
    ${If} $R3 P= 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p R3, *i .R4) i'
    ${If} $R4 == $4
      System::Call 'user32::IsWindowVisible(p R3) i .R5'
      System::Call 'user32::GetWindow(p R3, i 4) p .R6'
      ${If} $R5 <> 0
      ${AndIf} $R6 P= 0
        System::Call 'user32::PostMessageW(p R3, i ${WM_CLOSE}, p 0, p 0) i'
      ${EndIf}
    ${EndIf}
  ${Loop}
  ; A process can be attached to one console only (Wine gives a program started from a console one
  ; too), and is detached again before the close is sent, or the close would end it as well.
  System::Call 'kernel32::FreeConsole() i'
  System::Call 'kernel32::AttachConsole(i r4) i .R5'
  ${If} $R5 <> 0
    System::Call 'kernel32::GetConsoleWindow() p .R6'
    System::Call 'kernel32::FreeConsole() i'
    ${If} $R6 P<> 0
      System::Call 'user32::PostMessageW(p R6, i ${WM_CLOSE}, p 0, p 0) i'
    ${EndIf}
  ${EndIf}
FunctionEnd

; Counts into $StillRunning the programs that keep the install folder's files in use: the program's
; main window wherever it runs from, and every process started from a file in the install folder (the
; uninstaller that waits for this one aside). With $R8 = 1 it also asks each of them to close; with
; $R8 = 2 it ends the diagnosis (DIAG_EXE of the install folder), which was asked already.
Function ${PREFIX}FindRunningPrograms
  StrCpy $StillRunning 0
  FindWindow $0 "${MAIN_CLASS}"
  ${If} $0 <> 0
    IntOp $StillRunning $StillRunning + 1
    ${If} $R8 == 1
      StrCpy $WasRunning 1
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${EndIf}
  ${EndIf}
  System::Call 'kernel32::GetCurrentProcessId() i .r5'
  ; TH32CS_SNAPPROCESS; a PROCESSENTRY32W is 568 bytes, th32ProcessID its third 32-bit field.
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
  ${If} $1 P= -1
    Return
  ${EndIf}
  System::Alloc 568
  Pop $2
  System::Call '*$2(i 568)'
  System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
  StrLen $9 "$INSTDIR\"
  ${DoWhile} $3 <> 0
    System::Call '*$2(i, i, i .r4)'
    ${If} $4 <> $5
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r6'
      ${If} $6 P<> 0
        StrCpy $7 ${NSIS_MAX_STRLEN}
        System::Call 'kernel32::QueryFullProcessImageNameW(p r6, i 0, w .r8, *i r7) i .R1'
        System::Call 'kernel32::CloseHandle(p r6)'
        StrCpy $R2 $8 $9
        ${If} $R1 <> 0
        ${AndIf} $R2 == "$INSTDIR\"
        ${AndIf} $8 != "$INSTDIR\${UNINSTALLER}"
          IntOp $StillRunning $StillRunning + 1
          ${If} $R8 == 1
            Call ${PREFIX}AskProcessToClose
          ${ElseIf} $R8 == 2
          ${AndIf} $8 == "$INSTDIR\${DIAG_EXE}"
            ; PROCESS_TERMINATE; the process ends once TerminateProcess has returned and its I/O is
            ; done (TerminateProcess, Microsoft documentation), so the next poll no longer counts it.
            System::Call 'kernel32::OpenProcess(i 0x0001, i 0, i r4) p .R6'
            ${If} $R6 P<> 0
              System::Call 'kernel32::TerminateProcess(p R6, i 1) i'
              System::Call 'kernel32::CloseHandle(p R6)'
            ${EndIf}
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
  ${Loop}
  System::Free $2
  System::Call 'kernel32::CloseHandle(p r1)'
FunctionEnd

; Before anything is written or removed: every program that keeps the install folder's files in use
; is asked to close and waited for, up to CLOSE_WAIT_MS; a diagnosis still open after
; DIAG_CLOSE_WAIT_MS is ended. If one will not end, nothing is touched: the user may close it and try
; again, and a silent run ends with EXIT_NOT_CLOSED.
Function ${PREFIX}CloseRunningPrograms
  StrCpy $WasRunning 0
  ask:
  StrCpy $R8 1
  Call ${PREFIX}FindRunningPrograms
  ${If} $StillRunning == 0
    Return
  ${EndIf}
  DetailPrint "Açık ${PRODUCT} pencereleri kapatılıyor..."
  StrCpy $R8 0
  StrCpy $R9 0
  ${Do}
    Sleep ${CLOSE_POLL_MS}
    IntOp $R9 $R9 + ${CLOSE_POLL_MS}
    ${If} $R9 == ${DIAG_CLOSE_WAIT_MS}
      StrCpy $R8 2
    ${EndIf}
    Call ${PREFIX}FindRunningPrograms
    StrCpy $R8 0
    ${If} $StillRunning == 0
      Return
    ${EndIf}
  ${LoopUntil} $R9 >= ${CLOSE_WAIT_MS}
  MessageBox MB_RETRYCANCEL|MB_ICONSTOP "${MSG_NOT_CLOSED}" /SD IDCANCEL IDRETRY ask
  !insertmacro QUIT_WITH "${PREFIX}" ${EXIT_NOT_CLOSED}
FunctionEnd

; The program, when it ran as the work began, runs again however the work ends, done or not: an
; update pushed during service must not leave the waiter without it. Started while another instance
; still runs (one that would not close), it only brings that one's window forward.
Function ${PREFIX}RestartIfWasRunning
  ${If} $WasRunning == 1
  ${AndIf} ${FileExists} "$INSTDIR\${MAIN_EXE}"
    StrCpy $WasRunning 0
    ; Not the install folder: the program hands its working folder on to Edge.
    SetOutPath "$LOCALAPPDATA"
    Exec '"$INSTDIR\${MAIN_EXE}"'
  ${EndIf}
FunctionEnd

; What an earlier removal left in the temporary folder (the uninstaller's own file) goes now; a file
; still in use stays for the next time.
Function ${PREFIX}DeleteLeftovers
  RMDir /r "${LEFTOVERS}"
FunctionEnd
!macroend
!insertmacro DEFINE_SHARED ""
!insertmacro DEFINE_SHARED "un."

; ---- installing ----

; Writes one line, local time first, to the installer's notes in the data folder: UTF-16 with a
; byte-order mark and CR LF, as Notepad reads it; the line also goes to the installer's details.
Function InstallNote
  Exch $R0
  Push $R1
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  CreateDirectory "${DATA_FOLDER}"
  ClearErrors
  FileOpen $R1 "${INSTALL_LOG}" a
  ${IfNot} ${Errors}
    FileSeek $R1 0 END
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    FileWriteUTF16LE /BOM $R1 "$2-$1-$0 $4:$5:$6 $R0$\r$\n"
    FileClose $R1
  ${EndIf}
  DetailPrint "$R0"
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R1
  Pop $R0
FunctionEnd

; The program's files go in all together or not at all. The new files are first unpacked to the
; temporary folder; then each file of the installation there is moved aside, the new ones copied in,
; and only when every one is in place are the old ones deleted. Any failure puts the old files back
; (or removes the new ones of a first installation): a running, read-only or locked file can never
; leave a mix of two versions behind.
!macro MOVE_ASIDE NAME
  ${If} $Failed == ""
  ${AndIf} ${FileExists} "$INSTDIR\${NAME}"
    SetFileAttributes "$INSTDIR\${NAME}${ASIDE}" NORMAL
    Delete "$INSTDIR\${NAME}${ASIDE}"
    ClearErrors
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}${ASIDE}"
    ${If} ${Errors}
      StrCpy $Failed "${NAME}"
    ${EndIf}
  ${EndIf}
!macroend
!macro PUT_NEW NAME
  ${If} $Failed == ""
    System::Call 'kernel32::CopyFileW(w "$PLUGINSDIR\yeni\${NAME}", w "$INSTDIR\${NAME}", i 1) i .r0'
    ${If} $0 == 0
      StrCpy $Failed "${NAME}"
    ${EndIf}
  ${EndIf}
!macroend
!macro PUT_BACK NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}${ASIDE}"
    Delete "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}${ASIDE}" "$INSTDIR\${NAME}"
  ${ElseIf} $CopyPhase == 1
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
!macroend
!macro DROP_OLD NAME
  SetFileAttributes "$INSTDIR\${NAME}${ASIDE}" NORMAL
  Delete "$INSTDIR\${NAME}${ASIDE}"
!macroend
!macro FOR_EACH_FILE ACTION
  !insertmacro ${ACTION} "${MAIN_EXE}"
  !insertmacro ${ACTION} "ekdiag.exe"
  !insertmacro ${ACTION} "BENIOKU.txt"
  !insertmacro ${ACTION} "${UNINSTALLER}"
!macroend

Function InstallProgramFiles
  InitPluginsDir
  CreateDirectory "$PLUGINSDIR\yeni"
  SetOutPath "$PLUGINSDIR\yeni"
  File "${STAGE}/${MAIN_EXE}"
  File "${STAGE}/ekdiag.exe"
  File "${STAGE}/BENIOKU.txt"
  StrCpy $Failed ""
  ClearErrors
  WriteUninstaller "$PLUGINSDIR\yeni\${UNINSTALLER}"
  ${If} ${Errors}
    StrCpy $Failed "${UNINSTALLER}"
  ${EndIf}
  SetOutPath "$LOCALAPPDATA"
  ${If} $Failed == ""
    CreateDirectory "$INSTDIR"
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
      StrCpy $Failed "$INSTDIR"
    ${EndIf}
  ${EndIf}
  StrCpy $CopyPhase 0
  !insertmacro FOR_EACH_FILE MOVE_ASIDE
  ${If} $Failed == ""
    StrCpy $CopyPhase 1
  ${EndIf}
  !insertmacro FOR_EACH_FILE PUT_NEW
  ${If} $Failed != ""
    !insertmacro FOR_EACH_FILE PUT_BACK
    ; A first installation leaves no empty folder behind.
    RMDir "$INSTDIR"
    ${GetParent} "$INSTDIR" $0
    RMDir "$0"
    MessageBox MB_OK|MB_ICONSTOP "${MSG_FILE_NOT_WRITTEN}" /SD IDOK
    !insertmacro QUIT_WITH "" ${EXIT_NOT_WRITTEN}
  ${EndIf}
  !insertmacro FOR_EACH_FILE DROP_OLD
FunctionEnd

; After a group of shortcut and registry writes: a failure is remembered, the remaining writes go on
; (the Apps entry lets the program be removed even when a shortcut is missing), and the installation
; ends with EXIT_NOT_WRITTEN once all are tried (the files are in place, so running the installer
; again completes it). Each group begins with ClearErrors; deleting a value that is not there sets
; the error flag too, so no such deletion runs between a group's writes and this check.
!macro NOTE_WRITE_FAILURE
  ${If} ${Errors}
    StrCpy $WriteFailed 1
  ${EndIf}
!macroend

; Writes the Start-menu shortcuts and the Apps entry.
Function WriteShortcutsAndEntry
  ; What we start (shortcuts, the restart after an update, the finish page) gets a working folder
  ; outside the program's own: the program hands its working folder on to Edge, and a folder that
  ; is a running process's working folder cannot be removed by an uninstall.
  SetOutPath "$LOCALAPPDATA"
  ; Before the writes: GetTime clears the error flag.
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  ClearErrors
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0 \
    SW_SHOWNORMAL "" "${MAIN_DESCRIPTION}"
  CreateShortcut "$SMPROGRAMS\${DOCTOR_SHORTCUT_NAME}" "$INSTDIR\ekdiag.exe" "doctor --pause" \
    "$INSTDIR\ekdiag.exe" 0 SW_SHOWNORMAL "" "${DOCTOR_DESCRIPTION}"
  CreateShortcut "$SMPROGRAMS\${README_SHORTCUT_NAME}" "$INSTDIR\BENIOKU.txt" "" "" 0 SW_SHOWNORMAL "" \
    "${README_DESCRIPTION}"

  WriteRegStr HKCU "${APPS_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${APPS_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegDWORD HKCU "${APPS_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKCU "${APPS_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr HKCU "${APPS_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${APPS_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE},0"
  WriteRegStr HKCU "${APPS_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${APPS_KEY}" "InstallDate" "$2$1$0"
  WriteRegStr HKCU "${APPS_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}" _?=$INSTDIR'
  WriteRegStr HKCU "${APPS_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKCU "${APPS_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${APPS_KEY}" "NoRepair" 1
!ifdef SUPPORT_URL
  WriteRegStr HKCU "${APPS_KEY}" "HelpLink" "${SUPPORT_URL}"
  WriteRegStr HKCU "${APPS_KEY}" "URLInfoAbout" "${SUPPORT_URL}"
!endif
  !insertmacro NOTE_WRITE_FAILURE
!ifndef SUPPORT_URL
  ; An older version's links would otherwise stay behind.
  DeleteRegValue HKCU "${APPS_KEY}" "HelpLink"
  DeleteRegValue HKCU "${APPS_KEY}" "URLInfoAbout"
!endif
FunctionEnd

; The program opens the waiter application in Edge, found where the program looks for it.
!macro EDGE_UNDER ROOT_VARIABLE
  ReadEnvStr $1 "${ROOT_VARIABLE}"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\Microsoft\Edge\Application\msedge.exe"
  ${AndIfNot} ${FileExists} "$1\Microsoft\Edge\Application\msedge.exe\*.*"
    StrCpy $0 1
  ${EndIf}
!macroend
Function WarnIfNoEdge
  StrCpy $0 0
  !insertmacro EDGE_UNDER "ProgramFiles(x86)"
  !insertmacro EDGE_UNDER "ProgramFiles"
  !insertmacro EDGE_UNDER "LOCALAPPDATA"
  ${If} $0 == 0
    Push "${MSG_NO_EDGE}"
    Call InstallNote
    MessageBox MB_OK|MB_ICONEXCLAMATION "${MSG_NO_EDGE}" /SD IDOK
  ${EndIf}
FunctionEnd

; /KASA=ADDRESS: the register's address checked and remembered as "IP İLE BAĞLAN" would, by ekdiag
; pair. A failed check does not fail the installation: it is noted and, when someone watches, shown.
Function PairWithRegister
  nsExec::ExecToStack '"$INSTDIR\ekdiag.exe" pair "$Kasa"'
  Pop $0
  Pop $1
  ; ekdiag ends its JSON line with a line feed.
  StrCpy $1 $1 -1
  ${If} $0 == 0
    Push "${NOTE_PAIRED} $1"
    Call InstallNote
  ${Else}
    Push "${NOTE_NOT_PAIRED} $1"
    Call InstallNote
    MessageBox MB_OK|MB_ICONEXCLAMATION "${MSG_NOT_PAIRED}" /SD IDOK
  ${EndIf}
FunctionEnd

Section "${PRODUCT} (gerekli)" SecProgram
  SectionIn RO
  Call CloseRunningPrograms
  Call InstallProgramFiles
  Call WriteShortcutsAndEntry
  Call WarnIfNoEdge
SectionEnd

Section "Masaüstü kısayolu" SecDesktop
  SetOutPath "$LOCALAPPDATA"
  ClearErrors
  CreateShortcut "$DESKTOP\${SHORTCUT_NAME}" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0 \
    SW_SHOWNORMAL "" "${MAIN_DESCRIPTION}"
  !insertmacro NOTE_WRITE_FAILURE
SectionEnd

Section "Windows oturumu açılınca başlat" SecStartup
  ClearErrors
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${MAIN_EXE}"'
  !insertmacro NOTE_WRITE_FAILURE
  ; Turned off earlier in Task Manager's Startup tab, Windows would go on skipping it.
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${RUN_VALUE}"
SectionEnd

; Last: an update may turn an option off, so what is not chosen is removed; the choices are kept
; for the next update; the register given by /KASA= is paired; a failed write is reported; and a
; program that was running when the update began runs again.
Section "-Options and restart"
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\${SHORTCUT_NAME}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecStartup}
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ClearErrors
  WriteRegDWORD HKCU "${APPS_KEY}" "EstimatedSize" $0
  ${If} ${SectionIsSelected} ${SecDesktop}
    WriteRegDWORD HKCU "${OPTIONS_KEY}" "DesktopShortcut" 1
  ${Else}
    WriteRegDWORD HKCU "${OPTIONS_KEY}" "DesktopShortcut" 0
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecStartup}
    WriteRegDWORD HKCU "${OPTIONS_KEY}" "StartAtLogon" 1
  ${Else}
    WriteRegDWORD HKCU "${OPTIONS_KEY}" "StartAtLogon" 0
  ${EndIf}
  !insertmacro NOTE_WRITE_FAILURE

  ${If} $Kasa != ""
    Call PairWithRegister
  ${EndIf}

  ${If} $WriteFailed == 1
    MessageBox MB_OK|MB_ICONSTOP "${MSG_NOT_ALL_WRITTEN}" /SD IDOK
    !insertmacro QUIT_WITH "" ${EXIT_NOT_WRITTEN}
  ${EndIf}
  Call RestartIfWasRunning
SectionEnd

; UNSELECT_IF_OFF VALUE SWITCH SECTION: the option is off when the last installation recorded
; it so, or when the switch is on the command line.
!macro UNSELECT_IF_OFF VALUE SWITCH SECTION
  ClearErrors
  ReadRegDWORD $0 HKCU "${OPTIONS_KEY}" "${VALUE}"
  ${IfNot} ${Errors}
  ${AndIf} $0 == 0
    !insertmacro UnselectSection ${SECTION}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "${SWITCH}" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SECTION}
  ${EndIf}
!macroend

Function .onInit
  Call RefuseWrongAccount
  Call DeleteLeftovers
  ${GetParameters} $R0
  !insertmacro UNSELECT_IF_OFF "DesktopShortcut" "/NODESKTOP" ${SecDesktop}
  !insertmacro UNSELECT_IF_OFF "StartAtLogon" "/NOSTARTUP" ${SecStartup}
  ClearErrors
  ${GetOptions} $R0 "/KASA=" $Kasa
FunctionEnd

; NSIS's own failures (the temporary folder cannot be written) end with the same code as ours.
Function .onInstFailed
  Call RestartIfWasRunning
  SetErrorLevel ${EXIT_NOT_WRITTEN}
FunctionEnd

; ---- removing ----

; Started in place (the registered commands pass _?=INSTDIR), the uninstaller hands the work to a copy
; of itself in the temporary folder, waits for it and returns its exit code: a running program file
; cannot be deleted, and without the wait a script would see the uninstaller end before the removal.
; (Started without _?=, NSIS itself makes such a copy, but returns at once.)
; NSIS keeps its own program file open, without leave to rename it, to unpack from it; this one
; unpacks nothing more (its plugin is out already). Closed, the file (mapped as a running image,
; which Windows lets be moved though not deleted) can be moved out of the install folder, by the copy
; or, when there is no copy, by this process itself, so that the folder goes before this one ends.
Function un.ReleaseOwnFile
  StrCpy $2 4
  ${Do}
    System::Call 'kernel32::GetFinalPathNameByHandleW(p r2, w .r3, i ${NSIS_MAX_STRLEN}, i 0) i .r4'
    ${If} $4 <> 0
    ${AndIf} $3 == "\\?\$EXEPATH"
      System::Call 'kernel32::CloseHandle(p r2) i'
    ${EndIf}
    IntOp $2 $2 + 4
  ${LoopUntil} $2 > 4096
FunctionEnd

; When the copy cannot be made or cannot start (a policy or an antivirus that blocks programs in the
; temporary folder), the removal is done here, in place, and ends with its own exit code.
Function un.HandOverAndWait
  GetTempFileName $0
  ClearErrors
  CopyFiles /SILENT "$EXEPATH" "$0.exe"
  ${If} ${Errors}
    Delete "$0.exe"
    Delete "$0"
    Call un.ReleaseOwnFile
    Return
  ${EndIf}
  ; Before the copy starts: it moves this file out of the install folder (or, when it cannot start,
  ; this process does).
  Call un.ReleaseOwnFile
  ; Not the install folder: a folder that is a running process's working folder cannot be removed.
  SetOutPath "$TEMP"
  ClearErrors
  ; ExecWait sets the error flag when the program cannot be started; its variable is then undefined.
  ExecWait '"$0.exe" $R0 _?=$INSTDIR' $1
  ${If} ${Errors}
    Delete "$0.exe"
    Delete "$0"
    Return
  ${EndIf}
  Delete "$0.exe"
  Delete "$0"
  SetErrorLevel $1
  Quit
FunctionEnd

; Lists in $2 what the folder $R1 still holds, the name $R2 aside, one "\r\n  name" each ("" when
; nothing), for the person and for the script's log.
Function un.ListLeftInFolder
  StrCpy $2 ""
  FindFirst $0 $1 "$R1\*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
    ${AndIf} $1 != $R2
      StrCpy $2 "$2$\r$\n  $1"
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
FunctionEnd

; Reports that the program folder stays, with what is left in it, and ends with EXIT_NOT_WRITTEN.
Function un.ReportFolderLeft
  DetailPrint "Silinemedi: $INSTDIR:$2"
  MessageBox MB_OK|MB_ICONEXCLAMATION "${MSG_FOLDER_LEFT} $INSTDIR$2$\r$\n$\r$\n${MSG_FOLDER_LEFT_NEXT}" /SD IDOK
  SetErrorLevel ${EXIT_NOT_WRITTEN}
FunctionEnd

Section "un.${PRODUCT}" UnSecProgram
  SectionIn RO
  ; Out of the folder first: a folder that is some process's working directory cannot be removed.
  SetOutPath "$TEMP"
  Call un.CloseRunningPrograms
  Delete "$INSTDIR\${MAIN_EXE}"
  Delete "$INSTDIR\ekdiag.exe"
  Delete "$INSTDIR\BENIOKU.txt"
  Delete "$INSTDIR\*${ASIDE}"
  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  Delete "$SMPROGRAMS\${DOCTOR_SHORTCUT_NAME}"
  Delete "$SMPROGRAMS\${README_SHORTCUT_NAME}"
  Delete "$DESKTOP\${SHORTCUT_NAME}"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegValue HKCU "${STARTUP_APPROVED_KEY}" "${RUN_VALUE}"
  ; While another file stays, so do the uninstaller and the Apps entry (and the options with it):
  ; the removal can be tried again from Apps once the file is free.
  StrCpy $R1 "$INSTDIR"
  StrCpy $R2 "${UNINSTALLER}"
  Call un.ListLeftInFolder
  ${If} $2 != ""
    Call un.ReportFolderLeft
    Return
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  ; A running uninstaller (the one that waits for this copy, or this one) still runs from there: a
  ; running program file can be moved, though not deleted, so it goes out of the way of RMDir.
  ${If} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    CreateDirectory "${LEFTOVERS}"
    GetTempFileName $0 "${LEFTOVERS}"
    Delete "$0"
    Rename "$INSTDIR\${UNINSTALLER}" "$0"
  ${EndIf}
  RMDir "$INSTDIR"
  ; The VELMOR folder above it goes too, unless something else of ours lives there.
  ${GetParent} "$INSTDIR" $0
  RMDir "$0"
  ${If} ${FileExists} "$INSTDIR\*.*"
    StrCpy $R2 ""
    Call un.ListLeftInFolder
    Call un.ReportFolderLeft
    Return
  ${EndIf}
  DeleteRegKey HKCU "${APPS_KEY}"
  DeleteRegKey HKCU "${OPTIONS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\VELMOR"
SectionEnd

; Off by default: a reinstall should find the register it already knew. Edge, while it shows the
; waiter application, keeps its profile (which may hold the waiters' logins) in use.
Section /o "un.Ayarlarımı da sil (kayıtlı ana kasa, günlükler, Edge profili; önce Edge'i kapatın)" UnSecSettings
  RMDir /r "${DATA_FOLDER}"
  ${IfNot} ${FileExists} "${DATA_FOLDER}\*.*"
    RMDir "$LOCALAPPDATA\VELMOR"
    Return
  ${EndIf}
  StrCpy $R1 "${DATA_FOLDER}"
  StrCpy $R2 ""
  Call un.ListLeftInFolder
  DetailPrint "Silinemedi: ${DATA_FOLDER}:$2"
  MessageBox MB_OK|MB_ICONEXCLAMATION "${MSG_SETTINGS_LEFT}$2$\r$\n$\r$\n${MSG_SETTINGS_LEFT_NEXT}" /SD IDOK
  ; A program folder that stayed is the worse news: its code stands.
  GetErrorLevel $0
  ${If} $0 <> ${EXIT_NOT_WRITTEN}
    SetErrorLevel ${EXIT_SETTINGS_LEFT}
  ${EndIf}
SectionEnd

Function un.onInit
  Call un.RefuseWrongAccount
  Call un.DeleteLeftovers
  ${GetParameters} $R0
  ${If} "$EXEDIR" == "$INSTDIR"
    Call un.HandOverAndWait
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
