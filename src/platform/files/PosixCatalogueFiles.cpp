#include "SystemCatalogueFiles.h"

#include "platform/files/FileCopy.h"
#include "platform/files/MarkedWritable.h"
#include "platform/files/PortableCatalogueFiles.h"
#include "platform/files/SqliteLockBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ondiva {
namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

FileStatus fromErrno(int error)
{
    FileStatus status;
    switch (error) {
    case 0:
        return status;
    case EEXIST:
        status.kind = FileStatus::Kind::Exists;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        status.kind = FileStatus::Kind::NoSpace;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        status.kind = FileStatus::Kind::Denied;
        break;
    default:
        status.kind = FileStatus::Kind::Failed;
        break;
    }
    status.detail = QString::fromLocal8Bit(std::strerror(error));
    return status;
}

FileStatus syncPath(const QString& path, int flags)
{
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return fromErrno(errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return fromErrno(rc == 0 ? 0 : error);
}

FileStatus syncFolderOf(const QString& path)
{
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

// A descriptor that closes as it goes.
class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A file open for the copy, over a descriptor; the call that fails keeps its errno.
class PosixFile : public filecopy::OpenFile {
public:
    explicit PosixFile(int fd)
        : m_fd(fd)
    {}

    qint64 readSome(char* buffer, qint64 size) override
    {
        for (;;) {
            const ssize_t n = ::read(m_fd.get(), buffer, size_t(size));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                return failed(qint64(-1));
        }
    }

    qint64 writeSomeAt(const char* buffer, qint64 size, qint64 offset) override
    {
        for (;;) {
            const ssize_t n = ::pwrite(m_fd.get(), buffer, size_t(size), off_t(offset));
            if (n > 0)
                return n;
            if (n == 0) // nothing written, and no reason given: as the disk being full
                return failed(qint64(-1), ENOSPC);
            if (errno != EINTR)
                return failed(qint64(-1));
        }
    }

    qint64 size() override
    {
        struct stat info {};
        return ::fstat(m_fd.get(), &info) == 0 ? qint64(info.st_size) : failed(qint64(-1));
    }

    bool flush() override { return ::fsync(m_fd.get()) == 0 || failed(false); }
    bool rewind() override { return ::lseek(m_fd.get(), 0, SEEK_SET) == 0 || failed(false); }
    FileStatus error() const override { return fromErrno(m_error); }

private:
    template <class T>
    T failed(T result, int error = errno)
    {
        m_error = error;
        return result;
    }

    Fd m_fd;
    int m_error = 0;
};

std::unique_ptr<filecopy::OpenFile> openFile(const QString& path, int flags, FileStatus& failure)
{
    const int fd = ::open(native(path).constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = fromErrno(errno);
        return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
}

} // namespace

namespace filecopy {

std::unique_ptr<OpenFile> openSource(const QString& path, FileStatus& failure)
{
    return openFile(path, O_RDONLY, failure);
}

std::unique_ptr<OpenFile> openDestination(const QString& path, Destination destination, FileStatus& failure)
{
    return openFile(path, destination == Destination::New ? O_RDWR | O_CREAT | O_EXCL : O_RDWR | O_TRUNC, failure);
}

bool removeFile(const QString& path) { return ::unlink(native(path).constData()) == 0; }

} // namespace filecopy

FileStatus SystemCatalogueFiles::createBeside(const QString& target, const QString& tag, QString& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = target + tag + QString::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return {};
        }
        if (errno != EEXIST)
            return fromErrno(errno);
    }
    return fromErrno(EEXIST);
}

FileStatus SystemCatalogueFiles::sync(const QString& path) { return syncPath(path, O_RDONLY); }

FileStatus SystemCatalogueFiles::keepAs(const QString& path, const QString& name)
{
    if (::link(native(path).constData(), native(name).constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            return fromErrno(error);
        if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EXDEV && error != EMLINK)
            return fromErrno(error);
        // A file system without hard links: the bytes are copied instead.
        return filecopy::copyToNew(path, name);
    }
    return {};
}

FileStatus SystemCatalogueFiles::copyInto(const QString& from, const QString& to, const CopyProgress& advancing)
{
    return filecopy::copyInto(from, to, advancing);
}

FileStatus SystemCatalogueFiles::rename(const QString& source, const QString& target)
{
    if (::rename(native(source).constData(), native(target).constData()) != 0)
        return fromErrno(errno);
    return {};
}

FileStatus SystemCatalogueFiles::syncFolder(const QString& path) { return syncFolderOf(path); }

bool SystemCatalogueFiles::remove(const QString& path) { return ::unlink(native(path).constData()) == 0; }

bool SystemCatalogueFiles::exists(const QString& path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

bool SystemCatalogueFiles::sameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    // Two names of one file: the file counts them, as on Windows, where file
    // indexes alone prove nothing.
    return ::stat(native(a).constData(), &first) == 0 && ::stat(native(b).constData(), &second) == 0 &&
           first.st_nlink > 1 && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QStringList SystemCatalogueFiles::filesBeside(const QString& target, const QString& tag)
{
    return filesBesideByName(target, tag);
}

bool SystemCatalogueFiles::folderWritable(const QString& target)
{
    return markedWritable(QFileInfo(QFileInfo(target).absolutePath()));
}

namespace {

// A lock the kernel holds for the process (flock): it goes with the process,
// however that ends, so a lock left by a program that was killed is never
// mistaken for a live one, nor a live one for a stale one.
class FlockLock : public CatalogueLock {
public:
    FlockLock(int fd, QByteArray path)
        : m_fd(fd)
        , m_path(std::move(path))
    {}
    ~FlockLock() override
    {
        // Removed while still held: whoever opened it meanwhile finds, once it
        // gets the lock, that the name is no longer that file, and starts over.
        ::unlink(m_path.constData());
        ::close(m_fd);
    }

private:
    int m_fd;
    QByteArray m_path;
};

} // namespace

LockAttempt SystemCatalogueFiles::lockForWriting(const QString& target)
{
    const QByteArray path = native(target + u".lock"_s);
    LockAttempt attempt;
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            attempt.status = fromErrno(errno);
            return attempt;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                attempt.kind = LockAttempt::Kind::HeldElsewhere;
                return attempt;
            }
            attempt.status = fromErrno(error);
            return attempt;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            attempt.kind = LockAttempt::Kind::Acquired;
            attempt.lock = std::make_unique<FlockLock>(fd, path);
            return attempt;
        }
        ::close(fd); // the holder removed it as it let go: try the file now under the name
    }
    attempt.status = fromErrno(EAGAIN);
    return attempt;
}

namespace {

// A lock on a range of a file's bytes that belongs to the open file itself (an
// open file description lock), not to the process: closing another descriptor
// of the same file, as any read of it does, never lets it go, as it would a
// process's lock. SQLite's own locks are the process's kind, and the kernel
// sets each kind against the other.
bool lockRange(int fd, short type, off_t start, off_t length)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Held while the descriptor is open.
class RangeLock : public CatalogueLock {
public:
    explicit RangeLock(int fd)
        : m_fd(fd)
    {}

private:
    Fd m_fd;
};

} // namespace

LockAttempt SystemCatalogueFiles::lockDatabase(const QString& path, DatabaseLockMode mode)
{
    using namespace sqlitelock;
    LockAttempt attempt;
    const bool write = mode == DatabaseLockMode::Write;
    const int handle = ::open(native(path).constData(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (handle < 0) {
        attempt.status = fromErrno(errno);
        return attempt;
    }
    auto lock = std::make_unique<RangeLock>(handle);
    const auto busy = [&] {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            attempt.kind = LockAttempt::Kind::HeldElsewhere;
        } else {
            attempt.status = fromErrno(error);
        }
        return std::move(attempt);
    };
    if (write) {
        // SQLite's RESERVED lock: one writer at a time, readers go on.
        if (!lockRange(handle, F_WRLCK, kReservedByte, 1))
            return busy();
    } else {
        // SQLite's SHARED lock, taken its way: through the pending byte, so that
        // a writer waiting to commit goes first.
        if (!lockRange(handle, F_RDLCK, kPendingByte, 1))
            return busy();
        const bool shared = lockRange(handle, F_RDLCK, kSharedFirst, kSharedSize);
        const int error = errno;
        lockRange(handle, F_UNLCK, kPendingByte, 1);
        errno = error;
        if (!shared)
            return busy();
    }
    attempt.kind = LockAttempt::Kind::Acquired;
    attempt.lock = std::move(lock);
    return attempt;
}

std::optional<FileIdentity> SystemCatalogueFiles::identity(const QString& path)
{
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, quint32(info.st_nlink)};
}

FileStatus SystemCatalogueFiles::copyPermissions(const QString& model, const QString& path)
{
    struct stat info {};
    if (::stat(native(model).constData(), &info) != 0)
        return fromErrno(errno);
    if (::chmod(native(path).constData(), info.st_mode & 07777) != 0)
        return fromErrno(errno);
    return {};
}

std::unique_ptr<CatalogueFiles> systemCatalogueFiles() { return std::make_unique<SystemCatalogueFiles>(); }

} // namespace ondiva
