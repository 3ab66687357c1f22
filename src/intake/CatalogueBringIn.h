#pragma once

// Brings a catalogue the user chooses (an earlier version's Access file, or a
// catalogue of this program) into the place of qx.mdb: copied beside it, read
// back against the source, an Access file converted from that copy, forced to
// disk and swapped in, in one step. The catalogue that was there is kept, byte
// for byte, under a name of its own ("qx-precedente.mdb" ...), unless it is the
// untouched demo catalogue. The source is only ever read.
//
// What the user confirmed is taken again at the moment it matters: under the
// write lock, with SQLite's own write lock held on qx.mdb from before the copy
// to the end of the swap, so that no other program (the sqlite3 shell, an
// earlier version) can start, spill or leave behind a transaction in a file
// that is about to be renamed.

#include "CatalogueSource.h"
#include "ConversionOutcome.h"
#include "platform/controls/ConversionProgress.h"
#include "platform/controls/MessageBox.h"
#include "platform/files/CatalogueFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace ondiva {
class LegacyCatalogueReader;
}

namespace ondiva::intake {

// What lies under the catalogue's name before a catalogue is brought.
enum class CurrentCatalogue {
    None, // no file
    Demo, // byte for byte the demo catalogue shipped with the program
    Own,  // anything else: the user's own, to keep
};

// The demo catalogue the program ships, known by its size and SHA-256: only a
// catalogue byte for byte the same is replaced without being kept.
struct DemoCatalogue {
    qint64 size = -1;
    QByteArray sha256; // hexadecimal

    static DemoCatalogue of(const QString& path);
    // Whether the file at path is the demo catalogue, untouched (a file of
    // another size is told apart without being read).
    bool matches(const QString& path) const;
};

// What the catalogue's name held when the user was asked: which file, what it
// is, and its first bytes (SQLite counts every change it commits there). Two
// looks that differ mean the catalogue changed in between.
struct CurrentLook {
    CurrentCatalogue kind = CurrentCatalogue::None;
    std::optional<FileIdentity> identity;
    QByteArray header;

    friend bool operator==(const CurrentLook&, const CurrentLook&) = default;
};

struct BringOutcome {
    enum class Kind {
        Brought,
        Cancelled,
        InProgressElsewhere, // another window holds the catalogue's write lock
        FolderReadOnly,
        FileReadOnly,   // the catalogue in use is marked read-only
        Refused,        // the source is no catalogue to bring (check)
        OwnKept,        // only a missing or demo catalogue was to be replaced, and there is the user's own
        Unfinished,     // the current catalogue has an unfinished update beside it (companion)
        CatalogueBusy,  // another program is writing the catalogue in use
        CurrentChanged, // the catalogue in use changed after the user confirmed
        SourceBusy,     // another program is writing the chosen file
        Damaged,        // the copy of a catalogue failed its whole check (reason)
        NotConverted,   // the Access file could not be converted (conversion)
        FileFailed,     // copying or swapping failed (fileStatus)
    };
    Kind kind = Kind::Brought;
    SourceCheck check;
    QString reason;
    QString companion;
    FileStatus fileStatus;
    // An Access file: how its conversion went (rows, other tables; or why not).
    ConversionOutcome conversion;
    CurrentCatalogue replaced = CurrentCatalogue::None;
    // Where the previous catalogue is kept: after the swap, or after a failed
    // one that may have cost the catalogue's name its file.
    QString keptAs;
    bool unconfirmed = false;
    QString unconfirmedDetail;

    static BringOutcome of(Kind kind)
    {
        BringOutcome outcome;
        outcome.kind = kind;
        return outcome;
    }
};

class CatalogueBringIn {
public:
    CatalogueBringIn(QString cataloguePath, QString source, CatalogueFiles& files, DemoCatalogue demo);

    // What the catalogue's name holds now.
    CurrentLook look() const;
    // Plays back an update of the catalogue in use that was interrupted (its
    // journal is beside it), as any command would: what the user is asked about
    // is then the catalogue as it will stay. Under the write lock.
    void finishInterruptedUpdate(const CatalogueLock& held);
    // The name the current catalogue would be kept under now.
    QString keptName() const;

    enum class Over {
        Anything,   // the command of the File menu: the current catalogue is kept
        NoneOrDemo, // the installer: a catalogue of the user's own is never replaced
    };
    // Brings the source in, if the catalogue's name still holds what `confirmed`
    // says (a look taken when the user was asked). The caller holds the write
    // lock, and proves it by passing it. May run off the event thread: it
    // reaches the user only through the progress. An Access file is read by
    // `reader`.
    BringOutcome run(const CatalogueLock& held, const CurrentLook& confirmed, ConversionProgress& progress,
                     LegacyCatalogueReader& reader, Over over = Over::Anything);

    // Removes what an interrupted bringing in left beside the catalogue: the
    // unfinished copy, and the second name it gave the previous catalogue while
    // that still has its own. Only under the write lock.
    static void tidy(const QString& cataloguePath, CatalogueFiles& files);

private:
    // Each step gives nothing when the work goes on, or the outcome it stops with.
    std::optional<BringOutcome> holdCatalogue(const CatalogueLock& held, std::unique_ptr<CatalogueLock>& hold);
    std::optional<BringOutcome> copySource(const QString& temporary, ConversionProgress& progress,
                                           const SourceCheck& check);
    BringOutcome swap(const QString& incoming, const CurrentLook& confirmed, BringOutcome outcome);

    QString m_path;
    QString m_source;
    CatalogueFiles& m_files;
    DemoCatalogue m_demo;
};

// What the progress says while a catalogue is copied.
ConversionProgress::Wording copyWording();

} // namespace ondiva::intake
