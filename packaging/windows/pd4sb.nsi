; The Windows installer: per user, without administrator rights.
;   makensis -DVERSION=1.0 -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> pd4sb.nsi
; Silent: setup.exe /S, with /DESKTOP for the desktop shortcut too. While the
; program runs, a silent install or uninstall changes nothing and exits with 2.
; A 64-bit installer for 64-bit programs; it runs where they run (and in a
; Wine without 32-bit support). Unicode, for the Cyrillic names.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "ПД-4сб (налог)"
!define SHORTCUT "ПД-4сб (налог).lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\pd4sb"
; Where the journal lives: the shortcuts start the program there.
!define JOURNAL_DIR "$DOCUMENTS\ПД-4сб"
; The mutex both programs hold while they run (core/runningmark_win.cpp).
!define RUNNING_MUTEX "pd4sb-running"

Name "${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ПД-4сб"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Quillo"
VIAddVersionKey /LANG=1049 "LegalCopyright" "© 2010, 2026 Quillo"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
; The program's terms, to read: there is nothing to accept.
!define MUI_PAGE_HEADER_TEXT "Условия использования"
!define MUI_PAGE_HEADER_SUBTEXT "Условия использования программы ${PRODUCT} и библиотек в ней."
!define MUI_LICENSEPAGE_TEXT_TOP "Прочтите условия использования программы."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Тексты лицензий Qt и libqrencode будут установлены в папку licenses рядом с программой. Нажмите кнопку «Далее»."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\copyright.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; Whether the program runs from $INSTDIR: its mutex, or one of its files that
; cannot be opened for writing (a copy older than the mutex, or a renderer at
; work). Asks to close it, again and again; a cancel, or any silent run, ends
; the setup before a file is touched, with exit status 2.
!macro CLOSE_RUNNING_PROGRAM un what
Function ${un}IsRunning
  Push $0
  Push $1
  StrCpy $1 0
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $1 1
  ${EndIf}
  ${If} $1 == 0
  ${AndIf} ${FileExists} "$INSTDIR\pd4sb.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\pd4sb.exe" a
    ${If} ${Errors}
      StrCpy $1 1
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  ${If} $1 == 0
  ${AndIf} ${FileExists} "$INSTDIR\pd4sb-render.exe"
    ClearErrors
    FileOpen $0 "$INSTDIR\pd4sb-render.exe" a
    ${If} ${Errors}
      StrCpy $1 1
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
  Exch
  Pop $0
  Exch $1
FunctionEnd

Function ${un}CloseRunningProgram
  Push $0
  ${Do}
    Call ${un}IsRunning
    Pop $0
    ${IfThen} $0 == 0 ${|} ${ExitDo} ${|}
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Программа ${PRODUCT} сейчас открыта, и её файлы нельзя заменить.$\r$\n$\r$\nЗакройте программу (сохранив платёж, если нужно) и нажмите «Повтор», чтобы продолжить ${what}.$\r$\nКнопка «Отмена» прекращает ${what}, ничего не меняя." /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
    retry:
  ${Loop}
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAM "" "установку"
!insertmacro CLOSE_RUNNING_PROGRAM "un." "удаление"

Section "Программа" SecProgram
  SectionIn RO
  SetShellVarContext current
  ; Asked again here: the program may have been started while the pages showed.
  Call CloseRunningProgram
  SetOutPath "$INSTDIR"
  File "${STAGE}\pd4sb.exe"
  File "${STAGE}\pd4sb-render.exe"
  File "${STAGE}\ПРОЧТИ.txt"
  File "${STAGE}\copyright.txt"
  File /r "${STAGE}\licenses"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${JOURNAL_DIR}"
  ; A shortcut's working folder is the output folder at the time.
  SetOutPath "${JOURNAL_DIR}"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\pd4sb.exe" "" "$INSTDIR\pd4sb.exe" 0 \
    SW_SHOWNORMAL "" "Заполнение, просмотр и печать бланка ПД-4сб (налог)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quillo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pd4sb.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Ярлык на рабочем столе" SecDesktop
  SetShellVarContext current
  SetOutPath "${JOURNAL_DIR}"
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\pd4sb.exe" "" "$INSTDIR\pd4sb.exe" 0 \
    SW_SHOWNORMAL "" "Заполнение, просмотр и печать бланка ПД-4сб (налог)"
SectionEnd

LangString DESC_SecProgram ${LANG_RUSSIAN} "pd4sb.exe, pd4sb-render.exe и ярлык в меню «Пуск». Журнал платежей хранится в папке «Документы\ПД-4сб»."
LangString DESC_SecDesktop ${LANG_RUSSIAN} "Ярлык на рабочем столе, тоже с рабочей папкой «Документы\ПД-4сб»."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_SecDesktop)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  Call CloseRunningProgram
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

; Started from the finish page, as the shortcut starts it.
Function RunProgram
  SetOutPath "${JOURNAL_DIR}"
  Exec '"$INSTDIR\pd4sb.exe"'
FunctionEnd

Function un.onInit
  Call un.CloseRunningProgram
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.CloseRunningProgram
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  Delete "$INSTDIR\pd4sb.exe"
  Delete "$INSTDIR\pd4sb-render.exe"
  Delete "$INSTDIR\ПРОЧТИ.txt"
  Delete "$INSTDIR\copyright.txt"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The journal in Документы\ПД-4сб is the user's: it stays.
SectionEnd
