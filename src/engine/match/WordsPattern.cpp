// The line operations of a pattern in AllWords mode: a line is shown and marked for any word a
// file must hold, so that the preview shows where each of them stands.
#include "engine/match/Pattern.h"

#include <algorithm>

namespace engine {

bool TTextPattern::AnyWordMatches(std::u16string_view line) const {
    return std::any_of(fWords.begin(), fWords.end(), [line](const TWordRule& word) {
        return !word.Word.Excluded && word.Rule->Matches(line);
    });
}

// The earliest of the words' first matches. A word still undecided wins only where it starts
// before every decided match, since only then may the first match of all be its.
TPartMatch TTextPattern::FirstWordIn(std::u16string_view part, std::size_t start, bool lineStart,
                                     EPartEnd end) const {
    TPartMatch first;
    for (const TWordRule& word : fWords) {
        if (word.Word.Excluded) {
            continue;
        }
        const TPartMatch found = word.Rule->FirstIn(part, start, lineStart, end);
        if (found.Kind == TPartMatch::None) {
            continue;
        }
        const bool earlier = first.Kind == TPartMatch::None || found.Span.Start < first.Span.Start;
        const bool sameStart =
            first.Kind != TPartMatch::None && found.Span.Start == first.Span.Start;
        const bool better =
            sameStart &&
            ((found.Kind == TPartMatch::Match && first.Kind == TPartMatch::Undecided) ||
             (found.Kind == first.Kind && found.Span.End > first.Span.End));
        if (earlier || better) {
            first = found;
        }
    }
    return first;
}

// Every word's matches, merged where they overlap, from left to right.
std::vector<TSpan> TTextPattern::WordSpans(std::u16string_view line) const {
    std::vector<TSpan> all;
    for (const TWordRule& word : fWords) {
        if (!word.Word.Excluded) {
            const std::vector<TSpan> spans = word.Rule->Spans(line);
            all.insert(all.end(), spans.begin(), spans.end());
        }
    }
    std::sort(all.begin(), all.end(),
              [](const TSpan& a, const TSpan& b) { return a.Start < b.Start; });
    std::vector<TSpan> merged;
    for (const TSpan& span : all) {
        if (!merged.empty() && span.Start <= merged.back().End) {
            merged.back().End = std::max(merged.back().End, span.End);
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

} // namespace engine
