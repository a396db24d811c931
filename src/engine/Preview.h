// What the preview pane shows for a file, without drawing it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPreviewHit {
    int LineNumber;      // one-based, counting every line the reader produced
    std::u16string Text; // trimmed of code units up to U+0020 at both ends
};

struct TPreview {
    std::vector<TPreviewHit> Hits; // the hits shown, in file order
    bool LimitExceeded = false;    // a matching line beyond the hit limit was met
};

// Scans the file's lines; stops at the first match beyond iHitLimit (a limit of 0 shows no hit
// and warns at the first match; a negative limit never warns). Throws EFileError.
TPreview BuildPreview(const std::string& path, const std::u16string& text, bool caseSensitive,
                      int iHitLimit);

// The pane's lines: the path (decoded for display), empty, the summary, empty, then per hit
// its label, its text and an empty line.
std::vector<std::u16string> PreviewLines(const std::string& path, const std::u16string& text,
                                         const TPreview& preview);

// "%d line(s) found containing: %s", "Line %d:" and the hit-limit warning, formatted.
std::u16string PreviewSummary(int hitCount, const std::u16string& text);
std::u16string PreviewHitLabel(int lineNumber);
std::u16string PreviewLimitWarning(int hitLimit);
