#include "engine/preview/Preview.h"

#include "engine/match/Pattern.h"
#include "engine/match/TextSearch.h"
#include "engine/text/FileReader.h"
#include "engine/text/LineReader.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>

namespace engine {

namespace {

std::u16string Ascii(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

bool Blank(char16_t unit) {
    return unit <= u' ';
}

bool AnyShown(std::u16string_view units) {
    return std::any_of(units.begin(), units.end(), [](char16_t unit) { return !Blank(unit); });
}

void TrimEnd(std::u16string& text) {
    while (!text.empty() && Blank(text.back())) {
        text.pop_back();
    }
}

// Finds the text in a line that arrives in pieces: the last units of the pieces so far are
// carried over, so an occurrence that straddles two pieces is found too.
class TPieceFinder {
public:
    TPieceFinder(const std::u16string& text, bool caseSensitive)
        : fNeedle(caseSensitive ? text : UpperCaseAscii(text)), fFold(!caseSensitive) {}

    // The end of the first occurrence that ends in piece, counted from piece's start, or npos.
    // more: the line goes on after piece.
    std::size_t Find(std::u16string_view piece, bool more) {
        std::u16string_view units = piece;
        if (fFold) {
            fFolded.assign(piece);
            for (char16_t& unit : fFolded) {
                if (unit >= u'a' && unit <= u'z') {
                    unit = static_cast<char16_t>(unit - 0x20);
                }
            }
            units = fFolded;
        }
        const std::size_t keep = fNeedle.size() - 1;
        if (!fCarry.empty()) {
            fJoined.assign(fCarry).append(units.substr(0, keep));
            const std::size_t at = fJoined.find(fNeedle);
            if (at != std::u16string::npos) {
                return at + fNeedle.size() - fCarry.size();
            }
        }
        const std::size_t at = units.find(fNeedle);
        if (at != std::u16string_view::npos) {
            return at + fNeedle.size();
        }
        if (more && keep > 0) {
            if (units.size() >= keep) {
                fCarry.assign(units.substr(units.size() - keep));
            } else {
                fCarry.append(units);
                fCarry.erase(0, fCarry.size() - std::min(fCarry.size(), keep));
            }
        }
        return std::u16string_view::npos;
    }

    void NextLine() { fCarry.clear(); }

private:
    std::u16string fNeedle;
    bool fFold;
    std::u16string fCarry;  // the line's last units so far, one fewer than the text's
    std::u16string fFolded; // a piece upper-cased
    std::u16string fJoined; // the carry and the start of a piece
};

// The hits of lines that arrive in pieces. Of the line being read it holds only its first window
// of units and its last units (where a window around a later match starts), never the line.
class TPreviewScan {
public:
    // pattern: matched instead of the text when not null.
    TPreviewScan(const std::u16string& text, bool caseSensitive, const TTextPattern* pattern,
                 int iHitLimit, const TPreviewShape& shape, TPreview& preview)
        : fFinder(text, caseSensitive), fPattern(pattern), fHitLimit(iHitLimit),
          fWindow(std::max<std::size_t>(shape.Window, 1)),
          fPatternPieces(pattern ? std::make_optional<TPatternPieces>(*pattern, fWindow,
                                                                      TPatternPieces::EFull::Cut)
                                 : std::nullopt),
          fKeep(std::max(fWindow / 2, std::min(text.size(), fWindow))),
          fBefore(std::clamp(shape.Before, 0, kMostContextLines)),
          fAfter(std::clamp(shape.After, 0, kMostContextLines)),
          fTrimStart(fBefore == 0 && fAfter == 0), fLeading(fTrimStart), fPreview(preview) {
        fPreview.WithContext = !fTrimStart;
    }

    bool OnPiece(std::u16string_view piece, bool end) {
        if (end && fRaw == 0) {
            return WholeLine(piece);
        }
        if (!Consume(piece, !end)) {
            return false;
        }
        if (end) {
            EndLine();
        }
        return true;
    }

private:
    // Where the window around a match that ends at e (in the trimmed line) starts, keep units
    // before e being shown.
    std::size_t WindowStart(std::size_t e, std::size_t keep) const {
        return e <= fWindow ? 0 : e - keep;
    }
    std::size_t WindowStart(std::size_t e) const { return WindowStart(e, fKeep); }

    // The units kept before the end of a pattern's match, which varies in length.
    std::size_t KeepFor(const TSpan& match) const {
        return std::max(fWindow / 2, std::min(match.End - match.Start, fWindow));
    }

    // A match: false when it is the one beyond the limit.
    bool Counted() {
        if (fMatches == fHitLimit) {
            fPreview.LimitExceeded = true;
            return false;
        }
        ++fMatches;
        return true;
    }

    // A hit, after the lines before it that are not shown yet.
    void AddHit(TPreviewHit hit) {
        for (TPreviewHit& before : fRing) {
            fPreview.Hits.push_back(std::move(before));
        }
        fRing.clear();
        fPreview.Hits.push_back(std::move(hit));
        fAfterLeft = fAfter;
    }

    bool ContextWanted() const { return fAfterLeft > 0 || fBefore > 0; }

    // A line that does not hold the text, shown after the last hit or perhaps before the next.
    void AddOther(TPreviewHit line) {
        line.Context = true;
        if (fAfterLeft > 0) {
            --fAfterLeft;
            fPreview.Hits.push_back(std::move(line));
            return;
        }
        fRing.push_back(std::move(line));
        if (static_cast<int>(fRing.size()) > fBefore) {
            fRing.pop_front();
        }
    }

    // The common case, a line that came in one piece.
    bool WholeLine(std::u16string_view line) {
        ++fLineNumber;
        std::size_t e = std::u16string_view::npos;
        std::size_t keep = fKeep;
        if (fPattern) {
            const TPartMatch found =
                fPattern->FirstIn(line, 0, true, TTextPattern::EPartEnd::LineEnd);
            if (found.Kind == TPartMatch::Match) {
                e = found.Span.End;
                keep = KeepFor(found.Span);
            }
        } else {
            e = fFinder.Find(line, false);
        }
        if (e == std::u16string_view::npos && !ContextWanted()) {
            return true;
        }
        if (e != std::u16string_view::npos && !Counted()) {
            return false;
        }
        std::size_t begin = 0;
        std::size_t end = line.size();
        while (fTrimStart && begin < end && Blank(line[begin])) {
            ++begin;
        }
        while (end > begin && Blank(line[end - 1])) {
            --end;
        }
        const std::u16string_view trimmed = line.substr(begin, end - begin);
        TPreviewHit hit{fLineNumber, {}};
        if (trimmed.size() <= fWindow) {
            hit.Text = trimmed;
        } else {
            const std::size_t start =
                e == std::u16string_view::npos ? 0 : WindowStart(e > begin ? e - begin : 0, keep);
            hit.Text = trimmed.substr(std::min(start, trimmed.size()), fWindow);
            hit.CutBefore = start > 0;
            hit.CutAfter = start + fWindow < trimmed.size();
        }
        if (e == std::u16string_view::npos) {
            AddOther(std::move(hit));
        } else {
            AddHit(std::move(hit));
        }
        return true;
    }

    // A piece of a line that came in several; more: the line goes on after it.
    bool Consume(std::u16string_view piece, bool more) {
        const std::size_t rawStart = fRaw;
        fRaw += piece.size();
        std::size_t skip = 0;
        if (fLeading) {
            while (skip < piece.size() && Blank(piece[skip])) {
                ++skip;
            }
            if (skip < piece.size()) {
                fLeading = false;
                fLead = rawStart + skip;
            }
        }
        const std::u16string_view units = piece.substr(skip);
        const std::size_t at = fPos;
        fPos += units.size();
        fLengthBefore = fLength;
        for (std::size_t i = units.size(); i > 0; --i) {
            if (!Blank(units[i - 1])) {
                fLength = at + i;
                break;
            }
        }
        if (fMatched) {
            Extend(units, at);
            KeepHead(units, at);
            return true;
        }
        if (fPatternPieces) {
            return ConsumePattern(piece, more, units, at);
        }
        const std::size_t found = fFinder.Find(piece, more);
        if (found == std::u16string_view::npos) {
            KeepHead(units, at);
            KeepTail(units, at);
            return true;
        }
        fMatched = true;
        if (!Counted()) {
            return false;
        }
        const std::size_t e = rawStart + found;
        fStart = WindowStart(!fLeading && e > fLead ? e - fLead : 0);
        if (fStart == 0) {
            fShown = fHead;
        } else if (fStart < at) {
            fShown = fTail.substr(fStart - fTailStart);
        }
        Extend(units, at);
        // The head is kept after a match too: a line that proves no longer than a window once
        // its last blanks are left out is shown whole, whatever its blanks made of the match.
        KeepHead(units, at);
        return true;
    }

    // Consume for a pattern, whose match may be known only some pieces after it ends: the window
    // before the current piece's units is taken from what the pattern holds.
    bool ConsumePattern(std::u16string_view piece, bool more, std::u16string_view units,
                        std::size_t at) {
        const std::optional<TSpan> match = fPatternPieces->Add(piece, more);
        if (!match) {
            KeepHead(units, at);
            return true;
        }
        fMatched = true;
        if (!Counted()) {
            return false;
        }
        fStart =
            WindowStart(!fLeading && match->End > fLead ? match->End - fLead : 0, KeepFor(*match));
        if (fStart == 0) {
            fShown = fHead;
        } else if (fStart < at) {
            fShown = fPatternPieces->Units(fLead + fStart, fLead + std::min(at, fStart + fWindow));
        }
        // What lay after the window among the units before this piece.
        fCutAfter = fStart + fWindow < at && fLengthBefore > fStart + fWindow;
        Extend(units, at);
        KeepHead(units, at);
        return true;
    }

    // Units of the trimmed line from at on, after the match: into the window while it has room.
    void Extend(std::u16string_view units, std::size_t at) {
        if (fCutAfter) {
            return;
        }
        const std::size_t from = fStart > at ? std::min(fStart - at, units.size()) : 0;
        const std::size_t windowEnd = fStart + fWindow;
        const std::size_t room = windowEnd > at + from ? windowEnd - (at + from) : 0;
        const std::size_t take = std::min(room, units.size() - from);
        fShown.append(units.substr(from, take));
        fCutAfter = AnyShown(units.substr(from + take));
    }

    void KeepHead(std::u16string_view units, std::size_t at) {
        if (at < fWindow) {
            fHead.append(units.substr(0, fWindow - at));
        }
    }

    // The last fKeep units of the trimmed line so far.
    void KeepTail(std::u16string_view units, std::size_t at) {
        if (units.size() >= fKeep) {
            fTail.assign(units.substr(units.size() - fKeep));
            fTailStart = at + units.size() - fKeep;
            return;
        }
        fTail.append(units);
        if (fTail.size() > 2 * fKeep) {
            const std::size_t drop = fTail.size() - fKeep;
            fTail.erase(0, drop);
            fTailStart += drop;
        }
    }

    void EndLine() {
        ++fLineNumber;
        if (fLength <= fWindow && (fMatched || ContextWanted())) {
            fHead.resize(fLength);
            TPreviewHit line{fLineNumber, std::move(fHead)};
            if (fMatched) {
                AddHit(std::move(line));
            } else {
                AddOther(std::move(line));
            }
        } else if (fMatched) {
            if (!fCutAfter) {
                TrimEnd(fShown);
            }
            AddHit({fLineNumber, std::move(fShown), fStart > 0, fCutAfter});
        } else if (ContextWanted()) {
            AddOther({fLineNumber, std::move(fHead), false, true});
        }
        fFinder.NextLine();
        if (fPatternPieces) {
            fPatternPieces->NextLine();
        }
        fRaw = 0;
        fPos = 0;
        fLength = 0;
        fLead = 0;
        fLeading = fTrimStart;
        fMatched = false;
        fCutAfter = false;
        fStart = 0;
        fShown.clear();
        fHead.clear();
        fTail.clear();
        fTailStart = 0;
    }

    TPieceFinder fFinder;
    const TTextPattern* fPattern;
    int fHitLimit;
    std::size_t fWindow;
    std::optional<TPatternPieces> fPatternPieces; // the pattern's side of a line in pieces
    std::size_t fKeep;                            // units kept before a window's match
    int fBefore;
    int fAfter;
    bool fTrimStart; // at the start too, as the designed pane does without context
    bool fLeading;   // no unit that is not blank yet in the line being read, when trimming
    TPreview& fPreview;
    int fLineNumber = 0;
    int fMatches = 0;
    std::deque<TPreviewHit> fRing; // the last lines that may come before a hit, not yet shown
    int fAfterLeft = 0;            // the lines still to show after the last hit

    // The line being read in pieces. Positions count the units of the line after its leading
    // blanks, except fRaw and fLead, which count all of them.
    std::size_t fRaw = 0;          // units so far
    std::size_t fLead = 0;         // leading blanks, once a unit that is not blank has come
    std::size_t fPos = 0;          // units after the leading blanks so far
    std::size_t fLength = 0;       // of them, up to the last that is not blank
    std::size_t fLengthBefore = 0; // fLength before the piece being consumed
    bool fMatched = false;         // the line holds the text
    std::size_t fStart = 0;        // where the window shown starts, once matched
    std::u16string fShown;         // the window shown, once matched
    bool fCutAfter = false;        // a unit that is not blank came after the window
    std::u16string fHead;          // the first window of units, until matched
    std::u16string fTail;          // the last fKeep units or more, until matched
    std::size_t fTailStart = 0;
};

} // namespace

TPreview ScanPreview(const TReadFn& read, const std::u16string& text, bool caseSensitive,
                     int iHitLimit, std::size_t chunkSize, const std::atomic<bool>* cancel,
                     const TPreviewShape& shape, const TTextPattern* pattern) {
    TPreview preview;
    if (text.empty()) {
        return preview;
    }
    TPreviewScan scan(text, caseSensitive, pattern, iHitLimit, shape, preview);
    const TOnLinePiece onPiece = [&scan](std::u16string_view piece, bool end) {
        return scan.OnPiece(piece, end);
    };
    if (!ReadLinePieces(read, chunkSize, onPiece, cancel)) {
        return TPreview{};
    }
    return preview;
}

TPreview BuildPreview(const std::string& path, const std::u16string& text, bool caseSensitive,
                      int iHitLimit, const std::atomic<bool>* cancel, const TPreviewShape& shape,
                      const TTextPattern* pattern) {
    if (text.empty()) {
        return TPreview{};
    }
    const TFileHandle file = OpenRegularFile(AT_FDCWD, path.c_str(), path);
    if (!file.Regular) {
        throw FileError(path, NotReadReason(file));
    }
    const int fd = file.Fd.Get();
    const TReadFn read = [fd, &path](char* buffer, std::size_t size) {
        return ReadSome(fd, path, buffer, size);
    };
    // Only the hits and a window of one line are held; running out of memory on them is that
    // file's failure, like a read error.
    try {
        return ScanPreview(read, text, caseSensitive, iHitLimit, kPreviewChunk, cancel, shape,
                           pattern);
    } catch (const std::bad_alloc&) {
        throw FileError(path, std::strerror(ENOMEM));
    }
}

std::u16string PreviewLineText(const TPreviewHit& hit) {
    std::u16string shown;
    if (hit.CutBefore) {
        shown += kPreviewCutMark;
    }
    shown += hit.Text;
    if (hit.CutAfter) {
        shown += kPreviewCutMark;
    }
    return shown;
}

std::u16string PreviewNumberedLine(const TPreviewHit& hit) {
    return Ascii(std::to_string(hit.LineNumber)) + (hit.Context ? u'-' : u':') +
           PreviewLineText(hit);
}

int TPreview::MatchCount() const {
    return static_cast<int>(std::count_if(Hits.begin(), Hits.end(),
                                          [](const TPreviewHit& hit) { return !hit.Context; }));
}

std::vector<std::u16string> PreviewLines(const std::string& path, const std::u16string& text,
                                         const TPreview& preview) {
    std::u16string shownPath;
    platform::unicode::DecodeUtf8(path, shownPath, false);
    if (text.empty()) {
        return {shownPath, u"", u""};
    }
    std::vector<std::u16string> lines{shownPath, u"", PreviewSummary(preview.MatchCount(), text),
                                      u""};
    int last = 0;
    for (const TPreviewHit& hit : preview.Hits) {
        if (!preview.WithContext) {
            lines.push_back(PreviewHitLabel(hit.LineNumber));
            lines.push_back(PreviewLineText(hit));
            lines.emplace_back();
            continue;
        }
        if (last > 0 && hit.LineNumber > last + 1) {
            lines.emplace_back(kPreviewSeparator);
        }
        lines.push_back(PreviewNumberedLine(hit));
        last = hit.LineNumber;
    }
    return lines;
}

std::u16string PreviewSummary(int hitCount, const std::u16string& text) {
    return Ascii(std::to_string(hitCount)) + u" line(s) found containing: " + text;
}

std::u16string PreviewHitLabel(int lineNumber) {
    return u"Line " + Ascii(std::to_string(lineNumber)) + u":";
}

} // namespace engine
