// quindle-search: runs one search, or builds one preview, and prints what the window would show.
#include "CommonConsts.h"
#include "engine/Preview.h"
#include "engine/SearchThread.h"
#include "engine/TextSearch.h"
#include "engine/Utf8.h"
#include "platform/Messages.h"
#include "platform/Unicode.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: quindle-search [--name FRAGMENT] [--text TEXT] [--case-sensitive] [--no-subfolders]\n"
    "                      [--size-limit BYTES] [--result-limit N] FOLDER\n"
    "       quindle-search --preview FILE --text TEXT [--case-sensitive] [--hit-limit N]\n";

struct TOptions {
    std::string Folder;
    std::optional<std::string> PreviewFile;
    std::string Name = "*.*";
    std::optional<std::string> Text;
    bool CaseSensitive = false;
    bool InDir = true;
    std::int32_t SizeLimit = 31457280;
    std::int32_t ResultLimit = CommonConsts::DefaultResultCountLimit;
    std::int32_t HitLimit = CommonConsts::DefaultTextHitLimit;
};

std::optional<std::int32_t> ParseInt(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// Nothing when the arguments do not form one of the two commands.
std::optional<TOptions> ParseArguments(int argc, char** argv) {
    TOptions options;
    bool haveFolder = false;
    bool sawSearchOption = false;
    bool sawHitLimit = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--case-sensitive") {
            options.CaseSensitive = true;
        } else if (arg == "--no-subfolders") {
            options.InDir = false;
            sawSearchOption = true;
        } else if (!hasValue) {
            if (haveFolder || arg.starts_with("--")) {
                return std::nullopt;
            }
            options.Folder = arg;
            haveFolder = true;
        } else if (arg == "--name") {
            options.Name = argv[++i];
            sawSearchOption = true;
        } else if (arg == "--text") {
            options.Text = argv[++i];
        } else if (arg == "--preview") {
            options.PreviewFile = argv[++i];
        } else if (arg == "--size-limit" || arg == "--result-limit" || arg == "--hit-limit") {
            const std::optional<std::int32_t> value = ParseInt(argv[++i]);
            if (!value) {
                return std::nullopt;
            }
            if (arg == "--size-limit") {
                options.SizeLimit = *value;
                sawSearchOption = true;
            } else if (arg == "--result-limit") {
                options.ResultLimit = *value;
                sawSearchOption = true;
            } else {
                options.HitLimit = *value;
                sawHitLimit = true;
            }
        } else if (haveFolder || arg.starts_with("--")) {
            return std::nullopt;
        } else {
            options.Folder = arg;
            haveFolder = true;
        }
    }
    if (options.PreviewFile) {
        if (haveFolder || sawSearchOption || !options.Text) {
            return std::nullopt;
        }
    } else if (!haveFolder || sawHitLimit) {
        return std::nullopt;
    }
    return options;
}

std::u16string FromUtf8(std::string_view bytes) {
    std::u16string text;
    textio::DecodeUtf8(bytes, text, false);
    return text;
}

// Standard output through one large buffer: a search may print hundreds of thousands of paths.
class TOutput {
public:
    ~TOutput() { Flush(); }
    TOutput() = default;
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    void Line(std::string_view text) {
        fBuffer.append(text);
        fBuffer.push_back('\n');
        if (fBuffer.size() >= kFlushAt) {
            Flush();
        }
    }
    void Flush() {
        std::fwrite(fBuffer.data(), 1, fBuffer.size(), stdout);
        std::fflush(stdout);
        fBuffer.clear();
    }

private:
    static constexpr std::size_t kFlushAt = 1 << 20;
    std::string fBuffer;
};

int RunPreview(const TOptions& options) {
    const std::u16string text = FromUtf8(*options.Text);
    TPreview preview;
    try {
        preview = BuildPreview(*options.PreviewFile, text, options.CaseSensitive, options.HitLimit);
    } catch (const EFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    TOutput out;
    for (const std::u16string& line : PreviewLines(*options.PreviewFile, text, preview)) {
        out.Line(platform::unicode::Utf16ToUtf8(line));
    }
    out.Flush();
    if (preview.LimitExceeded) {
        std::fprintf(stderr, "%s\n",
                     platform::unicode::Utf16ToUtf8(PreviewLimitWarning(options.HitLimit)).c_str());
    }
    return 0;
}

struct TMessage {
    platform::UINT Message;
    platform::WPARAM WParam;
};

// The receiver's side: the worker's thread only queues, the main thread takes.
class TMessageQueue {
public:
    void Push(TMessage message) {
        {
            std::lock_guard lock(fMutex);
            fMessages.push_back(message);
        }
        fReady.notify_one();
    }
    TMessage Pop() {
        std::unique_lock lock(fMutex);
        fReady.wait(lock, [this] { return !fMessages.empty(); });
        TMessage message = fMessages.front();
        fMessages.pop_front();
        return message;
    }

private:
    std::mutex fMutex;
    std::condition_variable fReady;
    std::deque<TMessage> fMessages; // guarded by fMutex
};

int RunSearch(const TOptions& options) {
    const platform::UINT searchCompleted =
        platform::RegisterWindowMessage(CommonConsts::SEARCH_COMPLETED);
    const platform::UINT searchError = platform::RegisterWindowMessage(CommonConsts::SEARCH_ERROR);
    const platform::UINT searchResult =
        platform::RegisterWindowMessage(CommonConsts::SEARCH_RESULT);
    TMessageQueue queue;
    const platform::HWND window = platform::RegisterReceiver(
        [&queue](platform::UINT message, platform::WPARAM wParam, platform::LPARAM) {
            queue.Push({message, wParam});
        });

    const auto start = std::chrono::steady_clock::now();
    auto worker = std::make_unique<TSearchThread>(
        false, window, options.ResultLimit, options.SizeLimit, options.Folder,
        FromUtf8(options.Name), FromUtf8(options.Text.value_or("")), options.InDir,
        options.CaseSensitive);
    TOutput out;
    long long found = 0;
    bool failed = false;
    for (;;) {
        const TMessage message = queue.Pop();
        if (message.Message == searchCompleted) {
            break;
        }
        if (message.Message == searchResult) {
            const auto atom = static_cast<platform::ATOM>(message.WParam);
            const std::optional<std::string> path = platform::GlobalGetAtomName(atom);
            platform::GlobalDeleteAtom(atom);
            if (path) {
                out.Line(*path);
                ++found;
            }
        } else if (message.Message == searchError) {
            failed = true;
            break;
        }
    }
    out.Flush();
    worker.reset();
    platform::UnregisterReceiver(window);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (failed) {
        std::fprintf(stderr, "quindle-search: the search failed\n");
        return 1;
    }
    std::fprintf(stderr, "%lld file(s) found in %.3f s\n", found, elapsed.count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<TOptions> options = ParseArguments(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return options->PreviewFile ? RunPreview(*options) : RunSearch(*options);
}
