#include "engine/match/RequiredRun.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace {

// A stretch of the pattern that PCRE2 reads as one item: a character, an escape, a set, a group's
// opening or closing, each with its quantifier, if any.
struct TItem {
    std::size_t Position;
    std::size_t Length;
};

// The pattern's items as PCRE2 itself divides it: with automatic callouts, one callout stands
// before each item and knows the item's place and length. Empty when the items do not cover the
// pattern from end to end (verbs, quoting, explicit callouts), which leaves their reading in doubt.
std::vector<TItem> Items(std::u16string_view pattern, std::uint32_t options) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> compiled(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      options | PCRE2_AUTO_CALLOUT, &code, &offset, nullptr),
        &pcre2_code_free);
    if (!compiled) {
        return {};
    }
    struct TFound {
        std::vector<TItem> Items;
        bool Explicit = false;
    } found;
    pcre2_callout_enumerate(
        compiled.get(),
        [](pcre2_callout_enumerate_block* block, void* data) {
            auto* into = static_cast<TFound*>(data);
            // 255 marks an automatic callout; a callout of the pattern's own hides the item after
            // it.
            into->Explicit = into->Explicit || block->callout_number != 255;
            into->Items.push_back({block->pattern_position, block->next_item_length});
            return 0;
        },
        &found);
    if (found.Explicit) {
        return {};
    }
    // A group repeated a fixed number of times is compiled as that many copies.
    std::vector<TItem>& items = found.Items;
    std::sort(items.begin(), items.end(),
              [](const TItem& a, const TItem& b) { return a.Position < b.Position; });
    items.erase(
        std::unique(items.begin(), items.end(),
                    [](const TItem& a, const TItem& b) { return a.Position == b.Position; }),
        items.end());
    std::size_t next = 0;
    for (const TItem& item : items) {
        if (item.Position != next) {
            return {};
        }
        next += item.Length;
    }
    if (next != pattern.size()) {
        return {};
    }
    return items;
}

// Whether the pattern may change how its characters are read part-way (inline options such as
// (?i) or (?x), conditions, recursion, verbs): any "(?" or "(*" other than a plain group or an
// assertion. Read from the raw text, so that an escaped or quoted "(?" only costs the literal.
bool MayChangeReading(std::u16string_view pattern) {
    constexpr std::u16string_view kPlainGroups = u":=!<>|'";
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != u'(') {
            continue;
        }
        if (pattern[i + 1] == u'*') {
            return true;
        }
        if (pattern[i + 1] == u'?' && (i + 2 >= pattern.size() ||
                                       kPlainGroups.find(pattern[i + 2]) == std::u16string::npos)) {
            return true;
        }
    }
    return pattern.find(u"\\Q") != std::u16string_view::npos;
}

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The one character an item stands for when it is a character matched as itself, without a
// quantifier: a character that is not a metacharacter, or a backslash before ASCII punctuation.
// Every escape with a letter or digit (coded characters, classes, references) is none.
std::u16string_view LiteralOf(std::u16string_view item) {
    constexpr std::u16string_view kMeta = u"\\^$.[]|()?*+{}#";
    if (item.size() == 1 && kMeta.find(item[0]) == std::u16string_view::npos &&
        (item[0] < 0xD800 || item[0] >= 0xE000)) {
        return item;
    }
    if (item.size() == 2 && item[0] >= 0xD800 && item[0] < 0xDC00) {
        return item; // a pair: PCRE2 in UTF mode makes an item of whole characters
    }
    if (item.size() == 2 && item[0] == u'\\' && item[1] < 0x80 && !IsAsciiAlnum(item[1])) {
        return item.substr(1);
    }
    return {};
}

// The character an item stands for, when it is a character matched as itself, and whether a
// quantifier repeats it at least once ("+", greedy, lazy or possessive).
std::pair<std::u16string_view, bool> LiteralWithRepeat(std::u16string_view item) {
    for (const std::u16string_view quantifier : {u"+?", u"++", u"+"}) {
        if (item.ends_with(quantifier)) {
            if (const auto literal = LiteralOf(item.substr(0, item.size() - quantifier.size()));
                !literal.empty()) {
                return {literal, true};
            }
        }
    }
    return {LiteralOf(item), false};
}

// Whether the byte search finds every line the pattern matches when it looks for c: a break is in
// no line, U+0000 and U+FFFD may stand for other bytes; caseless, c must fold as the byte search
// folds it (A-Z onto a-z), which excludes non-ASCII letters and k and s, whose caseless matches
// include U+212A KELVIN SIGN and U+017F LONG S.
bool Searchable(std::u16string_view c, bool caseless) {
    const char16_t first = c[0];
    if (first == u'\r' || first == u'\n' || first == 0 || first == 0xFFFD) {
        return false;
    }
    if (!caseless) {
        return true;
    }
    return c.size() == 1 && first < 0x80 && first != u'k' && first != u'K' && first != u's' &&
           first != u'S';
}

} // namespace

std::u16string RequiredRun(std::u16string_view pattern, std::uint32_t options, bool caseless) {
    if (MayChangeReading(pattern)) {
        return {};
    }
    const std::vector<TItem> items = Items(pattern, options);
    std::u16string best;
    std::u16string run;
    const auto endRun = [&] {
        if (run.size() > best.size()) {
            best = run;
        }
        run.clear();
    };
    // Only characters outside every group are taken, so that no alternative or repeat of a group
    // can leave them out; an alternative at the top level leaves nothing certain.
    int depth = 0;
    for (const TItem& item : items) {
        const std::u16string_view text = pattern.substr(item.Position, item.Length);
        if (text.empty()) {
            continue; // the end
        }
        if (text[0] == u'(' || text[0] == u')') {
            depth += text[0] == u'(' ? 1 : -1;
            if (depth < 0) {
                return {};
            }
            endRun();
            continue;
        }
        if (text == u"|" && depth == 0) {
            return {};
        }
        // A character repeated is held once, and what follows may come after more of it.
        const auto [literal, repeated] = LiteralWithRepeat(text);
        if (depth > 0 || literal.empty() || !Searchable(literal, caseless)) {
            endRun();
            continue;
        }
        run += literal;
        if (repeated) {
            endRun();
        }
    }
    endRun();
    return best;
}

} // namespace engine
