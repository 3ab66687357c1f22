/*
 * Brings a catalogue in with no one to ask. It takes the lock through lockAndTidy, finishes any
 * interrupted update, then runs the bring-in over no catalogue or the demo, with progress nobody
 * sees. When the lock cannot be had, the outcome says it is held elsewhere or why it failed.
 */
#include "UnattendedBringIn.h"

#include "IntakeLock.h"
#include "platform/files/CatalogueFiles.h"

namespace ondiva::intake {

UnattendedOutcome bringInUnattended(const QString& source, const QString& catalogue, CatalogueFiles& files,
                                    const DemoCatalogue& demo, LegacyCatalogueReader& reader, bool overNoneOnly)
{
    CatalogueBringIn bringIn(catalogue, source, files, demo);
    UnattendedOutcome result;
    LockAttempt lock = lockAndTidy(catalogue, files);
    switch (lock.kind) {
    case LockAttempt::Kind::Acquired: {
        // Done before look(), so the catalogue looked at is the one left after any interrupted
        // update is finished.
        bringIn.finishInterruptedUpdate(*lock.lock);
        const CurrentLook current = bringIn.look();
        // With overNoneOnly, any catalogue already there, the demo included, is left alone and
        // reported in kept; outcome stays default-built.
        if (overNoneOnly && current.kind != CurrentCatalogue::None) {
            result.kept = current.kind;
            return result;
        }
        UnseenProgress progress;
        result.outcome = bringIn.run(*lock.lock, current, progress, reader, CatalogueBringIn::Over::NoneOrDemo);
        break;
    }
    case LockAttempt::Kind::HeldElsewhere:
        result.outcome.kind = BringOutcome::Kind::InProgressElsewhere;
        break;
    case LockAttempt::Kind::Failed:
        // Writable folder gives FileFailed, otherwise FolderReadOnly; either way the lock's file
        // status goes along.
        result.outcome.kind =
            files.folderWritable(catalogue) ? BringOutcome::Kind::FileFailed : BringOutcome::Kind::FolderReadOnly;
        result.outcome.fileStatus = lock.status;
        break;
    }
    return result;
}

} // namespace ondiva::intake
