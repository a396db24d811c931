// The text of a document or archive, from the extractor (quindle-extract) run as a process of its
// own for each file: its time is bounded here, its memory and processor time in itself, and its
// failure, hang or crash costs that one file.
#pragma once

#include "engine/text/documents/ReplyParser.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine::documents {

struct TExtractOptions {
    std::string HelperPath; // empty: DefaultHelperPath()
    std::chrono::milliseconds TimeLimit{5000};
    std::uint64_t MemoryMib = 1024;
    std::uint64_t MaxUnpacked = 512ull << 20;
    std::uint64_t MaxReply = 512ull << 20; // bytes of reply read, records included
};

struct TExtractResult {
    enum class EOutcome {
        Done,   // every line was handed over
        Ended,  // a callback wanted no more, or the stop was raised
        Failed, // Reason says why; the lines handed over before are what could be read
    };
    EOutcome Outcome = EOutcome::Done;
    std::string Reason; // shown to the user, for Failed
};

// The extractor beside the running program, else the installed one; QUINDLE_EXTRACT names
// another.
std::string DefaultHelperPath();

// Extracts the regular file open on fd (its offset is left alone) and hands its parts and lines
// over in order. name: the file's name, which labels a compressed file's one member.
// stopRequested, when set, is asked every few milliseconds; once it answers true the extractor is
// ended at once. Never throws for what the extractor does.
TExtractResult ExtractDocument(int fd, std::string_view name, const TExtractOptions& options,
                               const TOnPart& onPart, const TOnDocumentLine& onLine,
                               const std::function<bool()>& stopRequested);

} // namespace engine::documents
