; The installer's own steps and texts, included by the script that CPack makes
; (cmake/Packaging.cmake): what it does with a Quorvel already installed, and the standard fields
; of the uninstall entry that CPack does not write. ${VERSION} is this installer's version.
!include "WordFunc.nsh"
!include "FileFunc.nsh"

!define QUORVEL_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"

; A Quorvel of this version or an older one is uninstalled before the files go in, without
; questions. A newer one is replaced only when the user says so, asked with both versions named
; before the first page; an installation without questions (/S) keeps it, installs nothing and
; ends with exit code 2.
Var QuorvelDowngradeAgreed

; $R9: the installed version when it is newer than this installer's, else "".
Function QuorvelNewerInstalled
  StrCpy $R9 ""
  ReadRegStr $R8 SHCTX "${QUORVEL_UNINSTALL_KEY}" "DisplayVersion"
  StrCmp $R8 "" done
  ${VersionCompare} "$R8" "${VERSION}" $R7
  StrCmp $R7 "1" 0 done
  StrCpy $R9 $R8
done:
FunctionEnd

; Asks whether to replace the newer version; goes to the label yes when the user agrees.
!macro QUORVEL_ASK_DOWNGRADE installed yes
  MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
    "Quorvel ${installed} is installed, which is newer than Quorvel ${VERSION} of this installer.$\n$\nReplace Quorvel ${installed} with the older Quorvel ${VERSION}?" \
    /SD IDNO IDYES ${yes}
!macroend

; Before the first page (the interactive installer only).
!define MUI_CUSTOMFUNCTION_GUIINIT QuorvelAskBeforeDowngrade
Function QuorvelAskBeforeDowngrade
  Call QuorvelNewerInstalled
  StrCmp $R9 "" done
  !insertmacro QUORVEL_ASK_DOWNGRADE $R9 agreed
  SetErrorLevel 2
  Quit
agreed:
  StrCpy $QuorvelDowngradeAgreed "yes"
done:
FunctionEnd

; First thing of the installation.
Function QuorvelReplaceInstalled
  ReadRegStr $0 SHCTX "${QUORVEL_UNINSTALL_KEY}" "DisplayVersion"
  ReadRegStr $1 SHCTX "${QUORVEL_UNINSTALL_KEY}" "UninstallString"
  StrCmp $1 "" done
  Call QuorvelNewerInstalled
  StrCmp $R9 "" replace
  StrCmp $QuorvelDowngradeAgreed "yes" replace
  !insertmacro QUORVEL_ASK_DOWNGRADE $R9 replace
  Abort "Quorvel $R9 is kept: Quorvel ${VERSION} was not installed."
replace:
  ; The uninstall command is the uninstaller's path, in quotes.
  StrCpy $3 $1 1
  StrCmp $3 '"' 0 +2
    StrCpy $1 $1 -1 1
  ${GetParent} "$1" $4
  DetailPrint "Uninstalling Quorvel $0 from $4 first"
  ; _?= runs the uninstaller in place, so that ExecWait waits for it; it then leaves itself.
  ClearErrors
  ExecWait '"$1" /S _?=$4' $5
  IfErrors failed
  StrCmp $5 "0" 0 failed
  Delete "$1"
  RMDir "$4"
  Goto done
failed:
  MessageBox MB_OK|MB_ICONSTOP "Quorvel $0 in $4 could not be uninstalled: Quorvel ${VERSION} was not installed." /SD IDOK
  Abort "Quorvel $0 could not be uninstalled."
done:
FunctionEnd

; Once the files are in: the size, the folder and the command that uninstalls without questions.
Function QuorvelWriteUninstallEntry
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${QUORVEL_UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegStr SHCTX "${QUORVEL_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${QUORVEL_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
FunctionEnd
