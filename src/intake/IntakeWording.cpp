#include "IntakeWording.h"

#include "CatalogueSwap.h"
#include "catalogue/Statements.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

using Kind = BringOutcome::Kind;
using Verdict = SourceCheck::Verdict;

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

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
        return {u"Accanto al catalogo «%1» c'è il file «%2»: un aggiornamento di quel catalogo si è interrotto e non "
                u"è stato completato, e una copia fatta ora sarebbe incompleta. Aprire quel catalogo con il programma "
                u"che lo usa (basta una ricerca) per completarlo, poi riprovare."_s.arg(file, nameOf(check.companion)) +
                    unchanged,
                {}};
    case Verdict::IsCurrent:
        return {
            u"Il file «%1» è il catalogo già in uso (%2): non c'è niente da portare."_s.arg(file, shown(cataloguePath)),
            {}};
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

Notice noticeFor(const BringOutcome& outcome, const QString& source, const QString& cataloguePath)
{
    const QString file = shown(source);
    const QString folder = shown(QFileInfo(cataloguePath).absolutePath());
    const QString unchanged = u" Il catalogo in uso non è stato modificato."_s;
    switch (outcome.kind) {
    case Kind::Brought: {
        QString text = u"Il catalogo «%1» è stato copiato nella cartella del programma ed è ora il catalogo in uso "
                       u"(«%2»). Il file scelto resta dov'era, senza modifiche."_s.arg(file, shown(cataloguePath));
        if (outcome.check.access()) {
            const QLocale italian(QLocale::Italian, QLocale::Italy);
            text = u"Il catalogo di Microsoft Access «%1» è stato convertito nel nuovo formato ed è ora il catalogo in "
                   u"uso («%2»). Il file scelto resta dov'era, senza modifiche.\n\nRighe trasferite:"_s.arg(
                       file, shown(cataloguePath));
            for (size_t i = 0; i < catalogue::kRequiredTables.size(); ++i)
                text += u"\n%1: %2"_s.arg(QLatin1StringView(catalogue::kRequiredTables[i].name),
                                          italian.toString(outcome.conversion.rows[i]));
            if (!outcome.conversion.otherTables.isEmpty())
                text += u"\n\nNon sono state trasferite, perché il programma non le usa, le tabelle: %1. Restano nel "
                        u"file scelto."_s.arg(outcome.conversion.otherTables.join(u", "_s));
        }
        if (outcome.replaced == CurrentCatalogue::Own)
            text += u"\n\nIl catalogo usato finora è conservato, senza modifiche, nella stessa cartella con il nome "
                    u"«%1»."_s.arg(nameOf(outcome.keptAs));
        else if (outcome.replaced == CurrentCatalogue::Demo)
            text += u"\n\nIl catalogo dimostrativo usato finora è stato sostituito."_s;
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
        return {u"Un'altra finestra del programma sta scrivendo nel catalogo «%1» (lo aggiorna, lo converte o lo "
                u"sostituisce). Attendere che abbia finito, poi riprovare."_s.arg(shown(cataloguePath)) +
                    unchanged,
                {}};
    case Kind::FolderReadOnly:
        return {u"Impossibile portare il catalogo nella cartella «%1»: è di sola lettura. Spostare il programma in una "
                u"cartella in cui si può scrivere, o renderla scrivibile, e riprovare."_s.arg(folder) +
                    unchanged,
                {}};
    case Kind::Refused:
        return refusalFor(outcome.check, source, cataloguePath);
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
        return {u"Impossibile sostituire il catalogo in uso «%1»: il file è di sola lettura. Renderlo scrivibile "
                u"(nelle proprietà del file, togliere «Sola lettura») e riprovare."_s.arg(shown(cataloguePath)) +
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
    return fileFailureNotice(outcome.fileStatus, {u"copiare il catalogo", u"sostituire il catalogo", u"riprovare"},
                             cataloguePath, after, source);
}

} // namespace ondiva::intake
