// Opening a file by name to read it, without opening anything that is not a plain file.
//
// Opening is not free of effects: opening a FIFO for reading releases a writer waiting in its own
// open, and opening a device runs its driver (a tape rewinds, a modem line answers). A check of
// the type before an open by name leaves a moment in which the name can be replaced by a link
// to such a thing. The name is therefore first taken as a location only (O_PATH, which opens
// nothing), checked there, and the very file checked is then opened through that descriptor.
#pragma once

#include "platform/Fd.h"

#include <cstdint>
#include <sys/stat.h>

namespace platform {

enum class TFileKind {
    Regular,    // opened for reading
    Directory,  // not opened
    Special,    // FIFO, socket or device: not opened
    KernelFile, // size 0 on a kernel file system (/proc, /sys, ...): not opened
};

struct TReadableFile {
    TFd Fd; // open for reading (O_NONBLOCK, O_NOCTTY) only when Kind is Regular
    TFileKind Kind = TFileKind::Special;
    struct stat Info {}; // the status of the file found at the name, links followed
};

// Opens name relative to dirFd (AT_FDCWD for a path) for reading, following links, when it is a
// regular file whose contents can be read without side effects. A file of size 0 on a kernel
// file system is refused: its size tells nothing of what a read produces, and reading some of
// them takes what they hold from its rightful reader (/proc/kmsg, a trace pipe). Returns 0, with
// file filled in, or the errno value of a name that cannot be looked up, examined or opened.
int OpenForReading(int dirFd, const char* name, TReadableFile& file);

// OpenForReading for a name that dirFd's own listing gave as a regular file (not a link), in a
// folder not on a kernel file system: opened at once, without the location step, which costs a
// third of a small file's search. Should the name have become a link since, the careful way is
// taken; a FIFO put in its place at that very moment would be opened (without waiting) and
// closed unread, so callers keep this to folders whose listing they trust (ListingIsTrusted).
// A device cannot be put there: making one takes privilege, and a link to one is refused.
int OpenListedFile(int dirFd, const char* name, TReadableFile& file);

// Whether the files a folder's listing gives as regular may be opened at once
// (OpenListedFile) by user: only the folder's owner may change its entries, and that owner is
// user or root, so that no one else can swap a file for a FIFO between the listing and the open.
// mode and owner: the folder's st_mode and st_uid.
bool ListingIsTrusted(std::uint32_t mode, std::uint32_t owner, std::uint32_t user);

// Whether the file or folder fd is on a file system whose files the kernel makes up as they are
// read (/proc, /sys, ...).
bool OnKernelFileSystem(int fd);
// The same for a file system's type, statfs's f_type.
bool KernelFileSystemType(unsigned long type);

} // namespace platform
