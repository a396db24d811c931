// What the preview pane shows for a file, without drawing it.
#pragma once

#include "engine/text/TextDecoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class TTextPattern;

// The most code units of one line that a preview holds and shows. A longer line shows this much
// of itself around its first match, so that one huge line costs neither the memory nor the time
// of drawing it.
inline constexpr std::size_t kPreviewLineWindow = std::size_t{64} * 1024;

// A line shown: a hit, or with context a line around one.
struct TPreviewHit {
    int LineNumber;         // one-based, counting every line the reader produced
    std::u16string Text;    // trimmed of code units up to U+0020 (at the end only with context)
    bool CutBefore = false; // the line goes on before Text
    bool CutAfter = false;  // the line goes on after Text
    bool Context = false;   // a line shown around a hit, not one that holds the text
};

struct TPreview {
    std::vector<TPreviewHit> Hits; // the lines shown, in file order
    bool LimitExceeded = false;    // a matching line beyond the hit limit was met
    bool WithContext = false;      // lines around the hits were asked for

    // The lines shown that hold the text.
    int MatchCount() const;
};

// How a shown line is cut from a long line. Let L be the line trimmed at both ends and e the end
// of the text's first occurrence in L (0 when it ends among the blanks trimmed at the start).
// When L is at most window units long it is shown whole. Otherwise the window starts at 0 when
// e <= window, else at e - max(window / 2, min(text length, window)), and it ends window units
// later or at L's end; a cut side is marked.
// With context (Before or After greater than 0) up to Before lines before and After lines after
// each hit are shown too, each shown once, windowed from their start; lines then keep their
// leading blanks, which are their indentation. Before and After count at most
// kMostContextLines each, so that the lines held while waiting for a hit stay bounded whatever
// count is asked for.
inline constexpr int kMostContextLines = 100;

struct TPreviewShape {
    std::size_t Window = kPreviewLineWindow;
    int Before = 0;
    int After = 0;
};

// Reads the file's lines chunk by chunk and stops at the first match beyond iHitLimit (a limit of
// 0 shows no hit and warns at the first match; a negative limit never warns) or at the end of the
// text; only UTF-8 after a mark is read to its end, since one fault there leaves no line at all.
// Holds the hits, one chunk and a window of the line being read, never the whole file nor the
// whole line; a match is found anywhere in a line of any length. Throws EFileError. A cancel
// raised meanwhile ends the reading at its next line or chunk; the result then is only a part.
// pattern: the text compiled in a mode other than Contains, or null. It holds no more of a line
// than four windows and a chunk; a line longer than that is matched a stretch at a time, which
// finds what matching the whole line finds as long as the match is no longer than a window. A
// line on which the pattern reaches its match limit throws EFileError.
TPreview BuildPreview(const std::string& path, const std::u16string& text, bool caseSensitive,
                      int iHitLimit, const std::atomic<bool>* cancel = nullptr,
                      const TPreviewShape& shape = {}, const TTextPattern* pattern = nullptr);

// BuildPreview over the bytes that read gives, in chunks of chunkSize bytes (small chunks and
// windows serve tests of the seams).
TPreview ScanPreview(const TReadFn& read, const std::u16string& text, bool caseSensitive,
                     int iHitLimit, std::size_t chunkSize, const std::atomic<bool>* cancel,
                     const TPreviewShape& shape = {}, const TTextPattern* pattern = nullptr);

inline constexpr std::size_t kPreviewChunk = std::size_t{256} * 1024;

// The pane's lines: the path (decoded for display), empty, the summary, empty, then per hit
// its label, its text and an empty line; with context, each line shown as PreviewNumberedLine,
// and a separator between lines that are apart.
std::vector<std::u16string> PreviewLines(const std::string& path, const std::u16string& text,
                                         const TPreview& preview);

// The mark on each side where a shown line is cut.
inline constexpr std::u16string_view kPreviewCutMark = u"[\u2026]";

// A hit's text as shown: with the cut mark on each side where the line goes on.
std::u16string PreviewLineText(const TPreviewHit& hit);

// With context, as grep shows it: the line number, ":" for a hit or "-" for a line around one,
// then PreviewLineText; and the separator between runs of lines that are apart.
std::u16string PreviewNumberedLine(const TPreviewHit& hit);
inline constexpr std::u16string_view kPreviewSeparator = u"--";

// "%d line(s) found containing: %s" and "Line %d:", formatted in English, as quindle-search
// prints a preview; the window says them in the user's language.
std::u16string PreviewSummary(int hitCount, const std::u16string& text);
std::u16string PreviewHitLabel(int lineNumber);

} // namespace engine
