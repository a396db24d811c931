/*
 * Collects lines in memory and hands them to stdout in large pieces, keeping the first write error
 * for later callers. Line, Flush and ReaderGone share one failure flag; once it is set, nothing
 * more is written. The free functions format a path's prefix and report a failed write.
 */
#include "Output.h"

#include "Command.h"
#include "Messages.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace cli {

void TOutput::Line(std::string_view text) {
    fBuffer.append(text);
    fBuffer.push_back(fTerminator);
    if (fBuffer.size() >= kFlushAt) {
        Flush();
    }
}

bool TOutput::Flush() {
    if (fFailed) {
        return false;
    }
    std::fwrite(fBuffer.data(), 1, fBuffer.size(), stdout);
    fBuffer.clear();
    fFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (fFailed) {
        // Saved at once, since later library calls may overwrite errno.
        fErrno = errno;
    }
    return !fFailed;
}

bool TOutput::ReaderGone() {
    if (!fFailed) {
        // No events are requested, as poll reports POLLERR regardless; the zero timeout keeps the
        // check from blocking.
        pollfd out{STDOUT_FILENO, 0, 0};
        if (::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) {
            fFailed = true;
            fErrno = EPIPE;
        }
    }
    return fFailed && fErrno == EPIPE;
}

std::string LongPrefix(const engine::TFileStatus& status) {
    char size[32] = "-";
    if (status.Known()) {
        std::snprintf(size, sizeof size, "%lld", static_cast<long long>(status.Size));
    }
    char when[32] = "-";
    if (status.Modified) {
        const auto seconds = static_cast<std::time_t>(status.Modified->Seconds);
        std::tm local{};
        if (localtime_r(&seconds, &local) == nullptr ||
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local) == 0) {
            // When strftime returns 0 the buffer's contents are unspecified, so the dash is put
            // back.
            std::strcpy(when, "-");
        }
    }
    char prefix[80];
    std::snprintf(prefix, sizeof prefix, "%12s %19s ", size, when);
    return prefix;
}

int WriteError(int error) {
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 messages::kCannotWrite.Shown({std::strerror(error)}).c_str());
    return 2;
}

} // namespace cli
