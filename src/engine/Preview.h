// What the preview pane shows for a file, without drawing it.
#pragma once

#include "engine/TextDecoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct TPreviewHit {
    int LineNumber;      // one-based, counting every line the reader produced
    std::u16string Text; // trimmed of code units up to U+0020 at both ends
};

struct TPreview {
    std::vector<TPreviewHit> Hits; // the hits shown, in file order
    bool LimitExceeded = false;    // a matching line beyond the hit limit was met
};

// Reads the file's lines chunk by chunk and stops at the first match beyond iHitLimit (a limit of
// 0 shows no hit and warns at the first match; a negative limit never warns) or at the end of the
// text; only UTF-8 after a mark is read to its end, since one fault there leaves no line at all.
// Holds the hits, one chunk and the line being read, never the whole file. Throws EFileError. A
// cancel raised meanwhile ends the reading at its next chunk; the result then is only a part.
TPreview BuildPreview(const std::string& path, const std::u16string& text, bool caseSensitive,
                      int iHitLimit, const std::atomic<bool>* cancel = nullptr);

// BuildPreview over the bytes that read gives, in chunks of chunkSize bytes (small chunks serve
// tests of the seams).
TPreview ScanPreview(const TReadFn& read, const std::u16string& text, bool caseSensitive,
                     int iHitLimit, std::size_t chunkSize, const std::atomic<bool>* cancel);

inline constexpr std::size_t kPreviewChunk = std::size_t{256} * 1024;

// The pane's lines: the path (decoded for display), empty, the summary, empty, then per hit
// its label, its text and an empty line.
std::vector<std::u16string> PreviewLines(const std::string& path, const std::u16string& text,
                                         const TPreview& preview);

// "%d line(s) found containing: %s", "Line %d:" and the hit-limit warning, formatted.
std::u16string PreviewSummary(int hitCount, const std::u16string& text);
std::u16string PreviewHitLabel(int lineNumber);
std::u16string PreviewLimitWarning(int hitLimit);

} // namespace engine
