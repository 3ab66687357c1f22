#include "SystemCatalogueFiles.h"

#include "platform/files/FileCopy.h"
#include "platform/files/PortableCatalogueFiles.h"
#include "platform/files/SqliteLockBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ondiva {
namespace {

// A path as the wide-character calls take it: UTF-16 with backslashes, and for a
// long path the \\?\ form, which lifts the MAX_PATH limit (it needs an absolute,
// already cleaned path).
std::wstring wide(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.size() >= MAX_PATH - 12) {
        const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        native = absolute.startsWith(u"\\\\"_s) ? u"\\\\?\\UNC\\"_s + absolute.mid(2) : u"\\\\?\\"_s + absolute;
    }
    return native.toStdWString();
}

QString systemMessage(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const QString text =
        length > 0 ? QString::fromWCharArray(buffer, int(length)).trimmed() : u"Windows error %1"_s.arg(error);
    LocalFree(buffer);
    return text;
}

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's winerror.h lacks.
constexpr DWORD kDiskQuotaExceeded = 1295;

FileStatus fromError(DWORD error)
{
    FileStatus status;
    switch (error) {
    case ERROR_SUCCESS:
        return status;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        status.kind = FileStatus::Kind::Exists;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
        status.kind = FileStatus::Kind::NoSpace;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        status.kind = FileStatus::Kind::Denied;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        status.kind = FileStatus::Kind::InUse; // another program has the file open
        break;
    default:
        status.kind = FileStatus::Kind::Failed;
        break;
    }
    status.detail = systemMessage(error);
    return status;
}

FileStatus lastError() { return fromError(GetLastError()); }

// A handle that closes as it goes.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {}
    ~Handle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Handle openExisting(const QString& path, DWORD access, DWORD share = kShareAll, DWORD flags = 0)
{
    return Handle(CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
}

// Whether another program has path open without letting it be deleted or
// replaced: such a file cannot be swapped until that program lets go.
bool heldOpenElsewhere(const QString& path)
{
    const Handle handle = openExisting(path, DELETE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    return !handle.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

FileStatus heldOpenStatus(const QString& path)
{
    return {FileStatus::Kind::InUse,
            u"%1: %2"_s.arg(QDir::toNativeSeparators(path), systemMessage(ERROR_SHARING_VIOLATION))};
}

// Virus scanners and the search indexer open a file for a moment just after it
// is written. An operation such a glance refuses is tried again for two seconds:
// attempt(lastTry) gives its result, or nothing to be tried again after a pause
// (on the last try it must give one).
template <class Attempt>
auto whileGlancedAt(Attempt attempt)
{
    constexpr int kTries = 20;
    constexpr DWORD kPauseMs = 100;
    for (int tries = 1;; ++tries) {
        if (auto result = attempt(tries == kTries))
            return std::move(*result);
        Sleep(kPauseMs);
    }
}

// Where in a file a positioned read, write or lock begins.
OVERLAPPED offsetOf(std::int64_t offset)
{
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    return at;
}

// A file open for the copy, over a handle; the call that fails keeps its error.
class WindowsFile : public filecopy::OpenFile {
public:
    explicit WindowsFile(HANDLE handle)
        : m_handle(handle)
    {}

    qint64 readSome(char* buffer, qint64 size) override
    {
        DWORD n = 0;
        return ReadFile(m_handle.get(), buffer, pieceOf(size), &n, nullptr) ? qint64(n) : failed(qint64(-1));
    }

    qint64 writeSomeAt(const char* buffer, qint64 size, qint64 offset) override
    {
        // An offset given with the write: the handle is not opened for
        // overlapped I/O, so the write still completes before WriteFile returns.
        OVERLAPPED at = offsetOf(offset);
        DWORD n = 0;
        if (!WriteFile(m_handle.get(), buffer, pieceOf(size), &n, &at))
            return failed(qint64(-1));
        if (n == 0) // nothing written, and no reason given: as the disk being full
            return failed(qint64(-1), ERROR_DISK_FULL);
        return n;
    }

    qint64 size() override
    {
        LARGE_INTEGER size{};
        return GetFileSizeEx(m_handle.get(), &size) ? qint64(size.QuadPart) : failed(qint64(-1));
    }

    bool flush() override { return FlushFileBuffers(m_handle.get()) || failed(false); }

    bool rewind() override
    {
        LARGE_INTEGER zero{};
        return SetFilePointerEx(m_handle.get(), zero, nullptr, FILE_BEGIN) || failed(false);
    }

    FileStatus error() const override { return fromError(m_error); }

private:
    // ReadFile and WriteFile take a 32-bit count.
    static DWORD pieceOf(qint64 left) { return DWORD(std::min<qint64>(left, 0x40000000)); }

    template <class T>
    T failed(T result, DWORD error = GetLastError())
    {
        m_error = error;
        return result;
    }

    Handle m_handle;
    DWORD m_error = ERROR_SUCCESS;
};

std::unique_ptr<filecopy::OpenFile> openedOrFailed(HANDLE handle, FileStatus& failure)
{
    if (handle == INVALID_HANDLE_VALUE) {
        failure = lastError();
        return nullptr;
    }
    return std::make_unique<WindowsFile>(handle);
}

bool withoutHardLinks(DWORD error)
{
    switch (error) {
    case ERROR_INVALID_FUNCTION: // FAT and exFAT
    case ERROR_NOT_SUPPORTED:    // some network shares
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_TOO_MANY_LINKS:
    case ERROR_ACCESS_DENIED: // a share that refuses links; the copy then says what is really wrong
        return true;
    default:
        return false;
    }
}

// Whether this process may add a file to folder, as the system answers without
// a file being made: the folder's access rights checked against the process's
// own token (so a program not run as administrator is refused Program Files,
// whoever installed it there), and the volume's read-only flag (a CD, a locked
// memory stick). Nothing where the system cannot say: on a network share the
// share's own permissions, which the folder's rights do not show, may refuse.
std::optional<bool> mayAddFile(const QString& folder)
{
    const std::wstring path = wide(folder);
    std::vector<wchar_t> root(path.size() + MAX_PATH);
    if (!GetVolumePathNameW(path.c_str(), root.data(), DWORD(root.size())))
        return std::nullopt;
    if (GetDriveTypeW(root.data()) == DRIVE_REMOTE)
        return std::nullopt;
    DWORD volumeFlags = 0;
    if (GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0) &&
        (volumeFlags & FILE_READ_ONLY_VOLUME))
        return false;

    constexpr SECURITY_INFORMATION kWanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityW(path.c_str(), kWanted, nullptr, 0, &size);
    if (size == 0)
        return std::nullopt;
    std::vector<std::max_align_t> descriptor(size / sizeof(std::max_align_t) + 1);
    if (!GetFileSecurityW(path.c_str(), kWanted, descriptor.data(), size, &size))
        return std::nullopt;

    // AccessCheck wants an impersonation token: a copy of the process's own.
    HANDLE processToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &processToken))
        return std::nullopt;
    HANDLE token = nullptr;
    const BOOL duplicated = DuplicateToken(processToken, SecurityImpersonation, &token);
    CloseHandle(processToken);
    if (!duplicated)
        return std::nullopt;
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const BOOL checked =
        AccessCheck(descriptor.data(), token, wanted, &mapping, &privileges, &privilegesSize, &granted, &allowed);
    CloseHandle(token);
    if (!checked)
        return std::nullopt;
    return allowed != FALSE;
}

} // namespace

namespace filecopy {

std::unique_ptr<OpenFile> openSource(const QString& path, FileStatus& failure)
{
    return openedOrFailed(CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                          failure);
}

std::unique_ptr<OpenFile> openDestination(const QString& path, Destination destination, FileStatus& failure)
{
    return openedOrFailed(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      destination == Destination::New ? CREATE_NEW : TRUNCATE_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr),
                          failure);
}

bool removeFile(const QString& path) { return DeleteFileW(wide(path).c_str()); }

} // namespace filecopy

FileStatus SystemCatalogueFiles::createBeside(const QString& target, const QString& tag, QString& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = target + tag + QString::number(QRandomGenerator::global()->generate(), 36);
        Handle file(CreateFileW(wide(candidate).c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.valid()) {
            path = candidate;
            return {};
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return fromError(error);
    }
    return fromError(ERROR_FILE_EXISTS);
}

FileStatus SystemCatalogueFiles::sync(const QString& path)
{
    // FlushFileBuffers needs a handle that may write.
    const Handle file = openExisting(path, GENERIC_WRITE);
    if (!file.valid())
        return lastError();
    return FlushFileBuffers(file.get()) ? FileStatus{} : lastError();
}

FileStatus SystemCatalogueFiles::keepAs(const QString& path, const QString& name)
{
    if (CreateHardLinkW(wide(name).c_str(), wide(path).c_str(), nullptr))
        return {};
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS || !withoutHardLinks(error))
        return fromError(error);
    // A file system without hard links: the bytes are copied instead.
    return filecopy::copyToNew(path, name);
}

FileStatus SystemCatalogueFiles::copyInto(const QString& from, const QString& to, const CopyProgress& advancing)
{
    return filecopy::copyInto(from, to, advancing);
}

namespace {

// Which file a handle is open on: its volume and its index there.
std::optional<std::pair<DWORD, quint64>> fileOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return std::pair{info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A lock on a range of a file's bytes, taken on a handle of our own: Windows
// ties such locks to the handle, so nothing else this process does to the file
// lets them go, and the handle lets others read, rename or delete the file.
bool lockRange(HANDLE file, bool exclusive, std::int64_t start, DWORD length)
{
    OVERLAPPED at = offsetOf(start);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(file, flags, 0, length, 0, &at);
}

void unlockRange(HANDLE file, std::int64_t start, DWORD length)
{
    OVERLAPPED at = offsetOf(start);
    UnlockFileEx(file, 0, length, 0, &at);
}

// SQLite's locks held while the handle is open; closing it lets them go. Each
// is known to the process by its file, for a rename that replaces that file
// (see replaceClassically).
class RangeLock : public CatalogueLock {
public:
    explicit RangeLock(HANDLE handle);
    ~RangeLock() override;
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

    // Lets go of the locks held on `file`; whether there were any.
    static bool letGoOn(std::pair<DWORD, quint64> file);

private:
    static std::mutex s_mutex;
    static std::vector<RangeLock*> s_held;

    HANDLE m_handle; // closed, and so let go, under s_mutex
    std::optional<std::pair<DWORD, quint64>> m_file;
};

std::mutex RangeLock::s_mutex;
std::vector<RangeLock*> RangeLock::s_held;

RangeLock::RangeLock(HANDLE handle)
    : m_handle(handle)
    , m_file(fileOf(handle))
{
    const std::lock_guard guard(s_mutex);
    s_held.push_back(this);
}

RangeLock::~RangeLock()
{
    const std::lock_guard guard(s_mutex);
    std::erase(s_held, this);
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

bool RangeLock::letGoOn(std::pair<DWORD, quint64> file)
{
    const std::lock_guard guard(s_mutex);
    bool any = false;
    for (RangeLock* lock : s_held) {
        if (lock->m_file == file && lock->m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(lock->m_handle);
            lock->m_handle = INVALID_HANDLE_VALUE;
            any = true;
        }
    }
    return any;
}

// FILE_RENAME_INFO with its Flags, which MinGW declares only for a later
// _WIN32_WINNT than the build's, and FileRenameInfoEx (Windows 10, version 1607).
struct RenameInfo {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD fileNameLength; // in bytes, without the terminating null
    wchar_t fileName[1];
};
static_assert(offsetof(RenameInfo, rootDirectory) == offsetof(FILE_RENAME_INFO, RootDirectory) &&
              offsetof(RenameInfo, fileName) == offsetof(FILE_RENAME_INFO, FileName));
constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Puts source in target's place with POSIX semantics: a target another handle
// holds open, sharing deletion (as our own SQLite locks do), is replaced all
// the same, and that handle goes on with the file it had. ERROR_SUCCESS, or
// why not.
DWORD replacePosixly(const QString& source, const QString& target)
{
    const Handle file = openExisting(source, DELETE | SYNCHRONIZE);
    if (!file.valid())
        return GetLastError();
    const std::wstring name = wide(QFileInfo(target).absoluteFilePath());
    const DWORD nameBytes = DWORD(name.size() * sizeof(wchar_t));
    const DWORD size = DWORD(offsetof(RenameInfo, fileName)) + nameBytes + sizeof(wchar_t);
    std::vector<std::max_align_t> buffer(size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    info->rootDirectory = nullptr;
    info->fileNameLength = nameBytes;
    std::copy(name.begin(), name.end(), info->fileName);
    info->fileName[name.size()] = L'\0';
    return SetFileInformationByHandle(file.get(), kFileRenameInfoEx, info, size) ? ERROR_SUCCESS : GetLastError();
}

// Whether the system knows no rename with POSIX semantics: Windows before 10,
// version 1607, file systems other than NTFS (FAT, exFAT, network shares), Wine.
bool withoutPosixRename(DWORD error)
{
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// The classic rename, which cannot replace a file any handle holds open. This
// process's own SQLite locks on the target are the only ones it can let go:
// they are, just before the rename, which is the last thing they guard (a swap
// holds them to keep other writers out of the catalogue until it is replaced).
DWORD replaceClassically(const QString& source, const QString& target)
{
    const auto move = [&] {
        // MOVEFILE_WRITE_THROUGH only waits for a move that copies between
        // volumes: the new name is made durable by the folder's sync after it.
        return MoveFileExW(wide(source).c_str(), wide(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? ERROR_SUCCESS
                   : GetLastError();
    };
    const DWORD error = move();
    if (error != ERROR_ACCESS_DENIED)
        return error;
    std::optional<std::pair<DWORD, quint64>> file;
    if (const Handle held = openExisting(target, FILE_READ_ATTRIBUTES); held.valid())
        file = fileOf(held.get()); // closed before the move: even such a handle holds the file open
    return file && RangeLock::letGoOn(*file) ? move() : error;
}

} // namespace

FileStatus SystemCatalogueFiles::rename(const QString& source, const QString& target)
{
    // Windows refuses to replace, or to move, a file another program holds open:
    // the move is tried again for a while before the file is reported in use
    // (rather than the permissions blamed).
    return whileGlancedAt([&](bool lastTry) -> std::optional<FileStatus> {
        DWORD error = replacePosixly(source, target);
        if (withoutPosixRename(error))
            error = replaceClassically(source, target);
        if (error == ERROR_SUCCESS)
            return FileStatus{};
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return fromError(error);
        const QString held = heldOpenElsewhere(target) ? target : heldOpenElsewhere(source) ? source : QString();
        if (held.isEmpty())
            return fromError(error);
        if (lastTry)
            return heldOpenStatus(held);
        return std::nullopt;
    });
}

FileStatus SystemCatalogueFiles::syncFolder(const QString& path)
{
    // NTFS keeps the names a folder holds in its journal, which a flush of any
    // file of the volume writes out up to that moment: the folder itself is
    // flushed where the system allows it (Windows, and Wine, which syncs the
    // folder), and otherwise the file named, so that its new name is on the
    // disk: where the folder cannot be opened for writing, or its file system
    // flushes no folder. A flush that fails otherwise is reported, and the swap
    // then said to be unconfirmed, as on POSIX.
    const QString folder = QFileInfo(path).absolutePath();
    DWORD error = ERROR_SUCCESS;
    if (const Handle handle = openExisting(folder, GENERIC_READ | GENERIC_WRITE, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
        handle.valid()) {
        if (FlushFileBuffers(handle.get()))
            return {};
        error = GetLastError();
        if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_PARAMETER &&
            error != ERROR_ACCESS_DENIED)
            return fromError(error);
    } else {
        error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return fromError(error);
    }
    const Handle file = openExisting(path, GENERIC_WRITE);
    if (!file.valid())
        return fromError(error);
    return FlushFileBuffers(file.get()) ? FileStatus{} : lastError();
}

bool SystemCatalogueFiles::remove(const QString& path) { return DeleteFileW(wide(path).c_str()); }

bool SystemCatalogueFiles::exists(const QString& path)
{
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SystemCatalogueFiles::sameFile(const QString& a, const QString& b)
{
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    const Handle one = openExisting(a, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    const Handle other = openExisting(b, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    return one.valid() && other.valid() && GetFileInformationByHandle(one.get(), &first) &&
           GetFileInformationByHandle(other.get(), &second) &&
           // Two names of one file: the file counts them (file indexes are not
           // unique on every file system, so they alone do not prove it).
           first.nNumberOfLinks > 1 && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

QStringList SystemCatalogueFiles::filesBeside(const QString& target, const QString& tag)
{
    return filesBesideByName(target, tag);
}

bool SystemCatalogueFiles::folderWritable(const QString& target)
{
    // Windows ignores the read-only attribute on folders, and Explorer sets it on
    // the ones it customises (Documenti among them), so only the actual right to
    // write counts.
    const QString folder = QFileInfo(target).absolutePath();
    const DWORD attributes = GetFileAttributesW(wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (const std::optional<bool> answer = mayAddFile(folder))
        return *answer;
    // Where the system cannot say, a file made there, hidden, and deleted as it is closed.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString probe =
            folder + u"/.ondiva-write-test-"_s + QString::number(QRandomGenerator::global()->generate(), 36);
        const Handle file(CreateFileW(wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr));
        if (file.valid())
            return true;
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

namespace {

// The lock is the lock file held open with no sharing at all: the system closes
// the handle when the process ends, however it ends, and the file goes with it
// (delete on close), so a lock of a killed program is never taken for a live one.
class HandleLock : public CatalogueLock {
public:
    explicit HandleLock(HANDLE handle)
        : m_handle(handle)
    {}

private:
    Handle m_handle;
};

// Whether a file is still there but on its way out: deleted while another
// program had it open, it keeps its name, and refuses every opening, until
// that program closes it.
bool deletePending(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

LockAttempt SystemCatalogueFiles::lockForWriting(const QString& target)
{
    // Another window holds the lock for as long as it converts or asks whether
    // to; a virus scanner or the search indexer that opens the new lock file
    // holds it for a moment only. So a lock file that cannot be opened is tried
    // again for a while, as a rename is, and only one held all that time is
    // another window's.
    const QString lockPath = target + u".lock"_s;
    const std::wstring path = wide(lockPath);
    return whileGlancedAt([&](bool lastTry) -> std::optional<LockAttempt> {
        LockAttempt attempt;
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            attempt.kind = LockAttempt::Kind::Acquired;
            attempt.lock = std::make_unique<HandleLock>(handle);
            return attempt;
        }
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        // The lock file of a window that has let go, while another program still has it open.
        const bool leaving = error == ERROR_ACCESS_DENIED && deletePending(path);
        if (!held && !leaving) {
            attempt.status = fromError(error);
            return attempt;
        }
        if (!lastTry)
            return std::nullopt;
        if (held)
            attempt.kind = LockAttempt::Kind::HeldElsewhere;
        else
            attempt.status = heldOpenStatus(lockPath);
        return attempt;
    });
}

LockAttempt SystemCatalogueFiles::lockDatabase(const QString& path, DatabaseLockMode mode)
{
    using namespace sqlitelock;
    LockAttempt attempt;
    const bool write = mode == DatabaseLockMode::Write;
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0), kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        attempt.status = lastError();
        return attempt;
    }
    auto lock = std::make_unique<RangeLock>(handle);
    const auto busy = [&](DWORD error) {
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING || error == ERROR_SHARING_VIOLATION)
            attempt.kind = LockAttempt::Kind::HeldElsewhere;
        else
            attempt.status = fromError(error);
        return std::move(attempt);
    };
    if (write) {
        // SQLite's RESERVED lock: one writer at a time, readers go on.
        if (!lockRange(handle, true, kReservedByte, 1))
            return busy(GetLastError());
    } else {
        // SQLite's SHARED lock, taken its way: through the pending byte, so that
        // a writer waiting to commit goes first.
        if (!lockRange(handle, false, kPendingByte, 1))
            return busy(GetLastError());
        const bool shared = lockRange(handle, false, kSharedFirst, DWORD(kSharedSize));
        const DWORD error = GetLastError();
        unlockRange(handle, kPendingByte, 1);
        if (!shared)
            return busy(error);
    }
    attempt.kind = LockAttempt::Kind::Acquired;
    attempt.lock = std::move(lock);
    return attempt;
}

std::optional<FileIdentity> SystemCatalogueFiles::identity(const QString& path)
{
    const Handle file = openExisting(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    return FileIdentity{
        info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
        qint64((quint64(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime),
        quint32(info.nNumberOfLinks)};
}

FileStatus SystemCatalogueFiles::copyPermissions(const QString&, const QString&)
{
    // A new file takes the access rights of its folder, as the one it replaces did.
    return {};
}

std::unique_ptr<CatalogueFiles> systemCatalogueFiles() { return std::make_unique<SystemCatalogueFiles>(); }

} // namespace ondiva
