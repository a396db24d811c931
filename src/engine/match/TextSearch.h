// Reading a file as lines and matching the text in a line; shared by the walk and the preview.
#pragma once

#include "engine/text/documents/Extraction.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A file that cannot be opened or read. The message is UTF-8:
// Cannot open file "<path>". <the system's reason>
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    EFileError(const std::string& message, std::string reason, int error = 0)
        : std::runtime_error(message), fReason(std::move(reason)), fError(error) {}

    // The system's reason alone, for a report that names the file itself; empty when unknown.
    const std::string& Reason() const { return fReason; }
    // The errno value behind it, 0 when there is none.
    int Error() const { return fError; }

private:
    std::string fReason;
    int fError = 0;
};

// ASCII-only upper-casing: a-z become A-Z, every other code unit stays.
std::u16string UpperCaseAscii(std::u16string_view text);

class TTextPattern;
class TTrigramRecorder;
class TPreparedText;
struct TFileHandle;

// Whether some line of a file holds the text: the text is prepared once per search and one read
// buffer is reused for every file. The file is read chunk by chunk, and only a regular file is
// read at all. A matcher is used by one thread at a time; matchers share nothing
// but a pattern, which is only read, so each thread may have its own.
class TTextMatcher {
public:
    // chunkSize: the bytes asked of each read (small values only serve tests of the seams).
    // pattern: the text compiled in a mode other than Contains, or null for Contains.
    TTextMatcher(const std::u16string& text, bool caseSensitive,
                 std::size_t chunkSize = std::size_t{256} * 1024,
                 std::shared_ptr<const TTextPattern> pattern = nullptr);
    ~TTextMatcher();
    TTextMatcher(const TTextMatcher&) = delete;
    TTextMatcher& operator=(const TTextMatcher&) = delete;

    // Opens name relative to the folder descriptor dirFd without blocking; an empty text is in
    // every file, which is then not even opened. A file that is not regular, or whose size is
    // greater than sizeLimit, is passed over unread (false). Throws EFileError when the file cannot
    // be opened or read. listed: as for OpenRegularFile. recorder: when set, the file's bytes are
    // handed to it, and the file is then read to its end whatever the answer (a failure past the
    // answer only leaves the record unfinished); recorder->Whole() tells whether it is whole.
    bool FileContainsAt(int dirFd, const char* name, std::int64_t sizeLimit, bool listed = false,
                        TTrigramRecorder* recorder = nullptr);

    // Asked before a file is opened, before each further chunk is read and, for a pattern,
    // between lines; once it answers true the file is left where it is and the test answers
    // false. It must keep answering true once it has. A stopped search, or one that
    // needs no more results, so leaves even a large file at once.
    void SetStopCheck(std::function<bool()> stopRequested);

    // Documents and archives (told by their first bytes) are then searched in the text the
    // extractor gives; one it cannot read throws EFileError with the reason. Any other file is
    // read as ever.
    void SetDocuments(const documents::TExtractOptions& options);

private:
    bool Holds(const TPreparedText& text, const TFileHandle& file, std::int64_t sizeLimit,
               std::string_view label, TTrigramRecorder* recorder);
    std::optional<bool> DocumentContains(int fd, std::string_view label);
    void RecordRest(int fd, std::int64_t size, std::int64_t total, TTrigramRecorder& recorder);

    struct TState;
    std::unique_ptr<TState> fState;
};

} // namespace engine
