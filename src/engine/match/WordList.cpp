/*
 * Splits the search text in one left-to-right pass: each turn skips a blank or consumes one word,
 * so the index always advances and the loop ends.
 */
#include "engine/match/WordList.h"

namespace engine {

namespace {

bool IsBlank(char16_t c) {
    return c <= u' ';
}

} // namespace

std::vector<TWord> ParseWords(std::u16string_view text) {
    std::vector<TWord> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        TWord word;
        // A '-' alone, or before a blank, is searched for as it is.
        if (text[i] == u'-' && i + 1 < text.size() && !IsBlank(text[i + 1])) {
            // Only one '-' is taken, so --x excludes the word -x.
            word.Excluded = true;
            ++i;
        }
        if (text[i] == u'"') {
            const std::size_t close = text.find(u'"', i + 1);
            const std::size_t end = close == std::u16string_view::npos ? text.size() : close;
            word.Text = text.substr(i + 1, end - i - 1);
            // Without a closing quote, close + 1 would wrap to 0 and restart the scan forever.
            i = close == std::u16string_view::npos ? end : close + 1;
        } else {
            const std::size_t start = i;
            // Only a blank ends the word, so a"b stays whole.
            while (i < text.size() && !IsBlank(text[i])) {
                ++i;
            }
            word.Text = text.substr(start, i - start);
        }
        if (!word.Text.empty()) {
            words.push_back(std::move(word));
        }
    }
    return words;
}

} // namespace engine
