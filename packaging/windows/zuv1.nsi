; The Windows installer of zuv1, for makensis (NSIS 3). It installs for the current user only, with no
; administrator rights: the program into %LOCALAPPDATA%\Programs\zuv1, a Start menu entry, and an
; uninstaller listed under the user's installed apps. The folder is fixed, not chosen: the uninstaller
; removes it whole, which must never be a folder that holds anything else. The learner's own data (%APPDATA%\zuv1, the
; settings under HKCU\Software\zuv1, the sign-in token in the Windows Credential Manager) belong to the
; user and stay when the program is uninstalled.
;
;   makensis /DVERSION=0.1.0 /DSOURCE_DIR=<windeployqt folder> /DOUTFILE=zuv1-0.1.0-setup.exe zuv1.nsi
; SOURCE_DIR is the folder windeployqt filled (zuv1.exe, the Qt DLLs, plugins and QML modules).

Unicode true
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined: makensis /DVERSION=x.y.z ..."
!endif
!ifndef SOURCE_DIR
  !error "SOURCE_DIR is not defined: makensis /DSOURCE_DIR=<windeployqt folder> ..."
!endif
!ifndef OUTFILE
  !define OUTFILE "zuv1-${VERSION}-setup.exe"
!endif

!define APP_NAME "zuv1"
!define APP_EXE "zuv1.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zuv1"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\zuv1"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ShowInstDetails show

!define MUI_ICON "${__FILEDIR__}\zuv1.ico"
!define MUI_UNICON "${__FILEDIR__}\zuv1.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Afrikaans"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APP_NAME} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "zuv1 developers"

Section "zuv1" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${SOURCE_DIR}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "zuv1 developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  ; Only the installed folder goes; the user's data in %APPDATA%\zuv1 stays.
  RMDir /r "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
