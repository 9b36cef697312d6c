; The installer of VELMOR Ek Kullanıcı: one user, no administrator rights, Turkish pages, 64-bit.
; Built by scripts/package: makensis -INPUTCHARSET UTF8 -DVERSION=.. -DSTAGE=.. -DICON=.. -DOUTFILE=..
; [-DSIGN=script], where STAGE holds the stripped (and signed) EkKullanici.exe, ekdiag.exe and BENIOKU.txt.
;
; Silent use (/S) takes the defaults, or the options of the installation it updates; switches:
;   installer:   /NODESKTOP (no desktop shortcut)   /NOSTARTUP (do not start at logon)
;   uninstaller: /REMOVESETTINGS (also remove the pairing record, the log and the Edge profile)

Unicode true
; The program is 64-bit, and a 64-bit installer also runs where only 64-bit Windows programs do.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION | STAGE | ICON | OUTFILE
  !error "VERSION, STAGE, ICON and OUTFILE must be defined (scripts/package does)"
!endif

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
; The options the user chose, read back when a newer version is installed over this one.
!define OPTIONS_KEY "Software\VELMOR\EkKullanici"
!define SHORTCUT_NAME "${PRODUCT}.lnk"
; The technician's diagnosis: a console that runs `ekdiag doctor` and stays open until Enter.
!define DOCTOR_SHORTCUT_NAME "VELMOR Ağ Tanılama.lnk"
; How long a running program gets to close before the installer gives up.
!define CLOSE_WAIT_MS 15000
!define SYNCHRONIZE_ACCESS 0x00100000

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

; Closes a running program before its files are replaced or removed: WM_CLOSE to its main window,
; then wait for its process to end (until then it holds its exe and its working folder). If it does
; not end in time, say so and stop, rather than fail half-way over a locked file.
!macro DEFINE_CLOSE_RUNNING PREFIX
Function ${PREFIX}CloseRunningProgram
  StrCpy $WasRunning 0
  FindWindow $0 "${MAIN_CLASS}"
  ${If} $0 == 0
    Return
  ${EndIf}
  StrCpy $WasRunning 1
  DetailPrint "Çalışan ${PRODUCT} kapatılıyor..."
  System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1) i'
  System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE_ACCESS}, i 0, i r1) p .r2'
  SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${If} $2 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r3'
    System::Call 'kernel32::CloseHandle(p r2)'
  ${Else}
    ; No handle on the process: its window going away is the best sign there is.
    StrCpy $3 1
    StrCpy $1 0
    ${DoWhile} $1 < ${CLOSE_WAIT_MS}
      FindWindow $0 "${MAIN_CLASS}"
      ${If} $0 == 0
        StrCpy $3 0
        ${Break}
      ${EndIf}
      Sleep 100
      IntOp $1 $1 + 100
    ${Loop}
  ${EndIf}
  ${If} $3 != 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} kapatılamadı. Programı kapatıp bu işlemi yeniden başlatın." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING ""
!insertmacro DEFINE_CLOSE_RUNNING "un."

Section "${PRODUCT} (gerekli)" SecProgram
  SectionIn RO
  ; Before anything is written: if the program will not close, nothing is left half-installed.
  Call CloseRunningProgram
  SetOutPath "$INSTDIR"
  File "${STAGE}/${MAIN_EXE}"
  File "${STAGE}/ekdiag.exe"
  File "${STAGE}/BENIOKU.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; What we start (shortcuts, the restart after an update, the finish page) gets a working folder
  ; outside the program's own: the program hands its working folder on to Edge, and a folder that
  ; is a running process's working folder cannot be removed by an uninstall.
  SetOutPath "$LOCALAPPDATA"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0
  CreateShortcut "$SMPROGRAMS\${DOCTOR_SHORTCUT_NAME}" "$INSTDIR\ekdiag.exe" "doctor --pause" "$INSTDIR\${MAIN_EXE}" 0

  WriteRegStr HKCU "${APPS_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${APPS_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${APPS_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${APPS_KEY}" "DisplayIcon" "$INSTDIR\${MAIN_EXE},0"
  WriteRegStr HKCU "${APPS_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${APPS_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${APPS_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${APPS_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${APPS_KEY}" "NoRepair" 1
SectionEnd

Section "Masaüstü kısayolu" SecDesktop
  SetOutPath "$LOCALAPPDATA"
  CreateShortcut "$DESKTOP\${SHORTCUT_NAME}" "$INSTDIR\${MAIN_EXE}" "" "$INSTDIR\${MAIN_EXE}" 0
SectionEnd

Section "Windows oturumu açılınca başlat" SecStartup
  WriteRegStr HKCU "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${MAIN_EXE}"'
SectionEnd

; Last: an update may turn an option off, so what is not chosen is removed; the choices are kept
; for the next update; and a program that was running when the update began runs again.
Section "-Options and restart"
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\${SHORTCUT_NAME}"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecStartup}
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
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

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${APPS_KEY}" "EstimatedSize" $0

  SetOutPath "$LOCALAPPDATA"
  ${If} $WasRunning == 1
    Exec '"$INSTDIR\${MAIN_EXE}"'
  ${EndIf}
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
  ${GetParameters} $R0
  !insertmacro UNSELECT_IF_OFF "DesktopShortcut" "/NODESKTOP" ${SecDesktop}
  !insertmacro UNSELECT_IF_OFF "StartAtLogon" "/NOSTARTUP" ${SecStartup}
FunctionEnd

Section "un.${PRODUCT}" UnSecProgram
  SectionIn RO
  ; Out of the folder first: a folder that is some process's working directory cannot be removed.
  SetOutPath "$TEMP"
  Call un.CloseRunningProgram
  Delete "$INSTDIR\${MAIN_EXE}"
  Delete "$INSTDIR\ekdiag.exe"
  Delete "$INSTDIR\BENIOKU.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The VELMOR folder above it goes too, unless something else of ours lives there.
  ${GetParent} "$INSTDIR" $0
  RMDir "$0"
  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  Delete "$SMPROGRAMS\${DOCTOR_SHORTCUT_NAME}"
  Delete "$DESKTOP\${SHORTCUT_NAME}"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegKey HKCU "${APPS_KEY}"
  DeleteRegKey HKCU "${OPTIONS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\VELMOR"
SectionEnd

; Off by default: a reinstall should find the register it already knew.
Section /o "un.Ayarlarımı da sil (kayıtlı ana kasa, bağlantı günlüğü, Edge profili)" UnSecSettings
  RMDir /r "$LOCALAPPDATA\VELMOR\EkKullanici"
  RMDir "$LOCALAPPDATA\VELMOR"
SectionEnd

Function un.onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${UnSecSettings}
  ${EndIf}
FunctionEnd
