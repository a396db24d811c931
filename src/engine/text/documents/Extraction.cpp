#include "engine/text/documents/Extraction.h"

#include "engine/text/documents/ReplyProtocol.h"
#include "platform/Fd.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace engine::documents {

namespace {

using std::chrono::steady_clock;
using EOutcome = TExtractResult::EOutcome;

// How often a stop is looked for while the extractor says nothing.
constexpr int kStopPollMs = 10;
constexpr int kExecFailed = 127;

TExtractResult Failed(std::string reason) {
    return TExtractResult{EOutcome::Failed, std::move(reason)};
}

// A scratch folder of the extractor's own, made and removed here so that it goes even when the
// extractor is killed.
class TScratch {
public:
    TScratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/quindle-extract-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            fPath = pattern;
        }
    }
    ~TScratch() {
        if (!fPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(fPath, ignored);
        }
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// The extractor's process group: the extractor and whatever it started (pdftotext), killed
// together and reaped whichever way the extraction ends.
class TChild {
public:
    explicit TChild(pid_t pid) : fPid(pid) {}
    ~TChild() { Kill(); }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    // The wait status, once reaped.
    int Kill() {
        if (fPid > 0) {
            ::kill(-fPid, SIGKILL);
            ::kill(fPid, SIGKILL);
            Reap();
        }
        return fStatus;
    }
    int Reap() {
        if (fPid > 0) {
            while (::waitpid(fPid, &fStatus, 0) < 0 && errno == EINTR) {
            }
            // Whatever it started is ended with it, so that nothing outlives the file.
            ::kill(-fPid, SIGKILL);
            fPid = -1;
        }
        return fStatus;
    }

private:
    pid_t fPid;
    int fStatus = 0;
};

// The extractor's argument list, built before the fork: the child may only make
// async-signal-safe calls.
std::vector<std::string> Arguments(const TExtractOptions& options, const std::string& helper,
                                   std::string_view name, const std::string& scratch) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(options.TimeLimit).count();
    return {helper,
            "--name",
            std::string(name),
            "--scratch",
            scratch,
            "--cpu-seconds",
            std::to_string(seconds + 1),
            "--memory-mib",
            std::to_string(options.MemoryMib),
            "--max-unpacked",
            std::to_string(options.MaxUnpacked)};
}

pid_t Start(const std::vector<std::string>& arguments, int input, int output, int errors) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(errors, 2) < 0) {
            ::_exit(kExecFailed);
        }
        ::close_range(3, ~0U, 0);
        ::execv(argv[0], argv.data());
        ::_exit(kExecFailed);
    }
    if (pid > 0) {
        // Both sides set the group, so that it is in place whichever runs first.
        ::setpgid(pid, pid);
    }
    return pid;
}

// A descriptor of its own for the file, so that the extractor's reading leaves fd's offset.
platform::TFd OwnDescriptor(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    platform::TFd own(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!own.Valid()) {
        own.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    }
    return own;
}

// atEnd: the reply's bytes ended (the extractor closed its output or ended), so that a reply cut
// short is told by how the extractor ended.
TExtractResult Outcome(TReplyParser& parser, bool atEnd, int status) {
    switch (parser.State()) {
    case TReplyParser::EState::Done:
        return {};
    case TReplyParser::EState::Ended:
        return TExtractResult{EOutcome::Ended, {}};
    case TReplyParser::EState::Failed:
        return Failed(std::string(ReasonText(parser.FailureCode())));
    case TReplyParser::EState::TooLarge:
        return Failed(std::string(ReasonText(kReasonTooLarge)));
    default:
        break;
    }
    if (!atEnd) {
        return Failed("the extractor's reply was damaged");
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        return Failed("took too long");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExecFailed) {
        return Failed("the extractor could not be started");
    }
    if (WIFSIGNALED(status)) {
        return Failed("the extractor crashed");
    }
    return Failed("the extractor's reply was damaged");
}

} // namespace

std::string DefaultHelperPath() {
    if (const char* named = std::getenv("QUINDLE_EXTRACT"); named != nullptr && *named != '\0') {
        return named;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "quindle-extract";
        if (::access(beside.c_str(), X_OK) == 0) {
            return beside;
        }
    }
    return QUINDLE_EXTRACT_INSTALLED;
}

TExtractResult ExtractDocument(int fd, std::string_view name, const TExtractOptions& options,
                               const TOnPart& onPart, const TOnDocumentLine& onLine,
                               const std::function<bool()>& stopRequested) {
    const TScratch scratch;
    const platform::TFd input = OwnDescriptor(fd);
    const platform::TFd quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    std::array<int, 2> pipe{-1, -1};
    if (scratch.Path().empty() || !input.Valid() || !quiet.Valid() ||
        ::pipe2(pipe.data(), O_CLOEXEC) != 0) {
        return Failed("the extractor could not be started");
    }
    const platform::TFd reply(pipe[0]);
    platform::TFd replyEnd(pipe[1]);
    const std::string helper =
        options.HelperPath.empty() ? DefaultHelperPath() : options.HelperPath;
    const pid_t pid = Start(Arguments(options, helper, name, scratch.Path()), input.Get(),
                            replyEnd.Get(), quiet.Get());
    replyEnd.Close();
    if (pid < 0) {
        return Failed("the extractor could not be started");
    }
    TChild child(pid);
    TReplyParser parser(onPart, onLine, options.MaxReply);
    const auto deadline = steady_clock::now() + options.TimeLimit;
    std::array<char, 65536> buffer{};
    bool atEnd = false;
    while (parser.State() == TReplyParser::EState::Reading) {
        if (stopRequested && stopRequested()) {
            child.Kill();
            return TExtractResult{EOutcome::Ended, {}};
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            child.Kill();
            return Failed("took too long");
        }
        pollfd wait{reply.Get(), POLLIN, 0};
        const int ready =
            ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), kStopPollMs)));
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = ::read(reply.Get(), buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            atEnd = true;
            parser.Finish();
            break;
        }
        parser.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    // Once the reply has ended, well or not, nothing of the extractor is waited for: one that
    // has exited is reaped with its own status, anything still running is killed.
    return Outcome(parser, atEnd, child.Kill());
}

} // namespace engine::documents
