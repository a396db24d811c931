#include "platform/registry/HiveFile.h"

#include "platform/Fd.h"
#include "platform/FileOpen.h"
#include "platform/registry/HiveText.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform::hive {

namespace {

constexpr const char* RelativePath = "/quindle/registry.reg";

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return home;
    }
    if (const passwd* entry = getpwuid(getuid());
        entry && entry->pw_dir && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hung program that keeps the lock must not hang this one, least of all while the session
// ends: a lock not had by then is given up. Writers hold it for milliseconds. A read gives up
// sooner, as it can do without the lock: every write replaces the file whole by a rename.
constexpr auto WriteLockWaitLimit = std::chrono::seconds(4);
constexpr auto ReadLockWaitLimit = std::chrono::milliseconds(250);

// A settings file is a few hundred bytes; one larger than this is not read whole at every call.
constexpr std::size_t MostFileBytes = std::size_t{4} << 20;

// A blocking flock that can be given up: the kernel queues the waiters, where polling would let
// a program that writes often starve the others. The wait runs on a thread of its own, which a
// caller that stops waiting leaves behind; it closes the descriptor, and so ends the lock, as
// soon as it has it.
TFd WaitForLock(TFd fd, std::chrono::milliseconds waitLimit) {
    struct TWait {
        std::mutex Mutex;
        std::condition_variable Done;
        TFd Fd;               // guarded by Mutex: the locked descriptor, for the caller
        bool Locked = false;  // guarded by Mutex
        bool Settled = false; // guarded by Mutex: the lock was had, failed or given up
    };
    const auto wait = std::make_shared<TWait>();
    std::thread([wait, fd = std::move(fd)]() mutable {
        int result = 0;
        while ((result = flock(fd.Get(), LOCK_EX)) != 0 && errno == EINTR) {
        }
        const std::lock_guard guard(wait->Mutex);
        if (result == 0 && !wait->Settled) {
            wait->Fd.Reset(fd.Release());
            wait->Locked = true;
        }
        wait->Settled = true;
        wait->Done.notify_one();
    }).detach();
    std::unique_lock guard(wait->Mutex);
    wait->Done.wait_for(guard, waitLimit, [&] { return wait->Settled; });
    wait->Settled = true;
    return wait->Locked ? std::move(wait->Fd) : TFd();
}

// Takes the lock file's exclusive lock, waiting for it up to waitLimit. An invalid descriptor
// when there is no lock file to lock or the lock was not had in time; the lock ends when the
// descriptor is closed.
TFd Lock(const std::string& path, bool mayCreate, std::chrono::milliseconds waitLimit) {
    const std::string lockPath = path + ".lock";
    int raw = mayCreate ? open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (raw < 0) {
        raw = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    TFd fd(raw);
    while (fd.Valid() && flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return WaitForLock(std::move(fd), waitLimit);
        }
        if (errno != EINTR) {
            return TFd();
        }
    }
    return fd;
}

enum class TReadResult { Read, Absent, Failed, TooLarge };

// Reads a regular file whole, up to MostFileBytes. Nothing else is opened, so a FIFO or device
// put in its place can neither block the program nor notice it.
TReadResult ReadFile(const std::string& path, std::string& bytes, mode_t& mode) {
    TReadableFile file;
    if (const int error = OpenForReading(AT_FDCWD, path.c_str(), file); error != 0) {
        return error == ENOENT ? TReadResult::Absent : TReadResult::Failed;
    }
    if (file.Kind != TFileKind::Regular) {
        return TReadResult::Failed;
    }
    mode = file.Info.st_mode & 07777;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(file.Fd.Get(), buffer, sizeof buffer);
        if (count == 0) {
            return TReadResult::Read;
        }
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
            // Counted as read, not taken from the status: the file may grow meanwhile.
            if (bytes.size() > MostFileBytes) {
                return TReadResult::TooLarge;
            }
        } else if (errno != EINTR) {
            return TReadResult::Failed;
        }
    }
}

// Creates the missing folders of the path, private to the user as the configuration home is.
bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Temporary files left by a writer that died before its rename; no other writer can be between
// its mkstemp and its rename while the lock is held.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (std::string_view(entry->d_name).starts_with(prefix)) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

// The file a write replaces. A hive file that is a link (kept with the user's other dotfiles)
// stays a link: the file at the end of its links is replaced, or created when it is missing, as
// long as its folder exists. A link whose folder is gone (dotfiles on a volume not mounted) is
// thus left as it is and the write fails. Nothing for links that go round in a loop.
std::optional<std::string> ReplacedFile(const std::string& path) {
    constexpr int kMostLinks = 40; // as many as the kernel follows
    std::string current = path;
    for (int followed = 0; followed <= kMostLinks; ++followed) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) {
            return std::nullopt;
        }
        const std::string_view next(target, static_cast<std::size_t>(length));
        current =
            next.front() == '/' ? std::string(next) : FolderOf(current) + "/" + std::string(next);
    }
    return std::nullopt;
}

bool Replace(const std::string& path, std::string_view text, mode_t mode) {
    const std::optional<std::string> replaced = ReplacedFile(path);
    if (!replaced) {
        return false;
    }
    const std::string& target = *replaced;
    const std::string folder = FolderOf(target);
    const std::string prefix = "." + target.substr(folder.size() + 1) + ".tmp-";
    RemoveStaleTemporaries(folder, prefix);
    std::string temporary = folder + "/" + prefix + "XXXXXX";
    TFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        return false;
    }
    const bool written = fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), text) &&
                         fsync(fd.Get()) == 0 && fd.Close();
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    // The rename is done and seen by every reader; a folder that cannot be flushed (some file
    // systems refuse) does not undo it.
    if (TFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.Valid()) {
        fsync(dir.Get());
    }
    return true;
}

// The error of a file too large to be a settings file, in the words of any damaged one.
ERegistryException TooLargeError(const std::string& path) {
    return ERegistryException("The settings file '" + path +
                              "' cannot be read: it is larger than " +
                              std::to_string(MostFileBytes >> 20) + " MiB");
}

} // namespace

std::string UserFilePath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return config + std::string(RelativePath);
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config" + RelativePath;
}

std::string SystemFilePath() {
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = dirs && dirs[0] ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
        if (dir.empty() || dir.front() != '/') {
            continue;
        }
        std::string candidate = std::string(dir) + RelativePath;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0) {
            return candidate;
        }
    }
    return {};
}

bool FitsInFile(const Hive& hive) {
    return Format(hive).size() <= MostFileBytes;
}

std::optional<Hive> Load(const std::string& path, bool mayCreateLock) {
    // Without the lock the file is still read: what is read is one writer's complete file.
    const TFd lock = Lock(path, mayCreateLock, ReadLockWaitLimit);
    std::string bytes;
    mode_t mode = 0;
    switch (ReadFile(path, bytes, mode)) {
    case TReadResult::Absent:
        return Hive{};
    case TReadResult::Failed:
        return std::nullopt;
    case TReadResult::TooLarge:
        throw TooLargeError(path);
    case TReadResult::Read:
        break;
    }
    return Parse(bytes, path);
}

bool Update(const std::string& path, const std::function<void(Hive&)>& edit) {
    if (!MakeFolders(FolderOf(path))) {
        return false;
    }
    const TFd lock = Lock(path, true, WriteLockWaitLimit);
    if (!lock.Valid()) {
        return false;
    }
    std::string bytes;
    mode_t mode = 0600;
    Hive hive;
    switch (ReadFile(path, bytes, mode)) {
    case TReadResult::Absent:
        break;
    case TReadResult::Failed:
        return false;
    case TReadResult::TooLarge:
        throw TooLargeError(path);
    case TReadResult::Read:
        hive = Parse(bytes, path);
        break;
    }
    edit(hive);
    // What no read would accept is never written: it would lock every later call out.
    const std::string text = Format(hive);
    return text.size() <= MostFileBytes && Replace(path, text, mode);
}

} // namespace platform::hive
