#include "platform/files/FileCopy.h"

#include <QDir>

#include <cstring>
#include <vector>

namespace ondiva::filecopy {
namespace {

constexpr qint64 kCopyChunk = 1 << 20;

// Reads until `size` bytes or the end of the file, however short each read: the count, or -1.
qint64 readFully(OpenFile& file, char* buffer, qint64 size)
{
    qint64 count = 0;
    while (count < size) {
        const qint64 n = file.readSome(buffer + count, size - count);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        count += n;
    }
    return count;
}

// Writes `size` bytes at `offset`, however short each write.
bool writeFully(OpenFile& file, const char* buffer, qint64 size, qint64 offset)
{
    for (qint64 written = 0; written < size;) {
        const qint64 n = file.writeSomeAt(buffer + written, size - written, offset + written);
        if (n < 0)
            return false;
        written += n;
    }
    return true;
}

// The source could not be read (any more): the system's words, and the kind
// that says it was the file copied from.
FileStatus sourceLost(FileStatus status)
{
    status.kind = FileStatus::Kind::SourceLost;
    return status;
}

// Copies from's bytes into `out`, a piece at a time, each piece told, and
// forces them to disk.
FileStatus copyBytes(const QString& from, OpenFile& out, const CopyProgress& advancing)
{
    FileStatus failure;
    const std::unique_ptr<OpenFile> in = openSource(from, failure);
    if (!in)
        return sourceLost(std::move(failure));
    const qint64 total = in->size();
    if (total < 0)
        return sourceLost(in->error());
    std::vector<char> buffer(kCopyChunk);
    for (qint64 done = 0;;) {
        const qint64 count = readFully(*in, buffer.data(), kCopyChunk);
        if (count < 0)
            return sourceLost(in->error());
        if (!writeFully(out, buffer.data(), count, done))
            return out.error();
        done += count;
        if (advancing && !advancing(done, total))
            return {FileStatus::Kind::Cancelled, {}};
        if (count < kCopyChunk)
            break;
    }
    return out.flush() ? FileStatus{} : out.error();
}

// Reads `from` again, by its name, beside the copy: the copy counts only if the
// file still holds, byte for byte, what was copied.
FileStatus compareBack(const QString& from, OpenFile& copy)
{
    FileStatus failure;
    const std::unique_ptr<OpenFile> in = openSource(from, failure);
    if (!in)
        return sourceLost(std::move(failure));
    if (!copy.rewind())
        return copy.error();
    std::vector<char> original(kCopyChunk);
    std::vector<char> copied(kCopyChunk);
    for (;;) {
        const qint64 a = readFully(*in, original.data(), kCopyChunk);
        if (a < 0)
            return sourceLost(in->error());
        const qint64 b = readFully(copy, copied.data(), kCopyChunk);
        if (b < 0)
            return copy.error();
        if (a != b || std::memcmp(original.data(), copied.data(), size_t(a)) != 0)
            return {FileStatus::Kind::SourceChanged, QDir::toNativeSeparators(from)};
        if (a < kCopyChunk)
            return {};
    }
}

FileStatus copyAndCompare(const QString& from, OpenFile& to, const CopyProgress& advancing)
{
    FileStatus status = copyBytes(from, to, advancing);
    return status ? compareBack(from, to) : status;
}

} // namespace

FileStatus copyInto(const QString& from, const QString& to, const CopyProgress& advancing)
{
    FileStatus failure;
    const std::unique_ptr<OpenFile> out = openDestination(to, Destination::Existing, failure);
    if (!out)
        return failure;
    return copyAndCompare(from, *out, advancing);
}

FileStatus copyToNew(const QString& from, const QString& to)
{
    FileStatus status;
    std::unique_ptr<OpenFile> out = openDestination(to, Destination::New, status);
    if (!out)
        return status;
    status = copyAndCompare(from, *out, {});
    out.reset(); // closed first: Windows deletes no file this handle holds open
    if (!status)
        removeFile(to);
    return status;
}

} // namespace ondiva::filecopy
