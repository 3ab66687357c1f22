#pragma once

// The copy of a file's bytes that a catalogue is brought in with, and that keeps
// an original where the file system has no hard links: written once for every
// system over a handful of file primitives, which each system gives in its own
// CatalogueFiles implementation (PosixCatalogueFiles.cpp, WindowsCatalogueFiles.cpp).

#include "platform/files/CatalogueFiles.h"

#include <memory>

namespace ondiva::filecopy {

// A file open for the copy, closed with the object.
class OpenFile {
public:
    virtual ~OpenFile() = default;
    // One read of the system's from the current position, of at most `size`
    // bytes (a network share gives less than asked): the count, 0 at the end of
    // the file, or -1.
    virtual qint64 readSome(char* buffer, qint64 size) = 0;
    // One write of the system's at `offset`, of at most `size` bytes: the count
    // written (more than 0), or -1 (a write that writes nothing is a full disk).
    virtual qint64 writeSomeAt(const char* buffer, qint64 size, qint64 offset) = 0;
    // The file's size as the system tells it, or -1.
    virtual qint64 size() = 0;
    // Forces the file's bytes to disk.
    virtual bool flush() = 0;
    // Back to the first byte, for reading.
    virtual bool rewind() = 0;
    // Why the last call that failed failed, in the system's own words.
    virtual FileStatus error() const = 0;
};

// What each system gives. On failure the functions return nothing and set `failure`.
//
// The file copied from, only read: others may go on reading, writing, renaming
// or deleting it meanwhile (a change shows in the comparison, a file gone in
// its reopening).
std::unique_ptr<OpenFile> openSource(const QString& path, FileStatus& failure);
// The file copied into, read and written: an existing one emptied first, or a
// new one, made where no file has the name.
enum class Destination { Existing, New };
std::unique_ptr<OpenFile> openDestination(const QString& path, Destination destination, FileStatus& failure);
bool removeFile(const QString& path);

// Copies the bytes of `from` into the existing file `to`, emptied first, forces
// them to disk, and reads both files back to compare them piece by piece
// (CatalogueFiles::copyInto).
FileStatus copyInto(const QString& from, const QString& to, const CopyProgress& advancing);
// The same into a new file `to`, which must not exist; a copy that fails any
// step is removed.
FileStatus copyToNew(const QString& from, const QString& to);

} // namespace ondiva::filecopy
