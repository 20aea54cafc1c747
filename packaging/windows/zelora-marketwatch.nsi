; The per-user installer of Zelora Market Watch: no administrator rights, the
; program in the user's own programs folder (where it can write its log next
; to itself), a Start-menu shortcut, an entry in "Apps and features" and,
; when chosen, a start at logon.
;
;   makensis -DMW_VERSION=1.2.3 -DMW_PROGRAM=<zelora-marketwatch.exe>
;            -DMW_OUTFILE=<setup.exe> [-DMW_PUBLISHER=<text>] [-DMW_ICON=<.ico>]
;            zelora-marketwatch.nsi
;
; Switches of the built installer:
;   /S              silent: the default choices (autostart on)
;   /NOAUTOSTART    no start at logon (the box starts cleared; with /S: off)
;   /D=<folder>     another folder (last on the line, no quotes)
; The uninstaller takes /S as well.

; A 64-bit installer for the 64-bit program where this NSIS has the 64-bit
; stubs (Debian's has); a 32-bit one does the same job, as nothing it touches
; is redirected for 32-bit programs.
!if /FileExists "${NSISDIR}\Stubs\lzma_solid-amd64-unicode"
  Target amd64-unicode
!else
  Unicode true
!endif
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef MW_VERSION | MW_PROGRAM | MW_OUTFILE
  !error "Define MW_VERSION, MW_PROGRAM and MW_OUTFILE (see the top of this file)"
!endif
!ifndef MW_PUBLISHER
  !define MW_PUBLISHER "Zelora Stock Exchange"
!endif

!define MW_NAME "Zelora Market Watch"
!define MW_EXE "zelora-marketwatch.exe"
!define MW_UNINSTALLER "uninstall.exe"
; The name of both registry entries: the "Apps and features" key and the
; logon value.
!define MW_KEY "ZeloraMarketWatch"
!define MW_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${MW_KEY}"
!define MW_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define MW_SHORTCUT "$SMPROGRAMS\${MW_NAME}.lnk"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

Name "${MW_NAME}"
OutFile "${MW_OUTFILE}"
BrandingText "${MW_NAME} ${MW_VERSION}"
; A later installer goes where the earlier one went, unless told otherwise.
InstallDir "$LOCALAPPDATA\Programs\${MW_NAME}"
InstallDirRegKey HKCU "${MW_UNINSTALL_KEY}" "InstallLocation"

!ifdef MW_ICON
  !define MUI_ICON "${MW_ICON}"
  !define MUI_UNICON "${MW_ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\${MW_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${MW_NAME} now"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${MW_VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${MW_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${MW_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${MW_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${MW_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${MW_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${MW_PUBLISHER}"

; A running copy holds its program file open, so an update or a removal
; first asks it to close, as its own Exit would; one that does not close in
; time is ended. Either way the file is writable afterwards, or the copy
; fails with NSIS's own message.
!macro MW_CLOSE_PROGRAM prefix
  ; $0 is "free" once the program file opens for writing, within 25 tries
  ; 200 ms apart, else "busy".
  Function ${prefix}mwWaitUntilWritable
    StrCpy $0 "busy"
    StrCpy $1 0
    ${Do}
      ClearErrors
      FileOpen $2 "$INSTDIR\${MW_EXE}" a
      ${IfNot} ${Errors}
        FileClose $2
        StrCpy $0 "free"
        ${Break}
      ${EndIf}
      IntOp $1 $1 + 1
      ${If} $1 >= 25
        ${Break}
      ${EndIf}
      Sleep 200
    ${Loop}
  FunctionEnd

  Function ${prefix}mwCloseProgram
    ${IfNot} ${FileExists} "$INSTDIR\${MW_EXE}"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $2 "$INSTDIR\${MW_EXE}" a
    ${IfNot} ${Errors}
      FileClose $2
      Return
    ${EndIf}
    DetailPrint "Closing ${MW_NAME}"
    nsExec::Exec '"$SYSDIR\taskkill.exe" /IM ${MW_EXE}'
    Pop $0
    Call ${prefix}mwWaitUntilWritable
    ${If} $0 == "free"
      Return
    ${EndIf}
    nsExec::Exec '"$SYSDIR\taskkill.exe" /F /IM ${MW_EXE}'
    Pop $0
    Call ${prefix}mwWaitUntilWritable
  FunctionEnd
!macroend
!insertmacro MW_CLOSE_PROGRAM ""
!insertmacro MW_CLOSE_PROGRAM "un."

Section "!${MW_NAME}" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  Call mwCloseProgram
  File "/oname=${MW_EXE}" "${MW_PROGRAM}"
  WriteUninstaller "$INSTDIR\${MW_UNINSTALLER}"
  CreateShortcut "${MW_SHORTCUT}" "$INSTDIR\${MW_EXE}" "" "$INSTDIR\${MW_EXE}" 0 \
    SW_SHOWNORMAL "" "Live quotes of the Zelora exchange's currency futures"

  ; An earlier choice to start at logon ends here; the next section makes it
  ; again when it is chosen this time.
  DeleteRegValue HKCU "${MW_RUN_KEY}" "${MW_KEY}"

  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "DisplayName" "${MW_NAME}"
  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "DisplayVersion" "${MW_VERSION}"
  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "Publisher" "${MW_PUBLISHER}"
  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${MW_EXE},0"
  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${MW_UNINSTALLER}"'
  WriteRegStr HKCU "${MW_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${MW_UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${MW_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${MW_UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes, as the compiler counted the section's files.
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${MW_UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Start at logon" SecAutostart
  WriteRegStr HKCU "${MW_RUN_KEY}" "${MW_KEY}" '"$INSTDIR\${MW_EXE}"'
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} \
    "The gadget, its Start-menu shortcut and its entry in Apps and features."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} \
    "Start ${MW_NAME} whenever you sign in to Windows."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOAUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}
FunctionEnd

; Removes exactly what the installer put there. The program's daily logs
; (AppLog_DDMMYYYY.log) stay, and so does the folder while it holds them.
Section "Uninstall"
  Call un.mwCloseProgram
  Delete "$INSTDIR\${MW_EXE}"
  Delete "$INSTDIR\${MW_UNINSTALLER}"
  Delete "${MW_SHORTCUT}"
  DeleteRegValue HKCU "${MW_RUN_KEY}" "${MW_KEY}"
  DeleteRegKey HKCU "${MW_UNINSTALL_KEY}"
  RMDir "$INSTDIR"
SectionEnd
