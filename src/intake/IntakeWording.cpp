/*
 * Turns the outcome of bringing a catalogue in, of converting an Access catalogue, or of checking
 * a file offered as a source, into a Notice: a whole Italian text for the user plus an optional
 * technical detail. It also picks the message-box icon for each outcome. Bring-in notices hand a
 * failed Access conversion over to the conversion wording. Both kinds of notice end in
 * fileFailureNotice when a file operation failed. Most refusals and failures close with a sentence
 * saying the catalogue in use was left as it was.
 */
#include "IntakeWording.h"

#include "CatalogueSwap.h"
#include "catalogue/CatalogueConnection.h"
#include "catalogue/Statements.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

using namespace ondiva::catalogue;

using Kind = BringOutcome::Kind;
using Verdict = SourceCheck::Verdict;

namespace {

// Paths are shown with the platform's own separators, so on Windows a path given with forward
// slashes is shown with backslashes; nameOf keeps only the last component, for files the user will
// find beside the catalogue.
QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

// Why the Access file could not be read, and what to do about it.
Notice readFailureNotice(const LegacyReadFailure& failure, const QString& path, const QString& unchanged,
                         const QString& damagedAdvice, const QString& retry)
{
    const QString detail = failure.detail;
    // Every case keeps the reader's detail as the notice's second part and ends with the unchanged
    // sentence. Where the cause can be removed and the attempt repeated, retry is put into the
    // text; where the file itself looks damaged, damagedAdvice is appended before the closing
    // sentence.
    switch (failure.kind) {
    case LegacyReadFailure::Kind::Unreadable:
        return {u"Impossibile leggere il catalogo «%1»: il file di Access è danneggiato, oppure è protetto da una "
                u"password o cifrato. Se ha una password, toglierla con Microsoft Access; se è danneggiato, "
                u"ripararlo con «Compatta e ripristina database». Poi %2."_s.arg(path, retry) +
                    unchanged,
                detail};
    case LegacyReadFailure::Kind::ValueTooLong:
        return {
            u"Impossibile convertire il catalogo «%1»: contiene un valore troppo lungo per essere trasferito."_s.arg(
                path) +
                unchanged,
            detail};
    case LegacyReadFailure::Kind::ExtraRows:
        return {u"Impossibile convertire il catalogo «%1»: il file di Access è danneggiato (la tabella %2 dà più "
                u"righe di quante il file ne dichiari)."_s.arg(path, failure.table) +
                    damagedAdvice + unchanged,
                detail};
    case LegacyReadFailure::Kind::BadStream:
        return {u"Impossibile convertire il catalogo «%1»: il lettore dei file di Access («ondiva-accessreader») "
                u"ha inviato dati non validi. È un guasto del lettore, non del file: reinstallare il programma e "
                u"riavviarlo."_s.arg(path) +
                    unchanged,
                detail};
    case LegacyReadFailure::Kind::PipeFailed:
        return {u"Impossibile convertire il catalogo «%1»: la comunicazione con il lettore dei file di Access si "
                u"è interrotta. Per riprovare, %2."_s.arg(path, retry) +
                    unchanged,
                detail};
    case LegacyReadFailure::Kind::Crashed:
        return {u"Impossibile leggere il catalogo «%1»: la lettura del file di Access si è interrotta, "
                u"probabilmente perché il file è danneggiato."_s.arg(path) +
                    damagedAdvice + unchanged,
                detail};
    case LegacyReadFailure::Kind::TimedOut:
        return {u"Impossibile leggere il catalogo «%1»: la lettura del file di Access non procedeva più ed è stata "
                u"fermata; il file è probabilmente danneggiato."_s.arg(path) +
                    damagedAdvice + unchanged,
                detail};
    // The only text without the file's path, since what is missing is the reader beside the
    // program, not anything in the catalogue.
    case LegacyReadFailure::Kind::ReaderMissing:
        return {u"Impossibile convertire il catalogo: manca il lettore dei file di Access "
                u"(«ondiva-accessreader»), che deve trovarsi accanto al programma. Reinstallare il programma."_s +
                    unchanged,
                detail};
    case LegacyReadFailure::Kind::DriverMissing:
        return {u"Impossibile convertire il catalogo «%1»: su questo computer manca il driver che legge i file di "
                u"Microsoft Access («Microsoft Access Driver (*.mdb)»). Installare «Microsoft Access Database "
                u"Engine» (gratuito, dal sito di Microsoft), poi %2."_s.arg(path, retry) +
                    unchanged,
                detail};
    case LegacyReadFailure::Kind::Cancelled:
        break;
    }
    // Cancelled, and any kind not listed above, falls out of the switch and gets the plain
    // cancellation text, still with the reader's detail.
    return {u"Conversione annullata."_s + unchanged, detail};
}

} // namespace

// Brought is information unless its write to disk could not be confirmed, and a cancellation is
// information because the user asked for it. Cases where another window, program or change got in
// the way, or the own catalogue was kept, are warnings. Every other kind, such as FolderReadOnly,
// Refused, Damaged or FileFailed, is an error.
int noticeIcon(const BringOutcome& outcome)
{
    switch (outcome.kind) {
    case Kind::Brought:
        return outcome.unconfirmed ? MessageBox::IconExclamation : MessageBox::IconInformation;
    case Kind::Cancelled:
        return MessageBox::IconInformation;
    case Kind::InProgressElsewhere:
    case Kind::OwnKept:
    case Kind::CatalogueBusy:
    case Kind::CurrentChanged:
    case Kind::SourceBusy:
        return MessageBox::IconExclamation;
    default:
        return MessageBox::IconCritical;
    }
}

// Only Unreadable carries a detail (check.reason); IsCurrent alone omits the unchanged sentence,
// since nothing was going to be brought anyway.
Notice refusalFor(const SourceCheck& check, const QString& source, const QString& cataloguePath)
{
    const QString file = shown(source);
    const QString unchanged = u" Il catalogo in uso non è stato modificato."_s;
    switch (check.verdict) {
    case Verdict::Missing:
        return {u"Il file «%1» non esiste."_s.arg(file) + unchanged, {}};
    case Verdict::Unreadable:
        return {u"Impossibile leggere il file «%1»: forse un altro programma lo tiene aperto, o manca il permesso di "
                u"leggerlo."_s.arg(file) +
                    unchanged,
                check.reason};
    case Verdict::NewerAccess:
        return {u"Il file «%1» è nel formato di Microsoft Access 2007 o successivo, che il programma non legge. "
                u"Aprirlo con Microsoft Access e salvarlo nel formato di Access 2002-2003 (File ▸ Salva con nome ▸ "
                u"«Database di Access 2002-2003 (*.mdb)»), poi scegliere il file salvato."_s.arg(file) +
                    unchanged,
                {}};
    case Verdict::Unfinished:
        // companion is the leftover file found beside the source; only its file name is shown,
        // next to the source's full path.
        return {u"Accanto al catalogo «%1» c'è il file «%2»: un aggiornamento di quel catalogo si è interrotto e non "
                u"è stato completato, e una copia fatta ora sarebbe incompleta. Aprire quel catalogo con il programma "
                u"che lo usa (basta una ricerca) per completarlo, poi riprovare."_s.arg(file, nameOf(check.companion)) +
                    unchanged,
                {}};
    case Verdict::IsCurrent:
        return {
            u"Il file «%1» è il catalogo già in uso (%2): non c'è niente da portare."_s.arg(file, shown(cataloguePath)),
            {}};
    // These verdicts, and any value not listed, share the generic not-a-catalogue text, which puts
    // check.reason inside the sentence rather than in the detail.
    case Verdict::NotCatalogue:
    case Verdict::Access97:
    case Verdict::Access2000:
    case Verdict::Catalogue:
        break;
    }
    return {u"Il file «%1» non è un catalogo: %2. Scegliere il file qx.mdb della versione precedente del programma, "
            u"o una copia del catalogo."_s.arg(file, check.reason) +
                unchanged,
            {}};
}

// folder is the absolute directory of the catalogue in use, shown with native separators, for the
// cases that speak of where the catalogue lives.
Notice noticeFor(const BringOutcome& outcome, const QString& source, const QString& cataloguePath)
{
    const QString file = shown(source);
    const QString folder = shown(QFileInfo(cataloguePath).absolutePath());
    const QString unchanged = u" Il catalogo in uso non è stato modificato."_s;
    switch (outcome.kind) {
    case Kind::Brought: {
        QString text = u"Il catalogo «%1» è stato copiato nella cartella del programma ed è ora il catalogo in uso "
                       u"(«%2»). Il file scelto resta dov'era, senza modifiche."_s.arg(file, shown(cataloguePath));
        // For an Access source the copy text is replaced by the conversion text, with one line per
        // required table in kRequiredTables order and numbers grouped the Italian way: 12345 rows
        // show as 12.345.
        if (outcome.check.access()) {
            const QLocale italian(QLocale::Italian, QLocale::Italy);
            text = u"Il catalogo di Microsoft Access «%1» è stato convertito nel nuovo formato ed è ora il catalogo in "
                   u"uso («%2»). Il file scelto resta dov'era, senza modifiche.\n\nRighe trasferite:"_s.arg(
                       file, shown(cataloguePath));
            for (size_t i = 0; i < catalogue::kRequiredTables.size(); ++i)
                text += u"\n%1: %2"_s.arg(QLatin1StringView(catalogue::kRequiredTables[i].name),
                                          italian.toString(outcome.conversion.rows[i]));
            // Tables of the source that matched none of the required ones are listed by their own
            // names, separated by commas.
            if (!outcome.conversion.otherTables.isEmpty())
                text += u"\n\nNon sono state trasferite, perché il programma non le usa, le tabelle: %1. Restano nel "
                        u"file scelto."_s.arg(outcome.conversion.otherTables.join(u", "_s));
        }
        // What became of the catalogue replaced: an own one is named by the file name it is kept
        // under, a demo one is only said to be replaced, and any other value adds nothing.
        if (outcome.replaced == CurrentCatalogue::Own)
            text += u"\n\nIl catalogo usato finora è conservato, senza modifiche, nella stessa cartella con il nome "
                    u"«%1»."_s.arg(nameOf(outcome.keptAs));
        else if (outcome.replaced == CurrentCatalogue::Demo)
            text += u"\n\nIl catalogo dimostrativo usato finora è stato sostituito."_s;
        // An unconfirmed write returns early with the system's detail, so the warning is always
        // the last paragraph.
        if (outcome.unconfirmed) {
            text += u"\n\nAttenzione: il sistema non ha potuto confermare che il nuovo catalogo sia stato scritto sul "
                    u"disco. Prima di spegnere il computer, controllare il disco."_s;
            return {text, outcome.unconfirmedDetail};
        }
        return {text, {}};
    }
    case Kind::Cancelled:
        return {u"Copia annullata."_s + unchanged, {}};
    case Kind::InProgressElsewhere:
        // Reuses the wording of writingElsewhere for the catalogue in use and adds the unchanged
        // sentence.
        return {writingElsewhere(cataloguePath).message + unchanged, {}};
    case Kind::FolderReadOnly:
        return {u"Impossibile portare il catalogo nella cartella «%1»: è di sola lettura. Spostare il programma in una "
                u"cartella in cui si può scrivere, o renderla scrivibile, e riprovare."_s.arg(folder) +
                    unchanged,
                {}};
    case Kind::Refused:
        return refusalFor(outcome.check, source, cataloguePath);
    // No unchanged sentence here, since the text itself says the catalogue already in the folder
    // stays as it is.
    case Kind::OwnKept:
        return {u"Nella cartella «%1» c'è già un catalogo, che resta com'è: il catalogo «%2» non è stato copiato. Per "
                u"sostituirlo, avviare il programma e scegliere File ▸ Open earlier catalogue…"_s.arg(folder, file),
                {}};
    case Kind::Unfinished:
        return {u"Accanto al catalogo in uso «%1» c'è il file «%2», lasciato da un aggiornamento interrotto che non è "
                u"stato possibile completare: chiudere le altre finestre del programma e riprovare."_s.arg(
                    shown(cataloguePath), nameOf(outcome.companion)) +
                    unchanged,
                {}};
    case Kind::FileReadOnly:
        return {u"Impossibile sostituire il catalogo in uso «%1»: il file è di sola lettura. Renderlo scrivibile, "
                u"poi riprovare."_s.arg(shown(cataloguePath)) +
                    unchanged,
                {}};
    case Kind::CatalogueBusy:
        return {u"Il catalogo in uso «%1» è in corso di modifica da parte di un altro programma. Chiudere quel "
                u"programma, poi riprovare."_s.arg(shown(cataloguePath)) +
                    unchanged,
                {}};
    case Kind::CurrentChanged:
        return {u"Il catalogo in uso «%1» è cambiato dopo la conferma (forse è stato aggiornato da un'altra finestra "
                u"del programma): non è stato sostituito, perché la domanda non parlava di questo contenuto. "
                u"Riprovare per decidere sul catalogo com'è ora."_s.arg(shown(cataloguePath)) +
                    unchanged,
                {}};
    case Kind::SourceBusy:
        return {u"Il file «%1» è in corso di modifica da parte di un altro programma. Chiudere quel programma, poi "
                u"riprovare."_s.arg(file) +
                    unchanged,
                {}};
    case Kind::NotConverted:
        // A failed conversion of an Access source is worded by the conversion notices, with source
        // passed as broughtFrom, so their path is the chosen file and their retry and unchanged
        // wordings are those of a bring-in.
        return noticeFor(outcome.conversion, cataloguePath, source);
    case Kind::Damaged:
        return {u"Impossibile usare il file «%1»: il catalogo è danneggiato (%2)."_s.arg(file, outcome.reason) +
                    unchanged,
                {}};
    case Kind::FileFailed:
        break;
    }
    // The catalogue's name may have been lost on the way (a file system that
    // replaces a file by removing it first): then the kept name is the only one.
    const QString after =
        outcome.keptAs.isEmpty()
            ? unchanged
            : u" Il catalogo usato finora non ha più il nome «%1»: è conservato, senza modifiche, con il nome «%2». "
              u"Per usarlo di nuovo, ridargli il nome «%1»."_s.arg(nameOf(cataloguePath), nameOf(outcome.keptAs));
    // FileFailed, and any kind not listed, ends here. fileFailureNotice gets the file status, then
    // the Italian phrases for copying the catalogue, replacing it and retrying, then the catalogue
    // path, the closing sentence chosen above and the source. That closing sentence either says
    // nothing changed or, when keptAs is set, tells how to give the kept file its name back.
    return fileFailureNotice(outcome.fileStatus, {u"copiare il catalogo", u"sostituire il catalogo", u"riprovare"},
                             cataloguePath, after, source);
}

// --- The conversion of an Access catalogue ---------------------------------------------------------------------

int noticeIcon(const ConversionOutcome& outcome)
{
    // Same scheme as for a bring-in: a confirmed conversion informs, an unconfirmed one warns, a
    // cancellation informs, another window converting warns, and every other kind is an error.
    if (outcome.kind == ConversionOutcome::Kind::Converted)
        return outcome.unconfirmed ? MessageBox::IconExclamation : MessageBox::IconInformation;
    if (outcome.kind == ConversionOutcome::Kind::Cancelled)
        return MessageBox::IconInformation; // as the user asked
    return outcome.kind == ConversionOutcome::Kind::InProgressElsewhere ? MessageBox::IconExclamation
                                                                        : MessageBox::IconCritical;
}

Notice noticeFor(const ConversionOutcome& outcome, const QString& cataloguePath, const QString& broughtFrom)
{
    // Converting a file being brought in speaks of that file, and of the catalogue in use left as it was.
    const bool bringing = !broughtFrom.isEmpty();
    // During a bring-in from D:/old/qx.mdb, every text that names a path shows D:\old\qx.mdb; at
    // start-up it shows the catalogue's own path.
    const QString path = shown(bringing ? broughtFrom : cataloguePath);
    const QString unchanged =
        bringing ? u" Il catalogo in uso non è stato modificato."_s : u" Il catalogo non è stato modificato."_s;
    // retry is what the user is told to do afterwards: repeat the command during a bring-in,
    // restart the program at start-up; damagedAdvice embeds it too.
    const QString retry = bringing ? u"riprovare"_s : u"riavviare il programma"_s;
    const QString damagedAdvice =
        u" Ripararlo con «Compatta e ripristina database» di Microsoft Access, poi %1."_s.arg(retry);
    switch (outcome.kind) {
    case ConversionOutcome::Kind::Converted: {
        const QLocale italian(QLocale::Italian, QLocale::Italy);
        QString text = u"Il catalogo è stato convertito nel nuovo formato.\n\nRighe trasferite:"_s;
        for (size_t i = 0; i < kRequiredTables.size(); ++i)
            text += u"\n%1: %2"_s.arg(QLatin1StringView(kRequiredTables[i].name), italian.toString(outcome.rows[i]));
        // keptAs is where the original Access file now lives; only its file name is shown.
        text += u"\n\nIl file di Access originale è conservato, senza modifiche, con il nome «%1»."_s.arg(
            QFileInfo(outcome.keptAs).fileName());
        if (!outcome.otherTables.isEmpty())
            text += u"\n\nNon sono state trasferite, perché il programma non le usa, le tabelle: %1. Restano nel "
                    u"file originale."_s.arg(outcome.otherTables.join(u", "_s));
        if (outcome.unconfirmed) {
            text += u"\n\nAttenzione: il catalogo è stato convertito, ma il sistema non ha potuto confermare che la "
                    u"conversione sia stata scritta sul disco. Prima di spegnere il computer, controllare il disco; "
                    u"il file originale resta comunque conservato."_s;
            return {text, outcome.unconfirmedDetail};
        }
        return {text, {}};
    }
    // A cancelled bring-in only says the copy was cancelled; a cancelled start-up conversion says
    // instead that the catalogue stays in Access format and will be offered for conversion again
    // at the next start.
    case ConversionOutcome::Kind::Cancelled:
        if (bringing)
            return {u"Copia annullata."_s + unchanged, {}};
        return {u"Conversione annullata. Il catalogo non è stato modificato: resta nel formato di Microsoft Access, "
                u"e al prossimo avvio il programma proporrà di nuovo di convertirlo."_s,
                {}};
    // No unchanged sentence: the text asks the user to wait for the other window and then restart.
    case ConversionOutcome::Kind::InProgressElsewhere:
        return {u"Il catalogo «%1» è ancora nel formato di Microsoft Access, e un'altra finestra del programma lo sta "
                u"convertendo o chiede se convertirlo. Attendere che abbia finito, poi chiudere questa finestra e "
                u"riavviare il programma."_s.arg(path),
                {}};
    // Both read-only texts ask for a restart even during a bring-in; only their closing unchanged
    // sentence follows bringing.
    case ConversionOutcome::Kind::FolderReadOnly:
        return {u"Impossibile convertire il catalogo «%1»: la cartella che lo contiene è di sola lettura. Spostare il "
                u"programma e il catalogo in una cartella in cui si può scrivere, o renderla scrivibile, e riavviare "
                u"il programma."_s.arg(path) +
                    unchanged,
                {}};
    case ConversionOutcome::Kind::FileReadOnly:
        return {u"Impossibile convertire il catalogo «%1»: il file è di sola lettura. Renderlo scrivibile (nelle "
                u"proprietà del file, togliere «Sola lettura») e riavviare il programma."_s.arg(path) +
                    unchanged,
                {}};
    case ConversionOutcome::Kind::ReaderFailed:
        return readFailureNotice(outcome.readFailure, path, unchanged, damagedAdvice, retry);
    // During a bring-in the file is called no catalogue outright; at start-up the text first says
    // the conversion failed. table and column are the names the conversion looked for.
    case ConversionOutcome::Kind::MissingTable:
        if (bringing)
            return {u"Il file «%1» non è un catalogo di Ondiva Magazine: nel file di Access manca la tabella %2."_s.arg(
                        path, outcome.table) +
                        unchanged,
                    {}};
        return {u"Impossibile convertire il catalogo «%1»: nel file di Access manca la tabella %2, quindi non è un "
                u"catalogo di Ondiva Magazine."_s.arg(path, outcome.table) +
                    unchanged,
                {}};
    case ConversionOutcome::Kind::MissingColumn:
        if (bringing)
            return {u"Il file «%1» non è un catalogo di Ondiva Magazine: nella tabella %2 del file di Access manca la "
                    u"colonna %3."_s.arg(path, outcome.table, outcome.column) +
                        unchanged,
                    {}};
        return {u"Impossibile convertire il catalogo «%1»: nella tabella %2 del file di Access manca la colonna %3, "
                u"quindi non è un catalogo di Ondiva Magazine."_s.arg(path, outcome.table, outcome.column) +
                    unchanged,
                {}};
    case ConversionOutcome::Kind::RowsMissing: {
        // Looks up the required table named in outcome.table to get how many rows were actually
        // read; an unknown name counts as 0 read. With 1200 rows declared and 1187 read, the text
        // reads «dovrebbe avere 1.200 righe, ma se ne leggono 1.187».
        const auto table = std::find_if(kRequiredTables.begin(), kRequiredTables.end(), [&](const TableSchema& t) {
            return outcome.table == QLatin1StringView(t.name);
        });
        const qint64 read = table == kRequiredTables.end() ? 0 : outcome.rows[size_t(table - kRequiredTables.begin())];
        const QLocale italian(QLocale::Italian, QLocale::Italy);
        return {u"Impossibile convertire il catalogo «%1»: il file di Access è danneggiato (la tabella %2 dovrebbe "
                u"avere %3 righe, ma se ne leggono %4)."_s.arg(
                    path, outcome.table, italian.toString(outcome.declaredRows), italian.toString(read)) +
                    damagedAdvice + unchanged,
                {}};
    }
    // The write error supplies both the middle sentence and the notice's detail.
    case ConversionOutcome::Kind::WriteFailed:
        return {u"Impossibile convertire il catalogo. "_s + outcome.writeError.message + unchanged,
                outcome.writeError.detail};
    case ConversionOutcome::Kind::FileFailed:
        break;
    }
    // The catalogue's name may have been lost on the way (a file system that
    // replaces a file by removing it first): then the kept name is the original's only one.
    const QString after =
        outcome.keptAs.isEmpty()
            ? unchanged
            : u" Il file di Access originale non ha più il nome «%1»: è conservato, senza modifiche, con il nome «%2». "
              u"Per riprovare la conversione, ridargli il nome «%1» e riavviare il programma."_s.arg(
                  QFileInfo(cataloguePath).fileName(), QFileInfo(outcome.keptAs).fileName());
    // Here the same conversion phrase stands for both operations and no source is passed; after
    // tells, when keptAs is set, that the Access original lost its name and how to give it back
    // before restarting.
    return fileFailureNotice(outcome.fileStatus,
                             {u"convertire il catalogo", u"convertire il catalogo", u"riavviare il programma"},
                             cataloguePath, after);
}

} // namespace ondiva::intake
