/*
 * Every CatalogueFiles call goes to the system implementation that each fake makes for itself when
 * it is built, and its result comes back unchanged. The one exception is folderWritable, which
 * also depends on the fake's own public flag. A test therefore works on real files and real locks,
 * and can still make the conversion find its folder unwritable without changing any permissions.
 */
#pragma once

// The system's own file operations, but for whether the catalogue's folder may
// be written, which a test may deny.

#include "platform/files/SystemCatalogueFiles.h"

namespace ondiva::fakes {

class FakeCatalogueFiles : public CatalogueFiles {
public:
    // A test clears this to make folderWritable answer false for every target. Left true, the
    // system's own answer stands.
    bool writableFolder = true;

    FileStatus createBeside(const QString& target, const QString& tag, QString& path) override
    {
        return m_system->createBeside(target, tag, path);
    }
    FileStatus sync(const QString& path) override { return m_system->sync(path); }
    FileStatus keepAs(const QString& path, const QString& name) override { return m_system->keepAs(path, name); }
    FileStatus copyInto(const QString& from, const QString& to, const CopyProgress& advancing) override
    {
        return m_system->copyInto(from, to, advancing);
    }
    FileStatus rename(const QString& source, const QString& target) override
    {
        return m_system->rename(source, target);
    }
    FileStatus syncFolder(const QString& path) override { return m_system->syncFolder(path); }
    bool remove(const QString& path) override { return m_system->remove(path); }
    bool exists(const QString& path) override { return m_system->exists(path); }
    bool sameFile(const QString& a, const QString& b) override { return m_system->sameFile(a, b); }
    QStringList filesBeside(const QString& target, const QString& tag) override
    {
        return m_system->filesBeside(target, tag);
    }
    // The && stops at a cleared flag, so the system check is then skipped and cannot change the
    // answer.
    bool folderWritable(const QString& target) override { return writableFolder && m_system->folderWritable(target); }
    LockAttempt lockForWriting(const QString& target) override { return m_system->lockForWriting(target); }
    LockAttempt lockDatabase(const QString& path, DatabaseLockMode mode) override
    {
        return m_system->lockDatabase(path, mode);
    }
    std::optional<FileIdentity> identity(const QString& path) override { return m_system->identity(path); }
    FileStatus copyPermissions(const QString& model, const QString& path) override
    {
        return m_system->copyPermissions(model, path);
    }

private:
    // This is owned by the fake and made once per instance, so two fakes never share a system
    // object.
    std::unique_ptr<CatalogueFiles> m_system = systemCatalogueFiles();
};

} // namespace ondiva::fakes
