#include "EarlierCatalogueCommand.h"

#include "IntakeLock.h"
#include "IntakeWording.h"
#include "LegacyConversion.h"
#include "catalogue/LegacyFormat.h"
#include "platform/controls/FileDialog.h"
#include "platform/files/MarkedWritable.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

using namespace ondiva::catalogue;

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

constexpr int kQuestion = MessageBox::YesNo | MessageBox::IconQuestion | MessageBox::DefaultButton2;

// The choices of the file dialog: every Access file (so that a copy under
// another name, or an Access 2007 file to be told about, shows too), anything.
const QString& fileFilter()
{
    static const QString filter = u"Cataloghi (*.mdb *.accdb);;Tutti i file (*)"_s;
    return filter;
}

} // namespace

EarlierCatalogueCommand::EarlierCatalogueCommand(QString cataloguePath, DemoCatalogue demo, QString title,
                                                 Services services)
    : m_path(std::move(cataloguePath))
    , m_demo(std::move(demo))
    , m_title(std::move(title))
    , m_services(services)
{}

void EarlierCatalogueCommand::tell(const Notice& notice, int icon)
{
    m_services.messages.show(notice.text, MessageBox::Ok | icon, m_title, notice.details);
}

void EarlierCatalogueCommand::run()
{
    const auto chosen = chosenSource();
    if (!chosen)
        return;
    const auto& [source, check] = *chosen;
    // A catalogue in use marked read-only is never replaced: said before any question.
    if (m_services.files.exists(m_path) && !markedWritable(QFileInfo(m_path))) {
        const BringOutcome readOnly = BringOutcome::of(BringOutcome::Kind::FileReadOnly);
        tell(noticeFor(readOnly, source, m_path), noticeIcon(readOnly));
        return;
    }
    CatalogueBringIn bring(m_path, source, m_services.files, m_demo);
    if (!unfinishedChangeBeside(m_path).isEmpty()) {
        const LockAttempt lock = lockAndTidy(m_path, m_services.files);
        if (lock.kind == LockAttempt::Kind::Acquired)
            bring.finishInterruptedUpdate(*lock.lock);
    }
    const CurrentLook current = bring.look();
    if (!confirmed(source, check, current, bring))
        return;

    // The lock is taken on the work's thread: on Windows it may be tried again
    // for a while, and the window keeps painting meanwhile.
    BringOutcome outcome;
    m_services.progress.setWording(copyWording());
    m_services.progress.runWhileShown([&] {
        LockAttempt lock = lockAndTidy(m_path, m_services.files);
        switch (lock.kind) {
        case LockAttempt::Kind::Acquired:
            outcome = bring.run(*lock.lock, current, m_services.progress, m_services.reader);
            break;
        case LockAttempt::Kind::HeldElsewhere:
            outcome.kind = BringOutcome::Kind::InProgressElsewhere;
            break;
        case LockAttempt::Kind::Failed:
            outcome.kind = m_services.files.folderWritable(m_path) ? BringOutcome::Kind::FileFailed
                                                                   : BringOutcome::Kind::FolderReadOnly;
            outcome.fileStatus = lock.status;
            break;
        }
        // What is on disk is final once the lock goes: the notice comes after it,
        // so that another window is not kept waiting on a notice left open.
    });
    tell(noticeFor(outcome, source, m_path), noticeIcon(outcome));
}

std::optional<std::pair<QString, SourceCheck>> EarlierCatalogueCommand::chosenSource()
{
    MessageBox& messages = m_services.messages;
    m_services.dialog.setFilter(fileFilter());
    m_services.dialog.setFileName({});
    m_services.dialog.showOpen();
    QString source = m_services.dialog.fileName();
    if (source.isEmpty())
        return std::nullopt;

    // An earlier version installed under Program Files had its writes kept by
    // Windows in the user's VirtualStore: the copy there holds every update.
    if (const QString newer = newerVirtualStoreCopy(source); !newer.isEmpty()) {
        const QString text =
            u"Windows ha conservato in «%1» una copia più recente del file «%2»: è quella che contiene gli "
            u"aggiornamenti fatti con il programma precedente, che non poteva scrivere nella propria cartella.\n\n"
            u"Portare la copia più recente (consigliato)? Scegliere No per portare il file scelto."_s.arg(
                shown(newer), shown(source));
        if (messages.show(text, MessageBox::YesNo | MessageBox::IconQuestion, m_title) == MessageBox::AnswerYes)
            source = newer;
    }

    const SourceCheck check = checkSource(source, m_path, m_services.files);
    if (!check.usable()) {
        tell(refusalFor(check, source, m_path), MessageBox::IconExclamation);
        return std::nullopt;
    }
    if (check.access() && !check.companion.isEmpty()) {
        const QString inUse =
            u"Accanto al catalogo «%1» c'è il file «%2»: il programma precedente potrebbe averlo ancora aperto, e una "
            u"copia fatta ora potrebbe non avere le ultime modifiche.\n\nChiudere il programma precedente, poi "
            u"scegliere Sì per proseguire, No per rinunciare."_s.arg(shown(source),
                                                                     QFileInfo(check.companion).fileName());
        if (messages.show(inUse, kQuestion, m_title) != MessageBox::AnswerYes)
            return std::nullopt;
    }
    if (check.access()) {
        // Its tables are listed before the user is asked anything more: a file
        // that is no catalogue (an address book, a protected file) is told now.
        std::optional<ConversionOutcome> refused;
        m_services.progress.setWording(ConversionProgress::Wording::conversion());
        m_services.progress.runWhileShown(
            [&] { refused = proveCatalogue(source, m_services.reader, m_services.progress); });
        if (refused) {
            const Notice notice = noticeFor(*refused, m_path, source);
            tell(notice, noticeIcon(*refused));
            return std::nullopt;
        }
    }
    return std::pair{source, check};
}

bool EarlierCatalogueCommand::confirmed(const QString& source, const SourceCheck& check, const CurrentLook& current,
                                        const CatalogueBringIn& bring)
{
    QString text;
    switch (current.kind) {
    case CurrentCatalogue::Own:
        text = u"Il catalogo «%1» prenderà il posto del catalogo in uso («%2»).\n\nIl catalogo in uso sarà "
               u"conservato, senza modifiche, nella stessa cartella con il nome «%3»."_s.arg(
                   shown(source), shown(m_path), QFileInfo(bring.keptName()).fileName());
        break;
    case CurrentCatalogue::Demo:
        text = u"Il catalogo «%1» prenderà il posto del catalogo dimostrativo («%2»), che sarà sostituito."_s.arg(
            shown(source), shown(m_path));
        break;
    case CurrentCatalogue::None:
        text = u"Il catalogo «%1» sarà copiato nella cartella del programma come «%2»."_s.arg(shown(source),
                                                                                              shown(m_path));
        break;
    }
    text += u" Il file scelto resta dov'è, com'è."_s;
    if (check.access())
        text += u"\n\nÈ un file di Microsoft Access (%1): sarà convertito nel nuovo formato durante la copia."_s.arg(
            formatName(check.verdict == SourceCheck::Verdict::Access97 ? AccessFormat::Jet3 : AccessFormat::Jet4));
    text += u"\n\nContinuare?"_s;
    return m_services.messages.show(text, kQuestion, m_title) == MessageBox::AnswerYes;
}

} // namespace ondiva::intake
