// Folder listing straight from the kernel, one entry at a time, in the FindFirst / FindNext /
// FindClose manner: a request of attribute bits decides which entries a pass sees.
#pragma once

#include "platform/Fd.h"

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>

namespace platform {

// A folder as the file system knows it, whatever name or link leads to it.
struct TFolderId {
    std::uint64_t Device;
    std::uint64_t Inode;
    bool operator==(const TFolderId&) const = default;
};

// noexcept, so that a set keeps no copy of each hash: 32 bytes a folder instead of 48.
struct TFolderIdHash {
    std::size_t operator()(const TFolderId& id) const noexcept {
        // Inodes are spread by the table's prime bucket count; devices are few and only need
        // to move inodes of different devices apart.
        return static_cast<std::size_t>(id.Inode ^ (id.Device * 0x9E3779B97F4A7C15ULL));
    }
};

// Folders met so far, each once.
using TFolderSet = std::unordered_set<TFolderId, TFolderIdHash>;

inline constexpr std::uint32_t faHidden = 0x02;
inline constexpr std::uint32_t faSysFile = 0x04;
inline constexpr std::uint32_t faDirectory = 0x10;
// A request that passes over no entry.
inline constexpr std::uint32_t faEveryEntry = 0x17;

// Whether a name is hidden (faHidden): it starts with ".".
inline bool HiddenName(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

// One open folder. Entries are taken from the kernel's listing in its order; the type comes
// from the listing and a stat is made only for a link or an unknown type. "." and ".." are
// never yielded. Closed by its destructor on every path.
class TDirEnum {
public:
    // A move takes every member with it; the descriptor closes with its last owner.
    TDirEnum() = default;
    ~TDirEnum() = default;
    TDirEnum(TDirEnum&& other) noexcept = default;
    TDirEnum& operator=(TDirEnum&& other) noexcept = default;
    TDirEnum(const TDirEnum&) = delete;
    TDirEnum& operator=(const TDirEnum&) = delete;

    // Opens the folder name relative to the folder descriptor parentFd (AT_FDCWD for a path
    // relative to the working folder), following links. Returns 0 or the errno value; on
    // failure nothing is left open.
    int Open(int parentFd, const char* name);
    // The next pass starts again from the first entry.
    void Restart();
    // Moves to the next entry of this pass that the request accepts: an entry is passed over
    // when its bits meet ~attr & (faHidden | faSysFile | faDirectory). False at the end of the
    // listing, or when the folder can no longer be read (it vanished).
    bool FindNext(std::uint32_t attr);
    void Close();

    // Reads the rest of this pass into memory and closes the descriptor, so that a walk can
    // hold more folders than it may keep open. A parked folder yields nothing until Resume.
    void Park();
    // Reopens a parked folder as name relative to parentFd; refused (false) unless it is the
    // same folder (device and inode) as before.
    bool Resume(int parentFd, const char* name);

    bool IsOpen() const { return fFd.Valid(); }
    // The folder's descriptor, for opening its entries relative to it.
    int Fd() const { return fFd.Get(); }
    std::uint64_t Device() const { return fDevice; }
    std::uint64_t Inode() const { return fInode; }
    TFolderId Id() const { return {fDevice, fInode}; }
    // The folder's type and permission bits (st_mode) when it was opened.
    std::uint32_t Mode() const { return fMode; }
    // The folder's owner (st_uid) when it was opened.
    std::uint32_t Owner() const { return fOwner; }

    // The current entry: its name, and its bits (faDirectory: a folder after following links;
    // faHidden: the name starts with "."). A link, or an entry whose type the listing does not
    // give, is looked at only when its bits are first needed.
    std::string_view Name() const { return fName; }
    const char* NameZ() const { return fName.data(); }
    std::uint32_t Attr() const;
    // A regular file after following links: the only kind worth opening to read. FIFOs,
    // sockets and devices are never opened, so reading them can neither block nor disturb them.
    bool IsRegularFile() const;
    // The listing itself gives the entry as a regular file: not a link, nothing looked up.
    bool ListedRegular() const { return fType == DT_REG; }
    // The current entry's inode as the listing gives it (for a link, the link's own).
    std::uint64_t EntryInode() const { return fEntryInode; }
    // The listing gives the current entry as a link.
    bool ListedLink() const { return fType == DT_LNK; }
    // Whether the folder is on a file system the kernel makes up (/proc, /sys, ...), whose
    // links may lead anywhere: /proc/PID/root to the whole tree. Asked of the file system once
    // per opening, and only when asked.
    bool OnKernelFileSystem() const;

private:
    bool Fill();
    static int OpenFolder(int parentFd, const char* name, struct stat& st);
    void Classify() const;

    TFd fFd;
    std::uint64_t fDevice = 0;
    std::uint64_t fInode = 0;
    std::uint32_t fMode = 0;
    std::uint32_t fOwner = 0;
    std::unique_ptr<char[]> fBuffer;
    std::size_t fCapacity = 0;
    std::size_t fLength = 0;    // bytes of listing in fBuffer
    std::size_t fPosition = 0;  // next record in fBuffer
    int fFills = 0;             // kernel reads since the listing started
    bool fWholeListing = false; // fBuffer holds the complete listing from its first entry
    bool fAtEnd = false;        // the kernel has nothing more for this pass
    bool fRewind = false;       // the next fill must start the listing again
    std::string_view fName;
    unsigned char fType = 0; // the listing's type of the current entry
    std::uint64_t fEntryInode = 0;
    // Filled from fType, and a stat where it cannot tell, when first asked for.
    mutable bool fClassified = false;
    mutable std::uint32_t fAttr = 0;
    mutable bool fRegular = false;
    mutable std::optional<bool> fKernel; // OnKernelFileSystem, once asked
};

// Raises the soft limit of open descriptors to the hard limit, once per process: a walk holds
// one descriptor per level of folders.
void RaiseOpenFileLimit();

// How many folders one walk may keep open under the present limit, leaving room for the rest of
// the process; a walk parks the folders beyond it.
std::size_t FolderDescriptorBudget();

} // namespace platform
