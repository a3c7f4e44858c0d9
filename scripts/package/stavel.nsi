; The Windows installer: stavel.clap into %COMMONPROGRAMFILES%\CLAP, Stavel.vst3 into
; %COMMONPROGRAMFILES%\VST3, the licence and notices with an uninstaller into
; %PROGRAMFILES%\Stavel, and an entry in Windows' list of installed programs.
;
;   makensis -DVERSION=x.y.z -DSTAGE=<folder with the Windows package> -DOUTFILE=<setup.exe> stavel.nsi
;
; /S installs and uninstalls silently.
; A 64-bit installer: the plug-ins are 64-bit only, and wine64 runs it without a 32-bit layer.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "x64.nsh"

Name "Stavel ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\Stavel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Stavel"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetRegView 64
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Stavel needs 64-bit Windows."
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Stavel"
  SetOutPath "$COMMONFILES64\CLAP"
  File "${STAGE}/stavel.clap"
  RMDir /r "$COMMONFILES64\VST3\Stavel.vst3"
  SetOutPath "$COMMONFILES64\VST3\Stavel.vst3"
  File /r "${STAGE}/Stavel.vst3/*.*"
  SetOutPath "$INSTDIR"
  File "${STAGE}/README.md"
  File "${STAGE}/LICENSE"
  File "${STAGE}/THIRD_PARTY_NOTICES"
  File "${STAGE}/CHANGELOG.md"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Stavel ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Ferrowick"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$COMMONFILES64\CLAP\stavel.clap"
  RMDir /r "$COMMONFILES64\VST3\Stavel.vst3"
  ; The format folders go only when nothing else is in them.
  RMDir "$COMMONFILES64\CLAP"
  RMDir "$COMMONFILES64\VST3"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\THIRD_PARTY_NOTICES"
  Delete "$INSTDIR\CHANGELOG.md"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
