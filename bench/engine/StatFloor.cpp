// The least work a search that must be exact needs even when an index tells it every file's
// answer: every folder listed and every file's status taken, since only the status tells that a
// file is still the one recorded. Nothing is read. Threads take folders from one shared stack;
// a folder is opened relative to its parent's descriptor (kept open until its last subfolder is
// opened), so that no path is walked from the root twice, and listed with getdents64 into a
// large buffer. Symbolic links are not followed into folders; a file's status follows its link,
// as a search's does.
//
// Usage: quindle-stat-floor [--threads N] FOLDER...
// Prints the folders listed, the files whose status was taken and their bytes. N defaults to the
// processors there are, and at least 8: with a cold cache the disk answers sooner with more
// requests waiting.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// An open folder, closed once nothing listed in it is still to be opened.
struct TFolder {
    int Fd = -1;
    explicit TFolder(int fd) : Fd(fd) {}
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    ~TFolder() { ::close(Fd); }
};

struct TPending {
    std::shared_ptr<TFolder> Parent; // null for a folder given by its path
    std::string Name;
};

struct TCounts {
    std::uint64_t Folders = 0;
    std::uint64_t Files = 0;
    std::uint64_t Bytes = 0;
};

class TWalk {
public:
    void Push(std::vector<TPending>& found) {
        if (found.empty()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> hold(fLock);
            for (TPending& pending : found) {
                fStack.push_back(std::move(pending));
            }
            fOutstanding += found.size();
        }
        found.clear();
        fReady.notify_all();
    }

    void Work(TCounts& counts) {
        std::vector<char> buffer(std::size_t{1} << 16);
        std::vector<TPending> found;
        for (;;) {
            TPending next;
            {
                std::unique_lock<std::mutex> hold(fLock);
                fReady.wait(hold, [this] { return !fStack.empty() || fOutstanding == 0; });
                if (fStack.empty()) {
                    return;
                }
                next = std::move(fStack.back());
                fStack.pop_back();
            }
            List(next, buffer, found, counts);
            Push(found);
            bool last = false;
            {
                const std::lock_guard<std::mutex> hold(fLock);
                last = --fOutstanding == 0;
            }
            if (last) {
                fReady.notify_all();
            }
        }
    }

private:
    static void List(const TPending& pending, std::vector<char>& buffer,
                     std::vector<TPending>& found, TCounts& counts) {
        const int fd =
            ::openat(pending.Parent ? pending.Parent->Fd : AT_FDCWD, pending.Name.c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        ++counts.Folders;
        const auto folder = std::make_shared<TFolder>(fd);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (got <= 0) {
                break;
            }
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
                    continue;
                }
                unsigned char type = entry->d_type;
                struct stat info {};
                if (type == DT_UNKNOWN) {
                    if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                        continue;
                    }
                    type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
                }
                if (type == DT_DIR) {
                    found.push_back({folder, name});
                    continue;
                }
                if (::fstatat(fd, name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
                    ++counts.Files;
                    counts.Bytes += static_cast<std::uint64_t>(info.st_size);
                }
            }
        }
    }

    std::mutex fLock;
    std::condition_variable fReady;
    std::vector<TPending> fStack; // guarded by fLock
    std::size_t fOutstanding = 0; // folders pushed and not yet listed; guarded by fLock
};

} // namespace

int main(int argc, char** argv) {
    unsigned threads = std::max(8U, std::thread::hardware_concurrency());
    std::vector<TPending> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            roots.push_back({nullptr, argv[i]});
        }
    }
    if (roots.empty()) {
        std::fprintf(stderr, "usage: quindle-stat-floor [--threads N] FOLDER...\n");
        return 2;
    }
    TWalk walk;
    walk.Push(roots);
    std::vector<TCounts> counts(threads);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        workers.emplace_back([&walk, &counts, i] { walk.Work(counts[i]); });
    }
    TCounts total;
    for (unsigned i = 0; i < threads; ++i) {
        workers[i].join();
        total.Folders += counts[i].Folders;
        total.Files += counts[i].Files;
        total.Bytes += counts[i].Bytes;
    }
    std::printf(
        "%llu folders, %llu files, %llu bytes\n", static_cast<unsigned long long>(total.Folders),
        static_cast<unsigned long long>(total.Files), static_cast<unsigned long long>(total.Bytes));
    return 0;
}
