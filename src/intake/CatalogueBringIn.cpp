#include "CatalogueBringIn.h"

#include "CatalogueSwap.h"
#include "LegacyConversion.h"
#include "catalogue/CatalogueConnection.h"
#include "catalogue/LegacyFormat.h"
#include "platform/files/MarkedWritable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace ondiva::intake {

using namespace ondiva::catalogue;

using Kind = BringOutcome::Kind;
using Verdict = SourceCheck::Verdict;

namespace {

// What the unfinished copy is called beside qx.mdb: "qx.mdb.portando-…".
const QString& temporaryTag()
{
    static const QString tag = u".portando-"_s;
    return tag;
}

BringOutcome fileFailed(FileStatus status)
{
    BringOutcome outcome =
        BringOutcome::of(status.kind == FileStatus::Kind::Cancelled ? Kind::Cancelled : Kind::FileFailed);
    outcome.fileStatus = std::move(status);
    return outcome;
}

BringOutcome unfinished(QString journal)
{
    BringOutcome outcome = BringOutcome::of(Kind::Unfinished);
    outcome.companion = std::move(journal);
    return outcome;
}

// Another program's lock on a database file is waited for as SQLite itself
// waits for one (two seconds), then reported.
LockAttempt lockWaiting(CatalogueFiles& files, const QString& path, DatabaseLockMode mode)
{
    constexpr int kTries = 20;
    for (int tries = 1;; ++tries) {
        LockAttempt attempt = files.lockDatabase(path, mode);
        if (attempt.kind != LockAttempt::Kind::HeldElsewhere || tries == kTries)
            return attempt;
        QThread::msleep(100);
    }
}

// The SHA-256 of a file's bytes, in hexadecimal; empty if it cannot be read.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

} // namespace

ConversionProgress::Wording copyWording()
{
    return {u"Copia del catalogo…"_s, u"Copia del catalogo: %1 MB su %2 MB."_s, u"Annullamento della copia…"_s,
            1 << 20};
}

DemoCatalogue DemoCatalogue::of(const QString& path) { return {QFileInfo(path).size(), fileDigest(path)}; }

bool DemoCatalogue::matches(const QString& path) const
{
    const QFileInfo info(path);
    return !sha256.isEmpty() && info.isFile() && info.size() == size && fileDigest(path) == sha256;
}

CatalogueBringIn::CatalogueBringIn(QString cataloguePath, QString source, CatalogueFiles& files, DemoCatalogue demo)
    : m_path(std::move(cataloguePath))
    , m_source(std::move(source))
    , m_files(files)
    , m_demo(std::move(demo))
{}

CurrentLook CatalogueBringIn::look() const
{
    CurrentLook look;
    look.identity = m_files.identity(m_path);
    if (!look.identity && !m_files.exists(m_path))
        return look;
    look.kind = m_demo.matches(m_path) ? CurrentCatalogue::Demo : CurrentCatalogue::Own;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        look.header = file.read(100);
    return look;
}

QString CatalogueBringIn::keptName() const { return firstFreeKeptName(m_path, kKeptPrevious, m_files); }

void CatalogueBringIn::tidy(const QString& cataloguePath, CatalogueFiles& files)
{
    for (const QString& leftover : files.filesBeside(cataloguePath, temporaryTag()))
        files.remove(leftover);
    // Killed between keeping the previous catalogue and putting the new one in
    // its place, a bringing in leaves the previous one under both names.
    removeSecondNames(cataloguePath, kKeptPrevious, files);
}

BringOutcome CatalogueBringIn::run(const CatalogueLock& held, const CurrentLook& confirmed,
                                   ConversionProgress& progress, LegacyCatalogueReader& reader, Over over)
{
    BringOutcome outcome;
    outcome.check = checkSource(m_source, m_path, m_files);
    if (!outcome.check.usable()) {
        outcome.kind = Kind::Refused;
        return outcome;
    }
    if (!m_files.folderWritable(m_path))
        return BringOutcome::of(Kind::FolderReadOnly);
    // A catalogue marked read-only is one the user meant to keep as it is, as the conversion holds.
    if (m_files.exists(m_path) && !markedWritable(QFileInfo(m_path)))
        return BringOutcome::of(Kind::FileReadOnly);

    std::unique_ptr<CatalogueLock> hold;
    if (std::optional<BringOutcome> stopped = holdCatalogue(held, hold))
        return *stopped;
    if (look() != confirmed)
        return BringOutcome::of(Kind::CurrentChanged);
    if (over == Over::NoneOrDemo && confirmed.kind == CurrentCatalogue::Own)
        return BringOutcome::of(Kind::OwnKept);

    QString copy;
    if (FileStatus created = m_files.createBeside(m_path, temporaryTag(), copy); !created)
        return fileFailed(created);
    auto discardCopy = qScopeGuard([&] { m_files.remove(copy); });
    if (std::optional<BringOutcome> stopped = copySource(copy, progress, outcome.check))
        return *stopped;

    // An Access file is converted from the verified copy into a catalogue of its
    // own: its tables are proven, and no unconverted file ever takes the name.
    QString incoming = copy;
    QString converted;
    auto discardConverted = qScopeGuard([&] {
        if (!converted.isEmpty())
            m_files.remove(converted);
    });
    if (outcome.check.access()) {
        if (FileStatus created = m_files.createBeside(m_path, temporaryTag(), converted); !created)
            return fileFailed(created);
        progress.setWording(ConversionProgress::Wording::conversion());
        outcome.conversion = convertInto(copy, converted, reader, m_files, progress);
        if (outcome.conversion.kind != ConversionOutcome::Kind::Converted) {
            outcome.kind =
                outcome.conversion.kind == ConversionOutcome::Kind::Cancelled ? Kind::Cancelled : Kind::NotConverted;
            return outcome;
        }
        incoming = converted;
    } else if (QString damage = damageIn(copy); !damage.isEmpty()) {
        outcome.kind = Kind::Damaged;
        outcome.reason = damage;
        return outcome;
    }
    // The last moment the user can still stop it.
    if (!progress.advance(QFileInfo(incoming).size()))
        return BringOutcome::of(Kind::Cancelled);

    outcome = swap(incoming, confirmed, std::move(outcome));
    if (outcome.kind == Kind::Brought && incoming == copy)
        discardCopy.dismiss(); // the name is the catalogue's now
    else if (outcome.kind == Kind::Brought)
        discardConverted.dismiss();
    return outcome;
}

void CatalogueBringIn::finishInterruptedUpdate(const CatalogueLock&)
{
    if (m_files.exists(m_path) && !unfinishedChangeBeside(m_path).isEmpty() && !accessFormatOfFile(m_path))
        (void)Connection::openForWriting(m_path, m_files);
}

// An update of the catalogue in use that was interrupted is finished first (its
// journal, left beside the new catalogue, would otherwise be played back into
// it); then SQLite's own write lock is taken on the file, so that nothing can
// write it until the swap is over.
std::optional<BringOutcome> CatalogueBringIn::holdCatalogue(const CatalogueLock& held,
                                                            std::unique_ptr<CatalogueLock>& hold)
{
    if (!m_files.exists(m_path))
        return std::nullopt;
    finishInterruptedUpdate(held);
    LockAttempt attempt = lockWaiting(m_files, m_path, DatabaseLockMode::Write);
    switch (attempt.kind) {
    case LockAttempt::Kind::Acquired:
        hold = std::move(attempt.lock);
        break;
    case LockAttempt::Kind::HeldElsewhere:
        return BringOutcome::of(Kind::CatalogueBusy);
    case LockAttempt::Kind::Failed:
        return fileFailed(attempt.status);
    }
    // A journal still there, with the lock held, is one SQLite could not play back.
    if (QString journal = unfinishedChangeBeside(m_path); !journal.isEmpty())
        return unfinished(journal);
    return std::nullopt;
}

// Copies the source into `copy`, read back against it. A catalogue of this
// program is held with SQLite's own read lock meanwhile, so that no writer can
// change it; whatever still changed it (a file system without locks, an Access
// file) shows in its identity or in a journal that appeared beside it.
std::optional<BringOutcome> CatalogueBringIn::copySource(const QString& copy, ConversionProgress& progress,
                                                         const SourceCheck& check)
{
    const bool sqlite = check.verdict == Verdict::Catalogue;
    std::unique_ptr<CatalogueLock> reading;
    if (sqlite) {
        LockAttempt attempt = lockWaiting(m_files, m_source, DatabaseLockMode::Read);
        if (attempt.kind == LockAttempt::Kind::HeldElsewhere)
            return BringOutcome::of(Kind::SourceBusy);
        reading = std::move(attempt.lock); // none where the file system takes no locks: the checks below remain
        if (QString journal = unfinishedChangeBeside(m_source); !journal.isEmpty()) {
            BringOutcome refused = BringOutcome::of(Kind::Refused);
            refused.check = {Verdict::Unfinished, {}, journal};
            return refused;
        }
    }
    const std::optional<FileIdentity> before = m_files.identity(m_source);
    bool started = false;
    const FileStatus copied = m_files.copyInto(m_source, copy, [&](qint64 done, qint64 total) {
        if (!started) {
            progress.start(total);
            started = true;
        }
        return progress.advance(done);
    });
    if (!copied)
        return fileFailed(copied);
    if (before != m_files.identity(m_source) || (sqlite && !unfinishedChangeBeside(m_source).isEmpty()))
        return fileFailed({FileStatus::Kind::SourceChanged, QDir::toNativeSeparators(m_source)});
    return std::nullopt;
}

// Everything the swap depends on is taken again now: the file the user
// confirmed, unchanged (the demo still the demo), and no journal beside it.
BringOutcome CatalogueBringIn::swap(const QString& incoming, const CurrentLook& confirmed, BringOutcome outcome)
{
    const CurrentLook now = look();
    if (now != confirmed)
        return BringOutcome::of(Kind::CurrentChanged);
    if (QString journal = unfinishedChangeBeside(m_path); !journal.isEmpty())
        return unfinished(journal);
    if (now.identity) {
        if (FileStatus kept = m_files.copyPermissions(m_path, incoming); !kept)
            return fileFailed(kept);
    }
    outcome.replaced = now.kind;
    const SwapResult swapped =
        swapIn(m_files, m_path, incoming, now.kind == CurrentCatalogue::Own ? kKeptPrevious : QStringView());
    outcome.keptAs = swapped.keptAs;
    if (!swapped.status) {
        outcome.kind = Kind::FileFailed;
        outcome.fileStatus = swapped.status;
        return outcome;
    }
    outcome.kind = Kind::Brought;
    outcome.unconfirmed = swapped.unconfirmed;
    outcome.unconfirmedDetail = swapped.unconfirmedDetail;
    return outcome;
}

} // namespace ondiva::intake
