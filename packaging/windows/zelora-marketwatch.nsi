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
;   /D=<folder>     another folder (last on the line, no quotes): a full path
;                   (C:\... or \\server\share\...; forward slashes read as
;                   back slashes), not a drive's or share's root, and either
;                   empty, not there yet, or this program's own
; A folder that breaks these rules is refused, not replaced by another: a
; silent installer writes why to its standard error and exits with 2, the
; installer with pages says why and lets the user choose again.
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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE mwLeaveDirectory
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

; The folder given with /D=, as typed, in $R0; empty when none was given.
; NSIS takes /D= off $CMDLINE, and puts the earlier or the default folder in
; the place of one it cannot use without a word, so the process's own
; command line is read. A quoted "/D=..." counts too: NSIS would pass over
; it, and install somewhere else than the user asked.
Function mwGivenFolder
  System::Call 'kernel32::GetCommandLine() t .r1'
  StrCpy $R0 ""
  StrLen $2 $1
  IntOp $2 $2 - 4
  ${DoWhile} $2 >= 0
    StrCpy $3 $1 4 $2
    StrCpy $4 $1 5 $2
    ${If} $3 S== " /D="
      IntOp $2 $2 + 4
      StrCpy $R0 $1 "" $2
      ${Break}
    ${ElseIf} $4 S== ' "/D='
      IntOp $2 $2 + 5
      StrCpy $R0 $1 "" $2
      StrCpy $3 $R0 1 -1
      ${IfThen} $3 == '"' ${|} StrCpy $R0 $R0 -1 ${|}
      ${Break}
    ${EndIf}
    IntOp $2 $2 - 1
  ${Loop}
FunctionEnd

; A folder as the program takes it, in $R0: forward slashes as back slashes,
; no blanks or back slashes at its end (a root keeps its own).
Function mwNormalFolder
  StrCpy $1 ""
  StrLen $2 $R0
  StrCpy $3 0
  ${DoWhile} $3 < $2
    StrCpy $4 $R0 1 $3
    ${If} $4 == "/"
      StrCpy $4 "\"
    ${EndIf}
    StrCpy $1 "$1$4"
    IntOp $3 $3 + 1
  ${Loop}
  ${Do}
    StrCpy $4 $1 1 -1
    StrLen $2 $1
    ${If} $4 == " "
    ${OrIf} $4 == "\"
    ${AndIf} $2 > 3
      StrCpy $1 $1 -1
    ${Else}
      ${Break}
    ${EndIf}
  ${Loop}
  StrCpy $R0 $1
FunctionEnd

; Whether the program may be installed into the folder $R0: $R1 is empty
; when it may, else says why not. A drive's or a share's root, a path that
; is not absolute (which would depend on where the installer was started)
; and a folder that holds files of another program are refused: the
; uninstaller removes its own files by name, and an uninstall.exe there may
; be another program's.
Function mwCheckFolder
  StrCpy $R1 ""
  StrCpy $1 $R0 1 1
  StrCpy $2 $R0 1 2
  StrCpy $3 $R0 2
  StrCpy $5 $R0 1
  ${If} $1 == ":"
  ${AndIf} $2 == "\"
    ; C:\folder: a letter, and more than the root.
    StrCpy $4 $R0 "" 3
    ${If} $4 == ""
      StrCpy $R1 "$R0 is the root of a drive. Choose a folder of its own, such as $R0${MW_NAME}."
      Return
    ${EndIf}
    StrCpy $7 "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    StrCpy $3 0
    ${Do}
      StrCpy $1 $7 1 $3
      ${If} $1 == ""
        StrCpy $R1 "$R0 is not a full path: it must begin with a drive's letter, as C:\Apps\${MW_NAME} does."
        Return
      ${EndIf}
      ${IfThen} $1 == $5 ${|} ${Break} ${|}
      IntOp $3 $3 + 1
    ${Loop}
  ${ElseIf} $3 == "\\"
    ; \\server\share\folder: at least three names.
    StrCpy $4 $R0 "" 2
    StrCpy $6 0
    StrLen $2 $4
    StrCpy $3 0
    ${DoWhile} $3 < $2
      StrCpy $1 $4 1 $3
      ${If} $1 == "\"
        IntOp $6 $6 + 1
      ${EndIf}
      IntOp $3 $3 + 1
    ${Loop}
    ${If} $6 < 2
      StrCpy $R1 "$R0 is the root of a network share. Choose a folder of its own, such as $R0\${MW_NAME}."
      Return
    ${EndIf}
  ${Else}
    StrCpy $R1 "$R0 is not a full path. Name the folder in full, such as C:\Apps\${MW_NAME}."
    Return
  ${EndIf}
  ; No character that Windows refuses in a name.
  StrLen $2 $R0
  StrCpy $3 2
  ${DoWhile} $3 < $2
    StrCpy $1 $R0 1 $3
    ${If} $1 == ":"
    ${OrIf} $1 == "*"
    ${OrIf} $1 == "?"
    ${OrIf} $1 == '"'
    ${OrIf} $1 == "<"
    ${OrIf} $1 == ">"
    ${OrIf} $1 == "|"
      StrCpy $R1 "$R0 is not a folder's name: it holds $\"$1$\"."
      Return
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  ${If} ${FileExists} "$R0\*.*"
    ; An earlier installation of this program, where it was registered, or
    ; a folder that holds nothing but this program's own files.
    ReadRegStr $1 HKCU "${MW_UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == $R0
      Return
    ${EndIf}
    StrCpy $6 ""  ; "ours" once the program is there
    FindFirst $2 $3 "$R0\*"
    ${DoWhile} $3 != ""
      StrCpy $4 $3 7
      StrCpy $1 $3 "" -4
      ${If} $3 == "${MW_EXE}"
        StrCpy $6 "ours"
      ${ElseIf} $4 == "AppLog_"
      ${AndIf} $1 == ".log"
        ; the program's logs, which its uninstaller leaves
      ${ElseIf} $3 != "."
      ${AndIf} $3 != ".."
      ${AndIf} $3 != "${MW_UNINSTALLER}"
        StrCpy $6 "other"
        ${Break}
      ${EndIf}
      FindNext $2 $3
    ${Loop}
    FindClose $2
    ; Files of this program's, but no program: another's uninstall.exe, say.
    ${If} $6 == ""
    ${AndIfNot} ${FileExists} "$R0\${MW_UNINSTALLER}"
      Return
    ${EndIf}
    ${If} $6 != "ours"
      StrCpy $R1 "$R0 holds files of another program. Choose an empty folder, or a new one such as $R0\${MW_NAME}."
    ${EndIf}
  ${ElseIf} ${FileExists} $R0
    StrCpy $R1 "$R0 is a file, not a folder."
  ${EndIf}
FunctionEnd

; Says why the folder $R0 is refused: in a message box, or, when silent, on
; the standard error, for the script that started the installer.
Function mwRefuseFolder
  ${If} ${Silent}
    System::Call 'kernel32::GetStdHandle(i -12) p .r1'
    ${If} $1 != 0
    ${AndIf} $1 != -1
      FileWrite $1 "${MW_NAME} setup: $R1$\r$\n"
    ${EndIf}
  ${Else}
    MessageBox MB_OK|MB_ICONSTOP "$R1"
  ${EndIf}
FunctionEnd

Function mwLeaveDirectory
  StrCpy $R0 $INSTDIR
  Call mwNormalFolder
  Call mwCheckFolder
  ${If} $R1 != ""
    Call mwRefuseFolder
    Abort
  ${EndIf}
  StrCpy $INSTDIR $R0
FunctionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOAUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}

  ; The folder: the one given, else the earlier installation's or the
  ; default, which NSIS has put in $INSTDIR.
  Call mwGivenFolder
  ${If} $R0 == ""
    StrCpy $R0 $INSTDIR
  ${EndIf}
  Call mwNormalFolder
  Call mwCheckFolder
  ${If} $R1 == ""
    StrCpy $INSTDIR $R0
  ${Else}
    Call mwRefuseFolder
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    ; With pages, the user chooses again, from the earlier or default one.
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
