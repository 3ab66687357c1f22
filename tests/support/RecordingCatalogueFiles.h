#pragma once

// The system's own file operations, with every change they make to the
// catalogue's folder written down in order, together with the syncs that make
// the changes last: what a test needs to rebuild what a power cut at any moment
// may leave on the disk. The calls that change nothing are the system's own.

#include "platform/files/SystemCatalogueFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace ondiva::testing {

// One change to the folder, or one sync that makes earlier changes last. Files
// are named by their names in the folder.
struct DiskStep {
    enum class Kind {
        Create,     // name: a new, empty file
        Write,      // name: the file holds bytes (as they are when forced to disk)
        DataSync,   // name: the file's bytes are on the disk
        Link,       // name gets the further name target: one file under two names
        Rename,     // name takes target's place
        Remove,     // name
        FolderSync, // the names the folder gained or lost are on the disk
    };
    Kind kind;
    QString name;
    QString target = {};
    QByteArray bytes = {};
};

// A sync the record may leave out, as if the code did not make it.
enum class RecordedSync {
    All,               // none is left out
    CopyData,          // the one copyInto makes of the copy's bytes
    FileData,          // sync(path)
    FolderAfterKeep,   // syncFolder after keepAs
    FolderAfterRename, // syncFolder after rename
};

class RecordingCatalogueFiles : public SystemCatalogueFiles {
public:
    explicit RecordingCatalogueFiles(RecordedSync leftOut = RecordedSync::All)
        : m_leftOut(leftOut)
    {}

    const QList<DiskStep>& steps() const { return m_steps; }

    FileStatus createBeside(const QString& target, const QString& tag, QString& path) override
    {
        return recorded(SystemCatalogueFiles::createBeside(target, tag, path), DiskStep::Kind::Create, path);
    }
    FileStatus sync(const QString& path) override
    {
        FileStatus status = SystemCatalogueFiles::sync(path);
        recordBytes(path, bool(status), RecordedSync::FileData);
        return status;
    }
    FileStatus keepAs(const QString& path, const QString& name) override
    {
        FileStatus status = SystemCatalogueFiles::keepAs(path, name);
        if (status && sameFile(path, name)) {
            record(DiskStep::Kind::Link, path, name);
        } else if (status) {
            // A file system without hard links: keepAs made a copy and forced it to disk.
            record(DiskStep::Kind::Create, name);
            recordBytes(name, true);
            m_lastNameChange = DiskStep::Kind::Link;
        }
        return status;
    }
    FileStatus copyInto(const QString& from, const QString& to, const CopyProgress& advancing) override
    {
        // A copy that comes back Ok has been forced to disk before it was compared.
        FileStatus status = SystemCatalogueFiles::copyInto(from, to, advancing);
        recordBytes(to, bool(status), RecordedSync::CopyData);
        return status;
    }
    FileStatus rename(const QString& source, const QString& target) override
    {
        return recorded(SystemCatalogueFiles::rename(source, target), DiskStep::Kind::Rename, source, target);
    }
    FileStatus syncFolder(const QString& path) override
    {
        FileStatus status = SystemCatalogueFiles::syncFolder(path);
        const RecordedSync sync = m_lastNameChange == DiskStep::Kind::Link     ? RecordedSync::FolderAfterKeep
                                  : m_lastNameChange == DiskStep::Kind::Rename ? RecordedSync::FolderAfterRename
                                                                               : RecordedSync::All;
        if (status && made(sync))
            record(DiskStep::Kind::FolderSync, path);
        return status;
    }
    bool remove(const QString& path) override
    {
        const bool removed = SystemCatalogueFiles::remove(path);
        if (removed)
            record(DiskStep::Kind::Remove, path);
        return removed;
    }
    // The lock is a file beside the catalogue (its name + ".lock" on POSIX),
    // made as the lock is taken and removed as it is let go.
    LockAttempt lockForWriting(const QString& target) override
    {
        const QString file = target + QStringLiteral(".lock");
        const bool existed = exists(file);
        LockAttempt attempt = SystemCatalogueFiles::lockForWriting(target);
        if (attempt.kind != LockAttempt::Kind::Acquired)
            return attempt;
        if (!existed)
            record(DiskStep::Kind::Create, file);
        attempt.lock = std::make_unique<Released>(std::move(attempt.lock), [this, file] {
            if (!exists(file))
                record(DiskStep::Kind::Remove, file);
        });
        return attempt;
    }

private:
    // A held lock that calls back once it has let go.
    struct Released : CatalogueLock {
        Released(std::unique_ptr<CatalogueLock> held, std::function<void()> after)
            : held(std::move(held))
            , after(std::move(after))
        {}
        ~Released() override
        {
            held.reset();
            after();
        }
        std::unique_ptr<CatalogueLock> held;
        std::function<void()> after;
    };

    void record(DiskStep::Kind kind, const QString& path, const QString& target = {})
    {
        m_steps.append({kind, QFileInfo(path).fileName(), target.isEmpty() ? QString() : QFileInfo(target).fileName()});
        if (kind != DiskStep::Kind::Write && kind != DiskStep::Kind::DataSync && kind != DiskStep::Kind::FolderSync)
            m_lastNameChange = kind;
    }
    FileStatus recorded(FileStatus status, DiskStep::Kind kind, const QString& path, const QString& target = {})
    {
        if (status)
            record(kind, path, target);
        return status;
    }
    // Whether the record keeps a sync of that kind (All: one never left out).
    bool made(RecordedSync sync) const { return sync == RecordedSync::All || sync != m_leftOut; }
    // The file's bytes as they are now, then their sync if it was made and is kept.
    void recordBytes(const QString& path, bool synced, RecordedSync sync = RecordedSync::All)
    {
        QFile file(path);
        m_steps.append({DiskStep::Kind::Write,
                        QFileInfo(path).fileName(),
                        {},
                        file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
        if (synced && made(sync))
            record(DiskStep::Kind::DataSync, path);
    }

    RecordedSync m_leftOut;
    QList<DiskStep> m_steps;
    DiskStep::Kind m_lastNameChange = DiskStep::Kind::Create;
};

} // namespace ondiva::testing
