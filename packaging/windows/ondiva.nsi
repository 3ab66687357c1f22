; The Windows installer: per user, no administrator rights, into the user's own
; programs folder, where the catalogue beside the program may be written.
;
;   makensis -DVERSION=1.0 -DSOURCE=<program folder> -DFILES=<file list .nsh> -DTOOL=<helper .nsh>
;            -DICON=<ondiva.ico> -DSIZE_KB=<size> -DOUTFILE=<setup.exe> ondiva.nsi
;
; SOURCE is the program folder scripts/windows/package.sh lays out; FILES names
; each of its files and folders (scripts/windows/installer-files.sh), for the
; installer to install and the uninstaller to delete exactly those; TOOL names
; the program's catalogue helper, ondiva-catalogue.exe, the two Access readers
; it runs from its own folder, and the DLLs they load.
;
; Every decision about the catalogue is the helper's, the program's own tested
; code, run from $PLUGINSDIR before anything is installed: whether a file is a
; catalogue that can be brought, whether Windows keeps a newer copy of it in
; the user's VirtualStore, whether the folder holds none, the untouched demo
; catalogue or a catalogue of the user's own, and every write of a catalogue:
; the earlier one brought (read back, an Access file converted on the way with
; the Access readers extracted beside the helper, flushed and swapped in, the
; source untouched) and the demo catalogue laid (written beside qx.mdb, flushed,
; then given the name). The installer keeps no swap of its own: it only maps
; the helper's exit status to a message, one for each. A page after the
; folder's asks which catalogue the program opens: with none in the folder,
; the demo catalogue or the catalogue of an earlier version; over the untouched
; demo catalogue, keeping it or bringing the earlier one; over a catalogue of
; the user's own, only keeping it (the program's File menu brings another one
; later). Silent installs take the file as /CATALOGUE=path, and a newer copy
; Windows keeps of it in the VirtualStore in its place (install.log says so).
; Installing again replaces the program but never the user's catalogue.
; Uninstalling removes what the installer put there and leaves the catalogue,
; any Access original kept beside it and every other file.
;
; The installer leaves in the folder installed-files.txt, the names of the files
; it laid out (never a catalogue). Installing again deletes the files an earlier
; version listed there that this one no longer has; the uninstaller deletes its
; own files and those listed. A listed name that leaves the folder or names a
; catalogue or its lock is never deleted.
;
; Exit codes of a silent install:
;   0  installed;
;   2  nothing installed: a /CATALOGUE= file that cannot be used, or a
;      catalogue (the one named, or the demo catalogue) that could not be
;      written;
;   3  installed, but the folder already held a catalogue of the user's own,
;      which is kept: the /CATALOGUE= file was not brought (the reason is in
;      the install log, and in install.log in the program folder).

; A 64-bit installer for a 64-bit program: it also runs where only 64-bit
; programs may (and under a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "${FILES}"
!include "${TOOL}"

!define PRODUCT "Ondiva Magazine"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ondiva"
; What the installer writes beside the program besides its files.
!define MANIFEST "installed-files.txt"
!define INSTALL_LOG "install.log"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Ondiva"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\ondiva.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
Page custom CataloguePage CataloguePageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the system's language: Italian on an Italian Windows,
; English (the first one, the default) anywhere else.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Italian"

LangString CataloguePageTitle ${LANG_ENGLISH} "Catalogue"
LangString CataloguePageTitle ${LANG_ITALIAN} "Catalogo"
LangString CataloguePageSubtitle ${LANG_ENGLISH} "Choose the catalogue the program will open."
LangString CataloguePageSubtitle ${LANG_ITALIAN} "Scegliere il catalogo che il programma aprirà."
LangString CatalogueKeepOption ${LANG_ENGLISH} "&Keep the catalogue already installed in this folder"
LangString CatalogueKeepOption ${LANG_ITALIAN} "&Mantenere il catalogo già installato in questa cartella"
LangString CatalogueKeepDemoOption ${LANG_ENGLISH} "&Keep the demo catalogue installed in this folder"
LangString CatalogueKeepDemoOption ${LANG_ITALIAN} "&Mantenere il catalogo dimostrativo installato in questa cartella"
LangString CatalogueDemoOption ${LANG_ENGLISH} "Start with the &demo catalogue (a few hundred invented rows)"
LangString CatalogueDemoOption ${LANG_ITALIAN} "Iniziare con il catalogo &dimostrativo (qualche centinaio di righe inventate)"
LangString CatalogueEarlierOption ${LANG_ENGLISH} "&Bring the catalogue of an earlier version (qx.mdb):"
LangString CatalogueEarlierOption ${LANG_ITALIAN} "&Portare il catalogo di una versione precedente (qx.mdb):"
LangString CatalogueBrowse ${LANG_ENGLISH} "B&rowse..."
LangString CatalogueBrowse ${LANG_ITALIAN} "&Sfoglia..."
LangString CatalogueFilter ${LANG_ENGLISH} "Catalogue (qx.mdb)|qx.mdb|Access files (*.mdb)|*.mdb"
LangString CatalogueFilter ${LANG_ITALIAN} "Catalogo (qx.mdb)|qx.mdb|File Access (*.mdb)|*.mdb"
LangString CatalogueNote ${LANG_ENGLISH} "The file is copied into the program's folder as qx.mdb: the original stays where it is, as it is. An Access catalogue (Access 97 or 2000–2003) is converted on the way into the program's format."
LangString CatalogueNote ${LANG_ITALIAN} "Il file viene copiato nella cartella del programma come qx.mdb: l'originale resta dov'è, com'è. Un catalogo Access (Access 97 o 2000–2003) viene convertito nel formato del programma durante la copia."
LangString CatalogueNoteDemo ${LANG_ENGLISH} "This folder holds the demo catalogue, unchanged. The catalogue of an earlier version takes its place as qx.mdb: the original stays where it is, as it is. An Access catalogue (Access 97 or 2000–2003) is converted on the way into the program's format."
LangString CatalogueNoteDemo ${LANG_ITALIAN} "In questa cartella c'è il catalogo dimostrativo, mai modificato. Il catalogo di una versione precedente ne prende il posto come qx.mdb: l'originale resta dov'è, com'è. Un catalogo Access (Access 97 o 2000–2003) viene convertito nel formato del programma durante la copia."
LangString CatalogueNoteInstalled ${LANG_ENGLISH} "$INSTDIR holds a catalogue of your own: it is kept as it is, and installing again never replaces it.$\r$\n$\r$\nTo bring the catalogue of an earlier version later, use the command $\"Open earlier catalogue…$\" of the program's File menu."
LangString CatalogueNoteInstalled ${LANG_ITALIAN} "In $INSTDIR c'è un catalogo dell'utente: resta com'è, e una nuova installazione non lo sostituisce mai.$\r$\n$\r$\nPer portare in seguito il catalogo di una versione precedente, usare il comando «Open earlier catalogue…» del menu File del programma."
LangString CatalogueNoneChosen ${LANG_ENGLISH} "Choose the catalogue of the earlier version (Browse...), or keep the demo catalogue."
LangString CatalogueNoneChosen ${LANG_ITALIAN} "Scegliere il catalogo della versione precedente (Sfoglia...), oppure tenere il catalogo dimostrativo."
LangString CatalogueMissing ${LANG_ENGLISH} "There is no file $CatalogueSource."
LangString CatalogueMissing ${LANG_ITALIAN} "Il file $CatalogueSource non esiste."
LangString CatalogueUnreadable ${LANG_ENGLISH} "The file $CatalogueSource cannot be read: another program may hold it, or you may not be allowed to read it."
LangString CatalogueUnreadable ${LANG_ITALIAN} "Impossibile leggere il file $CatalogueSource: forse un altro programma lo tiene aperto, o manca il permesso di leggerlo."
LangString CatalogueNotOne ${LANG_ENGLISH} "$CatalogueSource is not a catalogue: it is neither the catalogue of an earlier version (an Access 97 or 2000–2003 file with the catalogue's tables) nor a catalogue of this program. Choose the qx.mdb of the earlier version."
LangString CatalogueNotOne ${LANG_ITALIAN} "$CatalogueSource non è un catalogo: non è né il catalogo di una versione precedente (un file di Access 97 o 2000–2003 con le tabelle del catalogo) né un catalogo di questo programma. Scegliere il file qx.mdb della versione precedente."
LangString CatalogueNewerAccess ${LANG_ENGLISH} "$CatalogueSource is a file of Access 2007 or later, which the program cannot read. Open it in Access and save it in the Access 2002–2003 format (.mdb), then choose that file."
LangString CatalogueNewerAccess ${LANG_ITALIAN} "$CatalogueSource è un file di Access 2007 o successivo, che il programma non sa leggere. Aprirlo in Access e salvarlo nel formato di Access 2002–2003 (.mdb), poi scegliere quel file."
LangString CatalogueUnfinished ${LANG_ENGLISH} "Beside $CatalogueSource lies the journal of a change that was not finished (a file of the same name ending in -journal or -wal): the catalogue cannot be copied whole now. Start the program that uses it (a search is enough) to complete the change, then try again."
LangString CatalogueUnfinished ${LANG_ITALIAN} "Accanto a $CatalogueSource c'è il giornale di una modifica non terminata (un file con lo stesso nome che finisce con -journal o -wal): ora il catalogo non si può copiare per intero. Avviare il programma che lo usa (basta una ricerca) per completare la modifica, poi riprovare."
LangString CatalogueInstalledHere ${LANG_ENGLISH} "$CatalogueSource is the catalogue already in $INSTDIR: it stays there as it is, and there is nothing to bring."
LangString CatalogueInstalledHere ${LANG_ITALIAN} "$CatalogueSource è il catalogo che si trova già in $INSTDIR: resta lì com'è, e non c'è niente da portare."
LangString CatalogueAccessUnreadable ${LANG_ENGLISH} "The Access file $CatalogueSource cannot be read: it may be protected by a password or damaged, or no Access driver may be installed. Nothing was changed."
LangString CatalogueAccessUnreadable ${LANG_ITALIAN} "Impossibile leggere il file Access $CatalogueSource: forse è protetto da una password o danneggiato, oppure manca il driver di Access. Non è stato cambiato niente."
LangString CatalogueNewerCopy ${LANG_ENGLISH} "Windows keeps a newer copy of $CatalogueSource, written there by the earlier program when it was not allowed to write in its own folder:$\r$\n$\r$\n$CatalogueNewer$\r$\n$\r$\nThe newer copy holds the latest changes. Bring the newer copy (Yes), or the file chosen (No)? Cancel chooses again."
LangString CatalogueNewerCopy ${LANG_ITALIAN} "Windows conserva una copia più recente di $CatalogueSource, scritta lì dal programma precedente quando non gli era permesso scrivere nella propria cartella:$\r$\n$\r$\n$CatalogueNewer$\r$\n$\r$\nLa copia più recente ha le ultime modifiche. Portare la copia più recente (Sì) o il file scelto (No)? Annulla per scegliere di nuovo."
LangString CatalogueNewerTaken ${LANG_ENGLISH} "Windows keeps a newer copy of $CatalogueNamed in the VirtualStore: that copy, $CatalogueSource, is brought in its place."
LangString CatalogueNewerTaken ${LANG_ITALIAN} "Windows conserva nel VirtualStore una copia più recente di $CatalogueNamed: al suo posto si porta quella copia, $CatalogueSource."
LangString CatalogueInUse ${LANG_ENGLISH} "Beside the catalogue lies $CatalogueLock: the earlier program may still have it open, and a copy made now could miss its latest changes.$\r$\n$\r$\nClose the earlier program, then choose Yes to go on; No to choose again."
LangString CatalogueInUse ${LANG_ITALIAN} "Accanto al catalogo c'è $CatalogueLock: il programma precedente potrebbe averlo ancora aperto, e una copia fatta ora potrebbe non avere le ultime modifiche.$\r$\n$\r$\nChiudere il programma precedente, poi scegliere Sì per proseguire, No per scegliere di nuovo."
LangString CatalogueInUseNote ${LANG_ENGLISH} "$CatalogueLock lies beside the catalogue: the earlier program may still have it open."
LangString CatalogueInUseNote ${LANG_ITALIAN} "Accanto al catalogo c'è $CatalogueLock: il programma precedente potrebbe averlo ancora aperto."
LangString CatalogueCopied ${LANG_ENGLISH} "Catalogue brought in from $CatalogueSource; the original stays as it was."
LangString CatalogueCopied ${LANG_ITALIAN} "Catalogo portato da $CatalogueSource; l'originale resta com'era."
LangString CatalogueUnconfirmed ${LANG_ENGLISH} "The catalogue is in place as $INSTDIR\qx.mdb, but Windows could not confirm that it reached the disk."
LangString CatalogueUnconfirmed ${LANG_ITALIAN} "Il catalogo è al suo posto come $INSTDIR\qx.mdb, ma Windows non ha potuto confermare che sia arrivato sul disco."
LangString CatalogueDamaged ${LANG_ENGLISH} "The copy of the catalogue shows it damaged (its whole check failed): nothing was installed, and the catalogue there and the original stay as they were."
LangString CatalogueDamaged ${LANG_ITALIAN} "La copia mostra che il catalogo è danneggiato (il controllo completo non è riuscito): non è stato installato niente, e il catalogo che c'era e l'originale restano com'erano."
LangString CatalogueNoSpace ${LANG_ENGLISH} "The disk of $INSTDIR is full: the catalogue could not be written there. Nothing was installed, and the catalogue there and the original stay as they were. Make room, then install again."
LangString CatalogueNoSpace ${LANG_ITALIAN} "Il disco di $INSTDIR è pieno: impossibile scriverci il catalogo. Non è stato installato niente, e il catalogo che c'era e l'originale restano com'erano. Liberare spazio, poi ripetere l'installazione."
LangString CatalogueFileReadOnly ${LANG_ENGLISH} "$INSTDIR\qx.mdb is marked read-only: it was not replaced, and nothing was installed. Clear its read-only attribute (Properties), then install again."
LangString CatalogueFileReadOnly ${LANG_ITALIAN} "$INSTDIR\qx.mdb è segnato come di sola lettura: non è stato sostituito, e non è stato installato niente. Togliere l'attributo di sola lettura (Proprietà), poi ripetere l'installazione."
LangString CatalogueSourceChanged ${LANG_ENGLISH} "$CatalogueSource changed while it was copied: another program may be using it. Close that program, then install again. Nothing was installed."
LangString CatalogueSourceChanged ${LANG_ITALIAN} "$CatalogueSource è cambiato durante la copia: forse un altro programma lo sta usando. Chiudere quel programma, poi ripetere l'installazione. Non è stato installato niente."
LangString CatalogueSourceLost ${LANG_ENGLISH} "$CatalogueSource could no longer be read during the copy (it was moved or deleted, or its disk stopped answering). Nothing was installed."
LangString CatalogueSourceLost ${LANG_ITALIAN} "Durante la copia il file $CatalogueSource non si è più potuto leggere (è stato spostato o eliminato, oppure il suo disco non risponde). Non è stato installato niente."
LangString CatalogueWrittenElsewhere ${LANG_ENGLISH} "Another program is writing $INSTDIR\qx.mdb or the file to bring: close it, then install again. Nothing was installed."
LangString CatalogueWrittenElsewhere ${LANG_ITALIAN} "Un altro programma sta scrivendo $INSTDIR\qx.mdb o il file da portare: chiuderlo, poi ripetere l'installazione. Non è stato installato niente."
LangString CatalogueCurrentUnfinished ${LANG_ENGLISH} "Beside $INSTDIR\qx.mdb lies the journal of an update that did not finish: start the program once (a search is enough) to complete it, then install again. Nothing was installed."
LangString CatalogueCurrentUnfinished ${LANG_ITALIAN} "Accanto a $INSTDIR\qx.mdb c'è il giornale di un aggiornamento non terminato: avviare una volta il programma (basta una ricerca) per completarlo, poi ripetere l'installazione. Non è stato installato niente."
LangString CatalogueCurrentChanged ${LANG_ENGLISH} "$INSTDIR\qx.mdb changed while the catalogue was brought in, so it was not replaced: install again. Nothing was installed."
LangString CatalogueCurrentChanged ${LANG_ITALIAN} "$INSTDIR\qx.mdb è cambiato mentre si portava il catalogo, e quindi non è stato sostituito: ripetere l'installazione. Non è stato installato niente."
LangString CatalogueWriteFailed ${LANG_ENGLISH} "The catalogue could not be written into $INSTDIR (the system's words follow). Nothing was installed, and the catalogue there and the original stay as they were."
LangString CatalogueWriteFailed ${LANG_ITALIAN} "Impossibile scrivere il catalogo in $INSTDIR (seguono le parole del sistema). Non è stato installato niente, e il catalogo che c'era e l'originale restano com'erano."
LangString CatalogueStopped ${LANG_ENGLISH} "Bringing the catalogue in was stopped. Nothing was installed."
LangString CatalogueStopped ${LANG_ITALIAN} "Il trasferimento del catalogo è stato interrotto. Non è stato installato niente."
LangString CatalogueBusy ${LANG_ENGLISH} "A window of the program is working on the catalogue in $INSTDIR: close the program, then install again. Nothing was installed."
LangString CatalogueBusy ${LANG_ITALIAN} "Una finestra del programma sta lavorando sul catalogo in $INSTDIR: chiudere il programma, poi ripetere l'installazione. Non è stato installato niente."
LangString CatalogueFolderReadOnly ${LANG_ENGLISH} "The folder $INSTDIR cannot be written: nothing was installed."
LangString CatalogueFolderReadOnly ${LANG_ITALIAN} "Non è permesso scrivere nella cartella $INSTDIR: non è stato installato niente."
LangString CatalogueToolFailed ${LANG_ENGLISH} "The catalogue could not be checked (the helper ondiva-catalogue ended with $ToolExit). Nothing was installed."
LangString CatalogueToolFailed ${LANG_ITALIAN} "Impossibile controllare il catalogo (il programma ondiva-catalogue è terminato con $ToolExit). Non è stato installato niente."
LangString CatalogueKept ${LANG_ENGLISH} "Keeping the catalogue already installed: $INSTDIR\qx.mdb"
LangString CatalogueKept ${LANG_ITALIAN} "Il catalogo già installato resta com'è: $INSTDIR\qx.mdb"
LangString CatalogueKeptNotCopied ${LANG_ENGLISH} "$CatalogueSource was not copied: $INSTDIR\qx.mdb is a catalogue of the user's own, and installing never replaces it. The program's File menu brings another catalogue (Open earlier catalogue…)."
LangString CatalogueKeptNotCopied ${LANG_ITALIAN} "$CatalogueSource non è stato copiato: $INSTDIR\qx.mdb è un catalogo dell'utente, e un'installazione non lo sostituisce mai. Un altro catalogo si porta con il menu File del programma (Open earlier catalogue…)."
LangString StaleRemoved ${LANG_ENGLISH} "Removed, no longer part of the program: $R0"
LangString StaleRemoved ${LANG_ITALIAN} "Rimosso, non fa più parte del programma: $R0"
LangString CatalogueLeft ${LANG_ENGLISH} "The catalogue stays in $INSTDIR: delete it yourself if you no longer need it."
LangString CatalogueLeft ${LANG_ITALIAN} "Il catalogo resta in $INSTDIR: eliminarlo a mano se non serve più."

; The catalogue chosen: keep (the one in the folder), demo, or earlier (a copy
; of CatalogueSource, brought in by the helper).
Var CatalogueChoice
Var CatalogueSource
Var CatalogueLock
; The file named, when Windows keeps a newer copy of it in the VirtualStore
; and CatalogueSource is that copy (empty otherwise); the copy, as the helper
; names it on its second line.
Var CatalogueNamed
Var CatalogueNewer
; Whether CatalogueSource has an Access lock file beside it (the helper's check said 1).
Var CatalogueInUse
; What the folder holds, as the helper's status says: none, demo or own.
Var CatalogueStatus
Var FolderMade
; The exit status of the install: 0, or 3 when the user's catalogue was kept
; instead of the one named.
Var ExitStatus
; The helper's exit status ("error" if it could not start) and its sentence.
Var ToolExit
Var ToolSaid
; The catalogue page's controls: the first choice (keep, or the demo
; catalogue), the earlier version's, its path and its button.
Var StayButton
Var EarlierButton
Var PathBox
Var BrowseButton

; Runs the helper from $PLUGINSDIR with ARGUMENTS: ToolExit and ToolSaid.
!macro CatalogueTool ARGUMENTS
    nsExec::ExecToStack '"$PLUGINSDIR\ondiva-catalogue.exe" ${ARGUMENTS}'
    Pop $ToolExit
    Pop $ToolSaid
    Call ToolSentence
!macroend

; The folder as the helper's argument: a path ending in a backslash (a drive's
; root) would escape the closing quote, so it gets a "." after it.
!macro FolderArgument VAR
    StrCpy ${VAR} "$INSTDIR" "" -1
    ${If} ${VAR} == "\"
        StrCpy ${VAR} "$INSTDIR."
    ${Else}
        StrCpy ${VAR} "$INSTDIR"
    ${EndIf}
!macroend

Function .onInit
    StrCpy $CatalogueChoice demo
    StrCpy $CatalogueNamed ""
    StrCpy $CatalogueInUse 0
    StrCpy $ExitStatus 0
    InitPluginsDir
    !insertmacro ONDIVA_CATALOGUE_TOOL
    ; /CATALOGUE=path, with the path quoted or not; Windows quotes the whole
    ; argument instead ("/CATALOGUE=C:\a b\qx.mdb"), which GetOptions would not
    ; see as an option: it is turned into the first form.
    ${GetParameters} $0
    ${WordReplace} $0 '"/CATALOGUE=' '/CATALOGUE="' "+" $0
    ClearErrors
    ${GetOptions} $0 "/CATALOGUE=" $CatalogueSource
    ${IfNot} ${Errors}
        ${WordReplace} $CatalogueSource '"' "" "+" $CatalogueSource
        Call AbsoluteCatalogueSource
        StrCpy $CatalogueChoice earlier
        ; A file that cannot be used ends a silent install here, before anything
        ; is written; the window's page says why. A newer copy Windows keeps of
        ; it in the VirtualStore is taken in its place (install.log says so),
        ; and the folder's own catalogue named is kept as it is.
        ${If} ${Silent}
            Call CheckCatalogueSource
            ${If} $ToolExit == 5
                Call TakeNewerCopy
            ${EndIf}
            ${If} $ToolExit == 1
                StrCpy $CatalogueInUse 1
            ${ElseIf} $ToolExit == 15
                StrCpy $CatalogueChoice keep
            ${ElseIf} $ToolExit != 0
                SetErrorLevel 2
                Quit
            ${EndIf}
        ${EndIf}
    ${EndIf}
FunctionEnd

; A path relative to the folder the installer was started from (setup.exe /S
; /CATALOGUE=qx.mdb) made whole while that is still the current folder; and the
; name of the Access lock file beside it, for the messages.
Function AbsoluteCatalogueSource
    ${If} $CatalogueSource != ""
        System::Call 'kernel32::GetFullPathNameW(w "$CatalogueSource", i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
        ${If} $2 > 0
        ${AndIf} $2 < ${NSIS_MAX_STRLEN}
            StrCpy $CatalogueSource $1
        ${EndIf}
    ${EndIf}
    ${GetParent} $CatalogueSource $0
    ${GetBaseName} $CatalogueSource $1
    StrCpy $CatalogueLock "$0\$1.ldb"
FunctionEnd

; nsExec reads the helper's sentence, written in UTF-8, as text of the ANSI
; code page: its bytes are taken back and read as UTF-8, and the line end cut
; off. A sentence that does not come back whole is left out.
Function ToolSentence
    Push $0
    Push $1
    Push $2
    System::Alloc 4096
    Pop $0
    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0, w "$ToolSaid", i -1, p r0, i 4096, p 0, p 0) i .r1'
    StrCpy $2 ""
    ${If} $1 > 0
        ; MB_ERR_INVALID_CHARS: bytes that are not UTF-8 fail the conversion.
        System::Call 'kernel32::MultiByteToWideChar(i 65001, i 8, p r0, i -1, w .r2, i ${NSIS_MAX_STRLEN}) i .r1'
        ${If} $1 <= 0
            StrCpy $2 ""
        ${EndIf}
    ${EndIf}
    System::Free $0
    ${Do}
        StrCpy $0 $2 1 -1
        ${If} $0 == "$\r"
        ${OrIf} $0 == "$\n"
            StrCpy $2 $2 -1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    StrCpy $ToolSaid $2
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; The helper's check of CatalogueSource, as the program would bring it into
; this folder (the folder's own catalogue is told apart): ToolExit, ToolSaid.
Function CheckCatalogueSource
    !insertmacro FolderArgument $0
    !insertmacro CatalogueTool 'check "$CatalogueSource" "$0"'
FunctionEnd

; CatalogueNewer: the second line of what the helper said (the newer copy in
; the VirtualStore, after check's status 5).
Function ToolSecondLine
    Push $0
    Push $1
    StrCpy $CatalogueNewer ""
    StrCpy $1 0
    ${Do}
        StrCpy $0 $ToolSaid 1 $1
        ${If} $0 == ""
            ${Break}
        ${EndIf}
        IntOp $1 $1 + 1
        ${If} $0 == "$\n"
            StrCpy $CatalogueNewer $ToolSaid "" $1
            ${Break}
        ${EndIf}
    ${Loop}
    ${Do}
        StrCpy $0 $CatalogueNewer 1 -1
        ${If} $0 == "$\r"
        ${OrIf} $0 == "$\n"
            StrCpy $CatalogueNewer $CatalogueNewer -1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd

; The newer copy in the VirtualStore takes the place of the file named, and is
; checked in its turn (it lies outside the programs' folders: no copy of it is
; kept elsewhere).
Function TakeNewerCopy
    Call ToolSecondLine
    StrCpy $CatalogueNamed $CatalogueSource
    StrCpy $CatalogueSource $CatalogueNewer
    Call AbsoluteCatalogueSource
    Call CheckCatalogueSource
    ${If} $ToolExit == 5
        StrCpy $ToolExit 0
    ${EndIf}
FunctionEnd

; $0: the message for the helper's exit status ToolExit, one for each status
; (see src/installhelper/cataloguetool.cpp); after a copy or conversion that
; failed, the helper's own words follow it (the system's, where it gave some).
Function CatalogueMessage
    ${Select} $ToolExit
    ${Case} 1
        StrCpy $0 "$(CatalogueInUseNote)"
    ${Case} 10
        StrCpy $0 "$(CatalogueMissing)"
    ${Case} 11
        StrCpy $0 "$(CatalogueUnreadable)"
    ${Case} 12
        StrCpy $0 "$(CatalogueNotOne)"
    ${Case} 13
        StrCpy $0 "$(CatalogueNewerAccess)"
    ${Case} 14
        StrCpy $0 "$(CatalogueUnfinished)"
    ${Case} 15
        StrCpy $0 "$(CatalogueInstalledHere)"
    ${Case} 16
        StrCpy $0 "$(CatalogueAccessUnreadable)"
    ${Case} 17
        StrCpy $0 "$(CatalogueDamaged)"
    ${Case} 20
        StrCpy $0 "$(CatalogueNoSpace)"
    ${Case} 21
        StrCpy $0 "$(CatalogueBusy)"
    ${Case} 22
        StrCpy $0 "$(CatalogueFolderReadOnly)"
    ${Case} 23
        StrCpy $0 "$(CatalogueFileReadOnly)"
    ${Case} 24
        StrCpy $0 "$(CatalogueSourceChanged)"
    ${Case} 25
        StrCpy $0 "$(CatalogueSourceLost)"
    ${Case} 26
        StrCpy $0 "$(CatalogueWrittenElsewhere)"
    ${Case} 27
        StrCpy $0 "$(CatalogueCurrentUnfinished)"
    ${Case} 28
        StrCpy $0 "$(CatalogueCurrentChanged)"
    ${Case} 29
        StrCpy $0 "$(CatalogueWriteFailed)"
    ${Case} 30
        StrCpy $0 "$(CatalogueStopped)"
    ${CaseElse}
        StrCpy $0 "$(CatalogueToolFailed)"
    ${EndSelect}
    ${If} $ToolExit >= 16
    ${AndIf} $ToolSaid != ""
        StrCpy $0 "$0$\r$\n$\r$\n$ToolSaid"
    ${EndIf}
FunctionEnd

; CatalogueStatus from the helper: none, demo (the untouched demo catalogue) or
; own. A helper that cannot tell makes a qx.mdb there the user's own.
Function ReadCatalogueStatus
    !insertmacro FolderArgument $0
    !insertmacro CatalogueTool 'status "$0"'
    ${If} $ToolExit == 4
        StrCpy $CatalogueStatus demo
    ${ElseIf} $ToolExit == 3
        StrCpy $CatalogueStatus own
    ${ElseIf} $ToolExit == 0
    ${AndIfNot} ${FileExists} "$INSTDIR\qx.mdb"
        StrCpy $CatalogueStatus none
    ${ElseIf} ${FileExists} "$INSTDIR\qx.mdb"
        StrCpy $CatalogueStatus own
    ${Else}
        StrCpy $CatalogueStatus none
    ${EndIf}
FunctionEnd

; The page after the folder's. A catalogue of the user's own: only keeping it.
; Otherwise the demo catalogue (kept, or laid out) by default, or the
; catalogue of an earlier version.
Function CataloguePage
    !insertmacro MUI_HEADER_TEXT "$(CataloguePageTitle)" "$(CataloguePageSubtitle)"
    Call ReadCatalogueStatus
    nsDialogs::Create 1018
    Pop $0
    ${If} $0 == error
        Abort
    ${EndIf}
    StrCpy $EarlierButton ""
    ${If} $CatalogueStatus == own
        ${NSD_CreateRadioButton} 0 0 100% 12u "$(CatalogueKeepOption)"
        Pop $StayButton
        ${NSD_AddStyle} $StayButton ${WS_GROUP}
        ${NSD_Check} $StayButton
        ${NSD_CreateLabel} 0 24u 100% 64u "$(CatalogueNoteInstalled)"
        Pop $0
        nsDialogs::Show
        Return
    ${EndIf}
    ${If} $CatalogueStatus == demo
        ${NSD_CreateRadioButton} 0 0 100% 12u "$(CatalogueKeepDemoOption)"
    ${Else}
        ${NSD_CreateRadioButton} 0 0 100% 12u "$(CatalogueDemoOption)"
    ${EndIf}
    Pop $StayButton
    ${NSD_AddStyle} $StayButton ${WS_GROUP}
    ${NSD_CreateRadioButton} 0 16u 100% 12u "$(CatalogueEarlierOption)"
    Pop $EarlierButton
    ${NSD_CreateText} 12u 31u -80u 13u "$CatalogueSource"
    Pop $PathBox
    ${NSD_AddStyle} $PathBox ${WS_GROUP}
    ${NSD_CreateButton} -64u 30u 64u 15u "$(CatalogueBrowse)"
    Pop $BrowseButton
    ${If} $CatalogueStatus == demo
        ${NSD_CreateLabel} 0 55u 100% 48u "$(CatalogueNoteDemo)"
    ${Else}
        ${NSD_CreateLabel} 0 55u 100% 48u "$(CatalogueNote)"
    ${EndIf}
    Pop $0
    ${If} $CatalogueChoice == earlier
        ${NSD_Check} $EarlierButton
    ${Else}
        ${NSD_Check} $StayButton
    ${EndIf}
    ${NSD_OnClick} $BrowseButton CatalogueBrowse
    ${NSD_OnChange} $PathBox CatalogueTyped
    nsDialogs::Show
FunctionEnd

; A file chosen or typed chooses the earlier version's catalogue.
Function CatalogueTyped
    Pop $0
    ${NSD_Uncheck} $StayButton
    ${NSD_Check} $EarlierButton
FunctionEnd

Function CatalogueBrowse
    Pop $0
    ${NSD_GetText} $PathBox $0
    nsDialogs::SelectFileDialog open "$0" "$(CatalogueFilter)"
    Pop $0
    ${If} $0 != ""
        ${NSD_SetText} $PathBox $0
        Call CatalogueTyped
    ${EndIf}
FunctionEnd

; Leaving the page with the earlier version's catalogue: the helper checks the
; file; one it cannot use is refused with the reason, and an Access lock file
; beside it asks whether to go on (No, the default, chooses again). A newer
; copy Windows keeps of it in the VirtualStore is offered (Yes, the default,
; brings that copy; No the file chosen; Cancel chooses again). The folder's
; own catalogue chosen is kept as it is.
Function CataloguePageLeave
    ${If} $EarlierButton == ""
        StrCpy $CatalogueChoice keep
        Return
    ${EndIf}
    ${NSD_GetText} $PathBox $CatalogueSource
    ${WordReplace} $CatalogueSource '"' "" "+" $CatalogueSource
    Call AbsoluteCatalogueSource
    ${NSD_GetState} $EarlierButton $0
    ${If} $0 <> ${BST_CHECKED}
        ${If} $CatalogueStatus == demo
            StrCpy $CatalogueChoice keep
        ${Else}
            StrCpy $CatalogueChoice demo
        ${EndIf}
        Return
    ${EndIf}
    StrCpy $CatalogueChoice earlier
    StrCpy $CatalogueNamed ""
    ${If} $CatalogueSource == ""
        MessageBox MB_ICONEXCLAMATION "$(CatalogueNoneChosen)"
        Abort
    ${EndIf}
    Call CheckCatalogueSource
    ${If} $ToolExit == 5
        Call ToolSecondLine
        MessageBox MB_YESNOCANCEL|MB_ICONQUESTION|MB_DEFBUTTON1 "$(CatalogueNewerCopy)" IDYES newer IDNO chosen
        Abort
    newer:
        Call TakeNewerCopy
        ${NSD_SetText} $PathBox $CatalogueSource
        Goto checked
    chosen:
        StrCpy $ToolExit 0
    checked:
    ${EndIf}
    StrCpy $CatalogueInUse 0
    ${Select} $ToolExit
    ${Case} 0
    ${Case} 1
        StrCpy $CatalogueInUse 1
        ${IfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(CatalogueInUse)" IDYES`
            Abort
        ${EndIf}
    ${Case} 15
        MessageBox MB_ICONINFORMATION "$(CatalogueInstalledHere)"
        StrCpy $CatalogueChoice keep
    ${CaseElse}
        Call CatalogueMessage
        ${If} $ToolExit >= 10
        ${AndIf} $ToolExit <= 16
            MessageBox MB_ICONEXCLAMATION "$0"
        ${Else}
            MessageBox MB_ICONSTOP "$0"
        ${EndIf}
        Abort
    ${EndSelect}
FunctionEnd

; Appends $R0 to install.log in the program folder, UTF-16 as Notepad reads it:
; a silent install shows no log of its own.
Function LogLine
    Push $R1
    ClearErrors
    FileOpen $R1 "$INSTDIR\${INSTALL_LOG}" a
    ${IfNot} ${Errors}
        FileSeek $R1 0 END
        FileWriteUTF16LE /BOM $R1 "$R0$\r$\n"
        FileClose $R1
    ${EndIf}
    Pop $R1
FunctionEnd

; The catalogue goes in first, so that one that cannot be written stops the
; install before the program is laid out. The helper writes it: an earlier
; version's catalogue brought in (only over none or the untouched demo
; catalogue), or the demo catalogue, extracted into $PLUGINSDIR, laid as
; qx.mdb (only where there is none: a catalogue there already stays).
Function InstallCatalogue
    ${If} $CatalogueChoice == keep
        DetailPrint "$(CatalogueKept)"
        Return
    ${EndIf}
    !insertmacro FolderArgument $1
    ${If} $CatalogueChoice == earlier
        ${If} $CatalogueNamed != ""
            DetailPrint "$(CatalogueNewerTaken)"
        ${EndIf}
        ${If} $CatalogueInUse = 1
            DetailPrint "$(CatalogueInUseNote)"
        ${EndIf}
        !insertmacro CatalogueTool 'bring "$CatalogueSource" "$1"'
    ${Else}
        File "/oname=$PLUGINSDIR\qx.mdb" "${SOURCE}/qx.mdb"
        !insertmacro CatalogueTool 'lay-demo "$PLUGINSDIR\qx.mdb" "$1"'
    ${EndIf}
    ${If} $ToolSaid != ""
        DetailPrint "$ToolSaid"
    ${EndIf}
    ; What was brought in place of the file named is written down whenever
    ; the folder holds the result (a silent install shows no log of its own).
    ${If} $CatalogueNamed != ""
    ${AndIf} $CatalogueChoice == earlier
        ${If} $ToolExit == 0
        ${OrIf} $ToolExit == 3
        ${OrIf} $ToolExit == 6
            StrCpy $R0 "$(CatalogueNewerTaken)"
            Call LogLine
        ${EndIf}
    ${EndIf}
    ${Select} $ToolExit
    ${Case} 0
        ${If} $CatalogueChoice == earlier
            DetailPrint "$(CatalogueCopied)"
        ${EndIf}
        Return
    ${Case} 6
        ; In place, unconfirmed: the install goes on, and says so.
        DetailPrint "$(CatalogueUnconfirmed)"
        StrCpy $R0 "$(CatalogueUnconfirmed)"
        Call LogLine
        Return
    ${Case} 4
        DetailPrint "$(CatalogueKept)"
        Return
    ${Case} 3
        DetailPrint "$(CatalogueKept)"
        ${If} $CatalogueChoice != earlier
            Return
        ${EndIf}
        ; The user's own catalogue stays; the program is installed, and the
        ; install ends with status 3, the reason written down.
        DetailPrint "$(CatalogueKeptNotCopied)"
        StrCpy $R0 "$(CatalogueKept)"
        Call LogLine
        StrCpy $R0 "$(CatalogueKeptNotCopied)"
        Call LogLine
        ${If} $ToolSaid != ""
            StrCpy $R0 "ondiva-catalogue: $ToolSaid"
            Call LogLine
        ${EndIf}
        StrCpy $ExitStatus 3
        Return
    ${EndSelect}
    Call CatalogueMessage
    DetailPrint "$0"
    MessageBox MB_ICONSTOP "$0" /SD IDOK
    ; The folder goes again if the install made it (it is empty: the catalogue
    ; is the first file, and the helper leaves nothing of a write that failed);
    ; it cannot while it is the current directory.
    SetOutPath "$TEMP"
    ${If} $FolderMade = 1
        RMDir "$INSTDIR"
    ${EndIf}
    SetErrorLevel 2
    Abort
FunctionEnd

; The names of a list of installed files, for the installer and the uninstaller.
!macro ManifestFunctions UN
; $R0, a line of the list, becomes the name it holds, without its line end and
; with backslashes; $R1 becomes 1 when that name may be deleted: a name inside
; the program folder (not absolute, no drive, no "..", no wildcard, no end that
; Windows would drop) that names no catalogue, copy of one or lock of one (no
; ".mdb" anywhere in it: qx.mdb, qx.mdb.lock, qx.mdb-journal, an Access original).
Function ${UN}DeletableName
    Push $R3
    Push $R4
    Push $R5
    StrCpy $R1 0
    ${Do}
        StrCpy $R3 $R0 1 -1
        ${If} $R3 == "$\r"
        ${OrIf} $R3 == "$\n"
            StrCpy $R0 $R0 -1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    ${WordReplace} $R0 "/" "\" "+" $R0
    StrCpy $R3 $R0 1
    StrCpy $R4 $R0 1 -1
    ${If} $R0 == ""
    ${OrIf} $R3 == "\"
    ${OrIf} $R4 == "\"
    ${OrIf} $R4 == "."
    ${OrIf} $R4 == " "
        Goto done
    ${EndIf}
    StrLen $R4 $R0
    StrCpy $R5 0
    ${DoWhile} $R5 < $R4
        StrCpy $R3 $R0 1 $R5
        ${If} $R3 == ":"
        ${OrIf} $R3 == "*"
        ${OrIf} $R3 == "?"
        ${OrIf} $R3 == '"'
        ${OrIf} $R3 == "<"
        ${OrIf} $R3 == ">"
        ${OrIf} $R3 == "|"
            Goto done
        ${EndIf}
        StrCpy $R3 $R0 2 $R5
        ${If} $R3 == ".."
            Goto done
        ${EndIf}
        StrCpy $R3 $R0 4 $R5
        ${If} $R3 == ".mdb"
            Goto done
        ${EndIf}
        IntOp $R5 $R5 + 1
    ${Loop}
    StrCpy $R1 1
done:
    Pop $R5
    Pop $R4
    Pop $R3
FunctionEnd

; The folders of $R0 (a deletable name) from the innermost out, each removed
; if it is empty.
Function ${UN}RemoveEmptyFolders
    Push $R3
    ${GetParent} $R0 $R3
    ${DoWhile} $R3 != ""
        RMDir "$INSTDIR\$R3"
        ${GetParent} $R3 $R3
    ${Loop}
    Pop $R3
FunctionEnd
!macroend
!insertmacro ManifestFunctions ""
!insertmacro ManifestFunctions "un."

; $R1 becomes 1 when $R0 is a name this version installs or writes.
Function Shipped
    ${If} $R0 == "uninstall.exe"
    ${OrIf} $R0 == "${MANIFEST}"
    ${OrIf} $R0 == "${INSTALL_LOG}"
        StrCpy $R1 1
        Return
    ${EndIf}
    !insertmacro ONDIVA_SHIPPED
FunctionEnd

; Before the program is laid out: the files an earlier version listed that
; this one no longer has are deleted, and their folders once empty.
Function RemoveStale
    ClearErrors
    FileOpen $R2 "$INSTDIR\${MANIFEST}" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $R2 $R0
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        Call DeletableName
        ${If} $R1 = 1
            Call Shipped
            ${If} $R1 = 0
            ${AndIf} ${FileExists} "$INSTDIR\$R0"
                Delete "$INSTDIR\$R0"
                DetailPrint "$(StaleRemoved)"
                Call RemoveEmptyFolders
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $R2
FunctionEnd

; The list of the files laid out, written whole under a name of its own before
; it takes its own.
Function WriteManifest
    Delete "$INSTDIR\${MANIFEST}.new"
    ClearErrors
    FileOpen $R2 "$INSTDIR\${MANIFEST}.new" w
    ${If} ${Errors}
        Return
    ${EndIf}
    !insertmacro ONDIVA_WRITE_MANIFEST
    FileWrite $R2 "uninstall.exe$\r$\n"
    ${If} ${FileExists} "$INSTDIR\${INSTALL_LOG}"
        FileWrite $R2 "${INSTALL_LOG}$\r$\n"
    ${EndIf}
    FileClose $R2
    Delete "$INSTDIR\${MANIFEST}"
    Rename "$INSTDIR\${MANIFEST}.new" "$INSTDIR\${MANIFEST}"
FunctionEnd

Section "Ondiva Magazine"
    SetShellVarContext current
    StrCpy $FolderMade 0
    ${IfNot} ${FileExists} "$INSTDIR\*"
        StrCpy $FolderMade 1
    ${EndIf}
    SetOutPath "$INSTDIR"
    Call InstallCatalogue
    Call RemoveStale

    SetOverwrite on
    !insertmacro ONDIVA_INSTALL_FILES
    WriteUninstaller "$INSTDIR\uninstall.exe"
    Call WriteManifest
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\ondiva.exe" "" "$INSTDIR\ondiva.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ondiva.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    SetErrorLevel $ExitStatus
SectionEnd

; Deletes exactly the files the installer put there (its own list, and those
; the list of installed files names) and then those of its folders left empty:
; the catalogue, an Access original kept beside it and any other file stay.
; The Start-menu entry and the uninstall entry go only when they are this
; folder's (a later install elsewhere has its own).
Section "Uninstall"
    SetShellVarContext current
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        Delete "$SMPROGRAMS\${PRODUCT}.lnk"
        DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
    !insertmacro ONDIVA_UNINSTALL_FILES
    ClearErrors
    FileOpen $R2 "$INSTDIR\${MANIFEST}" r
    ${IfNot} ${Errors}
        ${Do}
            ClearErrors
            FileRead $R2 $R0
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            Call un.DeletableName
            ${If} $R1 = 1
                Delete "$INSTDIR\$R0"
                Call un.RemoveEmptyFolders
            ${EndIf}
        ${Loop}
        FileClose $R2
    ${EndIf}
    Delete "$INSTDIR\${MANIFEST}"
    Delete "$INSTDIR\${INSTALL_LOG}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ${If} ${FileExists} "$INSTDIR\qx.mdb"
        DetailPrint "$(CatalogueLeft)"
    ${EndIf}
SectionEnd
