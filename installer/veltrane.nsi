; The veltrane installer: the 64-bit screen saver on 64-bit Windows, the 32-bit one on 32-bit
; Windows, copied into the system folder where the screen-saver settings look, and selected as
; the current user's screen saver. An uninstaller is registered in Add/Remove Programs. /S runs
; either silently. Built by installer/CMakeLists.txt:
;   makensis -DVERSION=1.0 -DVERSION4=1.0.0.0 -DSCR32=... -DSCR64=... -DICON=... -DWELCOME=... \
;            -DPUBLISHER=... -DURL=... -DSETTINGS_KEY=... -DOUTFILE=... veltrane.nsi
; SETTINGS_KEY is the program's settings key (settings/saver_settings.h), which the uninstaller
; removes when the user asks.
Unicode true
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include x64.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\veltrane"
!define DESKTOP_KEY "Control Panel\Desktop"
!ifndef SETTINGS_KEY
  !error "SETTINGS_KEY is not given (-DSETTINGS_KEY=...)"
!endif

Name "veltrane"
OutFile "${OUTFILE}"
; Our line at the foot of every page, instead of the installer tool's name and version.
BrandingText "veltrane ${VERSION}"
; System32 and the machine-wide uninstall entry need an administrator.
RequestExecutionLevel admin
; The uninstaller's folder; the screen saver itself goes into the system folder.
InstallDir "$PROGRAMFILES\veltrane"

VIProductVersion "${VERSION4}"
; No copyright line: the version block carries name, description and version only.
!pragma warning disable 9100
VIAddVersionKey "ProductName" "veltrane"
VIAddVersionKey "FileDescription" "veltrane screen saver setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The rain's own glyphs (tools/welcome_picture.cpp), instead of the tool's default picture.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_WELCOMEPAGE_TEXT "This installs the veltrane screen saver for this computer and selects it as your screen saver.$\r$\n$\r$\nClick Install to continue."
!define MUI_FINISHPAGE_TEXT "veltrane is installed and selected as your screen saver."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The 64-bit registry view and Program Files on 64-bit Windows. The installer itself is a
; 32-bit program, so the system folder is redirected to SysWOW64 unless redirection is off.
!macro NativeView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; The size of a file in KiB, rounded up, into $var (0 when it cannot be opened).
!macro FileKiB path var
  StrCpy ${var} 0
  ClearErrors
  FileOpen $0 "${path}" r
  ${IfNot} ${Errors}
    FileSeek $0 0 END ${var}
    FileClose $0
    IntOp ${var} ${var} + 1023
    IntOp ${var} ${var} / 1024
  ${EndIf}
!macroend

Function .onInit
  !insertmacro NativeView
  ${If} ${RunningX64}
    StrCpy $INSTDIR "$PROGRAMFILES64\veltrane"
  ${EndIf}
FunctionEnd

Section "veltrane"
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    SetOutPath "$SYSDIR"
    File "/oname=veltrane.scr" "${SCR64}"
    ${EnableX64FSRedirection}
  ${Else}
    SetOutPath "$SYSDIR"
    File "/oname=veltrane.scr" "${SCR32}"
  ${EndIf}
  ; The string as the 64-bit settings read it: $SYSDIR names System32 either way.
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\veltrane.scr"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "veltrane screen saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\veltrane.scr"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  ; In KiB, as Add/Remove Programs shows it: the screen saver and the uninstaller.
  ${DisableX64FSRedirection}
  !insertmacro FileKiB "$SYSDIR\veltrane.scr" $1
  ${EnableX64FSRedirection}
  !insertmacro FileKiB "$INSTDIR\uninstall.exe" $2
  IntOp $1 $1 + $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What the system's own "Install" of a .scr does: the screen-saver settings with it selected.
Function OpenScreenSaverSettings
  ${DisableX64FSRedirection}
  Exec '"$SYSDIR\rundll32.exe" desk.cpl,InstallScreenSaver $SYSDIR\veltrane.scr'
  ${EnableX64FSRedirection}
FunctionEnd

Function un.onInit
  !insertmacro NativeView
FunctionEnd

Section "Uninstall"
  ${DisableX64FSRedirection}
  Delete /REBOOTOK "$SYSDIR\veltrane.scr"
  ${EnableX64FSRedirection}
  ; No longer the current screen saver once its file is gone (StrCmp ignores case).
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\veltrane.scr"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  ; The settings stay unless the user asks; a silent uninstall keeps them. Without stored
  ; settings there is nothing to ask about (the key cannot be read).
  ClearErrors
  EnumRegValue $0 HKCU "${SETTINGS_KEY}" 0
  ${IfNot} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION "Also remove your veltrane settings?" /SD IDNO IDNO keep_settings
      DeleteRegKey HKCU "${SETTINGS_KEY}"
    keep_settings:
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
