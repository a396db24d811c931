// The text of an "all of these words" search read as its words: a file matches when each word
// that is not excluded stands on some line of it and no excluded word stands on any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TWord {
    std::u16string Text;
    bool Excluded = false; // written with a leading '-': a file that holds it never matches
};

// Words are separated by blanks (code units up to U+0020). "a quoted phrase" is one word, its
// blanks kept; a phrase without its closing quote runs to the end of the text. A '-' before a
// word or phrase excludes it; a '-' alone is a word of its own. Empty phrases are dropped. The
// words keep the order they were written in.
std::vector<TWord> ParseWords(std::u16string_view text);

} // namespace engine
