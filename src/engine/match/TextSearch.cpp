#include "engine/match/TextSearch.h"

#include "engine/index/ContentIndex.h"
#include "engine/match/Pattern.h"
#include "engine/text/FileReader.h"
#include "engine/text/LineReader.h"
#include "engine/text/StreamScan.h"
#include "engine/text/TextDecoder.h"
#include "engine/text/documents/Sniff.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace engine {

std::u16string UpperCaseAscii(std::u16string_view text) {
    std::u16string upper(text);
    platform::unicode::UpperAsciiInPlace(upper.data(), upper.size());
    return upper;
}

namespace {

// A word of an "all of these words" search, prepared as a text of its own.
struct TWordText {
    TPreparedText Prepared;
    bool Excluded;
};

// The words that a file must hold first, in the order written, then those it must not: a file
// is read once for each word only while every word before it has said "match".
std::vector<TWordText> PrepareWords(const TTextPattern* pattern, bool caseSensitive) {
    std::vector<TWordText> words;
    if (pattern == nullptr || pattern->Mode() != ETextMode::AllWords) {
        return words;
    }
    for (const bool excluded : {false, true}) {
        for (const TTextPattern::TWordRule& word : pattern->Words()) {
            if (word.Word.Excluded == excluded) {
                words.push_back({TPreparedText(word.Word.Text, caseSensitive,
                                               pattern->WholeWords() ? word.Rule : nullptr),
                                 excluded});
            }
        }
    }
    return words;
}

} // namespace

struct TTextMatcher::TState {
    TPreparedText Prepared;
    TStreamScanner Scanner;
    std::function<bool()> StopRequested;
    std::vector<char> Rest; // reads for a record past the answer
    bool AllWords = false;
    std::vector<TWordText> Words;
    std::optional<documents::TExtractOptions> Documents;
};

TTextMatcher::TTextMatcher(const std::u16string& text, bool caseSensitive, std::size_t chunkSize,
                           std::shared_ptr<const TTextPattern> pattern)
    : fState(std::make_unique<TState>(TState{
          {text, caseSensitive, pattern}, TStreamScanner(chunkSize), {}, {}, false, {}, {}})) {
    fState->AllWords = pattern && pattern->Mode() == ETextMode::AllWords;
    fState->Words = PrepareWords(pattern.get(), caseSensitive);
}

TTextMatcher::~TTextMatcher() = default;

bool TTextMatcher::FileContainsAt(int dirFd, const char* name, std::int64_t sizeLimit, bool listed,
                                  TTrigramRecorder* recorder) {
    if (recorder != nullptr) {
        recorder->Arm();
    }
    // No word at all is, like an empty text, in every file.
    if (fState->AllWords ? fState->Words.empty()
                         : fState->Prepared.Kind() == TPreparedText::EKind::Always) {
        return true;
    }
    const std::function<bool()>& stopRequested = fState->StopRequested;
    if (stopRequested && stopRequested()) {
        return false;
    }
    const std::string_view label = name;
    TFileHandle file = OpenRegularFile(dirFd, name, label, listed);
    if (!file.Regular || file.Size > sizeLimit) {
        return false;
    }
    if (recorder != nullptr) {
        recorder->Begin(file.Info);
    }
    if (fState->Documents) {
        if (const std::optional<bool> found = DocumentContains(file.Fd.Get(), label)) {
            return *found && !(stopRequested && stopRequested());
        }
    }
    if (!fState->AllWords) {
        return Holds(fState->Prepared, file, sizeLimit, label, recorder);
    }
    // Each word is looked for by the same scan as a text of its own, from the file's start; the
    // record, when one is made, is taken on the first reading.
    for (std::size_t i = 0; i < fState->Words.size(); ++i) {
        if (i > 0 && lseek(file.Fd.Get(), 0, SEEK_SET) != 0) {
            throw FileError(label, std::strerror(errno), errno);
        }
        const TWordText& word = fState->Words[i];
        if (Holds(word.Prepared, file, sizeLimit, label, i == 0 ? recorder : nullptr) ==
            word.Excluded) {
            return false;
        }
    }
    return !(stopRequested && stopRequested());
}

// Whether the file, read from where its descriptor stands, holds text; its bytes are handed to
// recorder when it is set, to the file's end unless the search stops.
bool TTextMatcher::Holds(const TPreparedText& text, const TFileHandle& file, std::int64_t sizeLimit,
                         std::string_view label, TTrigramRecorder* recorder) {
    const std::function<bool()>& stopRequested = fState->StopRequested;
    std::int64_t total = 0;
    const int fd = file.Fd.Get();
    // The scan stops at the size fstat gave; a file that gave 0 but yields bytes (filled since,
    // or made up as it is read by a file system not known as a kernel one) is read no further
    // than the limit it was let through by.
    std::int64_t left = file.Size > 0 ? INT64_MAX : sizeLimit;
    bool stopped = false;
    const TReadFn read = [&](char* buffer, std::size_t size) -> std::size_t {
        // An end of file, as far as the scan knows; its answer is then set aside.
        if (stopRequested && stopRequested()) {
            stopped = true;
            return 0;
        }
        const std::size_t got = ReadSome(
            fd, label, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left)));
        left -= static_cast<std::int64_t>(got);
        total += static_cast<std::int64_t>(got);
        if (recorder != nullptr) {
            recorder->Feed(buffer, got);
        }
        return got;
    };
    const bool found =
        fState->Scanner.Contains(text, read, file.Size, stopRequested ? &stopRequested : nullptr);
    // The scan may also have ended between two lines; a stop is never withdrawn, so asking
    // once more tells.
    stopped = stopped || (stopRequested && stopRequested());
    if (recorder != nullptr && !stopped) {
        RecordRest(fd, file.Size, total, *recorder);
    }
    return found && !stopped;
}

void TTextMatcher::SetDocuments(const documents::TExtractOptions& options) {
    fState->Documents = options;
}

// Whether the document's extracted text holds the text (every word not excluded, and none that
// is); nothing for a file that is no document, which is then read as ever. The text is gathered
// whole, as UTF-8 lines, and scanned as a file's would be; a zero in a line is shown as U+FFFD
// rather than ending the text there.
std::optional<bool> TTextMatcher::DocumentContains(int fd, std::string_view label) {
    std::string head(documents::kSniffBytes, '\0');
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (documents::SniffFormat(head) == documents::EFormat::None) {
        return std::nullopt;
    }
    std::string text;
    std::u16string safe;
    const documents::TExtractResult result = documents::ExtractDocument(
        fd, label, *fState->Documents, [](documents::EPartKind, std::string_view) { return true; },
        [&](std::u16string_view line) {
            safe.assign(line);
            std::replace(safe.begin(), safe.end(), u'\0', u'\uFFFD');
            text += platform::unicode::Utf16ToUtf8(safe);
            text += '\n';
            return true;
        },
        fState->StopRequested);
    if (result.Outcome == documents::TExtractResult::EOutcome::Failed) {
        throw FileError(label, result.Reason);
    }
    const std::function<bool()>& stopRequested = fState->StopRequested;
    const auto holds = [&](const TPreparedText& prepared) {
        std::size_t offset = 0;
        const TReadFn read = [&](char* buffer, std::size_t size) {
            const std::size_t take = std::min(size, text.size() - offset);
            std::copy_n(text.data() + offset, take, buffer);
            offset += take;
            return take;
        };
        return fState->Scanner.Contains(prepared, read, static_cast<std::int64_t>(text.size()),
                                        stopRequested ? &stopRequested : nullptr);
    };
    if (!fState->AllWords) {
        return holds(fState->Prepared);
    }
    return std::all_of(fState->Words.begin(), fState->Words.end(), [&](const TWordText& word) {
        return holds(word.Prepared) != word.Excluded;
    });
}

// The rest of a file whose answer is known, for its record alone: a failure here is no failure
// of the test, and a stop leaves the record unfinished.
void TTextMatcher::RecordRest(int fd, std::int64_t size, std::int64_t total,
                              TTrigramRecorder& recorder) {
    const std::function<bool()>& stopRequested = fState->StopRequested;
    std::vector<char>& buffer = fState->Rest;
    buffer.resize(TStreamScanner::kDefaultChunk);
    try {
        while (total < size && !recorder.Ended()) {
            if (stopRequested && stopRequested()) {
                return;
            }
            const std::size_t got = ReadSome(fd, {}, buffer.data(),
                                             static_cast<std::size_t>(std::min<std::int64_t>(
                                                 size - total, std::int64_t(buffer.size()))));
            if (got == 0) {
                break;
            }
            recorder.Feed(buffer.data(), got);
            total += static_cast<std::int64_t>(got);
        }
    } catch (const EFileError&) {
        return;
    }
    recorder.Finish(total);
}

void TTextMatcher::SetStopCheck(std::function<bool()> stopRequested) {
    fState->StopRequested = std::move(stopRequested);
}

} // namespace engine
