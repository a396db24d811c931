// quindle-extract: the text of one document or archive, written in the framed reply the search
// reads (engine/text/documents/ReplyProtocol.h). It runs as a process of its own so that a
// damaged or hostile file costs the search that one file, never a hang or a crash.
//
// Usage: quindle-extract [--name NAME] [--scratch DIR] [--cpu-seconds N] [--memory-mib N]
//                        [--max-unpacked BYTES] [FILE]
// Without FILE the file is read from standard input, which must be seekable.
#include "Budget.h"
#include "Extractor.h"
#include "Reply.h"
#include "Sandbox.h"
#include "XmlText.h"
#include "engine/text/documents/ReplyProtocol.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TOptions {
    std::string Name;
    std::string Scratch = "/tmp";
    std::string File;
    extract::TSandbox Sandbox;
    extract::TLimits Limits;
};

bool Number(const char* text, std::uint64_t& value) {
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    return error == std::errc() && end == view.data() + view.size();
}

bool ParseOptions(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        std::uint64_t number = 0;
        if (arg == "--name" && hasValue) {
            options.Name = argv[++i];
        } else if (arg == "--scratch" && hasValue) {
            options.Scratch = argv[++i];
        } else if (arg == "--cpu-seconds" && hasValue && Number(argv[++i], number)) {
            options.Sandbox.CpuSeconds = number;
        } else if (arg == "--memory-mib" && hasValue && Number(argv[++i], number)) {
            options.Sandbox.MemoryBytes = number << 20;
        } else if (arg == "--max-unpacked" && hasValue && Number(argv[++i], number)) {
            options.Limits.MaxUnpacked = number;
            options.Sandbox.FileBytes = number;
        } else if (!arg.starts_with("--") && options.File.empty()) {
            options.File = arg;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: quindle-extract [--name NAME] [--scratch DIR] "
                             "[--cpu-seconds N] [--memory-mib N] [--max-unpacked BYTES] [FILE]\n");
        return 2;
    }
#if QUINDLE_EXTRACT_NO_MEMORY_LIMIT
    options.Sandbox.MemoryBytes = 0;
#endif
    extract::EnterSandbox(options.Sandbox);
    extract::QuietXmlErrors();

    extract::TReply reply(STDOUT_FILENO);
    int fd = STDIN_FILENO;
    if (!options.File.empty()) {
        fd = ::open(options.File.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    }
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reply.Failed(engine::documents::kReasonUnreadable);
        return 0;
    }
    try {
        extract::TBudget budget(options.Limits, static_cast<std::uint64_t>(info.st_size));
        extract::TExtractor extractor(reply, budget, options.Scratch);
        extractor.File(fd, options.Name);
        reply.Done();
    } catch (const extract::TFailure& failure) {
        reply.Failed(failure.Code());
    } catch (const std::bad_alloc&) {
        reply.Failed(engine::documents::kReasonNoMemory);
    }
    return 0;
}
