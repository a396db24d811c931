#include "Sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace extract {

namespace {

void WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

void Limit(int resource, std::uint64_t soft, std::uint64_t hard) {
    const rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
    ::setrlimit(resource, &limit);
}

} // namespace

void EnterSandbox(const TSandbox& sandbox) {
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // A network namespace of its own has only a loopback that is down. Unprivileged, it needs a
    // user namespace, in which the user is mapped to itself so that files keep their owners.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        WriteProcFile("/proc/self/setgroups", "deny");
        WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    } else {
        (void)::unshare(CLONE_NEWNET);
    }
    Limit(RLIMIT_CPU, sandbox.CpuSeconds, sandbox.CpuSeconds + 1);
    if (sandbox.MemoryBytes != 0) {
        Limit(RLIMIT_AS, sandbox.MemoryBytes, sandbox.MemoryBytes);
    }
    Limit(RLIMIT_FSIZE, sandbox.FileBytes, sandbox.FileBytes);
    Limit(RLIMIT_CORE, 0, 0);
}

} // namespace extract
